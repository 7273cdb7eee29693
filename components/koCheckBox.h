#pragma once

#include "koCompExport.h"
#include "koFieldEditor.h"

#include <QCheckBox>

// A check box of a Boolean field: checked := field as boolean (null is unchecked); field := checked.
// ReadOnly is switched only while ReadOnlyAutoSet is true, so a form can keep a check box editable (or
// read-only) whatever its panel is switched to. A read-only check box keeps its state when clicked.
class KOCOMP_EXPORT TkoCheckBox : public QCheckBox, public TkoFieldEditor
{
    Q_OBJECT
    Q_INTERFACES(IkoFieldEditor IkoFieldControl TkoFieldEditor)
    Q_PROPERTY(QString FieldName READ FieldName WRITE SetFieldName)
    Q_PROPERTY(bool ReadOnly READ GetReadOnly WRITE SetReadOnly)
    Q_PROPERTY(bool ReadOnlyAutoSet MEMBER ReadOnlyAutoSet)
    Q_PROPERTY(TkoNextControl *koNextControl READ koNextControl CONSTANT)

public:
    explicit TkoCheckBox(QWidget *aParent = nullptr);
    explicit TkoCheckBox(const QString &aText, QWidget *aParent = nullptr);

    bool ReadOnlyAutoSet = true;

    bool GetReadOnly() const override { return m_readOnly; }
    void SetReadOnly(bool aReadOnly) override;

    QVariant EditValue() const override { return isChecked(); }
    void SetEditValue(const QVariant &aValue) override;

protected:
    void nextCheckState() override;
    void LoadField(const Field &aField) override;
    void SaveField(Field &aField) override;

private:
    bool m_readOnly = false;
};
