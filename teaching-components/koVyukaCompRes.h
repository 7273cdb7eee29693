/*
 * UTF-8 texts of the components, turned into QString with QString::fromUtf8 where they are used; a
 * %1 in a text is filled in by its caller.
 */
#pragma once

// Texts of koVyukaComp (UTF-8).

inline constexpr char _STR_OtazkaKlas[] = "Klasická";
// The names of the question kinds, one per kind.
inline constexpr char _STR_OtazkaObr[] = "Obrázková";
inline constexpr char _STR_OtazkaPrir[] = "Přiřazovací";
inline constexpr char _STR_OtazkaSer[] = "Seřazovací";
inline constexpr char _STR_OtazkaDopl[] = "Doplňovací";

// Label of an answer row: its designation followed by ") ".
inline constexpr char _STR_OznaceniOdpovedi[] = "%1) ";
inline constexpr char _STR_ZadejteOdpoved[] = "Zadejte odpověď:";

inline constexpr char _STR_ChybiVazbaModuleLinkInfo[] = "Chybí vazba pro získání informací o přihlášené osobě.";
// Shown by TkoPopupEditTemCelek for an ID that its active lookup does not hold.
inline constexpr char _STR_VyberteTematickyCelek[] = "(Vyberte tematický celek)";

// Question editors.
inline constexpr char _STR_ZadaniOtazky[] = "Zadání otázky";
inline constexpr char _STR_OtazkaBezZdrojeDat[] = "Testová otázka není napojena na zdroj dat!";
// The caller's %1 follows a line break.
inline constexpr char _STR_OtazkaNeulozena[] = "Změnu otázky se nepodařilo zapsat, nic z ní nebylo uloženo.\n%1";
inline constexpr char _STR_OdpovedSpravnaHint[] = "Správná odpověď";

// Answer sheet.
inline constexpr char _STR_SpravnePismeno[] = "Správně: %1";
// Each move text names its keyboard shortcut in brackets.
inline constexpr char _STR_PosunoutNahoru[] = "Posunout nahoru (Ctrl+šipka nahoru)";
inline constexpr char _STR_PosunoutDolu[] = "Posunout dolů (Ctrl+šipka dolů)";
