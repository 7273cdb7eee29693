#pragma once

#include "koCompExport.h"
#include "koPanel.h"

#include <QPointer>
#include <QScrollBar>

class TkoScrollBar;

// A panel whose content is a vertical chain of stacked controls (see TkoNextControl) from FirstControl to
// LastControl, scrolled by a TkoScrollBar beside it that moves only the first control; the chain follows.
// CursorPosition is the y position within the panel that must stay visible (the form sets it, typically from
// the caret of a rich memo). The mouse wheel over the panel is announced (MouseWheel) and scrolls it.
class KOCOMP_EXPORT TkoScrollPanel : public TkoPanel
{
    Q_OBJECT

public:
    explicit TkoScrollPanel(QWidget *aParent = nullptr);
    ~TkoScrollPanel() override;

    QWidget *FirstControl() const { return m_first; }
    void SetFirstControl(QWidget *aControl) { m_first = aControl; }
    QWidget *LastControl() const { return m_last; }
    void SetLastControl(QWidget *aControl) { m_last = aControl; }
    int CursorPosition = 0;

    // The scroll bar and the panel know each other: setting either side sets the other and frees the old
    // partner.
    TkoScrollBar *ScrollBar() const { return m_scrollBar; }
    void SetScrollBar(TkoScrollBar *aScrollBar);

    // Fits the scroll bar to the content, unless the person is dragging it.
    void UpdateScrollBar();

signals:
    void MouseWheel(QWheelEvent *aEvent);

protected:
    void wheelEvent(QWheelEvent *aEvent) override;

private:
    friend class TkoScrollBar;

    QPointer<QWidget> m_first;
    QPointer<QWidget> m_last;
    QPointer<TkoScrollBar> m_scrollBar;
    bool m_linking = false;
};

// The vertical scroll bar of a TkoScrollPanel. Its position places the panel's first control at
// PanelBorderSize + minimum - position + 1; UpdatePosition fits the range to the content and keeps the
// panel's CursorPosition at least CursorPositionBorder pixels inside the panel.
class KOCOMP_EXPORT TkoScrollBar : public QScrollBar
{
    Q_OBJECT

public:
    explicit TkoScrollBar(QWidget *aParent = nullptr);
    ~TkoScrollBar() override;

    TkoScrollPanel *ScrollPanel() const { return m_panel; }
    void SetScrollPanel(TkoScrollPanel *aPanel);

    int PanelBorderSize = 4;
    int CursorPositionBorder = 25;
    int FirstControlDefaultTop = 4;

    // While the person drags the bar.
    bool GetIsScrolling() const { return m_scrolling; }
    void BeginScroll() { m_scrolling = true; }
    void EndScroll() { m_scrolling = false; }

    // Sizes every panel of the content to its content, then fits minimum, maximum and position (see the
    // class comment); nothing without a panel that has a first and a last control.
    void UpdatePosition();

protected:
    void wheelEvent(QWheelEvent *aEvent) override;

private:
    void PositionChanged(int aPosition);

    QPointer<TkoScrollPanel> m_panel;
    bool m_scrolling = false;
    bool m_linking = false;
};
