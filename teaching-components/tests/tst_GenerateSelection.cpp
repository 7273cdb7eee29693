/*
 * Tests which questions the generator draws for test and open-question chapters under combinations
 * of rules. These cover counts capped by pools, direct choices, forbidden lists, sub-units, kind
 * masks, duplicates across lines and rules, ordering and size. Each selectionCases entry builds
 * its bank data through build and returns a Drawn, and RulesDrawWhatTheyAllow generates from it
 * several times and checks the drawn IDs against it. The other tests build their own chapters to
 * check ordering across rules, a 1500-question rule and 200 variations of one mixed chapter.
 */
#include "koVyukaGenerateFixture.h"

#include "koVyukaCompConst.h"

#include <koRandom.h>

#include <QSet>

#include <functional>

namespace {

// What one case's rules must yield: exactly `count` questions, each of them in `allowed`, every one of
// `required` among them.
struct Drawn
{
    // The chapter to generate from; -1 until build sets it.
    int32_t itemID = -1;
    QSet<int32_t> allowed;
    QSet<int32_t> required;
    int count = 0;
};

struct SelectionCase
{
    const char *name;
    // Creates the case's units, questions, chapter and rules in the bank passed in, once per case
    // before any generation.
    std::function<Drawn(TkoVyukaBank &)> build;
};

QSet<int32_t> setOf(const QList<int32_t> &aIDs)
{
    return QSet<int32_t>(aIDs.begin(), aIDs.end());
}

int32_t testChapter(TkoVyukaBank &aBank, bool aMixSeparate = true)
{
    // aMixSeparate is handed to Kapitola; RulesMixedSeparatelyKeepTheirOrder checks that true
    // keeps each rule's questions together in rule order, while false may interleave them.
    return aBank.Kapitola(aBank.Material(CONST_VMLIST_TYP_Test), CONST_VMITEM_TYP_Test, 1, aMixSeparate);
}

int32_t openChapter(TkoVyukaBank &aBank)
{
    return aBank.Kapitola(aBank.Material(CONST_VMLIST_TYP_Priklady), CONST_VMITEM_TYP_Priklady);
}

TkoVyukaBank::TstRule line1(int32_t aTemCelekID, int aCount)
{
    TkoVyukaBank::TstRule rule;
    rule.TemCelekID = aTemCelekID;
    rule.Pocty[0] = aCount;
    return rule;
}

const SelectionCase selectionCases[] = {
    {"the count is capped by the pool",
     [](TkoVyukaBank &b) {
         const int32_t unit = b.TemCelek();
         const QList<int32_t> q = b.Otazky(unit, otKlas, 3);
         const int32_t item = testChapter(b);
         b.PravidloTst(item, line1(unit, 5));
         // Asking for 5 from a pool of 3 gives all 3, not an error.
         return Drawn{item, setOf(q), setOf(q), 3};
     }},
    {"a part of the pool is drawn",
     [](TkoVyukaBank &b) {
         const int32_t unit = b.TemCelek();
         const QList<int32_t> q = b.Otazky(unit, otKlas, 8);
         const int32_t item = testChapter(b);
         b.PravidloTst(item, line1(unit, 3));
         // 3 of 8 are drawn at random, so no single question is required.
         return Drawn{item, setOf(q), {}, 3};
     }},
    {"a forbidden question stays out also when it is chosen directly",
     [](TkoVyukaBank &b) {
         const int32_t unit = b.TemCelek();
         const QList<int32_t> q = b.Otazky(unit, otKlas, 4);
         const int32_t item = testChapter(b);
         TkoVyukaBank::TstRule rule = line1(unit, 1);
         // q0 and q1 are chosen directly but also forbidden, so both stay out. q2 is forbidden
         // too, which leaves q3 as the only question the count of 1 can draw.
         rule.Primo = TkoVyukaBank::List({q[0], q[1]});
         rule.Zakazane = TkoVyukaBank::List({q[0], q[1], q[2]});
         b.PravidloTst(item, rule);
         return Drawn{item, {q[3]}, {q[3]}, 1};
     }},
    {"a question forbidden by another rule of the chapter stays out",
     [](TkoVyukaBank &b) {
         const int32_t unit = b.TemCelek();
         const QList<int32_t> q = b.Otazky(unit, otKlas, 3);
         const int32_t item = testChapter(b);
         TkoVyukaBank::TstRule rule = line1(unit, 0);
         rule.Primo = TkoVyukaBank::List({q[0], q[1]});
         b.PravidloTst(item, rule);
         rule = line1(unit, 5);
         rule.OrderNr = 2;
         // The second rule forbids q0, which also removes it from the first rule's direct choices;
         // q1 still comes directly and q2 from the count of 5.
         rule.Zakazane = TkoVyukaBank::List({q[0]});
         b.PravidloTst(item, rule);
         return Drawn{item, {q[1], q[2]}, {q[1], q[2]}, 2};
     }},
    {"a direct choice listed twice and in two rules comes once",
     [](TkoVyukaBank &b) {
         const int32_t unit = b.TemCelek();
         const QList<int32_t> q = b.Otazky(unit, otKlas, 3);
         const int32_t item = testChapter(b);
         TkoVyukaBank::TstRule rule = line1(unit, 0);
         // q0 is named twice here and again in the second rule, yet must appear only once beside
         // q1.
         rule.Primo = TkoVyukaBank::List({q[0], q[0]});
         b.PravidloTst(item, rule);
         rule.OrderNr = 2;
         rule.Primo = TkoVyukaBank::List({q[0], q[1]});
         b.PravidloTst(item, rule);
         return Drawn{item, {q[0], q[1]}, {q[0], q[1]}, 2};
     }},
    {"a random line never takes what another rule chooses directly",
     [](TkoVyukaBank &b) {
         const int32_t unit = b.TemCelek();
         const QList<int32_t> q = b.Otazky(unit, otKlas, 3);
         const int32_t item = testChapter(b);
         // Whether or not the count of 3 reaches q0, the draw must hold the three questions once
         // each, so q0 is never doubled.
         b.PravidloTst(item, line1(unit, 3));
         TkoVyukaBank::TstRule rule = line1(unit, 0);
         rule.OrderNr = 2;
         rule.Primo = TkoVyukaBank::List({q[0]});
         b.PravidloTst(item, rule);
         return Drawn{item, setOf(q), setOf(q), 3};
     }},
    {"overlapping selection lines never take a question twice",
     [](TkoVyukaBank &b) {
         const int32_t unit = b.TemCelek();
         const QList<int32_t> q = b.Otazky(unit, otKlas, 3);
         const int32_t item = testChapter(b);
         TkoVyukaBank::TstRule rule = line1(unit, 2);
         rule.Pocty[1] = 2;
         rule.Masky[1] = QStringLiteral("TFFFF");
         b.PravidloTst(item, rule);
         return Drawn{item, setOf(q), setOf(q), 3};
     }},
    {"a unit and its sub-unit in two rules never give a question twice",
     [](TkoVyukaBank &b) {
         const int32_t a = b.TemCelek();
         const int32_t child = b.TemCelek(a);
         const QList<int32_t> q = b.Otazky(a, otKlas, 1) + b.Otazky(child, otKlas, 2);
         const int32_t item = testChapter(b);
         TkoVyukaBank::TstRule rule = line1(a, 3);
         // The first rule already reaches the child's two questions through sub-units, so the two
         // rules together must still give each of the three only once.
         rule.SubTemCelky = true;
         b.PravidloTst(item, rule);
         rule = line1(child, 2);
         rule.OrderNr = 2;
         b.PravidloTst(item, rule);
         return Drawn{item, setOf(q), setOf(q), 3};
     }},
    {"forbidden questions are never drawn",
     [](TkoVyukaBank &b) {
         const int32_t unit = b.TemCelek();
         const QList<int32_t> q = b.Otazky(unit, otKlas, 6);
         const int32_t item = testChapter(b);
         TkoVyukaBank::TstRule rule = line1(unit, 10);
         // The trailing ";x;" adds an entry that is not a number; the three IDs before it are
         // still forbidden, which leaves q3 to q5 for a count of 10.
         rule.Zakazane = TkoVyukaBank::List({q[0], q[1], q[2]}) + QStringLiteral(";x;");
         b.PravidloTst(item, rule);
         return Drawn{item, {q[3], q[4], q[5]}, {q[3], q[4], q[5]}, 3};
     }},
    {"sub-units are drawn from when the rule asks",
     [](TkoVyukaBank &b) {
         const int32_t a = b.TemCelek();
         const int32_t child = b.TemCelek(a);
         const int32_t grandchild = b.TemCelek(child);
         const QList<int32_t> q = b.Otazky(a, otKlas, 2) + b.Otazky(child, otKlas, 2) + b.Otazky(grandchild, otKlas, 2);
         b.Otazky(b.TemCelek(), otKlas, 2); // another unit
         const int32_t item = testChapter(b);
         TkoVyukaBank::TstRule rule = line1(a, 10);
         // Sub-units reach down to the grandchild: all 6 questions of a, child and grandchild are
         // drawn, none from the other unit.
         rule.SubTemCelky = true;
         b.PravidloTst(item, rule);
         return Drawn{item, setOf(q), setOf(q), 6};
     }},
    {"without sub-units only the unit itself",
     [](TkoVyukaBank &b) {
         const int32_t a = b.TemCelek();
         const QList<int32_t> q = b.Otazky(a, otKlas, 2);
         // The sub-unit's two questions exist, but SubTemCelky is left off, so only a's 2 come.
         b.Otazky(b.TemCelek(a), otKlas, 2);
         const int32_t item = testChapter(b);
         b.PravidloTst(item, line1(a, 10));
         return Drawn{item, setOf(q), setOf(q), 2};
     }},
    {"each selection line draws only the kinds of its mask",
     [](TkoVyukaBank &b) {
         const int32_t unit = b.TemCelek();
         QList<int32_t> klas, dopl;
         for (int typ = otKlas; typ <= otDopl; ++typ) {
             const QList<int32_t> q = b.Otazky(unit, typ, 2);
             if (typ == otKlas)
                 klas = q;
             if (typ == otDopl)
                 dopl = q;
         }
         const int32_t item = testChapter(b);
         TkoVyukaBank::TstRule rule = line1(unit, 10);
         rule.Masky[0] = QStringLiteral("TFFFF");
         rule.Pocty[4] = 1;
         rule.Masky[4] = QStringLiteral("FFFFT");
         b.PravidloTst(item, rule);
         return Drawn{item, setOf(klas + dopl), setOf(klas), 3};
     }},
    {"a lower-case mark selects nothing",
     [](TkoVyukaBank &b) {
         const int32_t unit = b.TemCelek();
         b.Otazky(unit, otKlas, 2);
         const int32_t item = testChapter(b);
         TkoVyukaBank::TstRule rule = line1(unit, 10);
         rule.Masky[0] = QStringLiteral("tFFFF");
         b.PravidloTst(item, rule);
         return Drawn{item, {}, {}, 0};
     }},
    {"two rules on one unit never take a question twice",
     [](TkoVyukaBank &b) {
         const int32_t unit = b.TemCelek();
         const QList<int32_t> q = b.Otazky(unit, otSer, 2);
         const int32_t item = testChapter(b);
         TkoVyukaBank::TstRule rule = line1(unit, 2);
         b.PravidloTst(item, rule);
         rule.OrderNr = 2;
         b.PravidloTst(item, rule);
         return Drawn{item, setOf(q), setOf(q), 2};
     }},
    {"a rule with no counts and no direct choices adds nothing",
     [](TkoVyukaBank &b) {
         const int32_t unit = b.TemCelek();
         b.Otazky(unit, otKlas, 2);
         const int32_t item = testChapter(b);
         // A count of 0 and an empty Primo give an empty draw, and generation must still succeed,
         // as the test asserts no error.
         b.PravidloTst(item, line1(unit, 0));
         return Drawn{item, {}, {}, 0};
     }},
    {"open questions: capped, forbidden left out also when chosen directly",
     [](TkoVyukaBank &b) {
         const int32_t unit = b.TemCelek();
         QList<int32_t> p;
         for (int i = 0; i < 5; ++i)
             p << b.Priklad(unit);
         const int32_t item = openChapter(b);
         TkoVyukaBank::PrkRule rule;
         rule.TemCelekID = unit;
         rule.Pocet = 10;
         // p0 is chosen and forbidden, so it stays out, while p4 stays as a direct choice. The
         // count of 10 can then add only p2 and p3.
         rule.Primo = TkoVyukaBank::List({p[0], p[4]});
         rule.Zakazane = TkoVyukaBank::List({p[0], p[1]});
         b.PravidloPrk(item, rule);
         return Drawn{item, {p[2], p[3], p[4]}, {p[2], p[3], p[4]}, 3};
     }},
    {"open questions: two rules on one unit never take a question twice",
     [](TkoVyukaBank &b) {
         const int32_t unit = b.TemCelek();
         QList<int32_t> p;
         for (int i = 0; i < 3; ++i)
             p << b.Priklad(unit);
         const int32_t item = openChapter(b);
         TkoVyukaBank::PrkRule rule;
         rule.TemCelekID = unit;
         rule.Pocet = 2;
         // Each rule names p0 directly with a count of 2; together they must give all three
         // questions, p0 once.
         rule.Primo = TkoVyukaBank::List({p[0]});
         b.PravidloPrk(item, rule);
         rule.OrderNr = 2;
         rule.Primo = TkoVyukaBank::List({p[0]});
         b.PravidloPrk(item, rule);
         return Drawn{item, setOf(p), setOf(p), 3};
     }},
    {"open questions: sub-units",
     [](TkoVyukaBank &b) {
         const int32_t a = b.TemCelek();
         const int32_t child = b.TemCelek(a);
         const QList<int32_t> p = {b.Priklad(a), b.Priklad(child), b.Priklad(child)};
         b.Priklad(b.TemCelek());
         const int32_t item = openChapter(b);
         TkoVyukaBank::PrkRule rule;
         rule.TemCelekID = a;
         rule.Pocet = 2;
         rule.SubTemCelky = true;
         b.PravidloPrk(item, rule);
         // Two of the three questions reachable through the sub-unit, none required, and never the
         // other unit's question.
         return Drawn{item, setOf(p), {}, 2};
     }},
};

} // namespace

class GenerateSelection : public GeneratorTest
{
};

// Each case is generated four times because draws are random. Every round must give exactly the
// count, no ID twice, only allowed IDs and all required ones, and the item's pocet must match.
TEST_P(GenerateSelection, RulesDrawWhatTheyAllow)
{
    for (const SelectionCase &c : selectionCases) {
        SCOPED_TRACE(c.name);
        const Drawn expected = c.build(*bank);
        for (int round = 0; round < 4; ++round) {
            const int32_t gvItemID = generator.GenerateVMItemVariation(expected.itemID, false);
            ASSERT_NE(gvItemID, CONST_GENERATE_Chyba);
            const QList<int32_t> drawn = originalIDs(gvItemID);
            EXPECT_EQ(drawn.size(), expected.count);
            EXPECT_EQ(setOf(drawn).size(), drawn.size()) << "a question drawn twice";
            EXPECT_EQ(gvItem(gvItemID).value("pocet").toInt(), expected.count);
            for (int32_t id : drawn)
                EXPECT_TRUE(expected.allowed.contains(id)) << id;
            for (int32_t id : expected.required)
                EXPECT_TRUE(drawn.contains(id)) << id;
        }
    }
}

// Two rules of 5 each over two units. With separate mixing, the first five drawn must always be
// unit a's; mixed together, that order must break at least once in five rounds.
TEST_P(GenerateSelection, RulesMixedSeparatelyKeepTheirOrder)
{
    const int32_t a = bank->TemCelek();
    const int32_t b = bank->TemCelek();
    const QSet<int32_t> fromA = setOf(bank->Otazky(a, otKlas, 5));
    bank->Otazky(b, otKlas, 5);
    const int32_t separate = testChapter(*bank, true);
    const int32_t together = testChapter(*bank, false);
    for (int32_t item : {separate, together}) {
        TkoVyukaBank::TstRule rule = line1(a, 5);
        bank->PravidloTst(item, rule);
        rule = line1(b, 5);
        rule.OrderNr = 2;
        bank->PravidloTst(item, rule);
    }

    auto firstFiveFromA = [&](int32_t aItem) {
        const QList<int32_t> drawn = originalIDs(generator.GenerateVMItemVariation(aItem, false));
        EXPECT_EQ(drawn.size(), 10);
        return setOf(drawn.mid(0, 5)) == fromA;
    };
    int togetherKeptOrder = 0;
    for (int round = 0; round < 5; ++round) {
        EXPECT_TRUE(firstFiveFromA(separate));
        togetherKeptOrder += firstFiveFromA(together) ? 1 : 0;
    }
    // Under a uniform shuffle of the ten, a round puts a's five first with a chance of 1 in 252,
    // so keeping that order in all five rounds would fail the test.
    EXPECT_LT(togetherKeptOrder, 5);
}

TEST_P(GenerateSelection, ARuleOfFifteenHundredQuestions)
{
    const int32_t unit = bank->TemCelek();
    conn->transactionStart();
    const QList<int32_t> q = bank->Otazky(unit, otDopl, 1500, 1);
    conn->transactionCommit();
    const int32_t item = testChapter(*bank);
    TkoVyukaBank::TstRule rule = line1(unit, 750);
    // 750 questions come directly and the count of 750 must draw exactly the other 750, so all
    // 1500 appear once, with one sznGVOdp row for each.
    rule.Primo = TkoVyukaBank::List(q.mid(0, 750));
    bank->PravidloTst(item, rule);

    const int32_t gvItemID = generator.GenerateVMItemVariation(item, false);
    ASSERT_NE(gvItemID, CONST_GENERATE_Chyba);
    const QList<int32_t> drawn = originalIDs(gvItemID);
    EXPECT_EQ(setOf(drawn), setOf(q));
    EXPECT_EQ(drawn.size(), 1500);
    EXPECT_EQ(gvItem(gvItemID).value("pocet").toInt(), 1500);
    EXPECT_EQ(countOf(QStringLiteral("sznGVOdp")), 1500);
}

TEST_P(GenerateSelection, TwoHundredVariationsKeepDirectChoicesAndNeverRepeatOrTakeForbiddenOnes)
{
    const int32_t a = bank->TemCelek();
    const int32_t b = bank->TemCelek(a);
    const QList<int32_t> qa = bank->Otazky(a, otKlas, 10) + bank->Otazky(a, otDopl, 5);
    const QList<int32_t> qb = bank->Otazky(b, otKlas, 6);
    const int32_t item = testChapter(*bank, false);
    // The unit with its sub-unit in two selection lines, the sub-unit again in a rule of its own; a question
    // chosen directly and forbidden in one rule, another forbidden in one rule and chosen in the other.
    TkoVyukaBank::TstRule rule = line1(a, 4);
    rule.SubTemCelky = true;
    rule.Pocty[1] = 3;
    rule.Masky[1] = QStringLiteral("FFFFT");
    rule.Primo = TkoVyukaBank::List({qa[0], qa[1]});
    rule.Zakazane = TkoVyukaBank::List({qa[1], qa[2], qb[2]});
    bank->PravidloTst(item, rule);
    rule = line1(b, 5);
    rule.OrderNr = 2;
    rule.Primo = TkoVyukaBank::List({qb[0], qb[2]});
    rule.Zakazane = TkoVyukaBank::List({qb[1]});
    bank->PravidloTst(item, rule);

    // qb2 is forbidden in the first rule but chosen directly in the second, and still must never
    // appear. qa1 is both chosen and forbidden in the first rule.
    const QSet<int32_t> forbidden{qa[1], qa[2], qb[1], qb[2]};
    for (int variation = 0; variation < 200; ++variation) {
        const int32_t gvItemID = generator.GenerateVMItemVariation(item, true);
        ASSERT_NE(gvItemID, CONST_GENERATE_Chyba);
        const QList<int32_t> drawn = originalIDs(gvItemID);
        ASSERT_EQ(setOf(drawn).size(), drawn.size()) << "a question twice in variation " << variation;
        // qa0 and qb0 are direct choices that no rule forbids, so every variation must hold them.
        ASSERT_TRUE(drawn.contains(qa[0]) && drawn.contains(qb[0])) << variation;
        for (int32_t id : drawn)
            ASSERT_FALSE(forbidden.contains(id)) << id << " in variation " << variation;
        // Two direct choices and 4 + 3 + 5 drawn at random as far as the pools reach: the sub-unit has three
        // questions to give and the fill-in line five, less what the first line took of them.
        ASSERT_GE(drawn.size(), 9);
        ASSERT_LE(drawn.size(), 12);
    }
}

KO_VYUKA_ENGINE_TESTS(GenerateSelection);
