#pragma once

// Texts of the imaging layer (UTF-8).

inline constexpr char _STR_IMG_NotAPicture[] = "Data neobsahují obrázek v žádném známém formátu.";
inline constexpr char _STR_IMG_TooLarge[] =
    "Obrázek má %1 × %2 obrazových bodů, víc, než lze načíst (nejvýše %3 milionů bodů).";
inline constexpr char _STR_IMG_NotDecoded[] = "Obrázek nelze dekódovat: %1";

inline constexpr char _STR_IMG_VecNotOurs[] = "Data nejsou vektorové objekty Kolmaru.";
inline constexpr char _STR_IMG_VecVersion[] = "Vektorové objekty jsou uloženy ve verzi %1, kterou tento program nezná.";
inline constexpr char _STR_IMG_VecTruncated[] = "Vektorové objekty jsou neúplné.";
inline constexpr char _STR_IMG_VecDamaged[] = "Vektorové objekty jsou poškozené (%1).";
inline constexpr char _STR_IMG_VecTooMany[] = "Vektorových objektů je víc, než lze načíst.";

inline constexpr char _STR_IMG_RulerLabel[] = "%1 mm";
inline constexpr char _STR_IMG_AngleLabel[] = "%1°";
