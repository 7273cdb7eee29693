/*
 * UTF-8 texts for the variations window, its messages and the evaluation printing. Several are
 * format templates whose %1 to %4 placeholders the caller fills in; some labels start with a space
 * that is part of the text.
 */
#pragma once

// Texts of the printing of variations, the evaluation table and the examination cards (UTF-8).

inline constexpr char _STR_VAR_Header[] = "Generování a tisk variací výukových materiálů";
inline constexpr char _STR_VAR_Caption[] = "Kolmar - Klient (Scholix)";
inline constexpr char _STR_VAR_Slozky[] = " Složky";
inline constexpr char _STR_VAR_VyukoveMaterialy[] = " Výukové materiály";
inline constexpr char _STR_VAR_TiskVybranehoVM[] = "Tisk vybraného výukového materiálu";
inline constexpr char _STR_VAR_GenerovaniNovych[] = " Generování a tisk nových variací";
inline constexpr char _STR_VAR_ZadejtePocet[] = "Zadejte počet nově vygenerovaných variací";
inline constexpr char _STR_VAR_GenerovatAVytisknout[] = "Generovat a vytisknout variace";
inline constexpr char _STR_VAR_TiskVygenerovanych[] = " Tisk už vygenerovaných variací";
inline constexpr char _STR_VAR_PocetVygenerovanych[] = "Počet vygenerovaných variací:";
inline constexpr char _STR_VAR_TiskVybranych[] = "Tisk vybraných variací";
inline constexpr char _STR_VAR_OdstranitVybrane[] = "Odstranit vybrané variace";
inline constexpr char _STR_VAR_TiskTabulky[] = "Tisk tabulky, zkuš. listů, kartiček";
inline constexpr char _STR_VAR_CisloVariace[] = "Variace číslo %1.";
// %1 is the number of variations requested.
inline constexpr char _STR_VAR_GenerujeSePocet[] = "Generuje se zadaný počet variací (%1)...";
inline constexpr char _STR_VAR_OdstranitDotaz[] = "Odstranit vybrané vygenerované variace?";
inline constexpr char _STR_VAR_PripravujeSeTabulka[] = "Připravuje se vyhodnocovací tabulka...";
inline constexpr char _STR_VAR_KolikKarticek[] = "Kolik trojic kartiček chcete vytisknout?";
// %1 the number given.
inline constexpr char _STR_VAR_SpatnyPocetKarticek[] =
    "Počet trojic kartiček musí být celé číslo od 1 do 50 (zadáno %1). Zadejte jej prosím znovu.";
inline constexpr char _STR_VAR_VariaceNevygenerovana[] = "Variaci se nepodařilo vygenerovat.";
inline constexpr char _STR_VAR_NeznamyDuvod[] = "Generátor neuvedl důvod.";
// %1 is the generator's reason.
inline constexpr char _STR_VAR_ChybaGeneratoru[] = "Variaci se nepodařilo vygenerovat: %1";
inline constexpr char _STR_VAR_PrintReportsMissing[] =
    "Modul \"Tiskové sestavy\" není nainstalován, variace proto nelze vytisknout.";
// %1 names the report and %2 gives the error.
inline constexpr char _STR_VAR_ReportNotLoaded[] = "Tiskovou sestavu %1 se nepodařilo načíst: %2";
// Each entry is a fixed 16-byte array including the terminator, and "Písemka + Test" already takes
// 15 bytes in UTF-8, so a longer name will not compile.
inline constexpr char _STR_VAR_TypNames[4][16] = {"Učebnice", "Písemka", "Test", "Písemka + Test"};

// Chapters whose rules give fewer questions than they ask.
inline constexpr char _STR_VAR_Nedostatky[] =
    "Některé kapitoly dostanou méně otázek, než jejich pravidla žádají:\n\n%1\n\nUpravte pravidla kapitol v okně "
    "\"Sestavení výukových materiálů\".";
// %1 is the chapter name and %2 the unit's name.
inline constexpr char _STR_VAR_PravidloNula[] = "Kapitola \"%1\": pravidlo tematického celku \"%2\" nevybírá žádnou otázku.";
// %1 is the chapter, %2 the missing unit's ID and %3 the number of questions the rule asked for.
inline constexpr char _STR_VAR_CelekNeexistuje[] =
    "Kapitola \"%1\": tematický celek pravidla (ID %2) už neexistuje, z %3 otázek se nevybere žádná.";
// %3 is the number requested and %4 the most that can be picked.
inline constexpr char _STR_VAR_MaloOtazek[] =
    "Kapitola \"%1\": pravidlo tematického celku \"%2\" žádá %3 náhodně vybraných otázek, vybere se jich nejvýše %4.";
// %1 is the chapter and %2 the ID of the missing question.
inline constexpr char _STR_VAR_OtazkaNeexistuje[] = "Kapitola \"%1\": přímo vybraná otázka (ID %2) už neexistuje.";
// %1 is the count of further items not listed.
inline constexpr char _STR_VAR_ADalsi[] = "... a další (%1).";
