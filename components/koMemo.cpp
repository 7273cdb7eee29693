/*
 * Keeps a field's text in a plain text editor whose vertical scroll bar is always shown; an empty
 * editor reads as null.
 */
#include "koMemo.h"

#include "koDataField.h"

TkoMemo::TkoMemo(QWidget *aParent)
    : QPlainTextEdit(aParent)
    , TkoFieldEditor(this)
{
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
}

QVariant TkoMemo::EditValue() const
{
    const QString text = toPlainText();
    return text.isEmpty() ? QVariant() : QVariant(text);
}

void TkoMemo::SetEditValue(const QVariant &aValue)
{
    QString text = aValue.isValid() ? aValue.toString() : QString();
    // Pairs are replaced first; otherwise each "\r\n" would become two line feeds.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(u'\r', u'\n');
    setPlainText(text);
}

void TkoMemo::LoadField(const Field &aField)
{
    SetEditValue(koFieldText(aField));
}

void TkoMemo::SaveField(Field &aField)
{
    koSetFieldText(aField, toPlainText());
}
