#pragma once

#include "koShellExport.h"

#include <QString>

// The shell's utilities of the auto-update.

// The update may only run where the system was installed and by a user who may change the installation: true
// when this user can write into the program folder.
KOSHELL_EXPORT bool IsInstallMachine();
// The same test for a given folder (tests).
KOSHELL_EXPORT bool IsWritableFolder(const QString &aFolder);

// True when the remote version is newer than the local one.
KOSHELL_EXPORT bool IsNewerVersion(int aLocalMajor, int aLocalMinor, int aRemoteMajor, int aRemoteMinor);
// The integer before, and the integer after, the first "." of a version text ("2.10" gives 2 and 10; -1 when
// the part is missing or not a number).
KOSHELL_EXPORT int VersionMajorOf(const QString &aText);
KOSHELL_EXPORT int VersionMinorOf(const QString &aText);
