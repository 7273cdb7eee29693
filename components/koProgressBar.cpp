/*
 * A progress bar that keeps a separate caption label beside it. The label is a sibling on the
 * bar's parent, not a child, so it can sit outside the bar's rectangle. PlaceCaption moves the
 * label to the bar's parent, copies the bar's visibility, enabled state and direction, sizes the
 * label to its text and moves it. event() calls PlaceCaption after each change that could move the
 * label.
 */
#include "koProgressBar.h"

#include <QEvent>

TkoProgressBar::TkoProgressBar(QWidget *aParent)
    : QProgressBar(aParent)
    , m_caption(new QLabel(aParent))
{
    setFixedHeight(10);
    setTextVisible(false);
    m_caption->setAttribute(Qt::WA_TranslucentBackground);
    // Plain text, so the caption never interprets markup.
    m_caption->setTextFormat(Qt::PlainText);
    PlaceCaption();
}

TkoProgressBar::~TkoProgressBar()
{
    // The label is not a child of the bar, so the bar deletes it itself; the QPointer is null when
    // the parent already deleted it, and deleting null does nothing.
    delete m_caption.data();
}

void TkoProgressBar::SetCaptionPosition(Position aPosition)
{
    m_position = aPosition;
    PlaceCaption();
}

void TkoProgressBar::SetCaptionSpacing(int aSpacing)
{
    m_spacing = aSpacing;
    PlaceCaption();
}

void TkoProgressBar::PlaceCaption()
{
    if (!m_caption)
        return;
    if (m_caption->parentWidget() != parentWidget())
        m_caption->setParent(parentWidget());
    // isHidden follows the bar's own hidden flag, and without a parent the label stays hidden.
    m_caption->setVisible(parentWidget() && !isHidden());
    m_caption->setEnabled(isEnabled());
    m_caption->setLayoutDirection(layoutDirection());
    m_caption->adjustSize();
    const QSize label = m_caption->size();
    QPoint at;
    switch (m_position) {
    case Position::Above:
        // Example: bar at y 50, label height 16 and spacing 3 give the label y 31.
        at = QPoint(x(), y() - label.height() - m_spacing);
        break;
    case Position::Below:
        at = QPoint(x(), y() + height() + m_spacing);
        break;
    case Position::Left:
        // Vertically centred: a bar 10 high and a label 16 high put the label 3 pixels above the
        // bar's top.
        at = QPoint(x() - label.width() - m_spacing, y() + (height() - label.height()) / 2);
        break;
    case Position::Right:
        at = QPoint(x() + width() + m_spacing, y() + (height() - label.height()) / 2);
        break;
    }
    m_caption->move(at);
}

bool TkoProgressBar::event(QEvent *aEvent)
{
    // The base handles the event first, so the bar's geometry and state are already updated when
    // the label is placed.
    const bool result = QProgressBar::event(aEvent);
    switch (aEvent->type()) {
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::Show:
    case QEvent::Hide:
    case QEvent::ParentChange:
    case QEvent::EnabledChange:
    case QEvent::LayoutDirectionChange:
        PlaceCaption();
        break;
    default:
        break;
    }
    return result;
}
