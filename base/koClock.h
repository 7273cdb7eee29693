#pragma once

#include "KolmarBaseExport.h"

#include <QtGlobal>

#include <functional>

// The process's one monotonic clock for the system's own pacing (how often a window repaints while a long
// action runs), in milliseconds from an arbitrary start. Tests put a clock of their own in its place, so that
// they decide when time passes instead of depending on how busy the machine is.
KOLMARBASE_EXPORT qint64 koMonotonicMs();
// Puts aClock in place of the system's monotonic clock and returns the one it replaces; an empty function
// restores the system's clock.
KOLMARBASE_EXPORT std::function<qint64()> koReplaceMonotonicClock(std::function<qint64()> aClock);
