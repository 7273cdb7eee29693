#pragma once

#include "koReportExport.h"

#include <QElapsedTimer>
#include <QString>

#include <atomic>
#include <functional>

// The bounds of one run of a report. Each keeps a template or a data view from taking the machine or the
// person's time without end; the run that reaches one stops with a message naming it. The defaults leave
// room for the largest ordinary reports (a school's year of pupils, a thousand pages).
struct KOREPORT_EXPORT ReportLimits
{
    qint64 viewRows = 1000000;     // rows of all data views of a run together
    int viewMegabytes = 1024;      // what the rows of all data views of a run hold together (texts, pictures)
    int viewSeconds = 120;         // reading the data views
    qint64 layoutSteps = 10000000; // bands placed, events run and items made in one pass
    qint64 items = 1000000;        // items on the pages of a pass (about 300 bytes each, with their texts)
    int scriptSeconds = 300;       // the script's time over the whole run (each call has its own limit too)
    int scriptMegabytes = 512;     // what the process may grow by while a script call runs
    int pictureMegabytes = 512;    // the different pictures the pages of a run keep (a JPEG photo in a 40 x 30 mm
                                   // frame keeps about 60 kB: a directory of ten thousand pupils fits)
};

// One run of a report as the window that started it sees it: the bounds, the request to cancel (from any
// thread) and the progress. The data views and the layout report their progress here between rows and
// bands; the callback (at most every tenth of a second) may process the window's events, so that the
// window stays responsive and its Cancel reaches the run.
class KOREPORT_EXPORT ReportRunControl
{
public:
    ReportLimits limits;
    // What the run is doing, with %1 for how far it got (rows read, pages made), and that number.
    std::function<void(const QString &stage, qint64 done)> progress;

    void cancel() { m_cancelled = true; }
    bool cancelled() const { return m_cancelled; }
    // Starts a run: not cancelled, progress shown at the next step.
    void start()
    {
        m_cancelled = false;
        m_shown.invalidate();
    }
    // Between rows or bands: shows the progress when it is due and raises EReportError when cancelled.
    void step(const QString &stage, qint64 done);

private:
    std::atomic<bool> m_cancelled = false;
    QElapsedTimer m_shown;
};
