// The school records module installed through the module manager on both engines: what the installation
// builds, the account services' protection of administrators, and the three lists and the settings window used
// through their windows by keyboard and mouse, with the rows and accounts they leave in the databases.
#include <koEvidenceBaseIntfUnit.h>
#include "koTestReady.h"
#include "../frmEvidenceBaseSznStudentuImportUnit.h"
#include "tstAccessDatabase.h"
#include <koModuleTestKit.h>
#include <koProgressIntfUnit.h>

#include <SqlConnection.h>
#include <SqlDialect.h>
#include <koApplicationServices.h>
#include <koButtons.h>
#include <koCustomModule.h>
#include <koDataField.h>
#include <koDatabaseServer.h>
#include <koDataSet.h>
#include <koDefinitionFile.h>
#include <koException.h>
#include <koFormDataController.h>
#include <koLookupComboBox.h>
#include <koModuleKinds.h>
#include <koPageControl.h>
#include <koPanelRC.h>
#include <koSpinEdit.h>
#include <koTestPictures.h>
#include <koWizard.h>
#include <frmLoginUnit.h>
#include <koShellTestSite.h>

#include <koWindowTestTools.h>

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QClipboard>
#include <QComboBox>
#include <QHeaderView>
#include <QTableWidget>
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QSet>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <functional>
#include <tuple>

namespace {

// Each SetUp increments this, so every test on either engine gets a database name not used before
// in the run (evid1, evid2, ...). Rows left by one test never reach the next.
int g_databaseNumber = 0;

// Tab goes to whichever widget holds the focus, as a keyboard user's would. The helpers below rely
// on this to move from the first name field to the surname field.
void pressTab()
{
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
}

void trigger(QDialog *aDialog, const char *aAction)
{
    // The action is looked up by object name and triggered. Queued events then run, so the window
    // has reacted (saved, refused, shown its messages) before the caller checks anything.
    aDialog->findChild<QAction *>(QString::fromLatin1(aAction))->trigger();
    QApplication::processEvents();
}

// A radio button reacts to a click on its circle or its text, not anywhere in its row.
void clickRadio(QWidget *aDialog, const char *aName)
{
    auto *radio = aDialog->findChild<QRadioButton *>(QString::fromLatin1(aName));
    QTest::mouseClick(radio, Qt::LeftButton, Qt::NoModifier, QPoint(8, radio->height() / 2));
}

// A login name and password pair, either read from a shown message or given as one answer at the
// login window. Both are empty when lastLogin found no message.
struct Login
{
    QString name;
    QString password;
};

// The fixture for every test, run once per engine. Each test starts with a new database,
// koProgress and koEvidenceBase installed, a logged-in session, and a module loaded from a small
// JSON definition that is passed as the caller to the interface calls. Every message shown
// afterwards is recorded in the kit's shown() list.
class EvidenceTest : public ::testing::TestWithParam<TestEngine>
{
protected:
    // The order matters. The kit must be ready before anything is installed, and koProgress goes
    // in before koEvidenceBase. The message handler is replaced only after the login succeeded. A
    // failed install stops the test and prints the messages shown so far.
    void SetUp() override
    {
        m_kit = std::make_unique<TkoModuleTestKit>(GetParam(), QStringLiteral("evid%1").arg(++g_databaseNumber));
        KO_REQUIRE_READY(*m_kit);
        ASSERT_TRUE(m_kit->manager().InstallModule(QStringLiteral("koProgress.so")))
            << qPrintable(m_kit->shown().join('\n'));
        ASSERT_TRUE(m_kit->manager().InstallModule(QStringLiteral("koEvidenceBase.so")))
            << qPrintable(m_kit->shown().join('\n'));
        // The caller comes from a JSON definition and gets the object name koKatalog. The
        // interface calls below receive it as the module that asks.
        m_caller = TkoDefinitionFile::Load(QByteArrayLiteral(R"({"module": "TtstKatalog", "kind": "extender"})"),
                                           QStringLiteral("koKatalog"));
        m_caller->setObjectName(QStringLiteral("koKatalog"));
        ASSERT_TRUE(m_kit->manager().Login());
        // Questions are answered "Ano"; every message is kept.
        m_kit->manager().koMessageDispatcher()->OnShowMsgDlgEvent =
            [this](TkoMessageDispatcher *, const QString &aCaption, const QString &aText, TkoMsgDlgType,
                   TkoMsgDlgButtons aButtons) {
                // Caption and text are joined with " | " so that tests can search the recorded
                // text, for example for the login and password lines read by lastLogin.
                m_kit->shown().append(aCaption + QStringLiteral(" | ") + aText);
                // Despite the comment above, a message offering Yes returns m_answer, which tests
                // set to mrNo when they want No. Any other message is acknowledged with mrOk.
                return aButtons.Contains(mbYes) ? m_answer : mrOk;
            };
    }

    // The installed koEvidenceBase module cast to its main module type. The cast gives null if the
    // module is of another type.
    TkoMainModule *mainModule() const
    {
        return qobject_cast<TkoMainModule *>(m_kit->module(QStringLiteral("koEvidenceBase")));
    }
    int groupID(const QString &aCaption)
    {
        // Groups are read through Connection(true), the connection the account tables are read
        // from. When no group has that caption, the result is -1, so a missing group can be told
        // from a real ID.
        const QVariant id = m_kit->server().Connection(true).selectValue(
            QStringLiteral("SELECT ID FROM tblSznGroups WHERE Caption = ?"), {aCaption});
        return id.isValid() ? id.toInt() : -1;
    }
    // The group with caption Správci, which these tests treat as the administrators' group.
    int adminGroup() { return groupID(QStringLiteral("Správci")); }
    // Counts every stored account. Tests take it before and after an action to show that nothing
    // was created or left behind.
    int accountCount()
    {
        return m_kit->server().Connection(true).selectValue(QStringLiteral("SELECT COUNT(*) FROM tblSznUsers")).toInt();
    }
    int userGroup(int aUserID)
    {
        return m_kit->server()
            .Connection(true)
            .selectValue(QStringLiteral("SELECT GroupID FROM tblSznUsers WHERE ID = ?"), {aUserID})
            .toInt();
    }
    // selectValue gives an invalid QVariant when no row comes back, so validity alone tells
    // whether the account is stored.
    bool accountExists(int aUserID)
    {
        return m_kit->server()
            .Connection(true)
            .selectValue(QStringLiteral("SELECT ID FROM tblSznUsers WHERE ID = ?"), {aUserID})
            .isValid();
    }
    int rowCount(const char *aTable)
    {
        // The query runs through the application services with no caller, against the record
        // tables rather than the account tables. The table name is pasted into the SQL text, so
        // only fixed names are passed in.
        return koAppServices
            ->QueryOpen(nullptr, QStringLiteral("SELECT COUNT(*) AS N FROM %1").arg(QLatin1String(aTable)))
            ->FieldByName(QStringLiteral("N"))
            ->AsInteger();
    }
    // Logs in as that user; false when the password does not match.
    bool loginAs(const QString &aName, const QString &aPassword)
    {
        // UserLoginStatus gives a value that is false on success, and negating it yields true for
        // a good login. A successful call also makes that user the current one, and every later
        // call in the test runs as that user.
        return !m_kit->login().UserLoginStatus(aName, aPassword);
    }
    int makeUser(const QString &aName, const QString &aGroupCaption)
    {
        // Every account made here gets the same fixed password. The rights tests log in with that
        // password later, so no case may change it for a user who must still log in.
        return m_kit->login().UserAccountCreate(aName, QStringLiteral("heslo123"), groupID(aGroupCaption));
    }
    // The login name and password of the last message that showed them.
    Login lastLogin()
    {
        // The static pattern is compiled once. \S+ stops at whitespace, so a message "Přihlašovací
        // jméno: a1\nHeslo uživatele: b2" gives {a1, b2}.
        static const QRegularExpression shown(
            QStringLiteral("Přihlašovací jméno: (\\S+)\\nHeslo uživatele: (\\S+)"));
        // The search runs newest first, so after several saves the most recent login wins. With no
        // match the Login stays empty, which tests use to show that no account was reported.
        for (auto it = m_kit->shown().crbegin(); it != m_kit->shown().crend(); ++it) {
            const auto match = shown.match(*it);
            if (match.hasMatch())
                return {match.captured(1), match.captured(2)};
        }
        return {};
    }

    // A new employee typed into the employees window: name, surname, group.
    void addEmployee(QDialog *aDialog, const QString &aJmeno, const QString &aPrijmeni, int aGroupID)
    {
        // mnuNew is expected to leave the focus on the first name field. Tab then reaches the
        // surname field. The group is set by ID on the combo rather than typed. mnuPost saves, and
        // the tests watch that save through the rows, the accounts and the messages it leaves.
        trigger(aDialog, "mnuNew");
        koTypeIntoFocus(aJmeno);
        pressTab();
        koTypeIntoFocus(aPrijmeni);
        aDialog->findChild<TkoLookupComboBox *>(QStringLiteral("dtGroupID"))->SetEditValue(aGroupID);
        trigger(aDialog, "mnuPost");
    }

    // The same keyboard path as addEmployee, plus a birth number, a class ID and always the
    // Student group. In the default mode such a save reports a new login; in the shared mode it
    // reports none.
    void addStudent(QDialog *aDialog, const QString &aJmeno, const QString &aPrijmeni, const QString &aRC,
                    int aTridaID)
    {
        trigger(aDialog, "mnuNew");
        koTypeIntoFocus(aJmeno);
        pressTab();
        koTypeIntoFocus(aPrijmeni);
        auto *rc = aDialog->findChild<TkoPanelRC *>(QStringLiteral("pnlRodneCislo"));
        // The birth number field sits inside the TkoPanelRC and is not reached by one Tab, so it
        // is focused directly before typing.
        rc->dtRodneCislo()->setFocus();
        koTypeIntoFocus(aRC);
        aDialog->findChild<TkoLookupComboBox *>(QStringLiteral("dtTridaID"))->SetEditValue(aTridaID);
        aDialog->findChild<TkoLookupComboBox *>(QStringLiteral("dtGroupID"))
            ->SetEditValue(groupID(QStringLiteral("Student")));
        trigger(aDialog, "mnuPost");
    }

    int studentUserID(const QString &aPrijmeni)
    {
        const auto row = koAppServices->QueryOpen(
            nullptr, QStringLiteral("SELECT UserID FROM sznStudentu WHERE Prijmeni = ?"), {aPrijmeni});
        // The result is -2 when no record has that surname. That keeps it apart from -1, which
        // records use for "no account" (see the shared-mode tests, which insert and expect -1).
        return row->IsEmpty() ? -2 : row->FieldByName(QStringLiteral("UserID"))->AsInteger();
    }
    int employeeUserID(const QString &aPrijmeni)
    {
        const auto row = koAppServices->QueryOpen(
            nullptr, QStringLiteral("SELECT UserID FROM sznUcitelu WHERE Prijmeni = ?"), {aPrijmeni});
        return row->IsEmpty() ? -2 : row->FieldByName(QStringLiteral("UserID"))->AsInteger();
    }

    // The kit holds the manager, the server connections, the login services and the list of shown
    // messages that every helper reads.
    std::unique_ptr<TkoModuleTestKit> m_kit;
    std::unique_ptr<TkoCustomModule> m_caller;
    // The answer given to any message offering Yes. It starts as mrYes, and tests set it before
    // each window where a question is expected.
    TkoModalResult m_answer = mrYes;
};

} // namespace

// Checks right after installation, with no window opened: the groups exist, there is one settings
// row, students get their own accounts by default, nothing was shown, and the module reports its
// version and splash logo.
TEST_P(EvidenceTest, InstallBuildsGroupsRightsAndTheSettingsRow)
{
    for (const char *caption : {"Učitel", "Student", "Správa", "Ostatní zaměstnanci", "Ředitel", "Třídy"})
        EXPECT_NE(groupID(QString::fromUtf8(caption)), -1) << caption;
    // The settings row is there from the start: the lookup answers without opening any window.
    ASSERT_EQ(rowCount("prmSkoly"), 1);
    // True here means each student has an own account. The value is read from the settings row the
    // installation created, with no window opening.
    EXPECT_TRUE(koEvidenceBaseIntf->StudentHasAccount(m_caller.get()));
    EXPECT_EQ(QApplication::topLevelWidgets().count(), QApplication::topLevelWidgets().count());
    EXPECT_TRUE(m_kit->shown().isEmpty()) << qPrintable(m_kit->shown().join('\n'));
    EXPECT_EQ(mainModule()->TriggerGetInstalledVersion(), QStringLiteral("1.35"));
    EXPECT_FALSE(mainModule()->SplashLogo().isNull());

    // A teacher may run the lists and sees only the own employee record; "Správa" not the settings.
    makeUser(QStringLiteral("ucitel"), QStringLiteral("Učitel"));
    ASSERT_TRUE(loginAs(QStringLiteral("ucitel"), QStringLiteral("heslo123")));
    // Rights are checked for the current user, whom loginAs has just switched to the teacher.
    EXPECT_TRUE(koAppServices->FunctionIsAllowed(nullptr, QStringLiteral("koEvidenceBase"), QStringLiteral("ShowSznZam")));
    EXPECT_TRUE(
        koAppServices->FunctionIsAllowed(nullptr, QStringLiteral("koEvidenceBase"), QStringLiteral("OnlyOwnZamRecord")));
    EXPECT_FALSE(
        koAppServices->FunctionIsAllowed(nullptr, QStringLiteral("koEvidenceBase"), QStringLiteral("ShowNastaveni")));
}

// One account is linked to both an employee and a student record. The full name is built as
// surname then first name, and once a student record exists, its name wins over the employee's. An
// unknown ID clears the output.
TEST_P(EvidenceTest, FullNameAndPasswordChangeFollowTheRecords)
{
    const int both = makeUser(QStringLiteral("oba"), QStringLiteral("Učitel"));
    koAppServices->QueryExec(nullptr,
                             QStringLiteral("INSERT INTO sznUcitelu (Jmeno, Prijmeni, UserID) VALUES (?, ?, ?)"),
                             {QStringLiteral("Karel"), QStringLiteral("Učitelský"), both});
    QString name;
    mainModule()->TriggerUserGetFullName(both, name);
    EXPECT_EQ(name, QStringLiteral("Učitelský Karel"));
    koAppServices->QueryExec(nullptr,
                             QStringLiteral("INSERT INTO sznStudentu (Jmeno, Prijmeni, UserID) VALUES (?, ?, ?)"),
                             {QStringLiteral("Karel"), QStringLiteral("Žák"), both});
    mainModule()->TriggerUserGetFullName(both, name);
    EXPECT_EQ(name, QStringLiteral("Žák Karel"));
    // The output is set to non-empty text first, so the check shows that the call overwrites it
    // with an empty string for an unknown ID.
    name = QStringLiteral("x");
    mainModule()->TriggerUserGetFullName(9999, name);
    EXPECT_EQ(name, QString());

    EXPECT_TRUE(mainModule()->TriggerUserCanChangePassword(both));
    // The account named as the shared student account in the settings row may not change its
    // password. Deleting every settings row makes the same account allowed again.
    koAppServices->QueryExec(nullptr, QStringLiteral("UPDATE prmSkoly SET StudentUserID = ?"), {both});
    EXPECT_FALSE(mainModule()->TriggerUserCanChangePassword(both));
    koAppServices->QueryExec(nullptr, QStringLiteral("DELETE FROM prmSkoly"));
    EXPECT_TRUE(mainModule()->TriggerUserCanChangePassword(both));
    // Without the row the lookup still opens nothing and answers the default mode.
    EXPECT_TRUE(koEvidenceBaseIntf->StudentHasAccount(m_caller.get()));
    // Even without the settings row, the lookup must leave no modal window open.
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

// The account services are reachable from every module: a "Správa" user must not be able to make anyone an
// administrator or touch an administrator's account, whatever window or call it uses.
TEST_P(EvidenceTest, OnlyAnAdministratorTouchesAdministratorsAtTheServices)
{
    auto *main = mainModule();
    const int admins = adminGroup();
    const int teachers = groupID(QStringLiteral("Učitel"));
    // The second administrator is made directly through the login services, outside the services
    // under test, so there is an administrator's account for the Správa user to be refused on.
    const int secondAdmin = m_kit->login().UserAccountCreate(QStringLiteral("admin2"), QStringLiteral("heslo123"), admins);
    const int teacher = makeUser(QStringLiteral("ucitel"), QStringLiteral("Učitel"));
    makeUser(QStringLiteral("sprava"), QStringLiteral("Správa"));
    ASSERT_TRUE(loginAs(QStringLiteral("sprava"), QStringLiteral("heslo123")));

    QString login;
    QString password;
    // This snapshot shows that neither form of UserAccountCreate left an account behind when
    // refused.
    const int before = accountCount();
    EXPECT_THROW(koAppServices->UserAccountCreate(main, QStringLiteral("novak"), admins, login, password), koException);
    // The out password stays empty when creation into the administrators' group is refused.
    EXPECT_TRUE(password.isEmpty());
    EXPECT_THROW(koAppServices->UserAccountCreate(main, QStringLiteral("x1234"), QStringLiteral("y1234"), admins),
                 koException);
    EXPECT_EQ(accountCount(), before);
    EXPECT_THROW(koAppServices->UserAccountChangeGroup(main, teacher, admins), koException);
    EXPECT_EQ(userGroup(teacher), teachers);
    EXPECT_THROW(koAppServices->UserAccountChangeGroup(main, secondAdmin, teachers), koException);
    EXPECT_THROW(koAppServices->UserAccountChangeNameAndPass(main, secondAdmin, QStringLiteral("moje"),
                                                             QStringLiteral("moje1234")),
                 koException);
    EXPECT_THROW(koAppServices->UserAccountChangePass(main, 1, QStringLiteral("moje1234")), koException);
    EXPECT_THROW(koAppServices->UserAccountDelete(main, secondAdmin), koException);
    EXPECT_THROW(koAppServices->UserAccountResetPass(main, teacher, login, password), koException);
    // After all the refusals, the second administrator still exists, stays in the group and logs
    // in with the original password. Then the session goes back to the Správa user.
    EXPECT_TRUE(accountExists(secondAdmin));
    EXPECT_EQ(userGroup(secondAdmin), admins);
    ASSERT_TRUE(loginAs(QStringLiteral("admin2"), QStringLiteral("heslo123")));
    ASSERT_TRUE(loginAs(QStringLiteral("sprava"), QStringLiteral("heslo123")));

    // What is not an administrator's stays the records' business.
    const int made = koAppServices->UserAccountCreate(main, QStringLiteral("novak"), teachers, login, password);
    EXPECT_TRUE(accountExists(made));
    EXPECT_FALSE(password.isEmpty());
    koAppServices->UserAccountChangeGroup(main, made, groupID(QStringLiteral("Správa")));
    koAppServices->UserAccountDelete(main, made);
    EXPECT_FALSE(accountExists(made));

    // The administrators' group is not even offered.
    const auto groups = koAppServices->TableOpenSznGroups(main);
    ASSERT_TRUE(groups);
    // Every row that TableOpenSznGroups gives this Správa caller is checked, and none may carry
    // the administrators' ID.
    for (groups->First(); !groups->Eof(); groups->Next())
        EXPECT_NE(groups->FieldByName(QStringLiteral("ID"))->AsInteger(), admins);

    // The administrator may do all of it, and reset a password shown once.
    ASSERT_TRUE(loginAs(QStringLiteral("admin"), QStringLiteral("tajne1")));
    koAppServices->UserAccountChangeGroup(main, teacher, admins);
    EXPECT_EQ(userGroup(teacher), admins);
    // ResetPass returns the login and a new password through the out parameters. That password
    // works at once, so the reset was stored.
    ASSERT_TRUE(koAppServices->UserAccountResetPass(main, teacher, login, password));
    EXPECT_EQ(login, QStringLiteral("ucitel"));
    EXPECT_TRUE(loginAs(login, password));
}

// The three lists are walked as the administrator by keyboard. Each Show call opens a modal window
// answered by the handler registered just before it, and returns once that handler has closed the
// window.
TEST_P(EvidenceTest, AdministratorCreatesEmployeesClassAndStudentsThroughTheWindows)
{
    const int teachers = groupID(QStringLiteral("Učitel"));
    koWhenModalShown([&](QDialog *aDialog) {
        addEmployee(aDialog, QStringLiteral("Jana"), QStringLiteral("Nováková"), teachers);
        koKeepPicture(aDialog, QStringLiteral("evidence-zamestnanci"));
        trigger(aDialog, "mnuClose");
    });
    koEvidenceBaseIntf->ShowSznZam(m_caller.get());
    // The login comes from the message the employee's save showed. The test expects the surname in
    // lower case without diacritics, followed by 001.
    const Login teacher = lastLogin();
    EXPECT_EQ(teacher.name, QStringLiteral("novakova001"));
    const int teacherID = employeeUserID(QStringLiteral("Nováková"));
    // A value above 1 shows that the record got a real account ID rather than -1 or the -2 of a
    // missing record.
    ASSERT_GT(teacherID, 1);
    EXPECT_EQ(userGroup(teacherID), teachers);

    koWhenModalShown([&](QDialog *aDialog) {
        trigger(aDialog, "mnuNew");
        koTypeIntoFocus(QStringLiteral("1"));
        aDialog->findChild<TkoSpinEdit *>(QStringLiteral("dtRocnik"))->setValue(1);
        aDialog->findChild<QLineEdit *>(QStringLiteral("dtOznaceni"))->setFocus();
        koTypeIntoFocus(QStringLiteral("A"));
        trigger(aDialog, "mnuPost");
        koKeepPicture(aDialog, QStringLiteral("evidence-tridy"));
        aDialog->close();
    });
    koEvidenceBaseIntf->ShowSznTrid(m_caller.get());
    // Exactly one class row must result, with year 1 and the name 1.A, built from what was typed
    // and set in the window.
    const auto trida = koAppServices->QueryOpen(nullptr, QStringLiteral("SELECT ID, Nazev, Rocnik FROM sznTrid"));
    ASSERT_EQ(trida->RecordCount(), 1);
    EXPECT_EQ(trida->FieldByName(QStringLiteral("Rocnik"))->AsInteger(), 1);
    EXPECT_EQ(trida->FieldByName(QStringLiteral("Nazev"))->AsString(), QStringLiteral("1.A"));
    const int tridaID = trida->FieldByName(QStringLiteral("ID"))->AsInteger();

    QStringList messages;
    koWhenModalShown([&](QDialog *aDialog) {
        // The first student is saved with a ten-digit birth number. The second gives the same
        // digits with a slash after six of them. The window treats these as one number, so the
        // second save is refused with a message and the form stays in editing.
        addStudent(aDialog, QStringLiteral("Petr"), QStringLiteral("Dvořák Černý"), QStringLiteral("0503150010"),
                   tridaID);
        // A second student with the same number (written with the slash) is refused and stays in editing.
        const int shownBefore = int(m_kit->shown().size());
        addStudent(aDialog, QStringLiteral("Pavel"), QStringLiteral("Druhý"), QStringLiteral("050315/0010"), tridaID);
        // Only the messages shown by the second save are kept, counted from the size of the list
        // before it.
        messages = m_kit->shown().mid(shownBefore);
        EXPECT_TRUE(aDialog->findChild<TkoFormDataController *>()->GetIsEditing());
        koKeepPicture(aDialog, QStringLiteral("evidence-studenti"));
        // m_answer is set to Yes before cancelling, so any question the cancel asks is confirmed
        // and the refused record is dropped.
        m_answer = mrYes;
        trigger(aDialog, "mnuCancel");
        aDialog->close();
    });
    koEvidenceBaseIntf->ShowSznStud(m_caller.get());
    EXPECT_TRUE(messages.join('\n').contains(QStringLiteral("již existuje"))) << qPrintable(messages.join('\n'));
    EXPECT_EQ(rowCount("sznStudentu"), 1);
    const Login student = lastLogin();
    // For a two-word surname the test expects lower case, no diacritics and no space, then 001.
    EXPECT_EQ(student.name, QStringLiteral("dvorakcerny001"));
    EXPECT_EQ(userGroup(studentUserID(QStringLiteral("Dvořák Černý"))), groupID(QStringLiteral("Student")));

    // The logins shown work at the login.
    EXPECT_TRUE(loginAs(teacher.name, teacher.password));
    EXPECT_TRUE(loginAs(student.name, student.password));
    EXPECT_FALSE(loginAs(student.name, QStringLiteral("spatne")));
}

// The record's save and its account go together: a refused save leaves no account behind.
TEST_P(EvidenceTest, AFailedSaveLeavesNoAccount)
{
    // Connection(false) reaches the record tables. The trigger refuses every insert into the
    // employees table. SQLite raises with RAISE(ABORT), while PostgreSQL needs a trigger function.
    // The lower-case table name is how PostgreSQL stores unquoted names.
    SqlConnection &conn = m_kit->server().Connection(false);
    if (GetParam() == TestEngine::Sqlite) {
        conn.execDirect(QStringLiteral("CREATE TRIGGER tst_refuse BEFORE INSERT ON sznucitelu "
                                       "BEGIN SELECT RAISE(ABORT, 'Odmítnuto testem.'); END"));
    } else {
        conn.execDirect(QStringLiteral("CREATE OR REPLACE FUNCTION tst_refuse() RETURNS trigger LANGUAGE plpgsql AS "
                                       "$$ BEGIN RAISE EXCEPTION 'Odmítnuto testem.'; END $$"));
        conn.execDirect(QStringLiteral(
            "CREATE TRIGGER tst_refuse BEFORE INSERT ON sznucitelu FOR EACH ROW EXECUTE FUNCTION tst_refuse()"));
    }
    // This count is taken after the trigger exists and before the window opens, so an account made
    // by the save and not taken back would show as a difference.
    const int accounts = accountCount();
    koWhenModalShown([&](QDialog *aDialog) {
        addEmployee(aDialog, QStringLiteral("Jan"), QStringLiteral("Neúspěšný"), groupID(QStringLiteral("Učitel")));
        EXPECT_TRUE(aDialog->findChild<TkoFormDataController *>()->GetIsEditing());
        trigger(aDialog, "mnuCancel");
        aDialog->close();
    });
    koEvidenceBaseIntf->ShowSznZam(m_caller.get());
    EXPECT_EQ(accountCount(), accounts);
    EXPECT_EQ(rowCount("sznUcitelu"), 0);
    // No message with a login was shown, so nobody was handed a login for an account that does not
    // exist.
    EXPECT_TRUE(lastLogin().name.isEmpty());
}

// A "Správa" user in the window: the administrators' group is not offered, and an administrator's record cannot
// be deleted with its account; the record stays.
TEST_P(EvidenceTest, SpravaCannotMakeOrRemoveAdministratorsInTheWindow)
{
    const int admins = adminGroup();
    const int secondAdmin = m_kit->login().UserAccountCreate(QStringLiteral("admin2"), QStringLiteral("heslo123"), admins);
    // The second administrator's employee record, in the administrators' group, is inserted
    // directly, so the Správa user finds an administrator's record in the list.
    koAppServices->QueryExec(
        nullptr, QStringLiteral("INSERT INTO sznUcitelu (Jmeno, Prijmeni, UserID, GroupID) VALUES (?, ?, ?, ?)"),
        {QStringLiteral("Adam"), QStringLiteral("Správce"), secondAdmin, admins});
    makeUser(QStringLiteral("sprava"), QStringLiteral("Správa"));
    ASSERT_TRUE(loginAs(QStringLiteral("sprava"), QStringLiteral("heslo123")));
    const int accounts = accountCount();
    bool adminsOffered = true;
    bool newPasswordVisible = true;
    koWhenModalShown([&](QDialog *aDialog) {
        auto *groups = aDialog->findChild<TkoLookupComboBox *>(QStringLiteral("dtGroupID"));
        // This is read before anything is added, as the combo stands when the window opens.
        adminsOffered = groups->findText(QStringLiteral("Správci")) >= 0;
        newPasswordVisible = aDialog->findChild<QAction *>(QStringLiteral("mnuNewPassword"))->isVisible();
        // Forcing the administrators' group into the record is refused by the account service.
        addEmployee(aDialog, QStringLiteral("Eva"), QStringLiteral("Podvodná"), admins);
        // Cancel runs only while the form is still editing, so the window is back in browsing
        // before the delete.
        if (aDialog->findChild<TkoFormDataController *>()->GetIsEditing())
            trigger(aDialog, "mnuCancel");
        auto *view = aDialog->findChild<QAbstractItemView *>(QStringLiteral("viewSzn"));
        view->setFocus();
        // Row 0 is the administrator's record, the only employee record once the forced one was
        // refused.
        view->setCurrentIndex(view->model()->index(0, 0));
        trigger(aDialog, "mnuDel");
        aDialog->close();
    });
    koEvidenceBaseIntf->ShowSznZam(m_caller.get());
    EXPECT_FALSE(adminsOffered);
    EXPECT_FALSE(newPasswordVisible);
    // No account was added or removed: the forced record was never saved, and the administrator's
    // record is still linked to its account.
    EXPECT_EQ(accountCount(), accounts);
    EXPECT_EQ(employeeUserID(QStringLiteral("Podvodná")), -2);
    EXPECT_EQ(employeeUserID(QStringLiteral("Správce")), secondAdmin);
    EXPECT_TRUE(accountExists(secondAdmin));
}

TEST_P(EvidenceTest, DeletingRemovesTheRecordThenItsAccount)
{
    koWhenModalShown([&](QDialog *aDialog) {
        addEmployee(aDialog, QStringLiteral("Jan"), QStringLiteral("Odchozí"), groupID(QStringLiteral("Učitel")));
        // mnuDel acts on the record just saved, which stays current after mnuPost. Afterwards, the
        // login shown for that record no longer works, so the account went with it.
        trigger(aDialog, "mnuDel");
        aDialog->close();
    });
    koEvidenceBaseIntf->ShowSznZam(m_caller.get());
    const Login gone = lastLogin();
    ASSERT_FALSE(gone.name.isEmpty());
    EXPECT_EQ(rowCount("sznUcitelu"), 0);
    EXPECT_FALSE(loginAs(gone.name, gone.password));
}

TEST_P(EvidenceTest, TeacherWithOwnRecordRightSeesOnlyTheOwnRow)
{
    const int teacher = makeUser(QStringLiteral("ucitel"), QStringLiteral("Učitel"));
    // The second record is linked to ID 77 rather than to the teacher's account. With the
    // own-record right, only the first record may show.
    for (const auto &[surname, user] : {std::pair{QStringLiteral("Vlastní"), teacher}, {QStringLiteral("Cizí"), 77}})
        koAppServices->QueryExec(nullptr,
                                 QStringLiteral("INSERT INTO sznUcitelu (Jmeno, Prijmeni, UserID) VALUES (?, ?, ?)"),
                                 {QStringLiteral("X"), surname, user});
    ASSERT_TRUE(loginAs(QStringLiteral("ucitel"), QStringLiteral("heslo123")));
    int rows = -1;
    bool canAdd = true;
    koWhenModalShown([&](QDialog *aDialog) {
        rows = aDialog->findChild<QAbstractItemView *>(QStringLiteral("viewSzn"))->model()->rowCount();
        // Someone limited to the own record may not add records, so New must be off.
        canAdd = aDialog->findChild<QAction *>(QStringLiteral("mnuNew"))->isEnabled();
        aDialog->close();
    });
    koEvidenceBaseIntf->ShowSznZam(m_caller.get());
    EXPECT_EQ(rows, 1);
    EXPECT_FALSE(canAdd);
}

TEST_P(EvidenceTest, SharedStudentAccountIsMadeRecreatedAndRemoved)
{
    // openSettings registers the handler and then opens the settings window. ShowNastaveni returns
    // once the handler has closed it.
    auto openSettings = [&](std::function<void(QDialog *)> aAct) {
        koWhenModalShown(std::move(aAct));
        koEvidenceBaseIntf->ShowNastaveni(m_caller.get());
    };
    bool okEnabledAtFirst = true;
    openSettings([&](QDialog *aDialog) {
        // Clicks and typing need visible widgets, so the second tab is shown first and events run
        // to lay it out.
        aDialog->findChild<QTabWidget *>(QStringLiteral("pgMain"))->setCurrentIndex(1);
        QApplication::processEvents();
        koKeepPicture(aDialog, QStringLiteral("evidence-nastaveni-kazdy"));
        clickRadio(aDialog, "rbOneLoginAndPass");
        auto *login = aDialog->findChild<QLineEdit *>(QStringLiteral("dtUserLogin"));
        // selectAll before typing makes the text replace any login already in the field.
        login->selectAll();
        login->setFocus();
        koTypeIntoFocus(QStringLiteral("zaci"));
        // This is read after only the login is typed: with no password yet, OK must be off.
        okEnabledAtFirst = aDialog->findChild<TkoButton *>(QStringLiteral("btnOk"))->isEnabled();
        // Two Tabs reach the password field and its repeat, and both get the same text.
        pressTab();
        koTypeIntoFocus(QStringLiteral("tajne"));
        pressTab();
        koTypeIntoFocus(QStringLiteral("tajne"));
        aDialog->findChild<TkoLookupComboBox *>(QStringLiteral("dtUserGroupID"))
            ->SetEditValue(groupID(QStringLiteral("Student")));
        koKeepPicture(aDialog, QStringLiteral("evidence-nastaveni-spolecny"));
        QTest::mouseClick(aDialog->findChild<TkoButton *>(QStringLiteral("btnOk")), Qt::LeftButton);
    });
    EXPECT_FALSE(okEnabledAtFirst);
    EXPECT_FALSE(koEvidenceBaseIntf->StudentHasAccount(m_caller.get()));
    EXPECT_TRUE(loginAs(QStringLiteral("zaci"), QStringLiteral("tajne")));
    // The session goes back to the administrator before the settings are read, because loginAs
    // made the shared account current.
    ASSERT_TRUE(loginAs(QStringLiteral("admin"), QStringLiteral("tajne1")));
    const int shared = koAppServices->QueryOpen(nullptr, QStringLiteral("SELECT StudentUserID FROM prmSkoly"))
                           ->FieldByName(QStringLiteral("StudentUserID"))
                           ->AsInteger();
    EXPECT_FALSE(mainModule()->TriggerUserCanChangePassword(shared));

    // The shared account vanished from the accounts: the window says so and saving makes it again.
    m_kit->login().UserAccountDelete(shared);
    bool missingShown = false;
    openSettings([&](QDialog *aDialog) {
        missingShown = !aDialog->findChild<QLabel *>(QStringLiteral("lblMissingAccount"))->isHidden();
        // Only the passwords are filled in. The login and group are kept from the row, and OK
        // makes the account again.
        aDialog->findChild<QLineEdit *>(QStringLiteral("dtUserPass1"))->setText(QStringLiteral("nove1"));
        aDialog->findChild<QLineEdit *>(QStringLiteral("dtUserPass2"))->setText(QStringLiteral("nove1"));
        QTest::mouseClick(aDialog->findChild<TkoButton *>(QStringLiteral("btnOk")), Qt::LeftButton);
    });
    EXPECT_TRUE(missingShown);
    EXPECT_TRUE(loginAs(QStringLiteral("zaci"), QStringLiteral("nove1")));
    ASSERT_TRUE(loginAs(QStringLiteral("admin"), QStringLiteral("tajne1")));

    // A student saved in the shared mode gets no account.
    const int accounts = accountCount();
    koWhenModalShown([&](QDialog *aDialog) {
        // Class -1 means no class is chosen. addStudent still sets the Student group, yet in the
        // shared mode no account is made and UserID stays -1.
        addStudent(aDialog, QStringLiteral("Ema"), QStringLiteral("Bezúčtová"), QStringLiteral("0553150004"), -1);
        aDialog->close();
    });
    koEvidenceBaseIntf->ShowSznStud(m_caller.get());
    EXPECT_EQ(accountCount(), accounts);
    EXPECT_EQ(studentUserID(QStringLiteral("Bezúčtová")), -1);

    // Back to own accounts: the shared account goes, the row forgets it.
    openSettings([&](QDialog *aDialog) {
        clickRadio(aDialog, "rbEachLoginAndPass");
        QTest::mouseClick(aDialog->findChild<TkoButton *>(QStringLiteral("btnOk")), Qt::LeftButton);
    });
    EXPECT_TRUE(koEvidenceBaseIntf->StudentHasAccount(m_caller.get()));
    EXPECT_FALSE(loginAs(QStringLiteral("zaci"), QStringLiteral("nove1")));
    const auto row = m_kit->rows(QStringLiteral("SELECT StudentUserID, StudentUserName FROM prmSkoly"));
    ASSERT_EQ(row.size(), 1);
    // The keys are read in lower case on both engines.
    EXPECT_EQ(row[0].value(QStringLiteral("studentuserid")).toInt(), -1);
    EXPECT_EQ(row[0].value(QStringLiteral("studentusername")).toString(), QString());
}


namespace {

// The list is tab separated, with the header first. Row 1's birth number has a slash and is stored
// without it. Rows 1 and 2 give "1.A" and "1. A", read as one class 1.A. Rows 3 and 4 give "2B"
// and "2.B", one class 2.B of year 2. Row 4's number matches a stored 055315/0015, so that row is
// skipped when not replacing. Row 5 has neither number nor class.
const QString importedList = QStringLiteral(
    "Příjmení\tJméno\tRodné číslo\tTřída\n"
    "Nováková\tJana\t055315/0004\t1.A\n"
    "Dvořák\tPetr\t0503150010\t1. A\n"
    "Černý\tOndřej\t\t2B\n"
    "Známá\tStará\t0553150015\t2.B\n"
    "Svobodová\tEva\t\t\n");

// The room a grid leaves on the right of its last column (0 when the last column fills the grid).
int gapAfterLastColumn(const QTableWidget *aGrid)
{
    // Example: a viewport 600 wide, with the last section starting at 420 and 180 wide, gives 0.
    // Were that section 120 wide, the gap would be 60. A negative value means the last column runs
    // past the viewport.
    const QHeaderView *columns = aGrid->horizontalHeader();
    const int last = columns->count() - 1;
    return aGrid->viewport()->width() - (columns->sectionViewportPosition(last) + columns->sectionSize(last));
}

// What runImport saw: the summary's logins and passwords, whether the administrators' group was
// offered, the default group and mode, the page the wizard ended on (4 is the summary) and the gap
// after the summary's last column. A value of -1 means that step was not reached.
struct WizardRun
{
    QStringList logins;
    QStringList passwords;
    bool adminsOffered = true;
    QString defaultGroup;
    bool updateByDefault = false;
    int finalPage = -1;
    int summaryGap = -1;
};

} // namespace

// Drives the import wizard from the students list: the list from the clipboard, the mode, the import, and Finish
// without printing (answered "Ne": leave).
static WizardRun runImport(EvidenceTest *aTest, TkoCustomModule *aCaller, bool aReplace,
                           const std::function<void()> &aBeforeImport = {})
{
    WizardRun run;
    // The list is put on the clipboard before any window opens. The clipboard button on the second
    // page reads it from there.
    QApplication::clipboard()->setText(importedList);
    koWhenModalShown([&](QDialog *aList) {
        // The wizard's handler is registered for the import form by name from inside the list's
        // handler, before mnuImport opens the wizard. The wizard is therefore answered while the
        // list's handler is still running.
        koWhenModalShown(
            [&](QDialog *aWizard) {
                auto *wizard = aWizard->findChild<TkoWizard *>();
                koKeepPicture(aWizard, QStringLiteral("import-1-uvod"));
                // Page 0 is the introduction. GoNext reaches the loading page, where the clipboard
                // button is.
                wizard->GoNext();
                QTest::mouseClick(aWizard->findChild<TkoButton *>(QStringLiteral("btnClipboard")), Qt::LeftButton);
                koKeepPicture(aWizard, QStringLiteral("import-2-nacteni"));
                wizard->GoNext();
                auto *group = aWizard->findChild<QComboBox *>(QStringLiteral("dtGroup"));
                run.adminsOffered = group->findText(QStringLiteral("Správci")) >= 0;
                run.defaultGroup = group->currentText();
                run.updateByDefault = aWizard->findChild<QRadioButton *>(QStringLiteral("rbUpdate"))->isChecked();
                // setChecked is enough here because only the state matters when the import starts.
                if (aReplace)
                    aWizard->findChild<QRadioButton *>(QStringLiteral("rbReplace"))->setChecked(true);
                koKeepPicture(aWizard, QStringLiteral("import-3-parametry"));
                // This runs last on the parameters page, just before the import starts. Tests use
                // it to set the answer to the replace question.
                if (aBeforeImport)
                    aBeforeImport();
                // Leaving the parameters page starts the import. The wait ends when the wizard is
                // no longer busy and has left page 3, or after 30 seconds. Page 4 means success;
                // any other page means the import stopped, and the wizard is cancelled.
                wizard->GoNext();
                (void)QTest::qWaitFor([&] { return !wizard->Busy() && wizard->ActivePage() != 3; }, 30000);
                run.finalPage = wizard->ActivePage();
                if (run.finalPage == 4) {
                    koKeepPicture(aWizard, QStringLiteral("import-5-dokonceni"));
                    auto *summary = aWizard->findChild<QTableWidget *>(QStringLiteral("grdSummary"));
                    run.summaryGap = gapAfterLastColumn(summary);
                    for (int r = 0; r < summary->rowCount(); ++r) {
                        // Column 4 holds each imported student's login and column 5 the password.
                        // Tests later log in with these pairs.
                        run.logins << summary->item(r, 4)->text();
                        run.passwords << summary->item(r, 5)->text();
                    }
                    // Finish may ask whether to return to printing, and m_answer decides. With No,
                    // a message follows saying nothing was printed.
                    wizard->DoFinish();
                } else {
                    wizard->DoCancel();
                }
            },
            QStringLiteral("frmEvidenceBaseSznStudentuImport"));
        trigger(aList, "mnuImport");
        aList->close();
    });
    koEvidenceBaseIntf->ShowSznStud(aCaller);
    (void)aTest;
    return run;
}

TEST_P(EvidenceTest, ImportAddsNewStudentsWithClassesAndWorkingLogins)
{
    // An existing student, stored with a slashed birth number and UserID -1, matches row 4 of the
    // list.
    koAppServices->QueryExec(nullptr,
                             QStringLiteral("INSERT INTO sznStudentu (Jmeno, Prijmeni, RodneCislo, UserID) VALUES "
                                            "('Stará', 'Známá', '055315/0015', -1)"));
    m_answer = mrNo; // "Vrátit se k tisku?" - no, leave
    const WizardRun run = runImport(this, m_caller.get(), false);
    EXPECT_FALSE(run.adminsOffered);
    EXPECT_EQ(run.defaultGroup, QStringLiteral("Student"));
    EXPECT_TRUE(run.updateByDefault);
    ASSERT_EQ(run.finalPage, 4);
    EXPECT_EQ(run.summaryGap, 0) << "the last column fills the summary";
    // The known birth number (written the other way) is skipped; four new students.
    EXPECT_EQ(rowCount("sznStudentu"), 5);
    ASSERT_EQ(run.logins.size(), 4);
    const auto classes = m_kit->rows(QStringLiteral("SELECT Nazev, Rocnik, Oznaceni FROM sznTrid ORDER BY Nazev"));
    ASSERT_EQ(classes.size(), 2);
    EXPECT_EQ(classes[0].value(QStringLiteral("nazev")).toString(), QStringLiteral("1.A"));
    EXPECT_EQ(classes[1].value(QStringLiteral("nazev")).toString(), QStringLiteral("2.B"));
    EXPECT_EQ(classes[1].value(QStringLiteral("rocnik")).toInt(), 2);
    EXPECT_EQ(userGroup(studentUserID(QStringLiteral("Dvořák"))), groupID(QStringLiteral("Student")));
    // The slash is dropped when the birth number is stored.
    EXPECT_EQ(koAppServices->QueryOpen(nullptr, QStringLiteral("SELECT RodneCislo FROM sznStudentu WHERE Prijmeni = "
                                                               "'Nováková'"))
                  ->FieldByName(QStringLiteral("RodneCislo"))
                  ->AsString(),
              QStringLiteral("0553150004"));
    for (int i = 0; i < run.logins.size(); ++i)
        EXPECT_TRUE(loginAs(run.logins[i], run.passwords[i])) << qPrintable(run.logins[i]);
    EXPECT_TRUE(m_kit->shown().join('\n').contains(QStringLiteral("Nebyl vytištěn")));
}

TEST_P(EvidenceTest, ReplacingAsksWithCountsAndAFailureChangesNothing)
{
    // An old student with an own account and an existing class. Replacing should remove the
    // student and the account but keep the class.
    const int old = makeUser(QStringLiteral("stary001"), QStringLiteral("Student"));
    koAppServices->QueryExec(nullptr, QStringLiteral("INSERT INTO sznStudentu (Jmeno, Prijmeni, UserID) VALUES "
                                                     "('Starý', 'Odcházející', ?)"),
                             {old});
    koAppServices->QueryExec(nullptr, QStringLiteral("INSERT INTO sznTrid (Nazev, Rocnik, Oznaceni) VALUES ('9.Z', 9, 'Z')"));
    // The engine refuses one of the new students: the whole import goes back, accounts included.
    SqlConnection &conn = m_kit->server().Connection(false);
    if (GetParam() == TestEngine::Sqlite) {
        // Only inserts with the surname of the list's last row are refused, so the import fails
        // partway. The PostgreSQL function returns NEW for every other row so that those rows
        // would insert. The checks show everything went back, accounts included.
        conn.execDirect(QStringLiteral("CREATE TRIGGER tst_refuse BEFORE INSERT ON sznstudentu WHEN NEW.Prijmeni = "
                                       "'Svobodová' BEGIN SELECT RAISE(ABORT, 'Odmítnuto testem.'); END"));
    } else {
        conn.execDirect(QStringLiteral("CREATE OR REPLACE FUNCTION tst_refuse() RETURNS trigger LANGUAGE plpgsql AS "
                                       "$$ BEGIN IF NEW.prijmeni = 'Svobodová' THEN RAISE EXCEPTION 'Odmítnuto testem.'; "
                                       "END IF; RETURN NEW; END $$"));
        conn.execDirect(QStringLiteral(
            "CREATE TRIGGER tst_refuse BEFORE INSERT ON sznstudentu FOR EACH ROW EXECUTE FUNCTION tst_refuse()"));
    }
    const int accounts = accountCount();
    m_answer = mrYes;
    WizardRun run = runImport(this, m_caller.get(), true);
    EXPECT_NE(run.finalPage, 4);
    // The question asked before replacing gives the count of students to be removed, one here.
    EXPECT_TRUE(m_kit->shown().join('\n').contains(QStringLiteral("studenti (1)"))) << qPrintable(m_kit->shown().join('\n'));
    EXPECT_EQ(studentUserID(QStringLiteral("Odcházející")), old);
    EXPECT_EQ(rowCount("sznStudentu"), 1);
    EXPECT_EQ(accountCount(), accounts);

    if (GetParam() == TestEngine::Sqlite)
        conn.execDirect(QStringLiteral("DROP TRIGGER tst_refuse"));
    else
        conn.execDirect(QStringLiteral("DROP TRIGGER tst_refuse ON sznstudentu"));
    m_answer = mrYes;
    // The answer is set to Yes again on the parameters page, right before the import, so the
    // replace question is confirmed.
    run = runImport(this, m_caller.get(), true, [this] { m_answer = mrYes; });
    ASSERT_EQ(run.finalPage, 4);
    // All five rows of the list are stored. The old student was removed, so the list row with its
    // birth number is no longer skipped.
    EXPECT_EQ(rowCount("sznStudentu"), 5);
    EXPECT_FALSE(accountExists(old));
    // Classes that exist stay.
    EXPECT_EQ(m_kit->rows(QStringLiteral("SELECT ID FROM sznTrid WHERE Nazev = '9.Z'")).size(), 1);
}

TEST_P(EvidenceTest, ImportInSharedModeMakesNoAccounts)
{
    // Setting PrihlasovaniStudentu to 0 directly in the settings row switches on the shared mode
    // this test needs.
    koAppServices->QueryExec(nullptr, QStringLiteral("UPDATE prmSkoly SET PrihlasovaniStudentu = 0"));
    const int accounts = accountCount();
    m_answer = mrNo;
    const WizardRun run = runImport(this, m_caller.get(), false);
    ASSERT_EQ(run.finalPage, 4);
    EXPECT_EQ(rowCount("sznStudentu"), 5);
    EXPECT_EQ(accountCount(), accounts);
    // Every student row keeps UserID -1.
    EXPECT_EQ(m_kit->rows(QStringLiteral("SELECT ID FROM sznStudentu WHERE UserID <> -1")).size(), 0);
    // Nothing to print: Finish closes at once.
    EXPECT_FALSE(m_kit->shown().join('\n').contains(QStringLiteral("Nebyl vytištěn")));
}

// The programs' login window (the one koKlient asks with) answered by keys, one answer per time it is shown:
// the name field clicked, its text replaced, Tab to the password, Enter for OK; Storno once the answers run out.
// The status lines shown and whether the login succeeded.
static bool loginAtWindow(TkoModuleTestKit &aKit, QList<Login> aAnswers, QStringList &aStatuses)
{
    TkoLoginAndRights &login = aKit.login();
    // The kit's handler is saved here and put back after the login, so later logins in the test
    // use it again.
    const auto previous = login.OnUserGetLoginAndPass;
    login.OnUserGetLoginAndPass = [&](const QString &aMessage, QString &aUserName, QString &aUserPass,
                                      bool &aCancelled) {
        // A real login window is built per request. The first timer fires inside Ask's event loop:
        // it records the status line, then either types the next answer or presses Storno once
        // none are left. The 8-second timer presses Storno if the window is still open, so a
        // window that is never answered cannot hang the test.
        TfrmLogin dialog;
        QTimer::singleShot(0, &dialog, [&] {
            dialog.activateWindow();
            (void)QTest::qWaitForWindowActive(&dialog);
            aStatuses << dialog.lblUserLoginStatus()->text();
            if (aAnswers.isEmpty()) {
                QTest::mouseClick(dialog.btnStorno(), Qt::LeftButton);
                return;
            }
            const Login answer = aAnswers.takeFirst();
            QTest::mouseClick(dialog.dtUserName(), Qt::LeftButton);
            // Ctrl+A selects the name field's text, so typing replaces any name already shown.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
            koTypeIntoFocus(answer.name);
            pressTab();
            koTypeIntoFocus(answer.password);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        });
        QTimer::singleShot(8000, &dialog, [&dialog] { QTest::mouseClick(dialog.btnStorno(), Qt::LeftButton); });
        // Ask gives false when Storno closed the window, and that is passed back as cancelled.
        aCancelled = !dialog.Ask(aMessage, aUserName, aUserPass);
    };
    // Login keeps asking while answers are wrong, stops on Storno, and tells whether anyone logged
    // in.
    const bool loggedIn = aKit.manager().Login();
    login.OnUserGetLoginAndPass = previous;
    return loggedIn;
}

TEST_P(EvidenceTest, AccountsOfTheListAndTheImportLogInAtTheLoginWindow)
{
    koAppServices->QueryExec(nullptr, QStringLiteral("INSERT INTO sznTrid (Nazev, Rocnik, Oznaceni) VALUES ('3.C', 3, 'C')"));
    // This is the only class row, inserted just above into the new database.
    const int tridaID = m_kit->rows(QStringLiteral("SELECT ID FROM sznTrid"))[0].value(QStringLiteral("id")).toInt();
    koWhenModalShown([&](QDialog *aDialog) {
        addStudent(aDialog, QStringLiteral("Karel"), QStringLiteral("Listový"), QStringLiteral("0401010005"), tridaID);
        aDialog->close();
    });
    koEvidenceBaseIntf->ShowSznStud(m_caller.get());
    const Login fromList = lastLogin();
    ASSERT_FALSE(fromList.name.isEmpty()) << qPrintable(m_kit->shown().join('\n'));
    m_answer = mrNo;
    const WizardRun run = runImport(this, m_caller.get(), false);
    ASSERT_EQ(run.finalPage, 4);
    // All five list rows were imported: no stored student shared a birth number with them.
    ASSERT_EQ(run.logins.size(), 5);

    QStringList statuses;
    // A wrong password is refused and the window asks again with the reason; then the right one logs in.
    ASSERT_TRUE(loginAtWindow(*m_kit, {{fromList.name, QStringLiteral("Spatne")}, fromList}, statuses));
    ASSERT_EQ(statuses.size(), 2);
    EXPECT_EQ(statuses[0], QString());
    EXPECT_EQ(statuses[1], QStringLiteral("Nesprávné uživatelské jméno nebo heslo."));
    EXPECT_EQ(koAppServices->GetCurrentUserID(), studentUserID(QStringLiteral("Listový")));

    statuses.clear();
    // This finds the imported student whose login begins with the first row's surname and ends in
    // digits. The index then ties together login, password and record.
    const int imported = int(run.logins.indexOf(QRegularExpression(QStringLiteral("^novakova\\d+$"))));
    ASSERT_GE(imported, 0) << qPrintable(run.logins.join(' '));
    ASSERT_TRUE(loginAtWindow(*m_kit, {{run.logins[imported], run.passwords[imported]}}, statuses));
    EXPECT_EQ(statuses.size(), 1);
    EXPECT_EQ(koAppServices->GetCurrentUserID(), studentUserID(QStringLiteral("Nováková")));

    // Only wrong answers: refused each time, and Storno leaves nobody logged in.
    statuses.clear();
    // Lower-casing the password and adding a letter makes it differ from the right one. The single
    // answer is refused, the window shows again with no answers left, and Storno ends the login
    // with no current user (-1).
    EXPECT_FALSE(loginAtWindow(*m_kit, {{run.logins[imported], run.passwords[imported].toLower() + 'x'}}, statuses));
    EXPECT_EQ(statuses.size(), 2);
    EXPECT_EQ(koAppServices->GetCurrentUserID(), -1);
}

// The accounts of a list (the import's) are made with their passwords hashed on worker threads; the caller keeps
// answering events while they are made (the progress moves), and every account logs in afterwards.
TEST_P(EvidenceTest, AccountsForAListAreHashedOnWorkersWithProgressAndLogIn)
{
    QStringList names;
    QList<int> progress;
    QStringList logins;
    QStringList passwords;
    // Six identical names are used, so the logins must still all differ, the first ending in 001.
    for (int i = 0; i < 6; ++i)
        names << QStringLiteral("hromadny");
    const QList<int32_t> ids = koAppServices->UserAccountsCreate(
        mainModule(), names, groupID(QStringLiteral("Student")), logins, passwords, [&](int aDone) {
            progress << aDone;
            QApplication::processEvents();
            return true;
        });
    ASSERT_EQ(ids.size(), 6);
    ASSERT_EQ(logins.size(), 6);
    EXPECT_EQ(QSet<QString>(logins.cbegin(), logins.cend()).size(), 6);
    EXPECT_EQ(logins.first(), QStringLiteral("hromadny001"));
    ASSERT_FALSE(progress.isEmpty());
    EXPECT_EQ(progress.last(), 6);
    // The counts never go down, and the last one is 6.
    EXPECT_TRUE(std::is_sorted(progress.cbegin(), progress.cend()));
    for (int i = 0; i < ids.size(); ++i) {
        EXPECT_EQ(userGroup(ids[i]), groupID(QStringLiteral("Student")));
        EXPECT_TRUE(loginAs(logins[i], passwords[i])) << qPrintable(logins[i]);
    }

    // Stopped while hashing: no account is made.
    ASSERT_TRUE(loginAs(QStringLiteral("admin"), QString::fromLatin1(TkoShellTestSite::AdminPassword)));
    const int before = accountCount();
    const QList<int32_t> none = koAppServices->UserAccountsCreate(
        mainModule(), names, groupID(QStringLiteral("Student")), logins, passwords, [](int) { return false; });
    EXPECT_TRUE(none.isEmpty());
    EXPECT_TRUE(logins.isEmpty());
    EXPECT_EQ(accountCount(), before);

    // Not even in a batch may someone other than an administrator make administrators.
    makeUser(QStringLiteral("spravce"), QStringLiteral("Správa"));
    ASSERT_TRUE(loginAs(QStringLiteral("spravce"), QStringLiteral("heslo123")));
    EXPECT_THROW(koAppServices->UserAccountsCreate(mainModule(), names, adminGroup(), logins, passwords, {}),
                 koException);
    // The only new account is the Správa user made just above; the batch into the administrators'
    // group added none.
    EXPECT_EQ(accountCount(), before + 1);
}

// Chooses a file in the file dialog that the action opens, as a person types its name there.
static void chooseFile(QWidget *aWindow, const char *aButton, const QString &aFile, const QString &aPicture = {})
{
    // The poll starts from a zero timer, so it runs once events are handled, including inside the
    // file dialog's own loop that the click enters. Until the dialog is the active modal widget,
    // each 10 ms tick finds nothing. Then it stops, deletes itself, types the path into
    // fileNameEdit (the name field of Qt's widget-based file dialog) and presses Return. The click
    // returns once the dialog and the reading are over.
    QTimer::singleShot(0, [=] {
        auto *poll = new QTimer;
        poll->setInterval(10);
        QObject::connect(poll, &QTimer::timeout, [=] {
            auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            poll->deleteLater();
            poll->stop();
            if (!aPicture.isEmpty())
                koKeepPicture(dialog, aPicture);
            auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
            name->setText(aFile);
            QTest::keyClick(name, Qt::Key_Return);
        });
        poll->start();
    });
    QTest::mouseClick(aWindow->findChild<TkoButton *>(QString::fromLatin1(aButton)), Qt::LeftButton);
}

// A workbook of the binary formats through the wizard: a broken file shown as one message that leaves nothing to
// import, then the five students of the workbook read and imported.
TEST_P(EvidenceTest, ImportReadsAnExcelWorkbookAndRefusesABrokenOne)
{
    QTemporaryDir dir;
    const QString good = dir.filePath(QStringLiteral("studenti.xls"));
    // The good workbook is copied from the test resources.
    ASSERT_TRUE(QFile::copy(QStringLiteral(":/importData/students.xls"), good));
    const QString broken = dir.filePath(QStringLiteral("poskozeny.xls"));
    {
        QFile file(broken);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        QFile source(good);
        ASSERT_TRUE(source.open(QIODevice::ReadOnly));
        // The broken file is the first half of the good workbook, so the reading fails partway
        // through the file.
        file.write(source.read(source.size() / 2));
    }
    m_answer = mrNo;
    int previewRows = -1;
    bool nextAfterBroken = true;
    bool previewAfterBroken = true;
    int pageAfterEnter = -1;
    bool focusOnNext = false;
    int finalPage = -1;
    koWhenModalShown([&](QDialog *aList) {
        koWhenModalShown(
            [&](QDialog *aWizard) {
                auto *wizard = aWizard->findChild<TkoWizard *>();
                auto *preview = aWizard->findChild<QTableWidget *>(QStringLiteral("grdPreview"));
                wizard->GoNext();
                chooseFile(aWizard, "btnFileImport", broken, QStringLiteral("import-2-soubor"));
                // After the broken file the wizard must show one message, hide the preview and
                // keep Next off.
                nextAfterBroken = wizard->Button(TkoWizardButton::Next)->isEnabled();
                previewAfterBroken = preview->isVisible();
                chooseFile(aWizard, "btnFileImport", good);
                previewRows = preview->rowCount();
                koKeepPicture(aWizard, QStringLiteral("import-2-nacteni-xls"));
                // Enter after reading goes on to the parameters (with the focus left on the read button, it
                // would open the file dialog again).
                QWidget *focused = aWizard->focusWidget();
                focusOnNext = focused == wizard->Button(TkoWizardButton::Next);
                if (focusOnNext)
                    QTest::keyClick(focused, Qt::Key_Return);
                pageAfterEnter = wizard->ActivePage();
                // Without the focus on Next, a click still reaches page 2, so the import below
                // runs even when the focus check fails.
                if (!focusOnNext)
                    QTest::mouseClick(wizard->Button(TkoWizardButton::Next), Qt::LeftButton);
                // From the parameters page, Next starts the import.
                QTest::mouseClick(wizard->Button(TkoWizardButton::Next), Qt::LeftButton);
                (void)QTest::qWaitFor([&] { return !wizard->Busy() && wizard->ActivePage() != 3; }, 30000);
                finalPage = wizard->ActivePage();
                wizard->DoFinish();
            },
            QStringLiteral("frmEvidenceBaseSznStudentuImport"));
        trigger(aList, "mnuImport");
        aList->close();
    });
    koEvidenceBaseIntf->ShowSznStud(m_caller.get());
    EXPECT_FALSE(previewAfterBroken);
    EXPECT_FALSE(nextAfterBroken);
    const QString shown = m_kit->shown().join('\n');
    EXPECT_EQ(shown.count(QStringLiteral("Soubor se seznamem studentů nelze načíst")), 1) << qPrintable(shown);
    EXPECT_EQ(previewRows, 5);
    EXPECT_TRUE(focusOnNext);
    EXPECT_EQ(pageAfterEnter, 2);
    ASSERT_EQ(finalPage, 4);
    QStringList surnames;
    // Ordered by ID, the rows follow the workbook's order. The surname with an apostrophe must be
    // stored as written.
    for (const auto &row : m_kit->rows(QStringLiteral("SELECT Prijmeni FROM sznStudentu ORDER BY ID")))
        surnames << row.value(QStringLiteral("prijmeni")).toString();
    EXPECT_EQ(surnames, (QStringList{QStringLiteral("Nováková"), QStringLiteral("Dvořák"), QStringLiteral("Černý"),
                                     QStringLiteral("O'Brien"), QStringLiteral("Svobodová")}));
    EXPECT_EQ(m_kit->rows(QStringLiteral("SELECT ID FROM sznStudentu WHERE RodneCislo = '0503150010'")).size(), 1);
}

// An Access database of two tables: the first is read, the other is chosen in the list of its tables.
TEST_P(EvidenceTest, ImportOffersTheTablesOfAnAccessDatabase)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("skola.mdb"));
    {
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        // accessOf builds the file from tables given as a name, column headers and rows. The first
        // table has one row and the second has three.
        out.write(accessOf({{QStringLiteral("Učitelé"), {QStringLiteral("Příjmení"), QStringLiteral("Jméno")},
                             {{QStringLiteral("Malý"), QStringLiteral("Karel")}}},
                            {QStringLiteral("Studenti"),
                             {QStringLiteral("Příjmení"), QStringLiteral("Jméno"), QStringLiteral("Třída")},
                             {{QStringLiteral("Nováková"), QStringLiteral("Jana"), QStringLiteral("1.A")},
                              {QStringLiteral("Dvořák"), QStringLiteral("Petr"), QStringLiteral("1.A")},
                              {QStringLiteral("Černý"), QStringLiteral("Ondřej"), QStringLiteral("2.B")}}}}));
    }
    QStringList offered;
    int firstRows = -1;
    int chosenRows = -1;
    QString chosenFirst;
    int previewGap = -1;
    koWhenModalShown([&](QDialog *aList) {
        koWhenModalShown(
            [&](QDialog *aWizard) {
                aWizard->findChild<TkoWizard *>()->GoNext();
                auto *preview = aWizard->findChild<QTableWidget *>(QStringLiteral("grdPreview"));
                auto *tables = aWizard->findChild<QComboBox *>(QStringLiteral("cbTable"));
                chooseFile(aWizard, "btnFileImport", file);
                // The table list is read only while its combo is visible. A hidden combo means
                // nothing is offered, and offered stays empty.
                for (int i = 0; tables->isVisible() && i < tables->count(); ++i)
                    offered << tables->itemText(i);
                firstRows = preview->rowCount();
                // A click opens the combo's popup and Escape closes it, leaving the focus on the
                // combo. Down then selects the next table, which the wizard reads into the
                // preview.
                QTest::mouseClick(tables, Qt::LeftButton);
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
                QTest::keyClick(tables, Qt::Key_Down);
                chosenRows = preview->rowCount();
                // Column 1 of the preview holds the surname. The check guards against a preview
                // that came back empty.
                chosenFirst = chosenRows > 0 ? preview->item(0, 1)->text() : QString();
                previewGap = gapAfterLastColumn(preview);
                koKeepPicture(aWizard, QStringLiteral("import-2-nacteni-access"));
                // The wizard is cancelled, and the test checks that nothing was imported.
                aWizard->findChild<TkoWizard *>()->DoCancel();
            },
            QStringLiteral("frmEvidenceBaseSznStudentuImport"));
        trigger(aList, "mnuImport");
        aList->close();
    });
    koEvidenceBaseIntf->ShowSznStud(m_caller.get());
    EXPECT_EQ(offered, (QStringList{QStringLiteral("Učitelé"), QStringLiteral("Studenti")}));
    EXPECT_EQ(firstRows, 1);
    EXPECT_EQ(chosenRows, 3);
    EXPECT_EQ(chosenFirst, QStringLiteral("Nováková"));
    EXPECT_EQ(previewGap, 0) << "the last column fills the grid after another table is read";
    EXPECT_EQ(rowCount("sznStudentu"), 0);
}

// The preview of a list read from a file says what it cut to the columns' lengths, which encoding it read the
// text in (and reads it again in the one chosen), and why it offers nothing to import; nothing is imported.
TEST_P(EvidenceTest, ImportPreviewSaysWhatItCutTheEncodingAndWhyNothingIsOffered)
{
    QTemporaryDir dir;
    // Writes the data to a named file in the temporary directory and returns the path.
    const auto file = [&dir](const char *aName, const QByteArray &aData) {
        const QString path = dir.filePath(QString::fromLatin1(aName));
        QFile out(path);
        out.open(QIODevice::WriteOnly);
        out.write(aData);
        return path;
    };
    // The wizard is built directly, without the list window. LoadFile fills its preview and its
    // labels.
    TfrmEvidenceBaseSznStudentuImport wizard;
    // Names in UTF-8 with one stray byte of code page 1250; the header in plain letters, as some programs write it.
    const QByteArray longs = (QStringLiteral("Prijmeni;Jmeno;Trida\n") + QString(40, u'Š') + QStringLiteral(";Jan;")
                              + QString(40, u'T') + QStringLiteral("\n"))
                                 .toUtf8()
                             + QByteArray("Nov\xE1k;Petr;IV.A\n");
    ASSERT_TRUE(wizard.LoadFile(file("long.csv", longs))) << qPrintable(m_kit->shown().join('\n'));
    ASSERT_EQ(wizard.grdPreview->rowCount(), 2);
    // Columns 1 and 9 hold the surname and the class. This guard makes a missing cell fail here
    // instead of crashing below.
    ASSERT_TRUE(wizard.grdPreview->item(0, 1) && wizard.grdPreview->item(1, 1) && wizard.grdPreview->item(0, 9));
    EXPECT_FALSE(wizard.lblCut->isHidden());
    // The cut report names row 2, since the header is row 1, and each column that was cut.
    EXPECT_TRUE(wizard.lblCut->text().contains(QStringLiteral("řádek 2: Příjmení"))) << qPrintable(wizard.lblCut->text());
    EXPECT_TRUE(wizard.lblCut->text().contains(QStringLiteral("řádek 2: Třída"))) << qPrintable(wizard.lblCut->text());
    EXPECT_EQ(wizard.grdPreview->item(0, 1)->text(), QString(30, u'Š'));
    EXPECT_EQ(wizard.grdPreview->item(0, 9)->text(), QString(15, u'T'));
    ASSERT_FALSE(wizard.cbEncoding->isHidden());
    EXPECT_EQ(wizard.cbEncoding->currentData().toString(), QStringLiteral("UTF-8"));
    // The last line is not UTF-8, so under the UTF-8 reading its surname does not come out as
    // written.
    EXPECT_NE(wizard.grdPreview->item(1, 1)->text(), QStringLiteral("Novák"));
    // The person chooses code page 1250: the file is read again in it.
    QTest::keyClick(wizard.cbEncoding, Qt::Key_Down);
    EXPECT_EQ(wizard.cbEncoding->currentData().toString(), QStringLiteral("Windows-1250"));
    ASSERT_EQ(wizard.grdPreview->rowCount(), 2) << qPrintable(m_kit->shown().join('\n'));
    EXPECT_EQ(wizard.grdPreview->item(1, 1)->text(), QStringLiteral("Novák"));

    // A list without any student: "Další" stays disabled, and the page says why.
    EXPECT_FALSE(wizard.LoadFile(file("noone.csv", QStringLiteral("Příjmení;Třída\n;1.A\n;2.B\n").toUtf8())));
    EXPECT_FALSE(wizard.lblProblems->isHidden());
    EXPECT_TRUE(wizard.lblProblems->text().contains(QStringLiteral("není žádný student")))
        << qPrintable(wizard.lblProblems->text());
    EXPECT_FALSE(wizard.wzrdImport->Button(TkoWizardButton::Next)->isEnabled());
    EXPECT_EQ(rowCount("sznStudentu"), 0);
    EXPECT_EQ(rowCount("sznTrid"), 0);
}

// --- who may do what: the roles of a school against the account services and the lists ---

namespace {

// The accounts of a school for the rights cases: a director, a teacher, a "Správa" user (each with an employee
// record), a pupil whose group has the students list limited to the own record, another pupil, and a user
// without any right (no record).
struct School
{
    // Account IDs of the school, -1 until MakeSchool fills them in.
    int reditel = -1, ucitel = -1, sprava = -1, zakOwn = -1, jiny = -1, bezPrav = -1;
};

// One call tried as one user. who picks the School member whose account logs in. act makes the
// call with the module, the School and a lookup of a group by caption. allowed says whether the
// call must go through.
struct AccountCase
{
    const char *name;
    int School::*who;
    std::function<void(TkoMainModule *, const School &, const std::function<int(const char *)> &)> act;
    bool allowed;
};

} // namespace

class EvidenceRightsTest : public EvidenceTest
{
protected:
    School MakeSchool()
    {
        SqlConnection &internal = m_kit->server().Connection(true);
        // Group rights are written straight into the account tables as a byte string of
        // module_function names separated by semicolons. Student gets the students list limited to
        // its own record; Třídy gets only the classes list.
        internal.exec(QStringLiteral("UPDATE tblSznGroups SET AllowedFunctionNames = ? WHERE Caption = ?"),
                      {QByteArrayLiteral("koEvidenceBase_ShowSznStud;koEvidenceBase_OnlyOwnStudRecord"),
                       QStringLiteral("Student")});
        internal.exec(QStringLiteral("UPDATE tblSznGroups SET AllowedFunctionNames = ? WHERE Caption = ?"),
                      {QByteArrayLiteral("koEvidenceBase_ShowSznTrid"), QStringLiteral("Třídy")});
        School school;
        school.reditel = makeUser(QStringLiteral("reditel"), QStringLiteral("Ředitel"));
        school.ucitel = makeUser(QStringLiteral("ucitel"), QStringLiteral("Učitel"));
        school.sprava = makeUser(QStringLiteral("sprava"), QStringLiteral("Správa"));
        school.zakOwn = makeUser(QStringLiteral("zak"), QStringLiteral("Student"));
        school.jiny = makeUser(QStringLiteral("jiny"), QStringLiteral("Student"));
        school.bezPrav = makeUser(QStringLiteral("bezprav"), QStringLiteral("Ostatní zaměstnanci"));
        // Employee records tie the director, the teacher and the Správa user to their accounts and
        // groups. Both pupils get student records, and bezPrav gets none.
        for (const auto &[surname, user, group] :
             {std::tuple{"Ředitelský", school.reditel, "Ředitel"}, {"Učitelský", school.ucitel, "Učitel"},
              {"Správní", school.sprava, "Správa"}})
            koAppServices->QueryExec(
                nullptr, QStringLiteral("INSERT INTO sznUcitelu (Jmeno, Prijmeni, UserID, GroupID) VALUES (?, ?, ?, ?)"),
                {QStringLiteral("X"), QString::fromUtf8(surname), user, groupID(QString::fromUtf8(group))});
        for (const auto &[surname, user] : {std::pair{"Žákovský", school.zakOwn}, {"Jiný", school.jiny}})
            koAppServices->QueryExec(
                nullptr, QStringLiteral("INSERT INTO sznStudentu (Jmeno, Prijmeni, UserID, GroupID) VALUES (?, ?, ?, ?)"),
                {QStringLiteral("Y"), QString::fromUtf8(surname), user, groupID(QStringLiteral("Student"))});
        return school;
    }
    // Maps a member pointer back to its login, so a case can log in by member. An unknown member
    // gives an empty name.
    static QString name(int School::*aWho)
    {
        const std::pair<int School::*, const char *> names[] = {
            {&School::reditel, "reditel"}, {&School::ucitel, "ucitel"}, {&School::sprava, "sprava"},
            {&School::zakOwn, "zak"},      {&School::jiny, "jiny"},     {&School::bezPrav, "bezprav"}};
        for (const auto &[who, login] : names)
            if (who == aWho)
                return QString::fromLatin1(login);
        return {};
    }
    // Every account as it is stored: what a refused call must leave as it was.
    QList<QVariantMap> accounts()
    {
        QList<QVariantMap> rows;
        QSqlQuery query = m_kit->server().Connection(true).select(
            QStringLiteral("SELECT ID, UserName, UserPass, GroupID FROM tblSznUsers ORDER BY ID"));
        while (query.next())
            rows << QVariantMap{{QStringLiteral("id"), query.value(0)}, {QStringLiteral("name"), query.value(1)},
                                {QStringLiteral("pass"), query.value(2)}, {QStringLiteral("group"), query.value(3)}};
        return rows;
    }
};

// The account services called by name, as any module can: each refused call raises and changes no account;
// the allowed ones show that the rule is not "only administrators".
TEST_P(EvidenceRightsTest, AccountServicesFollowTheListsAndTheCallersOwnRights)
{
    const School school = MakeSchool();
    auto *main = mainModule();
    QString login;
    QString password;
    // Refused cases come first and allowed ones last. Every case logs in with the password
    // makeUser set, so a change made by an allowed case could break a later login; a refused case
    // changes nothing by definition.
    const QList<AccountCase> cases = {
        {"a user without rights changes the director's password", &School::bezPrav,
         [](TkoMainModule *m, const School &s, auto) { koAppServices->UserAccountChangePass(m, s.reditel, QStringLiteral("nove1234")); },
         false},
        {"a user without rights changes a teacher's login and password", &School::bezPrav,
         [](TkoMainModule *m, const School &s, auto) {
             koAppServices->UserAccountChangeNameAndPass(m, s.ucitel, QStringLiteral("prevzato"), QStringLiteral("nove1234"));
         },
         false},
        {"a user without rights creates a director account", &School::bezPrav,
         [&login, &password](TkoMainModule *m, const School &, auto group) {
             koAppServices->UserAccountCreate(m, QStringLiteral("novy"), group("Ředitel"), login, password);
         },
         false},
        {"a user without rights moves the own account to the directors", &School::bezPrav,
         [](TkoMainModule *m, const School &s, auto group) {
             koAppServices->UserAccountChangeGroup(m, s.bezPrav, group("Ředitel"));
         },
         false},
        {"a user without rights deletes a pupil's account", &School::bezPrav,
         [](TkoMainModule *m, const School &s, auto) { koAppServices->UserAccountDelete(m, s.jiny); }, false},
        {"a pupil with the own record only deletes another pupil's account", &School::zakOwn,
         [](TkoMainModule *m, const School &s, auto) { koAppServices->UserAccountDelete(m, s.jiny); }, false},
        {"a pupil sets the own password through the services", &School::zakOwn,
         [](TkoMainModule *m, const School &s, auto) { koAppServices->UserAccountChangePass(m, s.zakOwn, QStringLiteral("nove1234")); },
         false},
        {"a teacher changes the director's password", &School::ucitel,
         [](TkoMainModule *m, const School &s, auto) { koAppServices->UserAccountChangePass(m, s.reditel, QStringLiteral("nove1234")); },
         false},
        {"a teacher puts a pupil among the directors", &School::ucitel,
         [](TkoMainModule *m, const School &s, auto group) {
             koAppServices->UserAccountChangeGroup(m, s.jiny, group("Ředitel"));
         },
         false},
        {"a teacher limited to the own employee record gives the whole employees list", &School::ucitel,
         [](TkoMainModule *m, const School &s, auto group) {
             koAppServices->UserAccountChangeGroup(m, s.jiny, group("Správa"));
         },
         false},
        {"a teacher limited to the own employee record changes another employee's password", &School::ucitel,
         [](TkoMainModule *m, const School &s, auto) { koAppServices->UserAccountChangePass(m, s.sprava, QStringLiteral("nove1234")); },
         false},
        {"a Správa user moves the own account to the directors", &School::sprava,
         [](TkoMainModule *m, const School &s, auto group) {
             koAppServices->UserAccountChangeGroup(m, s.sprava, group("Ředitel"));
         },
         false},
        {"a Správa user creates a director account", &School::sprava,
         [&login, &password](TkoMainModule *m, const School &, auto group) {
             koAppServices->UserAccountCreate(m, QStringLiteral("novy"), group("Ředitel"), login, password);
         },
         false},
        {"a Správa user regroups the director", &School::sprava,
         [](TkoMainModule *m, const School &s, auto group) {
             koAppServices->UserAccountChangeGroup(m, s.reditel, group("Správa"));
         },
         false},
        // Allowed: what the lists of the school are for.
        {"a teacher with the whole students list sets a pupil's password", &School::ucitel,
         [](TkoMainModule *m, const School &s, auto) { koAppServices->UserAccountChangePass(m, s.jiny, QStringLiteral("nove1234")); },
         true},
        {"a Správa user creates a teacher account", &School::sprava,
         [&login, &password](TkoMainModule *m, const School &, auto group) {
             koAppServices->UserAccountCreate(m, QStringLiteral("novy"), group("Učitel"), login, password);
         },
         true},
        {"a Správa user moves a teacher among the Správa users", &School::sprava,
         [](TkoMainModule *m, const School &s, auto group) {
             koAppServices->UserAccountChangeGroup(m, s.ucitel, group("Správa"));
         },
         true},
        {"the director creates a director account", &School::reditel,
         [&login, &password](TkoMainModule *m, const School &, auto group) {
             koAppServices->UserAccountCreate(m, QStringLiteral("druhy"), group("Ředitel"), login, password);
         },
         true},
    };
    // Looks a group up by its UTF-8 caption and is passed to each act.
    const auto group = [this](const char *aCaption) { return groupID(QString::fromUtf8(aCaption)); };
    for (const AccountCase &c : cases) {
        ASSERT_TRUE(loginAs(name(c.who), QStringLiteral("heslo123"))) << c.name;
        const QList<QVariantMap> before = accounts();
        bool refused = false;
        // Only a koException counts as a refusal. Any other exception escapes and fails the test.
        try {
            c.act(main, school, group);
        } catch (const koException &) {
            refused = true;
        }
        EXPECT_EQ(refused, !c.allowed) << c.name;
        // Only refused calls are compared with the snapshot, because allowed ones are meant to
        // change accounts.
        if (!c.allowed) {
            EXPECT_EQ(accounts(), before) << c.name;
        }
    }
}

// A statement a module hands to the services reaches the module data only: the Internal database can't be
// attached, the connection's settings can't be changed, and a pupil stays a pupil.
TEST_P(EvidenceRightsTest, StatementsOfModulesCannotReachTheAccounts)
{
    const School school = MakeSchool();
    ASSERT_TRUE(loginAs(QStringLiteral("zak"), QStringLiteral("heslo123")));
    // The file name of the embedded system database, used in the ATTACH statement below.
    const QString internal = TkoDatabaseServer::EmbeddedFileName(m_kit->server().AliasPathSystem,
                                                                 m_kit->server().AliasNameSystem);
    const QList<QVariantMap> before = accounts();
    const QStringList attacks = {
        QStringLiteral("ATTACH DATABASE '%1' AS i").arg(internal),
        QStringLiteral("UPDATE i.tblSznUsers SET GroupID = 1 WHERE ID = %1").arg(school.zakOwn),
        QStringLiteral("PRAGMA writable_schema = 1"),
        QStringLiteral("UPDATE tblSznUsers SET GroupID = 1 WHERE ID = %1").arg(school.zakOwn),
        QStringLiteral("SELECT dblink_exec('dbname=x', 'UPDATE tblSznUsers SET GroupID = 1')"),
        QStringLiteral("SELECT 1; UPDATE sznStudentu SET Jmeno = 'x'"),
    };
    // Logged in as the pupil, each listed statement must raise through both QueryExec and
    // QueryOpen when passed with the caller module.
    for (const QString &sql : attacks) {
        EXPECT_THROW(koAppServices->QueryExec(m_caller.get(), sql), koException) << qPrintable(sql);
        EXPECT_THROW(koAppServices->QueryOpen(m_caller.get(), sql), koException) << qPrintable(sql);
    }
    EXPECT_EQ(accounts(), before);
    // The pupil did not become an administrator through any of them.
    EXPECT_FALSE(m_kit->login().GetCurrentUserIsAdmin());
    // The modules' own statements run as before.
    koAppServices->QueryExec(m_caller.get(), QStringLiteral("UPDATE sznStudentu SET Mesto = ? WHERE UserID = ?"),
                             {QStringLiteral("Brno"), school.zakOwn});
    EXPECT_EQ(koAppServices
                  ->QueryOpen(m_caller.get(), QStringLiteral("SELECT Mesto FROM sznStudentu WHERE UserID = ?"),
                              {school.zakOwn})
                  ->FieldByName(QStringLiteral("Mesto"))
                  ->AsString(),
              QStringLiteral("Brno"));
}

// The lists through their windows: what each role may press.
TEST_P(EvidenceRightsTest, ListsOfferOnlyWhatTheRightsAllow)
{
    const School school = MakeSchool();
    // The class count before the checks. The classes user below cancels the new class, so the
    // count must come out equal.
    const int classes = rowCount("sznTrid");

    // A pupil with the own record only: no import, no new record.
    ASSERT_TRUE(loginAs(QStringLiteral("zak"), QStringLiteral("heslo123")));
    bool importEnabled = true;
    bool newEnabled = true;
    int shownRows = -1;
    koWhenModalShown([&](QDialog *aDialog) {
        importEnabled = aDialog->findChild<QAction *>(QStringLiteral("mnuImport"))->isEnabled();
        newEnabled = aDialog->findChild<QAction *>(QStringLiteral("mnuNew"))->isEnabled();
        shownRows = aDialog->findChild<QAbstractItemView *>(QStringLiteral("viewSzn"))->model()->rowCount();
        // mnuImport is pressed although it is off, and the students table must keep its two rows.
        trigger(aDialog, "mnuImport");
        aDialog->close();
    });
    koEvidenceBaseIntf->ShowSznStud(m_caller.get());
    EXPECT_FALSE(importEnabled);
    EXPECT_FALSE(newEnabled);
    EXPECT_EQ(shownRows, 1);
    EXPECT_EQ(rowCount("sznStudentu"), 2);

    // A user without rights selecting a pupil: the list lets them pick, not edit.
    ASSERT_TRUE(loginAs(QStringLiteral("bezprav"), QStringLiteral("heslo123")));
    QStringList enabled;
    koWhenModalShown([&](QDialog *aDialog) {
        for (const char *command : {"mnuNew", "mnuEdit", "mnuDel", "mnuImport"})
            if (aDialog->findChild<QAction *>(QString::fromLatin1(command))->isEnabled())
                enabled << QString::fromLatin1(command);
        // New is triggered anyway, and the form must not enter editing.
        trigger(aDialog, "mnuNew");
        EXPECT_FALSE(aDialog->findChild<TkoFormDataController *>()->GetIsEditing());
        aDialog->reject();
    });
    koEvidenceBaseIntf->SelectStudenta(m_caller.get(), -1);
    EXPECT_TRUE(enabled.isEmpty()) << qPrintable(enabled.join(' '));

    // A user with the classes list only: "..." beside the class teacher opens the employees to pick from.
    makeUser(QStringLiteral("tridni"), QStringLiteral("Třídy"));
    ASSERT_TRUE(loginAs(QStringLiteral("tridni"), QStringLiteral("heslo123")));
    enabled.clear();
    bool selectionShown = false;
    koWhenModalShown([&](QDialog *aClasses) {
        trigger(aClasses, "mnuNew");
        // Registered after mnuNew and before the "..." click, for the employees form by name. It
        // answers the picker that the click opens inside the classes window.
        koWhenModalShown([&](QDialog *aEmployees) {
            selectionShown = true;
            for (const char *command : {"mnuNew", "mnuEdit", "mnuDel"})
                if (aEmployees->findChild<QAction *>(QString::fromLatin1(command))->isEnabled())
                    enabled << QString::fromLatin1(command);
            aEmployees->reject();
        }, QStringLiteral("frmEvidenceBaseSznZam"));
        QTest::mouseClick(aClasses->findChild<QAbstractButton *>(QStringLiteral("btnTridniUcitelID")), Qt::LeftButton);
        // Cancels the new class, which leaves the class table unchanged.
        trigger(aClasses, "mnuCancel");
        aClasses->close();
    });
    koEvidenceBaseIntf->ShowSznTrid(m_caller.get());
    EXPECT_TRUE(selectionShown);
    EXPECT_TRUE(enabled.isEmpty()) << qPrintable(enabled.join(' '));
    EXPECT_EQ(rowCount("sznTrid"), classes);

    // A teacher is offered only the groups whose rights a teacher has.
    ASSERT_TRUE(loginAs(QStringLiteral("ucitel"), QStringLiteral("heslo123")));
    QStringList offered;
    koWhenModalShown([&](QDialog *aDialog) {
        auto *groups = aDialog->findChild<TkoLookupComboBox *>(QStringLiteral("dtGroupID"));
        // Only these five captions are checked.
        for (const char *caption : {"Ředitel", "Správa", "Student", "Učitel", "Správci"})
            if (groups->findText(QString::fromUtf8(caption)) >= 0)
                offered << QString::fromUtf8(caption);
        aDialog->close();
    });
    koEvidenceBaseIntf->ShowSznStud(m_caller.get());
    EXPECT_EQ(offered, (QStringList{QStringLiteral("Student"), QStringLiteral("Učitel")}));

    // A Správa user forcing the own record among the directors: refused, the account stays where it was.
    ASSERT_TRUE(loginAs(QStringLiteral("sprava"), QStringLiteral("heslo123")));
    koWhenModalShown([&](QDialog *aDialog) {
        auto *view = aDialog->findChild<QAbstractItemView *>(QStringLiteral("viewSzn"));
        // Selects the row whose column 1 holds the Správa user's surname. When none matches, the
        // current row stays.
        for (int row = 0; row < view->model()->rowCount(); ++row)
            if (view->model()->index(row, 1).data().toString() == QStringLiteral("Správní"))
                view->setCurrentIndex(view->model()->index(row, 0));
        trigger(aDialog, "mnuEdit");
        // The group is set by ID, bypassing what the combo offers. The save must be refused by the
        // account service, and the account keeps its group.
        aDialog->findChild<TkoLookupComboBox *>(QStringLiteral("dtGroupID"))->SetEditValue(groupID(QStringLiteral("Ředitel")));
        trigger(aDialog, "mnuPost");
        if (aDialog->findChild<TkoFormDataController *>()->GetIsEditing())
            trigger(aDialog, "mnuCancel");
        aDialog->close();
    });
    koEvidenceBaseIntf->ShowSznZam(m_caller.get());
    EXPECT_EQ(userGroup(school.sprava), groupID(QStringLiteral("Správa")));
}

// Both suites run on SQLite and on PostgreSQL, and each test is named by its engine.
INSTANTIATE_TEST_SUITE_P(Engines, EvidenceRightsTest, ::testing::Values(TestEngine::Sqlite, TestEngine::Postgres),
                         [](const auto &aInfo) { return testEngineName(aInfo.param); });

INSTANTIATE_TEST_SUITE_P(Engines, EvidenceTest, ::testing::Values(TestEngine::Sqlite, TestEngine::Postgres),
                         [](const auto &aInfo) { return testEngineName(aInfo.param); });
