// The report window driven offscreen as a person would: its commands by row kind, copies made, renamed,
// edited and deleted (checked in prSznCustRep), templates saved to files and loaded back, hostile files
// refused, PDF export and print, page and zoom commands, and copies that cannot be read.
#include "koPrintReportsFixture.h"

#include <koTestMain.h>
#include <koDBTreeList.h>
#include <koDatabaseServer.h>
#include <koReport.h>
#include <koTextEdit.h>

#include <ReportDesigner.h>
#include <ReportDesignerDocument.h>
#include <ReportPreview.h>
#include <ReportTemplate.h>
#include <SqlConnection.h>

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPrinter>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QSettings>
#include <QSpinBox>
#include <QSplitter>
#include <QTest>
#include <QToolBar>

namespace {

// An EXPECT, not an ASSERT: a missing action is recorded as a failure and null is returned.
QAction *command(QDialog *aWindow, const char *aName)
{
    auto *action = aWindow->findChild<QAction *>(QString::fromLatin1(aName));
    EXPECT_TRUE(action) << aName;
    return action;
}

TkoDBTreeList *tree(QDialog *aWindow)
{
    return aWindow->findChild<TkoDBTreeList *>(QStringLiteral("tlReports"));
}

// Reads one field of a row of the tree's data set, with the field looked up by name and rows
// counted from 0.
QVariant treeValue(QDialog *aWindow, int aRow, const char *aField)
{
    DataSet *rows = tree(aWindow)->GetDataSet();
    return rows->ValueAt(aRow, rows->FieldIndex(QString::fromLatin1(aField)));
}

// Focuses the tree row of that name below a root (an original or a copy).
void focusReport(QDialog *aWindow, const QString &aName)
{
    DataSet *rows = tree(aWindow)->GetDataSet();
    // Roots have ParentID -1 and are skipped. When an original and copies share a name, the first
    // matching row in data set order is focused.
    for (int row = 0; row < rows->RecordCount(); ++row)
        if (treeValue(aWindow, row, "Nazev").toString() == aName && treeValue(aWindow, row, "ParentID").toInt() != -1) {
            tree(aWindow)->setFocus();
            tree(aWindow)->FocusNode(row);
            return;
        }
    ADD_FAILURE() << "no report " << aName.toStdString() << " in the tree";
}

QStringList treeCopies(QDialog *aWindow)
{
    QStringList names;
    // Copies are the rows that are neither roots nor originals; their names come back in row
    // order.
    for (int row = 0; row < tree(aWindow)->GetDataSet()->RecordCount(); ++row)
        if (treeValue(aWindow, row, "ParentID").toInt() != -1 && !treeValue(aWindow, row, "IsOriginal").toBool())
            names.append(treeValue(aWindow, row, "Nazev").toString());
    return names;
}

// The enabled state of the copy and file commands, as "Add Del Edit Rename Load Save Print Export" flags.
QString enabledCommands(QDialog *aWindow)
{
    QString flags;
    // Example: "10000111" means only Add, Save, Print and Export are enabled, as on an original
    // row.
    for (const char *name : {"btnAdd", "btnDel", "btnEdit", "btnRename", "btnLoad", "btnSave", "btnPrint", "btnExportToPDF"})
        flags += command(aWindow, name)->isEnabled() ? u'1' : u'0';
    return flags;
}

void clickPreview(QDialog *aWindow)
{
    auto *hint = aWindow->findChild<QLabel *>(QStringLiteral("lblPreviewHint"));
    // The ASSERT returns only from this helper; the test goes on, and its next checks fail
    // instead.
    ASSERT_TRUE(hint && hint->isVisible());
    QTest::mouseClick(hint, Qt::LeftButton);
}

ReportPreview *viewer(QDialog *aWindow)
{
    return aWindow->findChild<ReportPreview *>(QStringLiteral("ppViewer"));
}

void saveShot(QWidget *aWidget, const char *aName)
{
    // Saved to the test output location that koTestOutputFile gives, so the window can be looked
    // at afterwards.
    aWidget->grab().save(koTestOutputFile(QString::fromLatin1(aName)));
}

} // namespace

class PrintReportsWindowTest : public PrintReportsTest
{
protected:
    void SetUp() override
    {
        PrintReportsTest::SetUp();
        // A skipped or failed base setup leaves no kit to build the form on.
        if (IsSkipped() || HasFatalFailure())
            return;
        // The form has no parent, so m_form owns it. It is released before the base TearDown drops
        // the kit.
        m_form = std::make_unique<TtstReportForm>(QStringLiteral("repZaciForm_1"), true);
    }
    void TearDown() override
    {
        m_form.reset();
        PrintReportsTest::TearDown();
    }

    // Opens the report window on the pupils' report and runs aAct in it.
    void InWindow(std::function<void(QDialog *)> aAct)
    {
        bool ran = false;
        // Registered before PrintReport, because PrintReport runs the window modally and returns
        // only after it closes. aAct runs from inside that modal run.
        whenShown(true, [&](QDialog *aWindow) {
            ran = true;
            aAct(aWindow);
        });
        // Goes through the module's interface with the form's report, so the key is built from
        // koZaci, repZaciForm_1 and repZaci.
        koPrintReportsIntf->PrintReport(m_caller.get(), m_form->Report(), QString(), QString());
        // ran stays false when no report window came within the poll's tries.
        EXPECT_TRUE(ran) << "the window opened";
    }

    // Makes a copy of the original in an open window; gives its ID.
    int AddCopy(QDialog *aWindow)
    {
        focusReport(aWindow, QStringLiteral("Seznam žáků"));
        // Ctrl+N makes the copy. The new copy is taken to be the row with the highest ID.
        press(aWindow, Qt::Key_N, Qt::ControlModifier);
        return m_kit->server().Connection(false).selectValue(QStringLiteral("SELECT MAX(ID) FROM prSznCustRep")).toInt();
    }

    // Caller koZaci, form repZaciForm_1 cut before its first underscore, and report repZaci,
    // joined by underscores.
    QString Key() const { return QStringLiteral("koZaci_repZaciForm_repZaci"); }

    std::unique_ptr<TtstReportForm> m_form;
};

TEST_P(PrintReportsWindowTest, TheFirstWindowOpensWithANarrowListAWidePreviewAndFitsTheScreen)
{
    InWindow([](QDialog *aWindow) {
        auto *splitter = aWindow->findChild<QSplitter *>(QStringLiteral("splReports"));
        ASSERT_TRUE(splitter);
        QWidget *preview = aWindow->findChild<QWidget *>(QStringLiteral("pnlPreview"));
        ASSERT_TRUE(preview);
        // A report is chosen: the preview's tool bar shows.
        focusReport(aWindow, QStringLiteral("Seznam žáků"));
        // Lets pending layout and show events run before the sizes are read.
        QCoreApplication::processEvents();
        const QList<int> sizes = splitter->sizes();
        ASSERT_EQ(sizes.size(), 2);
        EXPECT_LE(sizes.at(0), 320) << "the list keeps its designed width";
        EXPECT_GT(sizes.at(1), sizes.at(0)) << "the preview gets the rest";
        // The two panes plus the handle fill the splitter, with 2 pixels allowed for rounding.
        EXPECT_GE(sizes.at(0) + sizes.at(1) + splitter->handleWidth(), splitter->width() - 2);
        auto *bar = aWindow->findChild<QToolBar *>(QStringLiteral("barPreview"));
        ASSERT_TRUE(bar && bar->isVisible());
        EXPECT_GE(bar->width(), sizes.at(1) - 2) << "the preview's tool bar spans the preview";
        // It fits the screen it opens on.
        if (const QScreen *screen = aWindow->screen()) {
            EXPECT_TRUE(screen->availableGeometry().contains(aWindow->geometry()));
        }
    });
}

TEST_P(PrintReportsWindowTest, CommandsFollowTheKindOfTheRow)
{
    FillPupils(3);
    InWindow([&](QDialog *aWindow) {
        // The title, caption and shortcuts are compared literally with the module's texts.
        EXPECT_EQ(aWindow->windowTitle(), QStringLiteral("Kolmar - Klient (Tiskové sestavy)"));
        EXPECT_EQ(command(aWindow, "btnAdd")->text(), QStringLiteral("Vytvoření kopie"));
        EXPECT_EQ(command(aWindow, "btnDel")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Y));
        EXPECT_EQ(command(aWindow, "btnEdit")->shortcut(), QKeySequence(Qt::Key_F2));
        auto *previewBar = aWindow->findChild<QToolBar *>(QStringLiteral("barPreview"));
        // The window opens on the first report: the preview's hint shows it at once.
        EXPECT_EQ(treeValue(aWindow, tree(aWindow)->FocusedNode(), "Nazev").toString(), QStringLiteral("Seznam žáků"));
        EXPECT_EQ(enabledCommands(aWindow), QStringLiteral("10000111"));
        clickPreview(aWindow);
        ASSERT_TRUE(viewer(aWindow)->isVisible());
        // Three pupils fit on one page.
        EXPECT_EQ(viewer(aWindow)->pageCount(), 1);
        EXPECT_TRUE(viewer(aWindow)->findText(QStringLiteral("Žák 3")));

        // On a root row: no copy or file command, no preview toolbar.
        tree(aWindow)->setFocus();
        // Pressing Up from the first report lands on its root row.
        QTest::keyClick(tree(aWindow), Qt::Key_Up);
        EXPECT_EQ(treeValue(aWindow, tree(aWindow)->FocusedNode(), "ParentID").toInt(), -1);
        EXPECT_EQ(enabledCommands(aWindow), QStringLiteral("00000000"));
        EXPECT_TRUE(previewBar->isHidden());
        saveShot(aWindow, "frmPrintReports_root.png");

        focusReport(aWindow, QStringLiteral("Seznam žáků"));
        EXPECT_EQ(enabledCommands(aWindow), QStringLiteral("10000111")) << "an original: copy, save, print, export";
        EXPECT_FALSE(previewBar->isHidden());

        // Ctrl+N on an original makes a copy with the same caption and focuses it.
        press(aWindow, Qt::Key_N, Qt::ControlModifier);
        EXPECT_EQ(treeCopies(aWindow), QStringList{QStringLiteral("Seznam žáků")});
        EXPECT_FALSE(treeValue(aWindow, tree(aWindow)->FocusedNode(), "IsOriginal").toBool()) << "the new copy is current";
        EXPECT_EQ(enabledCommands(aWindow), QStringLiteral("11111111"));

        // A copy of a copy takes its layout and the window's key.
        press(aWindow, Qt::Key_N, Qt::ControlModifier);
        // The copy of a copy gets the same caption, so two rows are now named Seznam žáků.
        EXPECT_EQ(treeCopies(aWindow).size(), 2);
        EXPECT_EQ(enabledCommands(aWindow), QStringLiteral("11111111"));

        // The copy previews like the original: one page listing all three pupils.
        clickPreview(aWindow);
        ASSERT_TRUE(viewer(aWindow)->isVisible());
        EXPECT_EQ(viewer(aWindow)->pageCount(), 1);
        EXPECT_TRUE(viewer(aWindow)->findText(QStringLiteral("Žák 3")));
        saveShot(aWindow, "frmPrintReports_preview.png");
    });
    // Both copies, the copy of a copy included, are stored under the window's key with the
    // original caption.
    EXPECT_EQ(StoredCopies(), (QStringList{Key() + QStringLiteral(" | Seznam žáků"), Key() + QStringLiteral(" | Seznam žáků")}));
    // The window's placement and its splitter are kept under the print reports module.
    const QStringList keys =
        QSettings(m_dir.filePath(QStringLiteral("settings.ini")), QSettings::IniFormat).allKeys().filter(QStringLiteral("koPrintReports"));
    // The settings file is read directly; both FormState and splReports keys must exist among the
    // keys that mention koPrintReports.
    EXPECT_FALSE(keys.filter(QStringLiteral("FormState")).isEmpty()) << qPrintable(keys.join(u' '));
    EXPECT_FALSE(keys.filter(QStringLiteral("splReports")).isEmpty()) << qPrintable(keys.join(u' '));
}

TEST_P(PrintReportsWindowTest, TheEditCommandOpensTheDesignerAndSavesWhatItSaved)
{
    int id = -1;
    InWindow([&](QDialog *aWindow) {
        id = AddCopy(aWindow);
        // Registered before F2, because F2 opens the designer modally. Passing false makes this
        // wait match any dialog other than the report window.
        whenShown(false, [](QDialog *aDialog) {
            auto *designer = qobject_cast<ReportDesigner *>(aDialog);
            ASSERT_TRUE(designer);
            EXPECT_EQ(designer->windowTitle(), QStringLiteral("Kolmar - Návrhář tiskových sestav"));
            // Edits the title label through the designer's document, then saves with the
            // designer's own action.
            designer->document()->change(QStringLiteral("Titulek"), [](Report &aReport) {
                aReport.findComponent(QStringLiteral("lblNadpis"))->text = QStringLiteral("Z návrháře");
            });
            designer->resize(1100, 700);
            saveShot(designer, "frmPrintReports_designer.png");
            designer->action(QStringLiteral("actSave"))->trigger();
            designer->reject();
        });
        press(aWindow, Qt::Key_F2);
        // F2 returns only after the designer has closed, so the stored template can be read at
        // once.
        EXPECT_TRUE(QString::fromUtf8(StoredTemplate(id)).contains(QStringLiteral("Z návrháře")));

        // Closing the designer without saving keeps the copy as it was (its question answered No).
        const QByteArray before = StoredTemplate(id);
        AnswerQuestions({mrNo});
        whenShown(false, [](QDialog *aDialog) {
            auto *designer = qobject_cast<ReportDesigner *>(aDialog);
            ASSERT_TRUE(designer);
            designer->document()->change(QStringLiteral("Titulek"), [](Report &aReport) {
                aReport.findComponent(QStringLiteral("lblNadpis"))->text = QStringLiteral("Neuloženo");
            });
            designer->reject();
        });
        press(aWindow, Qt::Key_F2);
        EXPECT_EQ(StoredTemplate(id), before);
    });
}

TEST_P(PrintReportsWindowTest, ACopyIsRenamedEditedAndDeleted)
{
    FillPupils(2);
    int id = -1;
    InWindow([&](QDialog *aWindow) {
        id = AddCopy(aWindow);
        // Rename through the text editor of the text and media module.
        whenShown(false, [](QDialog *aEditor) {
            auto *text = aEditor->findChild<TkoTextEdit *>(QStringLiteral("dtText"));
            ASSERT_TRUE(text);
            // Selecting all makes the typed name replace the old one rather than add to it.
            text->selectAll();
            // The name mixes plain characters and letters with diacritics, so both of typeText's
            // paths are used.
            typeText(text, QStringLiteral("Třída 1.A"));
            QTest::keyClick(text, Qt::Key_Return);
        });
        command(aWindow, "btnRename")->trigger();
        EXPECT_EQ(treeCopies(aWindow), QStringList{QStringLiteral("Třída 1.A")});
        EXPECT_EQ(StoredCopies(), QStringList{Key() + QStringLiteral(" | Třída 1.A")});

        // The same name again still writes the copy.
        m_kit->server().QueryExec(false, QStringLiteral("UPDATE prSznCustRep SET NewReportCaption = ? WHERE ID = ?"),
                                  {QStringLiteral("Jinak"), id});
        // The stored caption was just changed behind the window, so only a new write brings back
        // Třída 1.A. Return alone accepts the editor with the name it still shows.
        whenShown(false, [](QDialog *aEditor) { QTest::keyClick(aEditor->focusWidget(), Qt::Key_Return); });
        command(aWindow, "btnRename")->trigger();
        EXPECT_EQ(StoredCopies(), QStringList{Key() + QStringLiteral(" | Třída 1.A")}) << "the copy was written again";

        // Edit in the designer; the copy is saved afterwards and previews with the change.
        koSetReportDesignerRunner([](QWidget *, TkoReport &aReport) {
            aReport.Template().findComponent(QStringLiteral("lblNadpis"))->text = QStringLiteral("Upravený seznam");
        });
        // With a runner set, F2 calls it instead of showing the designer, so no whenShown is
        // needed. The template the runner changed is stored when F2 returns.
        press(aWindow, Qt::Key_F2);
        EXPECT_TRUE(QString::fromUtf8(StoredTemplate(id)).contains(QStringLiteral("Upravený seznam")));
        clickPreview(aWindow);
        EXPECT_TRUE(viewer(aWindow)->findText(QStringLiteral("Upravený seznam")));

        // Deleting asks; No keeps the copy, Yes deletes it.
        AnswerQuestions({mrNo});
        // Ctrl+Y deletes; the queued No keeps the row.
        press(aWindow, Qt::Key_Y, Qt::ControlModifier);
        EXPECT_EQ(CopyCount(), 1);
        AnswerQuestions({mrYes});
        press(aWindow, Qt::Key_Y, Qt::ControlModifier);
        EXPECT_EQ(CopyCount(), 0);
        EXPECT_TRUE(treeCopies(aWindow).isEmpty());
    });
    // Each delete asked this question, and the hook recorded it as caption | text.
    EXPECT_TRUE(m_kit->shown().contains(QStringLiteral("Tisková sestava | Odstranit vybranou sestavu?")))
        << qPrintable(m_kit->shown().join(u'\n'));
}

TEST_P(PrintReportsWindowTest, AReportIsSavedToAFileAndLoadedBackIntoACopy)
{
    const QString saved = m_dir.filePath(QStringLiteral("zaci.rtm"));
    QString offered;
    // The chooser hook answers the file dialogs: a save goes to zaci.rtm, a load reads
    // upraveny.rtm, and the offered name is kept for checking.
    koSetReportFileChooser([&](QWidget *, bool aSave, const QString &aFilter, const QString &, const QString &aName) {
        offered = aName;
        EXPECT_TRUE(aFilter.contains(QStringLiteral("*.rtm")));
        return aSave ? saved : m_dir.filePath(QStringLiteral("upraveny.rtm"));
    });
    InWindow([&](QDialog *aWindow) {
        // An original is saved to a file as it is.
        focusReport(aWindow, QStringLiteral("Seznam žáků"));
        command(aWindow, "btnSave")->trigger();
        // The offered name is the report's document name plus .rtm.
        EXPECT_EQ(offered, QStringLiteral("Seznam žáků.rtm"));
        Report fromFile;
        ASSERT_TRUE(ReportTemplate::loadFile(saved, fromFile));
        // The saved original compares equal to the form's template.
        EXPECT_EQ(fromFile, m_form->Report()->Template());

        // AddCopy leaves the new copy focused, and a load writes into the focused copy.
        const int id = AddCopy(aWindow);
        QFile file(saved);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        QByteArray changed = file.readAll();
        file.close();
        // Byte replacements in the saved file give it a new document name and a new title text.
        changed.replace("documentName=\"Seznam žáků\"", "documentName=\"Ze souboru\"");
        changed.replace("<text>Seznam žáků</text>", "<text>Načteno ze souboru</text>");
        QFile changedFile(m_dir.filePath(QStringLiteral("upraveny.rtm")));
        ASSERT_TRUE(changedFile.open(QIODevice::WriteOnly));
        changedFile.write(changed);
        changedFile.close();

        // Answering No writes nothing.
        const QByteArray before = StoredTemplate(id);
        AnswerQuestions({mrNo});
        command(aWindow, "btnLoad")->trigger();
        EXPECT_EQ(StoredTemplate(id), before);

        AnswerQuestions({mrYes});
        command(aWindow, "btnLoad")->trigger();
        EXPECT_TRUE(QString::fromUtf8(StoredTemplate(id)).contains(QStringLiteral("Načteno ze souboru")));
        // The copy's tree name follows the loaded documentName, not the title.
        EXPECT_EQ(treeCopies(aWindow), QStringList{QStringLiteral("Ze souboru")});
        // After a confirmed load, the viewer is already visible without a click on the hint.
        EXPECT_TRUE(viewer(aWindow)->isVisible()) << "a loaded template is previewed";
        EXPECT_TRUE(viewer(aWindow)->findText(QStringLiteral("Načteno ze souboru")));
    });
    EXPECT_EQ(StoredCopies(), QStringList{Key() + QStringLiteral(" | Ze souboru")});
    // Exactly one save message, with the file's path filled in.
    EXPECT_TRUE(m_kit->shown().filter(QStringLiteral("Sestava byla uložena do souboru \"%1\".").arg(saved)).size() == 1)
        << qPrintable(m_kit->shown().join(u'\n'));
}

TEST_P(PrintReportsWindowTest, AHostileTemplateFileIsRefusedWithAMessageAndWritesNothing)
{
    struct Hostile
    {
        const char *File;
        const char *Content;
        const char *Message; // part of the reader's refusal
    };
    // Each case pairs a file with part of the reader's refusal text. The cases are an external
    // entity in a doctype, a statement other than SELECT, two statements, an unknown part, an
    // unsupported version, and bytes that are not XML.
    const Hostile files[] = {
        {"entity.rtm",
         "<?xml version=\"1.0\"?><!DOCTYPE report [<!ENTITY x SYSTEM \"file:///etc/passwd\">]>"
         "<report version=\"2\" documentName=\"&x;\"/>",
         "definici typu dokumentu"},
        {"delete.rtm",
         "<report version=\"2\"><view name=\"Query_X\" pipeline=\"X\"><sql>DELETE FROM prSznCustRep</sql></view></report>",
         "jen jeden příkaz SELECT"},
        {"twice.rtm",
         "<report version=\"2\"><view name=\"Q\" pipeline=\"X\"><sql>SELECT 1; DROP TABLE prSznCustRep</sql></view></report>",
         "jen jeden příkaz SELECT"},
        {"unknown.rtm", "<report version=\"2\"><script src=\"http://example.org/x.js\"/></report>", "neznámý atribut"},
        {"version.rtm", "<report version=\"99\"/>", "nepodporovanou verzi"},
        {"notxml.rtm", "\x89PNG\r\n\x1a\n", "není platný dokument XML"},
    };
    QString chosen;
    // Every file dialog returns the path of the case being tried.
    koSetReportFileChooser([&](QWidget *, bool, const QString &, const QString &, const QString &) { return chosen; });
    InWindow([&](QDialog *aWindow) {
        const int id = AddCopy(aWindow);
        const QByteArray before = StoredTemplate(id);
        for (const Hostile &hostile : files) {
            // Failures inside the loop name the file of the case.
            SCOPED_TRACE(hostile.File);
            chosen = m_dir.filePath(QString::fromLatin1(hostile.File));
            QFile file(chosen);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(hostile.Content);
            file.close();
            // Cleared for each case so that exactly two messages, the load question and the
            // refusal, can be counted.
            m_kit->shown().clear();
            // Yes answers the load question, so the file is really read.
            AnswerQuestions({mrYes});
            command(aWindow, "btnLoad")->trigger();
            EXPECT_EQ(m_kit->shown().size(), 2) << qPrintable(m_kit->shown().join(u'\n'));
            // The refusal comes second, after the load question, under the Chyba caption.
            EXPECT_TRUE(m_kit->shown().value(1).startsWith(QStringLiteral("Chyba | Sestavu ze souboru")));
            EXPECT_TRUE(m_kit->shown().value(1).contains(QString::fromUtf8(hostile.Message)))
                << qPrintable(m_kit->shown().value(1));
            // Nothing reaches the database: the stored template and the copy count stay as they
            // were.
            EXPECT_EQ(StoredTemplate(id), before);
            EXPECT_EQ(CopyCount(), 1);
        }
        // The tree still shows the copy under its first name.
        EXPECT_EQ(treeCopies(aWindow), QStringList{QStringLiteral("Seznam žáků")});
    });
}

TEST_P(PrintReportsWindowTest, PdfExportAndPrintWriteTheReport)
{
    // 80 pupils make at least two pages, so the footer's page count and the last page can be
    // checked.
    FillPupils(80);
    const QString ini = m_dir.filePath(QStringLiteral("Kolmar.ini"));
    QFile settings(ini);
    ASSERT_TRUE(settings.open(QIODevice::WriteOnly));
    settings.write("[koPrintReports]\nPDFOwnerPassword=Jen-pro-spravce\n");
    settings.close();
    // Points the module's settings at this file, which holds a PDF owner password under
    // koPrintReports; the exported file is then expected to be encrypted.
    koSetPrintReportsSettingsFile(ini);
    const QString pdf = m_dir.filePath(QStringLiteral("export.pdf"));
    const QString printed = m_dir.filePath(QStringLiteral("tisk.pdf"));
    QString offered;
    koSetReportFileChooser([&](QWidget *, bool aSave, const QString &aFilter, const QString &, const QString &aName) {
        EXPECT_TRUE(aSave);
        EXPECT_TRUE(aFilter.contains(QStringLiteral("*.pdf")));
        offered = aName;
        return pdf;
    });
    // The printer setup hook accepts and sends printing to a PDF file, so the printed pages can be
    // read back with pdfTexts.
    koSetReportPrinterSetup([&](QWidget *, QPrinter &aPrinter) {
        aPrinter.setOutputFormat(QPrinter::PdfFormat);
        aPrinter.setOutputFileName(printed);
        return true;
    });
    InWindow([&](QDialog *aWindow) {
        focusReport(aWindow, QStringLiteral("Seznam žáků"));
        press(aWindow, Qt::Key_E, Qt::ControlModifier);
        press(aWindow, Qt::Key_P, Qt::ControlModifier);
    });
    EXPECT_EQ(offered, QStringLiteral("Seznam žáků.pdf"));
    bool encrypted = false;
    const QStringList pages = pdfTexts(pdf, &encrypted);
    // The ASSERT ensures pages[0] and the last page are only read from a file with two or more
    // pages.
    ASSERT_GE(pages.size(), 2);
    EXPECT_TRUE(encrypted);
    EXPECT_TRUE(pages[0].contains(QStringLiteral("Seznam žáků")));
    EXPECT_TRUE(pages[0].contains(QStringLiteral("Žák 1")));
    EXPECT_TRUE(pages.last().contains(QStringLiteral("Žák 80")));
    // The first page's footer reads Strana 1 z N, where N is the number of pages read back.
    EXPECT_TRUE(pages[0].contains(QStringLiteral("Strana 1 z %1").arg(pages.size()))) << pages[0].toStdString();
    const QStringList printedPages = pdfTexts(printed);
    // Printing and exporting the same report give the same page count.
    EXPECT_EQ(printedPages.size(), pages.size());
    EXPECT_TRUE(printedPages.value(0).contains(QStringLiteral("Žák 1")));
}

TEST_P(PrintReportsWindowTest, PageAndZoomCommandsMoveThePreview)
{
    // 150 pupils give at least three pages, so the first, a middle and the last page differ.
    FillPupils(150);
    InWindow([&](QDialog *aWindow) {
        focusReport(aWindow, QStringLiteral("Seznam žáků"));
        clickPreview(aWindow);
        ReportPreview *preview = viewer(aWindow);
        // The ASSERT stops the lambda when fewer than three pages were made.
        ASSERT_GE(preview->pageCount(), 3);
        auto *page = aWindow->findChild<QSpinBox *>(QStringLiteral("dtPage"));
        auto *zoom = aWindow->findChild<QSpinBox *>(QStringLiteral("dtZoom"));
        EXPECT_FALSE(command(aWindow, "btnFirst")->isEnabled());
        EXPECT_FALSE(command(aWindow, "btnPrior")->isEnabled());
        EXPECT_TRUE(command(aWindow, "btnNext")->isEnabled());
        press(aWindow, Qt::Key_Right, Qt::ControlModifier);
        // currentPage counts from 0 and the page box from 1: after one Ctrl+Right they read 1 and
        // 2.
        EXPECT_EQ(preview->currentPage(), 1);
        EXPECT_EQ(page->value(), 2);
        EXPECT_TRUE(command(aWindow, "btnFirst")->isEnabled());
        // Ctrl+PageDown goes to the last page, and Ctrl+PageUp back to the first.
        press(aWindow, Qt::Key_PageDown, Qt::ControlModifier);
        EXPECT_EQ(preview->currentPage(), preview->pageCount() - 1);
        EXPECT_FALSE(command(aWindow, "btnNext")->isEnabled());
        EXPECT_FALSE(command(aWindow, "btnLast")->isEnabled());
        press(aWindow, Qt::Key_PageUp, Qt::ControlModifier);
        EXPECT_EQ(page->value(), 1);
        // A page number typed in.
        page->setFocus();
        page->selectAll();
        QTest::keyClicks(page, QStringLiteral("3"));
        QTest::keyClick(page, Qt::Key_Return);
        // Typing 3 shows the third page, index 2.
        EXPECT_EQ(preview->currentPage(), 2);
        // A number past the last page: the box shows the page shown.
        page->selectAll();
        QTest::keyClicks(page, QStringLiteral("99"));
        QTest::keyClick(page, Qt::Key_Return);
        // A number past the end, 99, leaves the box showing the page actually shown, still within
        // the page count.
        EXPECT_EQ(page->value(), preview->currentPage() + 1);
        EXPECT_LE(page->value(), preview->pageCount());

        command(aWindow, "btnZoom100")->trigger();
        EXPECT_EQ(zoom->value(), 100);
        EXPECT_EQ(preview->zoomMode(), ReportPreview::ZoomMode::Percent);
        // Ctrl+F fits the whole page; the zoom box then shows the percent the viewer chose.
        press(aWindow, Qt::Key_F, Qt::ControlModifier);
        EXPECT_EQ(preview->zoomMode(), ReportPreview::ZoomMode::WholePage);
        EXPECT_EQ(zoom->value(), preview->zoomPercent());
        zoom->setFocus();
        zoom->selectAll();
        QTest::keyClicks(zoom, QStringLiteral("150"));
        QTest::keyClick(zoom, Qt::Key_Return);
        // A typed percent leaves whole-page mode for a fixed 150 %.
        EXPECT_EQ(preview->zoomMode(), ReportPreview::ZoomMode::Percent);
        EXPECT_EQ(preview->zoomPercent(), 150);

        // The outline toggle is a checkable action that mirrors the viewer's outline state.
        command(aWindow, "btnOutline")->trigger();
        EXPECT_TRUE(preview->outlineVisible());
        EXPECT_TRUE(command(aWindow, "btnOutline")->isChecked());
        saveShot(aWindow, "frmPrintReports_outline.png");
        // Moving to another row hides the preview again.
        focusReport(aWindow, QStringLiteral("Seznam žáků"));
        // FocusTopNode moves the focus to a root row.
        tree(aWindow)->FocusTopNode();
        // Leaving the report row hides both the viewer and its tool bar.
        EXPECT_FALSE(preview->isVisible());
        EXPECT_TRUE(aWindow->findChild<QToolBar *>(QStringLiteral("barPreview"))->isHidden());
    });
}

TEST_P(PrintReportsWindowTest, CopiesThatCannotBeReadOrWrittenAreReportedAndTheWindowGoesOn)
{
    SqlConnection &connection = m_kit->server().Connection(false);
    // A copy with unreadable template bytes is written directly under the window's key, so the
    // window lists it.
    connection.exec(QStringLiteral("INSERT INTO prSznCustRep (OriginalReportName, ReportData, NewReportCaption) VALUES (?, ?, ?)"),
                    {Key(), QByteArray("\x01\x02 poškozená data"), QStringLiteral("Poškozená")});
    InWindow([&](QDialog *aWindow) {
        focusReport(aWindow, QStringLiteral("Poškozená"));
        // Focusing the broken copy reports one load error and does not close the window.
        EXPECT_TRUE(m_kit->shown().filter(QStringLiteral("Kopii sestavy \"Poškozená\" nelze načíst")).size() == 1)
            << qPrintable(m_kit->shown().join(u'\n'));
        // The window goes on: the original previews and copies.
        focusReport(aWindow, QStringLiteral("Seznam žáků"));
        const int id = AddCopy(aWindow);
        // There are now two copies: the broken one and the new one.
        EXPECT_EQ(CopyCount(), 2);

        // A copy deleted behind the window's back is not written again; the tree is read anew.
        connection.exec(QStringLiteral("DELETE FROM prSznCustRep WHERE ID = ?"), {id});
        m_kit->shown().clear();
        // A designer runner that changes nothing, so F2 goes straight to saving the copy.
        koSetReportDesignerRunner([](QWidget *, TkoReport &) {});
        focusReport(aWindow, QStringLiteral("Seznam žáků"));
        const QStringList copies = treeCopies(aWindow);
        // The tree has not been read since the delete, so both copies, the deleted one included,
        // are still listed.
        EXPECT_EQ(copies.size(), 2);
        // The last data set row is taken to be the copy deleted above.
        tree(aWindow)->FocusNode(tree(aWindow)->GetDataSet()->RecordCount() - 1);
        press(aWindow, Qt::Key_F2);
        // The update found no row, so the message gives 0 changed rows, and the tree is read again
        // without that copy.
        EXPECT_TRUE(m_kit->shown().filter(QStringLiteral("změněno 0 záznamů místo jednoho")).size() == 1)
            << qPrintable(m_kit->shown().join(u'\n'));
        EXPECT_EQ(treeCopies(aWindow), QStringList{QStringLiteral("Poškozená")});
        // Only the broken copy remains in the table.
        EXPECT_EQ(CopyCount(), 1);
    });
}

// Every test of this fixture runs once with the Sqlite engine and once with the Postgres engine,
// each named by testEngineName.
INSTANTIATE_TEST_SUITE_P(Engines, PrintReportsWindowTest, ::testing::Values(TestEngine::Sqlite, TestEngine::Postgres),
                         [](const auto &aInfo) { return testEngineName(aInfo.param); });

// A slow report keeps the window responsive: the progress shows while it is made, and its stop button,
// clicked meanwhile, ends it with a message; the window then goes on as before.
TEST_P(PrintReportsWindowTest, ASlowReportShowsItsProgressAndIsStopped)
{
    FillPupils(400);
    Report &layout = m_form->Report()->Template();
    // Each detail line busy-waits 25 ms, so 400 lines would take about ten seconds, far longer
    // than the 600 ms before stop is clicked.
    layout.script = QStringLiteral("function Slow() { var t = Date.now(); while (Date.now() - t < 25) {} }");
    // Hooked to the detail band's before-print event by the function's name.
    layout.body.band(BandKind::Detail)->beforePrint = QStringLiteral("Slow");
    InWindow([&](QDialog *aWindow) {
        focusReport(aWindow, QStringLiteral("Seznam žáků"));
        auto *progress = aWindow->findChild<QProgressBar *>(QStringLiteral("pbGenerate"));
        auto *stop = aWindow->findChild<QPushButton *>(QStringLiteral("btnStopGenerate"));
        ASSERT_TRUE(progress && stop);
        // The progress bar is hidden until a report is being made.
        EXPECT_FALSE(progress->isVisible());
        bool sawProgress = false;
        bool treeStill = false;
        // The timer fires only if the window keeps processing events while the report is made. It
        // records what shows at that moment and then clicks stop.
        QTimer::singleShot(600, aWindow, [&] {
            sawProgress = progress->isVisible() && stop->isVisible();
            treeStill = !tree(aWindow)->isEnabled();
            if (!qEnvironmentVariableIsEmpty("KOLMAR_SHOT_DIR"))
                aWindow->grab().save(QDir(qEnvironmentVariable("KOLMAR_SHOT_DIR")).filePath(QStringLiteral("report_window_progress.png")));
            QTest::mouseClick(stop, Qt::LeftButton);
        });
        // Returns only after the generation has ended, here because of the stop click.
        clickPreview(aWindow);
        EXPECT_TRUE(sawProgress);
        EXPECT_TRUE(treeStill) << "nothing but the stop button acts while the report is made";
        EXPECT_FALSE(progress->isVisible());
        // After the stop, the progress bar hides and the tree is enabled again.
        EXPECT_TRUE(tree(aWindow)->isEnabled());
        ASSERT_FALSE(m_kit->shown().isEmpty());
        // The last message says that making the report was stopped.
        EXPECT_TRUE(m_kit->shown().last().contains(QString::fromUtf8("Tvorba sestavy byla přerušena."))) << m_kit->shown().last().toStdString();
    });
}
