#pragma once

#include "koReportExport.h"

#include "ReportPipeline.h"

#include <QHash>
#include <QSet>
#include <QPointer>

#include <memory>
#include <optional>

struct Report;
struct ReportView;
class DataSet;
class ReportRunControl;
class SqlConnection;

// The pipelines of one run of a report: its data views read from the connection, and datasets that code
// hands over by pipeline name (bound when the report opens, in the dataset's current order).
//
// Views never write. Their statement is checked to be one SELECT before it runs, it runs with values only as
// bound parameters, and it runs inside a transaction level that is rolled back right after the rows are
// read, so even a function with side effects inside a SELECT leaves nothing behind.
//
// Reading is bounded (ReportLimits: rows of all views together, time of the reading), may be cancelled
// between rows (and, on SQLite, inside a long statement) and fails the run with the reason when the engine
// fails part-way: a report never prints some of the rows as if they were all.
//
// Criteria (UpdateQueryCriteria): the IDs given for a pipeline become "<key> IN (?, ...)" joined to the
// WHERE of every view of that pipeline, before its GROUP BY and ORDER BY. The key is the view's keyField,
// else "ID" of the first table after FROM (qualified by its alias when it has one), so a join that brings two
// ID columns restricts the right one.
class KOREPORT_EXPORT ReportData
{
public:
    ReportData();
    ~ReportData();

    // A dataset fed by code for the pipeline of that name; it takes precedence over a view of the same name.
    void addDataSet(const QString &pipeline, DataSet *dataSet);
    // Restricts the views of the pipeline to the IDs (no value: clears the restriction). An empty list
    // restricts nothing (all rows); this matches the report functions' contract.
    void setCriteria(const QString &pipeline, const std::optional<QList<qint64>> &ids);
    bool hasCriteria(const QString &pipeline) const;
    // The views of the pipeline select no row (their columns stay known) until setCriteria is called for it.
    void setNoRows(const QString &pipeline);
    // The pipeline names of the datasets handed over by code.
    QStringList dataSetNames() const;
    // Whether the first table of the pipeline's view has an "ID" column (the criteria can apply).
    bool viewHasIdField(const Report &report, const QString &pipeline, SqlConnection *connection) const;

    // Reads every view and dataset and links the details to their masters. Throws EReportError with a
    // Czech message naming the view (or the bound reached) on failure. The control (may be null: the
    // default bounds) gives the bounds, shows the progress and cancels.
    void open(const Report &report, SqlConnection *connection, ReportRunControl *control = nullptr);
    void close();

    ReportPipeline *pipeline(const QString &name) const; // without regard to case; null when unknown
    QList<ReportPipeline *> pipelines() const;

    // The statement a view runs with criteria of `idCount` values (for tests and the designer).
    static QString statementWithCriteria(const ReportView &view, int idCount);
    // The statement with the condition added to its WHERE clause (or as one).
    static QString statementWithCondition(const QString &sql, const QString &condition);
    // "ID" of the first table after FROM, qualified by its alias or name; empty when there is no FROM.
    static QString defaultKeyField(const QString &sql);
    static QString firstTable(const QString &sql);

private:
    std::unique_ptr<ReportPipeline> readView(const ReportView &view, SqlConnection *connection, ReportRunControl &control);
    static std::unique_ptr<ReportPipeline> readDataSet(const QString &name, DataSet *dataSet);

    QHash<QString, std::pair<QString, QPointer<DataSet>>> m_dataSets; // by lower-case name
    QHash<QString, QList<qint64>> m_criteria;                 // by lower-case name
    QSet<QString> m_noRows;                                   // lower-case names of pipelines that select nothing
    std::vector<std::unique_ptr<ReportPipeline>> m_pipelines;
    mutable QHash<QString, ReportPipeline *> m_byName; // names found, as spelt (cleared when m_pipelines change)
    qint64 m_rowsRead = 0; // by the views of the current opening
    qint64 m_bytesRead = 0; // what their values hold
};
