#pragma once

#include "koVyukaIntfUnit.h"

#include <QString>

#include <cstdint>
#include <functional>

// Opens a file in the desktop's default application: empty when an application took it, otherwise why not,
// in Czech words for the user.
using TkoVyukaOpenFile = std::function<QString(const QString &aFile)>;

// Replaces how attached files are opened (tests open nothing); returns the previous way. None restores the
// desktop's default application.
KOVYUKA_INTF TkoVyukaOpenFile koVyukaSetOpenFileHook(TkoVyukaOpenFile aHook);

// Opens a file the way attached files are opened (the desktop, or the hook): empty when it was taken, else why
// not.
KOVYUKA_INTF QString koVyukaOpenFile(const QString &aFile);

// The desktop's way: xdg-open, whose exit code tells why nothing took the file (it waits at most a few seconds
// for that; an opener still running then has handed the file over). Without xdg-open, Qt's own desktop services.
KOVYUKA_INTF QString koVyukaOpenInDesktop(const QString &aFile);

// The plain file name of a stored FileName, which comes from archives and other users: only the part after
// the last "/" or "\", nothing when that is empty, "." or "..".
KOVYUKA_INTF QString koVyukaPlainFileName(const QString &aStoredName);

// Opens the attached file aID of a thematic unit: its data is written under its plain file name into a fresh
// private temporary folder and opened in the default application. The desktop gives no process to wait for,
// so the file is kept until the user confirms in a message that they have finished with it; then the file and
// the folder are removed (in every case, also after an error). A file changed meanwhile is reported: nothing
// is written back. Errors are shown as a message.
void koVyukaExecuteTemFile(TkoCustomModule *aModule, int32_t aID);
