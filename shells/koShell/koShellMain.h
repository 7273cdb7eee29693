#pragma once

#include "koMainWindows.h"
#include "koShellExport.h"

#include <QStringList>

// The program entry shared by koAdmin and koKlient, in the application object that exists: splash, title,
// the shell data module, script mode (koAdmin with one argument naming a script file in the program folder),
// the start, the main window and the event loop, then the orderly shut-down. The exit status: what the event
// loop returned (in script mode what the script runner passed to QCoreApplication::exit), 1 when the start
// failed (no connection, an error, the login cancelled). Nothing is thrown.
KOSHELL_EXPORT int koRunShell(TkoShellKind aKind, const QStringList &aArguments);

// The whole main(): the time zone, a check for a display (one Czech line instead of Qt's plug-in errors), the
// application object with the shell's exception guard, the crash report, the message dialog, koRunShell.
KOSHELL_EXPORT int koShellMain(TkoShellKind aKind, int aArgc, char **aArgv);

// Sets TZ to the system's time zone when it is unset, so that local-time conversions do not read the zone
// file again each time. Call before any thread starts.
KOSHELL_EXPORT void koSetSystemTimeZone();

// Czech for what Qt shows itself: the texts of its standard dialogs (file, font, colour, print, print preview)
// from Qt's own Czech translations, and numbers and dates written the Czech way ("0,5"). The programs call it
// once their application object exists. False (and a line in the log) when Qt's Czech texts are not installed.
KOSHELL_EXPORT bool koUseCzech();
