/*
 * Holds the Czech texts that the print reports module shows to users, as UTF-8 character arrays
 * that the code turns into QString with QString::fromUtf8. The texts fall into three groups:
 * captions, questions and wait messages; faults that the window reports while it keeps running;
 * and the captions of the window, its commands, its file dialogs and the designer. Placeholders %1
 * and %2 are filled in by the code that shows the text. The tests match several of these texts
 * literally in the recorded dialogs, so editing one changes what they look for.
 */
#pragma once

// Texts of the print reports module (UTF-8).

inline constexpr char _STR_PR_ModuleCaption[] = "Tiskové sestavy";
// The module's constructor sets these two as the module's caption and description.
inline constexpr char _STR_PR_ModuleDescription[] = "Nástroje pro náhled tiskových sestav a editor tiskových sestav.";

inline constexpr char _STR_DeleteReportCaption[] = "Tisková sestava";
inline constexpr char _STR_DeleteReport[] = "Odstranit vybranou sestavu?";
// Caption of the progress bar that the generation helper opens for every preview, export and print
// run.
inline constexpr char _STR_WAIT_LoadingReport[] = "Generuje se sestava...";
inline constexpr char _STR_WAIT_LoadingOriginalReports[] = "Načítá se seznam sestav...";
inline constexpr char _STR_WAIT_ExportingToPDF[] = "Vytváří se PDF soubor... (mějte strpení i několik minut)";
// %1 is the path of the written file; the window test expects this message exactly once after a
// save.
inline constexpr char _STR_ReportSaved[] = "Sestava byla uložena do souboru \"%1\".";
inline constexpr char _STR_ReportLoad[] =
    "Opravdu chcete načíst sestavu ze souboru \"%1\"?\nSoučasná sestava bude přepsána novou sestavou.";
inline constexpr char _STR_OriginalReports[] = "Originální sestavy";
inline constexpr char _STR_CustomReports[] = "Uživatelsky definované sestavy";
inline constexpr char _STR_ENTER_NewReportName[] = "Zadejte název sestavy";
inline constexpr char _STR_Error[] = "Chyba";

// Faults the window reports and goes on.
inline constexpr char _STR_PR_CopyNotLoaded[] = "Kopii sestavy \"%1\" nelze načíst: %2";
inline constexpr char _STR_PR_CopyMissing[] = "kopie sestavy v databázi neexistuje";
// %1 is the copy's ID and %2 the number of rows the update changed. A copy deleted elsewhere gives
// 0 here, and the list of reports is read again.
inline constexpr char _STR_PR_CopyNotChanged[] =
    "Kopie sestavy (ID %1) nebyla zapsána: změněno %2 záznamů místo jednoho. Seznam sestav bude načten znovu.";
inline constexpr char _STR_PR_FileNotLoaded[] = "Sestavu ze souboru \"%1\" nelze načíst:\n%2";
inline constexpr char _STR_PR_FileNotSaved[] = "Sestavu nelze uložit do souboru \"%1\":\n%2";
inline constexpr char _STR_PR_PdfNotSaved[] = "Soubor PDF \"%1\" nelze vytvořit:\n%2";
inline constexpr char _STR_PR_PrintFailed[] = "Sestavu nelze vytisknout:\n%1";
inline constexpr char _STR_PR_WindowOpen[] = "Okno tiskových sestav je již otevřeno.";
inline constexpr char _STR_PR_NoDatabase[] = "Tiskové sestavy nemají spojení s databází.";

// The window.
inline constexpr char _STR_PR_WindowCaption[] = "Kolmar - Klient (Tiskové sestavy)";
inline constexpr char _STR_PR_Header[] = "Tisk sestavy";
inline constexpr char _STR_PR_StopGenerate[] = "Přerušit";
inline constexpr char _STR_PR_PreviewHint[] = "Klepněte sem pro vygenerování náhledu sestavy";
inline constexpr char _STR_PR_MainBar[] = "Hlavní panel";
inline constexpr char _STR_PR_MenuReport[] = "Sestava";
inline constexpr char _STR_PR_MenuPreview[] = "Náhled";
inline constexpr char _STR_PR_Print[] = "Tisk sestavy";
inline constexpr char _STR_PR_ExportToPDF[] = "Export do PDF";
inline constexpr char _STR_PR_Add[] = "Vytvoření kopie";
inline constexpr char _STR_PR_Del[] = "Odstranění kopie";
inline constexpr char _STR_PR_Edit[] = "Editace";
inline constexpr char _STR_PR_Rename[] = "Přejmenovat";
inline constexpr char _STR_PR_Load[] = "Načíst ze souboru";
inline constexpr char _STR_PR_Save[] = "Uložit do souboru";
inline constexpr char _STR_PR_Close[] = "Konec";
inline constexpr char _STR_PR_Outline[] = "Osnova sestavy";
inline constexpr char _STR_PR_First[] = "První stránka";
inline constexpr char _STR_PR_Prior[] = "Předchozí stránka";
inline constexpr char _STR_PR_Page[] = "Stránka";
inline constexpr char _STR_PR_Next[] = "Následující stránka";
inline constexpr char _STR_PR_Last[] = "Poslední stránka";
inline constexpr char _STR_PR_FitPage[] = "Celá stránka";
inline constexpr char _STR_PR_PageWidth[] = "Přizpůsobit šířku";
inline constexpr char _STR_PR_Zoom100[] = "100 %";
inline constexpr char _STR_PR_Zoom[] = "Měřítko";
inline constexpr char _STR_PR_DialogTitlePdf[] = "Export sestavy do souboru PDF";
inline constexpr char _STR_PR_DialogTitleSave[] = "Uložení sestavy do souboru";
inline constexpr char _STR_PR_DialogTitleLoad[] = "Načtení sestavy ze souboru";
inline constexpr char _STR_PR_PdfFilter[] = "Adobe Acrobat (.pdf) (*.pdf)";
inline constexpr char _STR_PR_RtmFilter[] = "Kolmar - Sestava (.rtm) (*.rtm)";
inline constexpr char _STR_PR_DesignerCaption[] = "Kolmar - Návrhář tiskových sestav";
