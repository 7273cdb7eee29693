#pragma once

// Czech texts of the grid layer. Arguments are filled with QString::arg.

inline constexpr const char _STR_GridSortAscending[] = "Seřadit vzestupně";
inline constexpr const char _STR_GridSortDescending[] = "Seřadit sestupně";
inline constexpr const char _STR_GridSortClear[] = "Zrušit řazení";
inline constexpr const char _STR_GridGroupByColumn[] = "Seskupit podle tohoto sloupce";
inline constexpr const char _STR_GridUngroup[] = "Zrušit seskupení";
inline constexpr const char _STR_GridColumnChooser[] = "Výběr sloupců";
inline constexpr const char _STR_GridBestFit[] = "Přizpůsobit šířku sloupce";
inline constexpr const char _STR_GridBestFitAll[] = "Přizpůsobit všechny sloupce";
inline constexpr const char _STR_GridFilterClear[] = "Zrušit filtr";
inline constexpr const char _STR_GridRowCount[] = "Počet: %1";
inline constexpr const char _STR_GridTrue[] = "Ano";
inline constexpr const char _STR_GridFalse[] = "Ne";
inline constexpr const char _STR_GridCannotWrite[] = "Soubor \"%1\" nelze zapsat: %2";
inline constexpr const char _STR_GridPageNumber[] = "Strana %1";
