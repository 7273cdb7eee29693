/*
 * Returns the test clock when one is installed, otherwise milliseconds measured by a timer shared
 * by every caller; koReplaceMonotonicClock swaps that shared function and returns the previous
 * one.
 */
#include "koClock.h"

#include <QElapsedTimer>

namespace {

std::function<qint64()> &replacedClock()
{
    static std::function<qint64()> clock;
    return clock;
}

} // namespace

qint64 koMonotonicMs()
{
    if (const auto &clock = replacedClock())
        return clock();
    // The timer starts on the first call that reaches it, so the system clock reads about 0 then.
    static const QElapsedTimer started = [] {
        QElapsedTimer timer;
        timer.start();
        return timer;
    }();
    return started.elapsed();
}

std::function<qint64()> koReplaceMonotonicClock(std::function<qint64()> aClock)
{
    std::function<qint64()> previous = std::move(replacedClock());
    replacedClock() = std::move(aClock);
    return previous;
}
