#pragma once

#include <QString>

// The shell's texts are kept as UTF-8.
inline QString koShellText(const char *aUtf8)
{
    return QString::fromUtf8(aUtf8);
}
