/*
 * Czech user-facing texts of the school records module, kept as UTF-8 byte arrays that the module
 * code turns into QString with QString::fromUtf8. The %1 and %2 markers are filled in order by
 * QString::arg, so a caller must supply one argument per marker.
 */
#pragma once

// Texts of the school records module (UTF-8).

inline constexpr char _STR_EB_ModuleCaption[] = "Evidence školy";
inline constexpr char _STR_EB_ModuleDescription[] = "Modul obsahuje  nástroje pro správu studentů, užitelů a tříd.";
inline constexpr char _STR_EB_FormCaption[] = "Kolmar - Klient (Evidence)";

// These wait texts are what ShowForm and ShowSelectForm receive while the list or settings forms
// load.
inline constexpr char _STR_WAIT_NacteniSeznamuZam[] = "Načítá se seznam zaměstnanců...";
inline constexpr char _STR_WAIT_NacteniSeznamuTrid[] = "Načítá se seznam tříd...";
inline constexpr char _STR_WAIT_NacteniSeznamuStudentu[] = "Načítá se seznam studentů...";
inline constexpr char _STR_WAIT_NacteniNastaveni[] = "Načítá se nastavení...";
inline constexpr char _STR_ShowUserLoginAndPass[] = "Přihlašovací jméno: %1\nHeslo uživatele: %2";
// EnsureSettingsRow writes this text as StudentUserName when it creates the first settings row.
inline constexpr char _STR_DefaultUserName[] = "Student";
inline constexpr char _STR_SHEET_SznStudentu[] = "Studenti";
// Two parts joined by a dot, so arguments 3 and "A" give "3.A".
inline constexpr char _STR_TridaNazev[] = "%1.%2";
inline constexpr char _STR_InvalidRC[] = "Rodné číslo \"%1\" není platné.";
inline constexpr char _STR_StudentWithRCExists[] = "Student s rodným číslem \"%1\" již existuje.";
// UserFullName fills this with the surname first and the first name second.
inline constexpr char _STR_FullName[] = "%1 %2";

// OpenTable puts the name of the table that failed to open into %1 before throwing.
inline constexpr char _STR_EB_TableNotOpened[] = "Tabulku %1 modulu koEvidenceBase nelze otevřít.";
inline constexpr char _STR_EB_NoAccount[] = "Záznam nemá uživatelský účet.";
inline constexpr char _STR_EB_ResetPassQuestion[] =
    "Opravdu vytvořit nové heslo účtu \"%1 %2\"? Dosavadní heslo přestane platit.";
inline constexpr char _STR_EB_NewPassword[] = "Nové heslo";
inline constexpr char _STR_EB_PrintLogin[] = "Tisk přihlašovacích údajů";
inline constexpr char _STR_EB_PrintLoginQuestion[] = "%1\n\nVytisknout přihlašovací údaje?";
inline constexpr char _STR_EB_LoginSheetTitle[] = "Přihlašovací údaje";
inline constexpr char _STR_EB_SharedAccountMissing[] =
    "Společný účet studentů v databázi uživatelů chybí. Zadejte heslo dvakrát a uložte: účet bude vytvořen znovu.";
inline constexpr char _STR_EB_MinChars[] = "min 4. znaky";
inline constexpr char _STR_EB_TridaIncomplete[] = "Zadejte ročník (1 až 999) i označení třídy.";
inline constexpr char _STR_EB_AccountNotManaged[] =
    "Záznam nelze odstranit: jeho uživatelský účet nemáte oprávnění spravovat.";
inline constexpr char _STR_EB_ImportNotAllowed[] =
    "Import seznamu studentů vyžaduje plné oprávnění k seznamu studentů.";
inline constexpr char _STR_EB_ImportAccountNotManaged[] =
    "Seznam nelze přepsat: některý z dosavadních studentů má uživatelský účet, který nemáte oprávnění spravovat.";
