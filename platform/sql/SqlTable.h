#pragma once

#include "koSqlExport.h"
#include "SqlConnection.h"
#include "SqlSchema.h"

#include "koDataSet.h"
#include "koDataSrc.h"

#include <QPointer>

// The dataset field type of an engine field kind, kind by kind (reals and doubles are both Float; binary
// is Blob; an unknown value gives Unknown).
KOSQL_EXPORT FieldType dataFieldType(SqlFieldType type);

// A live declared table: a DataSet whose rows come from one table of the connection.
// - Index order: IndexDefs are the declared indexes (SetIndexName chooses one); master ranges work through
//   the DataSet's SetMasterSource/SetMasterFields over the chosen index.
// - Memo, binary and picture fields are read only when a value is first asked for (by the row's AutoInc key).
// - Edits are written back by the key. An update checks the original values of the changed fields (memos
//   and blobs by their bytes as read), so a row that another user changed or deleted meanwhile is not
//   overwritten: the update (or a delete of a vanished
//   row) raises koDBRecordChanged _STR_RecordChanged ("Záznam byl změněn nebo smazán jiným uživatelem.").
// - Texts are cut to the declared size before they are written.
// The connection is not owned. When it is destroyed first, the table is closed and forgets it; opening it
// again raises koDBException _STR_NotConnected.
class KOSQL_EXPORT SqlTable : public DataSet, public SqlDataSetLink
{
    Q_OBJECT
public:
    // `schema` describes the table as declared; it must exist in the database.
    SqlTable(SqlConnection *connection, const TableSchema &schema, bool readOnly = false, QObject *parent = nullptr);
    ~SqlTable() override;

    SqlConnection *connection() const { return m_connection; }
    const TableSchema &schema() const { return m_schema; }
    QString TableName() const { return m_schema.name; }

    void detachFromConnection() override;
    void connectionReopened() override;

    // Holding only the master's range: the table holds only the rows whose leading fields of its index equal
    // the master's `masterFields` of its current record (none while the master shows no record), read by the
    // engine through the index, in its order, when the table opens or refreshes and whenever the master moves
    // to another record, instead of every row of the table. The visible rows are those of the master-detail
    // link as before; what grows with the whole table is no longer read. Given before the table opens and
    // before SetMasterSource, so that the rows follow the master before the dataset's range does; `master`
    // null holds every row again.
    void SetMasterRangeOnly(DataSource *master, const QString &masterFields);

protected:
    // Asked before every open; false makes the open a silent no-op.
    virtual bool MayOpen() const { return true; }

private:
    friend class SqlTableProvider;
    // Reads the rows of the master's new record when it moved to another one.
    void followRangeMaster();
    // The master's link values as bound values of this table's leading index fields; false when the master
    // shows no record (closed, empty or inserting).
    bool rangeValues(QVariantList &values) const;
    // The leading fields of the chosen index that the master's fields give values to.
    QList<int> rangeFields() const;

    QPointer<SqlConnection> m_connection;
    TableSchema m_schema;
    QPointer<DataSource> m_rangeMaster;
    QString m_rangeMasterFields;
    QMetaObject::Connection m_rangeConnections[4];
    // The range the rows held were read for (empty list and m_rangeLoadedEmpty: none; no rows held).
    QVariantList m_rangeLoaded;
    bool m_rangeLoadedEmpty = false;
};

// The table class the database layer hands out. Opening it (Open, SetActive(true)) is silently ignored while
// OpenAllowed is false; closing and everything else always work. The database layer sets OpenAllowed, opens
// the table and clears it again, so a module can close a table it was given but never reopen it.
class KOSQL_EXPORT TkonxTable : public SqlTable
{
    Q_OBJECT
public:
    using SqlTable::SqlTable;

    bool OpenAllowed = false;

    void SetActive(bool active) override;

protected:
    bool MayOpen() const override { return OpenAllowed; }
};
