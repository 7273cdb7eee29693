/*
 * Czech message texts as UTF-8 char arrays, one constant per message, grouped by the area they
 * belong to. Callers turn a text into a QString with QString::fromUtf8 and then fill its
 * placeholders with arg, as koPasswordSource.cpp does. Being inline constexpr, each constant has a
 * single definition in every translation unit that includes the header. Letters with diacritics
 * take two bytes in UTF-8, so sizeof of an array counts bytes, not characters.
 */
#pragma once

// Texts of KolmarVisual (UTF-8). Placeholders are %1, %2, ... filled with QString::arg.

inline constexpr char _STR_FF_CreateServerComponents[] = "Inicializace databázového serveru";
// The _STR_FF_ texts have no placeholder; QString::arg on them would leave the text as it is and
// print a warning.
inline constexpr char _STR_FF_CreateClientComponents[] = "Inicializace databázového připojení";
inline constexpr char _STR_FF_ConnectWithNamedPipe[] = "Hledání koServeru - protokol NamedPipe";
inline constexpr char _STR_FF_ConnectWithTCPIP[] = "Hledání koServeru - protokol TCP/IP";
inline constexpr char _STR_FF_ConnectWithRegisteredCOM[] = "Hledání koServeru - proto´kol Reg. COM";
inline constexpr char _STR_FF_DestroyServerComponents[] = "Odpojení od databázového serveru";
inline constexpr char _STR_FF_DestroyClientComponents[] = "Ukončení databázového připojení";
// Host, ":port" or nothing, reason (a line of the log).
inline constexpr char _STR_ServerNotReached[] = "Databázový server %1%2 nebyl dosažen: %3";
inline constexpr char _STR_ServerDefaultHost[] = "(výchozí podle nastavení klienta PostgreSQL)";
inline constexpr char _STR_NotConnectedToServer[] = "Není aktivní připojení k serveru";
// One placeholder, the table.
inline constexpr char _STR_TBL_TableWithNameNotOpen[] = "Tabulka %1 není otevřena";
inline constexpr char _STR_NotServerAssigned[] = "Chybí napojení na TkoDatabaseServer!";
inline constexpr char _STR_NotLoginAndRightsAssigned[] = "Chybí napojení na TkoLoginAndRights!";
// One placeholder, the file; the escaped quotes belong to the text.
inline constexpr char _STR_FileNotFound[] = "Nebyl nalezen soubor \"%1\"";
// Three placeholders: the module file, the expected size and the actual size in bytes. Lines break
// with \r\n, and the adjacent literals join into one array.
inline constexpr char _STR_FileIncorrectSize[] =
    "Soubor modulu %1\r\nmá mít velikost %2 bajtů, ale jeho skutečná velikost je %3 bajtů.\r\n\r\n"
    "Modul nebude načten z důvodů bezpečnosti.";
inline constexpr char _STR_INIT_LoadingModules[] = "Načítání seznamu modulů";
inline constexpr char _STR_INIT_LoadingModule[] = "Načtení modulu %1";
inline constexpr char _STR_INIT_CreateModule[] = "Inicializace modulu";
inline constexpr char _STR_INIT_InstallingModule[] = "Instalace modulu %1";
inline constexpr char _STR_INIT_RegisteringModule[] = "Registrace modulu";
inline constexpr char _STR_INIT_ConfigureModule[] = "Interní konfigurace modulu";
// Table name, percent done, records done, records in all.
inline constexpr char _STR_INIT_UpdatingTable[] = "<b>Aktualizuje se %1: %2% hotovo</b> (%3 z %4)<b>.</b>";
// No placeholder, like the next text.
inline constexpr char _STR_UserLoginStatusWrongNameOrPass[] = "Nesprávné uživatelské jméno nebo heslo.";
inline constexpr char _STR_FunctionNotAllowed[] = "Nemáte oprávnění použít tuto funkci.";
// One placeholder, the module; the text after it is literal, including koModuleCollection.Count >
// 0.
inline constexpr char _STR_FailedUninstall_SomeModulesAreLoaded[] = "Nelze odinstalovat modul %1. koModuleCollection.Count > 0.";

// Connection attempts that have no counterpart on this platform, and connection set-up faults.
inline constexpr char _STR_FF_RegisteredCOMNotAvailable[] = "Protokol Reg. COM není na tomto systému k dispozici";
// Alias name, folder setting name.
inline constexpr char _STR_AliasFolderNotSet[] = "Není nastavena složka databáze \"%1\" (%2).";
// The alias name and the folder.
inline constexpr char _STR_AliasFolderMissing[] = "Složka databáze \"%1\" neexistuje: %2";
// %1 and %2 are database names. The first literal ends with a space, which keeps the words apart
// when the literals join; any new split must keep such a space.
inline constexpr char _STR_EmbeddedDatabaseMissing[] =
    "Databáze %1 chybí, ačkoli databáze %2 existuje. Obnovujete-li zálohu, zkopírujte do složek databází oba "
    "její soubory pod jejich jmény. Prázdná databáze nebyla vytvořena.";
// Three placeholders; %3 lists the other files found.
inline constexpr char _STR_EmbeddedDatabasesNamedOtherwise[] =
    "Databáze %1 a %2 chybějí, ve složkách databází jsou ale jiné databázové soubory: %3. Obnovujete-li zálohu, "
    "dejte jejím souborům tato jména. Prázdné databáze nebyly vytvořeny.";
// The database name and the reason.
inline constexpr char _STR_DatabaseNotOpened[] = "Databázi \"%1\" nelze otevřít: %2";

// Declared tables and maintenance.
// Table name, module name.
inline constexpr char _STR_TableOfOtherModule[] = "Tabulku %1 deklaruje jiný nainstalovaný modul; modul %2 ji nemůže vytvořit ani změnit.";
// Table name, engine message.
inline constexpr char _STR_TableCreateFailed[] = "Tabulku %1 nelze vytvořit ani aktualizovat: %2";
// The table and the message; the texts after this one begin in lower case.
inline constexpr char _STR_TableMaintenanceFailed[] = "Údržba tabulky %1 selhala: %2";
inline constexpr char _STR_TableStillDamaged[] =
    "tabulka zůstává poškozená (nalezené chyby: %1); její řádky nebyly změněny a data se nezhušťují.";
inline constexpr char _STR_TableRecovered[] = "tabulka byla obnovena z čitelných stránek, obnoveno záznamů: %1.";
// Three placeholders: recovered records, records not read whole, and the table that holds them.
inline constexpr char _STR_TableRecoveredWithFailures[] =
    "tabulka byla obnovena z čitelných stránek, obnoveno záznamů: %1; záznamy, které nešlo přečíst celé (%2), "
    "jsou uloženy v tabulce %3.";
// Begins with a space and has one placeholder, a count.
inline constexpr char _STR_TableRecoveryCellsLost[] = " Nečitelných buněk bez klíče: %1.";
inline constexpr char _STR_TableDefinitionInvalid[] = "Definice tabulky %1 je chybná: %2";

// Users and groups.
inline constexpr char _STR_AdminAlreadyExists[] = "Správce systému (uživatel 1) již existuje.";
inline constexpr char _STR_AdminPasswordTooShort[] = "Heslo správce musí mít alespoň 4 znaky.";
inline constexpr char _STR_AdminCannotBeDeleted[] = "Správce systému (uživatel 1) nelze odstranit.";
inline constexpr char _STR_AdminCannotChangeGroup[] = "Správce systému (uživatel 1) nelze přesunout do jiné skupiny.";
// Of the texts from here to _STR_AdminGroupCaption, only this one has a placeholder, the login
// name.
inline constexpr char _STR_UserNameTaken[] = "Přihlašovací jméno %1 už používá jiný uživatel.";
inline constexpr char _STR_AccountAdminOnly[] =
    "Účty správců a skupinu správců může měnit pouze správce systému.";
inline constexpr char _STR_AccountNotYours[] =
    "Nemáte oprávnění spravovat tento uživatelský účet: spravovat jej smí správce systému nebo ten, kdo má plné "
    "oprávnění k seznamu, v němž je účet veden.";
inline constexpr char _STR_AccountOwnNotChanged[] =
    "Vlastní uživatelský účet nelze měnit touto cestou; heslo si změňte v okně pro změnu hesla.";
inline constexpr char _STR_GroupNotGivable[] =
    "Do této skupiny nemůžete zařadit žádného uživatele: skupina má oprávnění, která sami nemáte.";
inline constexpr char _STR_AdminGroupCaption[] = "Správci";
// %1 is the file name given to koReadPasswordFromFile, as is %1 of the next text.
inline constexpr char _STR_PasswordFileNotRead[] = "Soubor s heslem \"%1\" nelze přečíst.";
inline constexpr char _STR_PasswordFileEmpty[] = "Soubor s heslem \"%1\" neobsahuje heslo.";
// %1 is the variable name as given; for an empty name the message shows nothing there.
inline constexpr char _STR_PasswordEnvMissing[] = "Proměnná prostředí %1 s heslem není nastavena.";
// Used by koReadPasswordFromTerminal without arg, as is the next text.
inline constexpr char _STR_PasswordNoTerminal[] = "Heslo nelze zadat: program neběží v terminálu.";
inline constexpr char _STR_PasswordNotTyped[] = "Nebylo zadáno žádné heslo.";

// System tables. Table name.
inline constexpr char _STR_SystemTableNameInvalid[] =
    "Název systémové tabulky \"%1\" není platný: smí obsahovat jen písmena bez diakritiky, číslice a podtržítko, "
    "nesmí začínat číslicí a smí mít nejvýše 63 znaků.";

// Module manager.
// A stored or given package file name that would reach outside the Modules folder.
inline constexpr char _STR_ModuleFileNameNotPlain[] =
    "Název souboru modulu \"%1\" není prostý název souboru ve složce Modules.\r\n\r\n"
    "Modul nebude načten z důvodů bezpečnosti.";
// Package file name, class of the refused second registration.
inline constexpr char _STR_SecondModuleRegistration[] =
    "Balíček modulu %1 registruje další třídu modulu (%2); balíček smí obsahovat jen jeden modul.";
// Module name.
inline constexpr char _STR_ModuleNameAlreadyLoaded[] =
    "Modul %1 je již načten; další modul stejného jména nebude načten.";
// One placeholder, the module class.
inline constexpr char _STR_RegistrationOutsideLoad[] =
    "Třídu modulu %1 lze registrovat jen při načítání jejího balíčku.";
// Package file name, the reason.
inline constexpr char _STR_ModuleInstallFailed[] =
    "Modul ze souboru %1 se nepodařilo nainstalovat:\r\n\r\n%2\r\n\r\n"
    "Instalace byla vrácena, modul není nainstalován.";
// No placeholder, like the next text.
inline constexpr char _STR_ModuleInstallUnknownError[] = "Modul ohlásil neznámou chybu.";
inline constexpr char _STR_InstallTransactionUnbalanced[] =
    "Modul při instalaci ponechal otevřenou nebo sám ukončil transakci databáze.";
// Ini file name.
inline constexpr char _STR_ProxySettingsNotSaved[] = "Nastavení proxy serveru se nepodařilo uložit do souboru %1.";

// Buttons of the default message dialog.
inline constexpr char _STR_BtnYes[] = "&Ano";
// In a Qt button text, & marks the next letter as the keyboard shortcut; OK and Storno have none.
inline constexpr char _STR_BtnNo[] = "&Ne";
inline constexpr char _STR_BtnOK[] = "OK";
inline constexpr char _STR_BtnCancel[] = "Storno";
inline constexpr char _STR_BtnAbort[] = "&Přerušit";
inline constexpr char _STR_BtnRetry[] = "&Opakovat";
inline constexpr char _STR_BtnIgnore[] = "&Ignorovat";
inline constexpr char _STR_BtnAll[] = "&Vše";
// Its shortcut is e, not N, which &Ne uses.
inline constexpr char _STR_BtnNoToAll[] = "N&e všem";
inline constexpr char _STR_BtnYesToAll[] = "Ano &všem";

// The data backup. Folder.
inline constexpr char _STR_BackupIntoLiveFolder[] =
    "Do složky „%1“ nelze zálohovat: jsou v ní data, se kterými program pracuje. Vyberte jinou složku.";
// Folder, the reason.
inline constexpr char _STR_BackupCannotWrite[] = "Do složky „%1“ nelze zapisovat: %2";
// One placeholder, the folder; the „ and “ quotes in these texts are multibyte characters in
// UTF-8.
inline constexpr char _STR_BackupFolderMissing[] = "Složka „%1“ neexistuje.";
// Local tables of files from outside (%1 the table or file, %2 the detail).
inline constexpr char _STR_ForeignTableMissing[] = "Soubor neobsahuje tabulku %1.";
// The table and the other objects found.
inline constexpr char _STR_ForeignTableExtra[] = "Soubor s tabulkou %1 obsahuje i jiné objekty (%2).";
// One placeholder, the table, as in the next text.
inline constexpr char _STR_ForeignTableFields[] = "Tabulka %1 v souboru nemá očekávaná pole.";
inline constexpr char _STR_ForeignTableValues[] = "Tabulka %1 v souboru obsahuje hodnoty jiného druhu, než mají její pole.";
// Three placeholders: table, field and the value, shown in quotes.
inline constexpr char _STR_ForeignTableBadDate[] =
    "Tabulka %1 v souboru obsahuje v poli %2 hodnotu, která není datum a čas: \"%3\".";
// The file and the reason.
inline constexpr char _STR_ForeignTableUnreadable[] = "Soubor %1 nelze přečíst jako tabulku: %2";
