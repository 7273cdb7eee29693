#pragma once

#include "koDataExport.h"
#include "koDataProvider.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVariant>

class QCollator;

// Conversions between the canonical values held in rows (see koDataProvider.h) and the forms the system reads
// and writes: Czech number text ("3,5"), "True"/"False", Czech dates, currency with four exact decimals.
namespace DataValue {

// Converts any value to the canonical form of the type; a string is truncated to `size` characters when size > 0.
// Raises EDatabaseError naming the field when the value does not fit (bad text, out of range).
QVariant ToCanonical(FieldType type, const QVariant &value, int size, const QString &fieldName);

// The text of a canonical value as the original platform shows it; "" for NULL.
QString ToText(FieldType type, const QVariant &value);

// A canonical value as the user-facing variant: Currency as double, everything else unchanged.
QVariant ToVariant(FieldType type, const QVariant &value);

// Orders two canonical values of one type: NULL before every value, two NULLs equal. Text compares code point
// by code point (filters, equality).
int Compare(FieldType type, const QVariant &a, const QVariant &b, bool caseInsensitive);

// Index order: as Compare, but String and Char values follow the Czech collation ("Bára" before "Božena",
// "Čech" after "Cibulka", "Chalupa" after "Hrubý"). A case-insensitive index compares with the collator's case
// sensitivity off, so "novák" and "Novák" are one key; accents still count. Two texts are one key exactly when
// they are equal as Compare (and Locate) takes them, with or without case.
int CompareInIndex(FieldType type, const QVariant &a, const QVariant &b, bool caseInsensitive);
// The collator of index order, one per thread and case sensitivity, for whatever must sort as an index does.
KODATA_EXPORT const QCollator &IndexCollator(bool caseInsensitive);
inline bool IsCollated(FieldType type) { return type == FieldType::String || type == FieldType::Char; }

// Inside a dataset NULL is always the invalid QVariant (typed nulls from providers are replaced on arrival),
// so one type look-up tells NULL apart.
inline bool IsNull(const QVariant &value) { return !value.isValid(); }
// QVariant::typeId without its out-of-line call: it is asked for every value compared, sorted or read.
inline int TypeId(const QVariant &value) { return value.data_ptr().typeId(); }
// Replaces the typed NULLs a provider may give by the invalid QVariant.
void NormalizeNulls(RowValues &values);
void NormalizeNulls(QVariant *values, qsizetype count);

qint64 ToInt64(const QVariant &value);
double ToDouble(const QVariant &value);
bool ToBool(const QVariant &value);

// The names of a list such as "GroupID; ID": split at semicolons, trimmed, empty ones dropped.
KODATA_EXPORT QStringList SplitNames(const QString &names);

KODATA_EXPORT QString FloatToText(double value);
KODATA_EXPORT bool TextToFloat(const QString &text, double &value);
KODATA_EXPORT QString CurrencyToText(qint64 scaled);
KODATA_EXPORT bool TextToCurrency(const QString &text, qint64 &scaled);
QString DateTimeToText(const QDateTime &value);
bool TextToDateTime(const QString &text, QDateTime &value);

} // namespace DataValue
