/*
 * Implements the editor with trailing buttons. AddButton puts a QAction at the trailing end of the
 * line edit and connects its trigger to ButtonClick, which carries the button's position.
 * SetReadOnly keeps every button's enabled state opposite to read-only. F12 is handled before the
 * base editor sees it. The field is loaded through koFieldText, and EditValue is saved into it
 * unchanged.
 */
#include "koButtonEdit.h"

#include "koDataField.h"
#include "koGuard.h"

#include <QAction>
#include <QKeyEvent>

TkoButtonEdit::TkoButtonEdit(QWidget *aParent)
    : TkoTextEdit(aParent)
{
}

QAction *TkoButtonEdit::AddButton(const QIcon &aIcon, const QString &aHint)
{
    QAction *button = addAction(aIcon, QLineEdit::TrailingPosition);
    button->setToolTip(aHint);
    // The index is the list size before the append, so the first button reports 0, the second 1,
    // and so on.
    const int index = int(m_buttons.size());
    connect(button, &QAction::triggered, this, [this, index] { koRunGuarded([this, index] { emit ButtonClick(index); }); });
    m_buttons.append(button);
    // A button added to an editor that is already read-only starts disabled.
    button->setEnabled(!isReadOnly());
    return button;
}

void TkoButtonEdit::SetReadOnly(bool aReadOnly)
{
    TkoTextEdit::SetReadOnly(aReadOnly);
    for (QAction *button : std::as_const(m_buttons))
        button->setEnabled(!aReadOnly);
}

void TkoButtonEdit::keyPressEvent(QKeyEvent *aEvent)
{
    // F12 is consumed even when the first button is disabled, so the base editor never receives it
    // while any button exists.
    if (aEvent->key() == Qt::Key_F12 && !m_buttons.isEmpty()) {
        if (m_buttons.first()->isEnabled())
            m_buttons.first()->trigger();
        aEvent->accept();
        return;
    }
    TkoTextEdit::keyPressEvent(aEvent);
}

void TkoButtonEdit::LoadField(const Field &aField)
{
    setText(koFieldText(aField));
}

void TkoButtonEdit::SaveField(Field &aField)
{
    aField.SetValue(EditValue());
}
