#pragma once

#include "koShellExport.h"

#include <QString>

// The paths of the installation, all in the folder of the running program (ending with a slash). The folder
// is that of the executable unless set (tests and benchmarks run the shell from a folder of their own).
KOSHELL_EXPORT QString ProgramFolder();
// Empty restores the executable's folder.
KOSHELL_EXPORT void SetProgramFolder(const QString &aFolder);

// ProgramFolder() + "koUpdates/".
KOSHELL_EXPORT QString UpdateFolder();
// UpdateFolder() + "koUpdateDef.ini".
KOSHELL_EXPORT QString UpdateDefFileName();
// ProgramFolder() + "Kolmar.ini".
KOSHELL_EXPORT QString SystemIniFileName();
// ProgramFolder() + "koUpdater".
KOSHELL_EXPORT QString UpdaterFileName();
// ProgramFolder() + "Modules".
KOSHELL_EXPORT QString ModulesFolderName();

// The user's data folder of the system ($XDG_DATA_HOME/Kolmar, by default ~/.local/share/Kolmar).
KOSHELL_EXPORT QString UserDataFolder();

// The user's settings folder of the system ($XDG_CONFIG_HOME/Kolmar, by default ~/.config/Kolmar), shared by
// koAdmin and koKlient.
KOSHELL_EXPORT QString UserConfigFolder();
// The user's proxy settings: UserConfigFolder() + "/proxy.ini", with the password encrypted by the user's key
// UserConfigFolder() + "/proxy.key". The system ini's [PROXY] only gives a new user's first values.
KOSHELL_EXPORT QString ProxyIniFileName();
KOSHELL_EXPORT QString ProxyKeyFileName();
