#pragma once

// Messages of the SQL layer (shown to the user through the exceptions it raises).
inline constexpr const char *_STR_NotConnected = "Není aktivní připojení k serveru";
inline constexpr const char *_STR_CannotConnect = "Nelze se připojit k databázi %1: %2";
inline constexpr const char *_STR_UnknownDriver = "Databázový ovladač %1 není k dispozici.";
inline constexpr const char *_STR_StatementFailed = "Databázový příkaz se nepodařilo provést: %1\n%2";
inline constexpr const char *_STR_RecordChanged = "Záznam byl změněn nebo smazán jiným uživatelem.";
inline constexpr const char *_STR_NoTransaction = "Není zahájena žádná transakce.";
inline constexpr const char *_STR_BadTableDefinition = "Definici tabulky %1 nelze použít: %2";
inline constexpr const char *_STR_TableMissing = "Tabulka %1 neexistuje.";
inline constexpr const char *_STR_Cancelled = "Operace byla přerušena.";
// %1 the file of the PostgreSQL client library, %2 the loader's reason.
inline constexpr const char *_STR_PgLibraryMissing =
    "Knihovnu klienta PostgreSQL %1 se nepodařilo načíst (%2); data se čtou pomalejší cestou ovladače Qt.";
// Recovery of a damaged table of the embedded engine's file.
inline constexpr const char *_STR_RecoveryCannotRead = "Soubor databáze %1 nelze číst: %2";
inline constexpr const char *_STR_RecoveryNoDefinition = "Definici tabulky nelze přečíst; tabulka zůstala, jak byla.";
inline constexpr const char *_STR_RecoveryDatabaseBusy =
    "Databázi právě používá jiný program, její stránky proto nelze číst. Ukončete ostatní programy a opravu "
    "spusťte znovu; tabulka zůstala, jak byla.";
inline constexpr const char *_STR_RecoveryRowsUncounted =
    "Tabulka %1: stránky s jejími záznamy nelze přečíst (%2) a žádný index neříká, kolik záznamů na nich bylo. "
    "Tabulka zůstala, jak byla, aby se nic neztratilo bez povšimnutí.";
inline constexpr const char *_STR_ValueOutOfRange = "Hodnota pole %1 je mimo povolený rozsah.";
// A lost connection: %1 the database, %2 the engine's (or the file system's) reason.
inline constexpr const char *_STR_ReconnectFailed =
    "Spojení s databází %1 bylo přerušeno a nepodařilo se je obnovit: %2\n"
    "Práci s daty bude možné znovu zahájit, až bude databáze opět dostupná.";
inline constexpr const char *_STR_TransactionLost =
    "Spojení s databází %1 bylo přerušeno uprostřed transakce: %2\n"
    "Transakce byla zrušena a nic z ní se neuložilo. Další transakce proběhne na novém spojení.";
inline constexpr const char *_STR_CommitOutcomeUnknown =
    "Spojení s databází %1 bylo přerušeno během potvrzování transakce: %2\n"
    "Není známo, zda se změny uložily. Obnovte zobrazená data a zkontrolujte je.";
inline constexpr const char *_STR_StatementOutcomeUnknown =
    "Spojení s databází %1 bylo přerušeno během příkazu: %2\n"
    "Není známo, zda se příkaz provedl. Obnovte zobrazená data a zkontrolujte je.\n%3";
inline constexpr const char *_STR_ConnectionLost =
    "Spojení s databází %1 bylo přerušeno: %2\n"
    "Nic se nezměnilo; spojení se obnoví při další práci s daty.";
inline constexpr const char *_STR_ConnectionClosedByServer = "server spojení ukončil";
inline constexpr const char *_STR_DatabaseFileMissing = "databázový soubor %1 nebyl nalezen nebo není čitelný";
// Faults of a declared table (%1 the table, %2 the field or index, %3 the field an index names).
inline constexpr const char *_STR_SchemaNoName = "tabulka nemá název";
inline constexpr const char *_STR_SchemaNoFields = "tabulka %1 nemá žádné pole";
inline constexpr const char *_STR_SchemaBadFieldName = "tabulka %1 má prázdný nebo opakovaný název pole „%2“";
inline constexpr const char *_STR_SchemaTwoAutoIncs = "tabulka %1 má víc než jedno pole typu AutoInc";
inline constexpr const char *_STR_SchemaIndexNoFields =
    "index %2 tabulky %1 neuvádí žádné pole, které by tabulka měla";
inline constexpr const char *_STR_SchemaIndexMissingField = "index %2 tabulky %1 uvádí pole %3, které tabulka nemá";
inline constexpr const char *_STR_SchemaTwoPrimaries = "tabulka %1 má víc než jeden primární index";
// Copies of a database (%1 the file of the copy, %2 the reason).
inline constexpr const char *_STR_BackupFailed = "Kopii databáze do souboru %1 se nepodařilo vytvořit: %2";
inline constexpr const char *_STR_BackupDamaged = "Kopie databáze %1 neprošla kontrolou: %2";
inline constexpr const char *_STR_BackupSourceDamaged =
    "Databáze %1 je poškozená, záloha z ní nevznikla. Nejprve ji opravte (Údržba dat). Zjištěné poškození: %2";
// The table, the records in the copy, the records in the database.
inline constexpr const char *_STR_BackupRowsDiffer = "tabulka %1 má v kopii %2 záznamů místo %3";
inline constexpr const char *_STR_BackupTableMissing = "v kopii chybí tabulka %1";
// A statement handed over by a module that reaches what modules may not (%1: what it reaches).
inline constexpr const char *_STR_StatementRefused =
    "Databázový příkaz nebyl proveden: sahá mimo data modulů (%1).";
