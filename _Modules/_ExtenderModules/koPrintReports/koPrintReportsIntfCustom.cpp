/*
 * Holds the helpers of the interface unit: the list of handed-over objects that skips freed ones,
 * the keys tying copies to originals, one static record of replaceable hooks filled by the
 * setters, and reads from the [koPrintReports] settings section. Each settings read builds a fresh
 * TkoIniFile for the chosen file name.
 */
#include "koPrintReportsIntfUnit.h"

#include "koPrintReportsHooks.h"

#include <koCustomModule.h>
#include <koIniFile.h>
#include <koReport.h>

#include <ReportRunControl.h>

#include <QCoreApplication>
#include <QDir>

int TkoObjectList::Count() const
{
    // Builds the whole list of living items just to count it, so reports freed meanwhile are not
    // counted.
    return int(Items().size());
}

QList<QObject *> TkoObjectList::Items() const
{
    QList<QObject *> items;
    for (const QPointer<QObject> &item : m_items)
        if (item)
            items.append(item.data());
    return items;
}

namespace {

QString callerName(TkoCustomModule *aCaller)
{
    return aCaller ? aCaller->objectName() : QString();
}

QString ownerName(const QObject *aReport)
{
    return aReport && aReport->parent() ? aReport->parent()->objectName() : QString();
}

} // namespace

QString koReportKey(TkoCustomModule *aCaller, const TkoReport &aReport)
{
    QString owner = ownerName(&aReport);
    // Only the owner name is cut at its first "_": owner "repVyukaTemCelky_1" becomes
    // "repVyukaTemCelky". A missing caller or owner leaves an empty part but keeps both
    // separators.
    const qsizetype cut = owner.indexOf(u'_');
    if (cut >= 0)
        owner.truncate(cut);
    return callerName(aCaller) + u'_' + owner + u'_' + aReport.objectName();
}

QString koReportListKey(TkoCustomModule *aCaller, const QList<QObject *> &aReports, const QString &aReportName)
{
    // value(0) yields null for an empty list, giving an empty owner part; unlike koReportKey the
    // owner name is not cut.
    return callerName(aCaller) + u'_' + ownerName(aReports.value(0)) + u'_' + aReportName;
}

TkoReportHooks &koReportHooks()
{
    // A function-local static, so there is one hook record per process, built on first use.
    static TkoReportHooks hooks;
    return hooks;
}

TkoReportFileChooser koSetReportFileChooser(TkoReportFileChooser aChooser)
{
    // std::exchange stores the new function and returns the old one, which a caller can set back
    // later.
    return std::exchange(koReportHooks().FileChooser, std::move(aChooser));
}

TkoReportPrinterSetup koSetReportPrinterSetup(TkoReportPrinterSetup aSetup)
{
    return std::exchange(koReportHooks().PrinterSetup, std::move(aSetup));
}

TkoReportDesignerRunner koSetReportDesignerRunner(TkoReportDesignerRunner aRunner)
{
    return std::exchange(koReportHooks().DesignerRunner, std::move(aRunner));
}

void koSetPrintReportsSettingsFile(const QString &aFileName)
{
    koReportHooks().SettingsFile = aFileName;
}

namespace {

TkoIniFile settingsFile()
{
    QString fileName = koReportHooks().SettingsFile;
    if (fileName.isEmpty())
        fileName = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("Kolmar.ini"));
    return TkoIniFile(fileName);
}

} // namespace

QString koPrintReportsPdfOwnerPassword()
{
    return settingsFile().ReadString(QStringLiteral("koPrintReports"), QStringLiteral("PDFOwnerPassword"), QString());
}

ReportLimits koPrintReportsLimits()
{
    const TkoIniFile settings = settingsFile();
    ReportLimits limits;
    const auto read = [&](const char *aKey, auto &aValue) {
        const int value = settings.ReadInteger(QStringLiteral("koPrintReports"), QString::fromLatin1(aKey), 0);
        // Missing keys read as 0; a value of 0 or below, such as ReportItems=-5, leaves the engine
        // default.
        if (value > 0)
            aValue = value;
    };
    read("ReportViewRows", limits.viewRows);
    read("ReportViewSeconds", limits.viewSeconds);
    read("ReportLayoutSteps", limits.layoutSteps);
    read("ReportItems", limits.items);
    read("ReportScriptSeconds", limits.scriptSeconds);
    read("ReportScriptMegabytes", limits.scriptMegabytes);
    return limits;
}
