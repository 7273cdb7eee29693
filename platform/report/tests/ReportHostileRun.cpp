#include "ReportHostileRun.h"

#include "ReportScript.h"

#include <QFile>

#include <unistd.h>

namespace hostile {

// The process's resident size in megabytes.
double residentMegabytes()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? double(fields[1].toLongLong()) * double(sysconf(_SC_PAGESIZE)) / 1048576.0 : 0;
}

// Loads and generates a template as the report window does: script, views, both passes, under a control
// whose progress samples the process's size.
Outcome generate(const QByteArray &xml, SqlConnection *connection, const ReportLimits &limits,
                 const std::function<void(ReportRunControl &)> &onProgress, std::chrono::milliseconds callLimit)
{
    Outcome outcome;
    Report report;
    if (!ReportTemplate::load(xml, report, &outcome.error))
        return outcome;
    outcome.loaded = true;
    ReportData data;
    ReportScript script(report, data);
    script.setTimeLimit(callLimit);
    ReportRunControl control;
    control.limits = limits;
    const double before = residentMegabytes();
    control.progress = [&](const QString &, qint64) {
        outcome.growth = std::max(outcome.growth, residentMegabytes() - before);
        if (onProgress)
            onProgress(control);
    };
    auto pages = reportGenerate(report, data, connection, &script, &outcome.error, &control);
    outcome.growth = std::max(outcome.growth, residentMegabytes() - before);
    outcome.pages = pages->pages.size();
    return outcome;
}

} // namespace hostile
