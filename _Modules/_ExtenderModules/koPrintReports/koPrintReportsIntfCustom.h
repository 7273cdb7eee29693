#pragma once

// The print reports module's own declarations of its interface unit (included at the end of
// koPrintReportsIntfUnit.h): the list of reports handed to PrintReports, and the replaceable functions through
// which the report window asks for files, a printer and the designer, so that tests and unattended runs
// answer them without a person.

#include "koPrintReportsIntfUnit.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

class QPrinter;
class QWidget;
class TkoReport;

// The objects handed to PrintReports, in order; the list does not own them (a report freed meanwhile drops
// out of it).
class KOPRINTREPORTS_INTF TkoObjectList : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    void Add(QObject *aObject) { m_items.append(aObject); }
    void Clear() { m_items.clear(); }
    int Count() const;
    // The living items in their order.
    QList<QObject *> Items() const;

private:
    QList<QPointer<QObject>> m_items;
};

// The report keys that tie the users' copies to an original report.
// One report: the caller module's name, "_", the name of the report's owner (its report form) cut before its
// first "_", "_", the report's name (koVyuka + repVyukaTemCelky_1 + repTemCelek: koVyuka_repVyukaTemCelky_repTemCelek).
KOPRINTREPORTS_INTF QString koReportKey(TkoCustomModule *aCaller, const TkoReport &aReport);
// A list of reports: the caller module's name, "_", the whole name of the first report's owner, "_", the
// report name the caller gives.
KOPRINTREPORTS_INTF QString koReportListKey(TkoCustomModule *aCaller, const QList<QObject *> &aReports,
                                            const QString &aReportName);

// A file for the report window: aSave asks for a file to write (the caller has the dialog confirm an
// overwrite), else for an existing file to read. Gives the file name, empty when cancelled.
using TkoReportFileChooser = std::function<QString(QWidget *aParent, bool aSave, const QString &aFilter,
                                                   const QString &aDefaultSuffix, const QString &aFileName)>;
// The printer setup before printing (the print dialog by default); false cancels the print.
using TkoReportPrinterSetup = std::function<bool(QWidget *aParent, QPrinter &aPrinter)>;
// The report designer, run modally on the report of a copy; the copy is saved afterwards in every case. By
// default the designer of the report-designer library.
using TkoReportDesignerRunner = std::function<void(QWidget *aParent, TkoReport &aReport)>;

// Each setter replaces the function and gives the previous one back; none restores the default.
KOPRINTREPORTS_INTF TkoReportFileChooser koSetReportFileChooser(TkoReportFileChooser aChooser);
KOPRINTREPORTS_INTF TkoReportPrinterSetup koSetReportPrinterSetup(TkoReportPrinterSetup aSetup);
KOPRINTREPORTS_INTF TkoReportDesignerRunner koSetReportDesignerRunner(TkoReportDesignerRunner aRunner);

// The installation's settings file whose section [koPrintReports] gives the owner password of the PDF files
// the window writes (PDFOwnerPassword; without it the files are not encrypted). Kolmar.ini of the program
// folder unless set.
KOPRINTREPORTS_INTF void koSetPrintReportsSettingsFile(const QString &aFileName);
KOPRINTREPORTS_INTF QString koPrintReportsPdfOwnerPassword();
struct ReportLimits;
// The bounds of the reports' runs from the same section (ReportViewRows, ReportViewSeconds, ReportLayoutSteps,
// ReportItems, ReportScriptSeconds, ReportScriptMegabytes); what is missing or not a positive number keeps
// the engine's default.
KOPRINTREPORTS_INTF ReportLimits koPrintReportsLimits();
