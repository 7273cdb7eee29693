#pragma once

#include "koReportExport.h"

#include "ReportPageCache.h"

#include <QDateTime>

#include <atomic>
#include <functional>
#include <memory>

class ReportData;
class ReportPipeline;
class ReportRunControl;

// What the engine tells the report's script: events by the function names the template gives, and the
// state the script may read. A null sink runs no events.
class KOREPORT_EXPORT ReportEventSink
{
public:
    virtual ~ReportEventSink() = default;
    virtual void runEvent(const QString &function) = 0;
    // onGetText: the text a component shows, possibly replaced.
    virtual QString getText(const QString &function, const QString &text) = 0;
};

// Generates a report into a page cache in two passes: the first counts the pages (of the whole report and
// of each group that restarts the numbering), the second makes the pages that are kept. Events fire in both
// passes; the script keeps its state between them, so lists collected in the first pass (a contents page)
// are complete in the second. The model may be changed by events (visibility, captions, fonts, positions);
// each pass starts from the model as it was before the first.
//
// Every pass is bounded by its steps (bands placed, events run) and every run by the items on its pages, as
// well as by the pages: a band of no height repeated without end never starts a page, yet it must end.
// A subreport in a page header or footer would print itself on every page it begins; it is refused.
//
// Layout: a band's components are placed in order of their top; a component moves down by the growth of
// the components above it (or of the one named by shiftRelativeTo), and up when that one is hidden. Child
// subreports print their rows where they stand in the band, below each other, and nothing when they have no
// rows. Memos and rich texts that stretch break across pages at line boundaries; any other band that does
// not fit on the rest of the page moves to the next one. A group header, and a title over rows, moves on
// with the first row when both do not fit; a page break where a page begins opens no other page.
class KOREPORT_EXPORT ReportEngine
{
public:
    ReportEngine(Report &report, ReportData &data);
    ~ReportEngine();

    void setEventSink(ReportEventSink *sink) { m_sink = sink; }
    // The print date and time shown by the system variables (now, unless set).
    void setPrintTime(const QDateTime &time) { m_printTime = time; }
    // Asked from any thread: the running generation stops at the next row with an error (also when asked
    // before it started, while the script's GlobalOnCreate ran); an engine once cancelled stays so.
    void cancel() { m_cancelled = true; }
    static constexpr int MaxPages = 100000;
    // The bounds of the run, its progress and the cancel request of the window that runs it (not owned;
    // without one the default bounds hold).
    void setControl(ReportRunControl *control) { m_control = control; }

    // Runs both passes. On an error (a script error, cancelling, the page limit) the pages made so far
    // stay in the cache and false is returned with the Czech message.
    bool generate(QString *error = nullptr);
    const ReportPageCache &pages() const { return *m_cache; }
    std::unique_ptr<ReportPageCache> takePages();

    // State for the script while events run.
    int currentPageNumber() const;
    int currentRepetition() const { return m_repetition; }
    int pass() const { return m_pass; }
    ReportPipeline *pipeline(const QString &name) const;
    Report &report() const { return m_report; }

private:
    class Run;
    struct LaidOutDocument;
    struct LaidOutDocuments;
    const LaidOutDocument &laidOutDocument(const QByteArray &content, bool rich, const ReportFont &font, double width);
    Report &m_report;
    ReportData &m_data;
    ReportEventSink *m_sink = nullptr;
    ReportRunControl *m_control = nullptr;
    QDateTime m_printTime;
    std::atomic<bool> m_cancelled = false;
    std::unique_ptr<ReportPageCache> m_cache;
    Run *m_run = nullptr;
    int m_repetition = 0;
    int m_pass = 0;
    // The memos and rich texts laid out in this generation, by their content, font and width: the same text
    // (an answer repeated in every variation of a book, every text in both passes) is laid out once.
    std::unique_ptr<LaidOutDocuments> m_documents;
};
