#pragma once

#include "koCompExport.h"

#include "ReportData.h"
#include "ReportModel.h"
#include "ReportPageCache.h"
#include "ReportRunControl.h"

#include <QObject>
#include <QPointer>

#include <atomic>
#include <memory>

class ReportScript;
class SqlConnection;
class DataSet;

// The report component every report form holds: a report template with its data views, the connection its
// views read (the database mapper) and the datasets code hands it. Generate runs the report: its script
// (with the system's report functions), the views, both passes.
class KOCOMP_EXPORT TkoReport : public QObject
{
    Q_OBJECT

public:
    explicit TkoReport(QObject *aOwner = nullptr);
    ~TkoReport() override;

    Report &Template() { return m_report; }
    const Report &Template() const { return m_report; }
    // Loads a template (a file or a Qt resource path); false with the message.
    bool LoadFromFile(const QString &aFileName, QString *aError = nullptr);

    // The connection of the data views (not owned; forgotten when it goes away).
    void SetDatabaseMapper(SqlConnection *aConnection);
    SqlConnection *DatabaseMapper() const;
    // A dataset fed by code for the pipeline of that name (not owned).
    void AddDataSet(const QString &aPipeline, DataSet *aDataSet);
    ReportData &Data() { return *m_data; }

    // Generates the pages; on an error the pages made so far come back and the message goes to aError.
    std::unique_ptr<ReportPageCache> Generate(QString *aError = nullptr);
    // Asked from any thread (a cancel button's handler, a watchdog): the running generation stops at the next
    // row with a message; nothing happens when none runs.
    void Cancel();
    // The bounds of every run, and what a run calls to show its progress (at most every tenth of a second,
    // between rows and bands: a window processes its events there, so that its Cancel is reached).
    ReportLimits &Limits() { return m_control.limits; }
    void SetProgress(std::function<void(const QString &aStage, qint64 aDone)> aProgress) { m_control.progress = std::move(aProgress); }
    bool Generating() const { return m_running.load() != nullptr; }

private:
    Report m_report;
    std::unique_ptr<ReportData> m_data;
    QPointer<QObject> m_connection;
    std::atomic<ReportScript *> m_running = nullptr;
    ReportRunControl m_control;
};
