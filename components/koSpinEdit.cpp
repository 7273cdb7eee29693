/*
 * Makes an integer spin box that can hold no value by keeping one value below the chosen range as
 * the empty marker, shown as a blank special text. The constructor, SetValueRange and SetEditValue
 * all keep that marker at minimum(), so IsEmpty, EditValue, the clearing keys and stepBy need only
 * compare value() with minimum().
 */
#include "koSpinEdit.h"

#include <QKeyEvent>
#include <QLineEdit>

#include <limits>

TkoSpinEdit::TkoSpinEdit(QWidget *aParent)
    : QSpinBox(aParent)
    , TkoFieldEditor(this)
{
    // The lowest value stands for "empty" and shows as nothing.
    setSpecialValueText(QStringLiteral(" "));
    SetValueRange(std::numeric_limits<int>::min() + 1, std::numeric_limits<int>::max());
    setValue(minimum());
}

void TkoSpinEdit::SetValueRange(int aMinimum, int aMaximum)
{
    const bool wasEmpty = IsEmpty();
    // The range is set one below the requested minimum to make room for the marker; clamping to
    // min + 1 first keeps the subtraction from overflowing, so 0..10 becomes -1..10.
    setRange(std::max(aMinimum, std::numeric_limits<int>::min() + 1) - 1, aMaximum);
    if (wasEmpty)
        setValue(minimum());
}

QVariant TkoSpinEdit::EditValue() const
{
    return IsEmpty() ? QVariant() : QVariant(value());
}

void TkoSpinEdit::SetEditValue(const QVariant &aValue)
{
    bool ok = false;
    const qlonglong number = aValue.isValid() && !aValue.isNull() ? aValue.toLongLong(&ok) : 0;
    // Unreadable input and the lowest int, which has nothing below it for a marker, show as empty.
    if (!ok || number <= std::numeric_limits<int>::min() || number > std::numeric_limits<int>::max()) {
        setValue(minimum());
        return;
    }
    // A stored value outside the range is shown as it is rather than lost.
    if (number > maximum())
        setMaximum(int(number));
    // A number at or below the marker pushes the marker one lower, so the value is not read back
    // as empty.
    if (number <= minimum())
        setMinimum(int(number) - 1);
    setValue(int(number));
}

void TkoSpinEdit::keyPressEvent(QKeyEvent *aEvent)
{
    const bool clearing = aEvent->key() == Qt::Key_Delete || aEvent->key() == Qt::Key_Backspace;
    if (clearing && !isReadOnly() && !IsEmpty() && lineEdit()->selectedText() == lineEdit()->text()) {
        setValue(minimum());
        aEvent->accept();
        return;
    }
    QSpinBox::keyPressEvent(aEvent);
}

void TkoSpinEdit::stepBy(int aSteps)
{
    if (isReadOnly())
        return;
    if (IsEmpty()) {
        // From empty, a step lands on 0 clamped to the chosen range, whatever aSteps is: with
        // 5..10 (marker 4) it lands on 5.
        setValue(std::clamp(0, minimum() + 1, maximum()));
        return;
    }
    QSpinBox::stepBy(aSteps);
}
