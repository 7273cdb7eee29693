/*
 * Tests the login and rights component against a fresh Internal database of each engine, SQLite
 * and PostgreSQL, through one parameterised fixture. SetUp creates the system tables and the first
 * administrator. Tests then add groups and users by SQL or through the component, drive the login
 * dialog with scripted answers, and read results back through the same connection. UserLoginStatus
 * returns false when a login succeeds and true when it is refused, so successful logins appear as
 * EXPECT_FALSE or ASSERT_FALSE. The cases cover password storage and rehashing, rights lookup,
 * account operations, default groups and the checking of configurable system table names.
 */
#include "koDatabaseServer.h"
#include "koLoginAndRights.h"
#include "koPasswords.h"
#include "koResStrVisual.h"
#include "koSystemTables.h"
#include "visualTestDb.h"
#include "visualTestWarnings.h"

#include "koTestReady.h"
#include "SqlConnection.h"
#include "SqlTable.h"
#include "koException.h"
#include "koGroups.h"
#include "koModuleKinds.h"

#include <QSqlQuery>

#include <gtest/gtest.h>

#include <functional>
#include <new>
#include <stdexcept>

namespace {

// Turns a UTF-8 resource string into a QString so that expected messages compare with what the
// component shows.
QString t(const char *utf8) { return QString::fromUtf8(utf8); }

// A login component on a fresh Internal database of the engine under test, with the first administrator.
class LoginTest : public ::testing::TestWithParam<TestEngine>
{
protected:
    void SetUp() override
    {
        // Each test gets its own databases for the engine named by the test parameter, so no rows
        // carry over between tests.
        m_db = std::make_unique<TestDatabases>(GetParam(), "login");
        KO_REQUIRE_READY(*m_db);
        m_login.SetDatabaseServer(&m_db->server());
        // Creates the system tables and user 1 in group 1 with this password, which later tests
        // pass to log in as admin.
        m_login.CreateFirstAdministrator("spravce1");
    }

    // Statements the tests run directly go through this connection of the server the component was
    // given, so both see the same rows.
    SqlConnection &internal() { return m_db->server().Connection(true); }

    // Inserts a group and returns its new ID from RETURNING. The allowed list is stored as UTF-8
    // bytes of semicolon-separated keys of the form module_function, as RightsCheck uses them.
    int addGroup(const QString &caption, const QString &allowed)
    {
        QSqlQuery row = internal().select("INSERT INTO tblSznGroups (Caption, AllowedFunctionNames) VALUES (?, ?) RETURNING ID",
                                          {caption, allowed.toUtf8()});
        row.next();
        return row.value(0).toInt();
    }
    // Creates the account through the component, so its password is hashed, then writes the
    // per-user added and removed lists directly. Every account made here shares the one password
    // that later logins in these tests pass.
    int addUser(const QString &name, int group, const QString &added = {}, const QString &removed = {})
    {
        const int id = m_login.UserAccountCreate(name, "heslo123", group);
        internal().exec("UPDATE tblSznUsers SET GroupAddFunctionNames = ?, GroupDelFunctionNames = ? WHERE ID = ?",
                        {added.toUtf8(), removed.toUtf8(), id});
        return id;
    }
    // Returns the stored value, either an Argon2id string or a legacy decimal hash, to check how a
    // password is kept.
    QString storedPass(int id) { return internal().selectValue("SELECT UserPass FROM tblSznUsers WHERE ID = ?", {id}).toString(); }

    // Scripts the login dialog: each round takes the next answer; records the messages shown.
    struct Answer { QString name; QString pass; bool cancel = false; };
    // Replaces any earlier script. The handler runs once per dialog round, with message and name
    // holding what the component shows that round.
    void script(QList<Answer> answers)
    {
        m_answers = std::move(answers);
        m_login.OnUserGetLoginAndPass = [this](const QString &message, QString &name, QString &pass, bool &cancelled) {
            m_messages << message;
            // The name is recorded before the answer overwrites it, so tests see which name the
            // component prefilled.
            m_namesShown << name;
            // A failed fatal assertion returns from the lambda only, before takeFirst runs on an
            // empty list, so an extra round leaves name and pass unchanged and fails the test.
            ASSERT_FALSE(m_answers.isEmpty()) << "the login asked once more than scripted";
            const Answer a = m_answers.takeFirst();
            name = a.name;
            pass = a.pass;
            // A true value tells the component to end the login loop.
            cancelled = a.cancel;
        };
    }

    std::unique_ptr<TestDatabases> m_db;
    TkoLoginAndRights m_login;
    QList<Answer> m_answers;
    QStringList m_messages;
    QStringList m_namesShown;
};

} // namespace

TEST_P(LoginTest, TheSystemTablesAndTheFirstAdministratorAreCreatedAtSetUp)
{
    EXPECT_TRUE(internal().tableExists("tblSznUsers"));
    EXPECT_TRUE(internal().tableExists("tblSznGroups"));
    EXPECT_TRUE(internal().tableExists("tblSznModulu"));
    // User 1 is the first administrator, and its password is stored as an Argon2id hash, not as
    // text.
    EXPECT_TRUE(storedPass(1).startsWith("$argon2id$"));
    EXPECT_EQ(internal().selectValue("SELECT GroupID FROM tblSznUsers WHERE UserName = 'admin'").toInt(), 1);
    // Once a user exists, a second first administrator is refused.
    EXPECT_THROW(m_login.CreateFirstAdministrator("jine heslo"), koException);
    m_login.EnsureSystemTables(); // a second time changes nothing
    EXPECT_EQ(internal().selectValue("SELECT COUNT(*) FROM tblSznUsers").toInt(), 1);
    // New accounts are numbered after user 1.
    EXPECT_EQ(m_login.UserAccountCreate("novak", "heslo", 1), 2);
}

TEST_P(LoginTest, LoginLoopRepeatsWithTheMessageUntilNameAndPasswordMatch)
{
    // A wrong password, then a name in the wrong letter case, then the right pair; the first two
    // rounds must fail.
    script({{"admin", "spatne"}, {"Admin", "spravce1"}, {"admin", "spravce1"}});
    int changed = 0;
    m_login.OnCurrentUserChanged = [&](TkoLoginAndRights &) { ++changed; };

    ASSERT_TRUE(m_login.Login());

    // The first round shows no message and an empty name; each failed round shows the same
    // message, whether the name or the password was wrong.
    EXPECT_EQ(m_messages, QStringList({"", t(_STR_UserLoginStatusWrongNameOrPass), t(_STR_UserLoginStatusWrongNameOrPass)}));
    EXPECT_EQ(m_namesShown, QStringList({"", "admin", "Admin"})) << "the typed name is kept for the next round";
    EXPECT_EQ(m_login.GetCurrentUserID(), 1);
    EXPECT_EQ(m_login.CurrentUserName(), "admin");
    // The handler fires once, only for the successful login.
    EXPECT_EQ(changed, 1);
}

TEST_P(LoginTest, CancellingEndsTheLoginAndAutoAdminFillsTheName)
{
    // With AutoAdminLogin the very first round already shows the name admin.
    m_login.AutoAdminLogin = true;
    script({{"admin", "x", true}});
    // A cancelled round makes Login return false and leaves nobody logged in.
    EXPECT_FALSE(m_login.Login());
    EXPECT_EQ(m_namesShown, QStringList({"admin"}));
    EXPECT_FALSE(m_login.GetIsUserLogged());
}

TEST_P(LoginTest, WithoutAPromptNobodyCanLogIn)
{
    // No OnUserGetLoginAndPass handler is set, so Login cannot ask and returns false.
    EXPECT_FALSE(m_login.Login());
}

TEST_P(LoginTest, ALegacyPasswordLogsInOnceAndIsThenStoredAsArgon2id)
{
    const int id = addUser("ucitel", 1);
    // Replaces the Argon2id value with the legacy hash of the accented password.
    internal().exec("UPDATE tblSznUsers SET UserPass = ? WHERE ID = ?", {koLegacyPasswordHash(QStringLiteral("Žluťoučký")), id});

    // The unaccented spelling is refused, and a refused login leaves the legacy value as it was.
    EXPECT_TRUE(m_login.UserLoginStatus("ucitel", "zlutoucky"));
    EXPECT_EQ(storedPass(id), koLegacyPasswordHash(QStringLiteral("Žluťoučký")));

    // The exact password logs in, and the stored value becomes an Argon2id hash of that password,
    // which keeps working on the next login.
    EXPECT_FALSE(m_login.UserLoginStatus("ucitel", QStringLiteral("Žluťoučký")));
    EXPECT_EQ(m_login.GetCurrentUserID(), id);
    EXPECT_TRUE(storedPass(id).startsWith("$argon2id$"));
    EXPECT_EQ(koVerifyPassword(QStringLiteral("Žluťoučký"), storedPass(id)), TkoPasswordMatch::Match);
    EXPECT_FALSE(m_login.UserLoginStatus("ucitel", QStringLiteral("Žluťoučký")));
}

namespace {

// A login component whose storing of a new password hash fails as the test says.
class FailingPasswordStore : public TkoLoginAndRights
{
public:
    // When set, runs before the real store, so a throwing function keeps the new hash from being
    // written.
    std::function<void()> Fail;
    void UserAccountChangePass(int userID, const QString &userPass) override
    {
        if (Fail)
            Fail();
        // With Fail unset, or when it returns normally, the base class stores the hash.
        TkoLoginAndRights::UserAccountChangePass(userID, userPass);
    }
};

} // namespace

// A legacy password is verified and its rehash then fails in each listed way. The login must still
// succeed, the legacy value must remain, and exactly one warning mentioning that the hash was not
// stored anew must be logged.
TEST_P(LoginTest, ARehashThatFailsForAnyReasonIsLoggedAndTheVerifiedLoginStands)
{
    struct Case
    {
        const char *what;
        std::function<void()> fail;
        bool engineRefuses = false;
    };
    const Case cases[] = {
        {"koException", [] { throw koException(QStringLiteral("Heslo nelze uložit.")); }},
        {"std::runtime_error", [] { throw std::runtime_error("disk full"); }},
        {"std::bad_alloc", [] { throw std::bad_alloc(); }},
        {"not a std::exception", [] { throw 42; }},
        // Last: the engine then refuses every update of the users table.
        {"the engine refuses the update", nullptr, true},
    };
    // A separate component so that the overriding store is used; it shares the fixture's server
    // and tables.
    FailingPasswordStore login;
    login.SetDatabaseServer(&m_db->server());
    int n = 0;
    for (const Case &c : cases) {
        // Each case has its own user, so an earlier rehash can't affect a later case.
        const int id = addUser(QStringLiteral("ucitel%1").arg(++n), 1);
        const QString legacy = koLegacyPasswordHash(QStringLiteral("Žluťoučký"));
        internal().exec("UPDATE tblSznUsers SET UserPass = ? WHERE ID = ?", {legacy, id});
        login.Fail = c.fail;
        if (c.engineRefuses)
            refuseWrites(internal(), GetParam(), QStringLiteral("tblSznUsers"), TestRefusal::Update);
        // Created anew for each case; the count below reads only what this object captured.
        CapturedWarnings warnings;

        // Starts at true so that a throw, which skips the assignment, also fails the next check.
        bool failed = true;
        EXPECT_NO_THROW(failed = login.UserLoginStatus(QStringLiteral("ucitel%1").arg(n), QStringLiteral("Žluťoučký")))
            << c.what;

        EXPECT_FALSE(failed) << c.what;
        EXPECT_EQ(login.GetCurrentUserID(), id) << c.what;
        EXPECT_EQ(storedPass(id), legacy) << c.what;
        EXPECT_EQ(warnings.lines().filter(QStringLiteral("not stored anew")).size(), 1)
            << c.what << ": " << qPrintable(warnings.lines().join('\n'));
    }
}

TEST_P(LoginTest, LoginNamesAreComparedExactly)
{
    // Stored as Novak; the lowercase spelling is refused and only the exact one logs in.
    addUser("Novak", 2);
    EXPECT_TRUE(m_login.UserLoginStatus("novak", "heslo123"));
    EXPECT_FALSE(m_login.UserLoginStatus("Novak", "heslo123"));
}

// A name that doesn't exist is refused after the same password check as a wrong password of a real name, so the
// time of a refusal doesn't tell which names exist.
TEST_P(LoginTest, UnknownNamesCostAPasswordCheckLikeKnownOnes)
{
    m_login.UserAccountCreate(QStringLiteral("novak"), QStringLiteral("heslo123"), 1);
    // An unknown name, a wrong password and a name in the wrong case are all refused.
    for (const auto &[name, password] : {std::pair{"nikdo", "heslo123"}, {"novak", "spatne"}, {"Novak", "heslo123"}}) {
        const qint64 before = koPasswordHashChecks();
        EXPECT_TRUE(m_login.UserLoginStatus(QString::fromLatin1(name), QString::fromLatin1(password))) << name;
        // The counter shows each refusal costs exactly one password hash check.
        EXPECT_EQ(koPasswordHashChecks() - before, 1) << name;
    }
}

TEST_P(LoginTest, AllowOnlyAdminAdmitsUserOneAndMembersOfItsGroupOnly)
{
    const int teachers = addGroup("Učitelé", "");
    const int colleague = addUser("kolega", 1);
    addUser("ucitel", teachers);
    m_login.AllowOnlyAdmin = true;
    // Under AllowOnlyAdmin, admin and a member of group 1 log in while a member of another group
    // is refused.
    EXPECT_FALSE(m_login.UserLoginStatus("admin", "spravce1"));
    EXPECT_FALSE(m_login.UserLoginStatus("kolega", "heslo123"));
    EXPECT_TRUE(m_login.UserLoginStatus("ucitel", "heslo123"));
    // Administrators are user 1's group, whatever its ID.
    internal().exec("UPDATE tblSznUsers SET GroupID = ? WHERE ID IN (1, ?)", {teachers, colleague});
    // Both users now share user 1's moved group, so both are admitted.
    EXPECT_FALSE(m_login.UserLoginStatus("kolega", "heslo123"));
    EXPECT_FALSE(m_login.UserLoginStatus("ucitel", "heslo123"));
}

TEST_P(LoginTest, RightsCheck)
{
    // The group allows two keys, separated by a semicolon.
    const int teachers = addGroup("Učitelé", "koVyuka_ShowTemCelky;koVyuka_Print");
    const int plain = addUser("plain", teachers);
    const int extra = addUser("extra", teachers, "koVyuka_Export", "");
    // The removal list, in capitals, still removes the key the addition and the group allow.
    const int denied = addUser("denied", teachers, "koVyuka_Print", "KOVYUKA_PRINT");
    const int colleague = addUser("colleague", 1);
    // Group 999 has no row.
    const int orphan = addUser("orphan", 999, "koVyuka_Export");

    // A false rights flag means the function isn't under rights control, so it is allowed to
    // anyone.
    struct Case { int user; const char *function; bool rights; bool allowed; const char *why; };
    const Case cases[] = {
        {-1, "ShowTemCelky", true, false, "nobody logged in"},
        {-1, "ShowTemCelky", false, true, "not under rights"},
        {1, "Anything", true, true, "user 1"},
        {colleague, "Anything", true, true, "member of user 1's group"},
        {plain, "ShowTemCelky", true, true, "group allows"},
        {plain, "showtemcelky", true, true, "keys ignore letter case"},
        {plain, "Export", true, false, "nobody allows"},
        {plain, "Export", false, true, "not under rights"},
        {extra, "Export", true, true, "user addition"},
        {denied, "Print", true, false, "user removal wins over addition and group"},
        {denied, "ShowTemCelky", true, true, "group still allows the rest"},
        {orphan, "Export", true, false, "missing group row: the user's additions count for nothing either"},
        {orphan, "ShowTemCelky", true, false, "missing group row gives empty lists"},
        {orphan, "ShowTemCelky", false, true, "not under rights"},
    };
    for (const Case &c : cases) {
        if (c.user == -1)
            m_login.Logout();
        else
            ASSERT_FALSE(m_login.UserLoginStatus(internal().selectValue("SELECT UserName FROM tblSznUsers WHERE ID = ?", {c.user}).toString(),
                                                 c.user == 1 ? "spravce1" : "heslo123"));
        // The key is the module and function joined by an underscore: koVyuka and ShowTemCelky
        // give koVyuka_ShowTemCelky, which the group list of plain contains.
        EXPECT_EQ(m_login.FunctionIsAllowed("koVyuka", c.function, c.rights), c.allowed) << c.why;
    }
}

TEST_P(LoginTest, UserOneCannotBeDeletedOrMovedToAnotherGroup)
{
    const int teachers = addGroup("Učitelé", "");
    EXPECT_THROW(m_login.UserAccountDelete(1), koException);
    EXPECT_THROW(m_login.UserAccountChangeGroup(1, teachers), koException);
    // Setting user 1 to its own group 1 is allowed and keeps it there.
    m_login.UserAccountChangeGroup(1, 1);
    EXPECT_EQ(internal().selectValue("SELECT COUNT(*) FROM tblSznUsers WHERE ID = 1 AND GroupID = 1").toInt(), 1);
}

TEST_P(LoginTest, AccountOperations)
{
    QString name;
    QString pass;
    // This overload generates the name from the base, novak001 being the first free one, and an
    // eight-letter password, both returned through the reference arguments.
    const int id = m_login.UserAccountCreate("novak", 2, name, pass);
    EXPECT_EQ(name, "novak001");
    EXPECT_EQ(pass.size(), 8);
    EXPECT_FALSE(m_login.UserLoginStatus("novak001", pass));
    // The stored value doesn't contain the generated password as text.
    EXPECT_FALSE(storedPass(id).contains(pass));

    m_login.UserAccountChangeNameAndPass(id, "jan.novak", "noveheslo");
    EXPECT_FALSE(m_login.UserLoginStatus("jan.novak", "noveheslo"));
    m_login.UserAccountChangeName(id, "jnovak");
    m_login.UserAccountChangePass(id, "treti");
    // CheckUserPass tests a password by ID without logging in, so only the latest password
    // matches.
    EXPECT_FALSE(m_login.CheckUserPass(id, "noveheslo"));
    EXPECT_TRUE(m_login.CheckUserPass(id, "treti"));
    // No group 5 row exists, yet the ID is stored.
    m_login.UserAccountChangeGroup(id, 5);
    EXPECT_EQ(internal().selectValue("SELECT GroupID FROM tblSznUsers WHERE ID = ?", {id}).toInt(), 5);
    m_login.UserAccountDelete(id);
    // A deleted account can no longer log in.
    EXPECT_TRUE(m_login.UserLoginStatus("jnovak", "treti"));
    // Changing the password of an ID with no row must not throw.
    m_login.UserAccountChangePass(4242, "nikdo"); // an ID without a row changes nothing
}

TEST_P(LoginTest, ALoginNameAnotherAccountHasIsRefusedWithAMessage)
{
    const int id = addUser("novak", 2);
    addUser("svoboda", 2);
    try {
        m_login.UserAccountCreate("novak", "jine", 2);
        FAIL() << "no exception";
    } catch (const koException &e) {
        // The message names the taken login.
        EXPECT_EQ(e.Message(), t(_STR_UserNameTaken).arg("novak"));
    }
    // Both renaming paths refuse a name another account holds.
    EXPECT_THROW(m_login.UserAccountChangeName(id, "svoboda"), koException);
    EXPECT_THROW(m_login.UserAccountChangeNameAndPass(id, "svoboda", "x"), koException);
    m_login.UserAccountChangeName(id, "novak"); // its own name is no conflict
    EXPECT_NE(m_login.UserAccountCreate("Novak", "jine", 2), id) << "names differing in case are different logins";
}

TEST_P(LoginTest, GeneratedUserNamesSkipTakenNamesIgnoringCase)
{
    addUser("novak001", 2);
    addUser("NOVAK002", 2);
    // novak001 and NOVAK002 are taken, since taken names are compared ignoring case, so the first
    // free suffix is 003.
    EXPECT_EQ(m_login.GenerateUserName("novak"), "novak003");
    EXPECT_EQ(m_login.GenerateUserName("svoboda"), "svoboda001");
    addUser(QStringLiteral("ŘEHÁK001"), 2);
    // Case is ignored for non-ASCII letters too.
    EXPECT_EQ(m_login.GenerateUserName(QStringLiteral("řehák")), QStringLiteral("řehák002"));
}

TEST_P(LoginTest, DefaultGroupsAreAddedUntilTheFirstExistingCaption)
{
    // Two groups join the administrators' group, giving three rows; each function gets the module
    // name and an underscore in front, joined by semicolons.
    ASSERT_TRUE(m_login.BuildDefaultGroupAndRights("koEvidence", {{"Učitelé", {"ShowZaci", "ShowTridy"}}, {"Žáci", {"Test"}}}));
    EXPECT_EQ(internal().selectValue("SELECT COUNT(*) FROM tblSznGroups").toInt(), 3);
    const QVariant allowed = internal().selectValue("SELECT AllowedFunctionNames FROM tblSznGroups WHERE Caption = ?",
                                                    {QStringLiteral("Učitelé")});
    EXPECT_EQ(QString::fromUtf8(allowed.toByteArray()), "koEvidence_ShowZaci;koEvidence_ShowTridy");
    // The first caption already exists, so adding stops there, the new caption isn't added, and
    // the call still returns true.
    ASSERT_TRUE(m_login.BuildDefaultGroupAndRights("koEvidence", {{"Učitelé", {}}, {"Nová", {}}}));
    EXPECT_EQ(internal().selectValue("SELECT COUNT(*) FROM tblSznGroups").toInt(), 3);
}

TEST_P(LoginTest, AFailureWhileBuildingDefaultGroupsIsShownAndGivesFalse)
{
    QStringList shown;
    m_login.OnShowError = [&shown](const QString &message) { shown << message; };
    // Without the groups table the build fails; the error goes to OnShowError once instead of
    // being thrown, and the call returns false.
    internal().exec("DROP TABLE tblSznGroups");
    EXPECT_FALSE(m_login.BuildDefaultGroupAndRights("koEvidence", {{"Učitelé", {"ShowZaci"}}}));
    ASSERT_EQ(shown.size(), 1);
    EXPECT_FALSE(shown.first().isEmpty());
}

TEST_P(LoginTest, DefaultGroupsFromTheMainModulesDeclarations)
{
    TkoMainModule module;
    // The object name becomes the key prefix; captions and default functions come from the
    // module's group definitions.
    module.setObjectName("koEvidence");
    TkoGroup *group = module.koGroupDefinitions()->AddGroup();
    group->SetCaption(QStringLiteral("Učitelé"));
    group->SetDefaultAllowedFunctions("ShowZaci;ShowTridy");
    ASSERT_TRUE(m_login.BuildDefaultGroupAndRights(module));
    const QVariant allowed = internal().selectValue("SELECT AllowedFunctionNames FROM tblSznGroups WHERE Caption = ?",
                                                    {QStringLiteral("Učitelé")});
    EXPECT_EQ(QString::fromUtf8(allowed.toByteArray()), "koEvidence_ShowZaci;koEvidence_ShowTridy");
}

TEST(SystemTableNames, AreIdentifiersOfAtMost63Characters)
{
    // Valid names start with an ASCII letter or underscore, go on with ASCII letters, digits or
    // underscores, and have at most 63 characters.
    const struct
    {
        QString name;
        bool valid;
    } cases[] = {
        {"tblSznUsers", true},
        {"_tbl_2", true},
        {QString(63, 'a'), true},
        {QString(64, 'a'), false},
        {"", false},
        {"1tbl", false},
        {"tbl Users", false},
        {"tbl-Users", false},
        {"tbl\"Users", false},
        {"tblSznUsers; DROP TABLE tblSznGroups", false},
        {QStringLiteral("tblUživatelé"), false},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(koIsValidSystemTableName(c.name), c.valid) << qPrintable(c.name);
        // koCheckSystemTableName throws koException exactly where koIsValidSystemTableName gives
        // false.
        if (c.valid)
            EXPECT_NO_THROW(koCheckSystemTableName(c.name));
        else
            EXPECT_THROW(koCheckSystemTableName(c.name), koException) << qPrintable(c.name);
    }
}

TEST_P(LoginTest, ABadSystemTableNameIsRefusedWithAMessageBeforeAnySqlRuns)
{
    const QString bad[] = {"tblSznUsers; DROP TABLE tblSznGroups", "1tblSznGroups", QStringLiteral("tblUživatelé"),
                           QString(64, 'u')};
    for (const QString &name : bad) {
        const QString expected = t(_STR_SystemTableNameInvalid).arg(name);
        // Each operation must throw the invalid-name message; returning normally means it ran with
        // the bad name.
        auto expectRefused = [&](const char *what, const std::function<void()> &operation) {
            try {
                operation();
                ADD_FAILURE() << what << " ran with the table name " << qPrintable(name);
            } catch (const koException &e) {
                EXPECT_EQ(e.Message(), expected) << what;
            }
        };
        // Only the users table name is bad in this component.
        TkoLoginAndRights users;
        users.SetDatabaseServer(&m_db->server());
        users.SznUsersTableName = name;
        expectRefused("EnsureSystemTables", [&] { users.EnsureSystemTables(); });
        expectRefused("UserLoginStatus", [&] { users.UserLoginStatus("admin", "spravce1"); });
        expectRefused("UserAccountCreate", [&] { users.UserAccountCreate("novak", "heslo123", 1); });
        expectRefused("UserAccountDelete", [&] { users.UserAccountDelete(2); });
        expectRefused("GenerateUserName", [&] { users.GenerateUserName("novak"); });
        expectRefused("TableOpenSznUsers", [&] { users.TableOpenSznUsers(true); });

        // Only the groups table name is bad here, so login still works.
        TkoLoginAndRights groups;
        groups.SetDatabaseServer(&m_db->server());
        groups.SznGroupsTableName = name;
        QStringList shown;
        groups.OnShowError = [&shown](const QString &message) { shown << message; };
        // A bad name is reported through OnShowError and yields false rather than an exception.
        EXPECT_FALSE(groups.BuildDefaultGroupAndRights("koEvidence", {{"Učitelé", {"ShowZaci"}}}));
        EXPECT_EQ(shown, QStringList{expected});
        expectRefused("TableOpenSznGroups", [&] { groups.TableOpenSznGroups(true); });
        ASSERT_FALSE(groups.UserLoginStatus("admin", "spravce1")) << "the users table is still named well";
        groups.Logout();
        // Logs in a new user, neither user 1 nor in group 1, whose name is made unique per bad
        // name by qHash, so the rights check below must consult the groups table.
        ASSERT_FALSE(groups.UserLoginStatus(internal().selectValue("SELECT UserName FROM tblSznUsers WHERE ID = ?",
                                                                   {addUser(QStringLiteral("u%1").arg(qHash(name)), 7)})
                                                .toString(),
                                            "heslo123"));
        expectRefused("FunctionIsAllowed", [&] { groups.FunctionIsAllowed("koVyuka", "Tisk", true); });
    }
    // The real groups table is intact with only the administrators' row and admin still logs in,
    // so none of the bad names reached SQL.
    EXPECT_TRUE(internal().tableExists("tblSznGroups"));
    EXPECT_EQ(internal().selectValue("SELECT COUNT(*) FROM tblSznGroups").toInt(), 1);
    EXPECT_FALSE(m_login.UserLoginStatus("admin", "spravce1"));
}

TEST_P(LoginTest, SystemTablesNamedWithReservedWordsWork)
{
    TkoLoginAndRights login;
    login.SetDatabaseServer(&m_db->server());
    // Reserved words as table names; every statement must quote them for the rest of the test to
    // pass.
    login.SznUsersTableName = "User";
    login.SznGroupsTableName = "Group";
    login.SznModuluTableName = "Order";
    login.CreateFirstAdministrator("spravce2");
    EXPECT_TRUE(internal().tableExists("Order"));

    ASSERT_TRUE(login.BuildDefaultGroupAndRights("koEvidence", {{"Učitelé", {"ShowZaci"}}}));
    QString name;
    QString pass;
    login.UserAccountCreate("novak", 2, name, pass);
    ASSERT_FALSE(login.UserLoginStatus(name, pass));
    EXPECT_TRUE(login.FunctionIsAllowed("koEvidence", "ShowZaci", true));
    EXPECT_FALSE(login.FunctionIsAllowed("koEvidence", "ShowTridy", true));
    // The generated user is in group 2, not the administrators' group.
    EXPECT_FALSE(login.GetCurrentUserIsAdmin());
    EXPECT_NE(login.TableOpenSznUsers(true), nullptr);
    EXPECT_NE(login.TableOpenSznGroups(true), nullptr);
}

// Every LoginTest runs once per engine; testEngineName names each instance.
INSTANTIATE_TEST_SUITE_P(Engines, LoginTest, ::testing::Values(TestEngine::Sqlite, TestEngine::Postgres),
                         [](const auto &info) { return testEngineName(info.param); });
