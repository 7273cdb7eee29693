/*
 * Binds a line edit to a field; an empty text reads as an invalid QVariant, and fields load and
 * save through koFieldText and koSetFieldText.
 */
#include "koTextEdit.h"

#include "koDataField.h"

TkoTextEdit::TkoTextEdit(QWidget *aParent)
    : QLineEdit(aParent)
    , TkoFieldEditor(this)
{
}

QVariant TkoTextEdit::EditValue() const
{
    return text().isEmpty() ? QVariant() : QVariant(text());
}

void TkoTextEdit::SetEditValue(const QVariant &aValue)
{
    setText(aValue.isValid() ? aValue.toString() : QString());
}

void TkoTextEdit::LoadField(const Field &aField)
{
    setText(koFieldText(aField));
}

void TkoTextEdit::SaveField(Field &aField)
{
    koSetFieldText(aField, text());
}
