/*
 * Holds the report layer's user-facing Czech texts as inline constexpr char arrays, grouped by the
 * part of the layer that shows them: template reading, data views, generation, scripts, outputs,
 * preview and the print dialog. Because each array is inline, it has one definition however many
 * sources include the header. Each arg call replaces the lowest-numbered placeholder still left,
 * so callers pass values in placeholder order. Some entries are lowercase fragments, written to
 * fill a placeholder of a fuller message rather than to stand alone.
 */
#pragma once

// Czech messages and texts of the report layer. Arguments are filled with QString::arg.

// Template format
inline constexpr const char _STR_TemplateNotXml[] = "Šablona sestavy není platný dokument XML: %1 (řádek %2).";
// %1 is the root element's name, quoted back so the user sees what the file holds instead of a
// report.
inline constexpr const char _STR_TemplateNotReport[] = "Soubor není šablona sestavy (kořenový prvek '%1').";
inline constexpr const char _STR_TemplateVersion[] = "Šablona sestavy má nepodporovanou verzi formátu '%1'.";
inline constexpr const char _STR_TemplateUnknownElement[] = "Šablona sestavy obsahuje neznámý prvek '%1' (řádek %2).";
inline constexpr const char _STR_TemplateUnknownAttribute[] = "Prvek '%1' šablony sestavy má neznámý atribut '%2' (řádek %3).";
// Takes four values in order: attribute, element, the rejected value, line. For example
// .arg("x").arg("y").arg("z").arg(7) fills %1 to %4 in turn and ends the text with "(řádek 7)".
inline constexpr const char _STR_TemplateBadValue[] = "Atribut '%1' prvku '%2' má neplatnou hodnotu '%3' (řádek %4).";
// The only argument is the line where the nesting limit was passed.
inline constexpr const char _STR_TemplateTooDeep[] = "Šablona sestavy je vnořena příliš hluboko (řádek %1).";
inline constexpr const char _STR_TemplateTooLarge[] = "Šablona sestavy je příliš velká.";
inline constexpr const char _STR_TemplateDtd[] = "Šablona sestavy nesmí obsahovat definici typu dokumentu.";
inline constexpr const char _STR_TemplateFileRead[] = "Šablonu sestavy '%1' nelze načíst: %2";
inline constexpr const char _STR_TemplateFileWrite[] = "Šablonu sestavy '%1' nelze uložit: %2";
// A similar message, _STR_ReportPageBandSubReport, exists for generation. This one carries the
// template line, so the problem is named while the template is being read.
inline constexpr const char _STR_TemplatePageBandSubReport[] = "Šablona sestavy má podsestavu v záhlaví nebo zápatí stránky (řádek %1); tam podsestava být nemůže, vložte ji do jiného pásu.";
inline constexpr const char _STR_TemplateDuplicateView[] = "Šablona sestavy obsahuje dvakrát datový pohled '%1'.";

// Data views
inline constexpr const char _STR_ViewNotSelect[] = "Datový pohled '%1' smí obsahovat jen jeden příkaz SELECT (%2).";
// These lowercase reasons, and _STR_ViewForbiddenWord with the word as its own %1, are shaped to
// fill the %2 of _STR_ViewNotSelect. For example, a view with several statements gives "... smí
// obsahovat jen jeden příkaz SELECT (více příkazů)."
inline constexpr const char _STR_ViewEmpty[] = "prázdný příkaz";
inline constexpr const char _STR_ViewSeveral[] = "více příkazů";
inline constexpr const char _STR_ViewNoSelect[] = "příkaz nezačíná slovem SELECT";
inline constexpr const char _STR_ViewForbiddenWord[] = "zakázané slovo %1";
inline constexpr const char _STR_ViewComment[] = "komentář";
inline constexpr const char _STR_ViewUnclosed[] = "neukončený řetězec nebo identifikátor";
// %1 here is a row count and the %1 of _STR_ViewTooLarge a size in megabytes. Both speak of the
// views together, while _STR_ViewTooSlow names one view (%1) and a limit in seconds (%2).
inline constexpr const char _STR_ViewTooManyRows[] = "Datové pohledy sestavy vrátily více než %1 řádků; omezte je podmínkou.";
inline constexpr const char _STR_ViewTooLarge[] = "Datové pohledy sestavy vrátily více než %1 MB dat; omezte je podmínkou.";
inline constexpr const char _STR_ViewTooSlow[] = "Datový pohled '%1' se načítal déle než %2 s; omezte jej podmínkou.";
inline constexpr const char _STR_ViewFailed[] = "Datový pohled '%1' nelze otevřít: %2";
inline constexpr const char _STR_ViewUnknownMaster[] = "Datový pohled '%1' odkazuje na neznámý nadřízený pohled '%2'.";
inline constexpr const char _STR_ViewBadLink[] = "Datový pohled '%1' má chybné propojení polí s nadřízeným pohledem.";
inline constexpr const char _STR_PipelineUnknown[] = "Sestava odkazuje na neznámý zdroj dat '%1'.";
inline constexpr const char _STR_PipelineFieldUnknown[] = "Zdroj dat '%1' nemá pole '%2'.";

// Generation
inline constexpr const char _STR_ReportCancelled[] = "Tvorba sestavy byla přerušena.";
// %1 is the page limit that was exceeded, not the number of pages reached.
inline constexpr const char _STR_ReportTooManyPages[] = "Sestava překročila nejvyšší počet stran (%1).";
// %1 is the limit on generation steps; the text names repeated bands and subreports as what uses
// them up.
inline constexpr const char _STR_ReportTooMuchWork[] = "Sestava je příliš rozsáhlá: překročila %1 kroků tvorby (opakované pásy, podsestavy).";
// %1 is a memory limit in megabytes for all the report's pictures together.
inline constexpr const char _STR_ReportPicturesTooLarge[] =
    "Obrázky sestavy by zabraly více než %1 MB paměti; zmenšete je nebo omezte počet záznamů.";
inline constexpr const char _STR_ReportOutOfMemory[] = "Na tvorbu sestavy nestačí paměť; omezte počet záznamů nebo obrázků.";
// %1 is the limit on the number of items across all pages.
inline constexpr const char _STR_ReportTooManyItems[] = "Sestava je příliš rozsáhlá: její strany by měly více než %1 prvků.";
inline constexpr const char _STR_ReportPageBandSubReport[] = "Podsestava nemůže být v záhlaví ani v zápatí stránky (%1).";
// Both progress texts take one running count: rows loaded so far, or pages made so far.
inline constexpr const char _STR_ProgressData[] = "Načítají se data: %1 řádků";
inline constexpr const char _STR_ProgressPages[] = "Tvoří se strany: %1";
inline constexpr const char _STR_ReportBandTooHigh[] = "Pás sestavy je vyšší než stránka a nelze jej rozdělit.";
inline constexpr const char _STR_BarcodeBadValue[] = "Čárový kód nelze vytvořit z hodnoty '%1': %2";
inline constexpr const char _STR_BarcodeEmpty[] = "prázdná hodnota";
// Like _STR_BarcodeEmpty, a lowercase reason shaped for the %2 of _STR_BarcodeBadValue, after the
// quoted value in %1.
inline constexpr const char _STR_BarcodeEan13[] = "EAN-13 potřebuje 12 nebo 13 číslic";
// Joins two texts with a colon. The lowercase picture reasons below read as its second part.
inline constexpr const char _STR_ComponentProblem[] = "%1: %2";
// %1 and %2 are width and height in points, printed with a multiplication sign, e.g. "obrázek
// 20000 × 15000 bodů je příliš velký".
inline constexpr const char _STR_PictureTooLarge[] = "obrázek %1 × %2 bodů je příliš velký, nevytiskne se";
inline constexpr const char _STR_PictureUnreadable[] = "obrázek nelze přečíst, nevytiskne se";
// Same wording as _STR_PreviewStatus; each takes the page number first, then the total.
inline constexpr const char _STR_PageSet[] = "Strana %1 z %2";

// Scripts
inline constexpr const char _STR_ScriptError[] = "Chyba ve skriptu sestavy (%1): %2, řádek %3.";
inline constexpr const char _STR_ScriptNoFunction[] = "Skript sestavy nemá funkci '%1'.";
// Unlike _STR_ScriptTimeout, which bounds one run, this limit is on the time all events took
// together. In each, %1 is the limit in seconds.
inline constexpr const char _STR_ScriptTotalTimeout[] = "Skript sestavy byl přerušen, protože jeho události běžely celkem déle než %1 s (%2).";
inline constexpr const char _STR_ScriptMemory[] = "Skript sestavy byl přerušen, protože potřeboval více než %1 MB paměti (%2).";
inline constexpr const char _STR_ScriptTimeout[] = "Skript sestavy byl přerušen, protože běžel déle než %1 s (%2).";
inline constexpr const char _STR_ScriptLibraryMissing[] = "Knihovnu %1 pro skripty sestav se nepodařilo načíst: %2";

// Outputs
inline constexpr const char _STR_OutputWrite[] = "Výstup sestavy '%1' nelze zapsat: %2";
// %1 names the item and %2 the page; the whole output is abandoned, not just the one picture.
inline constexpr const char _STR_OutputPicture[] = "Obrázek prvku '%1' na straně %2 nelze vykreslit (nedostatek paměti); výstup sestavy nebyl vytvořen.";
inline constexpr const char _STR_OutputMemory[] = "Výstup sestavy '%1' nelze vytvořit: nedostatek paměti.";
inline constexpr const char _STR_PdfEncrypt[] = "Dokument PDF nelze zašifrovat: %1";
inline constexpr const char _STR_PdfAuthor[] = "Orvenik";
inline constexpr const char _STR_PdfProducer[] = "Kolmar - Scholix";
// %1 the XLSX library's file, %2 the loader's reason.
inline constexpr const char _STR_XlsxLibraryMissing[] = "knihovnu %1 pro soubory XLSX se nepodařilo načíst (%2)";
inline constexpr const char _STR_PdfUnknownFailure[] = "neznámá chyba knihovny qpdf";
// %1 the library's file, %2 the loader's reason.
inline constexpr const char _STR_PdfLibraryMissing[] = "Knihovnu %1 pro zápis dokumentů PDF se nepodařilo načíst: %2";

// Preview
inline constexpr const char _STR_PreviewWholePage[] = "Celá stránka";
inline constexpr const char _STR_PreviewPageWidth[] = "Šířka stránky";
inline constexpr const char _STR_PreviewFirst[] = "První strana";
inline constexpr const char _STR_PreviewPrior[] = "Předchozí strana";
inline constexpr const char _STR_PreviewNext[] = "Další strana";
inline constexpr const char _STR_PreviewLast[] = "Poslední strana";
inline constexpr const char _STR_PreviewSearch[] = "Hledat";
inline constexpr const char _STR_PreviewStatus[] = "Strana %1 z %2";
inline constexpr const char _STR_PreviewOutlinePage[] = "Strana %1";
inline constexpr const char _STR_PreviewNotFound[] = "Text \"%1\" nebyl nalezen.";
inline constexpr const char _STR_PreviewWarnings[] = "Upozornění při tvorbě sestavy:\n";
inline constexpr const char _STR_PreviewEmpty[] = "Sestava neobsahuje žádnou stránku.";

// Print dialog
inline constexpr const char _STR_PrintCaption[] = "Tisk";
inline constexpr const char _STR_PrintPrinterGroup[] = "Tiskárna";
// In Qt labels and buttons, & marks the next letter as the keyboard mnemonic, so this field is
// reached with Alt+T.
inline constexpr const char _STR_PrintPrinter[] = "&Tiskárna:";
inline constexpr const char _STR_PrintNoPrinter[] = "(žádná tiskárna není k dispozici)";
inline constexpr const char _STR_PrintDefaultPrinter[] = "%1 (výchozí)";
inline constexpr const char _STR_PrintToFile[] = "Tisk do &souboru";
inline constexpr const char _STR_PrintFileGroup[] = "Soubor";
inline constexpr const char _STR_PrintFormat[] = "&Formát:";
inline constexpr const char _STR_PrintFileName[] = "&Název souboru:";
inline constexpr const char _STR_PrintBrowse[] = "&Procházet...";
inline constexpr const char _STR_PrintChooseFile[] = "Tisk do souboru";
inline constexpr const char _STR_PrintRangeGroup[] = "Rozsah tisku";
// %1 here is the report's page count, while in _STR_PrintCurrent it is the number of the page
// being shown.
inline constexpr const char _STR_PrintAll[] = "&Všechny strany (%1)";
inline constexpr const char _STR_PrintCurrent[] = "&Aktuální strana (%1)";
inline constexpr const char _STR_PrintRange[] = "St&rany od:";
inline constexpr const char _STR_PrintRangeTo[] = "do:";
inline constexpr const char _STR_PrintCopies[] = "Počet &kopií:";
inline constexpr const char _STR_PrintButton[] = "Tisk";
inline constexpr const char _STR_PrintCancel[] = "Storno";
inline constexpr const char _STR_PrintNoFileName[] = "Zadejte název souboru.";
// Takes the first and last page asked for, then the report's page count, e.g. "Rozsah stran 5–3
// není platný (počet stran sestavy: 4)."
inline constexpr const char _STR_PrintBadRange[] = "Rozsah stran %1–%2 není platný (počet stran sestavy: %3).";
inline constexpr const char _STR_PrintNoPages[] = "Sestava neobsahuje žádnou stránku, není co tisknout.";
inline constexpr const char _STR_PrintFolderMissing[] = "Složka \"%1\" neexistuje.";
inline constexpr const char _STR_PrintIsFolder[] = "zadaný název patří složce.";
// Each format text has the shape Qt file dialogs take as a name filter: a description, then the
// pattern in parentheses.
inline constexpr const char _STR_FormatPdf[] = "Dokument PDF (*.pdf)";
inline constexpr const char _STR_FormatXlsx[] = "Sešit Excel (*.xlsx)";
inline constexpr const char _STR_FormatHtml[] = "Stránka HTML (*.html)";
inline constexpr const char _STR_FormatXhtml[] = "Stránka XHTML (*.xhtml)";
inline constexpr const char _STR_FormatRtf[] = "Dokument RTF (*.rtf)";
inline constexpr const char _STR_FormatText[] = "Prostý text (*.txt)";
inline constexpr const char _STR_FormatPng[] = "Obrázky PNG (*.png)";
