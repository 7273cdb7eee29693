#include "koPrintReportsIntfUnit.h"

#include "koPrintReportsHooks.h"

#include <koCustomModule.h>
#include <koIniFile.h>
#include <koReport.h>

#include <QCoreApplication>
#include <QDir>

int TkoObjectList::Count() const
{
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
    const qsizetype cut = owner.indexOf(u'_');
    if (cut >= 0)
        owner.truncate(cut);
    return callerName(aCaller) + u'_' + owner + u'_' + aReport.objectName();
}

QString koReportListKey(TkoCustomModule *aCaller, const QList<QObject *> &aReports, const QString &aReportName)
{
    return callerName(aCaller) + u'_' + ownerName(aReports.value(0)) + u'_' + aReportName;
}

TkoReportHooks &koReportHooks()
{
    static TkoReportHooks hooks;
    return hooks;
}

TkoReportFileChooser koSetReportFileChooser(TkoReportFileChooser aChooser)
{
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

QString koPrintReportsPdfOwnerPassword()
{
    QString fileName = koReportHooks().SettingsFile;
    if (fileName.isEmpty())
        fileName = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("Kolmar.ini"));
    return TkoIniFile(fileName).ReadString(QStringLiteral("koPrintReports"), QStringLiteral("PDFOwnerPassword"),
                                           QString());
}
