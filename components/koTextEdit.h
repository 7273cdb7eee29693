#pragma once

#include "koCompExport.h"
#include "koFieldEditor.h"

#include <QLineEdit>

// A one-line text editor of a field: text := field as string; field := text (an empty text makes it null).
class KOCOMP_EXPORT TkoTextEdit : public QLineEdit, public TkoFieldEditor
{
    Q_OBJECT
    Q_INTERFACES(IkoFieldEditor IkoFieldControl TkoFieldEditor)
    Q_PROPERTY(QString FieldName READ FieldName WRITE SetFieldName)
    Q_PROPERTY(bool ReadOnly READ GetReadOnly WRITE SetReadOnly)
    Q_PROPERTY(TkoNextControl *koNextControl READ koNextControl CONSTANT)

public:
    explicit TkoTextEdit(QWidget *aParent = nullptr);

    bool GetReadOnly() const override { return isReadOnly(); }
    void SetReadOnly(bool aReadOnly) override { setReadOnly(aReadOnly); }

    QVariant EditValue() const override;
    void SetEditValue(const QVariant &aValue) override;

protected:
    void LoadField(const Field &aField) override;
    void SaveField(Field &aField) override;
};
