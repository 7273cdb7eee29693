#pragma once

// Texts of the value store module (UTF-8).

inline constexpr char _STR_VS_ModuleCaption[] = "koValueStore";
inline constexpr char _STR_VS_ModuleDescription[] = "Modul poskytuje funkce ostatním modulům pro uložení libovolných hodnot.";
inline constexpr char _STR_VS_KeyTooLong[] = "Klíč hodnoty \"%1\" je delší než %2 znaků; hodnota nebyla uložena.";
