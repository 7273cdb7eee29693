#pragma once

#include <QString>

// Messages of the rich-text layer.
inline const QString _STR_RtfNotRichText = QStringLiteral("Text není ve formátu RTF.");
