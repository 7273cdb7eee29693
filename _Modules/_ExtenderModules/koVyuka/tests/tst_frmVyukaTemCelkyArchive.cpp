/*
 * Drives the export and import wizards for units through their pages with simulated clicks and key
 * presses, then checks the written archive file or the database rows. Every test first builds the
 * same four-unit tree with tree(), which also keeps the id of the second unit in m_zlomky for
 * preselection and partial exports. Message boxes never block: SetUp hooks the dispatcher so each
 * dialog's caption and text is recorded in the kit's shown list and answered from m_answers. A
 * test therefore fills m_answers before the click that raises a question. Each test runs once per
 * engine.
 */
#include "koVyukaTestFixture.h"

#include "frmVyukaTemCelkyExportUnit.h"
#include "frmVyukaTemCelkyImportUnit.h"
#include "koVyukaArchive.h"

#include <koApplicationServices.h>
#include <koMsgDisp.h>
#include <koTestMain.h>
#include <koWizard.h>

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

#include <deque>

// The archive wizards driven as a person uses them: clicks on the buttons and into the fields, keys typed into
// whatever has the focus; the outcome checked in the files and the database. Each page is saved as a picture
// when KOLMAR_TEST_OUTPUT names a folder.

namespace {

// ASSERT_* here returns only from this helper, so a missing, hidden or disabled widget fails the
// test while the calling test body carries on. Refusing hidden or disabled widgets keeps a test
// from clicking anything a user could not reach.
void click(QWidget *aWidget)
{
    ASSERT_TRUE(aWidget);
    ASSERT_TRUE(aWidget->isVisible()) << aWidget->objectName().toStdString();
    ASSERT_TRUE(aWidget->isEnabled()) << aWidget->objectName().toStdString();
    // The point is at most 10 pixels in from the left and at half height. A 200×30 edit is hit at
    // (10, 15), and a 12-pixel-wide widget at (6, y).
    QTest::mouseClick(aWidget, Qt::LeftButton, {}, QPoint(qMin(10, aWidget->width() / 2), aWidget->height() / 2));
    // Lets slots and page switches run before the caller inspects the wizard.
    QApplication::processEvents();
}

// Clicks into the edit and types the text into whatever took the focus.
void typeInto(QWidget *aEdit, const QString &aText)
{
    click(aEdit);
    // If the click did not give the edit keyboard focus, the keystrokes would go to some other
    // widget, so the helper stops here instead.
    QWidget *focus = QApplication::focusWidget();
    ASSERT_EQ(focus, aEdit);
    // Keys are added to any text already in the edit, which is why tests clear a field before
    // typing a new path.
    QTest::keyClicks(focus, aText);
    QApplication::processEvents();
}

void shoot(QWidget *aWindow, const QString &aName)
{
    // qEnvironmentVariableIsEmpty is also true when the variable is unset, so no picture is taken
    // by default.
    if (qEnvironmentVariableIsEmpty("KOLMAR_TEST_OUTPUT"))
        return;
    // Flushes pending repaints so the grabbed image shows the page just reached.
    QApplication::processEvents();
    aWindow->grab().save(koTestOutputFile(aName + QStringLiteral(".png")));
}

} // namespace

// Adds to VyukaTest a tree of units, scripted answers to message boxes and a temporary folder that
// is removed with the fixture.
class ArchiveWizardTest : public VyukaTest
{
protected:
    void SetUp() override
    {
        // When the base fixture skips this engine, nothing is installed or hooked.
        VyukaTest::SetUp();
        if (IsSkipped())
            return;
        ASSERT_TRUE(InstallAll());
        // The hook replaces the modal dialog: it records "caption | text" and returns a result
        // immediately.
        m_kit->manager().koMessageDispatcher()->OnShowMsgDlgEvent =
            [this](TkoMessageDispatcher *, const QString &aCaption, const QString &aText, TkoMsgDlgType,
                   TkoMsgDlgButtons aButtons) {
                m_kit->shown().append(aCaption + QStringLiteral(" | ") + aText);
                // Queued answers are used in order, one per dialog.
                if (!m_answers.empty()) {
                    const TkoModalResult answer = m_answers.front();
                    m_answers.pop_front();
                    return answer;
                }
                // With the queue empty, a question that offers Yes is answered Yes and any other
                // box Ok, so an unplanned question lets the wizard go on; tests then catch it by
                // checking that shown is empty.
                return aButtons.Contains(mbYes) ? mrYes : mrOk;
            };
        // Clearing after InstallAll means shown holds only what the wizard itself displayed.
        m_kit->shown().clear(); // what the installation said
    }

    // root "Matematika" with sub-units "Zlomky" (with "Krácení") and "Algebra"; every unit with an open
    // question and a test question.
    int32_t tree()
    {
        // Each unit gets one sznPriklady row, one sznOtazky row with TypOtazky 3 and two sznOdpSer
        // answers. The full tree therefore has 4 units, 4 examples, 4 questions and 8 answers. The
        // GUIDs embed the number padded to eight digits, so unit 2 gets
        // "{00000002-1111-4111-8111-111111111111}".
        const auto unit = [&](int32_t aParent, const char *aName, int aNumber) {
            const int32_t id = insert("sznTemCelky", {{"ParentID", aParent},
                                                      {"Nazev", QString::fromUtf8(aName)},
                                                      {"GUID", QStringLiteral("{%1-1111-4111-8111-111111111111}").arg(aNumber, 8, 10, QLatin1Char('0'))},
                                                      {"DatumPosledniZmeny", QDateTime(QDate(2024, 1, aNumber), QTime(8, 0))}});
            insert("sznPriklady", {{"TemCelekID", id}, {"CustID", aNumber},
                                   {"GUID", QStringLiteral("{%1-2222-4222-8222-222222222222}").arg(aNumber, 8, 10, QLatin1Char('0'))}});
            const int32_t q = insert("sznOtazky", {{"TemCelekID", id}, {"TypOtazky", 3},
                                                   {"GUID", QStringLiteral("{%1-3333-4333-8333-333333333333}").arg(aNumber, 8, 10, QLatin1Char('0'))}});
            insert("sznOdpSer", {{"OtazkaID", q}, {"Odpoved", QByteArray("první")}});
            insert("sznOdpSer", {{"OtazkaID", q}, {"Odpoved", QByteArray("druhá")}});
            return id;
        };
        // ParentID -1 marks a root unit.
        const int32_t root = unit(-1, "Matematika", 1);
        // Kept so tests can preselect or export this subtree, which holds Zlomky and Krácení.
        m_zlomky = unit(root, "Zlomky", 2);
        unit(m_zlomky, "Krácení", 3);
        unit(root, "Algebra", 4);
        return root;
    }

    QPushButton *button(TkoWizard *aWizard, TkoWizardButton aButton) { return aWizard->Button(aButton); }

    // Consumed front first by the dialog hook; tests assign it just before the click that should
    // raise a question.
    std::deque<TkoModalResult> m_answers;
    QTemporaryDir m_dir;
    // Stays -1 until tree() runs.
    int32_t m_zlomky = -1;
};

TEST_P(ArchiveWizardTest, ExportWalksThroughThePagesAndWritesTheArchive)
{
    const int32_t root = tree();
    TfrmVyukaTemCelkyExport form;
    // Exercises the preselection path: the source page should open on this unit rather than on the
    // root.
    form.SetPreselectedID(m_zlomky);
    form.show();
    QApplication::processEvents();
    TkoWizard *wizard = form.wzrdExport;
    EXPECT_EQ(wizard->ActivePage(), TfrmVyukaTemCelkyExport::pageWelcome);
    EXPECT_FALSE(button(wizard, TkoWizardButton::Back)->isVisible());
    shoot(&form, "export-1-uvod");

    click(button(wizard, TkoWizardButton::Next));
    ASSERT_EQ(wizard->ActivePage(), TfrmVyukaTemCelkyExport::pageSource);
    ASSERT_TRUE(form.tlTemCelky->currentItem());
    EXPECT_EQ(form.tlTemCelky->currentItem()->text(0), QStringLiteral("Zlomky")) << "the preselected unit";
    EXPECT_TRUE(form.cbIncludeSub->isChecked());
    shoot(&form, "export-2-vyber-dat");

    click(button(wizard, TkoWizardButton::Next));
    ASSERT_EQ(wizard->ActivePage(), TfrmVyukaTemCelkyExport::pageDest);
    // Next stays disabled until a usable destination is typed.
    EXPECT_FALSE(button(wizard, TkoWizardButton::Next)->isEnabled()) << "no destination yet";
    typeInto(form.dtDestFileName, m_dir.filePath("chybi/zlomky.tem"));
    EXPECT_FALSE(button(wizard, TkoWizardButton::Next)->isEnabled()) << "a folder that does not exist";
    // Without clearing, the second path would be appended to the first.
    form.dtDestFileName->clear();
    typeInto(form.dtDestFileName, m_dir.filePath("zlomky.tem"));
    EXPECT_TRUE(button(wizard, TkoWizardButton::Next)->isEnabled());
    shoot(&form, "export-3-kam-exportovat");

    click(button(wizard, TkoWizardButton::Next));
    ASSERT_EQ(wizard->ActivePage(), TfrmVyukaTemCelkyExport::pagePreparedForExport);
    EXPECT_EQ(form.lblTemCelek->text(), QStringLiteral("Zlomky"));
    EXPECT_TRUE(form.lblIncludeSub->text().endsWith(QStringLiteral("ANO")));
    shoot(&form, "export-4-zahajeni");

    click(button(wizard, TkoWizardButton::Next));
    ASSERT_EQ(wizard->ActivePage(), TfrmVyukaTemCelkyExport::pageFinished);
    // A full progress bar shows the export ran to its end before the finished page appeared.
    EXPECT_EQ(form.pbMain->value(), form.pbMain->maximum());
    shoot(&form, "export-6-konec");
    const TkoVyukaArchiveContent content = koVyukaReadArchive(m_dir.filePath("zlomky.tem"));
    EXPECT_EQ(content.UnitCount(), 2) << "Zlomky with Krácení";
    // Two exported units with two sznOdpSer answers each give 4 rows.
    EXPECT_EQ(content.tables.value("sznOdpSer").size(), 4);
    click(button(wizard, TkoWizardButton::Finish));
    EXPECT_EQ(form.result(), QDialog::Accepted);
    // Success must not show any message box.
    EXPECT_TRUE(m_kit->shown().isEmpty()) << qPrintable(m_kit->shown().join('\n'));
    (void)root;
}

// A typed destination that exists is replaced only after a question; "No" keeps the file and the page.
TEST_P(ArchiveWizardTest, ExportAsksBeforeReplacingATypedFile)
{
    tree();
    const QString file = m_dir.filePath("stary.tem");
    {
        QFile old(file);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("puvodni");
    }
    TfrmVyukaTemCelkyExport form;
    form.show();
    QApplication::processEvents();
    TkoWizard *wizard = form.wzrdExport;
    // Two Nexts reach the destination page with the source page left at its default choice.
    click(button(wizard, TkoWizardButton::Next));
    click(button(wizard, TkoWizardButton::Next));
    typeInto(form.dtDestFileName, file);
    // The single queued No answers the overwrite question, so the wizard stays on the page and the
    // old file is untouched.
    m_answers = {mrNo};
    click(button(wizard, TkoWizardButton::Next));
    EXPECT_EQ(wizard->ActivePage(), TfrmVyukaTemCelkyExport::pageDest);
    // Exactly one question, the overwrite one, was shown for the refused attempt.
    ASSERT_EQ(m_kit->shown().size(), 1);
    EXPECT_TRUE(m_kit->shown()[0].contains(QStringLiteral("již existuje")));
    // A fresh Next asks again; this time Yes lets the wizard continue.
    m_answers = {mrYes};
    click(button(wizard, TkoWizardButton::Next));
    EXPECT_EQ(wizard->ActivePage(), TfrmVyukaTemCelkyExport::pagePreparedForExport);
    click(button(wizard, TkoWizardButton::Next));
    EXPECT_EQ(wizard->ActivePage(), TfrmVyukaTemCelkyExport::pageFinished);
    // The file is checked by its recognised content, not by its name, to confirm the archive
    // replaced the old text.
    EXPECT_EQ(koVyukaRecogniseFile(file).kind, TkoVyukaFileKind::Archive);
}

// Import as new of an archive whose root is already here: the mode choice is shown, the destination starts
// beside the existing unit (not inside it), and the copy lands there.
TEST_P(ArchiveWizardTest, ImportAsNewPlacesTheCopyBesideTheOriginal)
{
    const int32_t root = tree();
    const QString file = m_dir.filePath("zlomky.tem");
    // The archive holds Zlomky and Krácení; its root Zlomky already exists in the database, which
    // is what makes the wizard offer the import mode.
    koVyukaExportArchive(koVyukaUnitsToExport(m_zlomky, true), file);
    TfrmVyukaTemCelkyImport form;
    form.show();
    QApplication::processEvents();
    TkoWizard *wizard = form.wzrdImport;
    shoot(&form, "import-1-uvod");
    click(button(wizard, TkoWizardButton::Next));
    ASSERT_EQ(wizard->ActivePage(), TfrmVyukaTemCelkyImport::pageSelectSource);
    EXPECT_FALSE(button(wizard, TkoWizardButton::Next)->isEnabled());
    typeInto(form.dtSourceFileName, file);
    EXPECT_TRUE(form.pnlImportFileInfo->isVisible());
    // The version label reflects what is read from the chosen file's header.
    EXPECT_EQ(form.lblVersion->text(), QStringLiteral("1.20"));
    shoot(&form, "import-2-vyber-souboru");

    click(button(wizard, TkoWizardButton::Next));
    ASSERT_EQ(wizard->ActivePage(), TfrmVyukaTemCelkyImport::pageContent);
    EXPECT_EQ(form.tlSourceTemCelky->topLevelItemCount(), 1);
    EXPECT_TRUE(form.pnlImportTypeSelect->isVisible()) << "the root unit is already in the database";
    EXPECT_TRUE(form.rbImportAsNew->isChecked());
    shoot(&form, "import-3-nastaveni");

    click(button(wizard, TkoWizardButton::Next));
    ASSERT_EQ(wizard->ActivePage(), TfrmVyukaTemCelkyImport::pageSelectDestination);
    ASSERT_TRUE(form.twTemCelky->currentItem());
    EXPECT_EQ(form.twTemCelky->currentItem()->text(0), QStringLiteral("Matematika")) << "the original's parent";
    EXPECT_FALSE(form.cbImportAsRoot->isChecked());
    shoot(&form, "import-4-kam-importovat");

    // As a new root unit the summary names that instead of leaving the target empty.
    click(form.cbImportAsRoot);
    click(button(wizard, TkoWizardButton::Next));
    ASSERT_EQ(wizard->ActivePage(), TfrmVyukaTemCelkyImport::pagePreparedToImport);
    EXPECT_EQ(form.lblTemCelek->text(), QStringLiteral("(nový hlavní tematický celek)"));
    // Going back must not keep the box ticked; the test expects the default placement again.
    click(button(wizard, TkoWizardButton::Back));
    ASSERT_EQ(wizard->ActivePage(), TfrmVyukaTemCelkyImport::pageSelectDestination);
    EXPECT_FALSE(form.cbImportAsRoot->isChecked()) << "the page offers the original's parent again";

    click(button(wizard, TkoWizardButton::Next));
    ASSERT_EQ(wizard->ActivePage(), TfrmVyukaTemCelkyImport::pagePreparedToImport);
    EXPECT_EQ(form.lblTemCelek->text(), QStringLiteral("Matematika"));
    shoot(&form, "import-5-zahajeni");

    click(button(wizard, TkoWizardButton::Next));
    ASSERT_EQ(wizard->ActivePage(), TfrmVyukaTemCelkyImport::pageFinish);
    shoot(&form, "import-7-konec");
    // Ordered by ID, the original Zlomky comes first and the imported copy second.
    const auto copies = m_kit->rows("SELECT ParentID FROM sznTemCelky WHERE Nazev = ? ORDER BY ID", {QStringLiteral("Zlomky")});
    ASSERT_EQ(copies.size(), 2);
    // The copy's parent is the original's parent, Matematika, so it sits beside the original.
    EXPECT_EQ(copies[1].value("parentid").toInt(), root);
    // 4 original units plus the 2 imported ones (Zlomky and Krácení) give 6.
    EXPECT_EQ(count("sznTemCelky"), 6);
    click(button(wizard, TkoWizardButton::Finish));
    EXPECT_EQ(form.result(), QDialog::Accepted);
    EXPECT_TRUE(m_kit->shown().isEmpty()) << qPrintable(m_kit->shown().join('\n'));
}

// "Nahradit stávající" removes the route's destination page and asks, with the counts, before it removes
// questions the archive lacks; "No" changes nothing.
TEST_P(ArchiveWizardTest, RewriteAsksWithTheCountsFirst)
{
    const int32_t root = tree();
    const QString file = m_dir.filePath("matematika.tem");
    // The archive holds the whole tree, all four units.
    koVyukaExportArchive(koVyukaUnitsToExport(root, true), file);
    // The extra example exists only in the database, so rewriting from the archive must remove it;
    // this is the count the question reports as 1.
    insert("sznPriklady", {{"TemCelekID", root}, {"CustID", 99}, {"GUID", QStringLiteral("{99999999-2222-4222-8222-222222222222}")}});
    TfrmVyukaTemCelkyImport form;
    form.show();
    QApplication::processEvents();
    TkoWizard *wizard = form.wzrdImport;
    click(button(wizard, TkoWizardButton::Next));
    typeInto(form.dtSourceFileName, file);
    click(button(wizard, TkoWizardButton::Next));
    ASSERT_EQ(wizard->ActivePage(), TfrmVyukaTemCelkyImport::pageContent);
    click(form.rbImportRewrite);
    // Rewrite mode disables the destination page, so Next goes straight to the summary.
    EXPECT_FALSE(wizard->PageEnabled(TfrmVyukaTemCelkyImport::pageSelectDestination));
    click(button(wizard, TkoWizardButton::Next));
    ASSERT_EQ(wizard->ActivePage(), TfrmVyukaTemCelkyImport::pagePreparedToImport);
    m_answers = {mrNo};
    click(button(wizard, TkoWizardButton::Next));
    // After No the wizard stays on the summary page.
    EXPECT_EQ(wizard->ActivePage(), TfrmVyukaTemCelkyImport::pagePreparedToImport);
    ASSERT_EQ(m_kit->shown().size(), 1);
    EXPECT_TRUE(m_kit->shown()[0].contains(QStringLiteral("otevřené otázky (1)"))) << qPrintable(m_kit->shown()[0]);
    // Still 4 original rows plus the extra one: No changed nothing.
    EXPECT_EQ(count("sznPriklady"), 5);
    m_answers = {mrYes};
    click(button(wizard, TkoWizardButton::Next));
    ASSERT_EQ(wizard->ActivePage(), TfrmVyukaTemCelkyImport::pageFinish);
    // The extra example is gone, and the four archived ones remain.
    EXPECT_EQ(count("sznPriklady"), 4);
    // Units are replaced in place rather than added, so the count stays 4.
    EXPECT_EQ(count("sznTemCelky"), 4);
}

// Files that cannot be imported are told apart by their content, whatever their extension, and Next stays off.
TEST_P(ArchiveWizardTest, FilesThatCannotBeImportedAreToldBeforeAnything)
{
    tree();
    const QString notArchive = m_dir.filePath("poznamky.tem");
    {
        QFile out(notArchive);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        // Plain text with the archive's extension must still be refused by its content.
        out.write("Jen text.");
    }
    // An archive under another extension is still an archive.
    const QString renamed = m_dir.filePath("archiv.dat");
    // Only Zlomky, without sub-units, under a foreign extension; it must be accepted.
    koVyukaExportArchive(koVyukaUnitsToExport(m_zlomky, false), renamed);

    TfrmVyukaTemCelkyImport form;
    form.show();
    QApplication::processEvents();
    TkoWizard *wizard = form.wzrdImport;
    click(button(wizard, TkoWizardButton::Next));
    typeInto(form.dtSourceFileName, notArchive);
    EXPECT_FALSE(button(wizard, TkoWizardButton::Next)->isEnabled());
    EXPECT_TRUE(form.lblRefused->isVisible());
    EXPECT_TRUE(form.lblRefused->text().contains(QStringLiteral("není archiv")));
    shoot(&form, "import-2-odmitnuty-soubor");
    // Clearing before typing so the second path is not appended to the first.
    form.dtSourceFileName->clear();
    typeInto(form.dtSourceFileName, renamed);
    EXPECT_TRUE(button(wizard, TkoWizardButton::Next)->isEnabled());
    EXPECT_FALSE(form.lblRefused->isVisible());
}

// Enter in the file field moves the wizard by exactly one page: to the page that asks how to import an archive
// whose root is already here, which then waits for the choice; an unusable file keeps the page.
TEST_P(ArchiveWizardTest, EnterInTheFileFieldMovesOnePage)
{
    tree();
    const QString file = m_dir.filePath("zlomky.tem");
    koVyukaExportArchive(koVyukaUnitsToExport(m_zlomky, true), file);
    const int before = count("sznTemCelky");
    TfrmVyukaTemCelkyImport form;
    form.show();
    // Key clicks and focus checks need an active window; waiting for activation keeps
    // focusWidget() from being null.
    form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    TkoWizard *wizard = form.wzrdImport;
    click(button(wizard, TkoWizardButton::Next));
    ASSERT_EQ(wizard->ActivePage(), TfrmVyukaTemCelkyImport::pageSelectSource);
    // The path names a file that does not exist, so Enter must not move the wizard.
    typeInto(form.dtSourceFileName, m_dir.filePath("chybi.tem"));
    // Sent to whatever has focus, as a real Return key would be.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_EQ(wizard->ActivePage(), TfrmVyukaTemCelkyImport::pageSelectSource) << "no such file";

    form.dtSourceFileName->clear();
    typeInto(form.dtSourceFileName, file);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QApplication::processEvents();
    ASSERT_EQ(wizard->ActivePage(), TfrmVyukaTemCelkyImport::pageContent);
    EXPECT_TRUE(form.pnlImportTypeSelect->isVisible()) << "the mode is asked";
    EXPECT_TRUE(form.rbImportAsNew->isChecked());
    // Reaching the content page must not import anything; the import happens only later.
    EXPECT_EQ(count("sznTemCelky"), before) << "nothing imported yet";
    // the keypad's Enter the same, after going back
    click(button(wizard, TkoWizardButton::Back));
    ASSERT_EQ(wizard->ActivePage(), TfrmVyukaTemCelkyImport::pageSelectSource);
    // The field still holds the archive path, and the click puts focus back into it before the
    // keypad Enter.
    click(form.dtSourceFileName);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Enter, Qt::KeypadModifier);
    QApplication::processEvents();
    EXPECT_EQ(wizard->ActivePage(), TfrmVyukaTemCelkyImport::pageContent);
    EXPECT_EQ(count("sznTemCelky"), before);
    EXPECT_TRUE(m_kit->shown().isEmpty()) << qPrintable(m_kit->shown().join('\n'));
}

// A name typed without the archive's extension gets it, so that the import's file filter lists the archive.
TEST_P(ArchiveWizardTest, ExportNameTypedWithoutTheExtensionGetsIt)
{
    tree();
    struct Case
    {
        const char *typed;
        const char *written;
    };
    // The first two names get ".tem" appended; the ".A" in "Zlomky 6.A" is not taken as the
    // extension. "velke.TEM" keeps its name, so the extension check ignores case.
    for (const Case &c : {Case{"zlomky", "zlomky.tem"}, Case{"Zlomky 6.A", "Zlomky 6.A.tem"}, Case{"velke.TEM", "velke.TEM"}}) {
        SCOPED_TRACE(c.typed);
        // A fresh form each round so no state carries over between cases.
        TfrmVyukaTemCelkyExport form;
        form.show();
        QApplication::processEvents();
        TkoWizard *wizard = form.wzrdExport;
        click(button(wizard, TkoWizardButton::Next));
        click(button(wizard, TkoWizardButton::Next));
        typeInto(form.dtDestFileName, m_dir.filePath(QString::fromUtf8(c.typed)));
        click(button(wizard, TkoWizardButton::Next));
        ASSERT_EQ(wizard->ActivePage(), TfrmVyukaTemCelkyExport::pagePreparedForExport);
        // The summary's destination label shows the final name, with the extension already added.
        EXPECT_TRUE(form.lblDest->text().endsWith(QString::fromUtf8(c.written))) << qPrintable(form.lblDest->text());
        click(button(wizard, TkoWizardButton::Next));
        ASSERT_EQ(wizard->ActivePage(), TfrmVyukaTemCelkyExport::pageFinished);
        EXPECT_EQ(koVyukaRecogniseFile(m_dir.filePath(QString::fromUtf8(c.written))).kind, TkoVyukaFileKind::Archive);
    }
    // No file was written under the bare typed name.
    EXPECT_FALSE(QFile::exists(m_dir.filePath("zlomky")));
}

// The name generator gives each instance a readable engine suffix, so results show which database
// failed.
INSTANTIATE_TEST_SUITE_P(Engines, ArchiveWizardTest, ::testing::Values(TestEngine::Sqlite, TestEngine::Postgres),
                         [](const auto &info) { return testEngineName(info.param); });
