#include "ReportGenerator.h"

#include "ReportData.h"
#include "ReportEngine.h"
#include "ReportError.h"
#include "ReportScript.h"
#include "ReportTemplate.h"

std::unique_ptr<ReportPageCache> reportGenerate(Report &report, ReportData &data, SqlConnection *connection,
                                                ReportScript *script, QString *error, ReportRunControl *control)
{
    const QByteArray original = ReportTemplate::save(report);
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
        if (message.isEmpty())
            message = failure.Message();
    }
    if (script) {
        script->setEngine(nullptr);
        script->setControl(nullptr);
    }
    // the template saved a moment ago loads again
    ReportTemplate::load(original, report);
    if (error)
        *error = message;
    auto pages = engine.takePages();
    pages->documentName = report.documentName;
    pages->page = report.page;
    return pages;
}
