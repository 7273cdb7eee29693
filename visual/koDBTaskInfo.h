#pragma once

#include <QString>
#include <QStringList>

#include <functional>

// Progress of one maintenance run over all tables (recover, reindex, pack), shared between the database
// server, which fills it, and the user interface, which watches it and may set Cancel.
class TkoDBTaskInfo
{
public:
    virtual ~TkoDBTaskInfo() = default;

    QString TableName;       // the table being processed
    bool TableDone = false;  // the current table is finished
    bool Cancel = false;     // set by the user interface: the remaining tables are skipped
    int TableCount = 0;      // tables of the Data database
    int TablesDone = 0;      // tables finished so far
    int RecordCount = 0;     // records of the current table
    int RecordsDone = 0;     // records processed in the current table
    int ErrorCount = 0;      // damaged records found in the current table (recovery)
    int FailedTables = 0;    // tables whose maintenance failed in this run
    QString LastError;       // the message of the last failed table
    QString Notice;          // what became of the current table's rows when it was rebuilt (empty otherwise)
    // Tables the recovery of this run rebuilt with their indexes made anew from the rows: the reindex of the
    // same run (the same task information) leaves them out.
    QStringList IndexesBuilt;

    std::function<void(TkoDBTaskInfo &)> OnChangeEvent;

    // Fires OnChangeEvent; the server lets the application process pending events after each call.
    virtual void Changed()
    {
        if (OnChangeEvent)
            OnChangeEvent(*this);
    }
};
