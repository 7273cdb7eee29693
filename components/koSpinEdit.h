#pragma once

#include "koCompExport.h"
#include "koFieldEditor.h"

#include <QSpinBox>

// A whole-number spin editor that can also be empty: value := field as variant; field := value; empty is
// null. Delete or Backspace over the whole selected text empties it; stepping from empty starts at 0 (or at the
// lowest value when 0 is out of range).
class KOCOMP_EXPORT TkoSpinEdit : public QSpinBox, public TkoFieldEditor
{
    Q_OBJECT
    Q_INTERFACES(IkoFieldEditor IkoFieldControl TkoFieldEditor)
    Q_PROPERTY(QString FieldName READ FieldName WRITE SetFieldName)
    Q_PROPERTY(bool ReadOnly READ GetReadOnly WRITE SetReadOnly)
    Q_PROPERTY(TkoNextControl *koNextControl READ koNextControl CONSTANT)

public:
    explicit TkoSpinEdit(QWidget *aParent = nullptr);

    bool GetReadOnly() const override { return isReadOnly(); }
    void SetReadOnly(bool aReadOnly) override { setReadOnly(aReadOnly); }

    // The values a person may choose; the lowest one must be above the lowest 32-bit integer.
    void SetValueRange(int aMinimum, int aMaximum);

    bool IsEmpty() const { return value() == minimum(); }
    QVariant EditValue() const override;
    void SetEditValue(const QVariant &aValue) override;

protected:
    void keyPressEvent(QKeyEvent *aEvent) override;
    void stepBy(int aSteps) override;
};
