#pragma once

#include "koRichTextExport.h"
#include <QFont>
#include <QString>

// Text of Windows metafiles as Qt draws it: the font a LOGFONT asks for and the characters of the old
// "Symbol" font, whose Greek letters and mathematical signs sit on the places of Latin ones.
namespace koMetafileText {

struct LogFont
{
    double height = 0;          // lfHeight in device pixels: < 0 character height, > 0 cell height
    int weight = 0;             // 0 or 100..900
    bool italic = false;
    bool underline = false;
    bool strikeOut = false;
    int charset = 0;
    QString faceName;
};

// The font of aLogFont with its pixel size set to the character height that lfHeight describes.
KORICHTEXT_EXPORT QFont MakeFont(const LogFont &aLogFont);

KORICHTEXT_EXPORT bool IsSymbolFont(const QString &aFaceName);

// The Unicode text of characters written in the Symbol font's own encoding (0x20..0xFF, or the same
// codes moved to 0xF020..0xF0FF as Windows stores them in Unicode strings).
KORICHTEXT_EXPORT QString FromSymbolFont(const QString &aText);

// 8-bit text of a font with the given charset, decoded in that charset's Windows code page.
KORICHTEXT_EXPORT QString DecodeAnsi(QByteArrayView aBytes, int aCharset);

} // namespace koMetafileText
