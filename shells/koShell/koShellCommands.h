#pragma once

#include "koShellExport.h"

#include <QImage>
#include <QString>

// What both main windows share.

// Tells the user that the named command is not available in this version yet.
KOSHELL_EXPORT void koShowNotAvailable(const QString &aCommand);


// The picture of the main windows' headers: the system's initial on a blue tile.
KOSHELL_EXPORT QImage koShellHeaderPicture();
