/*
 * The module's texts as UTF-8 char arrays, each turned into a QString with QString::fromUtf8 where
 * used; the three window errors carry a %1 that ShowForm and ShowSelectForm fill with the form
 * class's name.
 */
#pragma once

// Texts of the progress module (UTF-8).

inline constexpr char _STR_PRG_ModuleCaption[] = "Ukazatel průběhu";
inline constexpr char _STR_PRG_ModuleDescription[] = "Modul poskytuje nástroje pro zobrazení ukazatele průběhu delších akcí.";
inline constexpr char _STR_PRG_WindowCaption[] = "Kolmar - Klient (Ukazatel průběhu)";
inline constexpr char _STR_PRG_Wait[] = "Čekejte prosím ...";
inline constexpr char _STR_PRG_FormNotCreated[] = "Okno %1 nelze vytvořit.";
inline constexpr char _STR_PRG_FormNotDialog[] = "Okno %1 nelze zobrazit jako dialog.";
inline constexpr char _STR_PRG_FormNoSelection[] = "Okno %1 nenabízí výběr ze seznamu.";
