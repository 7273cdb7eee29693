/*
 * A QDateEdit whose lowest allowed date marks the empty state, shown blank and read as a null edit
 * value. A loaded time is remembered next to its date, and the key, step and mouse overrides let
 * the user empty the editor or start from today.
 */
#include "koDateEdit.h"

#include <QCalendarWidget>
#include <QDateTime>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>

namespace {

// The lowest date stands for "empty" and is shown as nothing; real dates start the day after.
const QDate EmptyDate(100, 1, 1);

} // namespace

TkoDateEdit::TkoDateEdit(QWidget *aParent)
    : QDateEdit(aParent)
    , TkoFieldEditor(this)
{
    setCalendarPopup(true);
    setDisplayFormat(QStringLiteral("d.M.yyyy"));
    setMinimumDate(EmptyDate);
    // Qt shows the special value text whenever the value equals the minimum date, so the empty
    // date appears blank.
    setSpecialValueText(QStringLiteral(" "));
    setDate(EmptyDate);
}

bool TkoDateEdit::IsEmpty() const
{
    return date() == EmptyDate;
}

QVariant TkoDateEdit::EditValue() const
{
    if (IsEmpty())
        return QVariant();
    // Once the user picks another date, the stored time no longer applies and a plain date is
    // returned.
    if (m_time.isValid() && date() == m_loadedDate)
        return QDateTime(date(), m_time);
    return date();
}

void TkoDateEdit::SetEditValue(const QVariant &aValue)
{
    m_time = QTime();
    m_loadedDate = QDate();
    if (!aValue.isValid() || aValue.isNull()) {
        setDate(EmptyDate);
        return;
    }
    if (aValue.typeId() == QMetaType::QDateTime) {
        const QDateTime value = aValue.toDateTime();
        // Midnight counts as no time, so such a value comes back as a plain date.
        if (value.time() != QTime(0, 0))
            m_time = value.time();
        m_loadedDate = value.date();
        setDate(value.date() > EmptyDate ? value.date() : EmptyDate);
        return;
    }
    const QDate value = aValue.toDate();
    setDate(value.isValid() && value > EmptyDate ? value : EmptyDate);
}

void TkoDateEdit::keyPressEvent(QKeyEvent *aEvent)
{
    const bool clearing = aEvent->key() == Qt::Key_Delete || aEvent->key() == Qt::Key_Backspace;
    // Clears only when the editor is already empty or its whole text is selected; otherwise the
    // key edits a section as usual.
    if (clearing && !isReadOnly() && (IsEmpty() || lineEdit()->selectedText() == lineEdit()->text())) {
        setDate(EmptyDate);
        aEvent->accept();
        return;
    }
    QDateEdit::keyPressEvent(aEvent);
}

void TkoDateEdit::stepBy(int aSteps)
{
    if (isReadOnly())
        return;
    // Stepping from empty starts at today rather than at the hidden lowest date.
    if (IsEmpty()) {
        // The step count is ignored here: the first step only fills in today.
        setDate(QDate::currentDate());
        return;
    }
    QDateEdit::stepBy(aSteps);
}

void TkoDateEdit::mousePressEvent(QMouseEvent *aEvent)
{
    if (isReadOnly()) {
        // The press is accepted and goes no further, so a read-only editor opens no calendar.
        aEvent->accept();
        return;
    }
    // The calendar of an empty editor opens at today.
    if (IsEmpty() && calendarWidget())
        calendarWidget()->setSelectedDate(QDate::currentDate());
    QDateEdit::mousePressEvent(aEvent);
}
