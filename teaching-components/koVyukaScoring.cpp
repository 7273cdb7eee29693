/*
 * Scores questions and tests by plain arithmetic. Per-question scoring compares the whole given
 * answer with the correct one, and per-answer scoring adds points for each row.
 */
#include "koVyukaScoring.h"

#include "koVyukaCompConst.h"

int koBodyOtazky(const TkoScoringQuestion &aOtazka, const QString &aZadana, const QList<TkoScoringRow> &aRows)
{
    const int spravne = aOtazka.BodyOdpSpravne;
    const int chyba = aOtazka.BodyOdpChyba;
    const auto perQuestion = [&] { return aZadana == aOtazka.SpravnaOdpoved ? spravne : chyba; };
    switch (aOtazka.Typ) {
    case otKlas:
    case otObr: {
        if (aOtazka.BodovaniOtazek == CONST_BO_BodyZaOtazku)
            return perQuestion();
        int body = 0;
        // Three rows with two matching, spravne 1 and chyba -1, give 1 + 1 - 1 = 1.
        for (const TkoScoringRow &row : aRows)
            body += row.Spravne == row.Volba ? spravne : chyba;
        return body;
    }
    case otPrir: {
        if (aOtazka.BodovaniOtazek == CONST_BO_BodyZaOtazku)
            return perQuestion();
        int body = 0;
        for (const TkoScoringRow &row : aRows)
            body += row.PrirOdpSpr == row.PrirOdp ? spravne : chyba;
        return body;
    }
    case otSer:
        return perQuestion();
    case otDopl:
        // The first accepted text equal to aZadana scores; with no rows the question scores chyba.
        for (const TkoScoringRow &row : aRows)
            if (row.Odp1 == aZadana)
                return spravne;
        return chyba;
    default:
        return 0;
    }
}

int koMinBodyOtazky(const TkoScoringQuestion &aOtazka, int aPocetOdpovedi)
{
    const bool zaOtazku = aOtazka.BodovaniOtazek == CONST_BO_BodyZaOtazku || aOtazka.Typ == otSer || aOtazka.Typ == otDopl;
    // A per-answer question with BodyOdpChyba -1 and 4 kept rows gives -4.
    return zaOtazku ? aOtazka.BodyOdpChyba : aOtazka.BodyOdpChyba * aPocetOdpovedi;
}

TkoVysledekTestu koVysledekTestu(const QList<TkoScoredQuestion> &aOtazky)
{
    TkoVysledekTestu vysledek;
    for (const TkoScoredQuestion &otazka : aOtazky) {
        // A displayed question with 3 points and an unseen one with MinBodu -2 total 1.
        vysledek.PocetBodu += otazka.Zobrazeno ? otazka.DosazenoBodu : otazka.MinBodu;
        if (otazka.Zobrazeno)
            ++vysledek.PocetZobrazenych;
    }
    return vysledek;
}
