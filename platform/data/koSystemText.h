#pragma once

#include "koDataExport.h"

#include <QString>

// The text with the words of the system, the database engines and Qt that reach messages ("Permission
// denied", "database disk image is malformed", ...) replaced by their Czech meaning; a text that changed is
// written to the log as it was. Every koException's message passes through it.
KODATA_EXPORT QString koCzechSystemText(const QString &aText);
