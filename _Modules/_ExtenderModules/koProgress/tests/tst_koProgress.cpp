// The progress module installed through the module manager and driven through its interface object.
#include "koTestReady.h"

#include <koClock.h>
#include <koTestMain.h>
#include <koModuleTestKit.h>
#include <koProgressIntfUnit.h>

#include <koCustomModule.h>
#include <koDefinitionFile.h>
#include <koException.h>
#include <koButtons.h>
#include <koDataSource.h>
#include <koGrid.h>
#include <koGridView.h>
#include <koLoadable.h>
#include <koMemTable.h>
#include <koPanel.h>
// after the grid view and panel, whose full types its inline setters need
#include <koFormDataController.h>
#include <koProgressBar.h>

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QHBoxLayout>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdlib>
#include <functional>

#include <stdexcept>

namespace {

// The progress window's repaint interval (milliseconds).
constexpr int TfrmProgressRepaintInterval = 15;

// The process's monotonic clock while a test runs: time passes only when the test says so, so that what the
// window repaints depends on the steps taken and not on how busy the machine is.
qint64 g_now = 0;

void advanceClock(qint64 aMs)
{
    g_now += aMs;
}

// Lets the repaint interval pass (the events pending run meanwhile); the next call of the window repaints it.
void waitForRepaint()
{
    advanceClock(TfrmProgressRepaintInterval + 5);
    QTest::qWait(TfrmProgressRepaintInterval + 5);
}

const char kWindowCaption[] = "Kolmar - Klient (Ukazatel průběhu)";

// The progress window, found as a person would see it: by its caption among the top-level windows.
QWidget *progressWindow()
{
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (widget->windowTitle() == QString::fromUtf8(kWindowCaption))
            return widget;
    }
    return nullptr;
}

// The window's bar widgets brought up to date with the bars opened, stepped and closed since it last repainted.
QWidget *upToDateWindow()
{
    QWidget *window = progressWindow();
    if (window)
        QMetaObject::invokeMethod(window, "UpdateBars");
    return window;
}

// The open bars' widgets, up to date, in order of opening.
QList<TkoProgressBar *> bars()
{
    QList<TkoProgressBar *> found;
    QWidget *window = upToDateWindow();
    for (int i = 0; window; ++i) {
        auto *bar = window->findChild<TkoProgressBar *>(QStringLiteral("koProgressBar%1").arg(i));
        if (!bar)
            break;
        found.append(bar);
    }
    return found;
}

std::unique_ptr<TkoCustomModule> callerModule()
{
    auto module = TkoDefinitionFile::Load(QByteArrayLiteral(R"({"module": "TtstVolajici", "kind": "extender"})"),
                                          QStringLiteral("tstVolajici"));
    module->setObjectName(QStringLiteral("tstVolajici"));
    return module;
}

int g_databaseNumber = 0;

class ProgressTest : public ::testing::TestWithParam<TestEngine>
{
protected:
    void SetUp() override
    {
        m_previousClock = koReplaceMonotonicClock([] { return g_now; });
        m_kit = std::make_unique<TkoModuleTestKit>(GetParam(), QStringLiteral("prg%1").arg(++g_databaseNumber));
        KO_REQUIRE_READY(*m_kit);
        ASSERT_TRUE(m_kit->manager().InstallModule(QStringLiteral("koProgress.so")))
            << qPrintable(m_kit->shown().join('\n'));
        m_caller = callerModule();
    }

    void TearDown() override
    {
        m_kit.reset();
        EXPECT_EQ(progressWindow(), nullptr) << "the window outlived its module";
        koReplaceMonotonicClock(std::move(m_previousClock));
    }

    std::function<qint64()> m_previousClock;
    std::unique_ptr<TkoModuleTestKit> m_kit;
    std::unique_ptr<TkoCustomModule> m_caller;
};

} // namespace

TEST_P(ProgressTest, StepAndCloseActOnTheNewestBar)
{
    TkoCustomModule *c = m_caller.get();
    koProgressIntf->New(c, QStringLiteral("První"), 10);
    koProgressIntf->New(c, QStringLiteral("Druhý"), 10);
    ASSERT_EQ(bars().size(), 2);
    EXPECT_TRUE(progressWindow()->isVisible());
    koProgressIntf->StepIt(c);
    EXPECT_EQ(bars().at(0)->value(), 0);
    EXPECT_EQ(bars().at(1)->value(), 1);
    koProgressIntf->Close(c);
    ASSERT_EQ(bars().size(), 1);
    koProgressIntf->StepIt(c);
    EXPECT_EQ(bars().at(0)->value(), 1);
    EXPECT_EQ(bars().at(0)->Caption()->text(), QStringLiteral("První"));
    // A bar opened after one closed starts afresh in the closed one's place, whatever that one showed.
    koProgressIntf->New(c, QStringLiteral("Třetí"), 4);
    ASSERT_EQ(bars().size(), 2);
    QPointer<TkoProgressBar> third = bars().at(1);
    EXPECT_EQ(third->value(), 0);
    EXPECT_EQ(third->maximum(), 4);
    EXPECT_EQ(third->Caption()->text(), QStringLiteral("Třetí"));
    EXPECT_TRUE(third->isVisible());
    EXPECT_TRUE(third->Caption()->isVisible());
    EXPECT_EQ(third->y(), bars().at(0)->y() + 30);
    koProgressIntf->StepIt(c);
    ASSERT_EQ(bars().size(), 2);
    EXPECT_EQ(bars().at(1), third.data());
    EXPECT_EQ(third->value(), 1);
    EXPECT_EQ(bars().at(0)->value(), 1);
    koProgressIntf->Close(c);
    ASSERT_EQ(bars().size(), 1);
    EXPECT_TRUE(!third || !third->isVisible()) << "a closed bar no longer shows";
    // Closing the last bar frees the window; the next New makes a fresh one with one bar.
    koProgressIntf->Close(c);
    EXPECT_EQ(progressWindow(), nullptr);
    koProgressIntf->New(c, QStringLiteral("Znovu"), 3);
    ASSERT_EQ(bars().size(), 1);
    EXPECT_EQ(bars().at(0)->objectName(), QStringLiteral("koProgressBar0"));
    koProgressIntf->Close(c);
    // Step and Close without a window do nothing.
    koProgressIntf->StepIt(c);
    koProgressIntf->Close(c);
    EXPECT_EQ(progressWindow(), nullptr);
}

TEST_P(ProgressTest, BarsStackThirtyPixelsApartAndTheWindowGrowsWithThem)
{
    TkoCustomModule *c = m_caller.get();
    for (const char *caption : {"Načítají se data...", "Ukládá se výsledek", "Třetí krok"})
        koProgressIntf->New(c, QString::fromUtf8(caption), 5);
    QWidget *window = progressWindow();
    ASSERT_TRUE(window);
    const QList<TkoProgressBar *> open = bars();
    ASSERT_EQ(open.size(), 3);
    EXPECT_EQ(open.at(0)->y(), 75);
    EXPECT_EQ(open.at(1)->y(), 105);
    EXPECT_EQ(open.at(2)->y(), 135);
    EXPECT_EQ(open.at(0)->x(), 16);
    EXPECT_EQ(open.at(0)->width(), 411 - 32);
    EXPECT_EQ(window->width(), 411);
    EXPECT_EQ(window->height(), 135 + open.at(2)->height() + 24);
    EXPECT_TRUE(window->windowFlags() & Qt::FramelessWindowHint);
    koProgressIntf->StepIt(c);
    koProgressIntf->StepIt(c);
    const QString picture = koTestOutputFile(QStringLiteral("koProgress_window.png"));
    upToDateWindow(); // the steps as the next repaint shows them
    EXPECT_TRUE(window->grab().save(picture));
    // The height is not reduced when a bar closes.
    koProgressIntf->Close(c);
    EXPECT_EQ(window->height(), 135 + open.at(0)->height() + 24);
    koProgressIntf->Close(c);
    koProgressIntf->Close(c);
    EXPECT_EQ(progressWindow(), nullptr);
}

TEST_P(ProgressTest, NewWithBadArgumentsMakesAHiddenWindowThatCloseFrees)
{
    TkoCustomModule *c = m_caller.get();
    koAppServices->CallProcedure(c, QStringLiteral("koProgress"), QStringLiteral("New"),
                                 {TkoArg::integer(5), TkoArg::string(QStringLiteral("x"))});
    QWidget *window = progressWindow();
    ASSERT_TRUE(window);
    EXPECT_FALSE(window->isVisible());
    EXPECT_TRUE(bars().isEmpty());
    koProgressIntf->Close(c);
    EXPECT_EQ(progressWindow(), nullptr);
}

namespace {

// Counts the paint events a widget receives.
class PaintCounter : public QObject
{
public:
    int Paints = 0;
    bool eventFilter(QObject *, QEvent *aEvent) override
    {
        if (aEvent->type() == QEvent::Paint)
            ++Paints;
        return false;
    }
};

} // namespace

TEST_P(ProgressTest, ManyStepsRepaintRarelyAndEndAtTheMaximum)
{
    TkoCustomModule *c = m_caller.get();
    koProgressIntf->New(c, QStringLiteral("Dlouhá akce"), 20000);
    PaintCounter counter;
    bars().at(0)->installEventFilter(&counter);
    // A step every millisecond: 20 s.
    for (int i = 0; i < 20000; ++i) {
        koProgressIntf->StepIt(c);
        advanceClock(1);
    }
    // At most one paint per repaint interval, plus the last one when the bar fills up.
    EXPECT_LE(counter.Paints, 20000 / TfrmProgressRepaintInterval + 2);
    EXPECT_GT(counter.Paints, 0) << "the bar repaints as time passes";
    EXPECT_EQ(bars().at(0)->value(), 20000);
    koProgressIntf->StepIt(c); // past the end stays full
    EXPECT_EQ(bars().at(0)->value(), 20000);
    koProgressIntf->Close(c);
}

// A loop that opens, fills and closes an inner bar for every item (the variation generator's phases) repaints
// no more often than one that steps, and the outer bar is shown right when it opens.
TEST_P(ProgressTest, ShortInnerBarsRepaintRarely)
{
    TkoCustomModule *c = m_caller.get();
    koProgressIntf->New(c, QStringLiteral("Vnější akce"), 500);
    QWidget *window = progressWindow();
    ASSERT_TRUE(window);
    EXPECT_TRUE(window->isVisible());
    PaintCounter counter;
    bars().at(0)->installEventFilter(&counter);
    // An item every millisecond: half a second.
    for (int i = 0; i < 500; ++i) {
        koProgressIntf->New(c, QStringLiteral("Vnitřní akce"), 3);
        for (int step = 0; step < 3; ++step)
            koProgressIntf->StepIt(c);
        koProgressIntf->Close(c);
        koProgressIntf->StepIt(c);
        advanceClock(1);
    }
    EXPECT_LE(counter.Paints, 500 / TfrmProgressRepaintInterval + 2);
    EXPECT_EQ(bars().size(), 1);
    EXPECT_EQ(bars().at(0)->value(), 500);
    koProgressIntf->Close(c);
    EXPECT_FALSE(window->isVisible());
}

namespace {

// The largest difference of the colour channels of two pixels.
int colourDistance(QRgb aA, QRgb aB)
{
    return std::max({std::abs(qRed(aA) - qRed(aB)), std::abs(qGreen(aA) - qGreen(aB)), std::abs(qBlue(aA) - qBlue(aB))});
}

} // namespace

// What the screen shows after the steps of short inner phases, repainted only where they changed, is what the
// whole window paints (but for the rounding of the background's gradient painted in parts).
TEST_P(ProgressTest, TheScreenShowsWhatTheWindowPaintsAfterPartialRepaints)
{
    TkoCustomModule *c = m_caller.get();
    koProgressIntf->New(c, QStringLiteral("Vnější akce"), 6);
    QWidget *window = progressWindow();
    ASSERT_TRUE(window);
    for (int i = 0; i < 4; ++i) {
        koProgressIntf->New(c, i % 2 ? QStringLiteral("Ukládání") : QStringLiteral("Výběr"), 4);
        for (int step = 0; step <= i; ++step)
            koProgressIntf->StepIt(c);
        waitForRepaint();
        koProgressIntf->StepIt(c); // the repaint interval has passed: this step repaints
        if (i < 3)
            koProgressIntf->Close(c);
        koProgressIntf->StepIt(c);
    }
    waitForRepaint();
    koProgressIntf->StepIt(c);
    QScreen *screen = window->screen();
    ASSERT_TRUE(screen);
    const QImage shown = screen->grabWindow(window->winId()).toImage().convertToFormat(QImage::Format_RGB32);
    const QImage painted = window->grab().toImage().convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(shown.size(), painted.size());
    int differ = 0;
    QPoint first(-1, -1);
    for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x)
            if (colourDistance(shown.pixel(x, y), painted.pixel(x, y)) > 2) {
                if (differ++ == 0)
                    first = QPoint(x, y);
            }
    EXPECT_EQ(differ, 0) << "first at " << first.x() << "," << first.y() << ": " << std::hex
                         << (first.x() >= 0 ? shown.pixel(first) : 0) << " / " << (first.x() >= 0 ? painted.pixel(first) : 0);
    if (shown != painted) {
        shown.save(koTestOutputFile(QStringLiteral("koProgress_shown.png")));
        painted.save(koTestOutputFile(QStringLiteral("koProgress_painted.png")));
    }
    koProgressIntf->Close(c);
    koProgressIntf->Close(c);
}

// Inner phases that take turns under an outer bar (the variation generator's selection and saving of every
// chapter) reuse the closed bars: each bar opened shows its own caption, placed above it, whichever bar it
// reuses, and no closed bar or caption stays on show.
TEST_P(ProgressTest, InnerPhasesTakingTurnsShowTheirOwnCaptions)
{
    TkoCustomModule *c = m_caller.get();
    koProgressIntf->New(c, QStringLiteral("Generují se variace"), 4);
    QWidget *window = progressWindow();
    ASSERT_TRUE(window);
    const QStringList phases = {QStringLiteral("Výběr otázek"), QStringLiteral("Ukládání"), QStringLiteral("Výběr otázek"),
                                QStringLiteral("Kontrola"), QStringLiteral("Ukládání"), QStringLiteral("Výběr otázek"),
                                QStringLiteral("Pátá fáze"), QStringLiteral("Šestá fáze"), QStringLiteral("Ukládání")};
    for (qsizetype i = 0; i < phases.size(); ++i) {
        SCOPED_TRACE(phases[i].toStdString() + " #" + std::to_string(i));
        koProgressIntf->New(c, QStringLiteral("Materiál"), 2);
        koProgressIntf->New(c, phases[i], 3);
        const QList<TkoProgressBar *> open = bars();
        ASSERT_EQ(open.size(), 3);
        const QStringList expected = {QStringLiteral("Generují se variace"), QStringLiteral("Materiál"), phases[i]};
        for (int b = 0; b < 3; ++b) {
            TkoProgressBar *bar = open.at(b);
            EXPECT_EQ(bar->Caption()->text(), expected[b]);
            EXPECT_TRUE(bar->isVisible());
            EXPECT_TRUE(bar->Caption()->isVisible());
            EXPECT_EQ(bar->y(), 75 + 30 * b);
            EXPECT_EQ(bar->Caption()->geometry().bottom() + 1 + bar->CaptionSpacing(), bar->y());
            EXPECT_EQ(bar->Caption()->width(), bar->Caption()->sizeHint().width());
        }
        EXPECT_EQ(open.at(2)->value(), 0) << "a reused bar starts afresh";
        EXPECT_EQ(open.at(2)->maximum(), 3);
        koProgressIntf->StepIt(c);
        EXPECT_EQ(bars().at(2)->value(), 1);
        koProgressIntf->Close(c);
        koProgressIntf->Close(c);
        koProgressIntf->StepIt(c);
        // Only the outer bar and its caption show between the phases.
        upToDateWindow();
        int shownBars = 0;
        int shownCaptions = 0;
        for (TkoProgressBar *bar : window->findChildren<TkoProgressBar *>()) {
            shownBars += bar->isVisible() ? 1 : 0;
            shownCaptions += bar->Caption()->isVisible() ? 1 : 0;
        }
        EXPECT_EQ(shownBars, 1);
        EXPECT_EQ(shownCaptions, 1);
    }
    // The bars of a long run are reused, not made for every phase.
    EXPECT_LE(window->findChildren<TkoProgressBar *>().size(), 1 + 1 + 4);
    koProgressIntf->Close(c);
    EXPECT_EQ(progressWindow(), nullptr);
}

namespace {

// The widget of bar aIndex as the window last brought it up to date (no update asked for): what its last
// repaint showed.
TkoProgressBar *shownBar(QWidget *aWindow, int aIndex)
{
    return aWindow->findChild<TkoProgressBar *>(QStringLiteral("koProgressBar%1").arg(aIndex));
}

int visibleBars(QWidget *aWindow)
{
    int shown = 0;
    for (TkoProgressBar *bar : aWindow->findChildren<TkoProgressBar *>())
        shown += bar->isVisible() ? 1 : 0;
    return shown;
}

// The pixels where two pictures of the window differ (but for the rounding of the background's gradient
// painted in parts).
int differingPixels(const QImage &aA, const QImage &aB)
{
    if (aA.size() != aB.size())
        return -1;
    int differ = 0;
    for (int y = 0; y < aA.height(); ++y)
        for (int x = 0; x < aA.width(); ++x)
            differ += colourDistance(aA.pixel(x, y), aB.pixel(x, y)) > 2 ? 1 : 0;
    return differ;
}

QImage screenImage(QWidget *aWindow)
{
    QScreen *screen = aWindow->screen();
    return screen ? screen->grabWindow(aWindow->winId()).toImage().convertToFormat(QImage::Format_RGB32) : QImage();
}

// Counts the paint events of a window's widgets.
class WindowPaintCounter : public QObject
{
public:
    explicit WindowPaintCounter(QWidget *aWindow) : m_window(aWindow) { qApp->installEventFilter(this); }
    ~WindowPaintCounter() override { qApp->removeEventFilter(this); }
    int Paints = 0;
    bool eventFilter(QObject *aObject, QEvent *aEvent) override
    {
        if (aEvent->type() == QEvent::Paint && aObject->isWidgetType() && static_cast<QWidget *>(aObject)->window() == m_window)
            ++Paints;
        return false;
    }

private:
    QWidget *m_window;
};

// Runs aPhase right after a repaint (aRepaint), within one repaint interval (no time passes meanwhile), so that
// no repaint comes in between.
void betweenTwoRepaints(const std::function<void()> &aRepaint, const std::function<void()> &aPhase)
{
    waitForRepaint();
    aRepaint();
    aPhase();
}

} // namespace

// A short phase opened, stepped and closed between two repaints (the generator's phases, many a second)
// leaves the screen as if it never happened: nothing is painted, no widget is made, the window keeps its size.
TEST_P(ProgressTest, APhaseBetweenTwoRepaintsLeavesTheScreenAsItWas)
{
    TkoCustomModule *c = m_caller.get();
    koProgressIntf->New(c, QStringLiteral("Generují se variace"), 30);
    QWidget *window = progressWindow();
    ASSERT_TRUE(window);
    QImage before;
    int widgetsBefore = 0;
    QSize sizeBefore;
    std::unique_ptr<WindowPaintCounter> counter;
    betweenTwoRepaints(
        [&] {
            koProgressIntf->StepIt(c); // repaints and lets the events run
            QCoreApplication::processEvents();
            before = screenImage(window);
            widgetsBefore = int(window->findChildren<QWidget *>().size());
            sizeBefore = window->size();
            counter = std::make_unique<WindowPaintCounter>(window);
        },
        [&] {
            for (const char *caption : {"Výběr testových otázek", "Ukládá se vygenerovaná variace..."}) {
                koProgressIntf->New(c, QString::fromUtf8(caption), 3);
                for (int step = 0; step < 4; ++step)
                    koProgressIntf->StepIt(c);
                koProgressIntf->Close(c);
            }
        });
    QCoreApplication::processEvents(); // a repaint by the event loop
    EXPECT_EQ(counter->Paints, 0);
    EXPECT_EQ(int(window->findChildren<QWidget *>().size()), widgetsBefore) << "no widget was made";
    EXPECT_EQ(window->size(), sizeBefore);
    EXPECT_EQ(visibleBars(window), 1);
    EXPECT_TRUE(screenImage(window) == before);
    // The bars' record is current all the same: the outer bar is the one to step and to close.
    ASSERT_EQ(bars().size(), 1);
    EXPECT_EQ(bars().at(0)->Caption()->text(), QStringLiteral("Generují se variace"));
    koProgressIntf->Close(c);
    EXPECT_EQ(progressWindow(), nullptr);
}

// When the repaint interval has passed, the next call shows the bars as they are: the open bars with their
// captions and values, stacked 30 pixels apart, no closed bar, the window as high as the bars, and the screen
// shows exactly what these widgets paint.
TEST_P(ProgressTest, AfterTheRepaintIntervalTheScreenShowsTheBarsAsTheyAre)
{
    TkoCustomModule *c = m_caller.get();
    koProgressIntf->New(c, QStringLiteral("Generují se variace"), 30);
    QWidget *window = progressWindow();
    ASSERT_TRUE(window);
    struct Shown {
        const char *caption;
        int value;
        int maximum;
    };
    // Variation 3 of 30, chapter 2 of 4, saving its 23 questions: 6 saved; the selection before it has closed.
    const Shown expected[] = {{"Generují se variace", 2, 30},
                              {"Generuje se variace výukového materiálu...", 1, 4},
                              {"Ukládá se vygenerovaná variace...", 6, 23}};
    koProgressIntf->StepIt(c);
    koProgressIntf->StepIt(c);
    koProgressIntf->New(c, QString::fromUtf8(expected[1].caption), 4);
    koProgressIntf->New(c, QStringLiteral("Výběr testových otázek"), 2);
    koProgressIntf->StepIt(c);
    koProgressIntf->Close(c);
    koProgressIntf->StepIt(c);
    koProgressIntf->New(c, QString::fromUtf8(expected[2].caption), 23);
    for (int step = 0; step < 5; ++step)
        koProgressIntf->StepIt(c);
    waitForRepaint();
    koProgressIntf->StepIt(c); // the interval has passed: this step repaints
    // The widgets as the repaint left them, asked for nothing more.
    for (int b = 0; b < 3; ++b) {
        SCOPED_TRACE(b);
        TkoProgressBar *bar = shownBar(window, b);
        ASSERT_TRUE(bar);
        EXPECT_TRUE(bar->isVisible());
        EXPECT_EQ(bar->Caption()->text(), QString::fromUtf8(expected[b].caption));
        EXPECT_TRUE(bar->Caption()->isVisible());
        EXPECT_EQ(bar->Caption()->width(), bar->Caption()->sizeHint().width());
        EXPECT_EQ(bar->Caption()->geometry().bottom() + 1 + bar->CaptionSpacing(), bar->y());
        EXPECT_EQ(bar->value(), expected[b].value);
        EXPECT_EQ(bar->maximum(), expected[b].maximum);
        EXPECT_EQ(bar->y(), 75 + 30 * b);
    }
    EXPECT_EQ(shownBar(window, 3), nullptr);
    EXPECT_EQ(visibleBars(window), 3);
    EXPECT_EQ(window->height(), 135 + 10 + 24);
    const QImage shown = screenImage(window);
    EXPECT_EQ(shown.size(), window->size());
    EXPECT_EQ(differingPixels(shown, window->grab().toImage().convertToFormat(QImage::Format_RGB32)), 0);
    shown.save(koTestOutputFile(QStringLiteral("koProgress_generation.png")));
    for (int b = 0; b < 3; ++b)
        koProgressIntf->Close(c);
    EXPECT_EQ(progressWindow(), nullptr);
}

// A bar opened right before the caller lets the event loop run (a modal window opening after New) shows
// when the events run, without waiting for a step.
TEST_P(ProgressTest, ABarOpenedBeforeTheEventLoopRunsShowsWithTheEvents)
{
    TkoCustomModule *c = m_caller.get();
    koProgressIntf->New(c, QStringLiteral("Vnější akce"), 10);
    QWidget *window = progressWindow();
    ASSERT_TRUE(window);
    waitForRepaint();
    koProgressIntf->StepIt(c);
    koProgressIntf->New(c, QStringLiteral("Načítá se seznam..."), 3);
    koProgressIntf->StepIt(c);
    QCoreApplication::processEvents();
    TkoProgressBar *inner = shownBar(window, 1);
    ASSERT_TRUE(inner);
    EXPECT_TRUE(inner->isVisible());
    EXPECT_EQ(inner->Caption()->text(), QStringLiteral("Načítá se seznam..."));
    EXPECT_EQ(inner->value(), 1);
    EXPECT_EQ(window->height(), 105 + 10 + 24);
    // (A window system that resizes windows in its own time shows it when it has.)
    EXPECT_TRUE(QTest::qWaitFor(
        [window] {
            return differingPixels(screenImage(window), window->grab().toImage().convertToFormat(QImage::Format_RGB32)) == 0;
        },
        10000));
    koProgressIntf->Close(c);
    koProgressIntf->Close(c);
}

// The window's height at each repaint: it reaches below the newest bar opened, it is not reduced when a
// bar closes, and a bar opened and closed between two repaints does not make it grow.
TEST_P(ProgressTest, AtEachRepaintTheWindowIsAsHighAsTheBarsShown)
{
    TkoCustomModule *c = m_caller.get();
    const auto heightFor = [](int aBars) { return 75 + 30 * (aBars - 1) + 10 + 24; };
    koProgressIntf->New(c, QStringLiteral("První"), 10);
    QWidget *window = progressWindow();
    ASSERT_TRUE(window);
    EXPECT_EQ(window->height(), heightFor(1));
    koProgressIntf->New(c, QStringLiteral("Druhý"), 10);
    koProgressIntf->New(c, QStringLiteral("Třetí"), 10);
    waitForRepaint();
    koProgressIntf->StepIt(c);
    EXPECT_EQ(window->height(), heightFor(3));
    EXPECT_EQ(screenImage(window).height(), heightFor(3));
    // Two bars closed: the window keeps its height and shows one bar.
    koProgressIntf->Close(c);
    koProgressIntf->Close(c);
    waitForRepaint();
    koProgressIntf->StepIt(c);
    EXPECT_EQ(window->height(), heightFor(3));
    EXPECT_EQ(visibleBars(window), 1);
    // A bar opened under the first: the window fits the two.
    koProgressIntf->New(c, QStringLiteral("Čtvrtý"), 10);
    waitForRepaint();
    koProgressIntf->StepIt(c);
    EXPECT_EQ(window->height(), heightFor(2));
    EXPECT_EQ(screenImage(window).height(), heightFor(2));
    // A third bar that comes and goes between two repaints leaves the window as it was.
    betweenTwoRepaints([&] { koProgressIntf->StepIt(c); },
                       [&] {
                           koProgressIntf->New(c, QStringLiteral("Pátý"), 2);
                           koProgressIntf->StepIt(c);
                           koProgressIntf->Close(c);
                       });
    waitForRepaint();
    koProgressIntf->StepIt(c);
    EXPECT_EQ(window->height(), heightFor(2));
    EXPECT_EQ(screenImage(window).height(), heightFor(2));
    EXPECT_EQ(visibleBars(window), 2);
    koProgressIntf->Close(c);
    koProgressIntf->Close(c);
    EXPECT_EQ(progressWindow(), nullptr);
}

namespace {

// A list window as modules write them: it closes the progress bar of ShowForm when shown.
class TstListForm : public QDialog
{
    Q_OBJECT

public:
    Q_INVOKABLE explicit TstListForm(QWidget *aParent = nullptr)
        : QDialog(aParent)
    {
        ++s_created;
        s_barsWhileCreated = bars().size();
    }
    ~TstListForm() override { ++s_released; }

    static inline int s_created = 0;
    static inline int s_released = 0;
    static inline int s_barsWhileCreated = 0;
    static inline int s_barsWhenShown = -1;
    static inline TkoCustomModule *s_module = nullptr;

protected:
    void showEvent(QShowEvent *aEvent) override
    {
        QDialog::showEvent(aEvent);
        s_barsWhenShown = bars().size();
        koProgressIntf->Close(s_module);
        QTimer::singleShot(0, this, &QDialog::accept);
    }
};

// A window whose creation fails.
class TstFailingForm : public QDialog
{
    Q_OBJECT

public:
    Q_INVOKABLE explicit TstFailingForm(QWidget *aParent = nullptr)
        : QDialog(aParent)
    {
        throw std::runtime_error("the form's data could not be opened");
    }
};

// Not a dialog, and a class without an invokable constructor.
class TstPlainWidget : public QWidget
{
    Q_OBJECT

public:
    Q_INVOKABLE explicit TstPlainWidget(QWidget *aParent = nullptr) : QWidget(aParent) {}
};

class TstNoConstructor : public QDialog
{
    Q_OBJECT
};

} // namespace

TEST_P(ProgressTest, ShowFormShowsTheFormModallyWithABarItClosesItself)
{
    TstListForm::s_module = m_caller.get();
    TstListForm::s_created = TstListForm::s_released = 0;
    ShowForm(m_caller.get(), &TstListForm::staticMetaObject, QStringLiteral("Načítá se seznam..."), 3);
    EXPECT_EQ(TstListForm::s_created, 1);
    EXPECT_EQ(TstListForm::s_released, 1);
    EXPECT_EQ(TstListForm::s_barsWhileCreated, 1);
    EXPECT_EQ(TstListForm::s_barsWhenShown, 1);
    EXPECT_EQ(progressWindow(), nullptr);
}

TEST_P(ProgressTest, AFormThatFailsToOpenLeavesNoBarBehind)
{
    TkoCustomModule *c = m_caller.get();
    koProgressIntf->New(c, QStringLiteral("Vnější akce"), 10);
    EXPECT_THROW(ShowForm(c, &TstFailingForm::staticMetaObject, QStringLiteral("Seznam"), 3), std::runtime_error);
    EXPECT_EQ(bars().size(), 1) << "the caller's own bar stays";
    for (const QMetaObject *formClass : {&TstPlainWidget::staticMetaObject, &TstNoConstructor::staticMetaObject,
                                         static_cast<const QMetaObject *>(nullptr)}) {
        try {
            ShowForm(c, formClass, QStringLiteral("Seznam"), 3);
            ADD_FAILURE() << "opened";
        } catch (const koException &error) {
            EXPECT_TRUE(QString::fromUtf8(error.what()).startsWith(QStringLiteral("Okno "))) << error.what();
        }
        EXPECT_EQ(bars().size(), 1);
    }
    koProgressIntf->Close(c);
    EXPECT_EQ(progressWindow(), nullptr);
}

namespace {

// A list window opened for selection, as modules write them: a grid of pupils, a selection panel with OK and
// "Zrušit" that the controller shows, and the form data controller offered through IkoGetFormDataController.
// When shown it closes the progress bar and runs the test's person (s_person) from the event loop.
class TstSelectForm : public QDialog, public IkoGetFormDataController
{
    Q_OBJECT
    Q_INTERFACES(IkoGetFormDataController)

public:
    Q_INVOKABLE explicit TstSelectForm(QWidget *aParent = nullptr)
        : QDialog(aParent)
    {
        setWindowTitle(QStringLiteral("Výběr žáka"));
        auto pupils = std::make_unique<MemTable>();
        pupils->AddFieldDef(QStringLiteral("ID"), FieldType::AutoInc);
        pupils->AddFieldDef(QStringLiteral("Jmeno"), FieldType::String, 40);
        pupils->CreateDataSet();
        for (const char *name : {"Adam Šťastný", "Běla Žďárská", "Cyril Řehoř"}) {
            pupils->Append();
            pupils->FieldByName(QStringLiteral("Jmeno"))->SetAsString(QString::fromUtf8(name));
            pupils->Post();
        }
        pupils->First();
        m_source.TakeDataSet(std::move(pupils));
        auto *layout = new QVBoxLayout(this);
        Grid = new TkoGrid(this);
        Grid->AutoLoadSaveLayout = false;
        GridView *view = Grid->View();
        view->AddColumn(GridColumn(QStringLiteral("ID"), QStringLiteral("ID"), QStringLiteral("ID"),
                                   GridCellKind::Number));
        view->AddColumn(GridColumn(QStringLiteral("Jmeno"), QStringLiteral("Jmeno"), QStringLiteral("Jméno")));
        view->SetDataSource(&m_source);
        layout->addWidget(Grid, 1);
        Selection = new TkoPanel(this);
        auto *selectionLayout = new QHBoxLayout(Selection);
        selectionLayout->addStretch();
        Ok = new TkoButton(QStringLiteral("OK"), Selection);
        Ok->setDefault(true);
        Cancel = new TkoButton(QStringLiteral("Zrušit"), Selection);
        selectionLayout->addWidget(Ok);
        selectionLayout->addWidget(Cancel);
        connect(Ok, &QAbstractButton::clicked, this, &QDialog::accept);
        connect(Cancel, &QAbstractButton::clicked, this, &QDialog::reject);
        Selection->setVisible(false);
        layout->addWidget(Selection);
        resize(420, 260);
        m_controller = new TkoFormDataController(this);
        m_controller->SetGridDBTableView(view);
        m_controller->SetSelectionPanel(Selection);
        m_controller->SetAllowF8Selection(true);
        m_controller->OnActivateSelectionMode = [](QObject *, const TkoArgs &aParams) { s_activatedWith = aParams; };
        koFormLoaded(this);
        ++s_created;
    }
    ~TstSelectForm() override
    {
        // The controller and the grid go before the data source they read.
        delete m_controller;
        delete Grid;
        ++s_released;
    }

    TkoFormDataController *GetFormDataController() override { return m_controller; }

    TkoGrid *Grid;
    TkoPanel *Selection;
    TkoButton *Ok;
    TkoButton *Cancel;

    static inline int s_created = 0;
    static inline int s_released = 0;
    static inline TkoArgs s_activatedWith;
    static inline TkoCustomModule *s_module = nullptr;
    static inline std::function<void(TstSelectForm *)> s_person;

protected:
    void showEvent(QShowEvent *aEvent) override
    {
        QDialog::showEvent(aEvent);
        koProgressIntf->Close(s_module);
        m_controller->UpdateAfterMove();
        Grid->View()->setFocus();
        QTimer::singleShot(0, this, [this] {
            if (s_person)
                s_person(this);
            else
                reject();
        });
    }

private:
    TkoDataSource m_source;
    TkoFormDataController *m_controller = nullptr;
};

QString currentName(TstSelectForm *aForm)
{
    return aForm->GetFormDataController()->GetDataSet()->FieldByName(QStringLiteral("Jmeno"))->AsString();
}

} // namespace

TEST_P(ProgressTest, SelectFormStartsAtTheGivenRecordAndReturnsTheOneChosenWithOK)
{
    TstSelectForm::s_module = m_caller.get();
    TstSelectForm::s_created = TstSelectForm::s_released = 0;
    QString startedAt;
    bool panelShown = false;
    TstSelectForm::s_person = [&](TstSelectForm *aForm) {
        startedAt = currentName(aForm);
        panelShown = aForm->Selection->isVisible();
        EXPECT_EQ(bars().size(), 0) << "the form closed its bar";
        QTest::keyClick(aForm->Grid->View(), Qt::Key_Down);
        const QString picture = koTestOutputFile(QStringLiteral("koProgress_select.png"));
        EXPECT_TRUE(aForm->grab().save(picture));
        QTest::mouseClick(aForm->Ok, Qt::LeftButton);
    };
    // The IDs of the form's pupils count from 1: Běla is 2, Cyril 3.
    const int32_t chosen = ShowSelectForm(m_caller.get(), &TstSelectForm::staticMetaObject,
                                          QStringLiteral("Načítá se seznam žáků..."), 4,
                                          {TkoArg::integer(2), TkoArg::string(QStringLiteral("1.A"))});
    EXPECT_EQ(startedAt, QStringLiteral("Běla Žďárská"));
    EXPECT_TRUE(panelShown);
    EXPECT_EQ(chosen, 3) << "Down moved from Běla to Cyril";
    ASSERT_EQ(TstSelectForm::s_activatedWith.size(), 2);
    EXPECT_EQ(TstSelectForm::s_created, 1);
    EXPECT_EQ(TstSelectForm::s_released, 1);
    EXPECT_EQ(progressWindow(), nullptr);

    // Enter on the grid takes the current record as well (OK is the default button).
    TstSelectForm::s_person = [](TstSelectForm *aForm) { QTest::keyClick(aForm->Grid->View(), Qt::Key_Return); };
    EXPECT_EQ(ShowSelectForm(m_caller.get(), &TstSelectForm::staticMetaObject, QStringLiteral("Výběr"), 4,
                             {TkoArg::integer(1)}),
              1);
    TstSelectForm::s_person = nullptr;
}

TEST_P(ProgressTest, ACancelledSelectFormReturnsTheInitialID)
{
    TstSelectForm::s_module = m_caller.get();
    struct Case {
        const char *name;
        TkoArgs params;
        bool byEscape;
        int32_t expected;
    };
    const Case cases[] = {
        {"Zrušit after moving", {TkoArg::integer(2)}, false, 2},
        {"Escape after moving", {TkoArg::integer(3)}, true, 3},
        {"no integer item: starts at -1", {TkoArg::string(QStringLiteral("1.A"))}, false, -1},
        {"empty list of arguments", {}, true, -1},
    };
    for (const Case &c : cases) {
        TstSelectForm::s_person = [&](TstSelectForm *aForm) {
            QTest::keyClick(aForm->Grid->View(), Qt::Key_Up);
            if (c.byEscape)
                QTest::keyClick(aForm->Grid->View(), Qt::Key_Escape);
            else
                QTest::mouseClick(aForm->Cancel, Qt::LeftButton);
        };
        EXPECT_EQ(ShowSelectForm(m_caller.get(), &TstSelectForm::staticMetaObject, QStringLiteral("Výběr"), 4,
                                 c.params),
                  c.expected)
            << c.name;
        EXPECT_EQ(progressWindow(), nullptr) << c.name;
    }
    TstSelectForm::s_person = nullptr;
}

TEST_P(ProgressTest, ASelectFormThatCannotOpenLeavesNoBarBehind)
{
    TkoCustomModule *c = m_caller.get();
    TstListForm::s_module = c;
    koProgressIntf->New(c, QStringLiteral("Vnější akce"), 10);
    EXPECT_THROW(ShowSelectForm(c, &TstFailingForm::staticMetaObject, QStringLiteral("Výběr"), 3, {}),
                 std::runtime_error);
    EXPECT_EQ(bars().size(), 1);
    // A dialog without a form data controller, no dialog, no class: a Czech error, no bar left over.
    TstListForm::s_created = TstListForm::s_released = 0;
    for (const QMetaObject *formClass : {&TstListForm::staticMetaObject, &TstPlainWidget::staticMetaObject,
                                         static_cast<const QMetaObject *>(nullptr)}) {
        try {
            ShowSelectForm(c, formClass, QStringLiteral("Výběr"), 3, {TkoArg::integer(5)});
            ADD_FAILURE() << "opened";
        } catch (const koException &error) {
            EXPECT_TRUE(QString::fromUtf8(error.what()).startsWith(QStringLiteral("Okno "))) << error.what();
        }
        EXPECT_EQ(bars().size(), 1);
    }
    EXPECT_EQ(TstListForm::s_created, 1);
    EXPECT_EQ(TstListForm::s_released, 1) << "the form without a controller was released";
    koProgressIntf->Close(c);
    EXPECT_EQ(progressWindow(), nullptr);
}

TEST_P(ProgressTest, UnloadingWithOpenBarsReleasesTheWindowAndAReloadWorks)
{
    TkoCustomModule *c = m_caller.get();
    koProgressIntf->New(c, QStringLiteral("Rozpracováno"), 10);
    ASSERT_TRUE(progressWindow());
    m_kit->manager().UnloadModulePackages();
    EXPECT_EQ(progressWindow(), nullptr);
    // Without the module the wrappers do what calls by name do: nothing.
    koProgressIntf->New(c, QStringLiteral("Nic"), 10);
    EXPECT_EQ(progressWindow(), nullptr);
    m_kit->manager().UninstallModule(QStringLiteral("koProgress.so"));
    m_kit->manager().LoadModulePackages();
    EXPECT_FALSE(koProgressIntf->IsInstalled());
    ASSERT_TRUE(m_kit->manager().InstallModule(QStringLiteral("koProgress.so")));
    EXPECT_EQ(koProgressIntf->GetVersionMajor(), 1);
    EXPECT_EQ(koProgressIntf->GetVersionMinor(), 35);
    koProgressIntf->New(c, QStringLiteral("Znovu"), 10);
    EXPECT_EQ(bars().size(), 1);
    koProgressIntf->Close(c);
}

INSTANTIATE_TEST_SUITE_P(Engines, ProgressTest, ::testing::Values(TestEngine::Sqlite, TestEngine::Postgres),
                         [](const auto &info) { return testEngineName(info.param); });

#include "tst_koProgress.moc"
