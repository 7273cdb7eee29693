#pragma once

#include "KolmarVisualExport.h"

#include <QObject>
#include <QHash>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class TkoCustomFunction;
class TkoDatabaseServer;
class TkoMainModule;
class TkonxTable;

// One group a main module declares: its caption and the names of its module's functions its members may use.
struct TkoDefaultGroup
{
    QString Caption;
    QStringList DefaultAllowedFunctions;
};

// User accounts and groups of the Internal database, the login, and the rights check of module functions.
//
// The administrator is, everywhere in the system, user 1 or any member of user 1's group. User 1 cannot be
// deleted or moved to another group. There is no built-in password: CreateFirstAdministrator makes user 1
// ("admin", group 1) with a password given at set-up.
class KOLMARVISUAL_EXPORT TkoLoginAndRights : public QObject
{
    Q_OBJECT
public:
    explicit TkoLoginAndRights(QObject *parent = nullptr);
    ~TkoLoginAndRights() override;

    // --- settings ---
    TkoDatabaseServer *koDatabaseServer() const { return m_server; }
    void SetDatabaseServer(TkoDatabaseServer *server) { m_server = server; }
    // Names of the system tables; a name that is not an identifier (koSystemTables.h) makes every operation
    // on that table raise koException before any SQL runs.
    QString SznUsersTableName = QStringLiteral("tblSznUsers");
    QString SznGroupsTableName = QStringLiteral("tblSznGroups");
    QString SznModuluTableName = QStringLiteral("tblSznModulu");
    // Only administrators may log in (the administrator program sets it).
    bool AllowOnlyAdmin = false;
    // Fills in the login name of user 1, the administrator, for the first round of the login (unattended
    // command scripts), whatever that name is now.
    bool AutoAdminLogin = false;

    // --- events ---
    // Asks for name and password (the shells' login dialog; tests script it). The handler may change all three.
    std::function<void(const QString &message, QString &userName, QString &userPass, bool &cancelled)>
        OnUserGetLoginAndPass;
    std::function<void(TkoLoginAndRights &)> OnCurrentUserChanged;

    void TriggerUserGetLoginAndPass(const QString &message, QString &userName, QString &userPass, bool &cancelled);
    void TriggerCurrentUserChanged();

    // --- system tables ---
    // Creates tblSznUsers, tblSznGroups and tblSznModulu in the Internal database when they are missing.
    void EnsureSystemTables();
    // Creates the first administrator: user 1 "admin" in group 1 (the group is created when missing) with
    // the given password (at least 4 characters). Throws koException when user 1 exists already.
    void CreateFirstAdministrator(const QString &password);
    // True when user 1 exists.
    bool AdministratorExists();

    // --- login ---
    // Asks for name and password until they match (True) or the user cancels (False). Without a prompt
    // handler nobody can answer, so it returns False at once.
    bool Login();
    void Logout();
    // True when the login FAILED. On success the user becomes the current user; a password stored in an
    // older form is stored anew as an Argon2id hash (when that fails, it is logged and the login stands).
    bool UserLoginStatus(const QString &userName, const QString &userPass);
    // Whether the password is the user's (the password change dialog's check of the old password).
    bool CheckUserPass(int userID, const QString &userPass);

    int GetCurrentUserID() const { return m_currentUserID; }
    bool GetIsUserLogged() const { return m_currentUserID != -1; }
    const QString &CurrentUserName() const { return m_currentUserName; }

    // --- rights ---
    // User 1 or a member of user 1's group.
    bool IsAdministrator(int userID);
    bool GetCurrentUserIsAdmin();
    // The administrators' group: user 1's group, -1 before user 1 exists.
    int AdministratorsGroupID();
    // Whether an account of that ID exists; its login name (empty when none).
    bool UserExists(int userID);
    QString UserNameOf(int userID);
    // Whether the logged-in user may run the function: always when it is not under rights or the user is an
    // administrator; otherwise by its key "module_function" in the user's removed, the user's added and the
    // group's allowed keys, in this order (keys compared ignoring letter case).
    bool FunctionIsAllowed(const QString &moduleName, const QString &functionName, bool rights);
    // The same for a declared function (its module's name and its own); no function gives False.
    bool FunctionIsAllowed(const TkoCustomFunction *function);
    static QString RightsKey(const QString &moduleName, const QString &functionName);
    // Whether a group, or an existing account, has no right the logged-in user lacks: every key of it is one
    // of the user's, and a right the user holds only narrowed (aNarrowing: key of the narrowing right -> key
    // of the right it narrows, keys in any case) is narrowed there too. The administrators' group and
    // administrators' accounts never are; a group without a row is not, except -1 (no group). Administrators
    // may give every group.
    bool GroupIsGivable(int groupID, const QHash<QString, QString> &aNarrowing);
    bool AccountIsWithinRights(int userID, const QHash<QString, QString> &aNarrowing);

    // Adds the main module's declared groups; stops (True) at the first whose caption exists already.
    // An error is reported through OnShowError (unassigned: the services' error dialog) and gives False.
    bool BuildDefaultGroupAndRights(const QString &mainModuleName, const QList<TkoDefaultGroup> &groups);
    // The same from the main module's group definitions.
    bool BuildDefaultGroupAndRights(const TkoMainModule &mainModule);
    std::function<void(const QString &)> OnShowError;

    // --- accounts ---
    // base001, base002, ...: the first name no account has, compared ignoring letter case.
    QString GenerateUserName(const QString &baseName);
    static QString GenerateUserPass();
    // Account operations (virtual, so that an owner can extend them); a login name another account has
    // exactly is refused with koException.
    virtual int UserAccountCreate(const QString &baseName, int groupID, QString &userName, QString &userPass);
    virtual int UserAccountCreate(const QString &userName, const QString &userPass, int groupID);
    // Accounts for many people at once (an imported list): a free login name from each base name and a new
    // password each, hashed on worker threads while aWaiting(hashed) is called on this thread; the rows are
    // written here, in one transaction. Gives the IDs, or none (and no account) when aWaiting stopped it.
    QList<int> UserAccountsCreate(const QStringList &baseNames, int groupID, QStringList &userNames,
                                  QStringList &userPasses, const std::function<bool(int)> &aWaiting);
    virtual void UserAccountChangeGroup(int userID, int groupID);
    virtual void UserAccountChangeName(int userID, const QString &userName);
    virtual void UserAccountChangePass(int userID, const QString &userPass);
    virtual void UserAccountChangeNameAndPass(int userID, const QString &userName, const QString &userPass);
    virtual void UserAccountDelete(int userID);

    // The tables for the rights editor, owned by the caller; nullptr when they cannot be opened.
    std::unique_ptr<TkonxTable> TableOpenSznUsers(bool readOnly);
    std::unique_ptr<TkonxTable> TableOpenSznGroups(bool readOnly);

    // Throws koException without a server or when it is not connected.
    void ServerCheck() const;

private:
    // The checked and quoted names of the users and groups tables for statements on the Internal database.
    QString usersTable() const;
    QString groupsTable() const;
    // Stores the verified password as a hash of the current form; a failure is logged, never raised.
    void StorePasswordAnew(int userID, const QString &userPass);
    int insertUser(const QString &userName, const QString &userPass, int groupID);
    int insertHashedUser(const QString &userName, const QString &passHash, int groupID);
    // Throws koException when another account (not userID) has exactly this login name.
    void ensureNameFree(const QString &userName, int userID);
    int groupOf(int userID);
    // The keys the user may use: the group's and the user's added ones without the user's removed ones
    // (case folded); none for a user without a row or whose group has no row.
    QSet<QString> effectiveKeys(int userID);
    static bool keysWithin(const QSet<QString> &keys, const QSet<QString> &own,
                           const QHash<QString, QString> &narrowing);

    QPointer<TkoDatabaseServer> m_server;
    int m_currentUserID = -1;
    QString m_currentUserName;
};
