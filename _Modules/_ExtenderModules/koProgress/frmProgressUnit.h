#pragma once

#include <QList>
#include <QString>
#include <QWidget>

class TkoFormHeader;
class TkoPanel;
class TkoProgressBar;

// The borderless window with a stack of progress bars: bars opened while another is open stack below it, and
// stepping and closing act on the newest. Bars are named "koProgressBar0", "koProgressBar1", ... in order of
// opening.
//
// Opening, stepping and closing change only the window's own record of its bars (caption, range and value of
// each); the bar widgets, their captions and the window's size are brought up to date with it when the window
// repaints: the first bar at once, later at most every RepaintInterval milliseconds (when the events pending
// are let run too) or when the event loop runs. So a long loop that steps on every item, or opens and closes
// short inner bars for every item, costs little, and a phase opened and closed between two repaints touches no
// widget at all. Bar() brings the widgets up to date before it answers.
class TfrmProgress : public QWidget
{
    Q_OBJECT

public:
    static constexpr int RepaintInterval = 15;
    static constexpr int BorderWidth = 8;

    explicit TfrmProgress(QWidget *aParent = nullptr);

    int ProgressCount() const { return int(m_open.size()); }
    // The widget of the open bar aIndex (0: the first opened), up to date; nullptr when no such bar is open.
    TkoProgressBar *Bar(int aIndex);
    TkoFormHeader *Header() const { return m_header; }

    void NewProgress(const QString &aCaption, int aMaxValue);
    void StepIt();
    void CloseProgress();

    // Brings the bar widgets, their captions and the window's size up to date with the open bars. Painting is
    // left to the next repaint or the event loop.
    Q_INVOKABLE void UpdateBars();

protected:
    bool event(QEvent *aEvent) override;
    void showEvent(QShowEvent *aEvent) override;

private:
    // An open bar as the window records it.
    struct TOpenBar
    {
        QString Caption;
        int Maximum = 0;
        int Value = 0;
    };

    // The bars' record changed: the widgets are brought up to date by the next repaint, or by the event loop
    // when it runs first (a caller that opens a modal window after opening a bar).
    void Changed();
    // The top of the bar at aIndex.
    int BarTop(int aIndex) const;
    // Brings the widgets up to date, paints what changed (aWhole: the whole window) and lets pending events run.
    void Refresh(bool aWhole);
    // Refresh when aNow (the whole window) or the repaint interval has passed; otherwise the repaint waits for
    // the next one.
    void RefreshSoon(bool aNow);

    TkoPanel *m_panel;
    TkoFormHeader *m_header;
    // The open bars in order of opening.
    QList<TOpenBar> m_open;
    // How many bars the window's height is for: as many as were open after the last opening, so that the
    // window reaches below the newest bar and is not reduced when a bar closes; a bar closed before the window
    // showed it takes its place back.
    int m_heightBars = 0;
    // How many bars the window's height was last brought up to date for.
    int m_shownHeightBars = 0;
    // The widget of every place of the stack used so far: the places of the open bars show, the others are
    // hidden and unnamed and are used again by the next bars opened there.
    QList<TkoProgressBar *> m_bars;
    // The widgets differ from the record; an event to bring them up to date is on its way.
    bool m_changed = false;
    bool m_updatePosted = false;
    // When the window last repainted, on the process's monotonic clock (koMonotonicMs).
    qint64 m_refreshedAt = 0;
};

// The one progress window of the process; none while no window exists.
extern TfrmProgress *frmProgress;
