/*
 * Tests how the variation generator behaves when its writes fail, when rows it refers to are gone,
 * when it is called re-entrantly, and when two connections compete. Most tests follow one pattern.
 * They build units, questions, chapters and materials through the fixture's bank. They often arm
 * the sink's BeforeWrite hook, or wrap the sink, to throw a database exception at a chosen table
 * and write. They then call GenerateVMItemVariation or GenerateVMListVariation(s) and read the
 * five generated tables back. The checks cover leftover rows, gap-free numbering and whether a
 * transaction is still open. A second suite, instantiated only for PostgreSQL, restarts the server
 * in the middle of generation.
 */
#include "koVyukaGenerateFixture.h"

#include "koVyukaAnswerKey.h"
#include "koVyukaCompConst.h"
#include "koVyukaGenerateSql.h"

#include <PgCluster.h>
#include <koRandom.h>
#include <koSqlRecordSink.h>
#include <koVyukaGenerateBank.h>

#include <QThread>

#include <algorithm>
#include <atomic>
#include <thread>

namespace {

// Start and stop events of the progress phases, to see that every phase ends.
struct ProgressLog
{
    // Incremented by every OnProgressStart call; tests compare it with stops to prove each opened
    // phase is closed, including on calls that fail.
    int starts = 0;
    int stops = 0;
    int steps = 0;

    // Replaces all three progress callbacks of aGenerator with lambdas capturing this, so the log
    // must outlive every generation call made after watching starts.
    void watch(TkoVariationsGenerator &aGenerator)
    {
        aGenerator.SetOnProgressStart([this](const QString &, int) { ++starts; });
        aGenerator.SetOnProgressStepIt([this] { ++steps; });
        aGenerator.SetOnProgressStop([this] { ++stops; });
    }
};

// The five tables a generation writes to; used both to count everything a call left behind and to
// empty the output between passes of one test.
const QStringList generatedTables = {"sznGVLists", "sznGVItemSeq", "sznGVItems", "sznGVZad", "sznGVOdp"};

} // namespace

class GenerateTransactions : public GeneratorTest
{
protected:
    // A test chapter taking aOtazky directly, in this order (kept apart).
    int32_t testChapter(const QList<int32_t> &aOtazky, int32_t aListID = -1, int aOrderNr = 1)
    {
        // A negative aListID, the default, creates a fresh material through bank->Material(), so
        // each call without a list gets a chapter in a material of its own.
        const int32_t list = aListID >= 0 ? aListID : bank->Material();
        const int32_t item = bank->Kapitola(list, CONST_VMITEM_TYP_Test, aOrderNr);
        TkoVyukaBank::TstRule rule;
        // Primo carries the explicit question IDs as text built by TkoVyukaBank::List; the
        // skipped-question test writes the same field by hand as a semicolon-separated string.
        rule.Primo = TkoVyukaBank::List(aOtazky);
        bank->PravidloTst(item, rule);
        return item;
    }

    // Sums countOf over the five generated tables, so a result of zero means a call left no row in
    // any of them.
    int generatedRows()
    {
        int total = 0;
        for (const QString &table : generatedTables)
            total += countOf(table);
        return total;
    }

    // Everything generated, without the IDs, in a form two runs can be compared in.
    QStringList generatedContent()
    {
        QStringList content;
        // A list variation is reduced to its variation number; its ID is left out so that reruns
        // with new IDs still compare equal.
        for (const QVariantMap &list : rows(QStringLiteral("SELECT * FROM sznGVLists ORDER BY ID")))
            content << QStringLiteral("list %1").arg(list.value("cislovariace").toInt());
        // ID is selected only to look up the item's questions through zadani; it is not part of
        // the dumped line.
        for (const QVariantMap &item : rows(QStringLiteral("SELECT ID, ItemID, Pocet, MaxBodu, MinBodu, VysledekVariace "
                                                           "FROM sznGVItems ORDER BY ID"))) {
            content << QStringLiteral("item %1 %2 %3 %4 %5")
                           .arg(item.value("itemid").toInt())
                           .arg(item.value("pocet").toInt())
                           .arg(item.value("maxbodu").toInt())
                           .arg(item.value("minbodu").toInt())
                           .arg(koText(item.value("vysledekvariace")));
            // zadani returns the item's generated questions, each with an "odp" list of its answer
            // rows; keys are read in lower case as the fixture returns them.
            for (const QVariantMap &zad : zadani(item.value("id").toInt())) {
                content << QStringLiteral("zad %1 %2 %3")
                               .arg(zad.value("oznaceni").toString(), zad.value("originalid").toString(),
                                    zad.value("spravnaodpoved").toString());
                for (const QVariant &odp : zad.value("odp").toList()) {
                    const QVariantMap row = odp.toMap();
                    content << QStringLiteral("odp %1 %2 %3 %4 %5")
                                   .arg(row.value("oznaceni1").toString(), koText(row.value("odp1")),
                                        row.value("oznaceni2").toString(), koText(row.value("odp2")),
                                        row.value("prirodpspr").toString());
                }
            }
        }
        // Rows are taken in ID order and IDs are dropped, so two runs that write the same content
        // in the same order give equal lists even though their IDs differ.
        return content;
    }
};

// The value of a field of a record being written (invalid when it is not named).
QVariant valueOf(const TkoFieldValues &aValues, const char *aName)
{
    // Names are compared case-insensitively and the first match wins; when no field of that name
    // is being written, the result is an invalid QVariant, which toInt turns into 0.
    for (const TkoFieldValue &value : aValues)
        if (value.Name.compare(QLatin1String(aName), Qt::CaseInsensitive) == 0)
            return value.Value;
    return QVariant();
}

// The answers of a chapter's questions are written together; when that fails, each question on its own, and
// the one whose answers cannot be written is left out (its question row taken back with them).
TEST_P(GenerateTransactions, AFailedQuestionIsLeftOutOfNumberingSummaryAndPoints)
{
    // The unit's scoring gives each answer at most 2 and at least -1 points, as the expected
    // MaxBodu 4*3*2 = 24 and MinBodu 4*3*-1 = -12 below show.
    const int32_t unit = bank->TemCelek(-1, CONST_BO_BodyZaOdpoved, 2, -1);
    // Five classic questions with three answers each: 15 answer rows in the first, all-at-once
    // attempt.
    const QList<int32_t> q = bank->Otazky(unit, otKlas, 5, 3);
    // Marks the answers of the third question with a text that the write hook recognises, so only
    // that question's answers can fail.
    conn->exec(QStringLiteral("UPDATE sznOdpKlas SET Odpoved = ? WHERE OtazkaID = ?"), {QByteArray("vadná"), q[2]});
    const int32_t item = testChapter(q);
    int odpWrites = 0;
    // The hook counts every answer row the sink is asked to write and throws only on a row
    // carrying the marked text. The combined write of all 15 answers therefore fails, and in the
    // per-question retry only q[2] fails.
    sink->BeforeWrite = [&odpWrites](const QString &aTable, int, const TkoFieldValues &aValues) {
        if (aTable != QLatin1String("sznGVOdp"))
            return;
        ++odpWrites;
        if (koText(valueOf(aValues, "Odp1")) == QStringLiteral("vadná"))
            throw koDBException(QStringLiteral("zkušební chyba"));
    };

    const int32_t gvItemID = generator.GenerateVMItemVariation(item, false);
    ASSERT_NE(gvItemID, CONST_GENERATE_Chyba);
    const QList<QVariantMap> zad = zadani(gvItemID);
    // Four of the five questions remain, and they are numbered 1 to 4 with no gap where q[2] would
    // have been.
    ASSERT_EQ(zad.size(), 4);
    QString summary;
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(zad[i].value("oznaceni").toString(), QString::number(i + 1));
        EXPECT_EQ(zad[i].value("odp").toList().size(), 3);
        EXPECT_NE(zad[i].value("originalid").toInt(), q[2]);
        // The expected summary is built from the surviving questions only, so VysledekVariace must
        // not mention the dropped one.
        summary += koVysledekVariaceCast(i + 1, zad[i].value("spravnaodpoved").toString());
    }
    const QVariantMap gv = gvItem(gvItemID);
    EXPECT_EQ(gv.value("pocet").toInt(), 4);
    EXPECT_EQ(gv.value("maxbodu").toInt(), 4 * 3 * 2);
    EXPECT_EQ(gv.value("minbodu").toInt(), 4 * 3 * -1);
    EXPECT_EQ(koText(gv.value("vysledekvariace")), summary);
    EXPECT_EQ(countOf(QStringLiteral("sznGVZad")), 4);
    // 4 questions times 3 answers gives 12 answer rows, and there are 4 rather than 5 question
    // rows, so q[2]'s question row was removed along with its answers.
    EXPECT_EQ(countOf(QStringLiteral("sznGVOdp")), 12);
    // The first attempt offered all 15 answers at once, then one question after another.
    EXPECT_GT(odpWrites, 15);
}

namespace {

// A sink that writes the first half of the first batch of answers and then fails, as a long list written in
// several statements fails in a later one.
class HalfWrittenAnswers : public TkoRecordSink
{
public:
    // Forwards every call to aInner except the first answer batch.
    explicit HalfWrittenAnswers(TkoRecordSink &aInner) : m_inner(aInner) {}
    int32_t Append(const QString &aTable, const TkoFieldValues &aValues) override { return m_inner.Append(aTable, aValues); }
    // Only the first sznGVOdp batch is cut. That batch writes half its rows (integer division, so
    // 12 rows write 6) and then throws. m_failed lets every later batch through, including the
    // one-by-one retries.
    QList<int32_t> AppendRows(const QString &aTable, const QList<TkoFieldValues> &aRows, const QString &aDistinctField) override
    {
        if (aTable != QLatin1String("sznGVOdp") || m_failed)
            return m_inner.AppendRows(aTable, aRows, aDistinctField);
        m_failed = true;
        // The half really reaches the inner sink, so the test passes only if the generator takes
        // those rows back itself.
        m_inner.AppendRows(aTable, aRows.mid(0, aRows.size() / 2), aDistinctField);
        throw koDBException(QStringLiteral("zkušební chyba"));
    }
    void Update(const QString &aTable, int32_t aID, const TkoFieldValues &aValues) override { m_inner.Update(aTable, aID, aValues); }
    void LockForTransaction(const QString &aTable, int32_t aID) override { m_inner.LockForTransaction(aTable, aID); }
    // Deletions are forwarded unchanged, so whatever the generator removes while recovering
    // reaches the database.
    void DeleteRows(const QString &aTable, const QString &aField, const QList<int32_t> &aValues) override
    {
        m_inner.DeleteRows(aTable, aField, aValues);
    }

private:
    // Held by reference: the wrapped sink must outlive this object.
    TkoRecordSink &m_inner;
    // Per instance; the test builds a new wrapper for each pass, so each pass sees exactly one
    // failure.
    bool m_failed = false;
};

} // namespace

// The answers of a chapter that fail half-way are taken back with its questions before the questions are
// written one by one: no answer is left twice or without its question, in a single chapter and in a run of
// variations.
TEST_P(GenerateTransactions, AnswersThatFailHalfWayLeaveNothingBehind)
{
    const int32_t unit = bank->TemCelek();
    const QList<int32_t> q = bank->Otazky(unit, otKlas, 4, 3);
    const int32_t list = bank->Material();
    const int32_t item = testChapter(q, list);
    // The first pass generates one chapter and the second a run of two list variations; each pass
    // ends by emptying the generated tables, so the counts below start from zero.
    for (const bool run : {false, true}) {
        SCOPED_TRACE(run ? "run" : "chapter");
        HalfWrittenAnswers failing(*sink);
        // The generator is pointed at the local wrapper only while generating and is set back to
        // the fixture sink right after, before the wrapper goes out of scope at the end of the
        // pass.
        generator.SetOutput(&failing);
        QList<int32_t> gvItems;
        if (run) {
            const QList<int32_t> lists = generator.GenerateVMListVariations(list, 2);
            ASSERT_EQ(lists.size(), 2);
            // In a run, the generated items are found through sznGVItemSeq; the material has one
            // chapter, so each list variation contributes one item.
            for (const QVariantMap &row : rows(QStringLiteral("SELECT GVItemsID FROM sznGVItemSeq ORDER BY ID")))
                gvItems << row.value("gvitemsid").toInt();
        } else {
            gvItems << generator.GenerateVMItemVariation(item, false);
        }
        generator.SetOutput(sink.get());
        ASSERT_EQ(gvItems.size(), run ? 2 : 1);
        for (int32_t gvItemID : gvItems) {
            ASSERT_NE(gvItemID, CONST_GENERATE_Chyba);
            const QList<QVariantMap> zad = zadani(gvItemID);
            ASSERT_EQ(zad.size(), 4);
            for (const QVariantMap &z : zad)
                EXPECT_EQ(z.value("odp").toList().size(), 3);
        }
        // Each item has 4 questions and 12 answers, so the run pass expects 8 question rows and 24
        // answer rows, and the chapter pass expects 4 and 12.
        EXPECT_EQ(countOf(QStringLiteral("sznGVZad")), 4 * int(gvItems.size()));
        EXPECT_EQ(countOf(QStringLiteral("sznGVOdp")), 4 * 3 * int(gvItems.size()));
        // No answer row may point at a question row that was taken back.
        EXPECT_EQ(conn->selectValue(QStringLiteral("SELECT COUNT(*) FROM sznGVOdp WHERE GVZadID NOT IN (SELECT ID FROM sznGVZad)")).toInt(), 0);
        // The recovery must leave no transaction open on the fixture connection.
        EXPECT_FALSE(conn->transactionInProgress());
        for (const QString &table : generatedTables)
            conn->exec(QStringLiteral("DELETE FROM ") + table);
    }
}

// Open questions are written in one statement; when that fails, one by one, leaving out the one that fails.
TEST_P(GenerateTransactions, AFailedOpenQuestionIsLeftOut)
{
    // The expected MaxBodu of 3*3 for three remaining examples shows that this unit gives each
    // example three points.
    const int32_t unit = bank->TemCelek(-1, 0, 1, 0, 3);
    QList<int32_t> p;
    for (int i = 0; i < 4; ++i)
        p << bank->Priklad(unit);
    const int32_t item = bank->Kapitola(bank->Material(CONST_VMLIST_TYP_Priklady), CONST_VMITEM_TYP_Priklady, 1, true);
    TkoVyukaBank::PrkRule rule;
    rule.Primo = TkoVyukaBank::List(p);
    bank->PravidloPrk(item, rule);
    // Open questions have no answer rows, so the hook fails the sznGVZad write of the second
    // example itself, identified by its OriginalID.
    sink->BeforeWrite = [&p](const QString &aTable, int, const TkoFieldValues &aValues) {
        if (aTable == QLatin1String("sznGVZad") && valueOf(aValues, "OriginalID").toInt() == p[1])
            throw koDBException(QStringLiteral("zkušební chyba"));
    };

    const int32_t gvItemID = generator.GenerateVMItemVariation(item, false);
    ASSERT_NE(gvItemID, CONST_GENERATE_Chyba);
    const QList<QVariantMap> zad = zadani(gvItemID);
    // Three examples remain, renumbered 1 to 3 without the gap left by the failed one.
    ASSERT_EQ(zad.size(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(zad[i].value("oznaceni").toString(), QString::number(i + 1));
        EXPECT_NE(zad[i].value("originalid").toInt(), p[1]);
    }
    EXPECT_EQ(gvItem(gvItemID).value("pocet").toInt(), 3);
    EXPECT_EQ(gvItem(gvItemID).value("maxbodu").toInt(), 3 * 3);
}

// A chapter's questions and answers are written together: the statements of a variation grow with its
// chapters, not with their questions.
TEST_P(GenerateTransactions, StatementsGrowWithChaptersNotWithQuestions)
{
    // 40 classic questions with 4 answers, 10 of kind otObr and 10 of kind otSer with 3 answers
    // each, plus 20 examples for the open chapters to draw from.
    const int32_t unit = bank->TemCelek();
    const QList<int32_t> klas = bank->Otazky(unit, otKlas, 40, 4);
    const QList<int32_t> obr = bank->Otazky(unit, otObr, 10, 3);
    const QList<int32_t> ser = bank->Otazky(unit, otSer, 10, 3);
    for (int i = 0; i < 20; ++i)
        bank->Priklad(unit);
    // A test chapter taking aOtazky directly (of the three kinds in both materials) and an open chapter
    // drawing aPriklady.
    auto material = [&](const QList<int32_t> &aOtazky, int aPriklady) {
        // Each call builds a fresh material with a test chapter first and an open chapter second,
        // the open one drawing aPriklady examples at random from the unit.
        const int32_t list = bank->Material(CONST_VMLIST_TYP_PrikladyTest);
        testChapter(aOtazky, list, 1);
        const int32_t open = bank->Kapitola(list, CONST_VMITEM_TYP_Priklady, 2);
        TkoVyukaBank::PrkRule prk;
        prk.TemCelekID = unit;
        prk.Pocet = aPriklady;
        bank->PravidloPrk(open, prk);
        return list;
    };
    // The small material has 3 test questions and 1 example; the large one has all 60 questions
    // and 15 examples.
    const int32_t small = material({klas[0], obr[0], ser[0]}, 1);
    const int32_t large = material(klas + obr + ser, 15);
    // Resets the fixture's statement counter, generates one list variation and returns the number
    // of statements it issued.
    auto statements = [&](int32_t aList) {
        count = {};
        EXPECT_NE(generator.GenerateVMListVariation(aList), CONST_GENERATE_Chyba);
        return count.Total();
    };
    const int few = statements(small);
    // Equal counts for 4 and 75 questions show that writes are batched per chapter rather than
    // issued per question or per answer.
    EXPECT_EQ(statements(large), few);
    EXPECT_LE(few, 25);
    // Question rows: 3 + 1 from the small variation and 60 + 15 from the large one, 79 in all.
    EXPECT_EQ(countOf(QStringLiteral("sznGVZad")), 3 + 1 + 60 + 15);
    // Answer rows: the small test gives 4 + 3 + 3 = 10 and the large one 40*4 + 10*3 + 10*3 = 220.
    EXPECT_EQ(countOf(QStringLiteral("sznGVOdp")), (4 + 3 + 3) + (40 * 4 + 10 * 3 + 10 * 3));
}

TEST_P(GenerateTransactions, AFailureOfTheWholeCallLeavesNothing)
{
    const int32_t unit = bank->TemCelek();
    const int32_t list = bank->Material();
    testChapter(bank->Otazky(unit, otPrir, 3), list, 1);
    const int32_t item = testChapter(bank->Otazky(unit, otSer, 3), list, 2);
    ProgressLog progress;
    progress.watch(generator);

    // The failure is placed first at the item row and then at the sequence row; in both cases the
    // whole list variation must return CONST_GENERATE_Chyba and leave no row.
    for (const char *table : {"sznGVItems", "sznGVItemSeq"}) {
        SCOPED_TRACE(table);
        sink->BeforeWrite = [table](const QString &aTable, int, const TkoFieldValues &) {
            if (aTable == QLatin1String(table))
                throw koDBException(QStringLiteral("zkušební chyba"));
        };
        EXPECT_EQ(generator.GenerateVMListVariation(list), CONST_GENERATE_Chyba);
        EXPECT_EQ(generatedRows(), 0);
    }
    sink->BeforeWrite = [](const QString &aTable, int, const TkoFieldValues &) {
        if (aTable == QLatin1String("sznGVItems"))
            throw koDBException(QStringLiteral("zkušební chyba"));
    };
    // A lone chapter variation whose only item row fails must likewise leave nothing behind.
    EXPECT_EQ(generator.GenerateVMItemVariation(item, false), CONST_GENERATE_Chyba);
    EXPECT_EQ(generatedRows(), 0);
    EXPECT_FALSE(conn->transactionInProgress());
    EXPECT_GT(progress.starts, 0);
    // Three failed calls have run by now, and every progress phase any of them opened was closed.
    EXPECT_EQ(progress.stops, progress.starts);

    // With the hook cleared, the first successful variation is numbered 1, so the failed attempts
    // used up no variation number.
    sink->BeforeWrite = nullptr;
    EXPECT_NE(generator.GenerateVMListVariation(list), CONST_GENERATE_Chyba);
    EXPECT_EQ(rows(QStringLiteral("SELECT CisloVariace FROM sznGVLists")).value(0).value("cislovariace").toInt(), 1);
}

TEST_P(GenerateTransactions, AListedQuestionThatNoLongerExistsIsSkipped)
{
    const int32_t unit = bank->TemCelek();
    const QList<int32_t> q = bank->Otazky(unit, otKlas, 3);
    // An earlier variation made from q[0] alone, used to check that the later deletion and
    // generation leave it untouched.
    const int32_t earlier = generator.GenerateVMItemVariation(testChapter({q[0]}), false);
    const QStringList before = generatedContent();
    // q[1] is deleted from the question bank after it was chosen, so the new rule below names a
    // question that no longer exists.
    conn->exec(QStringLiteral("DELETE FROM sznOtazky WHERE ID = ?"), {q[1]});

    const int32_t item = bank->Kapitola(bank->Material(), CONST_VMITEM_TYP_Test, 1, true);
    TkoVyukaBank::TstRule rule;
    // The explicit list mixes a live question, the deleted one, a non-numeric entry, an ID the
    // test expects to match nothing, and another live question; only q[0] and q[2] must be
    // generated.
    rule.Primo = QStringLiteral("%1;%2;abc;999999;%3").arg(q[0]).arg(q[1]).arg(q[2]);
    bank->PravidloTst(item, rule);
    const int32_t gvItemID = generator.GenerateVMItemVariation(item, false);

    const QList<QVariantMap> zad = zadani(gvItemID);
    ASSERT_EQ(zad.size(), 2);
    EXPECT_EQ(zad[0].value("oznaceni").toString(), QStringLiteral("1"));
    EXPECT_EQ(zad[1].value("oznaceni").toString(), QStringLiteral("2"));
    EXPECT_EQ(gvItem(gvItemID).value("pocet").toInt(), 2);
    // Compared as sets, so the order in which the two questions are placed does not matter.
    EXPECT_EQ(QSet<int32_t>({zad[0].value("originalid").toInt(), zad[1].value("originalid").toInt()}),
              QSet<int32_t>({q[0], q[2]}));
    // The earlier variation is untouched.
    EXPECT_EQ(generatedContent().mid(0, before.size()), before);
    EXPECT_EQ(zadani(earlier).size(), 1);
}

TEST_P(GenerateTransactions, AKeyLongerThanItsFieldLeavesTheQuestionOut)
{
    const int32_t unit = bank->TemCelek();
    // A fill-in question created with no answers. Thirty answers are then written straight into
    // sznOdpDopl, and the test expects the question to be left out of the variation.
    const int32_t dlouha = bank->Otazka(unit, otDopl, 0);
    for (int k = 0; k < 30; ++k)
        dataSink->Append(QStringLiteral("sznOdpDopl"),
                         {{"OtazkaID", dlouha}, {"Odpoved", QStringLiteral("odpověď číslo %1 ....").arg(k, 2).toUtf8()}});
    // A second fill-in question with two answers, which must be the only one generated, numbered
    // 1.
    const int32_t kratka = bank->Otazka(unit, otDopl, 2);
    const int32_t gvItemID = generator.GenerateVMItemVariation(testChapter({dlouha, kratka}), false);

    const QList<QVariantMap> zad = zadani(gvItemID);
    ASSERT_EQ(zad.size(), 1);
    EXPECT_EQ(zad[0].value("originalid").toInt(), kratka);
    EXPECT_EQ(zad[0].value("oznaceni").toString(), QStringLiteral("1"));
    EXPECT_EQ(gvItem(gvItemID).value("pocet").toInt(), 1);
    // Only the two answers of the short question are written.
    EXPECT_EQ(countOf(QStringLiteral("sznGVOdp")), 2);
}

TEST_P(GenerateTransactions, MaterialVariationsAreNumberedAndListTheirChapters)
{
    const int32_t unit = bank->TemCelek();
    // Chapters in order: text, open and test. The open chapter gets one explicit example and the
    // test chapter two classic questions.
    const int32_t list = bank->Material(CONST_VMLIST_TYP_PrikladyTest);
    const int32_t text = bank->Kapitola(list, CONST_VMITEM_TYP_Text, 1);
    const int32_t open = bank->Kapitola(list, CONST_VMITEM_TYP_Priklady, 2);
    TkoVyukaBank::PrkRule prk;
    prk.TemCelekID = unit;
    prk.Primo = TkoVyukaBank::List({bank->Priklad(unit)});
    bank->PravidloPrk(open, prk);
    const int32_t test = testChapter(bank->Otazky(unit, otKlas, 2), list, 3);
    // A second material with its own chapter, whose numbering must start at 1 independently of the
    // first.
    const int32_t other = bank->Material();
    testChapter(bank->Otazky(unit, otKlas, 1), other);
    ProgressLog progress;
    progress.watch(generator);

    QList<int32_t> ids;
    // Three variations of the same material are expected to be numbered 1, 2 and 3; the other
    // material's variation gets 1.
    for (int i = 0; i < 3; ++i)
        ids << generator.GenerateVMListVariation(list);
    ids << generator.GenerateVMListVariation(other);
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        const QList<QVariantMap> gvList = rows(QStringLiteral("SELECT * FROM sznGVLists WHERE ID = ?"), {ids[i]});
        ASSERT_EQ(gvList.size(), 1);
        EXPECT_EQ(gvList[0].value("cislovariace").toInt(), i < 3 ? i + 1 : 1);
    }
    // The second variation's sequence lists its three chapters in chapter order.
    const QList<QVariantMap> seq = rows(QStringLiteral("SELECT GVItemsID FROM sznGVItemSeq WHERE GVListID = ? ORDER BY ID"), {ids[1]});
    ASSERT_EQ(seq.size(), 3);
    const QList<int32_t> chapters = {text, open, test};
    for (int i = 0; i < 3; ++i) {
        const QVariantMap gv = gvItem(seq[i].value("gvitemsid").toInt());
        EXPECT_EQ(gv.value("itemid").toInt(), chapters[i]);
        EXPECT_TRUE(gv.value("forprint").toBool());
        EXPECT_EQ(gv.value("vmlistid").toInt(), list);
        // Pocet is 0 for the text chapter, 1 for the open chapter with its one example, and 2 for
        // the test chapter; these coincide with the loop index except for the first.
        EXPECT_EQ(gv.value("pocet").toInt(), i == 0 ? 0 : i);
    }
    EXPECT_EQ(progress.stops, progress.starts);
}

// Many variations in one run share one transaction: a variation that fails is taken back alone, the others
// are kept and numbered on without a gap.
TEST_P(GenerateTransactions, ARunOfVariationsLeavesOutTheOneThatFails)
{
    const int32_t list = bank->Material();
    testChapter(bank->Otazky(bank->TemCelek(), otKlas, 3), list);
    // Counts sequence writes across the whole run. Each variation has one chapter, so the third
    // write, and with it the third variation, fails.
    int sequences = 0;
    sink->BeforeWrite = [&sequences](const QString &aTable, int, const TkoFieldValues &) {
        if (aTable == QLatin1String("sznGVItemSeq") && ++sequences == 3)
            throw koDBException(QStringLiteral("zkušební chyba"));
    };
    QList<int32_t> made;
    QStringList errors;
    // The callback receives each kept variation's ID in order, and errors collects the reason for
    // each failed one.
    const QList<int32_t> ids = generator.GenerateVMListVariations(list, 5, [&made](int32_t aID) { made << aID; }, &errors);
    EXPECT_FALSE(conn->transactionInProgress());
    // Four of five variations are kept, numbered 1 to 4, so the failed third one did not use up a
    // number.
    ASSERT_EQ(ids.size(), 4);
    EXPECT_EQ(made, ids);
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].contains(QStringLiteral("zkušební chyba"))) << errors[0].toStdString();
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(rows(QStringLiteral("SELECT CisloVariace FROM sznGVLists WHERE ID = ?"), {ids[i]}).value(0).value("cislovariace").toInt(),
                  i + 1);
    EXPECT_EQ(countOf(QStringLiteral("sznGVLists")), 4);
    EXPECT_EQ(countOf(QStringLiteral("sznGVItemSeq")), 4);
    EXPECT_EQ(countOf(QStringLiteral("sznGVItems")), 4);
    EXPECT_EQ(countOf(QStringLiteral("sznGVZad")), 4 * 3);

    // A material without chapters: every variation fails, nothing is left and every reason is given.
    sink->BeforeWrite = nullptr;
    // errors still holds one entry from above, and the expected size of 2 shows that the call
    // starts the list afresh rather than appending to it.
    EXPECT_TRUE(generator.GenerateVMListVariations(bank->Material(), 2, {}, &errors).isEmpty());
    EXPECT_EQ(errors.size(), 2);
    // The failed calls added no list rows; the four from the first run remain.
    EXPECT_EQ(countOf(QStringLiteral("sznGVLists")), 4);
}

// A variation of a run that fails at any point is taken back whole, whatever it had written before: the run
// keeps the others, numbered on without a gap, and no row of the failed one stays in any of the five tables.
TEST_P(GenerateTransactions, AVariationOfARunThatFailsAnywhereLeavesNoRow)
{
    const int32_t unit = bank->TemCelek();
    const int32_t list = bank->Material();
    testChapter(bank->Otazky(unit, otKlas, 3, 3), list, 1);
    testChapter(bank->Otazky(unit, otSer, 2, 3), list, 2);
    struct Case
    {
        const char *table;
        int write; // the write to that table that fails, counted from 1 over the run
    };
    // The second variation fails: at its first row, after its first chapter, at its last row.
    const Case cases[] = {{"sznGVLists", 2}, {"sznGVItems", 4}, {"sznGVItemSeq", 2}};
    // Each case starts from empty tables, because every pass ends by deleting all generated rows.
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.table) + " " + std::to_string(c.write));
        int writes = 0;
        sink->BeforeWrite = [&](const QString &aTable, int, const TkoFieldValues &) {
            if (aTable == QLatin1String(c.table) && ++writes == c.write)
                throw koDBException(QStringLiteral("zkušební chyba"));
        };
        QStringList errors;
        // A run of 3 variations over a material with two chapters; in each case the second
        // variation fails and the other two are kept.
        const QList<int32_t> ids = generator.GenerateVMListVariations(list, 3, {}, &errors);
        sink->BeforeWrite = nullptr;
        EXPECT_FALSE(conn->transactionInProgress());
        ASSERT_EQ(ids.size(), 2);
        EXPECT_EQ(errors.size(), 1);
        for (int i = 0; i < 2; ++i)
            EXPECT_EQ(rows(QStringLiteral("SELECT CisloVariace FROM sznGVLists WHERE ID = ?"), {ids[i]}).value(0).value("cislovariace").toInt(),
                      i + 1);
        EXPECT_EQ(countOf(QStringLiteral("sznGVLists")), 2);
        // 2 kept variations times 2 chapters give 4 sequence rows and 4 item rows.
        EXPECT_EQ(countOf(QStringLiteral("sznGVItemSeq")), 2 * 2);
        EXPECT_EQ(countOf(QStringLiteral("sznGVItems")), 2 * 2);
        // Each variation has 3 + 2 questions, so 10 question rows, and with 3 answers each 30
        // answer rows.
        EXPECT_EQ(countOf(QStringLiteral("sznGVZad")), 2 * (3 + 2));
        EXPECT_EQ(countOf(QStringLiteral("sznGVOdp")), 2 * (3 + 2) * 3);
        // Orphan checks along the whole chain: sequence rows to lists and items, questions to
        // items, and answers to questions.
        EXPECT_EQ(conn->selectValue(QStringLiteral("SELECT COUNT(*) FROM sznGVItemSeq WHERE GVListID NOT IN (SELECT ID FROM sznGVLists) "
                                                   "OR GVItemsID NOT IN (SELECT ID FROM sznGVItems)"))
                      .toInt(),
                  0);
        EXPECT_EQ(conn->selectValue(QStringLiteral("SELECT COUNT(*) FROM sznGVZad WHERE GVItemID NOT IN (SELECT ID FROM sznGVItems)")).toInt(), 0);
        EXPECT_EQ(conn->selectValue(QStringLiteral("SELECT COUNT(*) FROM sznGVOdp WHERE GVZadID NOT IN (SELECT ID FROM sznGVZad)")).toInt(), 0);
        for (const QString &table : generatedTables)
            conn->exec(QStringLiteral("DELETE FROM ") + table);
    }
}

// A variation generated while a run is under way (from the events its progress lets through) reads for itself:
// the run's variations keep all their chapters, and every variation of the material has a number of its own.
TEST_P(GenerateTransactions, AVariationMadeDuringARunLeavesTheRunWhole)
{
    const int32_t unit = bank->TemCelek();
    const int32_t list = bank->Material();
    testChapter(bank->Otazky(unit, otKlas, 2, 3), list, 1);
    testChapter(bank->Otazky(unit, otSer, 2, 3), list, 2);
    int32_t nested = 0;
    bool inside = false;
    // The fixture's ordinary query callback, wrapped below so that a nested generation can start
    // from inside the run.
    auto query = koSqlQueryEvent(*conn);
    generator.SetExecuteSQLQuery([&](const QString &aSQL, const QVariantList &aParams) {
        // The real query runs first, so the outer run gets its result unaffected by the nested
        // call.
        std::unique_ptr<DataSet> result = query(aSQL, aParams);
        // The first query mentioning sznVMItemTst triggers exactly one nested variation of the
        // same material; inside prevents recursion from the nested call's own queries, and nested
        // being non-zero stops any second trigger.
        if (!inside && nested == 0 && aSQL.contains(QLatin1String("sznVMItemTst"))) {
            inside = true;
            nested = generator.GenerateVMListVariation(list);
            inside = false;
        }
        return result;
    });
    const QList<int32_t> ids = generator.GenerateVMListVariations(list, 3);
    EXPECT_FALSE(conn->transactionInProgress());
    ASSERT_EQ(ids.size(), 3);
    ASSERT_NE(nested, CONST_GENERATE_Chyba);
    QList<int> numbers;
    // The three run variations plus the nested one must each keep both chapters.
    for (int32_t id : ids + QList<int32_t>{nested}) {
        numbers << rows(QStringLiteral("SELECT CisloVariace FROM sznGVLists WHERE ID = ?"), {id}).value(0).value("cislovariace").toInt();
        EXPECT_EQ(rows(QStringLiteral("SELECT ID FROM sznGVItemSeq WHERE GVListID = ?"), {id}).size(), 2);
    }
    std::sort(numbers.begin(), numbers.end());
    // Sorted because the test does not fix which variation received which number, only that 1 to 4
    // are each used once.
    EXPECT_EQ(numbers, (QList<int>{1, 2, 3, 4}));
    // Four variations times (2 + 2) questions.
    EXPECT_EQ(countOf(QStringLiteral("sznGVZad")), 4 * (2 + 2));
}

TEST_P(GenerateTransactions, MaterialsWithFailingChapters)
{
    const int32_t unit = bank->TemCelek();
    const int32_t empty = bank->Material();
    // A material with no chapters fails with a message naming the material's ID.
    EXPECT_EQ(generator.GenerateVMListVariation(empty), CONST_GENERATE_Chyba);
    EXPECT_EQ(generator.LastError(), QStringLiteral("Výukový materiál %1 nemá žádnou kapitolu.").arg(empty));

    const int32_t allFail = bank->Material();
    // Chapter kinds 7 and 8 are of a kind the generator does not know; the reported error must
    // name the first such chapter and the kind 7.
    const int32_t unknown = bank->Kapitola(allFail, 7, 1);
    bank->Kapitola(allFail, 8, 2);
    EXPECT_EQ(generator.GenerateVMListVariation(allFail), CONST_GENERATE_Chyba);
    EXPECT_TRUE(generator.LastError().contains(QStringLiteral("Kapitola %1 je neznámého druhu (7).").arg(unknown)))
        << generator.LastError().toStdString();
    EXPECT_EQ(generatedRows(), 0);

    // One chapter that fails fails the whole variation: a copy with a chapter missing is never written.
    const int32_t oneFails = bank->Material();
    testChapter(bank->Otazky(unit, otKlas, 1), oneFails, 1);
    // One valid chapter plus one of unknown kind: the whole variation fails and not even a
    // sequence row is written.
    const int32_t failing = bank->Kapitola(oneFails, 7, 2);
    EXPECT_EQ(generator.GenerateVMListVariation(oneFails), CONST_GENERATE_Chyba);
    EXPECT_TRUE(generator.LastError().contains(QStringLiteral("(%1)").arg(7)) && generator.LastError().contains(QString::number(failing)))
        << generator.LastError().toStdString();
    EXPECT_EQ(generatedRows(), 0);
    EXPECT_EQ(countOf(QStringLiteral("sznGVItemSeq")), 0);

    // A success clears the reason.
    const int32_t good = bank->Material();
    testChapter(bank->Otazky(unit, otKlas, 1), good, 1);
    EXPECT_NE(generator.GenerateVMListVariation(good), CONST_GENERATE_Chyba);
    // LastError is cleared by the successful call that follows the failures.
    EXPECT_TRUE(generator.LastError().isEmpty());
    EXPECT_EQ(countOf(QStringLiteral("sznGVItemSeq")), 1);
}

TEST_P(GenerateTransactions, TheSameSeedGivesTheSameVariation)
{
    const int32_t unit = bank->TemCelek(-1, CONST_BO_BodyZaOdpoved, 2, -1);
    const int32_t list = bank->Material();
    // One test chapter per question kind from otKlas through otDopl, at order typ + 1. Each
    // chapter draws by rule from the unit, which gets 4 questions with 5 answers of each kind.
    for (int typ = otKlas; typ <= otDopl; ++typ) {
        const int32_t item = bank->Kapitola(list, CONST_VMITEM_TYP_Test, typ + 1, false);
        TkoVyukaBank::TstRule rule;
        rule.TemCelekID = unit;
        rule.Pocty = {3, 0, 0, 0, 0};
        rule.LimitKlas = 3;
        bank->PravidloTst(item, rule);
        bank->Otazky(unit, typ, 4, 5);
    }

    auto generate = [&](uint64_t aSeed) {
        // Reseeds the random source before each run. The generated tables are emptied afterwards,
        // so every run starts from the same empty state and only the draw can differ.
        koRandomSeed(aSeed);
        EXPECT_NE(generator.GenerateVMListVariation(list), CONST_GENERATE_Chyba);
        QStringList content = generatedContent();
        for (const QString &table : generatedTables)
            conn->exec(QStringLiteral("DELETE FROM ") + table);
        return content;
    };
    const QStringList first = generate(7);
    // More than 60 lines, so the comparison covers a substantial draw.
    EXPECT_GT(first.size(), 60);
    EXPECT_EQ(generate(7), first);
    // A different seed must give a different result, which shows that the content really depends
    // on the draw.
    EXPECT_NE(generate(8), first);
}

TEST_P(GenerateTransactions, AnUnwiredGeneratorRaisesBeforeWriting)
{
    const int32_t item = testChapter(bank->Otazky(bank->TemCelek(), otKlas, 1));
    // A generator with a query callback but no output must throw on the first call and not just
    // return an error code.
    TkoVariationsGenerator noOutput;
    noOutput.SetExecuteSQLQuery(koSqlQueryEvent(*conn));
    EXPECT_THROW(noOutput.GenerateVMItemVariation(item, false), TkoVariationsGeneratorException);
    TkoVariationsGenerator noQuery;
    noQuery.SetOutput(sink.get());
    // No query callback: the call throws before the material ID is used, and afterwards neither
    // rows nor counted statements exist.
    EXPECT_THROW(noQuery.GenerateVMListVariation(1), TkoVariationsGeneratorException);
    EXPECT_EQ(generatedRows(), 0);
    EXPECT_EQ(count.Total(), 0);
}

TEST_P(GenerateTransactions, ProgressPhasesOfAMaterial)
{
    const int32_t unit = bank->TemCelek();
    const int32_t list = bank->Material();
    const int32_t item = bank->Kapitola(list, CONST_VMITEM_TYP_Test, 1);
    TkoVyukaBank::TstRule rule;
    rule.Primo = TkoVyukaBank::List(bank->Otazky(unit, otKlas, 2));
    bank->PravidloTst(item, rule);
    // A second rule on the same chapter, ordered after the first: two classic questions and then
    // one seriation question.
    rule.OrderNr = 2;
    rule.Primo = TkoVyukaBank::List(bank->Otazky(unit, otSer, 1));
    bank->PravidloTst(item, rule);
    QStringList events;
    generator.SetOnProgressStart([&events](const QString &aCaption, int aMax) { events << aCaption + QString::number(aMax); });
    generator.SetOnProgressStepIt([&events] { events << QStringLiteral("+"); });
    generator.SetOnProgressStop([&events] { events << QStringLiteral("stop"); });

    ASSERT_NE(generator.GenerateVMListVariation(list), CONST_GENERATE_Chyba);
    // The exact string fixes the nesting, with the selection and saving phases opened and closed
    // inside the outer phase whose last step and stop come last, as well as each phase's maximum
    // and number of steps; moving a progress report changes it.
    EXPECT_EQ(events.join(QLatin1Char(' ')),
              QStringLiteral("Generuje se variace výukového materiálu...2 + + "
                             "Probíhá výběr testových otázek...2 + + + stop "
                             "Ukládá se vygenerovaná variace...6 + + + + + + stop "
                             "+ stop"));
}

// Two workstations generate variations of one material at once: the second reads the highest number
// while the first has drawn its number but not yet committed. The material's row lock, taken before the
// first read, makes the second wait (here: give up after a short wait, as there is no second thread to
// commit the first), so no number is handed out twice.
TEST_P(GenerateTransactions, TwoWorkstationsNeverShareAVariationNumber)
{
    const int32_t list = bank->Material();
    testChapter(bank->Otazky(bank->TemCelek(), otKlas, 2), list);

    // A second connection with its own sink, statement counter, services and generator stands in
    // for the second workstation.
    std::unique_ptr<SqlConnection> connB = openSecondConnection();
    // The fixture connection waits at most 200 on a lock, so its attempt, which cannot succeed
    // while the single thread is inside B's call, gives up instead of blocking forever.
    setLockWait(*conn, 200);
    TkoSqlRecordSink sqlSinkB(*connB);
    TkoStatementCount countB;
    TkoCountingRecordSink sinkB(sqlSinkB, &countB);
    TkoConnectionServices servicesB(*connB);
    TkoVariationsGenerator generatorB;
    int32_t meanwhile = 0;
    generatorB.SetOutput(&sinkB);
    // Counts B's queries and locks. On B's first query the material must already be locked. When B
    // reads the highest variation number, the fixture generator tries once to generate the same
    // material.
    generatorB.SetExecuteSQLQuery(koCountedQueryEvent(koSqlQueryEvent(*connB), &countB, [&](const QString &aSQL) {
        if (countB.Queries == 1) {
            EXPECT_EQ(countB.Locks, 1) << "the material is locked before the first read";
        }
        if (!aSQL.contains(QLatin1String("MAX(CisloVariace)")) || meanwhile != 0)
            return;
        // Switches the current connection services to the fixture connection for the nested call
        // and back to B afterwards, so each generator works through its own connection.
        services->MakeCurrent();
        meanwhile = generator.GenerateVMListVariation(list);
        servicesB.MakeCurrent();
    }));

    const int32_t b = generatorB.GenerateVMListVariation(list);
    services->MakeCurrent();
    EXPECT_NE(b, CONST_GENERATE_Chyba);
    // The fixture's attempt must fail on B's lock, and B took exactly one lock in the whole call.
    EXPECT_EQ(meanwhile, CONST_GENERATE_Chyba);
    EXPECT_EQ(countB.Locks, 1);
    // Once B has committed, the fixture generator succeeds, and the two variations get the numbers
    // 1 and 2.
    EXPECT_NE(generator.GenerateVMListVariation(list), CONST_GENERATE_Chyba);

    QList<int> numbers;
    for (const QVariantMap &row : rows(QStringLiteral("SELECT CisloVariace FROM sznGVLists ORDER BY CisloVariace")))
        numbers << row.value("cislovariace").toInt();
    EXPECT_EQ(numbers, (QList<int>{1, 2}));
}

// Instantiates this suite once for each database engine the fixture supports.
KO_VYUKA_ENGINE_TESTS(GenerateTransactions);

// The database server restarted by its administrator while a workstation generates (PostgreSQL only).
class GenerateAcrossARestart : public GenerateTransactions
{
protected:
    // A fatal assertion here returns only from this helper, not from the calling test, so the test
    // goes on even when the restart fails.
    void restart()
    {
        ASSERT_TRUE(PgCluster::instance().restartServer()) << qPrintable(PgCluster::instance().errorText());
    }
};

TEST_P(GenerateAcrossARestart, AGenerationCutByTheRestartLeavesNothingAndTheNextOneSucceeds)
{
    const int32_t unit = bank->TemCelek();
    const int32_t list = bank->Material();
    const int32_t item = testChapter(bank->Otazky(unit, otKlas, 5, 3), list, 1);
    bool restarted = false;
    // Restarts the server once, when the generator is about to write the question row with index
    // 1; restarted keeps the hook from firing again after the retry.
    sink->BeforeWrite = [&](const QString &aTable, int aIndex, const TkoFieldValues &) {
        if (aTable == QLatin1String("sznGVZad") && aIndex == 1 && !restarted) {
            restarted = true;
            restart();
        }
    };
    // The interrupted call fails, leaves no rows in the five tables and no open transaction.
    EXPECT_EQ(generator.GenerateVMItemVariation(item, false), CONST_GENERATE_Chyba);
    EXPECT_TRUE(restarted);
    EXPECT_FALSE(conn->transactionInProgress());
    EXPECT_EQ(generatedRows(), 0);

    sink->BeforeWrite = nullptr;
    // The next call on the same generator succeeds without any reconnection done by the test,
    // writing all 5 questions.
    const int32_t gvItemID = generator.GenerateVMItemVariation(item, false);
    ASSERT_NE(gvItemID, CONST_GENERATE_Chyba);
    EXPECT_EQ(zadani(gvItemID).size(), 5);

    // A whole material, started after another restart, through the shipped host's queries.
    restart();
    ASSERT_NE(generator.GenerateVMListVariation(list), CONST_GENERATE_Chyba);
    // The list variation is numbered 1, because the earlier item variations wrote no list rows.
    EXPECT_EQ(rows(QStringLiteral("SELECT CisloVariace FROM sznGVLists")).value(0).value("cislovariace").toInt(), 1);
    // 5 questions from the chapter variation before the restart plus 5 from the list variation.
    EXPECT_EQ(countOf(QStringLiteral("sznGVZad")), 10);
}

// Two workstations generating while the server restarts (pg_ctl restart -m fast): calls made while it is
// down fail at once and leave nothing half-written, and every call after the restart succeeds on both.
TEST_P(GenerateAcrossARestart, TwoWorkstationsGenerateOnAfterTheServerRestarted)
{
    // Questions drawn per variation; every kept item must have exactly this many.
    constexpr int kQuestions = 4;
    const int32_t unit = bank->TemCelek();
    // 12 classic questions with 3 answers each for the chapter's rule to draw 4 from.
    bank->Otazky(unit, otKlas, 12, 3);
    const int32_t item = bank->Kapitola(bank->Material(), CONST_VMITEM_TYP_Test);
    TkoVyukaBank::TstRule rule;
    rule.TemCelekID = unit;
    rule.Pocty = {kQuestions, 0, 0, 0, 0};
    bank->PravidloTst(item, rule);

    struct Workstation
    {
        std::unique_ptr<SqlConnection> conn;
        std::unique_ptr<TkoSqlRecordSink> sink;
        std::unique_ptr<TkoConnectionServices> services;
        TkoVariationsGenerator generator;
        bool settled = false; // made a variation after the restart
        int madeAfterSettled = 0;
        int failedAfterSettled = 0;
    };
    Workstation stations[2];
    for (Workstation &w : stations) {
        w.conn = openSecondConnection();
        w.conn->setRetryInterval(200);
        w.sink = std::make_unique<TkoSqlRecordSink>(*w.conn);
        w.services = std::make_unique<TkoConnectionServices>(*w.conn);
        // Wires each workstation's generator to its own connection and sink the way the host does,
        // not through the fixture's own wiring.
        koWireGenerator(w.generator, *w.conn, *w.sink);
    }

    // Atomic because the administrator thread writes it while the loop reads it; restartOk is a
    // plain bool, read only after join.
    std::atomic<bool> restarted{false};
    bool restartOk = false;
    std::thread administrator([&] {
        // The delay lets some calls run before the server goes down.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        restartOk = PgCluster::instance().restartServer();
        restarted = true;
    });
    // Calls go on until the server is back and each workstation has made five calls after it settled: after
    // its first variation made once the server was back (a connection that failed while it was down may fail
    // again until its retry is due), every call must make one. The rounds are bounded, not timed.
    const auto callsAfter = [](const Workstation &w) { return w.madeAfterSettled + w.failedAfterSettled; };
    int rounds = 0;
    // The loop stops once both workstations have made five calls after settling, or after 20000
    // rounds so that a server that never returns cannot hang the test.
    while ((!restarted || std::min(callsAfter(stations[0]), callsAfter(stations[1])) < 5) && ++rounds < 20000) {
        // Snapshotted before the round, so a variation counts toward settling only if its round
        // began after the restart was reported done.
        const bool after = restarted;
        for (Workstation &w : stations) {
            w.services->MakeCurrent();
            const bool made = w.generator.GenerateVMItemVariation(item, false) != CONST_GENERATE_Chyba;
            // Before settling, failures are ignored; after it, every call is counted as made or
            // failed, and no call may fail.
            if (w.settled)
                ++(made ? w.madeAfterSettled : w.failedAfterSettled);
            else if (after && made)
                w.settled = true;
        }
        // A short pause between rounds, so that the connections' retry interval can pass.
        QThread::msleep(20);
    }
    administrator.join();
    // Switches back to the fixture connection before the final queries.
    services->MakeCurrent();
    ASSERT_TRUE(restartOk) << qPrintable(PgCluster::instance().errorText());

    for (const Workstation &w : stations) {
        EXPECT_TRUE(w.settled) << "a workstation never made a variation after the restart";
        EXPECT_EQ(w.failedAfterSettled, 0);
        EXPECT_GE(w.madeAfterSettled, 5);
    }
    // Nothing half-written: every variation kept is whole.
    EXPECT_EQ(conn->selectValue(QStringLiteral("SELECT COUNT(*) FROM sznGVItems WHERE Pocet <> ?"), {kQuestions}).toInt(), 0);
    EXPECT_EQ(countOf(QStringLiteral("sznGVZad")), kQuestions * countOf(QStringLiteral("sznGVItems")));
}

// Instantiated only for PostgreSQL, because the restart goes through PgCluster.
INSTANTIATE_TEST_SUITE_P(Server, GenerateAcrossARestart, ::testing::Values(koVyukaEngine::Postgres), koVyukaEngineName);
