/*
 * Checks that generating from a test chapter whose one rule picks a single question directly
 * writes answer rows and a stored key that agree, for each kind from otKlas to otDopl and many row
 * counts. It also checks per-kind answer limits, point bounds under both scoring modes and the
 * fields of open questions. The helpers read the generated rows back with odpOf, rebuild the key
 * from those rows alone with keyFromRows, and build a fully right student answer with
 * perfectAnswer. Both results are compared with the stored spravnaodpoved.
 */
#include "koVyukaGenerateFixture.h"

#include "koVyukaAnswerKey.h"
#include "koVyukaCompConst.h"

#include <algorithm>

namespace {

// The number in a bank answer's text ("S7" -> 7).
int placeOf(const QVariant &aValue)
{
    // Everything after the first character is converted; a remainder that is not a whole number
    // gives 0, as QString::toInt returns on failure.
    return koText(aValue).mid(1).toInt();
}

// An assignment without an "odp" entry yields an empty list, which is what the open-question test
// expects.
QList<QVariantMap> odpOf(const QVariantMap &aZad)
{
    QList<QVariantMap> rows;
    for (const QVariant &row : aZad.value("odp").toList())
        rows << row.toMap();
    return rows;
}

// The key recomputed from the written answer rows alone.
QString keyFromRows(int aTyp, const QList<QVariantMap> &aRows)
{
    QList<TkoKeyRow> keyRows;
    for (const QVariantMap &row : aRows) {
        TkoKeyRow key;
        key.Oznaceni1 = row.value("oznaceni1").toString();
        key.Spravne = row.value("spravne").toBool();
        key.PrirOdpSpr = row.value("prirodpspr").toString();
        // Only otSer rows carry a right order, read from the number in odp1; every other kind gets
        // -1.
        key.SpravnePoradi = aTyp == otSer ? placeOf(row.value("odp1")) : -1;
        key.Odp1 = koText(row.value("odp1"));
        keyRows << key;
    }
    return koSpravnaOdpoved(aTyp, keyRows);
}

// The answer of a student who answers every row right, as the answer sheet would build it.
QString perfectAnswer(int aTyp, QList<QVariantMap> aRows)
{
    // For otSer the rows are put in the order of the numbers in their odp1 texts, so the given
    // rows list the answers in their right order. The list is taken by value, so the caller keeps
    // the generated order, and stable_sort leaves rows with equal numbers as written.
    if (aTyp == otSer)
        std::stable_sort(aRows.begin(), aRows.end(),
                         [](const QVariantMap &a, const QVariantMap &b) { return placeOf(a.value("odp1")) < placeOf(b.value("odp1")); });
    QList<TkoGivenRow> given;
    for (const QVariantMap &row : aRows) {
        TkoGivenRow g;
        g.Oznaceni1 = row.value("oznaceni1").toString();
        // A perfect answer ticks exactly the rows marked spravne and pairs each row with its right
        // partner from prirodpspr.
        g.Volba = row.value("spravne").toBool();
        g.PrirOdp = row.value("prirodpspr").toString();
        given << g;
    }
    return koZadanaOdpoved(aTyp, given);
}

} // namespace

class GenerateKeys : public GeneratorTest
{
protected:
    // A test chapter whose one rule takes aOtazkaID directly, with the given answer limits.
    int32_t chapterWith(int32_t aOtazkaID, TkoVyukaBank::TstRule aRule = {})
    {
        // The rule is a copy whose Primo is overwritten with the ID as text, so any Primo the
        // caller set is lost while the limits stay.
        const int32_t item = bank->Kapitola(bank->Material(), CONST_VMITEM_TYP_Test);
        aRule.Primo = QString::number(aOtazkaID);
        bank->PravidloTst(item, aRule);
        return item;
    }
};

// Every kind is tried with sizes from 1 to 30; each variation must hold one assignment designated
// "1" whose rows, rebuilt into a key, give exactly the stored key.
TEST_P(GenerateKeys, WrittenRowsGiveTheStoredKeyForEveryKindAndSize)
{
    const int32_t unit = bank->TemCelek();
    for (int typ = otKlas; typ <= otDopl; ++typ)
        for (int size : {1, 2, 3, 5, 9, 10, 11, 20, 26, 27, 30}) {
            SCOPED_TRACE(QStringLiteral("kind %1, %2 answers").arg(typ).arg(size).toStdString());
            const int32_t otazka = bank->Otazka(unit, typ, size, {0, 2});
            const int32_t gvItemID = generator.GenerateVMItemVariation(chapterWith(otazka), false);
            ASSERT_NE(gvItemID, CONST_GENERATE_Chyba);
            const QList<QVariantMap> zad = zadani(gvItemID);
            ASSERT_EQ(zad.size(), 1);
            const QString key = zad[0].value("spravnaodpoved").toString();
            const QList<QVariantMap> odp = odpOf(zad[0]);
            ASSERT_EQ(odp.size(), size);
            EXPECT_EQ(zad[0].value("typ").toInt(), typ);
            EXPECT_EQ(zad[0].value("oznaceni").toString(), QStringLiteral("1"));
            EXPECT_EQ(keyFromRows(typ, odp), key);
            // The perfect-answer comparison leaves out otDopl; its key is still checked through
            // keyFromRows above.
            if (typ != otDopl) {
                EXPECT_EQ(perfectAnswer(typ, odp), key);
            }
            // The item's result text must equal what koVysledekVariaceCast builds for designation
            // 1 and that key.
            EXPECT_EQ(koText(gvItem(gvItemID).value("vysledekvariace")), koVysledekVariaceCast(1, key));
        }
}

// Each generated row must start unanswered and carry the designation its kind uses. The number in
// each row's text is its place in the bank, and all places must differ, so no bank answer is
// repeated or lost.
TEST_P(GenerateKeys, RowsShowTheRightAnswers)
{
    const int32_t unit = bank->TemCelek();
    // A few rows, and more rows than the designations the generator keeps made (the fill-in key of that many
    // would not fit its field).
    for (int typ = otKlas; typ <= otDopl; ++typ)
        for (int size : {6, 66}) {
            // otDopl is tried with 6 rows only, for the reason the comment above gives.
            if (typ == otDopl && size > 6)
                continue;
            SCOPED_TRACE(QStringLiteral("kind %1, %2 answers").arg(typ).arg(size).toStdString());
            // Places 1 and 4 are the right ones, which the otKlas and otObr rows check through
            // spravne.
            const int32_t otazka = bank->Otazka(unit, typ, size, {1, 4});
            const QList<QVariantMap> odp = odpOf(zadani(generator.GenerateVMItemVariation(chapterWith(otazka), false)).value(0));
            ASSERT_EQ(odp.size(), size);
            QSet<int> places;
            for (int i = 0; i < odp.size(); ++i) {
                const QVariantMap &row = odp[i];
                // otObr rows carry their number in obrazek instead of odp1.
                const int place = placeOf(typ == otObr ? row.value("obrazek") : row.value("odp1"));
                places.insert(place);
                EXPECT_FALSE(row.value("volba").toBool());
                EXPECT_EQ(row.value("prirodp").toString(), QString());
                EXPECT_EQ(row.value("doplodp").toString(), QString());
                switch (typ) {
                case otKlas:
                case otObr:
                    EXPECT_EQ(row.value("oznaceni1").toString(), koOznaceniPismeno(i));
                    EXPECT_EQ(row.value("spravne").toBool(), place == 1 || place == 4);
                    break;
                case otPrir: {
                    // The row showing the partner's letter shows the right side of this row's pair.
                    const QString partner = row.value("prirodpspr").toString();
                    // The partner may sit in any row, so it is searched by oznaceni2 rather than
                    // taken at index i; its odp2 must carry this row's place, as "R4" for place 4.
                    const auto shown = std::find_if(odp.begin(), odp.end(), [&](const QVariantMap &r) {
                        return r.value("oznaceni2").toString() == partner;
                    });
                    ASSERT_NE(shown, odp.end());
                    EXPECT_EQ(koText(shown->value("odp2")), QStringLiteral("R%1").arg(place));
                    EXPECT_EQ(row.value("oznaceni1").toString(), koOznaceniCislo(i));
                    EXPECT_EQ(row.value("oznaceni2").toString(), koOznaceniPismeno(i));
                    break;
                }
                case otSer:
                    // serodp holds the row's index, counted from 0.
                    EXPECT_EQ(row.value("serodp").toInt(), i);
                    EXPECT_EQ(row.value("oznaceni1").toString(), koOznaceniCislo(i));
                    break;
                case otDopl:
                    EXPECT_EQ(row.value("oznaceni1").toString(), QString());
                    break;
                }
            }
            EXPECT_EQ(places.size(), size);
        }
}

TEST_P(GenerateKeys, AnswerLimitsApplyToTheirKindOnly)
{
    struct Case
    {
        int typ, answers, klas, obr, prir, shown;
    };
    // A limit of -1 leaves its kind whole, and the other kinds' limits are ignored. An otKlas
    // question of 5 with LimitKlas 2 shows 2, one of 3 with limit 5 shows all 3, and limit 0 shows
    // none. LimitObr and LimitPrir of 1 leave its 4. otSer and otDopl show every answer under any
    // limits.
    const Case cases[] = {
        {otKlas, 5, 2, -1, -1, 2}, {otKlas, 3, 5, -1, -1, 3}, {otKlas, 4, 0, -1, -1, 0}, {otKlas, 4, -1, 1, 1, 4},
        {otObr, 5, -1, 3, -1, 3},  {otObr, 5, 1, -1, 1, 5},   {otPrir, 6, -1, -1, 3, 3}, {otPrir, 6, 2, 2, -1, 6},
        {otSer, 6, 2, 2, 2, 6},    {otDopl, 4, 1, 1, 1, 4},
    };
    const int32_t unit = bank->TemCelek();
    for (const Case &c : cases) {
        SCOPED_TRACE(QStringLiteral("kind %1, limits %2/%3/%4").arg(c.typ).arg(c.klas).arg(c.obr).arg(c.prir).toStdString());
        TkoVyukaBank::TstRule rule;
        rule.LimitKlas = c.klas;
        rule.LimitObr = c.obr;
        rule.LimitPrir = c.prir;
        const int32_t otazka = bank->Otazka(unit, c.typ, c.answers, {0, 1, 2, 3, 4});
        const QList<QVariantMap> zad = zadani(generator.GenerateVMItemVariation(chapterWith(otazka, rule), false));
        ASSERT_EQ(zad.size(), 1);
        const QList<QVariantMap> odp = odpOf(zad[0]);
        EXPECT_EQ(odp.size(), c.shown);
        EXPECT_EQ(keyFromRows(c.typ, odp), zad[0].value("spravnaodpoved").toString());
    }
}

TEST_P(GenerateKeys, PointsPerQuestionAndPerAnswer)
{
    struct Case
    {
        int bodovani, typ, answers, limit, max, min;
    };
    // Per-question scoring gives 3 and -1 whatever the size. Per-answer scoring multiplies by the
    // shown rows for otKlas, otObr and otPrir, as 4 × 3 = 12 and 4 × -1 = -4, or 2 × 3 = 6 when
    // LimitKlas keeps 2 of 5. otSer and otDopl stay at 3 and -1.
    const Case cases[] = {
        {CONST_BO_BodyZaOtazku, otKlas, 4, -1, 3, -1},  {CONST_BO_BodyZaOdpoved, otKlas, 4, -1, 12, -4},
        {CONST_BO_BodyZaOdpoved, otKlas, 5, 2, 6, -2},  {CONST_BO_BodyZaOdpoved, otObr, 3, -1, 9, -3},
        {CONST_BO_BodyZaOdpoved, otPrir, 3, -1, 9, -3}, {CONST_BO_BodyZaOdpoved, otSer, 4, -1, 3, -1},
        {CONST_BO_BodyZaOdpoved, otDopl, 2, -1, 3, -1}, {CONST_BO_BodyZaOtazku, otPrir, 5, -1, 3, -1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(QStringLiteral("scoring %1, kind %2").arg(c.bodovani).arg(c.typ).toStdString());
        const int32_t unit = bank->TemCelek(-1, c.bodovani, 3, -1);
        TkoVyukaBank::TstRule rule;
        rule.LimitKlas = c.limit;
        const int32_t otazka = bank->Otazka(unit, c.typ, c.answers);
        const int32_t gvItemID = generator.GenerateVMItemVariation(chapterWith(otazka, rule), false);
        const QVariantMap item = gvItem(gvItemID);
        EXPECT_EQ(item.value("maxbodu").toInt(), c.max);
        EXPECT_EQ(item.value("minbodu").toInt(), c.min);
        const QVariantMap zad = zadani(gvItemID).value(0);
        EXPECT_EQ(zad.value("bodovaniotazek").toInt(), c.bodovani);
        EXPECT_EQ(zad.value("bodyodpspravne").toInt(), 3);
        EXPECT_EQ(zad.value("bodyodpchyba").toInt(), -1);
    }
}

// Three open questions whose unit gives each 4 points, so maxbodu is 3 × 4 = 12. Each assignment
// is numbered from 1 and carries its solution text and no answer rows.
TEST_P(GenerateKeys, OpenQuestionsCarryTheirUnitsPointsAndTexts)
{
    const int32_t unit = bank->TemCelek(-1, 0, 1, 0, 4);
    const QList<int32_t> p = {bank->Priklad(unit), bank->Priklad(unit), bank->Priklad(unit)};
    const int32_t item = bank->Kapitola(bank->Material(CONST_VMLIST_TYP_Priklady), CONST_VMITEM_TYP_Priklady);
    TkoVyukaBank::PrkRule rule;
    rule.TemCelekID = unit;
    rule.Pocet = 3;
    bank->PravidloPrk(item, rule);

    const int32_t gvItemID = generator.GenerateVMItemVariation(item, true);
    const QVariantMap gv = gvItem(gvItemID);
    EXPECT_EQ(gv.value("pocet").toInt(), 3);
    EXPECT_EQ(gv.value("maxbodu").toInt(), 12);
    EXPECT_EQ(gv.value("minbodu").toInt(), 0);
    EXPECT_TRUE(gv.value("forprint").toBool());
    EXPECT_EQ(gv.value("itemid").toInt(), item);
    EXPECT_EQ(gv.value("nazev").toString(), QStringLiteral("Kapitola 1"));
    const QList<QVariantMap> zad = zadani(gvItemID);
    ASSERT_EQ(zad.size(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(zad[i].value("oznaceni").toString(), QString::number(i + 1));
        EXPECT_EQ(zad[i].value("typ").toInt(), CONST_GVZAD_TYP_Priklad);
        EXPECT_EQ(zad[i].value("bodypriklad").toInt(), 4);
        EXPECT_EQ(koText(zad[i].value("reseni")), QStringLiteral("reseni"));
        EXPECT_TRUE(odpOf(zad[i]).isEmpty());
    }
}

KO_VYUKA_ENGINE_TESTS(GenerateKeys);
