/*
 * Holds the UTF-8 texts that KolmarBase shows in messages. Placeholders %1 and %2 are filled
 * through QString::arg, except in _STR_Version, which uses printf-style %d.
 */
#pragma once

// Texts of KolmarBase (UTF-8). Other deliverables use the first four by name.

inline constexpr char _STR_Question[] = "Dotaz";
inline constexpr char _STR_Error[] = "Chyba";
inline constexpr char _STR_Version[] = "%d.%d";
// Becomes the display name of every table's automatic ID field in CreateIDField.
inline constexpr char _STR_FieldID[] = "ID";

// The texts below are error messages, which are raised through koException.
inline constexpr char _STR_DuplicateOldValue[] = "aOldValue je uz v seznamu.";
inline constexpr char _STR_StreamTruncated[] = "Data jsou neúplná: očekáváno %1 bajtů, k dispozici %2.";
inline constexpr char _STR_StreamNegativeLength[] = "Data jsou poškozená: záporná délka nebo počet (%1).";
inline constexpr char _STR_StreamWriteFailed[] = "Zápis dat se nezdařil.";
inline constexpr char _STR_UnknownClassName[] = "Neznámá třída \"%1\" v definici modulu.";
inline constexpr char _STR_UnknownProperty[] = "Neznámá vlastnost \"%1\" v definici modulu.";
inline constexpr char _STR_DuplicateProperty[] = "Vlastnost \"%1\" je v definici modulu vícekrát.";
inline constexpr char _STR_PropertyNotBinary[] = "Vlastnost \"%1\" v definici modulu nemá binární hodnotu.";
inline constexpr char _STR_PropertyTrailingBytes[] = "Vlastnost \"%1\" v definici modulu obsahuje nadbytečná data.";
inline constexpr char _STR_FormatVersionMissing[] = "Definice modulu nezačíná verzí formátu (CreatedInSDKVersion).";
inline constexpr char _STR_UnsupportedFormat[] = "Definice modulu má nepodporovanou verzi formátu %1 (podporována je %2).";
inline constexpr char _STR_GroupsNotInMainModule[] = "Skupiny uživatelů smí definovat jen hlavní modul.";
// Filled with the rejected integer by fieldTypeFromInt.
inline constexpr char _STR_InvalidFieldType[] = "Neplatný typ pole %1 v definici modulu.";
// Takes the field name first and the table name second, in TkoField::ReadDataSDK_2_0.
inline constexpr char _STR_InvalidFieldName[] = "Neplatný název pole \"%1\" v definici tabulky %2.";
inline constexpr char _STR_ModuleResourceMissing[] = "Modul %1 nemá definici (zdroj %2 chybí).";
inline constexpr char _STR_ModuleKindMismatch[] = "Třída modulu %1 nevytvořila modul deklarovaného druhu.";
inline constexpr char _STR_ModuleNoFactory[] = "Třídu modulu %1 nelze vytvořit.";

// These texts report errors in the readable JSON definition file; %1 is usually the JSON path of
// the offending object.
inline constexpr char _STR_DefFileOpen[] = "Soubor definice modulu %1 nelze otevřít.";
inline constexpr char _STR_DefFileSyntax[] = "Soubor definice modulu %1 není platný JSON: %2.";
inline constexpr char _STR_DefFileUnknownKey[] = "%1: neznámý klíč \"%2\".";
inline constexpr char _STR_DefFileWrongType[] = "%1: klíč \"%2\" má chybný typ.";
inline constexpr char _STR_DefFileBadValue[] = "%1: klíč \"%2\" má neplatnou hodnotu \"%3\".";
inline constexpr char _STR_DefFileMissingKey[] = "%1: chybí klíč \"%2\".";
inline constexpr char _STR_DefFileNotCp1250[] = "%1: text klíče \"%2\" obsahuje znaky mimo kódovou stránku 1250: \"%3\".";

// These texts are used when loading module packages; %2 of _STR_PackageLoad is the loader's own
// error text.
inline constexpr char _STR_PackageLoad[] = "Balíček modulu %1 nelze načíst: %2";
inline constexpr char _STR_PackageEntryPoints[] = "Balíček modulu %1 neexportuje vstupní body koModuleInitialize a koModuleFinalize.";
inline constexpr char _STR_PackageInitialize[] = "Inicializace balíčku modulu %1 selhala.";
inline constexpr char _STR_NoAppServices[] = "Aplikační služby nejsou k dispozici.";
