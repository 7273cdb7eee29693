#pragma once

#include "ReportData.h"
#include "ReportGenerator.h"
#include "ReportModel.h"
#include "ReportRunControl.h"
#include "ReportTemplate.h"

#include <algorithm>
#include <chrono>
#include <functional>

class SqlConnection;

// Runs hostile templates as the report window runs them, noting how much the process grew.
namespace hostile {

// The process's resident size in megabytes.
double residentMegabytes();

struct Outcome
{
    bool loaded = false;
    QString error;
    size_t pages = 0;
    double growth = 0; // the largest growth of the process seen during the run, MB
};

// Loads and generates a template as the report window does: script (each call limited to callLimit), views,
// both passes, under a control whose progress samples the process's size.
Outcome generate(const QByteArray &xml, SqlConnection *connection, const ReportLimits &limits = {},
                 const std::function<void(ReportRunControl &)> &onProgress = {},
                 std::chrono::milliseconds callLimit = std::chrono::seconds(10));

inline QByteArray tpl(const QByteArray &views, const QByteArray &body, const QByteArray &script = {})
{
    return "<report version=\"2\" documentName=\"Test\">" + views
         + (script.isEmpty() ? QByteArray() : "<script>" + script + "</script>") + body + "</report>";
}

inline QByteArray view(const char *pipeline, const char *sql)
{
    return QByteArray("<view name=\"Query_") + pipeline + "\" pipeline=\"" + pipeline + "\"><sql>" + sql + "</sql></view>";
}

inline const char kRowsBody[] = R"(<body pipeline="radky"><band kind="detail" height="5">
    <dbText name="txtX" field="x" width="30" height="5"/></band></body>)";

} // namespace hostile
