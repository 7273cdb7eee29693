/*
 * Czech user texts of koComp as constexpr UTF-8 char arrays; a caller turns one into a QString
 * with QString::fromUtf8 and fills %1 and %2 with QString::arg, as koRichTextTooLarge does with
 * _STR_RichTextTooLarge. Each array is inline, so every file that includes the header shares one
 * definition.
 */
#pragma once

// Texts of koComp (UTF-8).

inline constexpr char _STR_TempDirBaseUnsafe[] =
    "Složka pro dočasné soubory %1 nepatří přihlášenému uživateli nebo není chráněna před ostatními uživateli.";
// %1 is the folder in which the temporary folder could not be created.
inline constexpr char _STR_TempDirCreateError[] = "Nelze vytvořit dočasnou složku v %1.";
// In these four file messages %1 takes the file name.
inline constexpr char _STR_FileOpenReadError[] = "Soubor %1 nelze otevřít pro čtení.";
inline constexpr char _STR_FileCreateError[] = "Soubor %1 nelze vytvořit.";
inline constexpr char _STR_FileReadError[] = "Chyba při čtení souboru %1.";
inline constexpr char _STR_FileWriteError[] = "Chyba při zápisu do souboru %1.";
inline constexpr char _STR_FileNotArchive[] = "Soubor %1 není archiv.";
// Has no placeholder; it is shown as it stands.
inline constexpr char _STR_FormSaverOwnerNotForm[] = "Ukládání stavu formuláře lze umístit jen na formulář.";

// Birth-number panel.
inline constexpr char _STR_RodneCislo[] = "Rodné č.";
inline constexpr char _STR_DatumNarozeni[] = "Dat. narození";
inline constexpr char _STR_Muz[] = "Muž";
inline constexpr char _STR_Zena[] = "Žena";
// %1 is the entered date text, set in escaped ASCII quotes rather than the „“ pairs of later
// messages.
inline constexpr char _STR_DatumNarozeniInvalid[] = "Datum narození \"%1\" není platné datum.";

// Editors, panels and forms.
inline constexpr char _STR_HyperLinkOpen[] = "Otevřít odkaz (Ctrl+klepnutí)";
// %1 is the refused link; the message names http, https and mailto as the kinds that open.
inline constexpr char _STR_HyperLinkRefused[] =
    "Odkaz „%1“ nelze otevřít. Otevírají se jen webové adresy (http, https) a e-mailové adresy (mailto).";
// %1 is the time text as typed; the message gives hours 0 to 23 and minutes and seconds 0 to 59.
inline constexpr char _STR_InvalidTime[] = "Čas „%1“ neexistuje. Zadejte hodiny 0 až 23, minuty a sekundy 0 až 59.";
inline constexpr char _STR_InvalidNumber[] = "„%1“ není číslo.";
inline constexpr char _STR_MNU_LoadFile[] = "Načíst ze souboru";
inline constexpr char _STR_MNU_LoadAlbum[] = "Načíst z knihovny obrázků";
inline constexpr char _STR_MNU_Delete[] = "Odstranit";
// %1 takes the picture file patterns, e.g. "*.png *.jpg" gives Obrázky (*.png *.jpg) as a
// file-dialog filter.
inline constexpr char _STR_PictureFilter[] = "Obrázky (%1)";
inline constexpr char _STR_AllFilesFilter[] = "Všechny soubory (*)";
inline constexpr char _STR_PictureUnreadable[] = "Soubor %1 neobsahuje obrázek, který lze načíst.";

// Rich memo and the conversion of OLE objects.
inline constexpr char _STR_UnableToLoadDLL[] = "Nepodařilo se načíst DLL knihovnu \"%1\"!";
// %1 is the function and %2 the library, whereas in _STR_UnableToLoadDLL %1 is the library.
inline constexpr char _STR_UnableToLoadDLLFunction[] = "Nepodařilo se načíst funkci \"%1\" v dll knihovně \"%2\"!";
// Report-script functions
inline constexpr char _STR_ReportRecordsNotNumbers[] =
    "Záznamy určené k tisku („%1“) nejsou čísla záznamů, proto se nevytiskne nic.";
// %1 is the parameter number asked for, %2 how many parameters the report has.
inline constexpr char _STR_ReportParamIndex[] = "Parametr sestavy číslo %1 neexistuje (sestava má %2 parametrů).";

// Grids and tree lists.
inline constexpr char _STR_koGridExportSubMenu[] = "Exportovat do";
inline constexpr char _STR_ExportToExcel[] = "Excel";
inline constexpr char _STR_ExportToHtml[] = "Html";
inline constexpr char _STR_ExportToText[] = "Text";
inline constexpr char _STR_ExportToPDF[] = "PDF";
inline constexpr char _STR_GridPrint[] = "Tisk";
inline constexpr char _STR_DesignerCaption[] = "Kolmar - Návrhář tiskové sestavy";
// %1 is the name of the file the export created.
inline constexpr char _STR_ExportToFileFinished[] = "Soubor \"%1\" byl vytvořen.";

// Form data controller.
inline constexpr char _STR_ConfirmCancel[] = "Zrušit provedené změny?";
inline constexpr char _STR_RecordChangedMeanwhile[] =
    "Záznam byl mezitím změněn nebo smazán jiným uživatelem. Zobrazuje se nyní tak, jak je uložen; "
    "proveďte svou změnu znovu.";
inline constexpr char _STR_ConfirmDelete[] = "Odstranit vybraný záznam?";
inline constexpr char _STR_ConfirmDeletes[] = "Odstranit vybrané záznamy?";
// %1 takes the number of selected records; the two \r\n pairs leave an empty line before the
// question.
inline constexpr char _STR_ConfirmDeletes2[] =
    "Počet vybraných záznamů: %1.\r\n\r\nOpravdu chcete odstranit všechny vybrané záznamy?";
inline constexpr char _STR_HINT_First[] = "První záznam";
inline constexpr char _STR_HINT_Prior[] = "Předchozí záznam";
inline constexpr char _STR_HINT_Next[] = "Další záznam";
inline constexpr char _STR_HINT_Last[] = "Poslední záznam";
inline constexpr char _STR_HINT_Refresh[] = "Obnovit data (znovunačtení obsahu tabulky)";
inline constexpr char _STR_HINT_SaveBookmark[] = "Vytvořit záložku";
inline constexpr char _STR_HINT_GotoBookmark[] = "Přejít na záložku";
inline constexpr char _STR_HINT_Filter[] = "Zobrazit nastavení filtru";

// Report picture components
inline constexpr char _STR_ppImageCaption[] = "Obrázek ze souboru";
inline constexpr char _STR_ppDBImageCaption[] = "Obrázek z databáze";
// Picture and AutoDisplay stay in English, unlike the other captions.
inline constexpr char _STR_ppPictureItem[] = "Picture";
inline constexpr char _STR_ppAutoDisplayItem[] = "AutoDisplay";
// %1 is the field name and %2 the record.
inline constexpr char _STR_ppPictureDamaged[] = "Obrázek v poli \"%1\" (záznam %2) nelze přečíst.";

// Report designer additions
inline constexpr char _STR_ReportDesignerCaption[] = "Kolmar - Návrhář tiskových sestav";

// A rich text is stored only when the reader can read it back whole.
inline constexpr char _STR_RichTextTooLarge[] =
    "Text je příliš velký k uložení (%1 MB, nejvýše %2 MB). Zmenšete nebo odeberte některé obrázky.";
