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
inline constexpr const char *_STR_ValueOutOfRange = "Hodnota pole %1 je mimo povolený rozsah.";
