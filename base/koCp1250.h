#pragma once

#include "KolmarBaseExport.h"

#include <QByteArray>
#include <QString>

// Code page 1250 (Central European), the text encoding of the stored module definitions.
// Characters the code page lacks are written as "?".
KOLMARBASE_EXPORT QByteArray koToCp1250(const QString &aText);
KOLMARBASE_EXPORT QString koFromCp1250(const QByteArray &aBytes);
