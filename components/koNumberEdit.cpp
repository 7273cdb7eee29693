/*
 * Two right-aligned number editors share one validator: TkoCalcEdit holds a double,
 * TkoCurrencyEdit an amount in ten-thousandths as qint64, shown with no-break-space thousands
 * groups and two to four decimals. Spaces are stripped before parsing, a blank editor is null, and
 * text that does not parse raises koException when read.
 */
#include "koNumberEdit.h"

#include "koDataField.h"
#include "koDataValue.h"
#include "koException.h"
#include "koResStrComp.h"

#include <QRegularExpressionValidator>

#include <cmath>

namespace {

const QChar GroupSpace(0x00A0);

QValidator *numberValidator(QObject *aParent)
{
    // Allows an optional minus, digits with spaces, and one point or comma followed by digits;
    // partial input such as "-" or "12," matches too.
    return new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("^-?[0-9 \\x{00A0}]*([.,][0-9]*)?$")), aParent);
}

// The text without thousands spaces; empty when only blanks were typed.
QString plainNumber(const QString &aText)
{
    QString text = aText;
    text.remove(u' ');
    text.remove(GroupSpace);
    return text;
}

[[noreturn]] void invalidNumber(const QString &aText)
{
    throw koException(QString::fromUtf8(_STR_InvalidNumber).arg(aText));
}

QString groupThousands(const QString &aDigits)
{
    QString result;
    const int count = int(aDigits.size());
    for (int i = 0; i < count; ++i) {
        // A space goes before each digit that has a multiple of three digits after it: "1234567"
        // becomes "1 234 567".
        if (i > 0 && (count - i) % 3 == 0)
            result += GroupSpace;
        result += aDigits[i];
    }
    return result;
}

} // namespace

TkoCalcEdit::TkoCalcEdit(QWidget *aParent)
    : TkoTextEdit(aParent)
{
    setValidator(numberValidator(this));
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
}

QVariant TkoCalcEdit::EditValue() const
{
    const QString text = plainNumber(this->text());
    if (text.isEmpty())
        return QVariant();
    double value = 0;
    // Non-finite results are rejected as well as unparsable text.
    if (!DataValue::TextToFloat(text, value) || !std::isfinite(value))
        invalidNumber(this->text());
    return value;
}

void TkoCalcEdit::SetEditValue(const QVariant &aValue)
{
    setText(aValue.isValid() && !aValue.isNull() ? DataValue::FloatToText(aValue.toDouble()) : QString());
}

void TkoCalcEdit::LoadField(const Field &aField)
{
    SetEditValue(aField.Value());
}

void TkoCalcEdit::SaveField(Field &aField)
{
    aField.SetValue(EditValue());
}

TkoCurrencyEdit::TkoCurrencyEdit(QWidget *aParent)
    : TkoTextEdit(aParent)
{
    setValidator(numberValidator(this));
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // A typed amount is shown in the common form once the person leaves the editor.
    connect(this, &QLineEdit::editingFinished, this, [this] {
        qint64 scaled = 0;
        try {
            if (ScaledAmount(scaled))
                SetScaledAmount(scaled);
        } catch (const koException &) {
            // Left as typed; saving names the fault.
        }
    });
}

bool TkoCurrencyEdit::ScaledAmount(qint64 &aScaled) const
{
    const QString text = plainNumber(this->text());
    if (text.isEmpty())
        return false;
    if (!DataValue::TextToCurrency(text, aScaled))
        invalidNumber(this->text());
    return true;
}

void TkoCurrencyEdit::SetScaledAmount(qint64 aScaled)
{
    const bool negative = aScaled < 0;
    // Negation goes through unsigned arithmetic, so even the smallest qint64 yields its magnitude.
    const quint64 magnitude = negative ? quint64(0) - quint64(aScaled) : quint64(aScaled);
    QString fraction = QString::number(magnitude % 10000).rightJustified(4, u'0');
    // Trailing zeros are cut down to two decimals: 12300000 shows as "1 230,00", -12345678 as "-1
    // 234,5678".
    while (fraction.size() > 2 && fraction.endsWith(u'0'))
        fraction.chop(1);
    setText((negative ? QStringLiteral("-") : QString()) + groupThousands(QString::number(magnitude / 10000)) + u','
            + fraction);
}

QVariant TkoCurrencyEdit::EditValue() const
{
    qint64 scaled = 0;
    if (!ScaledAmount(scaled))
        return QVariant();
    return double(scaled) / 10000.0;
}

void TkoCurrencyEdit::SetEditValue(const QVariant &aValue)
{
    if (!aValue.isValid() || aValue.isNull()) {
        setText(QString());
        return;
    }
    // Rounded to the nearest ten-thousandth: 1.23456 becomes 12346 and shows as "1,2346".
    SetScaledAmount(std::llround(aValue.toDouble() * 10000.0));
}

void TkoCurrencyEdit::LoadField(const Field &aField)
{
    // Unlike SetEditValue, a null field shows "0,00" rather than an empty editor.
    SetScaledAmount(aField.IsNull() ? 0 : std::llround(aField.AsCurrency() * 10000.0));
}

void TkoCurrencyEdit::SaveField(Field &aField)
{
    qint64 scaled = 0;
    // A blank editor clears the field; unparsable text raises koException from ScaledAmount.
    if (!ScaledAmount(scaled)) {
        aField.Clear();
        return;
    }
    // As text the amount reaches the field with its four decimal places exactly.
    aField.SetValue(DataValue::CurrencyToText(scaled));
}
