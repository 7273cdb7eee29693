/*
 * Holds the Czech user-facing texts of the grid layer as UTF-8 character arrays; callers turn them
 * into QString with QString::fromUtf8 and fill the %1 and %2 placeholders with QString::arg, so
 * the order of placeholders in a text must match the order of the arg calls.
 */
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
// %1 takes the number of rows, e.g. arg(42) gives "Počet: 42".
inline constexpr const char _STR_GridRowCount[] = "Počet: %1";
inline constexpr const char _STR_GridTrue[] = "Ano";
inline constexpr const char _STR_GridFalse[] = "Ne";
// %1 is the file name, %2 the reason the write failed.
inline constexpr const char _STR_GridCannotWrite[] = "Soubor \"%1\" nelze zapsat: %2";
inline constexpr const char _STR_GridPageNumber[] = "Strana %1";
// %1 the XLSX library's file, %2 the loader's reason.
inline constexpr const char _STR_GridXlsxLibraryMissing[] = "knihovnu %1 pro soubory XLSX se nepodařilo načíst (%2)";
inline constexpr const char _STR_GridFilterEdit[] = "Upravit filtr...";
inline constexpr const char _STR_GridFilterDialogCaption[] = "Nastavení filtru";
inline constexpr const char _STR_GridFilterDialogIntro[] = "Zobrazit záznamy, které splňují tyto podmínky:";
// States the same rule that filterAcceptsRow of the sort-filter model applies: conditions on one
// column are alternatives, different columns must all hold.
inline constexpr const char _STR_GridFilterDialogRule[] =
    "Podmínky na stejném sloupci platí kterákoli z nich (nebo), podmínky na různých sloupcích všechny (a).";
inline constexpr const char _STR_GridFilterDialogNone[] = "Žádné podmínky – zobrazí se všechny záznamy.";
// The & marks the next letter as the keyboard accelerator in Qt texts, so the P of "Přidat" is
// shown underlined.
inline constexpr const char _STR_GridFilterAdd[] = "&Přidat podmínku";
inline constexpr const char _STR_GridFilterClearAll[] = "&Vymazat vše";
inline constexpr const char _STR_GridFilterRemove[] = "Odebrat";
inline constexpr const char _STR_GridFilterColumn[] = "Sloupec podmínky %1";
inline constexpr const char _STR_GridFilterOperator[] = "Operátor podmínky %1";
inline constexpr const char _STR_GridFilterValue[] = "Hodnota podmínky %1";
inline constexpr const char _STR_GridFilterRemoveName[] = "Odebrat podmínku %1";
inline constexpr const char _STR_GridFilterInList[] = "je v seznamu: %1";
inline constexpr const char _STR_GridFilterOk[] = "OK";
inline constexpr const char _STR_GridFilterCancel[] = "Storno";
inline constexpr const char _STR_GridFilterNoValue[] = "Podmínka %1: zadejte hodnotu.";
// %1 is the number of the condition, %2 the text the user entered; the date, time and duration
// messages below take the same pair.
inline constexpr const char _STR_GridFilterNoNumber[] = "Podmínka %1: „%2“ není číslo.";
inline constexpr const char _STR_GridFilterNoDate[] = "Podmínka %1: „%2“ není datum (např. 1.9.2026).";
inline constexpr const char _STR_GridFilterNoDateTime[] = "Podmínka %1: „%2“ není datum a čas (např. 1.9.2026 8:00).";
inline constexpr const char _STR_GridFilterNoTime[] = "Podmínka %1: „%2“ není čas (např. 8:30 nebo 8:30:15).";
inline constexpr const char _STR_GridFilterNoDuration[] = "Podmínka %1: „%2“ není doba (např. 1:30:00).";
inline constexpr const char _STR_GridFilterNoBoolean[] = "Podmínka %1: zadejte Ano nebo Ne.";
// Ten operator captions separated by "|", to be split into a list; a caption that itself contained
// "|" would shift every later entry by one.
inline constexpr const char _STR_GridFilterOperators[] =
    "je rovno|není rovno|je menší než|je menší nebo rovno|je větší než|je větší nebo rovno|obsahuje|"
    "odpovídá vzoru (% a _)|je prázdné|není prázdné";
