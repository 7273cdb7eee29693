#pragma once

// Texts of the two programs koAdmin and koKlient and of their shared shell units (UTF-8). Placeholders are
// %1, %2, ... filled with QString::arg.

inline constexpr char _STR_AppNameKlient[] = "Klient";
inline constexpr char _STR_AppNameAdmin[] = "Admin";
inline constexpr char _STR_AppTitleKlient[] = "Kolmar - Klient";
inline constexpr char _STR_AppTitleAdmin[] = "Kolmar - Admin";
inline constexpr char _STR_ShellVersion[] = "2.20";

// Text progress window.
inline constexpr char _STR_TextProgressCaption[] = "Prosím čekejte...";

// Connection-parameters dialog.
inline constexpr char _STR_SetCommProtCaption[] = "Kolmar - Nastavení parametrů";
inline constexpr char _STR_SetCommProtHeader[] = "Parametry připojení k databázovému serveru";
inline constexpr char _STR_SetCommProtServerName[] = "&Název serveru (volitelně):";
inline constexpr char _STR_SetCommProtServerAddress[] = "&Adresa serveru (volitelně) - zadejte IP adresu:";

// Buttons of the shell's dialogs.
inline constexpr char _STR_ButtonOK[] = "OK";
inline constexpr char _STR_ButtonStornoAccel[] = "&Storno";
inline constexpr char _STR_ButtonStorno[] = "Storno";

// Login dialog.
inline constexpr char _STR_LoginHeader[] = "Přihlášení uživatele";
inline constexpr char _STR_LoginUserName[] = "Jméno uživatele";
inline constexpr char _STR_LoginUserPass[] = "Heslo";

// Password change dialog.
inline constexpr char _STR_SetPasswordCaption[] = "Kolmar";
inline constexpr char _STR_SetPasswordHeader[] = "Změna hesla uživatele";
inline constexpr char _STR_SetPasswordOriginal[] = "Původní heslo";
inline constexpr char _STR_SetPasswordNew1[] = "Nové heslo 1";
inline constexpr char _STR_SetPasswordNew2[] = "Nové heslo 2";
inline constexpr char _STR_SetPasswordHint[] =
    "Správně zadané heslo musí mít více něž 3 znaky a v obou polích (Nové heslo 1 a 2) musí být zadáno stejné heslo.";
inline constexpr char _STR_SetPasswordWrongPrevious[] = "Původní heslo není správné. Heslo nebylo změněno.";

// Login-name change dialog.
inline constexpr char _STR_SetUserNameCaption[] = "Kolmar  - Změna přihlašovacího jména";
inline constexpr char _STR_SetUserNameHeader[] = "Změna přihlašovacího jména";
inline constexpr char _STR_SetUserNameLabel[] = "&Zadejte přihlašovací jméno:";

// Local database of the shell.
inline constexpr char _STR_LocalFolderMissing[] = "Složka \"%1\" neexistuje.";

// Functions that come later.
inline constexpr char _STR_FunctionNotAvailable[] = "Tato funkce zatím není k dispozici.";

// Command-script mode.
inline constexpr char _STR_ScriptNoPassword[] =
    "Heslo správce pro skript chybí: nastavte KOLMAR_ADMIN_PASSWORD_FILE (soubor s heslem) nebo "
    "KOLMAR_ADMIN_PASSWORD.";
inline constexpr char _STR_ScriptLoginFailed[] = "Správce se pro skript nepřihlásil: %1";
inline constexpr char _STR_ScriptNoConnection[] =
    "K databázi se nepodařilo připojit; server lze zadat v Kolmar.ini nebo v nastavení klienta PostgreSQL.";
inline constexpr char _STR_ScriptMessage[] = "%1: %2";
inline constexpr char _STR_ScriptAnswer[] = "  (odpověď bez obsluhy: %1)";

// A line of the log when the program ends without its main window having told the modules.
inline constexpr char _STR_ModulesToldProgramEnds[] = "Modulům se oznamuje, že program končí.";

// Folder of Qt's translations.
inline constexpr char _STR_QtCzechMissing[] =
    "České texty standardních dialogů Qt nejsou nainstalovány (balíček qt6-translations-l10n, složka %1); "
    "dialogy pro soubory, písmo, barvy a tisk budou anglicky.";

// Errors that reach the shell.
inline constexpr char _STR_UnexpectedError[] = "Nastala neočekávaná chyba.";
// koAdmin's command script given on the command line: %1 the argument, %2 the program folder.
inline constexpr char _STR_ScriptNotPlainName[] =
    "Skript „%1“ nelze spustit: zadejte jen název souboru bez složky; soubor musí ležet ve složce programu %2.";
inline constexpr char _STR_ScriptNotFound[] = "Skript „%1“ nebyl nalezen ve složce programu %2.";
inline constexpr char _STR_NoDisplay[] =
    "Kolmar nelze spustit: není k dispozici grafické prostředí (DISPLAY ani WAYLAND_DISPLAY). "
    "Spusťte %1 v grafickém sezení.";

// The report a crash leaves in the user's data folder.
inline constexpr char _STR_CrashReportHeader[] = "Program %1 (verze %2) skončil chybou";
// Written after the signal's name, before its number, the process number and the local time.
inline constexpr char _STR_CrashReportSignal[] = ", signál ";
inline constexpr char _STR_CrashReportProcess[] = ", proces ";
inline constexpr char _STR_CrashReportTime[] = ", čas ";
