#pragma once

#include "koDataExport.h"
#include "koRowBuffer.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <cstdint>
#include <vector>

// The record source under a DataSet.
//
// A DataSet keeps every row of its table in memory and does all cursor work itself: index order, master-detail
// ranges, filters, Locate, bookmarks, RecNo/RecordCount. A DataProvider only moves rows between that memory and
// the place they live (an SQL table or query, or nothing at all for a MemTable).
//
// Contract (all calls come from the DataSet, on the UI thread):
// - FieldDefs() is asked once per Open, before LoadRows. The order of the list is the order of the values in
//   every row. A field marked `lazy` is not part of the loaded rows: its value is fetched on first access
//   through FetchValue and then cached in the row (an unfetched value costs no memory). Only Memo, Blob and
//   Graphic fields may be lazy, and only when the provider has a key field to fetch them by.
// - KeyField() names the field that identifies a row (the AutoInc "ID" of a declared table), or -1 when rows
//   have no identity (a query without ID). Bookmarks, Refresh keeping the position, Locate by ID and
//   update/delete work through this key; a dataset whose provider has no key field cannot be modified.
//   The default finds a field named "ID" (any case) of an integer type.
// - LoadRows appends every row of the source to a buffer whose width is the number of field defs, filling
//   each value in place (lazy fields: leave the value invalid, it is ignored). Refresh calls it again on an
//   empty buffer. Row order does not matter when an
//   index is chosen; otherwise it is the order the rows are shown in.
// - FetchValue returns the value of one lazy field of the row with the given key (null QVariant when NULL).
//   FetchValues does that for several rows and lazy fields at once (the DataSet asks for the rows around the
//   one needed, with the other small lazy fields already in use, so that a walk or a grid page costs one
//   statement, not one per row and field); the default calls FetchValue per key and field.
// - InsertRow receives the values of a new row (lazy fields included, null when never assigned) and must write
//   back the key and every value the engine set (AutoInc, defaults) into `values`.
// - UpdateRow receives the key, the values before the edit, the values after it and the indexes of the fields
//   that were assigned during the edit (only those need writing; unfetched lazy values in `oldValues` are
//   invalid, and a changed lazy field that was read and found NULL comes as a null QByteArray, so that the
//   provider can tell "read as NULL" from "never read"). It may write back values the engine changed into
//   `newValues`. It raises when no row was hit.
// - DeleteRow deletes the row with the key; it raises when no row was hit.
// - Errors: a provider raises any exception (koDBException from the SQL layer, EDatabaseError, ...). The
//   DataSet lets it propagate after restoring a consistent state: a failed Post leaves the record in edit or
//   insert state with the edited values; a failed Delete leaves the row in place; a failed Open leaves the
//   DataSet closed.
// - IsReadOnly() true makes the DataSet refuse Insert/Append/Edit/Delete with EDatabaseError; InsertRow,
//   UpdateRow and DeleteRow are then never called.
// - IndexDefs() lists the indexes a DataSet may order by (IndexName); none by default.
//
// Values in rows are QVariants of one canonical type per FieldType (see below); NULL is an invalid QVariant()
// (any QVariant whose isNull() is true is accepted from a provider and treated as NULL).

enum class FieldType {
    Unknown,
    String,   // QString, at most Size characters
    Char,     // QString, at most Size characters (fixed-size text of the engine)
    Integer,  // int (32-bit signed)
    AutoInc,  // int, set by the engine on insert
    Word,     // uint (32-bit unsigned, 0..4294967295)
    LargeInt, // qlonglong (results of COUNT and the like)
    Boolean,  // bool; "True"/"False" as text
    Float,    // double; "3,5" as text
    Currency, // qlonglong holding the amount multiplied by 10000 (four decimal places kept exactly)
    Date,     // QDate
    Time,     // QTime
    DateTime, // QDateTime, local time, milliseconds kept
    Memo,     // QByteArray (text as stored)
    Blob,     // QByteArray
    Graphic   // QByteArray (picture file content)
};

// True for the types held as bytes (Memo, Blob, Graphic): the only ones a provider may load lazily.
KODATA_EXPORT bool IsBlobType(FieldType type);

struct FieldDef {
    QString name;
    FieldType type = FieldType::Unknown;
    int size = 0;           // characters of a String/Char field; 0 elsewhere
    bool required = false;  // Post refuses NULL
    bool readOnly = false;  // never written by the user (the engine sets it), e.g. AutoInc
    bool lazy = false;      // fetched by key on first access (Memo/Blob/Graphic only)
};

struct IndexDef {
    QString name;
    QStringList fields;          // leading field first
    bool descending = false;     // whole index
    bool caseInsensitive = false; // text fields compare without case
    bool unique = false;
    bool primary = false;
};

using RowValues = QList<QVariant>;

// The first field named "ID" (any case) of type Integer, AutoInc, Word or LargeInt; -1 when there is none.
KODATA_EXPORT int FindKeyField(const QList<FieldDef> &fields);

class KODATA_EXPORT DataProvider
{
public:
    virtual ~DataProvider();

    virtual QList<FieldDef> FieldDefs() = 0;
    virtual QList<IndexDef> IndexDefs() { return {}; }
    // Default: the first field named "ID" (any case) of type Integer, AutoInc, Word or LargeInt; else -1.
    virtual int KeyField(const QList<FieldDef> &fields) const { return FindKeyField(fields); }
    virtual bool IsReadOnly() const { return false; }

    virtual void LoadRows(RowBuffer &rows) = 0;
    virtual QVariant FetchValue(qint64 key, int field) = 0;
    // values[f][i] is the value of fields[f] for keys[i] (null when that row has none or is gone).
    virtual void FetchValues(const std::vector<qint64> &keys, const std::vector<int> &fields,
                             std::vector<std::vector<QVariant>> &values);
    virtual void InsertRow(RowValues &values) = 0;
    virtual void UpdateRow(qint64 key, const RowValues &oldValues, RowValues &newValues,
                           const QList<int> &changedFields) = 0;
    virtual void DeleteRow(qint64 key) = 0;
};
