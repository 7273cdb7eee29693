/*
 * Holds the module's visible Czech texts as UTF-8 byte arrays, turned into QString with
 * QString::fromUtf8 where they are used.
 */
#pragma once

// Texts of the postal-codes module (UTF-8).

inline constexpr char _STR_PSC_ModuleCaption[] = "Seznam PSČ";
inline constexpr char _STR_PSC_ModuleDescription[] = "Číselník PSČ.";

inline constexpr char _STR_WAIT_LoadingSznPSC[] = "Načítá se seznam PSČ...";
inline constexpr char _STR_WAIT_LoadingSznOkr[] = "Načítá se seznam okresů...";
inline constexpr char _STR_WAIT_LoadingSznKrj[] = "Načítá se seznam krajů...";
// Caption of the two-step import progress; the next two texts name the step for each table.
inline constexpr char _STR_WAIT_Importing[] = "Importuje se ...";
inline constexpr char _STR_WAIT_ImportingOkr[] = "seznam okresů";
inline constexpr char _STR_WAIT_ImportingPSC[] = "seznam PSČ";

inline constexpr char _STR_PSC_FormCaption[] = "Kolmar - Klient (PSČ)";
// %1 is the resource path and %2 the line, which is 0 when the file cannot be opened.
inline constexpr char _STR_PSC_ShippedDataDamaged[] =
    "Dodaný seznam %1 modulu koPSC je poškozen (řádek %2); nic nebylo importováno.";
inline constexpr char _STR_PSC_TableNotOpened[] = "Tabulku %1 modulu koPSC nelze otevřít.";
inline constexpr char _STR_PSC_ImportFailed[] =
    "Import seznamů PSČ a okresů se nezdařil, tabulky zůstaly prázdné: %1";
inline constexpr char _STR_PSC_NoPrintable[] = "Seznam je prázdný, není co tisknout.";
