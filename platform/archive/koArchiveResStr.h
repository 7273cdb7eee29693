/*
 * Czech messages of the zip layer, kept as UTF-8 character arrays that the archive code turns into
 * QString and fills through QString::arg. The first group are whole messages naming the archive, a
 * member or a folder. The second group are short reasons for a library error code; they go into
 * the %2 or %3 slot of a whole message, such as the reason of a failed create, open, read or
 * finish.
 */
#pragma once

// Messages of the zip layer (%1 the archive's file, %2 a member's name or a detail).
inline constexpr const char _STR_ZipCannotCreate[] = "Archiv %1 nelze vytvořit: %2";
inline constexpr const char _STR_ZipCannotAdd[] = "Do archivu %1 nelze přidat soubor %2.";
inline constexpr const char _STR_ZipCannotFinish[] = "Archiv %1 nelze dokončit: %2";
inline constexpr const char _STR_ZipCannotOpen[] = "Soubor %1 není platný archiv zip nebo je poškozen: %2";
inline constexpr const char _STR_ZipBadMemberName[] =
    "Archiv %1 obsahuje soubor s nepřípustným názvem (%2): názvy souborů v archivu nesmí obsahovat složky ani cesty.";
inline constexpr const char _STR_ZipDuplicateMember[] = "Archiv %1 obsahuje soubor %2 vícekrát.";
inline constexpr const char _STR_ZipLinkMember[] = "Archiv %1 obsahuje odkaz (%2) místo souboru.";
inline constexpr const char _STR_ZipEncryptedMember[] = "Archiv %1 obsahuje zašifrovaný soubor %2.";
inline constexpr const char _STR_ZipTooManyMembers[] = "Archiv %1 obsahuje příliš mnoho souborů.";
// %2 stands before %1 in the text, but QString::arg still fills the lowest marker first, so
// callers pass the archive first and the member second.
inline constexpr const char _STR_ZipMemberTooLarge[] = "Soubor %2 v archivu %1 je příliš velký.";
inline constexpr const char _STR_ZipTotalTooLarge[] = "Obsah archivu %1 je po rozbalení příliš velký.";
inline constexpr const char _STR_ZipMemberMissing[] = "Archiv %1 neobsahuje soubor %2.";
// Takes three arguments: archive, member and reason; a member that ends short of its declared size
// is reported with an empty reason.
inline constexpr const char _STR_ZipCannotRead[] = "Soubor %2 z archivu %1 nelze přečíst: %3";
// There is no %1 here: the lowest marker is %2, so the first argument fills it with the file path
// and the second fills %3 with the reason.
inline constexpr const char _STR_ZipCannotWrite[] = "Soubor %2 nelze zapsat: %3";
// Only %1 is used, and it gets the folder in native separators.
inline constexpr const char _STR_ZipBadFolder[] = "Složka %1 pro rozbalení neexistuje.";
// %1 the zip library's file, %2 the loader's reason.
inline constexpr const char _STR_ZipLibraryMissing[] = "Knihovnu pro archivy zip %1 se nepodařilo načíst: %2";

// What a failure of the zip library means (the library's own English text goes to the log).
inline constexpr const char _STR_ZipErrNotZip[] = "soubor není archiv zip";
inline constexpr const char _STR_ZipErrExists[] = "soubor již existuje";
inline constexpr const char _STR_ZipErrNoSuchFile[] = "soubor neexistuje";
inline constexpr const char _STR_ZipErrOpen[] = "soubor nelze otevřít";
inline constexpr const char _STR_ZipErrRead[] = "soubor nelze přečíst";
inline constexpr const char _STR_ZipErrWrite[] = "soubor nelze zapsat";
inline constexpr const char _STR_ZipErrDamaged[] = "archiv je poškozen";
inline constexpr const char _STR_ZipErrCompression[] = "archiv používá nepodporovaný způsob komprese";
inline constexpr const char _STR_ZipErrEncrypted[] = "archiv je zašifrován";
inline constexpr const char _STR_ZipErrMemory[] = "nedostatek paměti";
inline constexpr const char _STR_ZipErrTemp[] = "nelze vytvořit dočasný soubor";
// The fallback for any library code without its own meaning; %1 gets the numeric code.
inline constexpr const char _STR_ZipErrOther[] = "chyba při práci s archivem (kód %1)";
