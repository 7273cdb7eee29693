/*
 * Runs the module's report jobs: previews, XLSX and PDF exports, and the modal report window.
 * Every path that generates pages goes through one helper. It opens a progress bar, fills the
 * shared gReportInfo, sets the report's limits and data binding, and generates the pages. Any
 * engine error is raised as an exception, and the progress bar closes as the stack unwinds. The
 * report window path does not generate pages itself: it fills the window's data module, points the
 * globals frmPrintReports and gReportInfo at the window, and runs it modally.
 */
#include "koPrintReportsRoutines.h"

#include "dmPrintReportsUnit.h"
#include "frmPrintReportsUnit.h"
#include "koPrintReportsIntfUnit.h"
#include "koPrintReportsResUnit.h"
#include "koPrintReportsUnit.h"

#include <koDatabaseServer.h>
#include <koModuleManager.h>
#include <koProgressIntfUnit.h>
#include <koReport.h>
#include <koReportInfo.h>

#include <ReportError.h>
#include <ReportExport.h>
#include <ReportPdf.h>
#include <ReportPreview.h>

#include <QDebug>

#include <exception>
#include <memory>

TkoPrintReportsProgress::TkoPrintReportsProgress(const QString &aCaption, int aMax)
{
    koProgressIntf->New(koPrintReports, aCaption, aMax);
}

// This destructor runs during unwinding when a generation fails. An exception leaving a destructor
// would end the program, so a failing close is only logged.
TkoPrintReportsProgress::~TkoPrintReportsProgress()
{
    try {
        koProgressIntf->Close(koPrintReports);
    } catch (const std::exception &error) {
        // Closing the bar is tidying up; the caller's own result or error matters more.
        qWarning() << "koPrintReports: closing a progress bar failed:" << error.what();
    }
}

void TkoPrintReportsProgress::StepIt()
{
    koProgressIntf->StepIt(koPrintReports);
}

SqlConnection *koPrintReportsDataConnection()
{
    auto *manager = qobject_cast<TkoModuleManager *>(koAppServices);
    TkoDatabaseServer *server = manager ? manager->koDatabaseServer() : nullptr;
    // No manager, no server, or a closed connection all give null. PrepareReport then leaves the
    // report without a database mapper.
    if (!server || !server->IsConnected())
        return nullptr;
    return &server->Connection(false);
}

void PrepareReport(TkoReport &aReport, const QString &aRecords, const QString &aParams)
{
    gReportInfo.Report = &aReport;
    gReportInfo.SetRecords(aRecords);
    gReportInfo.SetParams(aParams);
    aReport.Limits() = koPrintReportsLimits();
    if (SqlConnection *connection = koPrintReportsDataConnection())
        aReport.SetDatabaseMapper(connection);
}

namespace {

// Prepares and generates the report under a progress bar; raises the engine's message on an error.
std::unique_ptr<ReportPageCache> generate(TkoReport &aReport, const QString &aRecords, const QString &aParams,
                                          std::unique_ptr<ReportPageCache> *aPartial = nullptr)
{
    TkoPrintReportsProgress progress(QString::fromUtf8(_STR_WAIT_LoadingReport), 9);
    progress.StepIt();
    PrepareReport(aReport, aRecords, aParams);
    progress.StepIt();
    progress.StepIt();
    QString error;
    auto pages = aReport.Generate(&error);
    progress.StepIt();
    if (!error.isEmpty()) {
        // Pages made before the error are handed out before raising, so PreviewReport can still
        // show them.
        if (aPartial)
            *aPartial = std::move(pages);
        reportRaise(error);
    }
    return pages;
}

} // namespace

void PreviewReport(ReportPreview &aViewer, TkoReport &aReport, const QString &aRecords, const QString &aParams)
{
    std::unique_ptr<ReportPageCache> partial;
    try {
        aViewer.setPages(generate(aReport, aRecords, aParams, &partial));
    } catch (const EReportError &) {
        // The viewer shows as far as the report came.
        if (partial)
            aViewer.setPages(std::move(partial));
        throw;
    }
}

void ExportToXLSFile(TkoReport &aReport, const QString &aFileName, const QString &aIDs, const QString &aParams)
{
    const auto pages = generate(aReport, aIDs, aParams);
    QString error;
    if (!reportSaveXlsx(*pages, aFileName, &error))
        reportRaise(error);
}

void ExportToPDFFile(TkoReport &aReport, const QString &aFileName, const QString &aIDs, const QString &aParams)
{
    const auto pages = generate(aReport, aIDs, aParams);
    ReportPdfOptions options;
    // Owner password for the PDF. The window test sets one in a settings file and expects the
    // exported file to be encrypted.
    options.ownerPassword = koPrintReportsPdfOwnerPassword();
    QString error;
    if (!reportSavePdf(*pages, aFileName, options, &error))
        reportRaise(error);
}

void PrintReports(const QString &aKey, const QList<TkoReport *> &aReports, const QString &aRecords,
                  const QString &aParams)
{
    if (aReports.isEmpty())
        return;
    auto *parent = koPrintReports ? qobject_cast<QWidget *>(koPrintReports->HostApplication()) : nullptr;
    auto window = std::make_unique<TfrmPrintReports>(parent);
    frmPrintReports = window.get();
    // Declared after the window, the guard runs before the window is deleted. The global is
    // therefore null again when the function ends, even when a step throws.
    const auto clear = qScopeGuard([] { frmPrintReports = nullptr; });
    window->dm().FilterDataSet(aKey);
    window->dm().LoadOriginalReports(aReports);
    window->SetReportKey(aKey);
    window->SetPrintInfo(aRecords, aParams);
    // Points the shared report info at the window's own report, not at the reports passed in.
    gReportInfo.Report = &window->ppReport();
    gReportInfo.SetRecords(aRecords);
    gReportInfo.SetParams(aParams);
    window->exec();
}

void PrintReport(const QString &aKey, TkoReport *aReport, const QString &aRecords, const QString &aParams)
{
    PrintReports(aKey, {aReport}, aRecords, aParams);
}
