/*
 * Edits a time through a masked line edit, converting between the typed text and a QTime. Loading
 * and saving a field both go through the edit value, so a time that does not exist throws when it
 * is saved.
 */
#include "koTimeEdit.h"

#include "koDataField.h"
#include "koException.h"
#include "koResStrComp.h"

#include <QDateTime>

TkoTimeEdit::TkoTimeEdit(QWidget *aParent)
    : TkoTextEdit(aParent)
{
    setInputMask(QStringLiteral("00:00:00;_"));
}

QVariant TkoTimeEdit::EditValue() const
{
    const QString shown = displayText();
    QString digits;
    for (QChar c : shown) {
        if (c.isDigit())
            digits += c;
    }
    // The text counts as empty only when no digit at all is typed; a partly typed time goes on to
    // be parsed.
    if (digits.isEmpty())
        return QVariant();
    const QStringList parts = text().split(u':');
    bool ok[3] = {false, false, false};
    const int hours = parts.value(0).toInt(&ok[0]);
    // Blank minutes or seconds count as 0, but blank hours leave ok[0] false, so an exception is
    // raised.
    const int minutes = parts.value(1).isEmpty() ? 0 : parts.value(1).toInt(&ok[1]);
    const int seconds = parts.value(2).isEmpty() ? 0 : parts.value(2).toInt(&ok[2]);
    const QTime time(hours, minutes, seconds);
    if (!ok[0] || !time.isValid())
        throw koException(QString::fromUtf8(_STR_InvalidTime).arg(shown));
    return time;
}

void TkoTimeEdit::SetEditValue(const QVariant &aValue)
{
    if (!aValue.isValid() || aValue.isNull()) {
        setText(QString());
        return;
    }
    // A date-time gives its time of day; any other type goes through toTime, and an invalid result
    // clears the text.
    const QTime time = aValue.typeId() == QMetaType::QDateTime ? aValue.toDateTime().time() : aValue.toTime();
    setText(time.isValid() ? time.toString(QStringLiteral("HH:mm:ss")) : QString());
}

void TkoTimeEdit::LoadField(const Field &aField)
{
    SetEditValue(aField.Value());
}

void TkoTimeEdit::SaveField(Field &aField)
{
    aField.SetValue(EditValue());
}
