#pragma once

#include "KolmarBaseExport.h"

#include <QString>

// The title of the running program ("Kolmar - Klient"): the caption of its messages and dialogs. It is kept
// apart from Qt's application display name, which Qt would append to every window title. Until a program sets
// one, the application name.
KOLMARBASE_EXPORT QString koProgramTitle();
KOLMARBASE_EXPORT void koSetProgramTitle(const QString &aTitle);
