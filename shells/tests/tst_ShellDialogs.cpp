// The shells' own windows, driven as a person drives them: the login, password and login-name dialogs, the
// connection-parameters dialog, the splash and the text progress window. Each is also rendered to a PNG in
// the build folder (screenshots/) to be looked at.
#include "dmModuleManagerUnit.h"
#include "frmLoginUnit.h"
#include "frmSetCommProtUnit.h"
#include "frmSetPasswordUnit.h"
#include "frmSetUserNameUnit.h"
#include "frmSplashUnit.h"
#include "frmTextProgressUnit.h"
#include "koShellMain.h"
#include "shellTestTools.h"
#include "visualTestDb.h"

#include <koDatabaseServer.h>
#include <koLoginAndRights.h>
#include <koMsgDisp.h>
#include <koProgramTitle.h>
#include <koSettingsStore.h>

#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QFileIconProvider>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTranslator>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// Types the text as keys; letters with diacritics come as key events with their text, as from a Czech keyboard.
void typeText(QWidget *aWidget, const QString &aText)
{
    // Characters below 128 go through keyClicks, which maps each one to a real key. Any other
    // character, such as č, is sent as a press and a release of Qt::Key_unknown that carry the
    // character as their text, so the line edit inserts it just as it would from a Czech layout.
    for (const QChar c : aText) {
        if (c.unicode() < 128) {
            QTest::keyClicks(aWidget, QString(c));
            continue;
        }
        QTest::sendKeyEvent(QTest::Press, aWidget, Qt::Key_unknown, QString(c), Qt::NoModifier);
        QTest::sendKeyEvent(QTest::Release, aWidget, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
}

// Runs aStep once the modal dialog of that class is up. After ten seconds a dialog that never came, or the one
// the step acted on and left open, is a failure and is closed; the watch ends with its own dialog, so that it never
// closes the dialog of a later test.
template <class T>
void whenShown(std::function<void(T *)> aStep)
{
    // The poll timer has no parent. It is freed by deleteLater, either once the step has run or
    // when the ten-second watch finds the step never ran.
    auto *poll = new QTimer;
    poll->setInterval(5);
    // This slot is shared by the poll and the watch lambdas. It holds the dialog the step was
    // given, and the QPointer turns null if that dialog is destroyed, so the watch never touches a
    // deleted widget.
    auto handled = std::make_shared<QPointer<QWidget>>();
    QObject::connect(poll, &QTimer::timeout, [poll, aStep, handled] {
        // Every 5 ms the poll checks whether the active modal widget is a visible T. A dialog of
        // another class being up does not count.
        if (auto *dialog = qobject_cast<T *>(QApplication::activeModalWidget()); dialog && dialog->isVisible()) {
            // The timer is stopped before the step runs, so a step that processes events cannot
            // start the same step a second time.
            poll->stop();
            poll->deleteLater();
            *handled = dialog;
            aStep(dialog);
        }
    });
    poll->start();
    QTimer::singleShot(10000, [watch = QPointer<QTimer>(poll), handled] {
        // A live watch pointer means the step never ran, so whatever modal widget is up is the
        // stuck one. Otherwise only the dialog the step acted on is checked, never a newer dialog
        // from a later test.
        QWidget *stuck = watch ? QApplication::activeModalWidget() : handled->data();
        if (watch) {
            watch->stop();
            watch->deleteLater();
        }
        if (stuck && stuck->isVisible()) {
            ADD_FAILURE() << "a dialog stayed open";
            // Hiding the dialog ends its modal loop, so the blocking call in the test returns and
            // the run goes on instead of hanging.
            stuck->hide();
        }
    });
}

// --- Qt's own dialogs ---

TEST(QtDialogs, SpeakCzechAndWriteNumbersWithADecimalComma)
{
    // The guard removes every translator parented to the application and resets the default
    // locale. Later tests then see untranslated texts and the system's number format, even when an
    // assertion below ends this test early.
    const auto restore = qScopeGuard([] {
        for (QTranslator *translator : QCoreApplication::instance()->findChildren<QTranslator *>()) {
            QCoreApplication::removeTranslator(translator);
            delete translator;
        }
        QLocale::setDefault(QLocale::system());
    });
    // Every check below depends on the Czech translations having been loaded, so a failure here
    // stops the test.
    ASSERT_TRUE(koUseCzech()) << "Qt's Czech texts (qt6-translations-l10n) are installed";

    QFileDialog files(nullptr, t("Otevřít"));
    // Only Qt's own widget-based dialog has child widgets that findChild can reach by object name.
    files.setOption(QFileDialog::DontUseNativeDialog);
    files.setAcceptMode(QFileDialog::AcceptOpen);
    auto *look = files.findChild<QLabel *>(QStringLiteral("lookInLabel"));
    ASSERT_NE(look, nullptr);
    // Only a departure from the English text is checked, not the exact Czech wording of the label.
    EXPECT_NE(look->text(), QStringLiteral("Look in:"));
    QDialogButtonBox *buttons = files.findChild<QDialogButtonBox *>();
    ASSERT_NE(buttons, nullptr);
    ASSERT_NE(buttons->button(QDialogButtonBox::Cancel), nullptr);
    EXPECT_EQ(buttons->button(QDialogButtonBox::Cancel)->text(), t("Zrušit"));
    EXPECT_EQ(buttons->button(QDialogButtonBox::Open)->text(), t("&Otevřít"));
    saveScreenshot(files, QStringLiteral("QFileDialogCzech"));
    // the kind of a folder in the dialog's list, which Qt's own translation leaves in English
    QTemporaryDir folder;
    // The temporary directory gives a folder that exists, so the icon provider reports the kind of
    // a real directory.
    EXPECT_EQ(QFileIconProvider().type(QFileInfo(folder.path())), t("Složka"));
    EXPECT_EQ(QCoreApplication::translate("QAbstractFileIconProvider", "Folder"), t("Složka"));
    // The "%1 File" pattern is filled in after translation, so "pdf" must land in the Czech word
    // order: "Soubor pdf".
    EXPECT_EQ(QCoreApplication::translate("QAbstractFileIconProvider", "%1 File").arg(QStringLiteral("pdf")), t("Soubor pdf"));

    QDoubleSpinBox size;
    size.setDecimals(1);
    size.setSuffix(QStringLiteral(" pt"));
    size.setValue(0.5);
    // With one decimal and the Czech default locale, 0.5 is shown as "0,5", followed by the
    // suffix.
    EXPECT_EQ(size.text(), t("0,5 pt"));
}

// --- login dialog ---

TEST(LoginDialog, ShowsWhatTheLoginLoopPassesAndOnlyItsButtonsCloseIt)
{
    // The title is set first so the dialog's window title can be compared against it.
    koSetProgramTitle(QStringLiteral("Kolmar - Klient"));
    TfrmLogin dialog;
    bool closeBoxClosed = true;
    bool escapeClosed = true;
    QString shownStatus;
    QString shownName;
    QString shownPass;
    whenShown<TfrmLogin>([&](TfrmLogin *aDialog) {
        shownStatus = aDialog->lblUserLoginStatus()->text();
        shownName = aDialog->dtUserName()->text();
        shownPass = aDialog->dtUserPass()->text();
        EXPECT_EQ(aDialog->windowTitle(), QStringLiteral("Kolmar - Klient"));
        EXPECT_EQ(aDialog->dtUserPass()->echoMode(), QLineEdit::Password);
        EXPECT_TRUE(aDialog->btnOK()->isDefault());
        EXPECT_EQ(aDialog->btnStorno()->text(), QStringLiteral("&Storno"));
        saveScreenshot(*aDialog, QStringLiteral("login"));
        // Both the close box and Escape are tried while the dialog is up. The flags record whether
        // either one hid it, and both are expected to leave it open.
        aDialog->close();
        closeBoxClosed = !aDialog->isVisible();
        QTest::keyClick(aDialog, Qt::Key_Escape);
        escapeClosed = !aDialog->isVisible();
        QTest::keyClicks(aDialog->dtUserPass(), QStringLiteral("heslo1"));
        // Clicking OK after typing only the password ends Ask. The name keeps the value that was
        // passed in.
        QTest::mouseClick(aDialog->btnOK(), Qt::LeftButton);
    });
    QString name = QStringLiteral("admin");
    QString pass;
    // The name is passed in and shown prefilled, and the password comes back through pass. Ask
    // returns true for OK.
    EXPECT_TRUE(dialog.Ask(t("Nesprávné uživatelské jméno nebo heslo."), name, pass));
    EXPECT_EQ(shownStatus, t("Nesprávné uživatelské jméno nebo heslo."));
    EXPECT_EQ(shownName, QStringLiteral("admin"));
    EXPECT_EQ(shownPass, QString());
    EXPECT_FALSE(closeBoxClosed);
    EXPECT_FALSE(escapeClosed);
    EXPECT_EQ(name, QStringLiteral("admin"));
    EXPECT_EQ(pass, QStringLiteral("heslo1"));
    // After Ask returns, the typed password is no longer held in the dialog's field.
    EXPECT_TRUE(dialog.dtUserPass()->text().isEmpty()) << "the password does not stay in the dialog";
}

TEST(LoginDialog, StornoCancelsAndLeavesTheAnswersAlone)
{
    TfrmLogin dialog;
    whenShown<TfrmLogin>([](TfrmLogin *aDialog) {
        QTest::keyClicks(aDialog->dtUserName(), QStringLiteral("jiny"));
        QTest::keyClicks(aDialog->dtUserPass(), QStringLiteral("tajne"));
        QTest::mouseClick(aDialog->btnStorno(), Qt::LeftButton);
    });
    QString name;
    QString pass;
    // Storno makes Ask return false and leaves both out strings untouched, even though text was
    // typed into both fields.
    EXPECT_FALSE(dialog.Ask(QString(), name, pass));
    EXPECT_TRUE(name.isEmpty());
    EXPECT_TRUE(pass.isEmpty());
}

TEST(LoginDialog, TheDataModuleClosesTheSplashBeforeTheFirstLoginDialog)
{
    // The splash is opened first so the step can check whether it is still up at the moment the
    // login dialog appears.
    ShowSplash(QStringLiteral("Klient"), QStringLiteral("2.20"));
    TdmModuleManager data;
    bool splashShown = true;
    whenShown<TfrmLogin>([&](TfrmLogin *aDialog) {
        splashShown = IsSplashShown();
        QTest::keyClicks(aDialog->dtUserName(), QStringLiteral("admin"));
        QTest::keyClicks(aDialog->dtUserPass(), QStringLiteral("heslo"));
        // Return in the password field accepts the dialog through OK, the default button.
        QTest::keyClick(aDialog->dtUserPass(), Qt::Key_Return);
    });
    QString name;
    QString pass;
    bool cancelled = false;
    // cancelled is an out flag and stays false when the user accepts. The name and password come
    // back through the two strings.
    data.koLoginAndRightsUserGetLoginAndPass(QString(), name, pass, cancelled);
    EXPECT_FALSE(splashShown);
    EXPECT_FALSE(cancelled);
    EXPECT_EQ(name, QStringLiteral("admin"));
    EXPECT_EQ(pass, QStringLiteral("heslo"));
    // The splash sets an override cursor, as the Splash test shows, and closing it must leave none
    // behind.
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

// --- password change dialog ---

TEST(PasswordDialog, OKIsEnabledOnlyForTwoEqualNewPasswordsOfAtLeastFourCharacters)
{
    // Worked cases: "abcd " against "abcd" differ by a trailing blank, so OK stays off. Four
    // blanks count as four characters, and "čžřá" counts as four characters, not as its byte
    // length. "Abcd" against "abcd" shows that letter case matters.
    const struct
    {
        const char *New1;
        const char *New2;
        bool Enabled;
    } cases[] = {
        {"abcd", "abcd", true},    {"abc", "abc", false},       {"Abcd", "abcd", false}, {"abcde", "abcd", false},
        {"", "", false},           {"čžřá", "čžřá", true},      {"abcd ", "abcd", false}, {"    ", "    ", true},
    };
    TfrmSetPassword dialog;
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    EXPECT_FALSE(dialog.btnOK()->isEnabled());
    for (const auto &aCase : cases) {
        SCOPED_TRACE(std::string(aCase.New1) + " / " + aCase.New2);
        // Both fields are cleared before each case, so text from the previous case does not carry
        // over.
        dialog.dtUserPassNew1()->clear();
        dialog.dtUserPassNew2()->clear();
        typeText(dialog.dtUserPassNew1(), t(aCase.New1));
        typeText(dialog.dtUserPassNew2(), t(aCase.New2));
        EXPECT_EQ(dialog.btnOK()->isEnabled(), aCase.Enabled);
        // IsValid must agree with the button state in every case.
        EXPECT_EQ(dialog.IsValid(), aCase.Enabled);
    }
}

TEST(PasswordDialog, ShowingItClearsTheFieldsAndTheHintIsShown)
{
    TfrmSetPassword dialog;
    // The fields are filled before show so that the check below can prove showing the dialog
    // empties them.
    dialog.dtUserPassOriginal()->setText(QStringLiteral("stare"));
    dialog.dtUserPassNew1()->setText(QStringLiteral("nove1"));
    dialog.dtUserPassNew2()->setText(QStringLiteral("nove1"));
    dialog.SetPreviousPasswordEnabled(false);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    EXPECT_TRUE(dialog.PreviousPassword().isEmpty());
    EXPECT_TRUE(dialog.NewPassword().isEmpty());
    EXPECT_FALSE(dialog.btnOK()->isEnabled());
    EXPECT_FALSE(dialog.dtUserPassOriginal()->isEnabled());
    for (QLineEdit *field : {dialog.dtUserPassOriginal(), dialog.dtUserPassNew1(), dialog.dtUserPassNew2()})
        EXPECT_EQ(field->echoMode(), QLineEdit::Password);
    // The previous-password field is enabled again before typing, because a disabled line edit
    // ignores key events and the screenshot would lack its dots.
    dialog.SetPreviousPasswordEnabled(true);
    QTest::keyClicks(dialog.dtUserPassOriginal(), QStringLiteral("stare"));
    QTest::keyClicks(dialog.dtUserPassNew1(), QStringLiteral("nove"));
    QTest::keyClicks(dialog.dtUserPassNew2(), QStringLiteral("nove"));
    saveScreenshot(dialog, QStringLiteral("password"));
}

// The user's own change against a real login component: the previous password must be his.
class OwnPasswordChange : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // An assertion failing in SetUp skips the test body, so no test runs without a database.
        ASSERT_TRUE(m_db.ready());
        m_login.SetDatabaseServer(&m_db.server());
        m_login.CreateFirstAdministrator(QStringLiteral("puvodni1"));
        // For the right name and password the status is false, which confirms that the
        // administrator created just above can log in.
        ASSERT_FALSE(m_login.UserLoginStatus(QStringLiteral("admin"), QStringLiteral("puvodni1")));
        // Messages are collected in m_shown instead of being shown. The previous presenter is kept
        // here and put back in TearDown.
        m_previous = koSetMessagePresenter(std::make_unique<NotingPresenter>(m_shown));
    }
    void TearDown() override { koSetMessagePresenter(std::move(m_previous)); }

    bool change(const QString &aPrevious, const QString &aNew)
    {
        // The step is queued before koChangeOwnPassword is called, because that call shows the
        // dialog modally and blocks until it closes.
        whenShown<TfrmSetPassword>([aPrevious, aNew](TfrmSetPassword *aDialog) {
            QTest::keyClicks(aDialog->dtUserPassOriginal(), aPrevious);
            QTest::keyClicks(aDialog->dtUserPassNew1(), aNew);
            QTest::keyClicks(aDialog->dtUserPassNew2(), aNew);
            QTest::mouseClick(aDialog->btnOK(), Qt::LeftButton);
        });
        return koChangeOwnPassword(m_login);
    }

    // m_db is declared before m_login, so it is destroyed after m_login, which holds a pointer to
    // its server.
    TestDatabases m_db{TestEngine::Sqlite, QStringLiteral("ownpass")};
    TkoLoginAndRights m_login;
    QStringList m_shown;
    std::unique_ptr<TkoMessagePresenter> m_previous;
};

TEST_F(OwnPasswordChange, AWrongPreviousPasswordStoresNothingAndSaysSo)
{
    EXPECT_FALSE(change(QStringLiteral("spatne"), QStringLiteral("nove-heslo")));
    // Exactly one message is expected, and user 1 keeps the password it had before.
    EXPECT_EQ(m_shown.size(), 1);
    EXPECT_FALSE(m_login.CheckUserPass(1, QStringLiteral("nove-heslo")));
    EXPECT_TRUE(m_login.CheckUserPass(1, QStringLiteral("puvodni1")));
}

TEST_F(OwnPasswordChange, TheRightPreviousPasswordStoresTheNewOne)
{
    EXPECT_TRUE(change(QStringLiteral("puvodni1"), QStringLiteral("nove-heslo")));
    EXPECT_TRUE(m_shown.isEmpty());
    EXPECT_TRUE(m_login.CheckUserPass(1, QStringLiteral("nove-heslo")));
    EXPECT_FALSE(m_login.CheckUserPass(1, QStringLiteral("puvodni1")));
}

TEST_F(OwnPasswordChange, TheAdministratorSetsAnotherAccountsPasswordWithoutThePreviousOne)
{
    // UserAccountCreate returns the new account's ID, which is used below to check its password.
    const int userID = m_login.UserAccountCreate(QStringLiteral("ucitel"), QStringLiteral("prvni1"), 1);
    bool previousEnabled = true;
    whenShown<TfrmSetPassword>([&](TfrmSetPassword *aDialog) {
        previousEnabled = aDialog->dtUserPassOriginal()->isEnabled();
        QTest::keyClicks(aDialog->dtUserPassNew1(), QStringLiteral("druhe2"));
        QTest::keyClicks(aDialog->dtUserPassNew2(), QStringLiteral("druhe2"));
        // Return in the second field accepts the dialog without anything typed into the disabled
        // previous-password field.
        QTest::keyClick(aDialog->dtUserPassNew2(), Qt::Key_Return);
    });
    EXPECT_TRUE(koChangeUserPassword(m_login, userID));
    EXPECT_FALSE(previousEnabled);
    EXPECT_TRUE(m_login.CheckUserPass(userID, QStringLiteral("druhe2")));
    EXPECT_TRUE(m_login.CheckUserPass(1, QStringLiteral("puvodni1"))) << "nobody else's password changes";
}

// --- login-name dialog ---

TEST(UserNameDialog, OKIsEnabledExactlyWhileThereIsAName)
{
    QTemporaryDir settings;
    // Settings go to a temporary file, and the guard restores the default file name even when an
    // assertion ends the test early.
    TkoSettingsStore::SetDefaultFileName(settings.filePath(QStringLiteral("settings.ini")));
    const auto restore = qScopeGuard([] { TkoSettingsStore::SetDefaultFileName(QString()); });
    {
        TfrmSetUserName dialog;
        dialog.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
        EXPECT_FALSE(dialog.btnOK()->isEnabled());
        // Two blanks are typed, and OK must stay disabled.
        QTest::keyClicks(dialog.dtUserName(), QStringLiteral("  "));
        EXPECT_FALSE(dialog.btnOK()->isEnabled()) << "blanks alone are no name";
        dialog.dtUserName()->clear();
        QTest::keyClicks(dialog.dtUserName(), QStringLiteral("novak"));
        EXPECT_TRUE(dialog.btnOK()->isEnabled());
        EXPECT_EQ(dialog.GetLoginName(), QStringLiteral("novak"));
        // Setting the name in code updates the button exactly as typing does.
        dialog.SetLoginName(QString());
        EXPECT_FALSE(dialog.btnOK()->isEnabled());
        dialog.SetLoginName(t("Žofie"));
        EXPECT_TRUE(dialog.btnOK()->isEnabled());
        EXPECT_EQ(dialog.windowTitle(), t("Kolmar  - Změna přihlašovacího jména"));
        saveScreenshot(dialog, QStringLiteral("username"));
        dialog.close();
    }
    // The form saver kept the window state under the client program's key when the dialog went.
    EXPECT_TRUE(TkoSettingsStore().ValueExists(QStringLiteral("Software\\Orvenik\\Kolmar\\Klient\\2.20\\frmSetUserName"),
                                              QStringLiteral("FormState")));
}

// --- connection parameters ---

class ParametersDialog : public ::testing::Test
{
protected:
    // Each test gets its own temporary settings file, so the first dialog it opens sees only what
    // the test stored.
    void SetUp() override { TkoSettingsStore::SetDefaultFileName(m_dir.filePath(QStringLiteral("settings.ini"))); }
    void TearDown() override { TkoSettingsStore::SetDefaultFileName(QString()); }

    // The server name and address as they are stored.
    struct Server
    {
        QString Name;
        QString Address;
    };
    // Reads the server name and address back through LoadTCPIPServerName's out parameters, the
    // same way a later program start would.
    static Server Stored()
    {
        Server stored;
        LoadTCPIPServerName(stored.Name, stored.Address);
        return stored;
    }

    QTemporaryDir m_dir;
};

TEST_F(ParametersDialog, ShowsTheStoredServerAndOKStoresWhatWasTyped)
{
    SaveTCPIPServerName(QStringLiteral("skola"), QStringLiteral("10.0.0.7"));
    // The step is queued before exec, which blocks until the step clicks a button.
    whenShown<TfrmSetCommProt>([](TfrmSetCommProt *aDialog) {
        EXPECT_EQ(aDialog->efServerName()->text(), QStringLiteral("skola"));
        EXPECT_EQ(aDialog->ServerAddress(), QStringLiteral("10.0.0.7"));
        saveScreenshot(*aDialog, QStringLiteral("parameters"));
        aDialog->efServerName()->selectAll();
        QTest::keyClicks(aDialog->efServerName(), QStringLiteral("server2"));
        aDialog->efServerAddress()->clear();
        aDialog->efServerAddress()->setCursorPosition(0);
        QTest::keyClicks(aDialog->efServerAddress(), QStringLiteral("192168001010"));
        QTest::mouseClick(aDialog->btnOK(), Qt::LeftButton);
    });
    TfrmSetCommProt dialog;
    EXPECT_EQ(dialog.exec(), QDialog::Accepted);
    const auto [name, address] = Stored();
    EXPECT_EQ(name, QStringLiteral("server2"));
    EXPECT_EQ(address, QStringLiteral("192.168.1.10")) << "no leading zeros that a client would read as octal";
}

TEST_F(ParametersDialog, StornoAndAnEmptyAddressStoreNothingWrong)
{
    SaveTCPIPServerName(QStringLiteral("skola"), QStringLiteral("10.0.0.7"));
    whenShown<TfrmSetCommProt>([](TfrmSetCommProt *aDialog) {
        // The name is cleared and then Storno is clicked, so exec returns Rejected and the stored
        // name "skola" stays.
        aDialog->efServerName()->clear();
        QTest::mouseClick(aDialog->btnStorno(), Qt::LeftButton);
    });
    TfrmSetCommProt dialog;
    EXPECT_EQ(dialog.exec(), QDialog::Rejected);
    EXPECT_EQ(Stored().Name, QStringLiteral("skola"));

    whenShown<TfrmSetCommProt>([](TfrmSetCommProt *aDialog) {
        // Selecting the whole address and deleting it leaves only the mask. OK must then store an
        // empty address rather than the mask's separators.
        aDialog->efServerAddress()->selectAll();
        QTest::keyClick(aDialog->efServerAddress(), Qt::Key_Delete);
        QTest::mouseClick(aDialog->btnOK(), Qt::LeftButton);
    });
    TfrmSetCommProt again;
    again.exec();
    EXPECT_EQ(Stored().Address, QString()) << "an emptied mask is no address";
}

TEST_F(ParametersDialog, AStoredHostNameTheMaskCannotShowIsKeptUnlessAnotherAddressIsTyped)
{
    // "db.skola.cz" does not fit the digit mask. Only the name is edited below, so the stored host
    // name has to come through unchanged.
    SaveTCPIPServerName(QStringLiteral("skola"), QStringLiteral("db.skola.cz"));
    whenShown<TfrmSetCommProt>([](TfrmSetCommProt *aDialog) {
        // End moves the cursor behind "skola", so the typed "2" gives "skola2".
        QTest::keyClick(aDialog->efServerName(), Qt::Key_End);
        QTest::keyClicks(aDialog->efServerName(), QStringLiteral("2"));
        QTest::mouseClick(aDialog->btnOK(), Qt::LeftButton);
    });
    TfrmSetCommProt dialog;
    dialog.exec();
    const auto [name, address] = Stored();
    EXPECT_EQ(name, QStringLiteral("skola2"));
    EXPECT_EQ(address, QStringLiteral("db.skola.cz"));
}

// --- splash and text progress ---

TEST(Splash, ShowsTheStatusKeepsTheVersionHiddenWithoutAMainModuleAndClosesWithTheCursor)
{
    EXPECT_FALSE(IsSplashShown());
    // UpdateSplash without a splash open does not create one.
    UpdateSplash(QStringLiteral("nic"));
    EXPECT_FALSE(IsSplashShown()) << "an update makes no splash";
    ShowSplash(QStringLiteral("Admin"), QStringLiteral("2.20"));
    ASSERT_TRUE(IsSplashShown());
    // ShowSplash sets an override cursor, and CloseSplash below must remove it.
    EXPECT_NE(QApplication::overrideCursor(), nullptr);
    TfrmSplash *splash = frmSplash();
    EXPECT_EQ(splash->lblAppVersion()->text(), QStringLiteral("2.20"));
    // The version text is set but its label stays hidden, as does the product image, and an update
    // to the status leaves the label hidden.
    EXPECT_FALSE(splash->lblAppVersion()->isVisible());
    EXPECT_FALSE(splash->imgProdukt()->isVisible());
    UpdateSplash(t("Načítání modulu koVyuka.so"));
    EXPECT_EQ(splash->lblInfo()->text(), t("Načítání modulu koVyuka.so"));
    EXPECT_FALSE(splash->lblAppVersion()->isVisible());
    // A second ShowSplash reuses the open splash instead of creating another.
    ShowSplash(QStringLiteral("Admin"), QStringLiteral("2.20"));
    EXPECT_EQ(frmSplash(), splash) << "one splash at most";
    saveScreenshot(*splash, QStringLiteral("splash"));
    CloseSplash();
    EXPECT_FALSE(IsSplashShown());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST(TextProgress, ShowsPlainTextsInBoldAndTextsWithBoldAsTheyAre)
{
    // Worked cases: plain text is escaped and wrapped in bold, so "<a&b>" becomes
    // "&lt;a&amp;b&gt;" inside <b>. Text that already contains <b> is shown unchanged.
    const struct
    {
        const char *Given;
        const char *Shown;
    } cases[] = {
        {"Instaluje se modul koVyuka.", "<b>Instaluje se modul koVyuka.</b>"},
        {"<b>Krok 1</b> ze 3", "<b>Krok 1</b> ze 3"},
        {"Soubor <a&b>.so", "<b>Soubor &lt;a&amp;b&gt;.so</b>"},
    };
    for (const auto &aCase : cases) {
        ShowTextProgress(t(aCase.Given));
        ASSERT_NE(frmTextProgress(), nullptr);
        EXPECT_EQ(frmTextProgress()->lblCaption()->text(), t(aCase.Shown));
    }
    TfrmTextProgress *window = frmTextProgress();
    // A second call while the window is open reuses it and only changes its text.
    ShowTextProgress(t("Připravuje se aktualizace modulů."));
    EXPECT_EQ(frmTextProgress(), window) << "one window at most";
    EXPECT_EQ(window->tmrWorking()->interval(), 25);
    EXPECT_TRUE(window->tmrWorking()->isActive());
    EXPECT_EQ(window->windowTitle(), t("Prosím čekejte..."));
    // Sixty milliseconds lets the 25 ms working timer tick twice before the screenshot is taken.
    QTest::qWait(60);
    saveScreenshot(*window, QStringLiteral("textprogress"));
    CloseTextProgress();
    EXPECT_EQ(frmTextProgress(), nullptr);
    // A second close with no window open is exercised too.
    CloseTextProgress();
}

TEST(StatusTexts, GoToTheSplashWhileItIsShownAndToTheProgressWindowAfterwards)
{
    TdmModuleManager data;
    ShowSplash(QStringLiteral("Admin"), QStringLiteral("2.20"));
    // While the splash is up, the status goes to its info label and no progress window is created.
    data.UpdateSplashInfo(QStringLiteral("Připojování"));
    EXPECT_EQ(frmSplash()->lblInfo()->text(), QStringLiteral("Připojování"));
    EXPECT_EQ(frmTextProgress(), nullptr);
    CloseSplash();
    // Once the splash is closed, the same call opens the progress window and its text is shown in
    // bold like any plain text.
    data.UpdateSplashInfo(QStringLiteral("Instalace"));
    ASSERT_NE(frmTextProgress(), nullptr);
    EXPECT_EQ(frmTextProgress()->lblCaption()->text(), QStringLiteral("<b>Instalace</b>"));
    CloseTextProgress();
}

} // namespace
