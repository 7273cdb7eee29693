#pragma once

#include "koShellExport.h"

#include <QString>

#include <exception>
#include <functional>

// The text of an error for the user: the system's Czech message, or what() of any other exception.
KOSHELL_EXPORT QString koErrorText(const std::exception &aError);

// Shows an error the way the shells show every error that reaches them: the message dialog (through the
// presenter of the process, so that script mode logs it), captioned with the application title, kind error,
// button OK. Also logged.
KOSHELL_EXPORT void koShowShellError(const QString &aMessage);
KOSHELL_EXPORT void koShowShellError(const std::exception &aError);

// Runs work so that no exception leaves it: each one is shown once with koShowShellError (a lost database
// connection already shown once is only logged, a silent abort is dropped) and aFailed is returned instead.
KOSHELL_EXPORT bool koRunShellGuarded(const std::function<bool()> &aWork, bool aFailed = false);
