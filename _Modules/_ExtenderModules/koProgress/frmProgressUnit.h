#pragma once

#include <QElapsedTimer>
#include <QList>
#include <QPointer>
#include <QWidget>

class TkoFormHeader;
class TkoPanel;
class TkoProgressBar;

// The borderless window with a stack of progress bars: bars opened while another is open stack below it, and
// stepping and closing act on the newest. Bars are named "koProgressBar0", "koProgressBar1", ... in order of
// opening. Stepping, and opening or closing a bar under another, repaint and let pending events run at most
// every RepaintInterval milliseconds (a change between repaints is painted by the next one or by the event
// loop), so a long loop that steps on every item, or opens a bar for every item, costs little.
class TfrmProgress : public QWidget
{
    Q_OBJECT

public:
    static constexpr int RepaintInterval = 15;
    static constexpr int BorderWidth = 8;
    // Closed bars kept for the next ones to open.
    static constexpr int MaxSpareBars = 4;

    explicit TfrmProgress(QWidget *aParent = nullptr);

    int ProgressCount() const { return m_progressCount; }
    TkoProgressBar *Bar(int aIndex) const;
    TkoFormHeader *Header() const { return m_header; }

    void NewProgress(const QString &aCaption, int aMaxValue);
    void StepIt();
    void CloseProgress();

protected:
    void showEvent(QShowEvent *aEvent) override;

private:
    // A closed bar for the next one to open, the one that showed aCaption if any; nullptr: make a new one.
    TkoProgressBar *SpareBar(const QString &aCaption);
    // Paints what changed (aWhole: the whole window) and lets pending events run.
    void Refresh(bool aWhole);
    // Refresh when aNow (the whole window) or the repaint interval has passed; otherwise the repaint waits for
    // the next one.
    void RefreshSoon(bool aNow);

    TkoPanel *m_panel;
    TkoFormHeader *m_header;
    int m_progressCount = 0;
    // The open bars in order of opening, so that a step needs no search by name.
    QList<QPointer<TkoProgressBar>> m_bars;
    // Closed bars, hidden and unnamed, for the next bars to open.
    QList<QPointer<TkoProgressBar>> m_spare;
    QElapsedTimer m_sinceRefresh;
};

// The one progress window of the process; none while no window exists.
extern TfrmProgress *frmProgress;
