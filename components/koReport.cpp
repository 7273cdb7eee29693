/*
 * Holds a report template, the datasets code feeds it and a weak link to its connection, and runs
 * generation through reportGenerate. Generate pairs a ReportScript on the stack with the run
 * control. Cancel reaches the run only while the atomic pointer that Generate sets and clears is
 * non-null.
 */
#include "koReport.h"

#include "ReportEngine.h"
#include "ReportGenerator.h"
#include "ReportScript.h"
#include "ReportTemplate.h"
#include "SqlConnection.h"
#include "koReportInfo.h"

TkoReport::TkoReport(QObject *aOwner) : QObject(aOwner), m_data(std::make_unique<ReportData>())
{
}

TkoReport::~TkoReport()
{
    // Clears the global reference so that it does not point at a destroyed report.
    if (gReportInfo.Report == this)
        gReportInfo.Report = nullptr;
}

bool TkoReport::LoadFromFile(const QString &aFileName, QString *aError)
{
    return ReportTemplate::loadFile(aFileName, m_report, aError);
}

void TkoReport::SetDatabaseMapper(SqlConnection *aConnection)
{
    m_connection = aConnection;
}

SqlConnection *TkoReport::DatabaseMapper() const
{
    // The QPointer becomes null when the connection is destroyed, and qobject_cast gives null for
    // an object that is not a SqlConnection.
    return qobject_cast<SqlConnection *>(m_connection.data());
}

void TkoReport::AddDataSet(const QString &aPipeline, DataSet *aDataSet)
{
    m_data->addDataSet(aPipeline, aDataSet);
}

std::unique_ptr<ReportPageCache> TkoReport::Generate(QString *aError)
{
    ReportScript script(m_report, *m_data);
    // The run control is started before the pointer is set, so a Cancel that sees the pointer acts
    // on this run.
    m_control.start();
    m_running = &script;
    auto pages = reportGenerate(m_report, *m_data, DatabaseMapper(), &script, aError, &m_control);
    m_running = nullptr;
    return pages;
}

void TkoReport::Cancel()
{
    // Only cancels while a generation is marked as running.
    if (m_running.load())
        m_control.cancel();
}
