/*
 * Reads the current record's value at m_index through the dataset and writes through SetValue.
 * SetValue checks the edit state and read-only before it stores the value converted by
 * DataValue::ToCanonical to the field's canonical type. Typed getters convert from that stored
 * form, and every typed setter funnels into SetValue.
 */
#include "koDataField.h"

#include "koDataError.h"
#include "koDataResStr.h"
#include "koDataSet.h"
#include "koDataValue.h"

#include <limits>

Field::Field(DataSet *dataSet, int index, const FieldDef &def)
    : m_dataSet(dataSet), m_index(index), m_def(def), m_required(def.required), m_readOnly(def.readOnly)
{
}

// Reuses the field for a reopened dataset: flags set in code stay unless the definition itself changed them.
void Field::Redefine(int index, const FieldDef &def)
{
    // Example: the definition keeps required false while code set it true, so the override
    // survives.
    if (def.required != m_def.required)
        m_required = def.required;
    if (def.readOnly != m_def.readOnly)
        m_readOnly = def.readOnly;
    m_index = index;
    m_def = def;
}

const QVariant &Field::Raw() const
{
    return m_dataSet->CurrentValue(m_index);
}

bool Field::IsNull() const
{
    return DataValue::IsNull(Raw());
}

void Field::Clear()
{
    SetValue(QVariant());
}

QVariant Field::Value() const
{
    return DataValue::ToVariant(m_def.type, Raw());
}

void Field::SetValue(const QVariant &value)
{
    m_dataSet->CheckEditing();
    // The message names the field; it is raised after CheckEditing, so the state check comes
    // first.
    if (m_readOnly)
        DatabaseError(QString::fromUtf8(_STR_FieldReadOnly).arg(m_def.name));
    m_dataSet->SetCurrentValue(m_index, DataValue::ToCanonical(m_def.type, value, m_def.size, m_def.name));
}

QString Field::AsString() const
{
    return DataValue::ToText(m_def.type, Raw());
}

void Field::SetAsString(const QString &value)
{
    const bool text = m_def.type == FieldType::String || m_def.type == FieldType::Char || IsBlob();
    // Empty text clears a non-text field to NULL; String, Char and blob fields store the empty
    // string instead.
    if (value.isEmpty() && !text) {
        SetValue(QVariant());
        return;
    }
    SetValue(QVariant(value));
}

qint64 Field::AsLargeInt() const
{
    const QVariant &raw = Raw();
    switch (m_def.type) {
    case FieldType::Integer:
    case FieldType::AutoInc:
    case FieldType::Word:
    case FieldType::LargeInt:
        return DataValue::ToInt64(raw);
    default:
        break;
    }
    // Non-integer types give 0 for NULL.
    if (DataValue::IsNull(raw))
        return 0;
    if (m_def.type == FieldType::Currency)
        return (DataValue::ToInt64(raw) + (DataValue::ToInt64(raw) >= 0 ? 5000 : -5000)) / 10000;
    return DataValue::ToCanonical(FieldType::LargeInt, raw, 0, m_def.name).toLongLong();
}

int Field::AsInteger() const
{
    const qint64 value = AsLargeInt();
    // Raises instead of truncating a value outside int, such as 3000000000.
    if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max())
        DatabaseError(QString::fromUtf8(_STR_ValueOutOfRange).arg(QString::number(value), m_def.name));
    return int(value);
}

void Field::SetAsInteger(int value)
{
    SetValue(QVariant(value));
}

void Field::SetAsLargeInt(qint64 value)
{
    SetValue(QVariant(qlonglong(value)));
}

double Field::AsFloat() const
{
    const QVariant &raw = Raw();
    if (m_def.type == FieldType::Float)
        return DataValue::ToDouble(raw);
    if (DataValue::IsNull(raw))
        return 0.0;
    if (m_def.type == FieldType::Currency)
        return double(DataValue::ToInt64(raw)) / 10000.0;
    return DataValue::ToCanonical(FieldType::Float, raw, 0, m_def.name).toDouble();
}

void Field::SetAsFloat(double value)
{
    SetValue(QVariant(value));
}

bool Field::AsBoolean() const
{
    const QVariant &raw = Raw();
    if (m_def.type == FieldType::Boolean)
        return DataValue::ToBool(raw);
    if (DataValue::IsNull(raw))
        return false;
    return DataValue::ToCanonical(FieldType::Boolean, raw, 0, m_def.name).toBool();
}

void Field::SetAsBoolean(bool value)
{
    SetValue(QVariant(value));
}

QDateTime Field::AsDateTime() const
{
    const QVariant &raw = Raw();
    if (DataValue::IsNull(raw))
        return QDateTime();
    return DataValue::ToCanonical(FieldType::DateTime, raw, 0, m_def.name).toDateTime();
}

void Field::SetAsDateTime(const QDateTime &value)
{
    // An invalid QDateTime is stored as NULL.
    SetValue(value.isValid() ? QVariant(value) : QVariant());
}

QByteArray Field::AsBytes() const
{
    const QVariant &raw = Raw();
    if (DataValue::IsNull(raw))
        return QByteArray();
    if (IsBlob())
        return raw.toByteArray();
    // Non-blob fields give the UTF-8 bytes of their text form.
    return AsString().toUtf8();
}

void Field::SetAsBytes(const QByteArray &value)
{
    if (IsBlob()) {
        // A null array clears the field to NULL; an empty non-null array is stored as empty bytes.
        SetValue(value.isNull() ? QVariant() : QVariant(value));
        return;
    }
    // Decodes the bytes as UTF-8 and calls SetValue directly, so SetAsString's empty-text-to-NULL
    // rule does not apply here.
    SetValue(QVariant(QString::fromUtf8(value)));
}
