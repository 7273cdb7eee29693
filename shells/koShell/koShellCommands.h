#pragma once

#include "koShellExport.h"

#include <QImage>
#include <QString>

// What both main windows share.


// The picture of the main windows' headers: the system's initial on a blue tile.
KOSHELL_EXPORT QImage koShellHeaderPicture();
