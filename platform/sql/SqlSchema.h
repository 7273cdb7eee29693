#pragma once

#include "koSqlExport.h"

#include <QList>
#include <QString>
#include <QStringList>

// Engine-neutral description of a table: the thirteen field kinds tables are declared with.
enum class SqlFieldType {
    Integer,  // 32-bit signed
    String,   // text of at most `size` characters
    AutoInc,  // 32-bit ID assigned by the engine, never reused
    Boolean,
    Binary,   // bytes
    Memo,     // bytes (text or compressed rich text), stored as a blob
    Word,     // 32-bit unsigned, 0..4294967295
    Char,     // text of at most `size` characters (at least one)
    Currency, // fixed point with four decimals
    Real,
    Double,
    DateTime, // with milliseconds
    Graphics  // picture bytes, stored as a blob
};

// True for the kinds whose values are bytes read lazily (memo, binary, picture).
bool isBlobType(SqlFieldType type);

struct SqlFieldSchema
{
    SqlFieldSchema() = default;
    SqlFieldSchema(const QString &name, SqlFieldType type, int size = 0, bool required = false)
        : name(name), type(type), size(size), required(required)
    {
    }

    QString name;
    SqlFieldType type = SqlFieldType::Integer;
    int size = 0;
    int decimals = 0;
    bool required = false;
};

struct SqlIndexSchema
{
    QString name;
    QStringList fields;
    bool primary = false;
    bool unique = false;
    bool ascending = true;
    bool caseSensitive = false;
};

// A declared table: fields and indexes in declaration order. The primary index (declared as "FF$PRIMARY")
// becomes the table's primary key; other index names are prefixed with the table name when created, because
// several tables may declare the same index name.
struct KOSQL_EXPORT TableSchema
{
    QString name;
    QList<SqlFieldSchema> fields;
    QList<SqlIndexSchema> indexes;

    // Case-insensitive lookups; -1 / nullptr when missing.
    int fieldIndex(const QString &fieldName) const;
    const SqlFieldSchema *field(const QString &fieldName) const;
    const SqlIndexSchema *index(const QString &indexName) const;
    const SqlIndexSchema *primaryIndex() const;
    // The AutoInc field (the "ID" of declared tables), or nullptr.
    const SqlFieldSchema *autoIncField() const;
    // Empty when the schema is usable; otherwise a description of the first fault (an index over a field the
    // table lacks, a duplicate field name, no fields).
    QString validate() const;
};
