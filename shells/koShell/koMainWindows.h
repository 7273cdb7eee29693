#pragma once

#include "koShellExport.h"

class QWidget;

// The two programs built from the shell.
enum class TkoShellKind { Admin, Klient };

// Creates the program's main window and the module-list data module, in the order of the program entry,
// after a successful start. The caller owns the main window, shows it and frees it before the shell data
// module; whatever else the factory creates is owned by the main window. Closing the main window tells the
// modules that the program ends (the module manager's TriggerToBeDestroyed).
KOSHELL_EXPORT QWidget *koCreateMainWindows(TkoShellKind aKind);
