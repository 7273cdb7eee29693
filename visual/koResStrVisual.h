#pragma once

#include <QString>

// Texts of KolmarVisual. Placeholders are %1, %2, ... filled with QString::arg.

inline const QString _STR_FF_CreateServerComponents = QStringLiteral("Inicializace databázového serveru");
inline const QString _STR_FF_CreateClientComponents = QStringLiteral("Inicializace databázového připojení");
inline const QString _STR_FF_ConnectWithNamedPipe = QStringLiteral("Hledání koServeru - protokol NamedPipe");
inline const QString _STR_FF_ConnectWithTCPIP = QStringLiteral("Hledání koServeru - protokol TCP/IP");
inline const QString _STR_FF_ConnectWithRegisteredCOM = QStringLiteral("Hledání koServeru - proto´kol Reg. COM");
inline const QString _STR_FF_DestroyServerComponents = QStringLiteral("Odpojení od databázového serveru");
inline const QString _STR_FF_DestroyClientComponents = QStringLiteral("Ukončení databázového připojení");
inline const QString _STR_NotConnectedToServer = QStringLiteral("Není aktivní připojení k serveru");
inline const QString _STR_TBL_TableWithNameNotOpen = QStringLiteral("Tabulka %1 není otevřena");
inline const QString _STR_NotServerAssigned = QStringLiteral("Chybí napojení na TkoDatabaseServer!");
inline const QString _STR_NotLoginAndRightsAssigned = QStringLiteral("Chybí napojení na TkoLoginAndRights!");
inline const QString _STR_FileNotFound = QStringLiteral("Nebyl nalezen soubor \"%1\"");
inline const QString _STR_FileIncorrectSize = QStringLiteral(
    "Soubor modulu %1\r\nmá mít velikost %2 bajtů, ale jeho skutečná velikost je %3 bajtů.\r\n\r\n"
    "Modul nebude načten z důvodů bezpečnosti.");
inline const QString _STR_INIT_LoadingModules = QStringLiteral("Načítání seznamu modulů");
inline const QString _STR_INIT_LoadingModule = QStringLiteral("Načtení modulu %1");
inline const QString _STR_INIT_CreateModule = QStringLiteral("Inicializace modulu");
inline const QString _STR_INIT_InstallingModule = QStringLiteral("Instalace modulu %1");
inline const QString _STR_INIT_RegisteringModule = QStringLiteral("Registrace modulu");
inline const QString _STR_INIT_ConfigureModule = QStringLiteral("Interní konfigurace modulu");
// Table name, percent done, records done, records in all.
inline const QString _STR_INIT_UpdatingTable = QStringLiteral("<b>Aktualizuje se %1: %2% hotovo</b> (%3 z %4)<b>.</b>");
inline const QString _STR_UserLoginStatusWrongNameOrPass = QStringLiteral("Nesprávné uživatelské jméno nebo heslo.");
inline const QString _STR_FunctionNotAllowed = QStringLiteral("Nemáte oprávnění použít tuto funkci.");
inline const QString _STR_FailedUninstall_SomeModulesAreLoaded =
    QStringLiteral("Nelze odinstalovat modul %1. koModuleCollection.Count > 0.");

// Connection attempts that have no counterpart on this platform, and connection set-up faults.
inline const QString _STR_FF_RegisteredCOMNotAvailable = QStringLiteral("Protokol Reg. COM není na tomto systému k dispozici");
inline const QString _STR_FF_ConnectWithStoredServer = QStringLiteral("Hledání koServeru - uložený server %1");
inline const QString _STR_FF_ConnectWithCommandLineServer = QStringLiteral("Hledání koServeru - server %1");
// Alias name, folder setting name.
inline const QString _STR_AliasFolderNotSet = QStringLiteral("Není nastavena složka databáze \"%1\" (%2).");
inline const QString _STR_AliasFolderMissing = QStringLiteral("Složka databáze \"%1\" neexistuje: %2");
inline const QString _STR_DatabaseNotOpened = QStringLiteral("Databázi \"%1\" nelze otevřít: %2");

// Declared tables and maintenance.
// Table name, module name.
inline const QString _STR_TableOfOtherModule = QStringLiteral("Tabulku %1 deklaruje jiný nainstalovaný modul; modul %2 ji nemůže vytvořit ani změnit.");
// Table name, engine message.
inline const QString _STR_TableCreateFailed = QStringLiteral("Tabulku %1 nelze vytvořit ani aktualizovat: %2");
inline const QString _STR_TableMaintenanceFailed = QStringLiteral("Údržba tabulky %1 selhala: %2");
inline const QString _STR_TableDefinitionInvalid = QStringLiteral("Definice tabulky %1 je chybná: %2");

// Users and groups.
inline const QString _STR_AdminAlreadyExists = QStringLiteral("Správce systému (uživatel 1) již existuje.");
inline const QString _STR_AdminPasswordTooShort = QStringLiteral("Heslo správce musí mít alespoň 4 znaky.");
inline const QString _STR_AdminCannotBeDeleted = QStringLiteral("Správce systému (uživatel 1) nelze odstranit.");
inline const QString _STR_AdminCannotChangeGroup = QStringLiteral("Správce systému (uživatel 1) nelze přesunout do jiné skupiny.");
inline const QString _STR_UserNameTaken = QStringLiteral("Přihlašovací jméno %1 už používá jiný uživatel.");
inline const QString _STR_AdminGroupCaption = QStringLiteral("Správci");
inline const QString _STR_PasswordFileNotRead = QStringLiteral("Soubor s heslem \"%1\" nelze přečíst.");
inline const QString _STR_PasswordFileEmpty = QStringLiteral("Soubor s heslem \"%1\" neobsahuje heslo.");
inline const QString _STR_PasswordEnvMissing = QStringLiteral("Proměnná prostředí %1 s heslem není nastavena.");
