/*
 * Keeps the application's users and groups in tables of the system connection, and answers who is
 * logged in and what they may do. EnsureSystemTables creates the users, groups and modules tables,
 * and CreateFirstAdministrator then puts user 1 and group 1 in them. Login asks the handler for a
 * name and password until UserLoginStatus accepts one; that sets the current user ID, which
 * FunctionIsAllowed, GroupIsGivable and AccountIsWithinRights read. A right is a key made of
 * module name and function name, looked up in the group's list, the user's added list and the
 * user's removed list, and anyone in user 1's group holds them all. Before reaching the database
 * the methods call ServerCheck, which throws when no connected server is assigned.
 */
#include "koLoginAndRights.h"

#include "koDatabaseServer.h"
#include "koErrorDialog.h"
#include "koPasswords.h"
#include "koResStrVisual.h"
#include "koSystemTables.h"

#include "SqlConnection.h"
#include "SqlStructure.h"
#include "SqlTable.h"
#include "koCustomModule.h"
#include "koException.h"
#include "koFunctions.h"
#include "koGroups.h"
#include "koModuleKinds.h"
#include "koUtils.h"

#include <QSet>
#include <QSqlQuery>
#include <QtDebug>

namespace {

QString text(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

// Rights lists are memo fields: bytes on both engines, UTF-8 text.
QString memoText(const QVariant &value)
{
    if (value.typeId() == QMetaType::QByteArray)
        return QString::fromUtf8(value.toByteArray());
    return value.toString();
}

// Compares each item, as StringToList returns it, with the key, ignoring case only; an empty list
// matches nothing.
bool listContainsKey(const QString &list, const QString &key)
{
    const QStringList keys = StringToList(list);
    for (const QString &item : keys)
        if (item.compare(key, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// Builds an index over the one field fieldName; primary and unique default to false, so
// index("idxGroupID", "GroupID") gives a plain index.
SqlIndexSchema index(const QString &name, const QString &fieldName, bool primary = false, bool unique = false)
{
    SqlIndexSchema i;
    i.name = name;
    i.fields = QStringList{fieldName};
    i.primary = primary;
    i.unique = unique;
    return i;
}

// Creates the table only when the connection has none by that name; an existing table is left as
// it is, even if its fields differ from the schema.
void createTableWhenMissing(SqlConnection &conn, const TableSchema &schema)
{
    if (!conn.tableExists(schema.name))
        SqlStructure::createOrUpdate(conn, schema);
}

// Makes sure the AutoInc counter is past a row inserted with an explicit key.
void keepCounterPast(SqlConnection &conn, const QString &table, qint64 id)
{
    // Example: row ID 1 was inserted explicitly while the counter was at 0, so the counter is
    // raised to 1; a counter already at 1 or past it is left alone.
    const SqlDialect &dialect = conn.dialect();
    if (dialect.autoIncCounter(conn, table, QStringLiteral("ID")) < id)
        dialect.setAutoIncCounter(conn, table, QStringLiteral("ID"), id);
}

} // namespace

TkoLoginAndRights::TkoLoginAndRights(QObject *parent)
    : QObject(parent)
{
}

TkoLoginAndRights::~TkoLoginAndRights() = default;

// Without a handler nothing is asked, and the out parameters keep what the caller put in them, so
// cancelled stays false; Login returns early in that case.
void TkoLoginAndRights::TriggerUserGetLoginAndPass(const QString &message, QString &userName, QString &userPass,
                                                   bool &cancelled)
{
    if (OnUserGetLoginAndPass)
        OnUserGetLoginAndPass(message, userName, userPass, cancelled);
}

void TkoLoginAndRights::TriggerCurrentUserChanged()
{
    if (OnCurrentUserChanged)
        OnCurrentUserChanged(*this);
}

// Throws koException when no server is assigned or the server is not connected; the methods below
// call it before they query the system connection.
void TkoLoginAndRights::ServerCheck() const
{
    if (!m_server)
        throw koException(text(_STR_NotServerAssigned));
    if (!m_server->IsConnected())
        throw koException(text(_STR_NotConnectedToServer));
}

// Gives the users table's name in the form it takes in SQL on the system connection; groupsTable
// does the same for the groups table.
QString TkoLoginAndRights::usersTable() const
{
    return koSystemTableSql(m_server->Connection(true), SznUsersTableName);
}

QString TkoLoginAndRights::groupsTable() const
{
    return koSystemTableSql(m_server->Connection(true), SznGroupsTableName);
}

// The three names are checked before any table is created. Each table is registered with the
// server whether it was just created or was already there.
void TkoLoginAndRights::EnsureSystemTables()
{
    ServerCheck();
    for (const QString &name : {SznUsersTableName, SznGroupsTableName, SznModuluTableName})
        koCheckSystemTableName(name);
    SqlConnection &conn = m_server->Connection(true);

    TableSchema users;
    users.name = SznUsersTableName;
    users.fields = {{"ID", SqlFieldType::AutoInc}, {"UserName", SqlFieldType::String, 100, true},
                    {"UserPass", SqlFieldType::String, 255}, {"GroupID", SqlFieldType::Integer},
                    {"GroupAddFunctionNames", SqlFieldType::Memo}, {"GroupDelFunctionNames", SqlFieldType::Memo}};
    // Users: ID is the primary key and UserName has a unique index, so a name maps to at most one
    // row.
    users.indexes = {index("FF$PRIMARY", "ID", true), index("idxUserName", "UserName", false, true),
                     index("idxGroupID", "GroupID")};
    createTableWhenMissing(conn, users);
    m_server->RegisterTableSchema(users);

    TableSchema groups;
    groups.name = SznGroupsTableName;
    groups.fields = {{"ID", SqlFieldType::AutoInc}, {"Caption", SqlFieldType::String, 100},
                     {"AllowedFunctionNames", SqlFieldType::Memo}};
    groups.indexes = {index("FF$PRIMARY", "ID", true)};
    createTableWhenMissing(conn, groups);
    m_server->RegisterTableSchema(groups);

    TableSchema modules;
    modules.name = SznModuluTableName;
    modules.fields = {{"ID", SqlFieldType::String, 100, true}, {"File", SqlFieldType::String, 255},
                      {"Size", SqlFieldType::Integer}, {"AutoID", SqlFieldType::AutoInc}};
    // Modules: AutoID carries the primary index, and the string ID has only a plain index.
    modules.indexes = {index("idxAutoID", "AutoID", true), index("idxID", "ID")};
    createTableWhenMissing(conn, modules);
    m_server->RegisterTableSchema(modules);
}

// User 1 is the administrator, so one exists when the users table has a row with ID 1.
bool TkoLoginAndRights::AdministratorExists()
{
    ServerCheck();
    return m_server->Connection(true)
        .selectValue(QStringLiteral("SELECT ID FROM %1 WHERE ID = 1").arg(usersTable()))
        .isValid();
}

// Refuses a password under four characters and refuses a second administrator, creating the tables
// first if they are missing. Group 1 and user 1, named admin, are inserted in one transaction, so
// a failure leaves neither; the error is rethrown after the rollback.
void TkoLoginAndRights::CreateFirstAdministrator(const QString &password)
{
    ServerCheck();
    if (password.size() < 4)
        throw koException(text(_STR_AdminPasswordTooShort));
    EnsureSystemTables();
    if (AdministratorExists())
        throw koException(text(_STR_AdminAlreadyExists));
    SqlConnection &conn = m_server->Connection(true);
    const QString hash = koHashPassword(password);
    conn.transactionStart();
    try {
        // Group 1 is created only if missing, with an empty rights list. Its members get every
        // function anyway, because FunctionIsAllowed lets user 1's group through before any list
        // is read.
        if (!conn.selectValue(QStringLiteral("SELECT ID FROM %1 WHERE ID = 1").arg(groupsTable())).isValid()) {
            conn.exec(QStringLiteral("INSERT INTO %1 (ID, Caption, AllowedFunctionNames) VALUES (1, ?, ?)")
                          .arg(groupsTable()),
                      {text(_STR_AdminGroupCaption), QByteArray()});
            keepCounterPast(conn, SznGroupsTableName, 1);
        }
        // Only the hash computed before the transaction is stored, and the user's own lists start
        // empty.
        conn.exec(QStringLiteral("INSERT INTO %1 (ID, UserName, UserPass, GroupID, GroupAddFunctionNames, "
                                 "GroupDelFunctionNames) VALUES (1, ?, ?, 1, ?, ?)")
                      .arg(usersTable()),
                  {QStringLiteral("admin"), hash, QByteArray(), QByteArray()});
        keepCounterPast(conn, SznUsersTableName, 1);
        conn.transactionCommit();
    } catch (...) {
        conn.transactionRollback();
        throw;
    }
}

// Returns true once a user is logged in, and false when the user cancels or no handler exists to
// ask. Anyone who GetIsUserLogged reports as logged in is logged out first.
bool TkoLoginAndRights::Login()
{
    if (GetIsUserLogged())
        Logout();
    m_currentUserName.clear();
    // Nobody could ever answer: the loop would not end.
    if (!OnUserGetLoginAndPass)
        return false;
    // The administrator is user 1 whatever name it has now.
    QString userName = AutoAdminLogin ? UserNameOf(1) : QString();
    QString message;
    bool cancelled = false;
    // Each pass asks with the message of the last refusal (empty on the first pass) and keeps the
    // name last entered. The loop ends on cancel, or when UserLoginStatus returns false, which
    // means the login was accepted.
    for (;;) {
        QString userPass;
        TriggerUserGetLoginAndPass(message, userName, userPass, cancelled);
        message = text(_STR_UserLoginStatusWrongNameOrPass);
        if (cancelled)
            return false;
        if (!UserLoginStatus(userName, userPass))
            break;
    }
    // UserLoginStatus already set m_currentUserID; only the name is stored here.
    m_currentUserName = userName;
    TriggerCurrentUserChanged();
    return true;
}

// Resets the ID that every rights check reads to -1, the value that means nobody, and tells the
// handlers of the change.
void TkoLoginAndRights::Logout()
{
    m_currentUserID = -1;
    TriggerCurrentUserChanged();
}

// Returns true when the login is refused and false when it is accepted; on acceptance
// m_currentUserID holds the user's ID. A correct password is still refused when AllowOnlyAdmin is
// set and the user isn't an administrator. After a match that needs a rehash, the stored hash is
// replaced.
bool TkoLoginAndRights::UserLoginStatus(const QString &userName, const QString &userPass)
{
    ServerCheck();
    SqlConnection &conn = m_server->Connection(true);
    QSqlQuery row = conn.select(
        QStringLiteral("SELECT ID, UserPass FROM %1 WHERE UserName = ? ORDER BY ID").arg(usersTable()), {userName});
    if (!row.next()) {
        // An unknown name costs what a known one does, so that the time of a refusal doesn't tell which names
        // exist: the password is checked against a hash of nobody's.
        static const QString nobody = koHashPassword(koGenerateUserPass() + koGenerateUserPass());
        (void)koVerifyPassword(userPass, nobody);
        return true;
    }
    // Both values are read and the query is finished before StorePasswordAnew may update the same
    // table.
    const int userID = row.value(0).toInt();
    const QString stored = row.value(1).toString();
    row.finish();
    const TkoPasswordMatch match = koVerifyPassword(userPass, stored);
    if (match == TkoPasswordMatch::NoMatch)
        return true;
    if (AllowOnlyAdmin && !IsAdministrator(userID))
        return true;
    if (match == TkoPasswordMatch::MatchNeedsRehash)
        StorePasswordAnew(userID, userPass);
    m_currentUserID = userID;
    return false;
}

void TkoLoginAndRights::StorePasswordAnew(int userID, const QString &userPass)
{
    // The password was verified: whatever keeps the new hash from being stored must not refuse the login. The
    // old form stays until the next login.
    try {
        UserAccountChangePass(userID, userPass);
    } catch (const std::exception &e) {
        qWarning().noquote() << "Password of user" << userID << "not stored anew:" << QString::fromUtf8(e.what());
    } catch (...) {
        qWarning().noquote() << "Password of user" << userID << "not stored anew: an unknown error";
    }
}

// True when the user exists and the password matches the stored hash, whether or not that hash
// needs renewing; nothing is rehashed or stored here.
bool TkoLoginAndRights::CheckUserPass(int userID, const QString &userPass)
{
    ServerCheck();
    const QVariant stored = m_server->Connection(true).selectValue(
        QStringLiteral("SELECT UserPass FROM %1 WHERE ID = ?").arg(usersTable()), {userID});
    return stored.isValid() && koVerifyPassword(userPass, stored.toString()) != TkoPasswordMatch::NoMatch;
}

// Returns the user's GroupID, or -1 when the user has no row or its GroupID is NULL. It doesn't
// call ServerCheck, so its callers do that first.
int TkoLoginAndRights::groupOf(int userID)
{
    const QVariant group = m_server->Connection(true).selectValue(
        QStringLiteral("SELECT GroupID FROM %1 WHERE ID = ?").arg(usersTable()), {userID});
    return group.isValid() && !group.isNull() ? group.toInt() : -1;
}

// The administrators' group is whichever group user 1 belongs to, or -1 when user 1 has none.
int TkoLoginAndRights::AdministratorsGroupID()
{
    ServerCheck();
    return groupOf(1);
}

bool TkoLoginAndRights::UserExists(int userID)
{
    ServerCheck();
    return m_server->Connection(true)
        .selectValue(QStringLiteral("SELECT ID FROM %1 WHERE ID = ?").arg(usersTable()), {userID})
        .isValid();
}

QString TkoLoginAndRights::UserNameOf(int userID)
{
    ServerCheck();
    return m_server->Connection(true)
        .selectValue(QStringLiteral("SELECT UserName FROM %1 WHERE ID = ?").arg(usersTable()), {userID})
        .toString();
}

// User 1 is always an administrator and -1 never is. Anyone else is one when user 1 has a group
// and the user is in that group. Example: with user 1 and user 7 both in group 3, user 7 gives
// true; if user 1 had no group, only user 1 would count.
bool TkoLoginAndRights::IsAdministrator(int userID)
{
    if (userID == 1)
        return true;
    if (userID == -1)
        return false;
    ServerCheck();
    const int adminGroup = groupOf(1);
    return adminGroup != -1 && groupOf(userID) == adminGroup;
}

bool TkoLoginAndRights::GetCurrentUserIsAdmin()
{
    return IsAdministrator(m_currentUserID);
}

// Example: module Sales and function Print give the key Sales_Print, the form the rights lists
// store.
QString TkoLoginAndRights::RightsKey(const QString &moduleName, const QString &functionName)
{
    return moduleName + QLatin1Char('_') + functionName;
}

// The tests run in this order: a function without rights is open to all, and nobody logged in is
// refused. User 1 and members of user 1's group are allowed. After that, the user's removed list
// refuses, the user's added list allows, and the group's list decides. Example: a group list
// holding Sales_Print and a removed list holding Sales_Print give false.
bool TkoLoginAndRights::FunctionIsAllowed(const QString &moduleName, const QString &functionName, bool rights)
{
    if (!rights)
        return true;
    if (m_currentUserID == -1)
        return false;
    if (m_currentUserID == 1)
        return true;
    ServerCheck();
    // One round trip: the user's lists, the group's list and user 1's group for the administrator test.
    QSqlQuery row = m_server->Connection(true).select(
        QStringLiteral("SELECT U.GroupAddFunctionNames, U.GroupDelFunctionNames, G.AllowedFunctionNames, "
                       "U.GroupID, A.GroupID, G.ID FROM %1 U LEFT JOIN %2 G ON G.ID = U.GroupID "
                       "LEFT JOIN %1 A ON A.ID = 1 WHERE U.ID = ?")
            .arg(usersTable(), groupsTable()),
        {m_currentUserID});
    if (!row.next())
        return false;
    // Columns 3 and 4 are the user's group and user 1's group; when both are not NULL and equal,
    // the user is an administrator.
    if (!row.value(3).isNull() && !row.value(4).isNull() && row.value(3).toInt() == row.value(4).toInt())
        return true;
    // Without a row of the user's group the user's own lists count for nothing either.
    if (row.value(5).isNull())
        return false;
    const QString key = RightsKey(moduleName, functionName);
    if (listContainsKey(memoText(row.value(1)), key))
        return false;
    if (listContainsKey(memoText(row.value(0)), key))
        return true;
    return listContainsKey(memoText(row.value(2)), key);
}

// Builds the user's rights as a set: the group's list plus the user's added list, minus the user's
// removed list, with each key trimmed and case-folded. The inner join gives an empty set when the
// user's group has no row. Example: group A_x and A_y, added A_z and removed a_Y give a_x and a_z.
QSet<QString> TkoLoginAndRights::effectiveKeys(int userID)
{
    QSet<QString> keys;
    QSqlQuery row = m_server->Connection(true).select(
        QStringLiteral("SELECT U.GroupAddFunctionNames, U.GroupDelFunctionNames, G.AllowedFunctionNames "
                       "FROM %1 U JOIN %2 G ON G.ID = U.GroupID WHERE U.ID = ?")
            .arg(usersTable(), groupsTable()),
        {userID});
    if (!row.next())
        return keys;
    for (const QString &key : StringToList(memoText(row.value(2))) + StringToList(memoText(row.value(0))))
        keys.insert(key.trimmed().toCaseFolded());
    for (const QString &key : StringToList(memoText(row.value(1))))
        keys.remove(key.trimmed().toCaseFolded());
    // A blank item in a list folds to the empty string, which is no right.
    keys.remove(QString());
    return keys;
}

// Tests whether the set keys may be handed out by someone holding own. A key that is one of
// narrowing's keys passes whatever own holds, and every other key must be in own. Then, for each
// narrowing pair, a holder of the pair's key can't give its value without the key too. Example:
// narrowing b to a, own a and b, keys a: the first loop passes, the second finds b held, a given
// and b not given, and returns false.
bool TkoLoginAndRights::keysWithin(const QSet<QString> &keys, const QSet<QString> &own,
                                   const QHash<QString, QString> &narrowing)
{
    for (const QString &key : keys) {
        if (narrowing.contains(key))
            continue;
        if (!own.contains(key))
            return false;
    }
    // A right the user holds only narrowed must be narrowed in what is given too.
    for (auto it = narrowing.constBegin(); it != narrowing.constEnd(); ++it)
        if (own.contains(it.key()) && keys.contains(it.value()) && !keys.contains(it.key()))
            return false;
    return true;
}

namespace {

// Case-folds both sides of each pair so they compare with the folded keys that effectiveKeys and
// GroupIsGivable build.
QHash<QString, QString> foldedNarrowing(const QHash<QString, QString> &narrowing)
{
    QHash<QString, QString> folded;
    for (auto it = narrowing.constBegin(); it != narrowing.constEnd(); ++it)
        folded.insert(it.key().toCaseFolded(), it.value().toCaseFolded());
    return folded;
}

} // namespace

// Decides whether the current user may give group groupID. An administrator may give any group,
// nobody logged in may give none, and -1 (no group) is givable to any logged-in user. The
// administrators' group and a group without a row are refused. Otherwise the group's list must lie
// within the current user's own rights, as keysWithin checks.
bool TkoLoginAndRights::GroupIsGivable(int groupID, const QHash<QString, QString> &aNarrowing)
{
    if (GetCurrentUserIsAdmin())
        return true;
    if (m_currentUserID == -1)
        return false;
    if (groupID == -1)
        return true;
    ServerCheck();
    const int adminGroup = groupOf(1);
    if (adminGroup != -1 && groupID == adminGroup)
        return false;
    QSqlQuery row = m_server->Connection(true).select(
        QStringLiteral("SELECT AllowedFunctionNames FROM %1 WHERE ID = ?").arg(groupsTable()), {groupID});
    if (!row.next())
        return false;
    QSet<QString> keys;
    for (const QString &key : StringToList(memoText(row.value(0))))
        keys.insert(key.trimmed().toCaseFolded());
    row.finish();
    keys.remove(QString());
    return keysWithin(keys, effectiveKeys(m_currentUserID), foldedNarrowing(aNarrowing));
}

// Decides whether the current user may manage user userID's account. An administrator may manage
// any account. Otherwise the account must not belong to an administrator, and its effective rights
// must lie within the current user's.
bool TkoLoginAndRights::AccountIsWithinRights(int userID, const QHash<QString, QString> &aNarrowing)
{
    if (GetCurrentUserIsAdmin())
        return true;
    if (m_currentUserID == -1 || userID == -1 || IsAdministrator(userID))
        return false;
    ServerCheck();
    return keysWithin(effectiveKeys(userID), effectiveKeys(m_currentUserID), foldedNarrowing(aNarrowing));
}

// Inserts a group for each entry, whose list is made of the main module's keys; the group IDs come
// from AutoInc. Any exception, including a failed ServerCheck, is logged and shown through
// OnShowError when set, and gives false.
bool TkoLoginAndRights::BuildDefaultGroupAndRights(const QString &mainModuleName, const QList<TkoDefaultGroup> &groups)
{
    try {
        ServerCheck();
        SqlConnection &conn = m_server->Connection(true);
        for (const TkoDefaultGroup &group : groups) {
            const QVariant existing = conn.selectValue(
                QStringLiteral("SELECT ID FROM %1 WHERE Caption = ?").arg(groupsTable()), {group.Caption});
            if (existing.isValid())
                return true;
            QStringList keys;
            for (const QString &name : group.DefaultAllowedFunctions)
                keys << RightsKey(mainModuleName, name);
            // Example: main module Shop with functions Sell and Refund makes a list of Shop_Sell
            // and Shop_Refund, stored as UTF-8 bytes like the other memo lists.
            conn.exec(QStringLiteral("INSERT INTO %1 (Caption, AllowedFunctionNames) VALUES (?, ?)").arg(groupsTable()),
                      {group.Caption, ListToString(keys).toUtf8()});
        }
        return true;
    } catch (const std::exception &e) {
        // Any failure refuses the main module's installation with a message; what() is UTF-8 for koException too.
        const QString message = QString::fromUtf8(e.what());
        qWarning().noquote() << "Default groups not built:" << message;
        if (OnShowError)
            OnShowError(message);
        else
            koShowErrorDialog(message);
        return false;
    }
}

// Appends a three-digit number, counting from 1, to baseName and returns the first result that no
// user has, ignoring case. Example: with clerk001 and CLERK002 taken, clerk gives clerk003; past
// 999 the number grows to four digits.
QString TkoLoginAndRights::GenerateUserName(const QString &baseName)
{
    ServerCheck();
    QSet<QString> taken;
    QSqlQuery rows = m_server->Connection(true).select(QStringLiteral("SELECT UserName FROM %1").arg(usersTable()));
    while (rows.next())
        taken.insert(rows.value(0).toString().toCaseFolded());
    for (int n = 1;; ++n) {
        const QString candidate = baseName + QStringLiteral("%1").arg(n, 3, 10, QLatin1Char('0'));
        if (!taken.contains(candidate.toCaseFolded()))
            return candidate;
    }
}

QString TkoLoginAndRights::GenerateUserPass()
{
    return koGenerateUserPass();
}

// Throws when a user other than userID already has the name. Callers pass -1 for a new account, so
// any row with another ID counts.
void TkoLoginAndRights::ensureNameFree(const QString &userName, int userID)
{
    const QVariant other = m_server->Connection(true).selectValue(
        QStringLiteral("SELECT ID FROM %1 WHERE UserName = ? AND ID <> ?").arg(usersTable()), {userName, userID});
    if (other.isValid())
        throw koException(text(_STR_UserNameTaken).arg(userName));
}

// Checks that the name is free, then stores a hash of the password, never the password itself, and
// returns the new ID.
int TkoLoginAndRights::insertUser(const QString &userName, const QString &userPass, int groupID)
{
    ServerCheck();
    ensureNameFree(userName, -1);
    return insertHashedUser(userName, koHashPassword(userPass), groupID);
}

// RETURNING ID gives back the AutoInc key of the new row; a statement that returns no row is
// reported as the name being taken.
int TkoLoginAndRights::insertHashedUser(const QString &userName, const QString &hash, int groupID)
{
    QSqlQuery row = m_server->Connection(true).select(
        QStringLiteral("INSERT INTO %1 (UserName, UserPass, GroupID, GroupAddFunctionNames, GroupDelFunctionNames) "
                       "VALUES (?, ?, ?, ?, ?) RETURNING ID")
            .arg(usersTable()),
        {userName, hash, groupID, QByteArray(), QByteArray()});
    if (!row.next())
        throw koDBException(text(_STR_UserNameTaken).arg(userName));
    return row.value(0).toInt();
}

// Fills userName and userPass with a free generated name and a generated password for the caller
// to hand out, and returns the new ID.
int TkoLoginAndRights::UserAccountCreate(const QString &baseName, int groupID, QString &userName, QString &userPass)
{
    ServerCheck();
    userName = GenerateUserName(baseName);
    userPass = GenerateUserPass();
    return insertUser(userName, userPass, groupID);
}

int TkoLoginAndRights::UserAccountCreate(const QString &userName, const QString &userPass, int groupID)
{
    return insertUser(userName, userPass, groupID);
}

// Picks every name first, from a snapshot of the taken names, adding each pick to it so that equal
// base names get different numbers: clerk and clerk give clerk001 and clerk002. All passwords are
// hashed in one call that may report through aWaiting. Fewer hashes than passwords end the method
// with empty lists and no ID. The inserts run in one transaction that checks each name again; on
// any error nothing is kept, the lists are cleared and the error is rethrown.
QList<int> TkoLoginAndRights::UserAccountsCreate(const QStringList &baseNames, int groupID, QStringList &userNames,
                                                 QStringList &userPasses, const std::function<bool(int)> &aWaiting)
{
    ServerCheck();
    userNames.clear();
    userPasses.clear();
    QSet<QString> taken;
    SqlConnection &conn = m_server->Connection(true);
    QSqlQuery rows = conn.select(QStringLiteral("SELECT UserName FROM %1").arg(usersTable()));
    while (rows.next())
        taken.insert(rows.value(0).toString().toCaseFolded());
    for (const QString &baseName : baseNames) {
        for (int n = 1;; ++n) {
            const QString candidate = baseName + QStringLiteral("%1").arg(n, 3, 10, QLatin1Char('0'));
            if (taken.contains(candidate.toCaseFolded()))
                continue;
            taken.insert(candidate.toCaseFolded());
            userNames.append(candidate);
            break;
        }
        userPasses.append(GenerateUserPass());
    }
    const QStringList hashes = koHashPasswords(userPasses, aWaiting);
    QList<int> ids;
    if (hashes.size() != userPasses.size()) {
        userNames.clear();
        userPasses.clear();
        return ids;
    }
    conn.transactionStart();
    try {
        for (int i = 0; i < userNames.size(); ++i) {
            ensureNameFree(userNames[i], -1);
            ids.append(insertHashedUser(userNames[i], hashes[i], groupID));
        }
        conn.transactionCommit();
    } catch (...) {
        conn.transactionRollback();
        userNames.clear();
        userPasses.clear();
        throw;
    }
    return ids;
}

void TkoLoginAndRights::UserAccountChangeGroup(int userID, int groupID)
{
    ServerCheck();
    // User 1 must stay in its group, since that group makes others administrators; for user 1,
    // only a change to the same group passes.
    if (userID == 1 && groupOf(1) != groupID)
        throw koException(text(_STR_AdminCannotChangeGroup));
    m_server->Connection(true).exec(QStringLiteral("UPDATE %1 SET GroupID = ? WHERE ID = ?").arg(usersTable()),
                                    {groupID, userID});
}

void TkoLoginAndRights::UserAccountChangeName(int userID, const QString &userName)
{
    ServerCheck();
    ensureNameFree(userName, userID);
    m_server->Connection(true).exec(QStringLiteral("UPDATE %1 SET UserName = ? WHERE ID = ?").arg(usersTable()),
                                    {userName, userID});
}

// Stores a fresh hash of the new password; StorePasswordAnew also uses this to replace a hash of
// an older form.
void TkoLoginAndRights::UserAccountChangePass(int userID, const QString &userPass)
{
    ServerCheck();
    m_server->Connection(true).exec(QStringLiteral("UPDATE %1 SET UserPass = ? WHERE ID = ?").arg(usersTable()),
                                    {koHashPassword(userPass), userID});
}

// Changes name and password in one statement, after checking that no other user has the name.
void TkoLoginAndRights::UserAccountChangeNameAndPass(int userID, const QString &userName, const QString &userPass)
{
    ServerCheck();
    ensureNameFree(userName, userID);
    m_server->Connection(true).exec(
        QStringLiteral("UPDATE %1 SET UserName = ?, UserPass = ? WHERE ID = ?").arg(usersTable()),
        {userName, koHashPassword(userPass), userID});
}

// User 1 can't be deleted, because it defines the administrators' group and AutoAdminLogin looks
// it up.
void TkoLoginAndRights::UserAccountDelete(int userID)
{
    ServerCheck();
    if (userID == 1)
        throw koException(text(_STR_AdminCannotBeDeleted));
    m_server->Connection(true).exec(QStringLiteral("DELETE FROM %1 WHERE ID = ?").arg(usersTable()), {userID});
}

// Checks the users table's name and opens the table on the system connection, read-only or not;
// the caller owns the returned table.
std::unique_ptr<TkonxTable> TkoLoginAndRights::TableOpenSznUsers(bool readOnly)
{
    ServerCheck();
    koCheckSystemTableName(SznUsersTableName);
    return m_server->TableOpen(true, QString(), SznUsersTableName, readOnly);
}

std::unique_ptr<TkonxTable> TkoLoginAndRights::TableOpenSznGroups(bool readOnly)
{
    ServerCheck();
    koCheckSystemTableName(SznGroupsTableName);
    return m_server->TableOpen(true, QString(), SznGroupsTableName, readOnly);
}

// A null function is refused. The module name is the owner's objectName, or empty when the
// function has no owner.
bool TkoLoginAndRights::FunctionIsAllowed(const TkoCustomFunction *function)
{
    if (!function)
        return false;
    const QString moduleName = function->GetOwner() ? function->GetOwner()->objectName() : QString();
    return FunctionIsAllowed(moduleName, function->Name(), function->Rights());
}

// Collects each group's caption and default functions from the main module's definitions; without
// definitions the list is empty, and nothing is inserted.
bool TkoLoginAndRights::BuildDefaultGroupAndRights(const TkoMainModule &mainModule)
{
    QList<TkoDefaultGroup> groups;
    const TkoGroupDefinitions *definitions = mainModule.koGroupDefinitions();
    for (int i = 0; definitions && i < definitions->GetGroupCount(); ++i) {
        const TkoGroup *group = definitions->GetGroups(i);
        groups.append({group->Caption(), StringToList(group->DefaultAllowedFunctions())});
    }
    return BuildDefaultGroupAndRights(mainModule.objectName(), groups);
}
