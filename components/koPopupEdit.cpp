/*
 * Hosts a control supplied by the caller in a pop-up window that drops down from a line editor.
 * The pop-up is a QFrame child of the editor with the Qt::Popup flag. The editor filters the
 * frame's events to report its closing and to close it on Esc. A trailing arrow action toggles the
 * pop-up, and ShowPopup sizes and places it on the screen before focusing the hosted control.
 * LoadData and SaveData move the bound field's text.
 */
#include "koPopupEdit.h"

#include "koDataField.h"

#include <QAction>
#include <QFrame>
#include <QKeyEvent>
#include <QScreen>
#include <QStyle>
#include <QVBoxLayout>

TkoPopupEdit::TkoPopupEdit(QWidget *aParent)
    : TkoTextEdit(aParent)
    , m_popup(new QFrame(this, Qt::Popup))
{
    m_popup->setFrameShape(QFrame::StyledPanel);
    // The filter lets eventFilter see the frame's Hide events and its Esc key presses.
    m_popup->installEventFilter(this);
    auto *layout = new QVBoxLayout(m_popup);
    layout->setContentsMargins(1, 1, 1, 1);
    m_button = addAction(style()->standardIcon(QStyle::SP_ArrowDown), QLineEdit::TrailingPosition);
    connect(m_button, &QAction::triggered, this, [this] { IsPopupVisible() ? ClosePopup() : ShowPopup(); });
}

TkoPopupEdit::~TkoPopupEdit() = default;

void TkoPopupEdit::SetPopupControl(QWidget *aControl)
{
    // Setting the same control again does nothing, so it is not added to the layout twice.
    if (m_control == aControl)
        return;
    // The previous control is only taken out of the layout; it keeps the frame as its parent.
    if (m_control)
        m_popup->layout()->removeWidget(m_control);
    m_control = aControl;
    if (aControl) {
        aControl->setParent(m_popup);
        m_popup->layout()->addWidget(aControl);
        aControl->show();
    }
}

bool TkoPopupEdit::IsPopupVisible() const
{
    return m_popup->isVisible();
}

void TkoPopupEdit::ShowPopup()
{
    // Nothing opens for a read-only editor, when there is no control, or when the pop-up is
    // already open.
    if (isReadOnly() || !m_control || IsPopupVisible())
        return;
    // Emitted before the size hint is read, so a host that fills its control here changes the
    // size.
    emit PopupShowing();
    const QSize hint = m_popup->sizeHint();
    // The width is PopupWidth or the hint, but never narrower than the editor: a hint of 120 in a
    // 200-wide editor gives 200.
    QSize size(std::max(PopupWidth > 0 ? PopupWidth : hint.width(), width()),
               PopupHeight > 0 ? PopupHeight : hint.height());
    QPoint position = mapToGlobal(QPoint(0, height()));
    // Above the editor when there is no room below it.
    if (const QScreen *screen = this->screen()) {
        const QRect area = screen->availableGeometry();
        size = size.boundedTo(area.size());
        // Example: area bottom 1079, editor bottom at 1000 and height 150 give 1150 > 1080, so the
        // pop-up moves to the editor's top minus 150, but not above the area's top.
        if (position.y() + size.height() > area.bottom() + 1)
            position.setY(std::max(area.top(), mapToGlobal(QPoint(0, 0)).y() - size.height()));
        // Keeps the pop-up inside the area horizontally; when it is wider than the area, the left
        // edge wins.
        position.setX(std::clamp(position.x(), area.left(), std::max(area.left(), area.right() + 1 - size.width())));
    }
    m_popup->setGeometry(QRect(position, size));
    m_popup->show();
    m_control->setFocus(Qt::PopupFocusReason);
}

void TkoPopupEdit::ClosePopup()
{
    if (IsPopupVisible())
        m_popup->hide();
}

void TkoPopupEdit::SetReadOnly(bool aReadOnly)
{
    TkoTextEdit::SetReadOnly(aReadOnly);
    m_button->setEnabled(!aReadOnly);
    // Becoming read-only also closes an open pop-up, matching the disabled button.
    if (aReadOnly)
        ClosePopup();
}

void TkoPopupEdit::LoadData(DataSet *aDataSet)
{
    // Without a bound field the text stays as it is.
    if (const Field *field = BoundField(aDataSet))
        setText(koFieldText(*field));
}

void TkoPopupEdit::SaveData(DataSet *aDataSet)
{
    if (Field *field = BoundField(aDataSet))
        koSetFieldText(*field, text());
}

void TkoPopupEdit::keyPressEvent(QKeyEvent *aEvent)
{
    // Alt+Down and F4 open the pop-up; the event is accepted so the base editor does not handle it
    // too.
    const bool altDown = aEvent->key() == Qt::Key_Down && aEvent->modifiers().testFlag(Qt::AltModifier);
    if (altDown || aEvent->key() == Qt::Key_F4) {
        ShowPopup();
        aEvent->accept();
        return;
    }
    TkoTextEdit::keyPressEvent(aEvent);
}

bool TkoPopupEdit::eventFilter(QObject *aWatched, QEvent *aEvent)
{
    if (aWatched == m_popup) {
        // Hide covers every way of closing: Esc, a click outside and ClosePopup all emit
        // PopupClosed through this one place.
        if (aEvent->type() == QEvent::Hide)
            emit PopupClosed();
        else if (aEvent->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(aEvent)->key() == Qt::Key_Escape) {
            ClosePopup();
            // Returning true consumes Esc so that it does not reach the editor or its window.
            return true;
        }
    }
    return TkoTextEdit::eventFilter(aWatched, aEvent);
}
