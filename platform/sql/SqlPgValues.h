#pragma once

#include "SqlSchema.h"

#include "koDataProvider.h"

#include <QVariant>

class SqlDialect;

// PostgreSQL's values as SqlPgClient reads them, from the text form of a result and from the binary form
// (binary results, COPY in binary format). Both forms give the same values: the common kinds are decoded
// directly, and the rare forms of the others (dates before year 1 or after 9999, fractions of a second finer
// than milliseconds, infinities, numeric) are written out as the text the server would have sent and read
// as that text.
namespace SqlPgValues {

// Type numbers of the PostgreSQL catalogue.
enum : unsigned { BoolOid = 16, ByteaOid = 17, NameOid = 19, Int8Oid = 20, Int2Oid = 21, Int4Oid = 23,
                  TextOid = 25, OidOid = 26, Float4Oid = 700, Float8Oid = 701, BpcharOid = 1042, VarcharOid = 1043,
                  DateOid = 1082, TimeOid = 1083, TimestampOid = 1114, TimestampTzOid = 1184, NumericOid = 1700 };

// The dataset type of a result column of type `oid`; `size` gets the declared length of a character column
// (from the column's type modifier, PQfmod).
FieldType columnType(unsigned oid, int modifier, int &size);
// A value of a result column of dataset type `type` (columnType) in text form.
QVariant fromText(FieldType type, const char *text, int length);
// True for the types whose binary values fromBinary reads.
bool binaryReadable(unsigned oid);
// fromText(columnType(oid), ...) of the text the server sends for the binary value `data`. `floatDigits` is
// the session's extra_float_digits, which shapes the text of reals.
QVariant fromBinary(unsigned oid, const char *data, int length, int floatDigits);
// The value of a table column read in binary form for a field of kind `type`, the column cast as
// SqlPgDialect::readColumnSql does: what dialect.fromDb gives for the column's text. False when the value
// does not have the size of that type.
bool fromTableBinary(const SqlDialect &dialect, SqlFieldType type, const char *data, int length, int floatDigits,
                     QVariant &out);

} // namespace SqlPgValues
