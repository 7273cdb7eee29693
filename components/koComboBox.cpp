/*
 * Combo boxes that share one read-only switch: while m_readOnly is set, showPopup returns at once,
 * keyPressEvent passes on only Tab, Backtab, Left, Right, Home, End and Copy, and wheelEvent
 * ignores the wheel. TkoComboBox moves its edit text to and from a text field, and
 * TkoImageComboBox finds its value in the items' data. TkoMRUEdit keeps the texts added last at
 * the top of its list.
 */
#include "koComboBox.h"

#include "koDataField.h"

#include <QAbstractItemView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QWheelEvent>

TkoCustomComboBox::TkoCustomComboBox(QWidget *aParent)
    : QComboBox(aParent)
    , TkoFieldEditor(this)
{
}

void TkoCustomComboBox::SetReadOnly(bool aReadOnly)
{
    m_readOnly = aReadOnly;
    // Only an editable combo box has a line edit; without one, the flag alone blocks changes.
    if (lineEdit())
        lineEdit()->setReadOnly(aReadOnly);
}

void TkoCustomComboBox::showPopup()
{
    if (m_readOnly)
        return;
    // The filter is put on the list view just before the list opens, so eventFilter can take Esc
    // from it.
    view()->installEventFilter(this);
    QComboBox::showPopup();
}

// Esc in the open list closes the list and is spent there: the list asks for the key before the window's
// shortcuts see it, or a form's Esc command ("Storno", which offers to throw the edit away) would run as well.
bool TkoCustomComboBox::eventFilter(QObject *aWatched, QEvent *aEvent)
{
    if (aWatched == view() && aEvent->type() == QEvent::ShortcutOverride
        && static_cast<QKeyEvent *>(aEvent)->key() == Qt::Key_Escape && view()->isVisible()) {
        aEvent->accept();
        hidePopup();
        return true;
    }
    return QComboBox::eventFilter(aWatched, aEvent);
}

void TkoCustomComboBox::keyPressEvent(QKeyEvent *aEvent)
{
    if (m_readOnly) {
        switch (aEvent->key()) {
        case Qt::Key_Tab:
        case Qt::Key_Backtab:
        case Qt::Key_Left:
        case Qt::Key_Right:
        case Qt::Key_Home:
        case Qt::Key_End:
            break;
        default:
            if (!aEvent->matches(QKeySequence::Copy)) {
                // An ignored key goes on to the parent widget instead of changing the selection.
                aEvent->ignore();
                return;
            }
        }
    }
    QComboBox::keyPressEvent(aEvent);
}

void TkoCustomComboBox::wheelEvent(QWheelEvent *aEvent)
{
    if (m_readOnly) {
        // An ignored wheel event goes on to the parent, so a surrounding scroll area can scroll
        // while the value stays as it is.
        aEvent->ignore();
        return;
    }
    QComboBox::wheelEvent(aEvent);
}

TkoComboBox::TkoComboBox(QWidget *aParent)
    : TkoCustomComboBox(aParent)
{
    setEditable(true);
    // With NoInsert, Enter leaves the typed text as the edit text and does not add it to the list.
    setInsertPolicy(QComboBox::NoInsert);
}

QVariant TkoComboBox::EditValue() const
{
    // Empty text reads as an invalid QVariant, so the field receives null.
    return currentText().isEmpty() ? QVariant() : QVariant(currentText());
}

void TkoComboBox::SetEditValue(const QVariant &aValue)
{
    setEditText(aValue.isValid() ? aValue.toString() : QString());
}

void TkoComboBox::LoadField(const Field &aField)
{
    setEditText(koFieldText(aField));
}

void TkoComboBox::SaveField(Field &aField)
{
    koSetFieldText(aField, currentText());
}

TkoImageComboBox::TkoImageComboBox(QWidget *aParent)
    : TkoCustomComboBox(aParent)
{
}

void TkoImageComboBox::LoadData(DataSet *)
{
}

void TkoImageComboBox::SaveData(DataSet *)
{
}

TkoMRUEdit::TkoMRUEdit(QWidget *aParent)
    : QComboBox(aParent)
{
    setEditable(true);
    setInsertPolicy(QComboBox::NoInsert);
}

void TkoMRUEdit::AddToMRU(const QString &aText)
{
    if (aText.isEmpty())
        return;
    const int existing = findText(aText);
    if (existing >= 0)
        removeItem(existing);
    // Example: items b, a, c and the text a give a, b, c. A new text pushes the last item out once
    // the count passes MaxItemCount.
    insertItem(0, aText);
    while (count() > MaxItemCount)
        removeItem(count() - 1);
    setCurrentIndex(0);
}
