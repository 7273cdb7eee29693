#pragma once

#include "koCompExport.h"
#include "koFieldEditor.h"

#include <QPlainTextEdit>

// A multi-line text editor of a field, with a vertical scroll bar: its lines := field as string (line breaks
// of either kind); field := the lines joined with line feeds (an empty memo makes the field null).
class KOCOMP_EXPORT TkoMemo : public QPlainTextEdit, public TkoFieldEditor
{
    Q_OBJECT
    Q_INTERFACES(IkoFieldEditor IkoFieldControl TkoFieldEditor)
    Q_PROPERTY(QString FieldName READ FieldName WRITE SetFieldName)
    Q_PROPERTY(bool ReadOnly READ GetReadOnly WRITE SetReadOnly)
    Q_PROPERTY(TkoNextControl *koNextControl READ koNextControl CONSTANT)

public:
    explicit TkoMemo(QWidget *aParent = nullptr);

    bool GetReadOnly() const override { return isReadOnly(); }
    void SetReadOnly(bool aReadOnly) override { setReadOnly(aReadOnly); }

    QVariant EditValue() const override;
    void SetEditValue(const QVariant &aValue) override;

protected:
    void LoadField(const Field &aField) override;
    void SaveField(Field &aField) override;
};
