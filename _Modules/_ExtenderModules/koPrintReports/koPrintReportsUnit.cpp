/*
 * Registers the print reports module with the module manager and turns its named calls into the
 * print routines. The class built in StaticModuleClass maps each call name to one member. Every
 * member unpacks its positional arguments, checks their types, and returns silently on any
 * mismatch; only then does it call PrintReport, PrintReports, PreviewReport or an export. Print
 * calls also derive a report key from the calling module and the report or list; the key ties the
 * window to the stored copies of that report.
 */
#include "koPrintReportsUnit.h"

#include "koPrintReportsIntfUnit.h"
#include "koPrintReportsResUnit.h"
#include "koPrintReportsRoutines.h"

#include <koModulePackage.h>
#include <koOpenArrayUtils.h>
#include <koReport.h>
#include <koReportCollection.h>

#include <ReportPreview.h>

#include <QScopeGuard>

TkoPrintReports *koPrintReports = nullptr;

TkoPrintReports::TkoPrintReports()
{
    setObjectName(QStringLiteral("koPrintReports"));
    SetModuleCaption(QString::fromUtf8(_STR_PR_ModuleCaption));
    SetModuleDescription(QString::fromUtf8(_STR_PR_ModuleDescription));
    koPrintReports = this;
}

TkoPrintReports::~TkoPrintReports()
{
    // Forms of this package ask for the module through the global; it must not point at a freed module.
    if (koPrintReports == this)
        koPrintReports = nullptr;
}

const TkoModuleClass &TkoPrintReports::StaticModuleClass()
{
    // Built once, on the first call: the class name, the extender kind, a factory that makes a new
    // module, the call names with their members, and TkoExtenderModule's class as the base.
    static const TkoModuleClass cls{
        QStringLiteral("TkoPrintReports"), TkoModuleKind::Extender,
        [] { return std::unique_ptr<TkoCustomModule>(std::make_unique<TkoPrintReports>()); },
        TkoHandlerTable()
            .Add(QStringLiteral("koPrintReportsPrintReportExecute"), &TkoPrintReports::koPrintReportsPrintReportExecute)
            .Add(QStringLiteral("koPrintReportsPrintReportsExecute"),
                 &TkoPrintReports::koPrintReportsPrintReportsExecute)
            .Add(QStringLiteral("koPrintReportsPreviewReportExecute"),
                 &TkoPrintReports::koPrintReportsPreviewReportExecute)
            .Add(QStringLiteral("koPrintReportsExportToXLSFileExecute"),
                 &TkoPrintReports::koPrintReportsExportToXLSFileExecute)
            .Add(QStringLiteral("koPrintReportsExportToPDFFileExecute"),
                 &TkoPrintReports::koPrintReportsExportToPDFFileExecute)
            .Add(QStringLiteral("koPrintReportsPrintReportCollectionExecute"),
                 &TkoPrintReports::koPrintReportsPrintReportCollectionExecute),
        &TkoExtenderModule::StaticModuleClass()};
    return cls;
}

QString TkoPrintReports::GetReportName(TkoCustomModule *aCaller, const TkoReport &aReport)
{
    // Example, as the window test uses it: caller koZaci, form repZaciForm_1 and report repZaci
    // give koZaci_repZaciForm_repZaci.
    return koReportKey(aCaller, aReport);
}

QString TkoPrintReports::GetReportName(TkoCustomModule *aCaller, const QList<QObject *> &aReports,
                                       const QString &aReportName)
{
    return koReportListKey(aCaller, aReports, aReportName);
}

bool TkoPrintReports::CheckReports(QObject *aList, QList<TkoReport *> *aReports)
{
    const auto *list = qobject_cast<TkoObjectList *>(aList);
    if (!list || list->Count() == 0)
        return false;
    QList<TkoReport *> reports;
    for (QObject *item : list->Items()) {
        auto *report = qobject_cast<TkoReport *>(item);
        // One item that is not a report rejects the whole list rather than being skipped.
        if (!report)
            return false;
        reports.append(report);
    }
    if (reports.isEmpty())
        return false;
    // The output is written only on success, so on false the caller's list keeps what it had.
    if (aReports)
        *aReports = reports;
    return true;
}

void TkoPrintReports::koPrintReportsPrintReportExecute(TkoCustomModule *aCaller, const TkoArgs &aParams)
{
    QObject *object = nullptr;
    QString records;
    QString params;
    auto *report = ExtractObject(aParams, 0, object) ? qobject_cast<TkoReport *>(object) : nullptr;
    // Argument order is report, records, parameters. A missing argument, or an object that is not
    // a report, ends the call without a message.
    if (!report || !ExtractString(aParams, 1, records) || !ExtractString(aParams, 2, params))
        return;
    PrintReport(GetReportName(aCaller, *report), report, records, params);
}

void TkoPrintReports::koPrintReportsPrintReportsExecute(TkoCustomModule *aCaller, const TkoArgs &aParams)
{
    QString reportName;
    QObject *list = nullptr;
    QString records;
    QString params;
    QList<TkoReport *> reports;
    if (!ExtractString(aParams, 0, reportName) || !ExtractObject(aParams, 1, list) || !CheckReports(list, &reports)
        || !ExtractString(aParams, 2, records) || !ExtractString(aParams, 3, params))
        return;
    // The list overload of GetReportName takes QObject pointers, so the checked reports are copied
    // into such a list. The key then ends with the passed name instead of a report's name.
    const QList<QObject *> objects(reports.cbegin(), reports.cend());
    PrintReports(GetReportName(aCaller, objects, reportName), reports, records, params);
}

void TkoPrintReports::koPrintReportsPreviewReportExecute(TkoCustomModule *, const TkoArgs &aParams)
{
    QObject *viewer = nullptr;
    QObject *object = nullptr;
    QString records;
    QString params;
    if (!ExtractObject(aParams, 0, viewer) || !ExtractObject(aParams, 1, object) || !ExtractString(aParams, 2, records)
        || !ExtractString(aParams, 3, params))
        return;
    // The casts are checked only after all four arguments were read. A wrong viewer or report type
    // does nothing.
    auto *preview = qobject_cast<ReportPreview *>(viewer);
    auto *report = qobject_cast<TkoReport *>(object);
    if (preview && report)
        PreviewReport(*preview, *report, records, params);
}

namespace {

// The arguments of both exports: the report, the file name, the IDs and the parameters.
bool exportArguments(const TkoArgs &aParams, TkoReport *&aReport, QString &aFileName, QString &aIDs, QString &aParamText)
{
    QObject *object = nullptr;
    if (!ExtractObject(aParams, 0, object) || !ExtractString(aParams, 1, aFileName) || !ExtractString(aParams, 2, aIDs)
        || !ExtractString(aParams, 3, aParamText))
        return false;
    aReport = qobject_cast<TkoReport *>(object);
    return aReport != nullptr;
}

} // namespace

void TkoPrintReports::koPrintReportsExportToXLSFileExecute(TkoCustomModule *, const TkoArgs &aParams)
{
    TkoReport *report = nullptr;
    QString fileName;
    QString ids;
    QString params;
    if (exportArguments(aParams, report, fileName, ids, params))
        ExportToXLSFile(*report, fileName, ids, params);
}

void TkoPrintReports::koPrintReportsExportToPDFFileExecute(TkoCustomModule *, const TkoArgs &aParams)
{
    TkoReport *report = nullptr;
    QString fileName;
    QString ids;
    QString params;
    if (exportArguments(aParams, report, fileName, ids, params))
        ExportToPDFFile(*report, fileName, ids, params);
}

void TkoPrintReports::koPrintReportsPrintReportCollectionExecute(TkoCustomModule *aCaller, const TkoArgs &aParams)
{
    TkoObjectList list;
    QObject *object = nullptr;
    // A first argument that is not a collection returns before any form is made, so the guard
    // below is never set up.
    auto *collection = ExtractObject(aParams, 0, object) ? qobject_cast<TkoReportCollection *>(object) : nullptr;
    if (!collection)
        return;
    collection->CreateReportForms();
    // The forms go again however the print ends.
    const auto destroyForms = qScopeGuard([&] {
        // The list is emptied before DestroyReportForms, so it holds no pointers into the
        // destroyed forms.
        list.Clear();
        collection->DestroyReportForms();
    });
    QList<QObject *> reports;
    collection->FillObjectListWithReports(&reports);
    for (QObject *report : reports)
        list.Add(report);
    QString records;
    QString params;
    // A collection whose forms have no reports leaves the list empty. CheckReports then fails and
    // nothing prints, yet the guard still destroys the forms.
    QList<TkoReport *> checked;
    if (!CheckReports(&list, &checked) || !ExtractString(aParams, 1, records) || !ExtractString(aParams, 2, params))
        return;
    // The key comes from the first report alone, through the single-report form of GetReportName.
    PrintReports(GetReportName(aCaller, *checked.first()), checked, records, params);
}

KOLMAR_MODULE_PACKAGE(TkoPrintReports::StaticModuleClass())
