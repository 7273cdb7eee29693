/*
 * Holds the UTF-8 texts of the on-screen examination, its launcher and the results browser as
 * inline constexpr char arrays, so every translation unit that includes the header shares one
 * definition of each. The code that uses them reads them with QString::fromUtf8, as the generation
 * of a variation does for the failure texts; placeholders such as %1 and %2 are filled in by
 * QString::arg, and an ampersand marks the following letter as the keyboard accelerator of a
 * button or menu caption.
 */
#pragma once

// Texts of the on-screen examination, its launcher and the results browser (UTF-8).

inline constexpr char _STR_Zk_KlientCaption[] = "Kolmar - Klient (Výuka)";
// The two window captions differ only in the product name in parentheses, so a caller can pick the
// one that matches the client it runs as.
inline constexpr char _STR_Zk_Klient2Caption[] = "Kolmar - Klient (Scholix)";
inline constexpr char _STR_Zk_VyberteVM[] = "Vyberte výukový materiál";
inline constexpr char _STR_Zk_PrihlasenyUzivatel[] = "   Přihlášený uživatel: ";
// The ampersand is not shown; Alt with the letter after it presses the button.
inline constexpr char _STR_Zk_ZahajitVyuku[] = "&Zahájit výuku";
inline constexpr char _STR_Zk_Zavrit[] = "&Zavřít";
inline constexpr char _STR_Zk_Slozky[] = "Složky";
inline constexpr char _STR_Zk_Materialy[] = "Výukové materiály";
inline constexpr char _STR_Zk_VsechnySlozky[] = "(Všechny složky)";
inline constexpr char _STR_Zk_TypUcebnice[] = "Učebnice";
inline constexpr char _STR_Zk_TypPisemka[] = "Písemka";
inline constexpr char _STR_Zk_TypTest[] = "Test";
inline constexpr char _STR_Zk_TypPisemkaTest[] = "Písemka + Test";
inline constexpr char _STR_Zk_PripravujeSe[] = "Připravuje se výukový materiál...";

// The leading space of these panel and group captions is part of the text and keeps it off the
// frame edge, so trimming it changes the layout.
inline constexpr char _STR_Zk_UcebniText[] = " Učební text";
inline constexpr char _STR_Zk_Zapis[] = " Zápis";
inline constexpr char _STR_Zk_PoznamkaStudenti[] = " Poznámka pro studenty";
inline constexpr char _STR_Zk_PoznamkaUcitele[] = " Poznámka pro učitele";
inline constexpr char _STR_Zk_Zadani[] = " Zadání";
inline constexpr char _STR_Zk_Navod[] = " Návod";
inline constexpr char _STR_Zk_Reseni[] = " Řešení";
inline constexpr char _STR_Zk_Vysledek[] = " Výsledek";
inline constexpr char _STR_Zk_Volby[] = " Volby";
inline constexpr char _STR_Zk_OtazkaC[] = " Otázka č.: ";
inline constexpr char _STR_Zk_ID[] = "ID: ";
// Two arguments: %1 is the number of the shown question and %2 the number of all questions.
inline constexpr char _STR_Zk_OtazkaZ[] = "%1 z %2";
inline constexpr char _STR_Zk_PredchoziOtazka[] = "&Předchozí otázka";
inline constexpr char _STR_Zk_DalsiOtazka[] = "&Další otázka";
inline constexpr char _STR_Zk_Vyhodnotit[] = "&Vyhodnotit";
inline constexpr char _STR_Zk_Konec[] = "&Konec";
inline constexpr char _STR_Zk_PrejitNaTest[] = "Přejít na &test";
inline constexpr char _STR_Zk_CasovyLimit[] = "Časový limit";
inline constexpr char _STR_Zk_SouhrnneInformace[] = " Souhrnné informace";
inline constexpr char _STR_Zk_PocetOtazek[] = "Počet otázek";
inline constexpr char _STR_Zk_PocetZodpovezenych[] = "Počet zodpovězených";
inline constexpr char _STR_Zk_MaxBodu[] = "Maximální počet bodů";
inline constexpr char _STR_Zk_DosazenoBodu[] = "Dosažený počet bodů";
inline constexpr char _STR_Zk_InfoOtazka[] = " Informace k zobrazené otázce";
inline constexpr char _STR_Zk_Spravne[] = "Správně";
inline constexpr char _STR_Zk_VaseVolba[] = "Vaše volba";
inline constexpr char _STR_Zk_BodyZaOtazku[] = "Body za tuto otázku";
inline constexpr char _STR_Zk_VysledkyZkouseni[] = "Výsledky zkoušení";
inline constexpr char _STR_Zk_Generovat[] = "Klepněte sem pro vy&generování a zobrazení variace";
inline constexpr char _STR_Zk_Zvetsit[] = "Zvětšit";
inline constexpr char _STR_Zk_Zmensit[] = "Zmenšit";
// The single %1 is the zoom value; the percent sign after the space is literal text, not a
// placeholder, because QString::arg only replaces %1 to %99.
inline constexpr char _STR_Zk_Zoom[] = "%1 %";
inline constexpr char _STR_Zk_CelaObrazovka[] = "Celá obrazovka";
inline constexpr char _STR_Zk_PuvodniZobrazeni[] = "Původní zobrazení";
inline constexpr char _STR_Zk_Maximalizovat[] = "Maximalizovat zobrazení";
inline constexpr char _STR_Zk_Obnovit[] = "Obnovit původní zobrazení";
inline constexpr char _STR_Zk_ZobrazitPoznamku[] = "Zobrazit poznámku";
inline constexpr char _STR_Zk_Soubory[] = "Přiložené soubory";
// Three arguments in order: the right answer, the chosen one and the points; the lines end with CR
// LF, so the message keeps its line breaks where a bare LF would not be shown.
inline constexpr char _STR_Zk_SpravnaOdpovedMsg[] = "Správná odpověď: %1\r\nVaše volba: %2\r\nBodové hodnocení: %3";
inline constexpr char _STR_Zk_ZavritNelze[] = "Před zavřením zkoušení musíte nejprve vyhodnotit test.";
// %1 on the second line takes the error text; the message tells the student that nothing of the
// evaluation was stored and the test goes on.
inline constexpr char _STR_Zk_VyhodnoceniSelhalo[] =
    "Test se nepodařilo vyhodnotit, nic z vyhodnocení nebylo uloženo a test pokračuje.\n%1";
// koVyukaGenerateOnScreenVariation fills %1 with the what() text of the exception that stopped the
// generation, after the transaction has been rolled back.
inline constexpr char _STR_Zk_GenerovaniSelhalo[] = "Variaci se nepodařilo vygenerovat.\n%1";
// Thrown as a koException when the generator returns CONST_GENERATE_Chyba, so it reaches the user
// as the %1 of _STR_Zk_GenerovaniSelhalo.
inline constexpr char _STR_Zk_KapitolaNelze[] = "Kapitola neexistuje, není známého druhu nebo z ní nelze nic vybrat.";
// A generic failure message; %1 takes the error text on its own line.
inline constexpr char _STR_Zk_Chyba[] = "Operace se nezdařila.\n%1";
// No placeholder: the running attempt is in another window on the same computer, so there is no
// other machine to name.
inline constexpr char _STR_Zk_PokusBezi[] =
    "Tento test už máte rozpracovaný v jiném okně tohoto počítače. Pokračujte v něm; druhé zkoušení téhož testu "
    "nelze zahájit.";
// %1 is the name of the computer where the attempt was started; the text also tells the student
// how a teacher can finish or remove an attempt that ended with an error.
inline constexpr char _STR_Zk_PokusJinde[] =
    "Tento test už máte rozpracovaný na počítači %1. Pokračujte v něm tam; druhé zkoušení téhož testu nelze "
    "zahájit. Pokud tam zkoušení skončilo chybou, požádejte učitele, aby rozpracovaný test ve výsledcích "
    "zkoušení vyhodnotil nebo odstranil.";
// Shown while the answer stays on screen unsaved; the text promises that it is stored once the
// database can be reached again, so the caller must keep the answer until then.
inline constexpr char _STR_Zk_SpojeniPreruseno[] =
    "Spojení s databází je přerušeno, odpověď se zatím nepodařilo uložit.\n"
    "Zůstává na obrazovce: až bude databáze opět dostupná, pokračujte v testu jako dosud a odpověď se uloží.";
// The time-limit variant of the broken-connection message: the test can no longer be changed and
// is evaluated once the database is back.
inline constexpr char _STR_Zk_SpojeniPrerusenoLimit[] =
    "Časový limit testu vypršel, ale spojení s databází je přerušeno.\n"
    "Test už nelze měnit; vyhodnotí se, jakmile bude databáze opět dostupná.";

// Results browser.
inline constexpr char _STR_Vy_VysledkyTestu[] = "Výsledky testů";
inline constexpr char _STR_Vy_VysledkyOstatnich[] = "Výsledky ostatních výukových materiálů";
inline constexpr char _STR_Vy_Odstranit[] = "Odstranit";
inline constexpr char _STR_Vy_OdstranitHint[] = "Odstranit vybrané výsledky zkoušení";
inline constexpr char _STR_Vy_OdstranitDotaz[] = "Odstranit vybrané výsledky zkoušení?";
inline constexpr char _STR_Vy_Prepocitat[] = "Přepočítat bodové hodnocení";
// A confirmation question; the recount uses the stored points of the questions, not those of the
// current materials.
inline constexpr char _STR_Vy_PrepocitatDotaz[] =
    "Přepočítat bodové hodnocení všech vyhodnocených výsledků zkoušení podle uložených bodů otázek?";
// %1 is the number of results that were recounted.
inline constexpr char _STR_Vy_Prepocitano[] = "Přepočítáno výsledků: %1";
inline constexpr char _STR_Vy_ZobrazitPodrobnosti[] = "Zobrazit podrobnosti";
inline constexpr char _STR_Vy_Konec[] = "Konec";
inline constexpr char _STR_Vy_Osoba[] = "Osoba";
inline constexpr char _STR_Vy_NazevTestu[] = "Název testu";
inline constexpr char _STR_Vy_Zarazeni[] = "Zařazení";
inline constexpr char _STR_Vy_DosazenoBodu[] = "Dosaženo bodů";
inline constexpr char _STR_Vy_ZodpovezenoOtazek[] = "Zodpovězeno otázek";
inline constexpr char _STR_Vy_UspesnostGraf[] = "Úspěšnost (graf)";
inline constexpr char _STR_Vy_Uspesnost[] = "Úspěšnost (%)";
inline constexpr char _STR_Vy_Datum[] = "Datum";
inline constexpr char _STR_Vy_Cas[] = "Čas";
// The same two-argument "%1 of %2" pattern as the examination's question counter, kept separate
// for the results browser.
inline constexpr char _STR_Vy_Z[] = "%1 z %2";
inline constexpr char _STR_Vy_Nazev[] = "Název";
inline constexpr char _STR_Vy_TiskPodrobnosti[] = "Tisk podrobností";
inline constexpr char _STR_Vy_TiskPodrobnostiHint[] = "Tisk podrobných výsledků zkoušení";
// %1 takes the loader's error text; the report name inside the escaped quotes is fixed.
inline constexpr char _STR_Vy_SestavaNelze[] = "Sestavu \"Výsledky zkoušení\" nelze načíst: %1";
// Shown instead of printing when the print-reports module is missing.
inline constexpr char _STR_Vy_TiskoveSestavyChybi[] =
    "Modul \"Tiskové sestavy\" není nainstalován, výsledky zkoušení proto nelze vytisknout.";
inline constexpr char _STR_Vy_NazevKapitoly[] = "Název kapitoly";
inline constexpr char _STR_Vy_Zaznamy[] = "&Záznamy";
inline constexpr char _STR_Vy_VysledkyZkouseniTitle[] = "Výsledky zkoušení";
inline constexpr char _STR_Vy_Slozka[] = "Složka";
inline constexpr char _STR_Vy_Neukoncene[] = "Neukončené zkoušení";
inline constexpr char _STR_Vy_Zahajeno[] = "Zahájeno";
inline constexpr char _STR_Vy_Vyhodnotit[] = "Vyhodnotit";
// A tool-tip for the evaluate action of the results browser; it evaluates unfinished attempts from
// the answers stored so far.
inline constexpr char _STR_Vy_VyhodnotitHint[] = "Vyhodnotit vybraná neukončená zkoušení z dosud uložených odpovědí";
// The confirmation warns that unanswered questions are scored as they are stored.
inline constexpr char _STR_Vy_VyhodnotitDotaz[] =
    "Vyhodnotit vybraná neukončená zkoušení? Otázky, které student nezodpověděl, se započítají tak, jak jsou uloženy.";
// %1 is the number of attempts that were evaluated.
inline constexpr char _STR_Vy_Vyhodnoceno[] = "Vyhodnoceno zkoušení: %1";
