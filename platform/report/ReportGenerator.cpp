#include "ReportGenerator.h"

#include "ReportData.h"
#include "ReportEngine.h"
#include "ReportError.h"
#include "ReportScript.h"

std::unique_ptr<ReportPageCache> reportGenerate(Report &report, ReportData &data, SqlConnection *connection,
                                                ReportScript *script, QString *error)
{
    ReportEngine engine(report, data);
    QString message;
    try {
        if (script) {
            script->setEngine(&engine);
            engine.setEventSink(script);
            script->start();
        }
        data.open(report, connection);
        engine.generate(&message);
        if (script)
            script->finish();
    } catch (const koException &failure) {
        if (message.isEmpty())
            message = failure.Message();
    }
    if (script)
        script->setEngine(nullptr);
    if (error)
        *error = message;
    auto pages = engine.takePages();
    pages->documentName = report.documentName;
    pages->page = report.page;
    return pages;
}
