#pragma once

#include <QList>
#include <QString>

class ReportPreview;
class SqlConnection;
class TkoReport;

// The print routines of the module. Errors of preparing, generating or exporting a report are not caught
// here: the progress bar closes on the way out and the error (EReportError with a Czech message) reaches the
// caller.

// Opens the report window on the reports and their copies under the key, modally; the window is gone
// afterwards. An empty list opens nothing.
void PrintReports(const QString &aKey, const QList<TkoReport *> &aReports, const QString &aRecords,
                  const QString &aParams);
void PrintReport(const QString &aKey, TkoReport *aReport, const QString &aRecords, const QString &aParams);
// Generates the report into a viewer the caller owns.
void PreviewReport(ReportPreview &aViewer, TkoReport &aReport, const QString &aRecords, const QString &aParams);
void ExportToXLSFile(TkoReport &aReport, const QString &aFileName, const QString &aIDs, const QString &aParams);
void ExportToPDFFile(TkoReport &aReport, const QString &aFileName, const QString &aIDs, const QString &aParams);

// The beginning every run shares: gReportInfo gets the report, the records and the parameters, and the
// report's data views are bound to the Data database (they only read: the engine runs one SELECT per view and
// rolls its transaction level back).
void PrepareReport(TkoReport &aReport, const QString &aRecords, const QString &aParams);
// The connection of the Data database of the framework's database server; none when not connected.
SqlConnection *koPrintReportsDataConnection();

// A progress bar of the progress module, closed when the object goes.
class TkoPrintReportsProgress
{
public:
    TkoPrintReportsProgress(const QString &aCaption, int aMax);
    ~TkoPrintReportsProgress();
    TkoPrintReportsProgress(const TkoPrintReportsProgress &) = delete;
    TkoPrintReportsProgress &operator=(const TkoPrintReportsProgress &) = delete;
    void StepIt();
};
