/*
 * Holds the teaching module's Czech user texts as inline constexpr UTF-8 char arrays and lists
 * most of them in koVyukaResStrings, which pairs each constant's identifier with a numeric id and
 * a pointer to its text. Because the arrays are inline variables, every translation unit that
 * includes this header shares one definition of each, so a pointer taken from the table names the
 * same text everywhere. Texts that carry an id use printf-style placeholders (%d, %s), while the
 * module-own texts further down use the numbered %1, %2 form, so each kind must be filled by the
 * matching formatting call.
 */
#pragma once

// Texts of the teaching module (UTF-8), each with its number in the module's string table. Texts of windows
// that have not landed yet are empty until those windows bring them; ids stay fixed so that nothing is renumbered.

#include <array>

// One row of koVyukaResStrings; it only points at static arrays and owns nothing, so a row stays
// valid for the whole run of the program.
struct TkoVyukaResString
{
    // The constant's identifier spelled as text, e.g. "_STR_Ano" for the row of _STR_Ano, so a row
    // can be found by name as well as by id.
    const char *name;
    // No two rows of koVyukaResStrings share an id, so a lookup by id finds at most one row.
    int id;
    // Points at one of the arrays below rather than at a copy, so the row always shows the array's
    // current wording.
    const char *text;
};

// A text with nothing between the quotes still gets its row and id in the table below.
inline constexpr char _STR_DataRepositoryName[] = "";
inline constexpr char _STR_DataRepositoryNameLong[] = "";
inline constexpr char _STR_DCDescription_Outline[] = "";
// This text has no row in koVyukaResStrings, so it can be reached only through the constant
// itself, not by name or id.
inline constexpr char _STR_DeleteNotAllowed[] = "Nemáte oprávnění tyto záznamy odstranit; nic nebylo odstraněno.";
inline constexpr char _STR_WAIT_NacteniSznTemCelku[] = "Načítá se seznam tematických celků...";
inline constexpr char _STR_WAIT_NacteniSznVM[] = "Načítá se seznam výukových materiálů...";
inline constexpr char _STR_WAIT_LoadingData[] = "Načítají se data...";
inline constexpr char _STR_WAIT_NacteniSznVysledku[] = "Načítá se seznam výsledků...";
inline constexpr char _STR_WAIT_Deleting[] = "Odstraňují se záznamy...";
// Like the other deleting texts that end in "... ", this one keeps a trailing space after the dots
// as part of the text.
inline constexpr char _STR_WAIT_DeletingTemCelky[] = "Odstraňují se tematické celky... ";
inline constexpr char _STR_WAIT_DeletingTemFile[] = "Odstraňuje se soubor...";
inline constexpr char _STR_WAIT_DeletingOtazky[] = "Odstraňují se testové otázky... ";
inline constexpr char _STR_WAIT_DeletingPriklady[] = "Odstraňují se otevřené otázky... ";
inline constexpr char _STR_WAIT_DeletingVMList[] = "Odstraňují se výukové materiály... ";
inline constexpr char _STR_WAIT_DeletingVMItems[] = "Odstraňují se kapitoly... ";
inline constexpr char _STR_WAIT_DeletingVMItemTst[] = "Odstraňují se testové otázky z kapitoly... ";
inline constexpr char _STR_WAIT_DeletingVMItemPrk[] = "Odstraňují se otevřené otázky z kapitoly... ";
// Same wording as _STR_WAIT_DeletingGVLists, but a separate constant with its own id, so either
// can be reworded without touching the other.
inline constexpr char _STR_WAIT_DeletingGVListsByListID[] = "Odstraňují se vytištěné variace... ";
inline constexpr char _STR_WAIT_DeletingGVLists[] = "Odstraňují se vytištěné variace... ";
inline constexpr char _STR_WAIT_DeletingGVItems[] = "Odstraňují se výsledky zkoušení... ";
inline constexpr char _STR_WAIT_GeneratingVariations[] = "";
inline constexpr char _STR_WAIT_PrepareZkouseni[] = "";
inline constexpr char _STR_WAIT_VyhodnocujeSeVariace[] = "";
inline constexpr char _STR_WAIT_UpdatingDatabase[] = "Aktualizuje se databáze...";
inline constexpr char _STR_WAIT_ZippingDatabase[] = "Probíhá aktualizace tabulky...";
inline constexpr char _STR_WAIT_UpdatingRecord[] = "Probíhá aktualizace záznamů...";
inline constexpr char _STR_WAIT_EdittingFile[] = "Probíhá editace souboru v externím programu...";
inline constexpr char _STR_WAIT_LoadingFile[] = "Připravuje se soubor ke spuštění...";
inline constexpr char _STR_WAIT_LoadingQuestion[] = "";
inline constexpr char _STR_WAIT_SavingFile[] = "Ukládá se soubor...";
inline constexpr char _STR_WAIT_CopyingOtazku[] = "Vytváří se kopie otázky...";
inline constexpr char _STR_WAIT_MovingOtazku[] = "Přesun otázky...";
inline constexpr char _STR_EDIT_FolderNazev[] = "";
inline constexpr char _STR_VMItemText_Preview_UcebniText[] = "";
inline constexpr char _STR_VMItemText_Preview_Zapis[] = "";
inline constexpr char _STR_VMItemText_Preview_DPProStudenty[] = "";
inline constexpr char _STR_VMItemText_Preview_DPProUcitele[] = "";
inline constexpr char _STR_VMItemPriklad_Preview_Zadani[] = "";
inline constexpr char _STR_VMItemPriklad_Preview_Navod[] = "";
inline constexpr char _STR_VMItemPriklad_Preview_Reseni[] = "";
inline constexpr char _STR_VMItemPriklad_Preview_Vysledek[] = "";
inline constexpr char _STR_VMItemsHeader_Text[] = "";
inline constexpr char _STR_VMItemsHeader_Priklady[] = "";
inline constexpr char _STR_VMItemsHeader_Test[] = "";
inline constexpr char _STR_FileDescription[] = "";
inline constexpr char _STR_EnterTemFilesNazev[] = "Zadejte název souboru";
inline constexpr char _STR_PocetCelkem[] = "";
inline constexpr char _STR_CisloVariace[] = "";
inline constexpr char _STR_BUTTON_VyhodnotitVariaci_Vyhodnotit[] = "";
inline constexpr char _STR_BUTTON_VyhodnotitVariaci_Konec[] = "";
inline constexpr char _STR_BUTTON_VyhodnotitVariaci_MoveToTest[] = "";
// Takes two ints in printf order, current then total: 3 and 10 give "3 z 10".
inline constexpr char _STR_NumberOfNumber[] = "%d z %d";
inline constexpr char _STR_DeleteVysledky[] = "";
inline constexpr char _STR_DeletePrintVariace[] = "";
inline constexpr char _STR_DeleteVMItem[] = "";
inline constexpr char _STR_DeleteVMList[] = "";
inline constexpr char _STR_DeleteVMFolder[] = "";
inline constexpr char _STR_DeletePriklad[] = "Odstranit vybranou otevřenou otázku?";
inline constexpr char _STR_DeleteOtazku[] = "Odstranit vybranou testovou otázku?";
inline constexpr char _STR_DeleteTemCelek[] = "Odstranit tematický celek?";
inline constexpr char _STR_DeleteTemFile[] = "Odstranit vybraný soubor?";
// The doubled CR LF leaves one empty line between the warning and the question.
inline constexpr char _STR_TemCelekHasChildren1[] = "Vybraný tematický celek obsahuje podřízené tematické celky!\r\n\r\nOdstranit tematický celek?";
// The %d takes the number of selected units, shown before an empty line and the question.
inline constexpr char _STR_TemCelekHasChildren2[] = "Počet vybraných tematických celků k odstranění: %d\r\n\r\nOdstranit tyto tematické celky?";
inline constexpr char _STR_VMFolderHasChildren[] = "";
inline constexpr char _STR_VMFolderNotEmpty[] = "";
inline constexpr char _STR_EnterPrikladID[] = "Zadejte číslo (ID) otevřené otázky:";
// %d takes the searched ID as an int.
inline constexpr char _STR_PrikladNotFound[] = "Otevřená otázka s ID %d nebyl nalezen!";
inline constexpr char _STR_EnterOtazkaID[] = "Zadejte číslo (ID) testové otázky:";
inline constexpr char _STR_OtazkaNotFound[] = "Testová otázka s ID %d nebyla nalezena!";
inline constexpr char _STR_EnterGUID[] = "Zadejte GUID (tematického celku, otevřené nebo testové otázky):";
// The %s takes the GUID as a C string; it stands alone on the line after the CR LF.
inline constexpr char _STR_GUIDNotFound[] = "Nebyl nalezen tematický celek ani otevřená nebo testová otázka s GUID\r\n%s";
inline constexpr char _STR_EnterTemCelekID[] = "Zadejte ID tematického celku:";
// %d takes the ID that was looked up.
inline constexpr char _STR_TemCelekIDNotFound[] = "Nebyl nalezen tematický celek s ID = %d.";
inline constexpr char _STR_IMPORT_NoValidVersion[] = "";
inline constexpr char _STR_IMPORT_FileFromNewerVersion[] = "";
inline constexpr char _STR_IMPORT_NoValidFileEportFailed[] = "";
inline constexpr char _STR_Kolmar_Scholix[] = "Scholix";
inline constexpr char _STR_Kolmar_Sorell[] = "";
// Ano and Ne are the Czech yes and no.
inline constexpr char _STR_Ano[] = "Ano";
inline constexpr char _STR_Ne[] = "Ne";
inline constexpr char _STR_OtazkaRozmezi[] = "";
inline constexpr char _STR_ExportLog_Full[] = "";
inline constexpr char _STR_ExportLog_OnlyName[] = "";
inline constexpr char _STR_ExportToFile[] = "";
inline constexpr char _STR_ExportToDataRepository[] = "";
// The %s takes the error detail, placed after an empty line.
inline constexpr char _STR_ERROR_LoadingFile[] = "Došlo k chybě při pokusu o otevření souboru.\r\n\r\n%s";
// %s takes the file name inside the quotes, and the question follows on the next line.
inline constexpr char _STR_WARNING_FileExists[] = "Soubor '%s' existuje.\r\nChcete jej přepsat?";
// %d takes the number of selected questions.
inline constexpr char _STR_MoveSelectedOtazky[] = "Přesunout vybrané otázky do nového tematického celku?\r\n\r\nPočet vybraných otázek: %d.";
inline constexpr char _STR_WARNING_NowEditting[] = "Před zavřením dialogu uložte rozpracovaná data.";
inline constexpr char _STR_WARNING_NowZkouseniRunning[] = "";
inline constexpr char _STR_TSTShowResult[] = "";

// Module-own texts of the C++ module (no number in the string table).
inline constexpr char _STR_ModuleDescription[] = "Modul pro přípravu výukových materiálů, jejich tisk a zkoušení.";
// The adjacent string literals below join into one array at compile time, and the CR LF pairs
// inside it break the text into lines and paragraphs.
inline constexpr char _STR_ZkouseniNeedsEvidence[] =
    "Zkoušení potřebuje vědět, kdo je zkoušen: jméno a třídu žáka dodává modul školní evidence\r\n"
    "spolu s modulem propojení výuky a evidence.\r\n\r\n"
    "Tyto moduly zatím nejsou nainstalovány, proto zkoušení nelze spustit.";
// File name, reason.
inline constexpr char _STR_TemFileNotOpened[] = "Soubor \"%1\" se nepodařilo otevřít: %2";
// Written in lower case and ending with a full stop, like the other reasons here, so it reads as
// the continuation after the colon at the %2 of _STR_TemFileNotOpened.
inline constexpr char _STR_TemFileBadName[] = "uložený název souboru není platný.";
// A reason text in the same lower-case form, without placeholders.
inline constexpr char _STR_OpenFileMissing[] = "soubor neexistuje.";
// Two adjacent literals joined into one reason; it names the xdg-open tool and its xdg-utils
// package.
inline constexpr char _STR_OpenToolMissing[] =
    "v systému chybí nástroj pro otevírání souborů ve výchozí aplikaci (xdg-open z balíčku xdg-utils).";
// A reason text with no placeholders.
inline constexpr char _STR_OpenNoApplication[] = "pro tento typ souboru není nastavena žádná aplikace, která by jej otevřela.";
// Exit code, " (what the opener said)" or nothing.
inline constexpr char _STR_OpenFailedCode[] = "otevírání skončilo chybou %1%2.";
// %1 takes the file's ID.
inline constexpr char _STR_TemFileNotFound[] = "Soubor s ID %1 nebyl nalezen.";
// %1 takes the file name; the text tells the user to press OK when done, after which the file is
// removed.
inline constexpr char _STR_TemFileFinished[] = "Soubor \"%1\" je otevřen ve výchozí aplikaci.\r\n\r\nAž s ním skončíte, potvrďte to tlačítkem OK; soubor se potom odstraní.";
// %1 takes the file name of the file that changed while it was open.
inline constexpr char _STR_TemFileChanged[] = "Soubor \"%1\" byl během otevření změněn. Změny se do databáze neukládají a soubor se nyní odstraní.";
// %1 takes the file's ID.
inline constexpr char _STR_TemFileNoName[] = "Soubor s ID %1 nemá platný název.";
// Says nothing was removed, so the wording only fits a deletion that fails as a whole.
inline constexpr char _STR_DeleteFailed[] = "Záznamy se nepodařilo odstranit; nic nebylo odstraněno.";
// Three joined literals; %1 takes the units that gained children, shown in parentheses.
inline constexpr char _STR_TemCelkyGotChildren[] =
    "Tematické celky nebyly odstraněny: mezitím do nich jiný uživatel vložil nebo naimportoval další podřízené "
    "tematické celky (%1). Nic nebylo odstraněno; prohlédněte si obnovený strom tematických celků a odstranění "
    "případně opakujte.";
// Window captions; this group has no placeholders.
inline constexpr char _STR_TemCelkyCaption[] = "Tematické celky učiva";
inline constexpr char _STR_TemCelekEditCaption[] = "Parametry tematického celku";
inline constexpr char _STR_QuestionCaption[] = "Dotaz";
// A yes/no question with no placeholders.
inline constexpr char _STR_ConfirmCancelChanges[] = "Zrušit provedené změny?";
// The failure texts in this group end with "nic nebylo uloženo", so they fit only where a failed
// save leaves nothing stored.
inline constexpr char _STR_TemCelekNotCreated[] = "Tematický celek se nepodařilo založit; nic nebylo uloženo.";
inline constexpr char _STR_TemFileNotInserted[] = "Soubor se nepodařilo vložit; nic nebylo uloženo.";
// %1 takes the file name of the file that could not be read.
inline constexpr char _STR_FileNotRead[] = "Soubor \"%1\" nelze přečíst.";
// %1 takes the file name of the file that could not be written.
inline constexpr char _STR_FileNotWritten[] = "Soubor \"%1\" nelze zapsat.";
// %1 takes the file name; after OK, the changed file is saved back to the database.
inline constexpr char _STR_TemFileEditFinished[] = "Soubor \"%1\" je otevřen k úpravám ve výchozí aplikaci.\r\n\r\nAž úpravy uložíte a aplikaci zavřete, potvrďte to tlačítkem OK; změněný soubor se potom uloží do databáze.";
inline constexpr char _STR_TemFilesEditHint[] = "Otevření souboru ve výchozí aplikaci - provedené změny v souboru se zpětně uloží do databáze";
// A notice with no placeholders; it says the texts are left unchanged.
inline constexpr char _STR_OleNotConverted[] = "Převod vložených objektů OLE v textech nelze na tomto systému provést; texty zůstávají beze změny.";
// %1 takes the reason the report could not be loaded.
inline constexpr char _STR_ReportNotLoaded[] = "Sestavu \"Tematický celek\" nelze načíst: %1";
// No placeholders; it names the missing report module.
inline constexpr char _STR_PrintReportsMissing[] = "Modul \"Tiskové sestavy\" není nainstalován, tematický celek proto nelze vytisknout.";
inline constexpr char _STR_PrintFailed[] = "Tisk tematického celku se nezdařil.";

// The braced list has exactly 90 rows to match the size; a row beyond the size fails to compile,
// while a missing row leaves a trailing row with null pointers and id 0, so the size and the rows
// must change together. Rows follow runs of ids, not sorted order: 65520-65535, then 65504-65519,
// 65488-65503, 65472-65487, 65456-65471, 65447-65455 and finally 65424. A search by id therefore
// has to scan all rows.
inline constexpr std::array<TkoVyukaResString, 90> koVyukaResStrings{{
    {"_STR_DataRepositoryName", 65520, _STR_DataRepositoryName},
    {"_STR_DataRepositoryNameLong", 65521, _STR_DataRepositoryNameLong},
    {"_STR_DCDescription_Outline", 65522, _STR_DCDescription_Outline},
    {"_STR_WAIT_NacteniSznTemCelku", 65523, _STR_WAIT_NacteniSznTemCelku},
    {"_STR_WAIT_NacteniSznVM", 65524, _STR_WAIT_NacteniSznVM},
    {"_STR_WAIT_LoadingData", 65525, _STR_WAIT_LoadingData},
    {"_STR_WAIT_NacteniSznVysledku", 65526, _STR_WAIT_NacteniSznVysledku},
    {"_STR_WAIT_Deleting", 65527, _STR_WAIT_Deleting},
    {"_STR_WAIT_DeletingTemCelky", 65528, _STR_WAIT_DeletingTemCelky},
    {"_STR_WAIT_DeletingTemFile", 65529, _STR_WAIT_DeletingTemFile},
    {"_STR_WAIT_DeletingOtazky", 65530, _STR_WAIT_DeletingOtazky},
    {"_STR_WAIT_DeletingPriklady", 65531, _STR_WAIT_DeletingPriklady},
    {"_STR_WAIT_DeletingVMList", 65532, _STR_WAIT_DeletingVMList},
    {"_STR_WAIT_DeletingVMItems", 65533, _STR_WAIT_DeletingVMItems},
    {"_STR_WAIT_DeletingVMItemTst", 65534, _STR_WAIT_DeletingVMItemTst},
    {"_STR_WAIT_DeletingVMItemPrk", 65535, _STR_WAIT_DeletingVMItemPrk},
    {"_STR_WAIT_DeletingGVListsByListID", 65504, _STR_WAIT_DeletingGVListsByListID},
    {"_STR_WAIT_DeletingGVLists", 65505, _STR_WAIT_DeletingGVLists},
    {"_STR_WAIT_DeletingGVItems", 65506, _STR_WAIT_DeletingGVItems},
    {"_STR_WAIT_GeneratingVariations", 65507, _STR_WAIT_GeneratingVariations},
    {"_STR_WAIT_PrepareZkouseni", 65508, _STR_WAIT_PrepareZkouseni},
    {"_STR_WAIT_VyhodnocujeSeVariace", 65509, _STR_WAIT_VyhodnocujeSeVariace},
    {"_STR_WAIT_UpdatingDatabase", 65510, _STR_WAIT_UpdatingDatabase},
    {"_STR_WAIT_ZippingDatabase", 65511, _STR_WAIT_ZippingDatabase},
    {"_STR_WAIT_UpdatingRecord", 65512, _STR_WAIT_UpdatingRecord},
    {"_STR_WAIT_EdittingFile", 65513, _STR_WAIT_EdittingFile},
    {"_STR_WAIT_LoadingFile", 65514, _STR_WAIT_LoadingFile},
    {"_STR_WAIT_LoadingQuestion", 65515, _STR_WAIT_LoadingQuestion},
    {"_STR_WAIT_SavingFile", 65516, _STR_WAIT_SavingFile},
    {"_STR_WAIT_CopyingOtazku", 65517, _STR_WAIT_CopyingOtazku},
    {"_STR_WAIT_MovingOtazku", 65518, _STR_WAIT_MovingOtazku},
    {"_STR_EDIT_FolderNazev", 65519, _STR_EDIT_FolderNazev},
    {"_STR_VMItemText_Preview_UcebniText", 65488, _STR_VMItemText_Preview_UcebniText},
    {"_STR_VMItemText_Preview_Zapis", 65489, _STR_VMItemText_Preview_Zapis},
    {"_STR_VMItemText_Preview_DPProStudenty", 65490, _STR_VMItemText_Preview_DPProStudenty},
    {"_STR_VMItemText_Preview_DPProUcitele", 65491, _STR_VMItemText_Preview_DPProUcitele},
    {"_STR_VMItemPriklad_Preview_Zadani", 65492, _STR_VMItemPriklad_Preview_Zadani},
    {"_STR_VMItemPriklad_Preview_Navod", 65493, _STR_VMItemPriklad_Preview_Navod},
    {"_STR_VMItemPriklad_Preview_Reseni", 65494, _STR_VMItemPriklad_Preview_Reseni},
    {"_STR_VMItemPriklad_Preview_Vysledek", 65495, _STR_VMItemPriklad_Preview_Vysledek},
    {"_STR_VMItemsHeader_Text", 65496, _STR_VMItemsHeader_Text},
    {"_STR_VMItemsHeader_Priklady", 65497, _STR_VMItemsHeader_Priklady},
    {"_STR_VMItemsHeader_Test", 65498, _STR_VMItemsHeader_Test},
    {"_STR_FileDescription", 65499, _STR_FileDescription},
    {"_STR_EnterTemFilesNazev", 65500, _STR_EnterTemFilesNazev},
    {"_STR_PocetCelkem", 65501, _STR_PocetCelkem},
    {"_STR_CisloVariace", 65502, _STR_CisloVariace},
    {"_STR_BUTTON_VyhodnotitVariaci_Vyhodnotit", 65503, _STR_BUTTON_VyhodnotitVariaci_Vyhodnotit},
    {"_STR_BUTTON_VyhodnotitVariaci_Konec", 65472, _STR_BUTTON_VyhodnotitVariaci_Konec},
    {"_STR_BUTTON_VyhodnotitVariaci_MoveToTest", 65473, _STR_BUTTON_VyhodnotitVariaci_MoveToTest},
    {"_STR_NumberOfNumber", 65474, _STR_NumberOfNumber},
    {"_STR_DeleteVysledky", 65475, _STR_DeleteVysledky},
    {"_STR_DeletePrintVariace", 65476, _STR_DeletePrintVariace},
    {"_STR_DeleteVMItem", 65477, _STR_DeleteVMItem},
    {"_STR_DeleteVMList", 65478, _STR_DeleteVMList},
    {"_STR_DeleteVMFolder", 65479, _STR_DeleteVMFolder},
    {"_STR_DeletePriklad", 65480, _STR_DeletePriklad},
    {"_STR_DeleteOtazku", 65481, _STR_DeleteOtazku},
    {"_STR_DeleteTemCelek", 65482, _STR_DeleteTemCelek},
    {"_STR_DeleteTemFile", 65483, _STR_DeleteTemFile},
    {"_STR_TemCelekHasChildren1", 65484, _STR_TemCelekHasChildren1},
    {"_STR_TemCelekHasChildren2", 65485, _STR_TemCelekHasChildren2},
    {"_STR_VMFolderHasChildren", 65486, _STR_VMFolderHasChildren},
    {"_STR_VMFolderNotEmpty", 65487, _STR_VMFolderNotEmpty},
    {"_STR_EnterPrikladID", 65456, _STR_EnterPrikladID},
    {"_STR_PrikladNotFound", 65457, _STR_PrikladNotFound},
    {"_STR_EnterOtazkaID", 65458, _STR_EnterOtazkaID},
    {"_STR_OtazkaNotFound", 65459, _STR_OtazkaNotFound},
    {"_STR_EnterGUID", 65460, _STR_EnterGUID},
    {"_STR_GUIDNotFound", 65461, _STR_GUIDNotFound},
    {"_STR_EnterTemCelekID", 65462, _STR_EnterTemCelekID},
    {"_STR_TemCelekIDNotFound", 65463, _STR_TemCelekIDNotFound},
    {"_STR_IMPORT_NoValidVersion", 65464, _STR_IMPORT_NoValidVersion},
    {"_STR_IMPORT_FileFromNewerVersion", 65465, _STR_IMPORT_FileFromNewerVersion},
    {"_STR_IMPORT_NoValidFileEportFailed", 65466, _STR_IMPORT_NoValidFileEportFailed},
    {"_STR_Kolmar_Scholix", 65467, _STR_Kolmar_Scholix},
    {"_STR_Kolmar_Sorell", 65468, _STR_Kolmar_Sorell},
    {"_STR_Ano", 65469, _STR_Ano},
    {"_STR_Ne", 65470, _STR_Ne},
    {"_STR_OtazkaRozmezi", 65471, _STR_OtazkaRozmezi},
    {"_STR_ExportLog_Full", 65447, _STR_ExportLog_Full},
    {"_STR_ExportLog_OnlyName", 65448, _STR_ExportLog_OnlyName},
    {"_STR_ExportToFile", 65449, _STR_ExportToFile},
    {"_STR_ExportToDataRepository", 65450, _STR_ExportToDataRepository},
    {"_STR_ERROR_LoadingFile", 65451, _STR_ERROR_LoadingFile},
    {"_STR_WARNING_FileExists", 65452, _STR_WARNING_FileExists},
    {"_STR_MoveSelectedOtazky", 65453, _STR_MoveSelectedOtazky},
    {"_STR_WARNING_NowEditting", 65454, _STR_WARNING_NowEditting},
    {"_STR_WARNING_NowZkouseniRunning", 65455, _STR_WARNING_NowZkouseniRunning},
    {"_STR_TSTShowResult", 65424, _STR_TSTShowResult},
}};
