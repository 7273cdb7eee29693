#pragma once

#include "koShellExport.h"

#include <QString>

// Commands both main windows offer.

// Tells the user that the named command is not available in this version yet.
KOSHELL_EXPORT void koShowNotAvailable(const QString &aCommand);

