/*
 * Czech user messages for importing and exporting thematic-unit archives and question databases,
 * kept as UTF-8 char arrays that callers turn into QString with QString::fromUtf8 and fill through
 * QString::arg. Being inline constexpr, each array has one definition shared by every file that
 * includes the header. Each chained arg call fills the lowest-numbered placeholder still left, so
 * arguments go in numeric order whatever order the placeholders take in the text. Line breaks
 * inside messages are written as \r\n.
 */
#pragma once

// Messages of the thematic-unit archives and their wizards.
inline constexpr char _STR_ArchiveNotRecognised[] =
    "Vybraný soubor není archiv tematických celků (*.tem) ani databáze otázek.";
inline constexpr char _STR_ArchiveOriginalSystem[] =
    "Vybraný archiv byl vytvořen původní verzí systému Kolmar - Scholix (jeho tabulky jsou v jiném databázovém "
    "formátu) a tento program jej neumí načíst. Tematické celky z něj vyexportujte znovu v aktuální verzi programu.";
inline constexpr char _STR_ArchiveTecUnsupported[] =
    "Vybraný soubor je starší archiv tematických celků (*.tec, Kolmar - Scholix 1.00 - 1.12). Tyto archivy "
    "zapisovala jen původní verze systému a tento program je neumí načíst.";
// Two placeholders: %1 the version the archive carries, %2 the version to update to.
inline constexpr char _STR_ArchiveNewerVersion[] =
    "Vybranný soubor byl vytvořen v novější verzi Kolmar - Scholix (%1).\r\nPřed importem nejprve aktualizujte "
    "program na nejnovější verzi (%2).";
// %1 is the name of the absent member, one of the table files or Version.dat.
inline constexpr char _STR_ArchiveMemberMissing[] = "V archivu chybí soubor %1.";
// %1 names the member, %2 gives the reason, such as _STR_ArchiveNotATable.
inline constexpr char _STR_ArchiveBadTable[] = "Soubor %1 v archivu není platná tabulka: %2";
inline constexpr char _STR_ArchiveNotATable[] = "soubor není databázová tabulka nebo je poškozen";
inline constexpr char _STR_ArchiveNoUnits[] = "Archiv neobsahuje žádný tematický celek.";
// %1 table, %2 record (archive ID), %3 field of the value that failed a check.
inline constexpr char _STR_ArchiveBadValue[] = "Archiv obsahuje neplatnou hodnotu: tabulka %1, záznam %2, pole %3.";
// %1 is the question kind found outside 0 to 4, %2 the record's archive ID.
inline constexpr char _STR_ArchiveBadKind[] =
    "Archiv obsahuje testovou otázku neznámého typu (%1): tabulka sznOtazky, záznam %2.";
// %1 is the malformed GUID text, then table and record.
inline constexpr char _STR_ArchiveBadGUID[] = "Archiv obsahuje chybný identifikátor (%1): tabulka %2, záznam %3.";
inline constexpr char _STR_ArchiveTooLong[] = "Archiv obsahuje příliš dlouhý text: tabulka %1, záznam %2, pole %3.";
// %4 and %5 stand first in the text but are filled last: the calls go
// .arg(table).arg(record).arg(field).arg(lowest).arg(highest).
inline constexpr char _STR_ArchiveOutOfRange[] =
    "Archiv obsahuje hodnotu mimo povolený rozsah (%4 až %5): tabulka %1, záznam %2, pole %3.";
// Size-cap refusal before anything is unpacked: %1 member, %2 its unpacked size in MB, %3 table,
// %4 that table's cap in MB, as TkoVyukaArchiveLimits::TableCap gives it.
inline constexpr char _STR_ArchiveMemberTooLarge[] =
    "Soubor %1 v archivu by po rozbalení měl %2 MB, tabulka %3 ale může mít nejvýše %4 MB. Archiv je poškozen "
    "nebo upraven; nic nebylo rozbaleno ani zapsáno.";
// Ratio refusal: %1 member, %2 packed size in kB, %3 unpacked size in MB; compare
// TkoVyukaArchiveLimits::maxRatio, applied above ratioFreeSize.
inline constexpr char _STR_ArchiveRatioTooHigh[] =
    "Soubor %1 v archivu by se z %2 kB rozbalil na %3 MB, tolik se skutečná data nezhušťují. Archiv je poškozen "
    "nebo upraven; nic nebylo rozbaleno ani zapsáno.";
// %1 the summed unpacked MB of the tables read into memory, %2 the allowed MB; attached files are
// outside the sum, as with maxInMemorySize.
inline constexpr char _STR_ArchiveTablesTooLarge[] =
    "Tabulky archivu by po rozbalení měly dohromady %1 MB, nejvýše lze načíst %2 MB (bez připojených souborů). "
    "Nic nebylo rozbaleno ani zapsáno.";
// %2 is written before %1 but still takes the second arg: pass the table first, then the repeated
// record ID.
inline constexpr char _STR_ArchiveDuplicateID[] = "Archiv obsahuje záznam %2 tabulky %1 vícekrát.";
// Wraps a lower-level error text as %1 after an empty line; _STR_ArchiveExportError does the same
// for export.
inline constexpr char _STR_ArchiveImportError[] =
    "Došlo k chybě při importu dat. Vybraný soubor nemá platný formát pro import tematických celků nebo je "
    "poškozen.\r\n\r\nCHYBA: %1";
inline constexpr char _STR_ArchiveExportError[] = "Export tematických celků se nezdařil, žádný soubor nebyl zapsán.\r\n\r\nCHYBA: %1";
inline constexpr char _STR_ArchiveNothingToExport[] = "Vybraný tematický celek již v databázi není.";
// %1 the destination file, %2 one of the four reasons that follow; _STR_ArchiveTargetOther gets
// its own %1, the system error code, before it is passed in.
inline constexpr char _STR_ArchiveCannotReplace[] = "Soubor %1 nelze nahradit: %2";
inline constexpr char _STR_ArchiveTargetIsFolder[] = "pod tímto názvem je složka";
inline constexpr char _STR_ArchiveTargetDenied[] = "do cílové složky nelze zapisovat (přístup odepřen)";
inline constexpr char _STR_ArchiveTargetFull[] = "na disku není volné místo";
inline constexpr char _STR_ArchiveTargetOther[] = "chyba systému (kód %1)";
// %1 is the existing file's name; the text is a yes/no question.
inline constexpr char _STR_ArchiveOverwrite[] = "Soubor %1 již existuje. Chcete jej přepsat?";
// The four counts fill in the field order of TkoVyukaRewriteLosses: priklady (open questions),
// otazky (test questions), files, rules.
inline constexpr char _STR_ArchiveRewriteLosses[] =
    "Nahrazením stávajících tematických celků se z databáze odstraní otevřené otázky (%1), testové otázky (%2) "
    "a soubory (%3), které importovaný archiv neobsahuje. Odstraněné otázky a soubory se vyřadí také z pravidel "
    "výukových materiálů (počet dotčených pravidel: %4).\r\n\r\nChcete pokračovat?";
// %1 the unit's name, as TkoVyukaMergeResult::failedUnit holds it, %2 the error text.
inline constexpr char _STR_ArchiveUnitFailed[] =
    "Import tematického celku \"%1\" se nezdařil; celek zůstal beze změny. Tematické celky importované před ním "
    "zůstaly v databázi.\r\n\r\nCHYBA: %2";
// %1 the levels found, %2 the allowed levels (koVyukaMaxArchiveDepth counts the root as the first
// level); _STR_ArchiveExportTooDeep takes the same two arguments for export.
inline constexpr char _STR_ArchiveTooDeep[] =
    "Archiv nelze naimportovat: jeho tematické celky jsou vnořeny do %1 úrovní, program připouští nejvýše %2 úrovní "
    "podřízených tematických celků. Tak hluboký strom při výuce nevzniká; archiv je poškozen nebo byl upraven.";
inline constexpr char _STR_ArchiveExportTooDeep[] =
    "Vybrané tematické celky jsou vnořeny do %1 úrovní; archiv může obsahovat nejvýše %2 úrovní, jinak jej import "
    "odmítne. Exportujte jen část stromu (bez podřízených tematických celků nebo jeho nižší větev).";
// %1 is the archive ID of a unit lying on the cycle found while ordering units parent first.
inline constexpr char _STR_ArchiveUnitCycle[] =
    "Archiv obsahuje tematické celky, které jsou nadřízené samy sobě (záznam %1 tabulky sznTemCelky).";
// %1 is the expected version mark, which Version.dat holds followed by further characters.
inline constexpr char _STR_ArchiveBadVersionMark[] =
    "Archiv má poškozenou značku verze (soubor Version.dat obsahuje \"%1\" i s dalšími znaky); takový archiv "
    "tento program nevytvořil a nelze jej naimportovat.";
// %1 is the destination unit's database ID.
inline constexpr char _STR_ArchiveDestinationGone[] =
    "Cílový tematický celek (ID %1) již v databázi není, nejspíš jej mezitím odstranil jiný uživatel. Nic nebylo "
    "zapsáno; vyberte jiný cílový tematický celek.";
// Database failures without placeholders: another writer holding the database, a lost connection,
// a refused write.
inline constexpr char _STR_ArchiveDatabaseBusy[] =
    "Databázi právě zapisuje jiný program nebo jiná pracovní stanice a zápis se nepodařilo dokončit; zkuste import "
    "za chvíli znovu.";
inline constexpr char _STR_ArchiveConnectionLost[] = "Spojení s databází se přerušilo.";
inline constexpr char _STR_ArchiveDatabaseRefused[] =
    "Databáze zápis dat odmítla (podrobnosti jsou zapsány v protokolu programu).";
inline constexpr char _STR_ArchiveProductPage[] = "https://www.kolmar.cz";

// Messages of the question databases of the older testing product (our exchange format).
inline constexpr char _STR_QDBOriginalProduct[] =
    "Vybraný soubor je databáze otázek programu Kolmar - Sorell (*.s2z) v původním formátu tohoto programu, "
    "který tento program neumí načíst. Načíst lze jen databáze otázek ve výměnném formátu (tabulky CSV v "
    "kódování UTF-8).";
inline constexpr char _STR_QDBUnsupportedVersion[] = "Vybraný soubor obsahuje data z nepodporované verze produktu.";
// %1 the member, %2 one of the reason texts that follow, from _STR_QDBNoFile to _STR_QDBBadValue.
inline constexpr char _STR_QDBBadTable[] = "Soubor %1 v databázi otázek není platná tabulka: %2";
inline constexpr char _STR_QDBNoFile[] = "není určen soubor ke čtení";
inline constexpr char _STR_QDBNotUtf8[] = "text není v kódování UTF-8";
// %1 is a line number within the table's text.
inline constexpr char _STR_QDBBadQuote[] = "chybné uvozovky na řádku %1";
inline constexpr char _STR_QDBUnterminated[] = "hodnota v uvozovkách není ukončena";
inline constexpr char _STR_QDBNoHeader[] = "chybí řádek s názvy polí";
inline constexpr char _STR_QDBDuplicateField[] = "pole %1 je uvedeno vícekrát";
// %1 record, %2 values found, %3 values the header line declares.
inline constexpr char _STR_QDBBadRow[] = "záznam %1 má %2 hodnot místo %3";
inline constexpr char _STR_QDBMissingField[] = "chybí pole %1";
inline constexpr char _STR_QDBNoRecord[] = "čtení mimo záznamy tabulky";
// %1 record, %2 field, %3 the rejected value as written.
inline constexpr char _STR_QDBBadValue[] = "záznam %1, pole %2: neplatná hodnota \"%3\"";
// %1 is the member name; koVyukaReadQuestionDatabase raises this for any .P2K member that is not
// one of its four question tables, before the units are read.
inline constexpr char _STR_QDBUnknownKind[] =
    "Databáze otázek obsahuje otázky neznámého typu (soubor %1). Import byl zrušen, nic nebylo změněno.";
inline constexpr char _STR_QDBNoUnits[] = "Databáze otázek neobsahuje žádný tematický celek.";
// %1 is the repeated unit key (Ident), raised while the units table is read.
inline constexpr char _STR_QDBDuplicateUnit[] = "Databáze otázek obsahuje tematický celek s klíčem %1 vícekrát.";
// %1 a count and %2 the names of the pictures that could not be read.
inline constexpr char _STR_QDBPicturesMissing[] =
    "Obrázky, které se nepodařilo načíst (%1), nebyly do otázek vloženy: %2";
