/*
 * User-facing messages of the imaging layer as UTF-8 constants; the decoder turns each into a
 * QString with QString::fromUtf8 and fills %1, %2 and so on in order with QString::arg.
 */
#pragma once

// Texts of the imaging layer (UTF-8).

inline constexpr char _STR_IMG_NotAPicture[] = "Data neobsahují obrázek v žádném známém formátu.";
// Filled with width, height, then koMaxPicturePixels in whole millions.
inline constexpr char _STR_IMG_TooLarge[] =
    "Obrázek má %1 × %2 obrazových bodů, víc, než lze načíst (nejvýše %3 milionů bodů).";
inline constexpr char _STR_IMG_NotDecoded[] = "Obrázek nelze dekódovat: %1";
// Given when a format cannot decode at a reduced size: width, height, the upper-cased format name,
// then koMaxWholeDecodePixels in millions.
inline constexpr char _STR_IMG_TooLargeWhole[] =
    "Obrázek má %1 × %2 obrazových bodů; obrázek ve formátu %3 lze načíst nejvýše s %4 miliony bodů.";
inline constexpr char _STR_IMG_SvgTooMany[] = "Kresba SVG má víc než %1 prvků, víc, než lze vykreslit.";
// %1 is an offending href cut to 80 characters, or an external entity's system id.
inline constexpr char _STR_IMG_SvgOutside[] =
    "Kresba SVG odkazuje mimo sebe (\"%1\"); obrázky, které čtou soubory nebo adresy, nelze převzít.";
// %1 is koMaxSvgBytes divided by 1024 × 1024.
inline constexpr char _STR_IMG_SvgTooLong[] = "Kresba SVG je po rozbalení delší než %1 MB.";
inline constexpr char _STR_IMG_SvgDamaged[] = "Kresba SVG není platné XML (%1).";

inline constexpr char _STR_IMG_VecNotOurs[] = "Data nejsou vektorové objekty Kolmaru.";
inline constexpr char _STR_IMG_VecVersion[] = "Vektorové objekty jsou uloženy ve verzi %1, kterou tento program nezná.";
inline constexpr char _STR_IMG_VecTruncated[] = "Vektorové objekty jsou neúplné.";
inline constexpr char _STR_IMG_VecDamaged[] = "Vektorové objekty jsou poškozené (%1).";
inline constexpr char _STR_IMG_VecTooMany[] = "Vektorových objektů je víc, než lze načíst.";

inline constexpr char _STR_IMG_RulerLabel[] = "%1 mm";
inline constexpr char _STR_IMG_AngleLabel[] = "%1°";
