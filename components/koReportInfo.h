#pragma once

#include "koCompExport.h"

#include <QPointer>
#include <QStringList>

#include <optional>

class TkoReport;

// What the print call hands the report it prints: the report, the IDs of the records to print and the
// report parameters, both set from semicolon texts. Both lists are absent until set.
class KOCOMP_EXPORT TkoReportInfo
{
public:
    QPointer<TkoReport> Report;

    void SetRecords(const QString &aText);
    void SetParams(const QString &aText);
    const std::optional<QStringList> &Records() const { return m_records; }
    const std::optional<QStringList> &Params() const { return m_params; }
    // Back to the state at start: no report, no lists.
    void Clear();

private:
    std::optional<QStringList> m_records;
    std::optional<QStringList> m_params;
};

// The one instance of the process (it lives in koComp).
extern KOCOMP_EXPORT TkoReportInfo gReportInfo;
