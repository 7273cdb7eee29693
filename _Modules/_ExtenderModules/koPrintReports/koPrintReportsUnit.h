#pragma once

#include <koCallArgs.h>
#include <koModuleKinds.h>

#include <QList>

class TkoReport;

// The print reports module: prints, previews and exports the reports of other modules, and keeps the users'
// named copies of those reports (table prSznCustRep), tied to the original by a report key.
class TkoPrintReports : public TkoExtenderModule
{
    Q_OBJECT

public:
    TkoPrintReports();
    ~TkoPrintReports() override;
    static const TkoModuleClass &StaticModuleClass();

    void koPrintReportsPrintReportExecute(TkoCustomModule *aCaller, const TkoArgs &aParams);
    void koPrintReportsPrintReportsExecute(TkoCustomModule *aCaller, const TkoArgs &aParams);
    void koPrintReportsPreviewReportExecute(TkoCustomModule *aCaller, const TkoArgs &aParams);
    void koPrintReportsExportToXLSFileExecute(TkoCustomModule *aCaller, const TkoArgs &aParams);
    void koPrintReportsExportToPDFFileExecute(TkoCustomModule *aCaller, const TkoArgs &aParams);
    void koPrintReportsPrintReportCollectionExecute(TkoCustomModule *aCaller, const TkoArgs &aParams);

    // The key of one report: caller's name, "_", the report form's name cut before its first "_", "_", the
    // report's name.
    static QString GetReportName(TkoCustomModule *aCaller, const TkoReport &aReport);
    // The key of a list: caller's name, "_", the whole name of the first report's form, "_", aReportName.
    static QString GetReportName(TkoCustomModule *aCaller, const QList<QObject *> &aReports,
                                 const QString &aReportName);
    // The list exists, holds at least one item and only reports; gives them.
    static bool CheckReports(QObject *aList, QList<TkoReport *> *aReports = nullptr);
};

// The module object while it exists.
extern TkoPrintReports *koPrintReports;
