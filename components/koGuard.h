#pragma once

#include "koCompExport.h"

#include <functional>

// Runs work started by a person (a click, a key) so that no error reaches the event loop: the system's errors,
// the data layer's errors and any other exception are shown as an error message (through the application
// services) and the work is abandoned; a lost database connection that has been shown once is only logged while
// the database stays out of reach (koDBConnectionLost::Repeated). Returns true when the work ended normally.
KOCOMP_EXPORT bool koRunGuarded(const std::function<void()> &aWork);
