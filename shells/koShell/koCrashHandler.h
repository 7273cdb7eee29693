#pragma once

#include "koShellExport.h"

#include <QString>

// Writes a report when the program dies of a fatal signal (segmentation fault, bus error, illegal instruction,
// arithmetic error, abort): the program, its version, the signal and the stack, appended to
// "bugreport.txt" in aFolder (created owner-only when missing). The handler itself only calls async-signal-safe
// functions on text prepared here; it runs on its own stack, so a stack overflow is reported too. The signal
// then ends the program as it would have without the handler.
KOSHELL_EXPORT void koInstallCrashHandler(const QString &aProgram, const QString &aVersion, const QString &aFolder);

// The report file the handler writes to, empty before koInstallCrashHandler.
KOSHELL_EXPORT QString koCrashReportFileName();
