/*
 * Holds the Czech message texts that koSetup prints, as UTF-8 char arrays that the users turn into
 * QString with QString::fromUtf8.
 */
#pragma once

// Texts of the set-up program koSetup (UTF-8). Placeholders are %1, %2, ... filled with QString::arg.

inline constexpr char _STR_SetupUsage[] =
    "Použití: koSetup [--ini SOUBOR] [--password-file SOUBOR | --password-env PROMĚNNÁ]\n"
    "\n"
    "Připraví databázi systému Kolmar a vytvoří prvního správce (uživatel admin ve skupině 1).\n"
    "Bez --password-file a --password-env se heslo správce zadává dvakrát v terminálu.\n"
    "\n"
    "  --ini SOUBOR             soubor nastavení (výchozí: Kolmar.ini ve složce programu)\n"
    "  --password-file SOUBOR   heslo správce je první řádek souboru\n"
    "  --password-env PROMĚNNÁ  heslo správce je hodnota proměnné prostředí\n"
    "  --help                   vypíše tuto nápovědu\n";
// %1 is the whole argument as given, including any "=value".
inline constexpr char _STR_SetupUnknownArgument[] = "Neznámý parametr: %1";
// %1 is the option name without its value.
inline constexpr char _STR_SetupMissingValue[] = "Parametr %1 vyžaduje hodnotu.";
inline constexpr char _STR_SetupRepeatedArgument[] = "Parametr %1 je uveden vícekrát.";
inline constexpr char _STR_SetupTwoPasswordSources[] = "Parametry --password-file a --password-env nelze použít současně.";

// %1 is the absolute path of the named ini file.
inline constexpr char _STR_SetupIniMissing[] = "Soubor nastavení \"%1\" neexistuje.";
inline constexpr char _STR_SetupIniRead[] = "Soubor nastavení: %1";
// Ini file, key name.
inline constexpr char _STR_SetupFolderNotSet[] = "V souboru \"%1\" není v oddílu [MAIN] nastavena složka databáze %2.";
// %1 is the folder path as read from the ini file.
inline constexpr char _STR_SetupFolderCreated[] = "Vytvořena složka databáze: %1";
inline constexpr char _STR_SetupFolderNotCreated[] = "Složku databáze \"%1\" nelze vytvořit.";
// %1 and %2 are the Data and Internal folders.
inline constexpr char _STR_SetupEmbedded[] = "Databáze: vestavěná, složky %1 a %2";
// %1 and %2 are the Data and Internal database names.
inline constexpr char _STR_SetupRemote[] = "Databáze: databázový server, databáze \"%1\" a \"%2\"";
inline constexpr char _STR_SetupNotConnected[] = "K databázi se nepodařilo připojit.";
// Printed when an administrator already exists; the run then ends with success.
inline constexpr char _STR_SetupAdminExists[] = "Správce systému (uživatel 1) již existuje; nic se nemění.";
inline constexpr char _STR_SetupPasswordPrompt[] = "Heslo správce (uživatel admin): ";
inline constexpr char _STR_SetupPasswordPromptAgain[] = "Heslo správce znovu: ";
inline constexpr char _STR_SetupPasswordsDiffer[] = "Zadaná hesla se neshodují.";
// Printed after a failed read of the password from the terminal.
inline constexpr char _STR_SetupPasswordHint[] =
    "Heslo lze zadat také souborem (--password-file) nebo proměnnou prostředí (--password-env).";
inline constexpr char _STR_SetupAdminCreated[] = "Správce systému byl vytvořen: uživatel admin ve skupině 1.";
// %1 is the exception's what() text, read in the local 8-bit encoding.
inline constexpr char _STR_SetupFailed[] = "Nastavení systému selhalo: %1";
// Used for exceptions that do not derive from std::exception.
inline constexpr char _STR_SetupUnexpected[] = "Nastavení systému selhalo neočekávanou chybou.";
