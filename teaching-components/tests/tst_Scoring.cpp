/*
 * Checks the scoring helpers against hand-worked cases: the points one question earns from the
 * entered answer string and its rows, the least points a question can earn, and a test's total
 * over displayed and undisplayed questions. Questions are TkoScoringQuestion literals and rows
 * come from the builders below. Each table of cases runs in one loop under SCOPED_TRACE, so a
 * failure names its case.
 */
#include <koVyukaCompConst.h>
#include <koVyukaScoring.h>

#include <gtest/gtest.h>

namespace {

// Builds a choice row with the key's verdict first and whether it was ticked second, so klas(true,
// true) is the correct row ticked.
TkoScoringRow klas(bool aSpravne, bool aVolba)
{
    TkoScoringRow row;
    row.Spravne = aSpravne;
    row.Volba = aVolba;
    return row;
}

// Builds a matching row from the expected pairing and the chosen one; the cases pass an empty
// chosen string for a pair left blank.
TkoScoringRow prir(const QString &aSpravne, const QString &aZvolene)
{
    TkoScoringRow row;
    row.PrirOdpSpr = aSpravne;
    row.PrirOdp = aZvolene;
    return row;
}

// Builds a fill-in row holding one accepted spelling; a question lists several such rows.
TkoScoringRow dopl(const QString &aText)
{
    TkoScoringRow row;
    row.Odp1 = aText;
    return row;
}

struct Case
{
    const char *name;
    TkoScoringQuestion otazka;
    QString zadana;
    QList<TkoScoringRow> rows;
    int body;
};

} // namespace

TEST(Scoring, PointsOfOneQuestion)
{
    const TkoScoringQuestion klasZaOdpoved{otKlas, CONST_BO_BodyZaOdpoved, 1, 0, QStringLiteral("B")};
    const TkoScoringQuestion klasZaOtazku{otKlas, CONST_BO_BodyZaOtazku, 3, -1, QStringLiteral("AC")};
    const TkoScoringQuestion obrZaOdpoved{otObr, CONST_BO_BodyZaOdpoved, 2, -1, QStringLiteral("A")};
    const TkoScoringQuestion prirZaOdpoved{otPrir, CONST_BO_BodyZaOdpoved, 1, -1, QStringLiteral("1B2A")};
    const TkoScoringQuestion prirZaOtazku{otPrir, CONST_BO_BodyZaOtazku, 4, -2, QStringLiteral("1B2A")};
    const TkoScoringQuestion serZaOdpoved{otSer, CONST_BO_BodyZaOdpoved, 5, -5, QStringLiteral("312")};
    const TkoScoringQuestion doplOt{otDopl, CONST_BO_BodyZaOdpoved, 2, -1, QStringLiteral("nic; ")};
    const TkoScoringQuestion otevrena{CONST_GVZAD_TYP_Priklad, CONST_BO_BodyZaOtazku, 7, -7, QString()};
    // Per answer with 1 for a row judged right and 0 otherwise: the three unticked wrong rows give
    // 3 on an empty sheet, ticking B adds 1 for 4, and ticking all four leaves only B right, 1.
    const QList<TkoScoringRow> ctyri = {klas(false, false), klas(true, false), klas(false, false), klas(false, false)};
    // Per question the string must equal the key exactly, case included, so ac against AC earns
    // -1. Matching per answer gives +1 for 1B and -1 for the blank second pair, 0 in all. Fill-in
    // must equal some row's text exactly, untrimmed, and never the question's own key.
    const QList<Case> cases{
        {"per answer, nothing ticked", klasZaOdpoved, "", ctyri, 3},
        {"per answer, the correct one ticked",
         klasZaOdpoved, "B", {klas(false, false), klas(true, true), klas(false, false), klas(false, false)}, 4},
        {"per answer, all ticked",
         klasZaOdpoved, "ABCD", {klas(false, true), klas(true, true), klas(false, true), klas(false, true)}, 1},
        {"per question, one of two", klasZaOtazku, "A", {}, -1},
        {"per question, both", klasZaOtazku, "AC", {}, 3},
        {"per question, case counts", klasZaOtazku, "ac", {}, -1},
        {"picture per answer", obrZaOdpoved, "B", {klas(true, false), klas(false, true)}, -2},
        {"matching per answer", prirZaOdpoved, "1B2 ", {prir("B", "B"), prir("A", "")}, 0},
        {"matching per question right", prirZaOtazku, "1B2A", {prir("B", "B"), prir("A", "A")}, 4},
        {"matching per question blank", prirZaOtazku, "1 2 ", {prir("B", ""), prir("A", "")}, -2},
        {"ordering per answer is scored per question", serZaOdpoved, "312", {}, 5},
        {"ordering wrong", serZaOdpoved, "123", {}, -5},
        {"fill-in first spelling", doplOt, "Praha", {dopl("Praha"), dopl("praha")}, 2},
        {"fill-in second spelling", doplOt, "praha", {dopl("Praha"), dopl("praha")}, 2},
        {"fill-in upper case", doplOt, "PRAHA", {dopl("Praha"), dopl("praha")}, -1},
        {"fill-in trailing blank", doplOt, "Praha ", {dopl("Praha"), dopl("praha")}, -1},
        {"fill-in ignores the key", doplOt, "nic; ", {dopl("Praha")}, -1},
        {"open question", otevrena, "", {}, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(koBodyOtazky(c.otazka, c.zadana, c.rows), c.body);
    }
}

// The least is the fourth value times the row count when scored per answer, else the fourth value
// once: 3 picture rows at -1 give -3, while ordering and fill-in count per question.
TEST(Scoring, TheLeastPointsOfAQuestionAreWhatTheGeneratorCountsInTheMinimum)
{
    struct MinCase
    {
        const char *name;
        TkoScoringQuestion otazka;
        int rows;
        int min;
    };
    const QList<MinCase> cases{
        {"choice per question", {otKlas, CONST_BO_BodyZaOtazku, 3, -1, QStringLiteral("AC")}, 4, -1},
        {"choice per answer", {otKlas, CONST_BO_BodyZaOdpoved, 1, 0, QStringLiteral("B")}, 4, 0},
        {"choice per answer, negative", {otKlas, CONST_BO_BodyZaOdpoved, 1, -1, QStringLiteral("B")}, 4, -4},
        {"picture per answer", {otObr, CONST_BO_BodyZaOdpoved, 2, -1, QStringLiteral("A")}, 3, -3},
        {"matching per answer", {otPrir, CONST_BO_BodyZaOdpoved, 1, -2, QStringLiteral("1B2A")}, 2, -4},
        {"ordering per answer is per question", {otSer, CONST_BO_BodyZaOdpoved, 5, -5, QStringLiteral("312")}, 3, -5},
        {"fill-in is per question", {otDopl, CONST_BO_BodyZaOdpoved, 2, -1, QString()}, 2, -1},
    };
    for (const MinCase &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(koMinBodyOtazky(c.otazka, c.rows), c.min);
    }
}

TEST(Scoring, AQuestionNeverDisplayedScoresItsLeastPoints)
{
    // Three of ten questions displayed; the seven others count with their least points, whatever the blank
    // sheet would have scored for them.
    QList<TkoScoredQuestion> otazky;
    // Each entry is points earned, displayed, least points: three displayed earn 2 each, and seven
    // undisplayed count -1 in place of their 3, so 6 - 7 = -1.
    for (int i = 0; i < 10; ++i)
        otazky.append({i < 3 ? 2 : 3, i < 3, -1});
    const TkoVysledekTestu vysledek = koVysledekTestu(otazky);
    EXPECT_EQ(vysledek.PocetZobrazenych, 3);
    EXPECT_EQ(vysledek.PocetBodu, 6 - 7);
    // A blank per-answer test (a point for every unticked wrong row on the blank sheet) is exactly its minimum.
    QList<TkoScoredQuestion> prazdny(4, TkoScoredQuestion{3, false, 0});
    const TkoVysledekTestu blank = koVysledekTestu(prazdny);
    EXPECT_EQ(blank.PocetBodu, 0);
    EXPECT_EQ(koVysledekTestu({}).PocetBodu, 0);
}
