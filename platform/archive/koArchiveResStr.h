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
inline constexpr const char _STR_ZipMemberTooLarge[] = "Soubor %2 v archivu %1 je příliš velký.";
inline constexpr const char _STR_ZipTotalTooLarge[] = "Obsah archivu %1 je po rozbalení příliš velký.";
inline constexpr const char _STR_ZipMemberMissing[] = "Archiv %1 neobsahuje soubor %2.";
inline constexpr const char _STR_ZipCannotRead[] = "Soubor %2 z archivu %1 nelze přečíst: %3";
inline constexpr const char _STR_ZipCannotWrite[] = "Soubor %2 nelze zapsat: %3";
inline constexpr const char _STR_ZipBadFolder[] = "Složka %1 pro rozbalení neexistuje.";
