/*
 * Holds the fixed texts of the teaching materials window as inline constexpr UTF-8 char arrays, so
 * every file that includes this header shares one definition of each. Callers turn them into
 * QString with QString::fromUtf8, and fill the texts that carry %1 to %3 with QString::arg.
 */
#pragma once

// Texts of the teaching materials window.
inline constexpr char _STR_VM_Caption[] = "Sestavení výukových materiálů";
inline constexpr char _STR_VM_EnterFolderName[] = "Zadejte název složky:";
inline constexpr char _STR_VM_FolderHasChildren[] = "Nelze odstranit složku, která obsahuje podsložky!";
inline constexpr char _STR_VM_FolderNotEmpty[] = "Nelze odstranit složku, která obsahuje výukové materiály!";
inline constexpr char _STR_VM_DeleteFolder[] = "Odstranit vybranou složku?";
inline constexpr char _STR_VM_DeleteList[] = "Odstranit vybrané výukové materiály?";
inline constexpr char _STR_VM_DeleteItem[] = "Odstranit vybranou kapitolu?";
inline constexpr char _STR_VM_DeleteRule[] = "Odstranit vybraný tematický celek z výběru otázek kapitoly?";
// Number of printed variations.
inline constexpr char _STR_VM_DeleteVariations[] =
    "Kapitoly nebo výběr otázek tohoto výukového materiálu se změnily, takže dříve vytištěné variace už mu "
    "neodpovídají.\r\n\r\nUložením změn se odstraní vytištěné variace (počet: %1) včetně jejich klíčů správných "
    "odpovědí a vyhodnocovací tabulky.\r\n\r\nUložit změny a variace odstranit?";
inline constexpr char _STR_VM_NoName[] = "Zadejte název výukového materiálu.";
inline constexpr char _STR_VM_NoFolder[] = "Nejprve založte složku, do které výukový materiál patří.";
// Guarded shows this text for an exception that is not a std::exception, since such an exception
// has no message to show.
inline constexpr char _STR_VM_CommandFailed[] = "Operaci se nepodařilo provést; nic nebylo změněno.";
inline constexpr char _STR_VM_NotSaved[] = "Výukový materiál se nepodařilo uložit; v databázi nebylo nic změněno a úpravy zůstávají otevřené.\r\n\r\n%1";
// rowKind fills %1 with one of the three _STR_VM_Gone texts below. Each of those opens the
// sentence, which is why they start with a capital letter.
inline constexpr char _STR_VM_RowGone[] =
    "%1 mezitím odstranil jiný uživatel. Uložíte-li úpravy znovu, zapíšou se do databáze znovu; tlačítkem Storno "
    "je zahodíte.";
inline constexpr char _STR_VM_GoneList[] = "Výukový materiál";
inline constexpr char _STR_VM_GoneChapter[] = "Kapitolu výukového materiálu";
inline constexpr char _STR_VM_GoneRule[] = "Tematický celek z výběru otázek kapitoly";
inline constexpr char _STR_VM_NoUnit[] = "(vyberte tematický celek)";
// %1 takes the total of open questions.
inline constexpr char _STR_VM_PocetPrikladu[] = "Celkový počet otevřených otázek: %1";
inline constexpr char _STR_VM_HeaderText[] = "TEXT - Informace a nastavení";
inline constexpr char _STR_VM_HeaderPriklady[] = "PÍSEMKA - Informace a nastavení";
inline constexpr char _STR_VM_HeaderTest[] = "TEST - Informace a nastavení";
// Count of the unit's questions, directly chosen, forbidden.
inline constexpr char _STR_VM_SeznamFooter[] = "Počet: %1      Vybrat: %2      Zakázat: %3";
// The kinds of materials by sznVMList.Typ.
inline constexpr const char *_STR_VMTypes[4] = {"Učebnice", "Písemka", "Test", "Písemka + Test"};
// The test-question preview.
inline constexpr char _STR_VM_PreviewReportName[] = "Náhled testové otázky";
// %1 takes the reason the preview failed.
inline constexpr char _STR_VM_PreviewFailed[] = "Náhled otázky se nepodařilo vytvořit.\r\n\r\n%1";
