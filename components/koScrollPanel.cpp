/*
 * Pairs a panel of stacked controls with a vertical scroll bar and scrolls the content by moving
 * its first control. SetScrollBar and SetScrollPanel call each other, and each side's m_linking
 * flag stops the recursion. Each destructor unlinks its partner. The bar's value maps to the first
 * control's y. UpdatePosition resizes self-sizing children, recomputes the range from the chain's
 * extent, and nudges the value to keep CursorPosition visible.
 */
#include "koScrollPanel.h"

#include <QWheelEvent>

TkoScrollPanel::TkoScrollPanel(QWidget *aParent)
    : TkoPanel(aParent)
{
}

TkoScrollPanel::~TkoScrollPanel()
{
    // Set before unlinking so the bar's call back into SetScrollBar returns at once instead of
    // touching a dying panel.
    m_linking = true;
    if (m_scrollBar)
        m_scrollBar->SetScrollPanel(nullptr);
}

void TkoScrollPanel::SetScrollBar(TkoScrollBar *aScrollBar)
{
    if (m_linking || m_scrollBar == aScrollBar)
        return;
    m_linking = true;
    TkoScrollBar *old = m_scrollBar;
    m_scrollBar = aScrollBar;
    if (old)
        old->SetScrollPanel(nullptr);
    if (aScrollBar)
        aScrollBar->SetScrollPanel(this);
    m_linking = false;
}

void TkoScrollPanel::UpdateScrollBar()
{
    if (m_scrollBar && !m_scrollBar->GetIsScrolling())
        m_scrollBar->UpdatePosition();
}

void TkoScrollPanel::wheelEvent(QWheelEvent *aEvent)
{
    emit MouseWheel(aEvent);
    if (!m_scrollBar) {
        // Ignored so the event can go on to the parent widget when there is nothing to scroll.
        aEvent->ignore();
        return;
    }
    // One wheel notch (angleDelta 120) moves the value 120 pixels. A positive delta lowers the
    // value, which moves the content down; setValue clamps to the range.
    m_scrollBar->setValue(m_scrollBar->value() - aEvent->angleDelta().y());
    aEvent->accept();
}

TkoScrollBar::TkoScrollBar(QWidget *aParent)
    : QScrollBar(Qt::Vertical, aParent)
{
    // Range 1..1 at value 1 puts the first control at PanelBorderSize + 1, that is y = 5 with the
    // defaults.
    setRange(1, 1);
    setValue(1);
    connect(this, &QScrollBar::valueChanged, this, &TkoScrollBar::PositionChanged);
    connect(this, &QScrollBar::sliderPressed, this, &TkoScrollBar::BeginScroll);
    connect(this, &QScrollBar::sliderReleased, this, &TkoScrollBar::EndScroll);
}

TkoScrollBar::~TkoScrollBar()
{
    m_linking = true;
    if (m_panel)
        m_panel->SetScrollBar(nullptr);
}

void TkoScrollBar::SetScrollPanel(TkoScrollPanel *aPanel)
{
    if (m_linking || m_panel == aPanel)
        return;
    m_linking = true;
    TkoScrollPanel *old = m_panel;
    m_panel = aPanel;
    if (old)
        old->SetScrollBar(nullptr);
    if (aPanel)
        aPanel->SetScrollBar(this);
    m_linking = false;
}

void TkoScrollBar::PositionChanged(int aPosition)
{
    if (m_panel && m_panel->FirstControl()) {
        QWidget *first = m_panel->FirstControl();
        // Example: minimum 1 and value 51 put the first control at 4 + 1 - 51 + 1 = -45, 50 pixels
        // above its resting place.
        first->move(first->x(), PanelBorderSize + minimum() - aPosition + 1);
    }
}

void TkoScrollBar::UpdatePosition()
{
    if (!m_panel || !m_panel->FirstControl() || !m_panel->LastControl())
        return;
    const QObjectList children = m_panel->children();
    for (QObject *child : children) {
        // Panels and rich memos that size themselves to their content.
        if (child->isWidgetType() && child->metaObject()->indexOfMethod("SetCorrectHeight()") >= 0)
            QMetaObject::invokeMethod(child, "SetCorrectHeight", Qt::DirectConnection);
    }
    const QWidget *first = m_panel->FirstControl();
    const QWidget *last = m_panel->LastControl();
    // Subtracting first->y makes the height independent of the scroll offset. Example: first at 5
    // and last at 300 with height 100 give 400 + 8 + 4 - 5 = 407; a 300-pixel panel then gets
    // range 1..107.
    const int content = last->y() + last->height() + 2 * PanelBorderSize + FirstControlDefaultTop - first->y();
    const int panelHeight = m_panel->height();
    if (panelHeight >= content) {
        setRange(1, 1);
        setValue(1);
        return;
    }
    setRange(1, content - panelHeight);
    // While dragging, only the range is refit; the person's position is not overridden.
    if (m_scrolling)
        return;
    const int cursor = m_panel->CursorPosition;
    // With a 300-pixel panel, a cursor at 10 lowers the value by 15, and one at 290 raises it by
    // 15, bringing the cursor 25 pixels inside.
    if (cursor < CursorPositionBorder)
        setValue(value() + cursor - CursorPositionBorder);
    else if (cursor > panelHeight - CursorPositionBorder)
        setValue(cursor + value() - (panelHeight - CursorPositionBorder));
}

void TkoScrollBar::wheelEvent(QWheelEvent *aEvent)
{
    setValue(value() - aEvent->angleDelta().y());
    aEvent->accept();
}
