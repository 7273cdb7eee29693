#pragma once

#include "koDataExport.h"
#include "koDataProvider.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QVariant>

class DataSet;

// One column of a dataset, reading and writing the current record. Values are converted as the original
// platform does: numbers as Czech text ("3,5"), Booleans as "True"/"False", NULL as "" / 0 / false.
// Writing needs the dataset in edit or insert state; text is cut to the field's size.
class KODATA_EXPORT Field
{
public:
    Field(DataSet *dataSet, int index, const FieldDef &def);

    DataSet *GetDataSet() const { return m_dataSet; }
    int Index() const { return m_index; }
    const QString &FieldName() const { return m_def.name; }
    FieldType DataType() const { return m_def.type; }
    int Size() const { return m_def.size; }
    bool IsBlob() const { return IsBlobType(m_def.type); }

    bool Required() const { return m_required; }
    void SetRequired(bool required) { m_required = required; }
    bool ReadOnly() const { return m_readOnly; }
    void SetReadOnly(bool readOnly) { m_readOnly = readOnly; }
    bool Visible() const { return m_visible; }
    void SetVisible(bool visible) { m_visible = visible; }
    QString DisplayLabel() const { return m_displayLabel.isEmpty() ? m_def.name : m_displayLabel; }
    void SetDisplayLabel(const QString &label) { m_displayLabel = label; }

    bool IsNull() const;
    void Clear();

    // The value in user-facing form: canonical types of koDataProvider.h, Currency as double.
    QVariant Value() const;
    void SetValue(const QVariant &value);
    QVariant AsVariant() const { return Value(); }
    void SetAsVariant(const QVariant &value) { SetValue(value); }

    QString AsString() const;
    void SetAsString(const QString &value);
    QString DisplayText() const { return AsString(); }
    int AsInteger() const;
    void SetAsInteger(int value);
    qint64 AsLargeInt() const;
    void SetAsLargeInt(qint64 value);
    double AsFloat() const;
    void SetAsFloat(double value);
    double AsCurrency() const { return AsFloat(); }
    void SetAsCurrency(double value) { SetAsFloat(value); }
    bool AsBoolean() const;
    void SetAsBoolean(bool value);
    QDateTime AsDateTime() const;
    void SetAsDateTime(const QDateTime &value);
    QByteArray AsBytes() const;
    void SetAsBytes(const QByteArray &value);

private:
    friend class DataSet;
    const QVariant &Raw() const;
    void Redefine(int index, const FieldDef &def);

    DataSet *m_dataSet;
    int m_index;
    FieldDef m_def;
    bool m_required;
    bool m_readOnly;
    bool m_visible = true;
    QString m_displayLabel;
};
