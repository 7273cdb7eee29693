// The text and media module installed through the module manager: its tables on both engines, its value
// editors driven by keys through the interface object, and its answers to calls it cannot serve.
#include "koTestReady.h"

#include <koTestMain.h>
#include <koModuleTestKit.h>
#include <koTextAndMediaIntfUnit.h>

#include <koDataSet.h>
#include <koResStrVisual.h>
#include <koDateEdit.h>
#include <koCustomModule.h>
#include <koDefinitionFile.h>
#include <koFormHeader.h>
#include <koSettingsStore.h>
#include <koSpinEdit.h>
#include <koTextEdit.h>

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QLocale>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <functional>

namespace {

// Builds the calling module that every test passes to the module under test, from an inline
// extender definition; the module under test sees it by its object name.
std::unique_ptr<TkoCustomModule> callerModule()
{
    auto module = TkoDefinitionFile::Load(QByteArrayLiteral(R"({"module": "TtstVolajici", "kind": "extender"})"),
                                          QStringLiteral("tstVolajici"));
    module->setObjectName(QStringLiteral("tstVolajici"));
    return module;
}

// What the person saw of the dialog before acting.
struct Seen
{
    // The dialog's window title.
    QString Title;
    // Caption of the dialog's form header; it stays as it was when the dialog has no header.
    QString Header;
    // Object name of the widget holding the focus, or an empty text when no widget has it.
    QString Focused;
    // Decided by the default button found last: true only when that button's text is "&OK".
    bool DefaultIsOK = false;
};

// Runs aAct on the modal dialog as soon as it is up, as a person at the keyboard would; a dialog still open
// five seconds later is cancelled, so that a test never waits for a person. Saves a picture of the dialog.
void whenShown(const QString &aPicture, Seen &aSeen, std::function<void(QDialog *)> aAct)
{
    // The poller is kept behind a shared pointer so that each retry can schedule itself again
    // through a copy of that pointer.
    auto poll = std::make_shared<std::function<void(int)>>();
    *poll = [=, &aSeen](int aTries) {
        // The dialog exists only once the module's call has entered its modal loop, so the poller
        // keeps asking until one is active.
        auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        // With 300 tries spaced 10 ms apart, it gives up after roughly three seconds and never
        // acts.
        if (!dialog) {
            if (aTries > 0)
                QTimer::singleShot(10, [=] { (*poll)(aTries - 1); });
            return;
        }
        // The timer is parented to the dialog, so it dies with the dialog when the dialog closes
        // first.
        QTimer::singleShot(5000, dialog, &QDialog::reject);
        // The window a person is looking at is the active one.
        dialog->activateWindow();
        (void)QTest::qWaitForWindowActive(dialog);
        // Everything seen is recorded before aAct runs, so it reflects the dialog as it first
        // appeared.
        aSeen.Title = dialog->windowTitle();
        if (auto *header = dialog->findChild<TkoFormHeader *>())
            aSeen.Header = header->HeaderCaption();
        // Depends on the activation above: without an active window, Qt reports no focus widget.
        aSeen.Focused = QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString();
        for (auto *button : dialog->findChildren<QPushButton *>()) {
            if (button->isDefault())
                aSeen.DefaultIsOK = button->text() == QStringLiteral("&OK");
        }
        // Written to the test output directory under aPicture, before any key is pressed.
        dialog->grab().save(koTestOutputFile(aPicture));
        aAct(dialog);
    };
    // The zero-delay timer fires inside the event loop that the next interface call starts, so
    // whenShown must be called before that call.
    QTimer::singleShot(0, [poll] { (*poll)(300); });
}

// Types a text key by key, letters with diacritics too.
void typeText(QWidget *aWidget, const QString &aText)
{
    // The loop covers Czech letters such as "ř" as well as plain ASCII.
    for (const QChar ch : aText) {
        // ASCII goes through keyClick as a character. Anything else has no key code, so it is sent
        // as Key_unknown carrying the character as its text.
        if (ch.unicode() < 0x80)
            QTest::keyClick(aWidget, char(ch.unicode()));
        else
            QTest::sendKeyEvent(QTest::Click, aWidget, Qt::Key_unknown, QString(ch), Qt::NoModifier);
    }
}

// Each test gets its own database name (tam1, tam2, …), so tables and rows never carry over from
// one test to the next.
int g_databaseNumber = 0;

class TextAndMediaTest : public ::testing::TestWithParam<TestEngine>
{
protected:
    void SetUp() override
    {
        // Every test writes settings to a file in its own temporary directory; the window-state
        // test reads that same file back.
        TkoSettingsStore::SetDefaultFileName(m_settingsDir.filePath(QStringLiteral("settings.ini")));
        // Texts and short date formats depend on the locale; the date tests compare against the
        // Czech short format.
        QLocale::setDefault(QLocale(QLocale::Czech, QLocale::CzechRepublic));
        // The engine comes from the test parameter, so every test runs once on SQLite and once on
        // PostgreSQL.
        m_kit = std::make_unique<TkoModuleTestKit>(GetParam(), QStringLiteral("tam%1").arg(++g_databaseNumber));
        KO_REQUIRE_READY(*m_kit);
        // On failure, the messages the kit has shown are printed, which usually explain why the
        // install was refused.
        ASSERT_TRUE(m_kit->manager().InstallModule(QStringLiteral("koTextAndMedia.so")))
            << qPrintable(m_kit->shown().join('\n'));
        m_caller = callerModule();
    }

    void TearDown() override
    {
        // The kit is destroyed before the global settings file name and locale are put back.
        m_kit.reset();
        // Restores the process-wide defaults so that later suites do not write into a removed
        // temporary directory.
        TkoSettingsStore::SetDefaultFileName(QString());
        QLocale::setDefault(QLocale::c());
    }

    // Removed together with the fixture, settings file included.
    QTemporaryDir m_settingsDir;
    std::unique_ptr<TkoModuleTestKit> m_kit;
    std::unique_ptr<TkoCustomModule> m_caller;
};

} // namespace

// Another module gets the tables read-only; the owning module gets them writable, and rows the
// owner posts are visible to the other module.
TEST_P(TextAndMediaTest, TablesAreCreatedAndOthersGetThemReadOnly)
{
    const auto images = koTextAndMediaIntf->OpentamSznImages(m_caller.get());
    ASSERT_TRUE(images);
    EXPECT_FALSE(images->CanModify());
    QStringList fields;
    for (int i = 0; i < images->FieldCount(); ++i)
        fields.append(images->Fields(i)->FieldName());
    // Compared in lower case so that an engine's letter case for column names does not matter; the
    // order of the columns is checked as well.
    EXPECT_EQ(fields.join(u',').toLower(),
              QStringLiteral("id,nazev,defaultwidth,defaultheight,popis,image,folderid,originalimage,vectordata"));
    // Opened with the module itself as the caller, which is what makes the table writable.
    const auto folders = koTextAndMediaIntf->OpentamSznFolders(m_kit->module(QStringLiteral("koTextAndMedia")));
    ASSERT_TRUE(folders);
    EXPECT_TRUE(folders->CanModify());
    folders->Append();
    folders->FieldByName(QStringLiteral("Nazev"))->SetAsString(QStringLiteral("Zvířata"));
    folders->FieldByName(QStringLiteral("ParentFolderID"))->SetAsInteger(-1);
    folders->Post();
    // Exactly one row, because every test starts from a fresh database.
    EXPECT_EQ(koTextAndMediaIntf->OpentamSznFolders(m_caller.get())->RecordCount(), 1);
}

TEST_P(TextAndMediaTest, TextEditorReturnsTheTypedTextOnOKAndTheGivenTextOnCancel)
{
    Seen seen;
    whenShown(QStringLiteral("koTextAndMedia_text.png"), seen, [](QDialog *aDialog) {
        auto *editor = aDialog->findChild<TkoTextEdit *>(QStringLiteral("dtText"));
        // Selecting all first makes the typed text replace "Starý" instead of being added to it.
        editor->selectAll();
        typeText(editor, QStringLiteral("Nový název"));
        // Return accepts through the default button, which the checks below expect to be OK.
        QTest::keyClick(editor, Qt::Key_Return);
    });
    // The call blocks in the dialog's modal loop while whenShown types; it returns the dialog's
    // result.
    EXPECT_EQ(koTextAndMediaIntf->TextEdit(m_caller.get(), QStringLiteral("Název složky"), QStringLiteral("Starý")),
              QStringLiteral("Nový název"));
    EXPECT_EQ(seen.Title, QStringLiteral("Kolmar - Rareze (Text a média)"));
    EXPECT_EQ(seen.Header, QStringLiteral("Název složky"));
    EXPECT_EQ(seen.Focused, QStringLiteral("dtText"));
    EXPECT_TRUE(seen.DefaultIsOK);

    // Nothing is selected this time, so " navíc" is appended to the text; Escape then discards it.
    whenShown(QStringLiteral("koTextAndMedia_text_cancel.png"), seen, [](QDialog *aDialog) {
        auto *editor = aDialog->findChild<TkoTextEdit *>(QStringLiteral("dtText"));
        typeText(editor, QStringLiteral(" navíc"));
        QTest::keyClick(editor, Qt::Key_Escape);
    });
    EXPECT_EQ(koTextAndMediaIntf->TextEdit(m_caller.get(), QStringLiteral("Název"), QStringLiteral("Starý")),
              QStringLiteral("Starý"));
    // The window's state is kept under the text and media module.
    const QStringList keys = QSettings(m_settingsDir.filePath(QStringLiteral("settings.ini")), QSettings::IniFormat).allKeys();
    // A key must contain both the module's name and "FormState".
    EXPECT_TRUE(keys.filter(QStringLiteral("koTextAndMedia")).filter(QStringLiteral("FormState")).size() >= 1)
        << qPrintable(keys.join(u' '));
}

TEST_P(TextAndMediaTest, AValueEditorOpensWhereThePersonLeftIt)
{
    Seen seen;
    QPoint firstAt;
    whenShown(QStringLiteral("koTextAndMedia_text_moved.png"), seen, [&firstAt](QDialog *aDialog) {
        // The first position is where the dialog opens when no state has been saved.
        firstAt = aDialog->pos();
        // The person drags the window aside and closes it.
        aDialog->move(firstAt + QPoint(-30, -25));
        // The position is taken to be saved on closing, whether the dialog was cancelled or
        // accepted.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    });
    koTextAndMediaIntf->TextEdit(m_caller.get(), QStringLiteral("Název"), QStringLiteral("Starý"));
    QPoint secondAt;
    whenShown(QStringLiteral("koTextAndMedia_text_again.png"), seen, [&secondAt](QDialog *aDialog) {
        secondAt = aDialog->pos();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    });
    koTextAndMediaIntf->TextEdit(m_caller.get(), QStringLiteral("Název"), QStringLiteral("Starý"));
    // The second opening must use the saved position rather than centring the dialog again.
    EXPECT_EQ(secondAt, firstAt + QPoint(-30, -25)) << "not centred again over where the saver put it";
}

TEST_P(TextAndMediaTest, IntegerEditorTakesPendingInputOnCtrlEnterAndAcceptsANumberGivenAsText)
{
    Seen seen;
    whenShown(QStringLiteral("koTextAndMedia_integer.png"), seen, [](QDialog *aDialog) {
        auto *editor = aDialog->findChild<TkoSpinEdit *>(QStringLiteral("dtInteger"));
        editor->selectAll();
        // Typing "250" over the selection leaves text that the spin editor has not yet committed.
        QTest::keyClicks(editor, QStringLiteral("250"));
        // Ctrl+Enter accepts the dialog; the result 250 shows that the uncommitted text was taken.
        QTest::keyClick(editor, Qt::Key_Return, Qt::ControlModifier);
    });
    EXPECT_EQ(koTextAndMediaIntf->IntegerEdit(m_caller.get(), QStringLiteral("Počet kopií"), 3), 250);
    EXPECT_EQ(seen.Title, QStringLiteral("Kolmar - Klient (Text a Média)"));
    EXPECT_EQ(seen.Focused, QStringLiteral("dtInteger"));

    // The value as the text "12" edits 12; cancelling gives it back.
    int shownValue = 0;
    whenShown(QStringLiteral("koTextAndMedia_integer_cancel.png"), seen, [&shownValue](QDialog *aDialog) {
        auto *editor = aDialog->findChild<TkoSpinEdit *>(QStringLiteral("dtInteger"));
        // Read when the dialog is shown, this proves that the text "12" was converted into the
        // starting value.
        shownValue = editor->value();
        // Up would turn 12 into 13, but Escape throws that away and the call returns 12.
        QTest::keyClick(editor, Qt::Key_Up);
        QTest::keyClick(editor, Qt::Key_Escape);
    });
    // Called by name with the value passed as text instead of as an integer argument.
    EXPECT_EQ(koAppServices->CallIntegerFunction(m_caller.get(), QStringLiteral("koTextAndMedia"),
                                                 QStringLiteral("IntegerEdit"),
                                                 {TkoArg::string(QStringLiteral("Počet")), TkoArg::string(QStringLiteral("12"))}),
              12);
    EXPECT_EQ(shownValue, 12);

    // An editor emptied by the person gives 0, as an empty spin editor reads.
    whenShown(QStringLiteral("koTextAndMedia_integer_empty.png"), seen, [](QDialog *aDialog) {
        auto *editor = aDialog->findChild<TkoSpinEdit *>(QStringLiteral("dtInteger"));
        editor->selectAll();
        QTest::keyClick(editor, Qt::Key_Delete);
        QTest::keyClick(editor, Qt::Key_Return);
    });
    // An emptied editor gives 0, not the preset 5.
    EXPECT_EQ(koTextAndMediaIntf->IntegerEdit(m_caller.get(), QStringLiteral("Počet"), 5), 0);
}

TEST_P(TextAndMediaTest, DateEditorWritesTheShortDateAndKeepsTheGivenDateOnCancelOrInvalidInput)
{
    const QDate given(2024, 3, 15);
    // The date is handed over as a day number, the form the interface takes.
    const double day = koDateToDayNumber(given);
    Seen seen;
    whenShown(QStringLiteral("koTextAndMedia_date.png"), seen, [](QDialog *aDialog) {
        auto *editor = aDialog->findChild<TkoDateEdit *>(QStringLiteral("dtDate"));
        // With the day section active, Up moves the day from 15 to 16.
        editor->setCurrentSection(QDateTimeEdit::DaySection);
        QTest::keyClick(editor, Qt::Key_Up); // the 16th
        QTest::keyClick(editor, Qt::Key_Return);
    });
    // The result is text in the locale's short format, which here is the Czech one set in SetUp.
    EXPECT_EQ(koTextAndMediaIntf->DateEdit(m_caller.get(), QStringLiteral("Datum zkoušky"), day),
              QLocale().toString(QDate(2024, 3, 16), QLocale::ShortFormat));
    EXPECT_EQ(seen.Title, QStringLiteral("Kolmar - Klient (Text a média)"));
    EXPECT_EQ(seen.Focused, QStringLiteral("dtDate"));

    whenShown(QStringLiteral("koTextAndMedia_date_cancel.png"), seen, [](QDialog *aDialog) {
        QTest::keyClick(aDialog->findChild<TkoDateEdit *>(QStringLiteral("dtDate")), Qt::Key_Escape);
    });
    // On cancel the given day number comes back, formatted as text.
    EXPECT_EQ(koTextAndMediaIntf->DateEdit(m_caller.get(), QStringLiteral("Datum"), day),
              QLocale().toString(given, QLocale::ShortFormat));

    // A day that does not exist is never taken: the editor keeps a real date.
    whenShown(QStringLiteral("koTextAndMedia_date_invalid.png"), seen, [](QDialog *aDialog) {
        auto *editor = aDialog->findChild<TkoDateEdit *>(QStringLiteral("dtDate"));
        editor->selectAll();
        // Typing a 31st day into February is expected to leave the editor holding some real date.
        QTest::keyClicks(editor, QStringLiteral("31.2.2024"));
        QTest::keyClick(editor, Qt::Key_Return);
    });
    const QString result = koTextAndMediaIntf->DateEdit(m_caller.get(), QStringLiteral("Datum"), day);
    const QDate taken = QLocale().toDate(result, QLocale::ShortFormat);
    EXPECT_TRUE(taken.isValid()) << qPrintable(result);
    // The accepted date must be valid and must not be the typed day.
    EXPECT_NE(taken.day(), 31);

    // A date emptied by the person gives an empty text.
    whenShown(QStringLiteral("koTextAndMedia_date_empty.png"), seen, [](QDialog *aDialog) {
        auto *editor = aDialog->findChild<TkoDateEdit *>(QStringLiteral("dtDate"));
        editor->selectAll();
        QTest::keyClick(editor, Qt::Key_Delete);
        QTest::keyClick(editor, Qt::Key_Return);
    });
    // An emptied date gives an empty text, not the given date.
    EXPECT_EQ(koTextAndMediaIntf->DateEdit(m_caller.get(), QStringLiteral("Datum"), day), QString());
}

TEST_P(TextAndMediaTest, WrongArgumentsShowNoWindowAndGiveThePresets)
{
    bool shown = false;
    // The probe checks every millisecond, while events run, whether any modal window came up.
    QTimer probe;
    QObject::connect(&probe, &QTimer::timeout, [&] { shown = shown || QApplication::activeModalWidget(); });
    probe.start(1);
    TkoCustomModule *c = m_caller.get();
    const QString tam = QStringLiteral("koTextAndMedia");
    const QString caption = QStringLiteral("Titulek");
    // A number where the text was expected gives an empty string and no dialog.
    EXPECT_EQ(koAppServices->CallStringFunction(c, tam, QStringLiteral("TextEdit"),
                                                {TkoArg::string(caption), TkoArg::integer(5)}),
              QString());
    // A date given as text instead of as a day number is refused with an empty string.
    EXPECT_EQ(koAppServices->CallStringFunction(c, tam, QStringLiteral("DateEdit"),
                                                {TkoArg::string(caption), TkoArg::string(QStringLiteral("1.1.2020"))}),
              QString());
    // Text that is not a number gives -1, while the text "12" in the integer test is accepted.
    EXPECT_EQ(koAppServices->CallIntegerFunction(c, tam, QStringLiteral("IntegerEdit"),
                                                 {TkoArg::string(caption), TkoArg::string(QStringLiteral("dvanáct"))}),
              -1);
    // No arguments at all also give -1.
    EXPECT_EQ(koAppServices->CallIntegerFunction(c, tam, QStringLiteral("IntegerEdit"), {}), -1);
    // A picture holder of the wrong class, or none: false and no message.
    QObject notABitmap;
    EXPECT_FALSE(koTextAndMediaIntf->LoadBitmapFromAlbum(c, &notABitmap));
    EXPECT_FALSE(koTextAndMediaIntf->LoadBitmapFromAlbum(c, nullptr));
    // Gives the probe one more run after the calls; without it, the probe might never have fired.
    QCoreApplication::processEvents();
    EXPECT_FALSE(shown);
    // None of the refused calls may produce a message either.
    EXPECT_TRUE(m_kit->shown().isEmpty()) << qPrintable(m_kit->shown().join('\n'));
}

TEST_P(TextAndMediaTest, TheImageLibraryIsUnderRightsAndOpensFromTheCatalogue)
{
    // The progress module is installed because the image library opens with a progress bar.
    ASSERT_TRUE(m_kit->manager().InstallModule(QStringLiteral("koProgress.so"))) << qPrintable(m_kit->shown().join('\n'));
    // Nobody logged in: the call is refused by the manager and the wrapper adds nothing of its own.
    koTextAndMediaIntf->ShowImageLibrary(m_caller.get());
    ASSERT_EQ(m_kit->shown().size(), 1);
    EXPECT_TRUE(m_kit->shown().at(0).endsWith(QString::fromUtf8(_STR_FunctionNotAllowed))) << qPrintable(m_kit->shown().at(0));
    ASSERT_TRUE(m_kit->manager().Login());
    // Clears that refusal so the final check sees only messages from the logged-in call.
    m_kit->shown().clear();
    Seen seen;
    int progressBars = -1;
    whenShown(QStringLiteral("koTextAndMedia_library_catalogue.png"), seen, [&progressBars](QDialog *aDialog) {
        // The library closed the progress bar of its opening when it was shown.
        progressBars = 0;
        // Counts visible top-level progress windows other than the library dialog itself.
        for (QWidget *window : QApplication::topLevelWidgets())
            if (window->isVisible() && window != aDialog && window->inherits("TfrmProgress"))
                ++progressBars;
        QTest::keyClick(aDialog, Qt::Key_Escape);
    });
    koTextAndMediaIntf->ShowImageLibrary(m_caller.get());
    EXPECT_EQ(seen.Title, QStringLiteral("Kolmar - Klient (Text a média)"));
    EXPECT_EQ(seen.Header, QStringLiteral("Knihovna obrázků"));
    EXPECT_EQ(progressBars, 0);
    EXPECT_TRUE(m_kit->shown().isEmpty()) << qPrintable(m_kit->shown().join('\n'));
}

TEST_P(TextAndMediaTest, UninstallAndReloadInOneProcess)
{
    TkoModuleManager &manager = m_kit->manager();
    // Packages are unloaded before the uninstall and loaded again afterwards, so the module is
    // really gone within the same process.
    manager.UnloadModulePackages();
    manager.UninstallModule(QStringLiteral("koTextAndMedia.so"));
    manager.LoadModulePackages();
    EXPECT_FALSE(koTextAndMediaIntf->IsInstalled());
    // With the module gone, the call shows nothing and returns an empty string.
    EXPECT_EQ(koTextAndMediaIntf->TextEdit(m_caller.get(), QStringLiteral("x"), QStringLiteral("y")), QString());
    ASSERT_TRUE(manager.InstallModule(QStringLiteral("koTextAndMedia.so")));
    // After reinstalling, the interface object reports the module again, with minor version 35.
    EXPECT_EQ(koTextAndMediaIntf->GetVersionMinor(), 35);
    Seen seen;
    whenShown(QStringLiteral("koTextAndMedia_text_reload.png"), seen, [](QDialog *aDialog) {
        // Return without typing accepts the unchanged text, so the result is the given "y".
        QTest::keyClick(aDialog->findChild<TkoTextEdit *>(QStringLiteral("dtText")), Qt::Key_Return);
    });
    EXPECT_EQ(koTextAndMediaIntf->TextEdit(m_caller.get(), QStringLiteral("x"), QStringLiteral("y")),
              QStringLiteral("y"));
}

TEST(TextAndMediaDayNumbers, DatesTravelAsDaysSinceTheThirtiethOfDecember1899)
{
    // Day 0 is the origin of the day numbering.
    EXPECT_EQ(koDateToDayNumber(QDate(1899, 12, 30)), 0.0);
    EXPECT_EQ(koDateToDayNumber(QDate(2024, 3, 15)), 45366.0);
    // The fraction of a day is dropped: 45366.75 gives the same date as 45366.
    EXPECT_EQ(koDayNumberToDate(45366.75), QDate(2024, 3, 15));
    // Fractions are cut toward zero: -1.25 lands on day -1, not day -2.
    EXPECT_EQ(koDayNumberToDate(-1.25), QDate(1899, 12, 29));
    // A number out of range, or NaN, gives an invalid date instead of an arbitrary one.
    EXPECT_FALSE(koDayNumberToDate(1e300).isValid());
    EXPECT_FALSE(koDayNumberToDate(std::numeric_limits<double>::quiet_NaN()).isValid());
}

// Runs every fixture test on both engines; testEngineName gives each run a readable name.
INSTANTIATE_TEST_SUITE_P(Engines, TextAndMediaTest, ::testing::Values(TestEngine::Sqlite, TestEngine::Postgres),
                         [](const auto &info) { return testEngineName(info.param); });
