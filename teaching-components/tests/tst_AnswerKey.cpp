#include <koCp1250.h>
#include <koVyukaAnswerKey.h>
#include <koVyukaCompConst.h>

#include <QStringList>

#include <algorithm>
#include <numeric>
#include <ostream>
#include <random>
#include <vector>

#include <gtest/gtest.h>

// Failures show keys as text. Static: other test files of this binary may print QString their own way.
static void PrintTo(const QString &aText, std::ostream *aOut)
{
    *aOut << '"' << aText.toStdString() << '"';
}

namespace {

QList<TkoKeyRow> choiceKeyRows(const QString &aCorrect, int aCount)
{
    QList<TkoKeyRow> rows;
    for (int i = 0; i < aCount; ++i) {
        TkoKeyRow row;
        row.Oznaceni1 = koOznaceniPismeno(i);
        row.Spravne = aCorrect.contains(row.Oznaceni1);
        rows << row;
    }
    return rows;
}

QList<TkoGivenRow> choiceGivenRows(const QString &aTicked, int aCount)
{
    QList<TkoGivenRow> rows;
    for (int i = 0; i < aCount; ++i) {
        TkoGivenRow row;
        row.Oznaceni1 = koOznaceniPismeno(i);
        row.Volba = aTicked.contains(row.Oznaceni1);
        rows << row;
    }
    return rows;
}

// Matching rows from the letters of the partners ("CAB": row 1's partner is shown as C, ...).
QList<TkoKeyRow> matchingKeyRows(const QString &aPartners)
{
    QList<TkoKeyRow> rows;
    for (int i = 0; i < aPartners.size(); ++i) {
        TkoKeyRow row;
        row.Oznaceni1 = koOznaceniCislo(i);
        row.PrirOdpSpr = aPartners.mid(i, 1);
        rows << row;
    }
    return rows;
}

QList<TkoGivenRow> matchingGivenRows(const QString &aChosen)
{
    QList<TkoGivenRow> rows;
    for (int i = 0; i < aChosen.size(); ++i) {
        TkoGivenRow row;
        row.Oznaceni1 = koOznaceniCislo(i);
        row.PrirOdp = aChosen.mid(i, 1); // "." in the table marks no choice
        if (row.PrirOdp == QStringLiteral("."))
            row.PrirOdp.clear();
        rows << row;
    }
    return rows;
}

// Ordering rows from the correct position of the item shown in each row.
QList<TkoKeyRow> orderingKeyRows(const std::vector<int> &aSpravnePoradi)
{
    QList<TkoKeyRow> rows;
    for (int i = 0; i < int(aSpravnePoradi.size()); ++i) {
        TkoKeyRow row;
        row.Oznaceni1 = koOznaceniCislo(i);
        row.SpravnePoradi = aSpravnePoradi[i];
        rows << row;
    }
    return rows;
}

// The sheet after the student arranged the rows: the display numbers in the new order.
QList<TkoGivenRow> orderingGivenRows(const std::vector<int> &aCisla)
{
    QList<TkoGivenRow> rows;
    for (int cislo : aCisla) {
        TkoGivenRow row;
        row.Oznaceni1 = QString::number(cislo);
        rows << row;
    }
    return rows;
}

QList<TkoKeyRow> fillInKeyRows(const QStringList &aAccepted)
{
    QList<TkoKeyRow> rows;
    for (const QString &text : aAccepted) {
        TkoKeyRow row;
        row.Odp1 = text;
        rows << row;
    }
    return rows;
}

QList<TkoGivenRow> fillInGivenRows(const QString &aTyped, int aCount)
{
    QList<TkoGivenRow> rows(aCount);
    if (aCount > 0)
        rows.first().DoplOdp = aTyped;
    return rows;
}

} // namespace

TEST(QuestionKinds, MapToTheirAnswerTablesAndNames)
{
    struct Case
    {
        int typ;
        const char *table;
        const char *name;
    };
    const Case cases[] = {
        {otKlas, "sznOdpKlas", "Klasická"},     {otObr, "sznOdpObr", "Obrázková"},
        {otPrir, "sznOdpPrir", "Přiřazovací"}, {otSer, "sznOdpSer", "Seřazovací"},
        {otDopl, "sznOdpDopl", "Doplňovací"},   {CONST_GVZAD_TYP_Priklad, "", ""},
        {5, "", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typ);
        EXPECT_EQ(koIsTypOtazky(c.typ), *c.table != '\0');
        EXPECT_EQ(koOdpovediTableName(c.typ), QString::fromUtf8(c.table));
        EXPECT_EQ(koTypOtazkyName(c.typ), QString::fromUtf8(c.name));
    }
}

TEST(AnswerKey, WorkedExamplesGiveTheKeyAndTheGivenAnswer)
{
    struct Case
    {
        const char *what;
        int typ;
        QList<TkoKeyRow> keyRows;
        QList<TkoGivenRow> givenRows;
        QString key;
        QString given;
    };
    const Case cases[] = {
        {"choice, B and D ticked", otKlas, choiceKeyRows("BD", 4), choiceGivenRows("BD", 4), "BD", "BD"},
        {"choice, only B ticked", otKlas, choiceKeyRows("BD", 4), choiceGivenRows("B", 4), "BD", "B"},
        {"picture choice like choice", otObr, choiceKeyRows("AC", 3), choiceGivenRows("C", 3), "AC", "C"},
        {"choice, nothing correct, nothing ticked", otKlas, choiceKeyRows("", 4), choiceGivenRows("", 4), "", ""},
        {"matching, all right", otPrir, matchingKeyRows("CAB"), matchingGivenRows("CAB"), "1C2A3B", "1C2A3B"},
        {"matching, row 2 left empty", otPrir, matchingKeyRows("CAB"), matchingGivenRows("C.B"), "1C2A3B",
         "1C2 3B"},
        {"matching, nothing chosen", otPrir, matchingKeyRows("CAB"), matchingGivenRows("..."), "1C2A3B",
         "1 2 3 "},
        // Items X, Y, Z in correct order shown as Z, X, Y in rows 1 to 3; the student arranges X, Y, Z.
        {"ordering", otSer, orderingKeyRows({2, 0, 1}), orderingGivenRows({2, 3, 1}), "231", "231"},
        {"ordering, nine rows without separator", otSer, orderingKeyRows({0, 1, 2, 3, 4, 5, 6, 7, 8}),
         orderingGivenRows({9, 8, 7, 6, 5, 4, 3, 2, 1}), "123456789", "987654321"},
        {"ordering, ten rows joined by commas", otSer, orderingKeyRows({9, 0, 1, 2, 3, 4, 5, 6, 7, 8}),
         orderingGivenRows({1, 2, 3, 4, 5, 6, 7, 8, 9, 10}), "2,3,4,5,6,7,8,9,10,1", "1,2,3,4,5,6,7,8,9,10"},
        {"fill-in", otDopl, fillInKeyRows({"Praze", "Praha"}), fillInGivenRows("Praha", 2), "Praze; Praha; ",
         "Praha"},
        {"fill-in, typed text unchanged", otDopl, fillInKeyRows({"Praha"}), fillInGivenRows(" praha ", 1),
         "Praha; ", " praha "},
        {"open question", CONST_GVZAD_TYP_Priklad, choiceKeyRows("A", 2), choiceGivenRows("A", 2), "", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(koSpravnaOdpoved(c.typ, c.keyRows), c.key);
        EXPECT_EQ(koZadanaOdpoved(c.typ, c.givenRows), c.given);
    }
}

TEST(AnswerKey, LettersContinuePastZWithTheFollowingCodesAndAreNeverDigits)
{
    EXPECT_EQ(koOznaceniPismeno(0), "A");
    EXPECT_EQ(koOznaceniPismeno(25), "Z");
    EXPECT_EQ(koOznaceniPismeno(26), "[");
    EXPECT_EQ(koOznaceniPismeno(27), "\\");
    EXPECT_EQ(koOznaceniPismeno(32), "a");
    EXPECT_EQ(koOznaceniCislo(0), "1");
    EXPECT_EQ(koOznaceniCislo(29), "30");
    // A matching answer reads "number, one letter" only because no letter is one of the characters a
    // number is written with, nor the blank of an unanswered row.
    for (int i = 0; i < 0xD800 - 'A'; ++i) {
        const QString letter = koOznaceniPismeno(i);
        ASSERT_EQ(letter.size(), 1);
        ASSERT_FALSE(letter.at(0) >= u'0' && letter.at(0) <= u'9') << i;
        ASSERT_NE(letter, " ") << i;
    }
    EXPECT_EQ(koSpravnaOdpoved(otKlas, choiceKeyRows("Z[\\", 28)), "Z[\\");
}

TEST(AnswerKey, OrderingFromTenRowsCannotConfuseTwoArrangements)
{
    // Rows 1, 12, 11, 2 and 11, 2, 1, 12 would both read "112112" if the numbers were just concatenated.
    std::vector<int> correct = {1, 12, 11, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    std::vector<int> wrong = {11, 2, 1, 12, 3, 4, 5, 6, 7, 8, 9, 10};
    std::vector<int> spravnePoradi(correct.size());
    for (int k = 0; k < int(correct.size()); ++k)
        spravnePoradi[correct[k] - 1] = k;

    const QString key = koSpravnaOdpoved(otSer, orderingKeyRows(spravnePoradi));
    EXPECT_EQ(key, "1,12,11,2,3,4,5,6,7,8,9,10");
    EXPECT_EQ(koZadanaOdpoved(otSer, orderingGivenRows(correct)), key);
    EXPECT_NE(koZadanaOdpoved(otSer, orderingGivenRows(wrong)), key);
}

TEST(AnswerKey, SummaryPieceEndsWithTheBullet)
{
    const QString summary = koVysledekVariaceCast(1, "BD") + koVysledekVariaceCast(2, "231")
                            + koVysledekVariaceCast(3, "1C2A3B");
    EXPECT_EQ(summary, QString::fromUtf8("1. BD \u2022 2. 231 \u2022 3. 1C2A3B \u2022 "));
    // Code page 1250, as older print-outs stored it, has the bullet at 0x95.
    EXPECT_EQ(koToCp1250(koVysledekVariaceCast(12, "")), QByteArray("12.  \x95 "));
    // A key is taken as it stands, even when it looks like a placeholder.
    EXPECT_EQ(koVysledekVariaceCast(4, "%1; 100 %; "), QString::fromUtf8("4. %1; 100 %;  \u2022 "));
}

namespace {

// One generated question as the generator lays it out, and the sheet of a student who answers it
// perfectly. Items are numbered by their ID order (item k is the k-th answer row of the question).
struct Simulated
{
    QList<TkoKeyRow> keyRows;
    QList<TkoGivenRow> perfect;
};

QString letter(int aIndex)
{
    return koOznaceniPismeno(aIndex);
}

Simulated simulate(int aTyp, int aCount, std::mt19937 &aRandom)
{
    std::vector<int> shown(aCount); // shown[i]: the item in display row i
    std::iota(shown.begin(), shown.end(), 0);
    std::shuffle(shown.begin(), shown.end(), aRandom);

    Simulated s;
    for (int i = 0; i < aCount; ++i) {
        TkoKeyRow row;
        row.Oznaceni1 = aTyp == otKlas || aTyp == otObr ? letter(i) : aTyp == otDopl ? QString() : koOznaceniCislo(i);
        s.keyRows << row;
        TkoGivenRow given;
        given.Oznaceni1 = row.Oznaceni1;
        s.perfect << given;
    }
    switch (aTyp) {
    case otKlas:
    case otObr:
        for (int i = 0; i < aCount; ++i) {
            s.keyRows[i].Spravne = std::bernoulli_distribution(0.4)(aRandom);
            s.perfect[i].Volba = s.keyRows[i].Spravne;
        }
        break;
    case otPrir: {
        std::vector<int> rightShownIn(aCount); // P: row j shows the right side of the pair in row P(j)
        std::iota(rightShownIn.begin(), rightShownIn.end(), 0);
        std::shuffle(rightShownIn.begin(), rightShownIn.end(), aRandom);
        for (int j = 0; j < aCount; ++j) {
            s.keyRows[rightShownIn[j]].PrirOdpSpr = letter(j);
            s.perfect[rightShownIn[j]].PrirOdp = letter(j);
        }
        break;
    }
    case otSer: {
        for (int i = 0; i < aCount; ++i)
            s.keyRows[i].SpravnePoradi = shown[i];
        // The student moves the rows into the items' correct order.
        QList<TkoGivenRow> arranged(aCount);
        for (int i = 0; i < aCount; ++i)
            arranged[shown[i]] = s.perfect[i];
        s.perfect = arranged;
        break;
    }
    case otDopl:
        for (int i = 0; i < aCount; ++i)
            s.keyRows[i].Odp1 = QStringLiteral("odp%1x").arg(shown[i], 2, 10, QLatin1Char('0'));
        s.perfect.first().DoplOdp = s.keyRows[0].Odp1;
        break;
    }
    return s;
}

// Every answer that differs from the perfect one by a single change a student can make.
QList<QList<TkoGivenRow>> singleChanges(int aTyp, const QList<TkoGivenRow> &aPerfect)
{
    QList<QList<TkoGivenRow>> changed;
    const int n = aPerfect.size();
    for (int i = 0; i < n; ++i) {
        switch (aTyp) {
        case otKlas:
        case otObr: {
            QList<TkoGivenRow> rows = aPerfect;
            rows[i].Volba = !rows[i].Volba;
            changed << rows;
            break;
        }
        case otPrir: {
            QList<TkoGivenRow> cleared = aPerfect;
            cleared[i].PrirOdp.clear();
            changed << cleared;
            for (int j = 0; j <= n; ++j) { // every other letter, one past the last included
                if (letter(j) == aPerfect[i].PrirOdp)
                    continue;
                QList<TkoGivenRow> rows = aPerfect;
                rows[i].PrirOdp = letter(j);
                changed << rows;
            }
            break;
        }
        case otSer:
            for (int j = i + 1; j < n; ++j) {
                QList<TkoGivenRow> rows = aPerfect;
                rows.swapItemsAt(i, j);
                changed << rows;
            }
            break;
        }
    }
    return changed;
}

} // namespace

TEST(AnswerKey, PerfectStudentMatchesTheKeyAndAnySingleChangeDoesNot)
{
    for (int typ : {otKlas, otObr, otPrir, otSer}) {
        for (int n = 1; n <= 30; ++n) {
            SCOPED_TRACE(testing::Message() << "kind " << typ << ", " << n << " rows");
            std::mt19937 random(typ * 1000 + n);
            const Simulated s = simulate(typ, n, random);
            const QString key = koSpravnaOdpoved(typ, s.keyRows);
            ASSERT_EQ(koZadanaOdpoved(typ, s.perfect), key);
            for (const QList<TkoGivenRow> &rows : singleChanges(typ, s.perfect))
                ASSERT_NE(koZadanaOdpoved(typ, rows), key);
        }
    }
}

// A fill-in answer is scored against the accepted texts (the rows' Odp1), not against the key: the key
// lists every accepted text in display order, each followed by "; ", and the given answer is the typed
// text unchanged, so a perfect answer equals one accepted text and any one-character change equals none.
TEST(AnswerKey, FillInGivenAnswerIsTheTypedTextAndTheKeyListsTheAcceptedTexts)
{
    for (int n = 1; n <= 30; ++n) {
        SCOPED_TRACE(testing::Message() << n << " accepted answers");
        std::mt19937 random(4000 + n);
        const Simulated s = simulate(otDopl, n, random);
        QStringList accepted;
        for (const TkoKeyRow &row : s.keyRows)
            accepted << row.Odp1;

        const QString key = koSpravnaOdpoved(otDopl, s.keyRows);
        EXPECT_EQ(key, accepted.join("; ") + "; ");
        for (const QString &typed : accepted) {
            ASSERT_TRUE(accepted.contains(koZadanaOdpoved(otDopl, fillInGivenRows(typed, n))));
            for (const QString &changed : {typed + " ", typed.chopped(1), typed.toUpper(), " " + typed})
                ASSERT_FALSE(accepted.contains(koZadanaOdpoved(otDopl, fillInGivenRows(changed, n))));
        }
    }
}
