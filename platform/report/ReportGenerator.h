#pragma once

#include "koReportExport.h"

#include "ReportPageCache.h"

#include <memory>

class ReportData;
class ReportRunControl;
class ReportScript;
class SqlConnection;

// One print run of a report: the script's GlobalOnCreate (which may restrict the views and ask the user
// something, once), the data views read, both layout passes, GlobalOnDestroy. On an error the pages made
// so far are returned with the message in `error` (empty on success); the script, data and control may be
// null. Whatever the script changed in the report's model is put back afterwards, so that the next run of
// the same report starts from its template again.
KOREPORT_EXPORT std::unique_ptr<ReportPageCache> reportGenerate(Report &report, ReportData &data, SqlConnection *connection,
                                                                ReportScript *script, QString *error = nullptr,
                                                                ReportRunControl *control = nullptr);
