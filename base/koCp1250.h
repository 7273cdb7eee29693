#pragma once

#include <QByteArray>
#include <QString>

// Code page 1250 (Central European), the text encoding of the stored module definitions.
// Characters the code page lacks are written as "?".
QByteArray koToCp1250(const QString &aText);
QString koFromCp1250(const QByteArray &aBytes);
