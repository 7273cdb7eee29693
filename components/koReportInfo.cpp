/*
 * Holds the single gReportInfo instance; each setter replaces its list whole, and Clear makes both
 * lists absent again.
 */
#include "koReportInfo.h"

#include "koReport.h"
#include "koUtils.h"

TkoReportInfo gReportInfo;

void TkoReportInfo::SetRecords(const QString &aText)
{
    m_records = StringToList(aText);
}

void TkoReportInfo::SetParams(const QString &aText)
{
    m_params = StringToList(aText);
}

void TkoReportInfo::Clear()
{
    Report = nullptr;
    m_records.reset();
    m_params.reset();
}
