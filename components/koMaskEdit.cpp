/*
 * SetEditMask turns the mask text into m_mask and applies its input mask; EditValue and SaveField
 * both take the stored text m_mask derives from the display text and the text.
 */
#include "koMaskEdit.h"

#include "koDataField.h"

TkoMaskEdit::TkoMaskEdit(QWidget *aParent)
    : TkoTextEdit(aParent)
{
}

void TkoMaskEdit::SetEditMask(const QString &aEditMask)
{
    m_editMask = aEditMask;
    m_mask = TkoEditMask::FromEditMask(aEditMask);
    setInputMask(m_mask.inputMask);
}

QVariant TkoMaskEdit::EditValue() const
{
    const QString stored = m_mask.StoredText(displayText(), text());
    return stored.isEmpty() ? QVariant() : QVariant(stored);
}

void TkoMaskEdit::SaveField(Field &aField)
{
    koSetFieldText(aField, m_mask.StoredText(displayText(), text()));
}
