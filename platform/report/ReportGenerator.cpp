/*
 * Runs one generation: the report template is copied, the script is bound to the engine and
 * started, the data is opened and laid out, then the copy replaces whatever the run changed before
 * the pages are returned.
 */
#include "ReportGenerator.h"

#include "ReportData.h"
#include "ReportEngine.h"
#include "ReportError.h"
#include "ReportScript.h"
#include "koReportResStr.h"

#include <new>

std::unique_ptr<ReportPageCache> reportGenerate(Report &report, ReportData &data, SqlConnection *connection,
                                                ReportScript *script, QString *error, ReportRunControl *control)
{
    // Taken before the engine and the script can change the report.
    Report original = reportCopy(report);
    ReportEngine engine(report, data);
    engine.setControl(control);
    QString message;
    try {
        if (script) {
            script->setEngine(&engine);
            script->setControl(control);
            engine.setEventSink(script);
            script->start();
        }
        data.open(report, connection, control);
        engine.generate(&message);
        if (script)
            script->finish();
    } catch (const koException &failure) {
        // A message the engine already set wins over the exception's own text.
        if (message.isEmpty())
            message = failure.Message();
    } catch (const std::bad_alloc &) {
        if (message.isEmpty())
            message = QString::fromUtf8(_STR_ReportOutOfMemory);
    }
    if (script) {
        script->setEngine(nullptr);
        script->setControl(nullptr);
    }
    // the report as it was before the run
    report = std::move(original);
    if (error)
        *error = message;
    // Pages made before a failure are returned too.
    auto pages = engine.takePages();
    pages->documentName = report.documentName;
    pages->page = report.page;
    return pages;
}
