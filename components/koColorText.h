#pragma once

#include "koCompExport.h"

#include <QColor>
#include <QList>
#include <QString>

#include <cstdint>
#include <optional>

// Colours as the class library writes them: a 32-bit value in blue-green-red order ($00BBGGRR) with special
// values for "none" ($1FFFFFFF), "default" ($20000000) and the system colours ($FF0000nn), and as text either
// the name of a colour constant (clRed, clBtnFace) or "$" with eight hexadecimal digits.
using TkoColor = int32_t;

inline constexpr TkoColor clBlack = 0x000000;
inline constexpr TkoColor clRed = 0x0000FF;
inline constexpr TkoColor clWhite = 0xFFFFFF;
inline constexpr TkoColor clNone = 0x1FFFFFFF;
inline constexpr TkoColor clDefault = 0x20000000;
inline constexpr TkoColor clBtnFace = TkoColor(0xFF00000F);

struct KOCOMP_EXPORT TkoColorName
{
    TkoColor color;
    const char *name;    // the constant's name
    const char *caption; // Czech, as a person chooses it
};

// Every named colour: the sixteen basic ones, the four extra ones, none and default, and the system colours.
KOCOMP_EXPORT const QList<TkoColorName> &koColorNames();

// The name of a named colour, else "$" and eight upper-case hexadecimal digits.
KOCOMP_EXPORT QString koColorToString(TkoColor aColor);
// A name (any case), "$" with one to eight hexadecimal digits, or a decimal number; nothing for other texts.
KOCOMP_EXPORT std::optional<TkoColor> koStringToColor(const QString &aText);
// The colour as shown: basic colours from their red, green and blue parts, system colours from the
// application's palette, clDefault as the window background and clNone as transparent.
KOCOMP_EXPORT QColor koColorToQColor(TkoColor aColor);
// The Czech caption of a named colour; the text form for any other.
KOCOMP_EXPORT QString koColorCaption(TkoColor aColor);
