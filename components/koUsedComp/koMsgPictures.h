#pragma once

#include "koUsedCompExport.h"

#include <koMsgDlg.h>

#include <QPixmap>

// The pictures of the message kinds, 24 x 24, drawn here so that they look the same on every desktop:
// warning, error, information and confirmation (question). The custom kind has none (a null pixmap).
KOUSEDCOMP_EXPORT QPixmap koMsgKindPicture(TkoMsgDlgType aType);
