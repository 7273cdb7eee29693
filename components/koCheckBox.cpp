/*
 * Implements the Boolean check box with a read-only flag of its own rather than the widget's
 * enabled state. A read-only box therefore stays enabled, but nextCheckState ignores clicks on it.
 */
#include "koCheckBox.h"

#include "koDataField.h"

TkoCheckBox::TkoCheckBox(QWidget *aParent)
    : QCheckBox(aParent)
    , TkoFieldEditor(this)
{
}

TkoCheckBox::TkoCheckBox(const QString &aText, QWidget *aParent)
    : QCheckBox(aText, aParent)
    , TkoFieldEditor(this)
{
}

void TkoCheckBox::SetReadOnly(bool aReadOnly)
{
    if (ReadOnlyAutoSet)
        m_readOnly = aReadOnly;
}

void TkoCheckBox::SetEditValue(const QVariant &aValue)
{
    // An invalid or null value unchecks the box; otherwise the value's toBool decides, e.g. 0
    // unchecks and 1 checks.
    setChecked(aValue.isValid() && !aValue.isNull() && aValue.toBool());
}

void TkoCheckBox::nextCheckState()
{
    if (!m_readOnly)
        QCheckBox::nextCheckState();
}

void TkoCheckBox::LoadField(const Field &aField)
{
    setChecked(aField.AsBoolean());
}

void TkoCheckBox::SaveField(Field &aField)
{
    aField.SetAsBoolean(isChecked());
}
