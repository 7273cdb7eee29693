// The commands of the report window.
#include "frmPrintReportsUnit.h"

#include "dmPrintReportsUnit.h"
#include "koPrintReportsHooks.h"
#include "koPrintReportsResUnit.h"
#include "koPrintReportsRoutines.h"
#include "koPrintReportsUnit.h"

#include <koApplicationServices.h>
#include <koFileDialogs.h>
#include <koDBTreeList.h>
#include <koErrorDialog.h>
#include <koReport.h>
#include <koSettingsStore.h>

#include <ReportDesigner.h>
#include <ReportPdf.h>
#include <ReportPreview.h>
#include <ReportPrint.h>
#include <ReportPrintDialog.h>
#include <ReportTemplate.h>

#include <QAction>
#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QPrinter>
#include <QScopeGuard>

namespace {

// Runs the step with the Loading flag set, so that the moves it makes in the tree load nothing.
template <typename Step> void whileLoading(bool &aLoading, Step aStep)
{
    // The guard clears the flag even when the step throws, so a failing write does not leave later
    // tree moves loading nothing.
    aLoading = true;
    const auto clear = qScopeGuard([&aLoading] { aLoading = false; });
    aStep();
}

} // namespace

// Edits the report's template in a modal, maximized designer, then writes the designer's state
// back into the same template.
void RunReportDesigner(QWidget *aParent, TkoReport &aReport)
{
    TkoSettingsStore settings;
    ReportDesigner designer(aReport.Template(), aReport.DatabaseMapper(), &settings, aParent);
    designer.setWindowTitle(QString::fromUtf8(_STR_PR_DesignerCaption));
    // The designer's questions and messages go through the message dialog, which tests and scripts answer.
    designer.setQuestionHandler([](const QString &aText) {
        // Yes and No pass through. Any other result, such as closing the dialog, counts as Cancel.
        switch (ShowMsgDlg(QString::fromUtf8(_STR_PR_DesignerCaption), aText, mtConfirmation, {mbYes, mbNo, mbCancel})) {
        case mrYes:
            return QMessageBox::Yes;
        case mrNo:
            return QMessageBox::No;
        default:
            return QMessageBox::Cancel;
        }
    });
    designer.setMessageHandler([](const QString &aText) {
        ShowMsgDlg(QString::fromUtf8(_STR_PR_DesignerCaption), aText, mtInformation, {mbOK});
    });
    designer.setWindowState(designer.windowState() | Qt::WindowMaximized);
    designer.exec();
    designer.savedInto(aReport.Template());
}

QString TfrmPrintReports::ChooseFile(bool aSave, const QString &aTitle, const QString &aFilter, const QString &aSuffix,
                                     const QString &aFileName)
{
    // A registered chooser takes over the whole choice. The title is not passed to it.
    if (const TkoReportFileChooser &chooser = koReportHooks().FileChooser)
        return chooser(this, aSave, aFilter, aSuffix, aFileName);
    QFileDialog dialog(this, aTitle, QString(), aFilter);
    dialog.setAcceptMode(aSave ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(aSave ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    dialog.setDefaultSuffix(aSuffix);
    // PDF files and report templates each start where the last one of their kind went.
    if (koExecFileDialog(dialog, QStringLiteral("Sestavy.") + aSuffix, aFileName) != QDialog::Accepted
        || dialog.selectedFiles().isEmpty())
        return {};
    // An empty string means nothing was chosen, and every caller here returns on it.
    return dialog.selectedFiles().constFirst();
}

std::shared_ptr<const ReportPageCache> TfrmPrintReports::GenerateOutput()
{
    // Null while a generation is running. Every caller treats null as "nothing to print".
    if (m_generating)
        return nullptr;
    // The records and parameters from SetPrintInfo are applied before every run.
    PrepareReport(*m_report, m_records, m_params);
    QString error;
    std::shared_ptr<const ReportPageCache> pages = Generate(error);
    // A non-empty error counts as failure even if pages came back; the pages are dropped.
    if (!error.isEmpty()) {
        ShowError(error);
        return nullptr;
    }
    return pages;
}

void TfrmPrintReports::btnPrintClick()
{
    // A root row has no template to print.
    if (OnRootRow())
        return;
    // With a printer-setup hook, the setup is asked first, so cancelling it generates nothing. The
    // report's own print dialog is not used.
    if (const TkoReportPrinterSetup &setup = koReportHooks().PrinterSetup) {
        QPrinter printer(QPrinter::HighResolution);
        printer.setDocName(m_report->Template().documentName);
        // An empty output file name sends the job to the printer rather than to a file.
        printer.setOutputFileName(QString());
        if (!setup(this, printer))
            return;
        const auto pages = GenerateOutput();
        if (!pages)
            return;
        QString error;
        if (!reportPrint(*pages, printer, &error))
            ShowError(QString::fromUtf8(_STR_PR_PrintFailed).arg(error));
        return;
    }
    // The report's print dialog: a printer, or a file of a chosen format; it prints the generated pages itself
    // and stays open with the message when that fails.
    const std::shared_ptr<const ReportPageCache> pages = GenerateOutput();
    if (!pages)
        return;
    // The dialog starts at the page the preview shows, or at 0 when nothing is previewed.
    ReportPrintDialog dialog(pages, m_viewer->pageCount() > 0 ? m_viewer->currentPage() : 0, this);
    ReportPdfOptions options;
    options.ownerPassword = koPrintReportsPdfOwnerPassword();
    dialog.setPdfOptions(options);
    dialog.exec();
}

void TfrmPrintReports::btnExportToPDFClick()
{
    if (OnRootRow())
        return;
    // The file is chosen before generating, so cancelling the choice costs no generation. The
    // suggested name is the document name plus ".pdf".
    const QString fileName = ChooseFile(true, QString::fromUtf8(_STR_PR_DialogTitlePdf), QString::fromUtf8(_STR_PR_PdfFilter), QStringLiteral("pdf"),
                                        m_report->Template().documentName + QStringLiteral(".pdf"));
    if (fileName.isEmpty())
        return;
    TkoPrintReportsProgress progress(QString::fromUtf8(_STR_WAIT_ExportingToPDF), 1);
    const auto pages = GenerateOutput();
    if (!pages)
        return;
    ReportPdfOptions options;
    options.ownerPassword = koPrintReportsPdfOwnerPassword();
    QString error;
    // Returning the void ShowError ends the handler before the progress step.
    if (!reportSavePdf(*pages, fileName, options, &error))
        return ShowError(QString::fromUtf8(_STR_PR_PdfNotSaved).arg(fileName, error));
    progress.StepIt();
}

void TfrmPrintReports::btnAddClick()
{
    if (OnRootRow())
        return;
    // The current row's template is read again (from the tree for an original, from the table for
    // a copy), so the new copy starts from what is stored.
    CancelPreview();
    AssignReport();
    const Report &layout = m_report->Template();
    // With no document name, the tree row's name becomes the caption.
    const QString caption = layout.documentName.isEmpty() ? CurrentName() : layout.documentName;
    // Appending moves the tree to the new row. Under the flag that move loads nothing, and the
    // AssignReport after it loads the new copy explicitly.
    whileLoading(m_loading, [&] {
        const int id = m_dm->InsertCopy(m_reportKey, caption, ReportTemplate::save(layout));
        m_dm->AppendCopyRow(id, caption);
    });
    AssignReport();
    UpdateControls();
}

void TfrmPrintReports::btnDelClick()
{
    // -1 for roots, originals and copy rows whose Data does not parse as a number.
    const int id = CurrentCopyID();
    if (id < 0)
        return;
    if (ShowMsgDlg(QString::fromUtf8(_STR_DeleteReportCaption), QString::fromUtf8(_STR_DeleteReport), mtConfirmation,
                   {mbYes, mbNo})
        != mrYes)
        return;
    try {
        m_dm->DeleteCopy(id);
    } catch (const koException &error) {
        ShowError(error.Message());
        // After a failed delete the tree is read again from the table, which drops a copy removed
        // elsewhere.
        return ReloadTree(-1);
    }
    // Removes the current tree row, which is the copy just deleted from the table.
    m_dm->memtblOriginalReports().Delete();
    UpdateControls();
}

void TfrmPrintReports::btnEditClick()
{
    if (!OnCopyRow())
        return;
    // The preview is dropped, the window is redrawn before the modal designer covers it, and the
    // copy is read again so the designer starts from the stored template.
    CancelPreview();
    repaint();
    AssignReport();
    if (const TkoReportDesignerRunner &designer = koReportHooks().DesignerRunner)
        designer(this, *m_report);
    else
        RunReportDesigner(this, *m_report);
    // Whatever the designer left in the template is written back, changed or not.
    SaveReportToDB();
}

void TfrmPrintReports::btnRenameClick()
{
    if (!OnCopyRow())
        return;
    CancelPreview();
    repaint();
    AssignReport();
    Report &layout = m_report->Template();
    // Asks for the name through the TextEdit function of the koTextAndMedia module, prefilled with
    // the current name.
    const QString name = koAppServices->CallStringFunction(
        koPrintReports, QStringLiteral("koTextAndMedia"), QStringLiteral("TextEdit"),
        {TkoArg::string(QString::fromUtf8(_STR_ENTER_NewReportName)), TkoArg::string(layout.documentName)});
    // No text editor (its module missing) gives no name; the copy keeps its own.
    if (!name.isEmpty() && name != layout.documentName)
        layout.documentName = name;
    // The copy is written even when the name stayed the same.
    SaveReportToDB();
}

void TfrmPrintReports::SaveReportToDB()
{
    // Only copy rows are written; on any other row this does nothing.
    const int id = CurrentCopyID();
    if (id < 0)
        return;
    const Report &layout = m_report->Template();
    const QString caption = layout.documentName.isEmpty() ? CurrentName() : layout.documentName;
    // Under the flag, editing the tree row loads nothing.
    whileLoading(m_loading, [&] {
        try {
            m_dm->UpdateCopy(id, caption, ReportTemplate::save(layout));
        } catch (const koException &error) {
            // The copy is gone or doubled under its ID: the tree is read again from the table.
            ShowError(error.Message());
            // Leaves only the lambda; UpdateControls still runs.
            ReloadTree(-1);
            return;
        }
        DataSet &tree = m_dm->memtblOriginalReports();
        tree.Edit();
        // The tree name is what AssignReport later gives the copy as its document name, so it must
        // follow the caption.
        tree.FieldByName(QStringLiteral("Nazev"))->SetAsString(caption);
        tree.Post();
    });
    UpdateControls();
}

// Rebuilds the tree from the table. The originals are rebuilt from the templates stored in their
// tree rows, because the report list first handed in is not kept.
void TfrmPrintReports::ReloadTree(int aFocusCopyID)
{
    QList<TkoReport *> originals;
    // The originals stay as they were handed over: their templates are kept in the tree itself.
    DataSet &tree = m_dm->memtblOriginalReports();
    // Root rows are skipped by ParentID -1; the originals root has IsOriginal set too.
    QList<std::pair<QString, QByteArray>> kept;
    for (int row = 0; row < tree.RecordCount(); ++row)
        if (tree.ValueAt(row, tree.FieldIndex(QStringLiteral("IsOriginal"))).toBool()
            && tree.ValueAt(row, tree.FieldIndex(QStringLiteral("ParentID"))).toInt() != -1)
            kept.append({tree.ValueAt(row, tree.FieldIndex(QStringLiteral("Nazev"))).toString(),
                         tree.ValueAt(row, tree.FieldIndex(QStringLiteral("Data"))).toByteArray()});
    // The rebuilt reports live only until this method returns. LoadOriginalReports copies each
    // template into the tree and keeps no pointer.
    std::vector<std::unique_ptr<TkoReport>> reports;
    for (const auto &[name, data] : kept) {
        auto report = std::make_unique<TkoReport>();
        ReportTemplate::load(data, report->Template());
        report->Template().documentName = name;
        originals.append(report.get());
        reports.push_back(std::move(report));
    }
    whileLoading(m_loading, [&] {
        m_dm->FilterDataSet(m_reportKey);
        m_dm->LoadOriginalReports(originals);
        // Matches the Data text against the decimal ID. With -1 the tree stays on the first row.
        if (aFocusCopyID >= 0)
            tree.Locate(QStringLiteral("Data"), QString::number(aFocusCopyID));
    });
    // Runs after the flag is cleared, since CancelPreview and AssignReport do nothing while
    // loading.
    CancelPreview();
    AssignReport();
    UpdateControls();
}

void TfrmPrintReports::btnSaveClick()
{
    if (OnRootRow())
        return;
    const Report &layout = m_report->Template();
    // Writes the template now in memory, which for an original is the one read from its tree row.
    const QString fileName = ChooseFile(true, QString::fromUtf8(_STR_PR_DialogTitleSave), QString::fromUtf8(_STR_PR_RtmFilter), QStringLiteral("rtm"),
                                        layout.documentName + QStringLiteral(".rtm"));
    if (fileName.isEmpty())
        return;
    QString error;
    if (!ReportTemplate::saveFile(layout, fileName, &error))
        return ShowError(QString::fromUtf8(_STR_PR_FileNotSaved).arg(fileName, error));
    ShowMsgDlg(koApplicationTitle(), QString::fromUtf8(_STR_ReportSaved).arg(fileName), mtInformation, {mbOK});
}

void TfrmPrintReports::btnLoadClick()
{
    // Only a copy can take a template from a file.
    if (!OnCopyRow())
        return;
    const QString fileName = ChooseFile(false, QString::fromUtf8(_STR_PR_DialogTitleLoad), QString::fromUtf8(_STR_PR_RtmFilter), QStringLiteral("rtm"), QString());
    if (fileName.isEmpty())
        return;
    if (ShowMsgDlg(koApplicationTitle(), QString::fromUtf8(_STR_ReportLoad).arg(fileName), mtInformation,
                   {mbYes, mbNo})
        != mrYes)
        return;
    // The file comes from outside: the template reader refuses what it does not know, and a refused file
    // leaves the copy as it was (nothing is written).
    Report &layout = m_report->Template();
    // Kept so that a file whose template has no document name takes the copy's name.
    const QString name = layout.documentName;
    QString error;
    if (!ReportTemplate::loadFile(fileName, layout, &error))
        return ShowError(QString::fromUtf8(_STR_PR_FileNotLoaded).arg(fileName, error));
    if (layout.documentName.isEmpty())
        layout.documentName = name;
    SaveReportToDB();
    PreviewReport();
    UpdateControls();
}

void TfrmPrintReports::btnOutlineClick()
{
    // The outline follows the command's checked state.
    m_viewer->setOutlineVisible(Command(QStringLiteral("btnOutline"))->isChecked());
}

void TfrmPrintReports::btnFirstClick()
{
    m_viewer->setCurrentPage(0);
    UpdateMovePageButtons(false);
}

void TfrmPrintReports::btnPriorClick()
{
    m_viewer->setCurrentPage(m_viewer->currentPage() - 1);
    UpdateMovePageButtons(false);
}

void TfrmPrintReports::btnNextClick()
{
    const int before = m_viewer->currentPage();
    m_viewer->setCurrentPage(before + 1);
    // If the page did not change, the viewer was already on its last page, so Next and Last are
    // disabled even before the page count is compared.
    UpdateMovePageButtons(m_viewer->currentPage() == before);
}

void TfrmPrintReports::btnLastClick()
{
    m_viewer->setCurrentPage(m_viewer->pageCount() - 1);
    // Jumping to the last page passes true so Next and Last go off at once.
    UpdateMovePageButtons(true);
}

void TfrmPrintReports::btnFitPageClick()
{
    // ShowZoom puts the percent that results from the mode into the zoom box.
    m_viewer->setZoomMode(ReportPreview::ZoomMode::WholePage);
    ShowZoom();
}

void TfrmPrintReports::btnPageWidthClick()
{
    m_viewer->setZoomMode(ReportPreview::ZoomMode::PageWidth);
    ShowZoom();
}

void TfrmPrintReports::btnZoom100Click()
{
    m_viewer->setZoomPercent(100);
    ShowZoom();
}
