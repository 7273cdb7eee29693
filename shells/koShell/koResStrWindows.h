/*
 * Holds the UTF-8 texts of the client's and the administrator's main windows, the module lists,
 * the add-module dialog, the about box, the command-script log, the data backup, the rights editor
 * and the data maintenance wizard. Each text is an inline constexpr char array, so every
 * translation unit that includes the header shares one definition. The number and order of the %n
 * placeholders are part of each constant's contract with the code that fills it. In the repair
 * lines, a semicolon splits one text into the operation column and the result column.
 */
#pragma once

// Texts of the shells' main windows and module lists (UTF-8). Placeholders are %1, %2, ... filled with
// QString::arg.

// Module kinds in the module list.
inline constexpr char _STR_ModuleTypeMain[] = "Hlavní modul";
// The three kind texts are shown as they stand in the module list's type column, one per row.
inline constexpr char _STR_ModuleTypeExtender[] = "Extender";
inline constexpr char _STR_ModuleTypeStandard[] = "Doplňkový modul";

// Field labels of the lists.
inline constexpr char _STR_FLD_ModuleName[] = "Název modulu";
// Unlike _STR_CurrentVersion, these field labels end without a colon, so a caller that wants one
// adds it.
inline constexpr char _STR_FLD_ModuleVersion[] = "Verze";
inline constexpr char _STR_FLD_Category[] = "Kategorie";
inline constexpr char _STR_FLD_Function[] = "Funkce";
inline constexpr char _STR_FLD_Description[] = "Popis";

// The client's main window.
inline constexpr char _STR_KlientCaption[] = "Kolmar - Klient";
// The caption and the header of the client's window are separate texts, so the title bar and the
// form header can differ.
inline constexpr char _STR_KlientHeader[] = "Rozcestník Kolmaru";
inline constexpr char _STR_AvailableFunctions[] = "Dostupné funkce";
inline constexpr char _STR_GrpLoggedUser[] = "Přihlášený uživatel";
inline constexpr char _STR_GrpAdministration[] = "Administrace";
inline constexpr char _STR_GrpInformation[] = "Informace";
// These are the commands of the logged-user and administration groups; none takes a placeholder.
inline constexpr char _STR_ChangePassword[] = "Změna hesla";
inline constexpr char _STR_Logout[] = "Odhlášení";
inline constexpr char _STR_RightsAndPasswords[] = "Přístupová práva a hesla";
inline constexpr char _STR_DataBackup[] = "Zálohování dat";
inline constexpr char _STR_ProxySetup[] = "Nastavení proxy";
// This label ends in a colon and holds no placeholder, so the version goes beside it, not into it.
inline constexpr char _STR_CurrentVersion[] = "Aktuální verze:";
// The program's version, shown while no main module gives the installed one.
inline constexpr char _STR_NoMainModuleVersion[] = "Kolmar %1 (bez hlavního modulu)";
inline constexpr char _STR_MenuUser[] = "Uživatel";
// The text is a whole sentence ending in a full stop, used as the prompt of a folder chooser.
inline constexpr char _STR_ChooseBackupFolder[] = "Vyberte složku pro vytvoření zálohy.";
// Shown instead of an empty catalogue.
inline constexpr char _STR_NoFunctions[] =
    "Zatím nemáte přístup k žádné funkci.\n\n"
    "Požádejte administrátora, aby vaší skupině nebo vám přidělil práva k funkcím, které máte používat "
    "(v programu koAdmin nebo zde v nabídce „Přístupová práva a hesla“). Potom se odhlaste a přihlaste znovu.";

// The administrator's main window.
inline constexpr char _STR_AdminCaption[] = "Kolmar - Admin";
inline constexpr char _STR_AdminHeader[] = "Administrace Kolmaru";
// The column headers of the administrator's module lists are separate constants from the _STR_FLD_
// labels, even where the words match.
inline constexpr char _STR_ColID[] = "ID";
inline constexpr char _STR_ColModuleType[] = "Typ modulu";
inline constexpr char _STR_ColType[] = "Typ";
inline constexpr char _STR_ColIdentification[] = "Identifikace";
inline constexpr char _STR_ColCaption[] = "Název";
// This holds the same word as _STR_FLD_Description, but as its own constant, so the column can be
// renamed without touching the field label.
inline constexpr char _STR_ColDescription[] = "Popis";
inline constexpr char _STR_ColLogo[] = "Logo";
inline constexpr char _STR_ColCompany[] = "Organizace";
inline constexpr char _STR_ColAddress[] = "Adresa";
inline constexpr char _STR_ColFax[] = "Fax";
inline constexpr char _STR_ColNote[] = "Poznámka";
inline constexpr char _STR_ColPhone[] = "Telefon";
inline constexpr char _STR_ColEmail[] = "E-Mail";
inline constexpr char _STR_ColWeb[] = "Web";
// The two tabs split a module's details into the module itself and its author's contact columns
// listed above.
inline constexpr char _STR_TabModuleInfo[] = "Informace o modulu";
inline constexpr char _STR_TabModuleAuthor[] = "Autor modulu";
inline constexpr char _STR_MenuModules[] = "Moduly";
inline constexpr char _STR_MenuData[] = "Data";
inline constexpr char _STR_MenuUsers[] = "Uživatelé";
inline constexpr char _STR_MenuUpdate[] = "Aktualizace";
inline constexpr char _STR_MenuHelp[] = "Nápověda";
// The command texts carry no shortcut marker, so the menus show them without an underlined letter.
inline constexpr char _STR_CmdAdd[] = "Přidat";
inline constexpr char _STR_CmdRemove[] = "Odstranit";
inline constexpr char _STR_CmdEnd[] = "Konec";
inline constexpr char _STR_CmdBackup[] = "Zálohování";
inline constexpr char _STR_CmdRepair[] = "Údržba dat";
inline constexpr char _STR_CmdRights[] = "Přístupová práva";
inline constexpr char _STR_CmdAutoUpdate[] = "Automatická aktualizace";
inline constexpr char _STR_CmdHelp[] = "Nápověda pro koAdmin";
inline constexpr char _STR_CmdAbout[] = "O aplikaci koAdmin";
// This is shown in place of help, because the program comes with none.
inline constexpr char _STR_NoHelp[] = "Nápověda pro koAdmin není k dispozici: program se dodává bez nápovědy.";
inline constexpr char _STR_PreparingUpdate[] = "Připravuje se aktualizace modulů.";
// The modules that go, one a line.
inline constexpr char _STR_RemoveModulesQuestion[] =
    "Odinstalovat tyto moduly?\n\n%1\n\nTabulky modulů, jejich data i soubory modulů zůstanou zachovány.";
// Caption, name.
inline constexpr char _STR_RemoveModuleName[] = "%1 (%2)";
// This names the Add command by its quoted text, so renaming _STR_CmdAdd means changing this
// sentence too.
inline constexpr char _STR_NoModulesInstalled[] = "Není nainstalován žádný modul. Přidejte modul příkazem „Přidat“.";

// The add-module dialog.
inline constexpr char _STR_AddModuleCaption[] = "Kolmar - Výběr modulu";
inline constexpr char _STR_AddModuleHeader[] = "Vyberte modul ze seznamu";
// _STR_Cancel holds the same word as _STR_RightsStorno, but each dialog keeps its own constant.
inline constexpr char _STR_OK[] = "OK";
inline constexpr char _STR_Cancel[] = "Storno";

// The about box.
inline constexpr char _STR_AboutCaption[] = "O aplikaci koAdmin";
// The about box's header repeats the administrator window's caption text.
inline constexpr char _STR_AboutHeader[] = "Kolmar - Admin";
// The only placeholder, %1 at the very end, takes the version, so "Verze 1.2" ends the text when
// filled with "1.2".
inline constexpr char _STR_AboutText[] =
    "koAdmin – správa systému Kolmar\n\nInstalace a odebírání modulů, přístupová práva skupin a uživatelů, "
    "zálohování a údržba dat.\n\nVerze %1";
inline constexpr char _STR_Close[] = "Zavřít";

// The command script (written to the log).
// Line number, line.
inline constexpr char _STR_SCRIPT_Command[] = "Skript, řádek %1: %2";
// Line number, file name.
inline constexpr char _STR_SCRIPT_InstallFailed[] = "Skript, řádek %1: modul „%2“ nebyl nainstalován.";
// Line number, file name given, plain name used.
inline constexpr char _STR_SCRIPT_NameReduced[] =
    "Skript, řádek %1: název souboru „%2“ zkrácen na „%3“ ve složce Modules.";
// Line number, message.
inline constexpr char _STR_SCRIPT_CommandFailed[] = "Skript, řádek %1: příkaz selhal: %2";
// Line number.
inline constexpr char _STR_SCRIPT_UninstallStuck[] =
    "Skript, řádek %1: odinstalování neodebralo žádný modul, příkaz končí.";
// File name, message.
inline constexpr char _STR_SCRIPT_CannotRead[] = "Skript „%1“ nelze přečíst: %2";
// Number of failed commands.
inline constexpr char _STR_SCRIPT_Finished[] = "Skript dokončen, chybných příkazů: %1.";

// A function or command that failed without a message of its own.
inline constexpr char _STR_FunctionFailed[] = "Funkce skončila neznámou chybou.";

// The data backup. Folder.
inline constexpr char _STR_BackupFolderMissing[] = "Složka \"%1\" neexistuje.\nZáloha dat nebyla vytvořena.";
// Only _STR_BackupFolderMissing names the folder; the done and failed texts take no placeholder.
inline constexpr char _STR_BackupDone[] = "Záloha dat byla vytvořena.";
inline constexpr char _STR_BackupFailed[] = "Došlo k chybě při exportu dat. Záloha nebyla vytvořena.";
// The progress caption holds the same text as _STR_DataBackup, so both read alike.
inline constexpr char _STR_ExportProgressCaption[] = "Zálohování dat";

// The rights editor.
inline constexpr char _STR_RightsHeader[] = "Nastavení přístupových práv";
// The column header and _STR_RightsLblGroup hold the same word, but are kept apart for the list
// and the edit field.
inline constexpr char _STR_RightsColGroup[] = "Skupina";
inline constexpr char _STR_RightsColUserName[] = "Jméno uživatele";
inline constexpr char _STR_RightsUsersLevel[] = "Uživatelé";
// The three legend texts name the three ways a right is shown: allowed, denied, and following the
// group.
inline constexpr char _STR_RightsLegendAllowed[] = "Povolený přístup";
inline constexpr char _STR_RightsLegendDenied[] = "Zakázaný přístup";
inline constexpr char _STR_RightsLegendAsGroup[] = "Přístup dle skupiny";
inline constexpr char _STR_RightsLblGroup[] = "Skupina";
inline constexpr char _STR_RightsLblUserName[] = "Přihlašovací jméno uživatele";
inline constexpr char _STR_RightsLblUserFullName[] = "Úplné jméno uživatele";
inline constexpr char _STR_RightsBarUser[] = "Uživatel";
// Saving, editing, reloading, cancelling and closing are the rights editor's commands; none takes
// a placeholder.
inline constexpr char _STR_RightsPost[] = "Uložit změny";
inline constexpr char _STR_RightsEdit[] = "Nastavit přístupová práva";
inline constexpr char _STR_RightsRefresh[] = "Znovu načíst seznam";
inline constexpr char _STR_RightsStorno[] = "Storno";
inline constexpr char _STR_RightsClose[] = "Zavřít";
inline constexpr char _STR_RightsSetUserName[] = "Změnit přihlašovací jméno";
inline constexpr char _STR_RightsSetPassword[] = "Změnit heslo";
inline constexpr char _STR_RightsUserInfo[] = "Informace o uživateli";
inline constexpr char _STR_RightsFunctions[] = "Funkce modulů";
// This is a yes/no question about unsaved rights and takes no placeholder.
inline constexpr char _STR_RightsSaveQuestion[] = "Přístupová práva byla změněna. Uložit změny?";
// The sentence tells the user that the stored rights are now shown and that the change must be
// made again.
inline constexpr char _STR_RightsChangedMeanwhile[] =
    "Záznam byl mezitím změněn jiným uživatelem. Přístupová práva se nyní zobrazují tak, jak jsou uložena; "
    "proveďte svou změnu znovu.";
inline constexpr char _STR_RightsTablesMissing[] = "Seznam skupin a uživatelů nelze otevřít.";

// The data maintenance wizard.
inline constexpr char _STR_RepairCaption[] = "Kolmar - Admin";
// The wizard's header text differs from its caption, which reuses the administrator's window
// title.
inline constexpr char _STR_RepairHeader[] = "Kontrola a údržba datových souborů";
// Titles and subtitles come in pairs for each wizard page, in page order: welcome, recover,
// reindex, pack and finished.
inline constexpr char _STR_RepairWelcomeTitle[] = "Úvod";
inline constexpr char _STR_RepairWelcomeSub[] = "Průvodce kontrolou a aktualizací datových souborů";
inline constexpr char _STR_RepairRecoverTitle[] = "Kontrola záznamů";
inline constexpr char _STR_RepairRecoverSub[] =
    "Kontrola záznamů v jednotlivých tabulkách. Program se pokusí opravit všechny poškozené záznamy.";
inline constexpr char _STR_RepairReindexTitle[] = "Reindexace záznamů";
inline constexpr char _STR_RepairReindexSub[] = "Úplná obnova všech indexů u všech tabulek.";
inline constexpr char _STR_RepairPackTitle[] = "Obnova záznamů";
inline constexpr char _STR_RepairPackSub[] =
    "Obnova všech tabulek. Dojde k odstranění smazaných záznamů a k přerovnání záznamů v jednotlivých tabulkách dle "
    "indexů.";
inline constexpr char _STR_RepairFinishedTitle[] = "Výsledek";
inline constexpr char _STR_RepairFinishedSub[] = "Informace o proběhlé kontrole datových souborů";
// This text is rich text (p, ol, li and b tags), so it needs a widget that renders HTML. Its three
// list items name the same steps as the page titles above. It also points to the Data menu's
// backup command and to the Další button by name.
inline constexpr char _STR_RepairWelcomeText[] =
    "<p>Průvodce zkontroluje všechny tabulky s daty Kolmaru, obnoví jejich indexy a uvolní místo po smazaných "
    "záznamech. Probíhá ve třech krocích:</p>"
    "<ol><li><b>Kontrola záznamů</b> – hledá poškozené záznamy a opraví, co opravit lze,</li>"
    "<li><b>Reindexace záznamů</b> – znovu sestaví všechny indexy,</li>"
    "<li><b>Obnova záznamů</b> – odstraní smazané záznamy a uspořádá data.</li></ol>"
    "<p>Před spuštěním doporučujeme vytvořit zálohu dat (Data – Zálohování) a požádat ostatní uživatele, "
    "aby s programem po dobu údržby nepracovali.</p><p>Pokračujte tlačítkem <b>Další</b>.</p>";
// The operation and result column headers match the two halves that the semicolon splits the done,
// cancelled and failed texts into.
inline constexpr char _STR_RepairBarCaption[] = "Kontrola datových souborů";
inline constexpr char _STR_RepairColOperation[] = "Operace";
inline constexpr char _STR_RepairColResult[] = "Výsledek";
// Table, tables done, number of tables.
inline constexpr char _STR_RepairRecoverBar[] = "Kontrola: \"%1\" - Dokončeno %2 z %3";
// This has the same three placeholders as the recover bar: filled with "Zakaznici", "3" and "12",
// it gives: Reindexace: "Zakaznici" - Dokončeno 3 z 12.
inline constexpr char _STR_RepairReindexBar[] = "Reindexace: \"%1\" - Dokončeno %2 z %3";
inline constexpr char _STR_RepairPackBar[] = "Obnova: \"%1\" - Dokončeno %2 z %3";
// Table, errors.
inline constexpr char _STR_RepairRecoverDone[] = "Kontrola: \"%1\";Hotovo (%2 chyb)";
// The semicolon splits the line into columns: with "Zakaznici" and "2", the operation column gets
// Reindexace: "Zakaznici" and the result column gets Hotovo (2 chyb).
inline constexpr char _STR_RepairReindexDone[] = "Reindexace: \"%1\";Hotovo (%2 chyb)";
inline constexpr char _STR_RepairPackDone[] = "Obnova: \"%1\";Hotovo (%2 chyb)";
// The cancelled texts take only the table, since no error count exists for a step that was
// stopped.
inline constexpr char _STR_RepairRecoverCancelled[] = "Kontrola: \"%1\";Stornováno";
inline constexpr char _STR_RepairReindexCancelled[] = "Reindexace: \"%1\";Stornováno";
inline constexpr char _STR_RepairPackCancelled[] = "Obnova: \"%1\";Stornováno";
// Operation with table (the first column of the line), message.
inline constexpr char _STR_RepairTableFailed[] = "%1;Chyba: %2";
// Processed, records.
inline constexpr char _STR_RepairPackRecords[] = "Zpracováno: %1 z %2";
// These two script texts take only the script's line number and, unlike the repair lines, carry no
// column separator.
inline constexpr char _STR_SCRIPT_RepairFailed[] = "Skript, řádek %1: údržba dat skončila s chybou.";
inline constexpr char _STR_SCRIPT_RepairCancelled[] = "Skript, řádek %1: údržba dat byla přerušena.";
