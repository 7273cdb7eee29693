/*
 * Drives each kind of question editor by simulated clicks and typing, on both SQLite and
 * PostgreSQL. It checks the rows stored in the question and answer tables, the answer key a
 * generated test chapter gets, and the layout of rows, memos and pictures. kindCases supplies one
 * sample question per kind. createQuestion runs New, typing the text, fillLastRow for each answer,
 * Post and Load in that order and returns the new ID. storedAnswers and expectedAnswers render
 * what the database holds and what the case intended into the same "a|b|flag" strings, so two
 * lists compare directly. generatedKey builds a chapter over one question and works out, from the
 * generated rows, the key that should have been stored.
 */
#include "koQuestionEditorTest.h"

#include <koApplicationServices.h>
#include <koCheckBox.h>
#include <koDataField.h>
#include <koDataSet.h>
#include <koImage.h>
#include <koLabel.h>
#include <koPictureFile.h>
#include <koRichMemo.h>
#include <koSqlRecordSink.h>
#include <koTextEdit.h>
#include <koVyukaCompConst.h>
#include <koVyukaCompOtazkaDopl.h>
#include <koVyukaCompOtazkaKlas.h>
#include <koVyukaCompOtazkaObr.h>
#include <koVyukaCompOtazkaPrir.h>
#include <koVyukaCompOtazkaSer.h>
#include <koVyukaGenerateBank.h>
#include <koVyukaGenerateSql.h>
#include <koRandom.h>

#include <QApplication>
#include <QClipboard>
#include <QAbstractScrollArea>
#include <QTest>
#include <koScrollPanel.h>
#include <QTextEdit>

namespace {

// One answer as the author enters it: the text (left side of a pair, picture name), the right side of a pair
// (or the picture's size "WxH"), and whether it is correct.
struct Answer
{
    // For otObr this name also picks the fill colour through colorOf and names the generated
    // picture file.
    QString a;
    QString b;
    // Only otKlas and otObr rows act on it, by clicking the row's tick; the other kinds' cases set
    // it true throughout.
    bool spravna = false;
};

// One sample question: its kind, its text and the answers entered in order, each into the editor's
// trailing empty row.
struct KindCase
{
    int typ;
    QString zadani;
    QList<Answer> answers;
};

// Built once on first call and kept for the process. Order matters: tests take first() as the
// otKlas case and at(3) as the otSer case, and one test compares the row count of sznOtazky with
// the number of cases. The otKlas case has two ticked answers and one long text for the narrowed
// layout check. The otObr sizes differ from each other, because generatedKey tells picture rows
// apart by size alone.
const QList<KindCase> &kindCases()
{
    static const QList<KindCase> cases{
        {otKlas, QStringLiteral("Které město je hlavním městem České republiky?"),
         {{QStringLiteral("Praha"), {}, true},
          {QStringLiteral("Brno"), {}, false},
          {QStringLiteral("Ostrava, největší město Moravskoslezského kraje a třetí největší město v zemi"), {}, false},
          {QStringLiteral("Plzeň"), {}, true}}},
        {otObr, QStringLiteral("Vyberte obrázky v barvách české vlajky."),
         {{QStringLiteral("cervena"), QStringLiteral("120x80"), true},
          {QStringLiteral("zluta"), QStringLiteral("600x300"), false},
          {QStringLiteral("modra"), QStringLiteral("20x20"), true}}},
        {otPrir, QStringLiteral("Přiřaďte k zemím jejich hlavní města."),
         {{QStringLiteral("Čechy"), QStringLiteral("Praha"), true},
          {QStringLiteral("Morava"), QStringLiteral("Brno"), true},
          {QStringLiteral("Slezsko"), QStringLiteral("Opava"), true}}},
        {otSer, QStringLiteral("Seřaďte dny v týdnu od pondělí."),
         {{QStringLiteral("Pondělí"), {}, true},
          {QStringLiteral("Úterý"), {}, true},
          {QStringLiteral("Středa"), {}, true},
          {QStringLiteral("Čtvrtek"), {}, true}}},
        {otDopl, QStringLiteral("Doplňte: Karlův most stojí v ..."),
         {{QStringLiteral("Praze"), {}, true}, {QStringLiteral("Praha"), {}, true}, {QStringLiteral("v Praze"), {}, true}}}};
    return cases;
}

// Only the two names tested here get their own colour; any other name, "zluta" included, gets the
// last colour.
QColor colorOf(const QString &aName)
{
    if (aName == QLatin1String("cervena"))
        return QColor(215, 20, 26);
    if (aName == QLatin1String("modra"))
        return QColor(17, 69, 126);
    return QColor(240, 200, 20);
}

// Splits on 'x'; an absent or non-numeric part becomes 0 through value() and toInt(). For example,
// "120x80" gives 120x80 and "600" gives 600x0.
QSize sizeOf(const QString &aText)
{
    const QStringList parts = aText.split(QLatin1Char('x'));
    return QSize(parts.value(0).toInt(), parts.value(1).toInt());
}

} // namespace

// Parameterised by TestEngine, so every TEST_P runs once per engine; the database, the message log
// and the typing helpers come from QuestionEditorTest.
class QuestionEditors : public QuestionEditorTest
{
protected:
    // fillLastRow installs a chooser lambda holding a file path for otObr rows; it is reset here
    // so it cannot answer a later test's load button.
    void TearDown() override
    {
        koSetPictureFileChooser(nullptr);
        QuestionEditorTest::TearDown();
    }

    // Fills the last (empty) row of the editor with aAnswer as a person does: a click into the row's field and
    // the text typed into whatever took the focus.
    void fillLastRow(TkoOtazka *aEditor, int aTyp, const Answer &aAnswer)
    {
        // The last row is the empty one; createQuestion's size check expects each filled row to
        // leave a new empty row below it.
        TkoOdpoved *row = aEditor->Odpovedi().last();
        switch (aTyp) {
        case otKlas: {
            auto *klas = qobject_cast<TkoOdpovedKlas *>(row);
            // Clicking the viewport, not the memo, mirrors where a person's click lands;
            // clickAndType then expects the focus on the memo.
            clickAndType(klas->Text()->InnerRichMemo()->viewport(), aAnswer.a);
            // The tick is clicked at a fixed point rather than at its centre.
            if (aAnswer.spravna)
                QTest::mouseClick(klas->Spravna(), Qt::LeftButton, {}, QPoint(6, 10));
            break;
        }
        case otObr: {
            auto *obr = qobject_cast<TkoOdpovedObr *>(row);
            const QSize size = sizeOf(aAnswer.b);
            // The chooser ignores its parent widget and returns the prepared file, so the load
            // button below takes it without a dialog.
            const QString file = pictureFile(aAnswer.a, size.width(), size.height(), colorOf(aAnswer.a));
            koSetPictureFileChooser([file](QWidget *) { return file; });
            if (aAnswer.spravna)
                QTest::mouseClick(obr->Spravna(), Qt::LeftButton, {}, QPoint(6, 10));
            // Clicking the load button calls the chooser installed above.
            QTest::mouseClick(obr->Obrazek()->ButtonLoadFile(), Qt::LeftButton);
            break;
        }
        case otPrir: {
            auto *prir = qobject_cast<TkoOdpovedPrir *>(row);
            clickAndType(prir->Left()->InnerRichMemo()->viewport(), aAnswer.a);
            clickAndType(prir->Right()->InnerRichMemo()->viewport(), aAnswer.b);
            break;
        }
        case otSer:
            clickAndType(qobject_cast<TkoOdpovedSer *>(row)->Text()->InnerRichMemo()->viewport(), aAnswer.a);
            break;
        // Covers otDopl; its Text() is clicked itself, and its parent is not a scroll area, so
        // clickAndType expects the focus on it.
        default:
            clickAndType(qobject_cast<TkoOdpovedDopl *>(row)->Text(), aAnswer.a);
            break;
        }
    }

    // A click on the control and the text typed into whatever has the focus then.
    static void clickAndType(QWidget *aControl, const QString &aText)
    {
        // If the control's parent is a QAbstractScrollArea (a text edit's viewport), the focus
        // must land on that parent; otherwise on the control itself.
        QTest::mouseClick(aControl, Qt::LeftButton);
        // A click into the viewport of a text focuses the text.
        QWidget *target = qobject_cast<QAbstractScrollArea *>(aControl->parentWidget()) ? aControl->parentWidget() : aControl;
        EXPECT_EQ(QApplication::focusWidget(), target) << "the click gives the control the focus";
        // typeHere types into whichever widget has the focus, so a wrong focus puts the text
        // elsewhere as well as failing the check above.
        EXPECT_TRUE(typeHere(aText));
    }

    // Every rich memo of the rows is as high as its text and inside its row, its inner control inside it.
    static void expectMemosFitTheirRows(TkoOtazka *aEditor)
    {
        // The same 4 pixels is both the gap kept below each memo in its row and the amount by
        // which the inner control is lower than its memo. The failure message names the row's
        // index and the row count.
        for (TkoOdpoved *row : aEditor->Odpovedi())
            for (TkoRichMemo *memo : row->findChildren<TkoRichMemo *>()) {
                EXPECT_EQ(memo->height(), memo->heightForWidth(memo->width()));
                EXPECT_LE(memo->geometry().bottom() + 4, row->height());
                EXPECT_EQ(memo->InnerRichMemo()->height(), memo->height() - 4) << aEditor->Odpovedi().indexOf(row) << " of " << aEditor->Odpovedi().size();
            }
    }

    // Creates a question through the editor: New, the text typed, each answer entered, saved. Its ID.
    int32_t createQuestion(TkoOtazka *aEditor, const KindCase &aCase, int32_t aUnit)
    {
        // EXPECT rather than ASSERT lets a failed step continue; the ID is still read and
        // returned.
        EXPECT_TRUE(aEditor->New(aUnit));
        EXPECT_TRUE(aEditor->GetIsEditting());
        // typeHere below relies on this focus to put the question text into the memo.
        EXPECT_EQ(QApplication::focusWidget(), aEditor->OtazkaRichMemo()->InnerRichMemo()) << "editing starts in the text";
        EXPECT_TRUE(typeHere(aCase.zadani));
        for (const Answer &answer : aCase.answers)
            fillLastRow(aEditor, aCase.typ, answer);
        EXPECT_EQ(aEditor->Odpovedi().size(), aCase.answers.size() + 1) << "one empty row below the answers";
        EXPECT_TRUE(aEditor->Post());
        // The ID is read from the question data set's current record right after Post, before Load
        // re-reads it.
        const int32_t id = m_otazky->FieldByName(QStringLiteral("ID"))->AsInteger();
        // Load leaves the editor browsing; the first test checks GetIsBrowsing right after this.
        EXPECT_TRUE(aEditor->Load());
        return id;
    }

    // The stored answers of a question in ID order, each as "a|b|spravna".
    QStringList storedAnswers(int aTyp, int32_t aOtazkaID)
    {
        QStringList result;
        // ORDER BY ID gives the order of insertion, which is the order of expectedAnswers; the
        // copy test relies on this order.
        const QString sql = QStringLiteral("SELECT * FROM %1 WHERE OtazkaID = ? ORDER BY ID").arg(koOdpovediTableName(aTyp));
        // rows() returns column names in lower case, as every key read here shows.
        for (const QVariantMap &row : rows(sql, {aOtazkaID})) {
            switch (aTyp) {
            case otKlas:
                // Text and correctness with an empty middle; the bool prints as 1 or 0, as the
                // literal "Kočka||1" in a later test shows.
                result << QStringLiteral("%1||%2").arg(plainOf(row.value("odpoved"))).arg(row.value("spravna").toBool());
                break;
            case otObr: {
                const QImage picture = koDecodePicture(row.value("obrazek").toByteArray());
                // Only the decoded picture's size is kept, written as "WxH" like Answer.b. The
                // comparison with expectedAnswers therefore needs the stored picture to keep the
                // size it was loaded with.
                result << QStringLiteral("|%1x%2|%3").arg(picture.width()).arg(picture.height()).arg(row.value("spravna").toBool());
                break;
            }
            case otPrir:
                // Pairs and the remaining kinds read no flag column; the constant 1 matches
                // expectedAnswers.
                result << QStringLiteral("%1|%2|1").arg(plainOf(row.value("left")), plainOf(row.value("right")));
                break;
            default:
                result << QStringLiteral("%1||1").arg(plainOf(row.value("odpoved")));
                break;
            }
        }
        return result;
    }

    // Mirrors storedAnswers' format. For example, the picture "cervena" with b "120x80", ticked,
    // gives "|120x80|1", and the pair Čechy/Praha gives "Čechy|Praha|1". Only otKlas takes its
    // flag from the case; otSer and otDopl always give 1.
    static QStringList expectedAnswers(const KindCase &aCase)
    {
        QStringList result;
        for (const Answer &answer : aCase.answers) {
            if (aCase.typ == otObr)
                result << QStringLiteral("|%1|%2").arg(answer.b).arg(answer.spravna);
            else if (aCase.typ == otPrir)
                result << QStringLiteral("%1|%2|1").arg(answer.a, answer.b);
            else
                result << QStringLiteral("%1||%2").arg(answer.a).arg(aCase.typ == otKlas ? answer.spravna : true);
        }
        return result;
    }

    // Generates a test chapter whose one rule takes the question directly; the stored key and the key that the
    // generated rows and the entered answers call for.
    std::pair<QString, QString> generatedKey(const KindCase &aCase, int32_t aOtazkaID)
    {
        // Builds a chapter of the test kind in the bank's material with one rule naming the
        // question, then generates one variation of it. Each generated answer row carries a label,
        // oznaceni1 and for pairs oznaceni2. The key is recomputed from those labels and the
        // entered answers and returned beside the stored key, sznGVZad.spravnaodpoved.
        SqlConnection &conn = m_kit->server().Connection(false);
        TkoSqlRecordSink sink(conn);
        TkoVyukaBank bank(sink);
        TkoVariationsGenerator generator;
        koWireGenerator(generator, conn, sink);
        const int32_t item = bank.Kapitola(bank.Material(), CONST_VMITEM_TYP_Test);
        TkoVyukaBank::TstRule rule;
        rule.Primo = QString::number(aOtazkaID);
        bank.PravidloTst(item, rule);
        const int32_t gvItem = generator.GenerateVMItemVariation(item, false);
        // value(0) yields an empty map when no row exists; the answer query then finds nothing and
        // the size check at the end fails.
        const QVariantMap zad = rows(QStringLiteral("SELECT * FROM sznGVZad WHERE GVItemID = ?"), {gvItem}).value(0);
        const QList<QVariantMap> odp = rows(QStringLiteral("SELECT * FROM sznGVOdp WHERE GVZadID = ? ORDER BY ID"), {zad.value("id")});
        QString expected;
        switch (aCase.typ) {
        case otKlas:
        case otObr:
            // Labels of rows matching a ticked answer, concatenated in generated row order. An
            // unticked match adds nothing.
            for (const QVariantMap &row : odp) {
                for (const Answer &answer : aCase.answers) {
                    // Picture rows have no text, so they are matched by decoded size; distinct
                    // sizes in the case make each row match at most one answer.
                    const bool same = aCase.typ == otKlas
                                          ? plainOf(row.value("odp1")) == answer.a
                                          : koDecodePicture(row.value("obrazek").toByteArray()).size() == sizeOf(answer.b);
                    if (same && answer.spravna)
                        expected += row.value("oznaceni1").toString();
                }
            }
            break;
        case otPrir:
            // For each row, the label of its left side is followed by the label of the row whose
            // right side is the case's partner of that left text.
            for (const QVariantMap &row : odp) {
                QString partner;
                // partner stays empty when no case answer has this row's left text.
                for (const Answer &answer : aCase.answers)
                    if (answer.a == plainOf(row.value("odp1")))
                        partner = answer.b;
                for (const QVariantMap &other : odp)
                    if (plainOf(other.value("odp2")) == partner)
                        expected += row.value("oznaceni1").toString() + other.value("oznaceni2").toString();
            }
            break;
        case otSer:
            // Walks the case answers, which are in the right order, not the generated rows, which
            // may be shuffled; the key lists their labels in that order.
            for (const Answer &answer : aCase.answers)
                for (const QVariantMap &row : odp)
                    if (plainOf(row.value("odp1")) == answer.a)
                        expected += row.value("oznaceni1").toString();
            break;
        default:
            // Each accepted text followed by "; ", in generated row order. For example, three rows
            // give "Praze; Praha; v Praze; " if stored in that order.
            for (const QVariantMap &row : odp)
                expected += plainOf(row.value("odp1")) + QStringLiteral("; ");
            break;
        }
        // One generated row per entered answer.
        EXPECT_EQ(odp.size(), aCase.answers.size());
        return {zad.value("spravnaodpoved").toString(), expected};
    }
};

// Per kind: create, check the stored question and answers, then check browse mode and a narrowed
// layout, then check that an edit and cancel leave everything stored. Last, it checks the
// generated key.
TEST_P(QuestionEditors, EachKindIsWrittenByTypingAndClickingAndGivesTheExpectedKey)
{
    // A fixed seed keeps the generated order, and so the key, reproducible between runs.
    koRandomSeed(20261214);
    const int32_t unit = insert(QStringLiteral("sznTemCelky"), {{"Nazev", QStringLiteral("Zeměpis")}, {"ParentID", -1}});
    for (const KindCase &kind : kindCases()) {
        SCOPED_TRACE(koTypOtazkyName(kind.typ).toStdString());
        TkoOtazka *editor = makeEditor(kind.typ);
        const int32_t id = createQuestion(editor, kind, unit);

        const QVariantMap otazka = rows(QStringLiteral("SELECT * FROM sznOtazky WHERE ID = ?"), {id}).value(0);
        // The stored row must carry the editor's kind, the unit passed to New and the typed text.
        EXPECT_EQ(otazka.value("typotazky").toInt(), kind.typ);
        EXPECT_EQ(otazka.value("temcelekid").toInt(), unit);
        EXPECT_EQ(plainOf(otazka.value("zadani")), kind.zadani);
        EXPECT_TRUE(otazka.value("guid").toString().startsWith(QLatin1Char('{')));
        // The GUID must be stored in upper case only.
        EXPECT_EQ(otazka.value("guid").toString(), otazka.value("guid").toString().toUpper()) << "the one stored form";
        EXPECT_FALSE(otazka.value("datumposlednizmeny").isNull());
        // Both sides use the "a|b|flag" strings, in ID order.
        EXPECT_EQ(storedAnswers(kind.typ, id), expectedAnswers(kind));

        // Shown again in browse mode: the answers and one empty row, read-only.
        EXPECT_EQ(editor->Odpovedi().size(), kind.answers.size() + 1);
        EXPECT_TRUE(editor->GetIsBrowsing());
        EXPECT_TRUE(editor->OtazkaRichMemo()->GetReadOnly());
        expectMemosFitTheirRows(editor);
        // Screenshots are taken on one engine only, one per kind.
        if (GetParam() == TestEngine::Sqlite)
            screenshot(QStringLiteral("otazka_%1").arg(kind.typ));
        // Narrowed, long answers wrap and their rows grow with them.
        const int width = editor->width();
        editor->resize(360, editor->height());
        expectMemosFitTheirRows(editor);
        // At 360 pixels the GUID label must still start to the right of the caption.
        EXPECT_GT(editor->GUIDLabel()->x(), editor->OtazkaLabel()->geometry().right()) << "the GUID gives way to the caption";
        if (kind.typ == otObr)
            for (TkoOdpoved *row : editor->Odpovedi()) {
                TkoImage *picture = qobject_cast<TkoOdpovedObr *>(row)->Obrazek();
                // Each picture row's load button must end inside the row at the narrow width.
                EXPECT_LE(picture->ButtonLoadFile()->geometry().right(), row->width()) << "the picture's buttons stay in the row";
            }
        if (GetParam() == TestEngine::Sqlite)
            screenshot(QStringLiteral("otazka_%1_uzka").arg(kind.typ));
        editor->resize(width, editor->height());

        // Edited and cancelled: nothing changes, the question stays.
        const QStringList before = storedAnswers(kind.typ, id);
        ASSERT_TRUE(editor->Edit());
        // Types into the focused question text after Edit.
        EXPECT_TRUE(typeHere(QStringLiteral(" změněno")));
        fillLastRow(editor, kind.typ, kind.answers.first());
        // The extra answer adds a row, so there is one more than after Load.
        EXPECT_EQ(editor->Odpovedi().size(), kind.answers.size() + 2);
        // Cancel must drop both the typed text and the extra answer; the checks below compare the
        // database and the rows shown after a fresh Load.
        ASSERT_TRUE(editor->Cancel());
        EXPECT_TRUE(editor->Load());
        EXPECT_EQ(storedAnswers(kind.typ, id), before);
        EXPECT_EQ(plainOf(rows(QStringLiteral("SELECT Zadani FROM sznOtazky WHERE ID = ?"), {id}).value(0).value("zadani")),
                  kind.zadani);
        EXPECT_EQ(editor->Odpovedi().size(), kind.answers.size() + 1);

        // The stored key must equal the recomputed one and be non-empty, so two empty keys cannot
        // pass.
        const auto [stored, expected] = generatedKey(kind, id);
        EXPECT_EQ(stored, expected);
        EXPECT_FALSE(stored.isEmpty());
        delete editor;
    }
    // One question per kind: the cancelled edits added none.
    EXPECT_EQ(countOf(QStringLiteral("sznOtazky")), kindCases().size());
}

// If New kept the earlier question's rows, Post would store them again under the new ID and the
// empty check below would fail.
TEST_P(QuestionEditors, ANewQuestionStartsWithoutTheAnswersOfTheQuestionBefore)
{
    const int32_t unit = insert(QStringLiteral("sznTemCelky"), {{"Nazev", QStringLiteral("Optika")}, {"ParentID", -1}});
    for (const KindCase &kind : kindCases()) {
        SCOPED_TRACE(koTypOtazkyName(kind.typ).toStdString());
        TkoOtazka *editor = makeEditor(kind.typ);
        const int32_t before = createQuestion(editor, kind, unit);
        ASSERT_TRUE(editor->New(unit));
        // ASSERT stops before typing into an editor that did not start empty.
        ASSERT_EQ(editor->Odpovedi().size(), 1) << "one empty row";
        EXPECT_TRUE(editor->Odpovedi().first()->GetIsEmpty());
        EXPECT_TRUE(typeHere(QStringLiteral("Další otázka")));
        ASSERT_TRUE(editor->Post());
        const int32_t next = m_otazky->FieldByName(QStringLiteral("ID"))->AsInteger();
        EXPECT_NE(next, before);
        EXPECT_TRUE(storedAnswers(kind.typ, next).isEmpty());
        // The earlier question's answers are untouched by the new one.
        EXPECT_EQ(storedAnswers(kind.typ, before), expectedAnswers(kind));
        delete editor;
    }
}

// Updates to sznotazky are refused after the answers were changed, so Post fails. The test checks
// that the answer table is back to its earlier rows, the text unchanged and exactly one message
// shown. The editor must keep what was entered, so that a second Post, once writes are allowed
// again, stores it.
TEST_P(QuestionEditors, RefusedSaveLeavesNeitherTheQuestionNorItsAnswersChanged)
{
    const int32_t unit = insert(QStringLiteral("sznTemCelky"), {{"Nazev", QStringLiteral("Dějepis")}, {"ParentID", -1}});
    TkoOtazka *editor = makeEditor(otKlas);
    const KindCase &kind = kindCases().first();
    const int32_t id = createQuestion(editor, kind, unit);
    // Only this question exists, so all sznOdpKlas rows are its answers.
    const QList<QVariantMap> answersBefore = rows(QStringLiteral("SELECT ID, Spravna FROM sznOdpKlas ORDER BY ID"));
    ASSERT_EQ(answersBefore.size(), kind.answers.size());

    ASSERT_TRUE(editor->Edit());
    // type() writes into the given widget, unlike typeHere, which uses the focus.
    type(editor->OtazkaRichMemo()->InnerRichMemo(), QStringLiteral(" (doplněno)"));
    fillLastRow(editor, otKlas, {QStringLiteral("Olomouc"), {}, false});
    SqlConnection &conn = m_kit->server().Connection(false);
    refuseWrites(conn, GetParam(), QStringLiteral("sznotazky"), TestRefusal::Update);
    // Clears earlier messages so the count below holds only this Post's message.
    m_kit->shown().clear();

    EXPECT_FALSE(editor->Post()) << "the question's own record was refused after its answers were written";
    // Whole rows (ID and flag) must be equal, so rewritten or added answers show up.
    EXPECT_EQ(rows(QStringLiteral("SELECT ID, Spravna FROM sznOdpKlas ORDER BY ID")), answersBefore);
    EXPECT_EQ(plainOf(rows(QStringLiteral("SELECT Zadani FROM sznOtazky WHERE ID = ?"), {id}).value(0).value("zadani")),
              kind.zadani);
    ASSERT_EQ(m_kit->shown().size(), 1);
    EXPECT_TRUE(m_kit->shown().first().contains(QStringLiteral("Změnu otázky se nepodařilo zapsat"))) << qPrintable(m_kit->shown().first());
    // Nothing the person entered is lost: still editing, the new answer still there, the answers data set back
    // to the stored answers.
    EXPECT_TRUE(editor->GetIsEditting());
    EXPECT_EQ(editor->Odpovedi().size(), kind.answers.size() + 2);
    // The answer data set holds only the stored answers, while the rows still show the new one.
    EXPECT_EQ(editor->GetOdpCount(), kind.answers.size());

    allowWrites(conn, GetParam(), QStringLiteral("sznotazky"), TestRefusal::Update);
    ASSERT_TRUE(editor->Post());
    // The retry writes the added "Olomouc" row as well.
    EXPECT_EQ(countOf(QStringLiteral("sznOdpKlas")), kind.answers.size() + 1);
    EXPECT_EQ(plainOf(rows(QStringLiteral("SELECT Zadani FROM sznOtazky WHERE ID = ?"), {id}).value(0).value("zadani")),
              QStringLiteral(" (doplněno)") + kind.zadani) << "entering the question text puts the caret at its start";
}

// New apparently inserts a question row, since the first Cancel is checked to leave none. Cancel
// must delete only a question created in the same session (CreatedID), never one stored earlier,
// even with its text cleared. The test also checks that reloading during an edit adds no rows and
// that Load keeps a hidden editor hidden.
TEST_P(QuestionEditors, CancelRemovesOnlyTheQuestionCreatedInThisEditSession)
{
    const int32_t unit = insert(QStringLiteral("sznTemCelky"), {{"Nazev", QStringLiteral("Fyzika")}, {"ParentID", -1}});
    TkoOtazka *editor = makeEditor(otSer);

    // A new question cancelled: gone, also when text had been typed.
    ASSERT_TRUE(editor->New(unit));
    type(editor->OtazkaRichMemo()->InnerRichMemo(), QStringLiteral("Rozepsaná otázka"));
    EXPECT_TRUE(editor->Cancel());
    EXPECT_EQ(countOf(QStringLiteral("sznOtazky")), 0);

    // A stored question whose text the person cleared before cancelling: kept with its answers.
    const int32_t id = createQuestion(editor, kindCases().at(3), unit);
    ASSERT_TRUE(editor->Edit());
    QTextEdit *memo = editor->OtazkaRichMemo()->InnerRichMemo();
    // Ctrl+A then Delete empties the text as a person would.
    QTest::keyClick(memo, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(memo, Qt::Key_Delete);
    ASSERT_TRUE(editor->OtazkaRichMemo()->IsEmpty());
    EXPECT_TRUE(editor->Cancel());
    EXPECT_EQ(countOf(QStringLiteral("sznOtazky")), 1);
    EXPECT_EQ(countOf(QStringLiteral("sznOdpSer")), kindCases().at(3).answers.size());

    // Saved in one session, edited and cancelled in the next: kept.
    ASSERT_TRUE(editor->Load());
    ASSERT_TRUE(editor->Edit());
    // A question loaded, not created, in this session gives -1.
    EXPECT_EQ(editor->CreatedID(), -1);
    EXPECT_TRUE(editor->Cancel());
    EXPECT_EQ(rows(QStringLiteral("SELECT ID FROM sznOtazky")).value(0).value("id").toInt(), id);

    // Reloaded while being edited: the loaded answers add no rows of their own.
    ASSERT_TRUE(editor->Load());
    ASSERT_TRUE(editor->Edit());
    ASSERT_TRUE(editor->Load());
    // A Load while editing must replace the rows, not add to them.
    EXPECT_EQ(editor->Odpovedi().size(), kindCases().at(3).answers.size() + 1);
    EXPECT_TRUE(editor->Cancel());
    // An editor its host keeps hidden stays hidden.
    editor->hide();
    ASSERT_TRUE(editor->Load());
    EXPECT_TRUE(editor->isHidden());
}

// For each kind, the first stored answer is rewritten in place, and then the question is copied.
// The copy must keep the answers in ID order, the text, kind and unit, get its own GUID, and be
// shown in the editor.
TEST_P(QuestionEditors, CopyKeepsTheAnswersInTheirIdOrder)
{
    // Fixed seed, as in the first test.
    koRandomSeed(7);
    const int32_t unit = insert(QStringLiteral("sznTemCelky"), {{"Nazev", QStringLiteral("Chemie")}, {"ParentID", -1}});
    for (const KindCase &kind : kindCases()) {
        SCOPED_TRACE(koTypOtazkyName(kind.typ).toStdString());
        TkoOtazka *editor = makeEditor(kind.typ);
        const int32_t id = createQuestion(editor, kind, unit);
        // Rewriting the first answer moves its row to the end of the table's storage on PostgreSQL, so a read
        // without ORDER BY would give it last.
        const QString table = koOdpovediTableName(kind.typ);
        const int32_t first = rows(QStringLiteral("SELECT Min(ID) AS M FROM %1 WHERE OtazkaID = ?").arg(table), {id}).value(0).value("m").toInt();
        // Setting a column to itself changes no value but rewrites the row.
        koAppServices->QueryExec(nullptr, QStringLiteral("UPDATE %1 SET OtazkaID = OtazkaID WHERE ID = ?").arg(table), {first});

        ASSERT_TRUE(editor->Copy());
        // After Copy, the question data set's current record is the copy.
        const int32_t copy = m_otazky->FieldByName(QStringLiteral("ID"))->AsInteger();
        ASSERT_NE(copy, id);
        EXPECT_EQ(storedAnswers(kind.typ, copy), expectedAnswers(kind));
        const QVariantMap original = rows(QStringLiteral("SELECT * FROM sznOtazky WHERE ID = ?"), {id}).value(0);
        const QVariantMap copied = rows(QStringLiteral("SELECT * FROM sznOtazky WHERE ID = ?"), {copy}).value(0);
        EXPECT_EQ(plainOf(copied.value("zadani")), plainOf(original.value("zadani")));
        EXPECT_EQ(copied.value("typotazky"), original.value("typotazky"));
        EXPECT_EQ(copied.value("temcelekid"), original.value("temcelekid"));
        // The copy must not share the GUID of the question it was copied from.
        EXPECT_NE(copied.value("guid"), original.value("guid"));
        EXPECT_EQ(editor->Odpovedi().size(), kind.answers.size() + 1) << "the copy is shown";
        delete editor;
    }
}

// Covers otKlas and otPrir. An unticked empty row is dropped, a ticked row without text makes Post
// fail and writes nothing, and a pair with one side only is dropped without a message.
TEST_P(QuestionEditors, EmptyRowsAreDroppedAndInvalidRowsRefuseTheSave)
{
    const int32_t unit = insert(QStringLiteral("sznTemCelky"), {{"Nazev", QStringLiteral("Biologie")}, {"ParentID", -1}});
    TkoOtazka *klas = makeEditor(otKlas);
    ASSERT_TRUE(klas->New(unit));
    // Even with no answers there is one row to type into.
    EXPECT_EQ(klas->Odpovedi().size(), 1) << "a question without answers shows one empty row";
    EXPECT_FALSE(klas->Post()) << "no question text";
    type(klas->OtazkaRichMemo()->InnerRichMemo(), QStringLiteral("Savci?"));
    fillLastRow(klas, otKlas, {QStringLiteral("Kočka"), {}, true});
    fillLastRow(klas, otKlas, {QStringLiteral("Pes"), {}, true});
    // Three answers leave four rows: index 1 is "Pes".
    fillLastRow(klas, otKlas, {QStringLiteral("Žába"), {}, false});
    // The middle row emptied again; a ticked row without text makes the question invalid.
    auto *middle = qobject_cast<TkoOdpovedKlas *>(klas->Odpovedi().at(1));
    QTest::keyClick(middle->Text()->InnerRichMemo(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(middle->Text()->InnerRichMemo(), Qt::Key_Delete);
    // The middle row is still ticked but has no text, so the save is refused.
    EXPECT_FALSE(klas->Post());
    // Nothing is written to the answer table when the save is refused.
    EXPECT_EQ(countOf(QStringLiteral("sznOdpKlas")), 0);
    EXPECT_EQ(middle->Spravna()->palette().color(QPalette::Base), QColor(0, 255, 0)) << "ticked: green";
    // Unticking the empty middle row turns it into a plain empty row, which Post then drops.
    QTest::mouseClick(middle->Spravna(), Qt::LeftButton, {}, QPoint(6, 10));
    EXPECT_EQ(middle->Spravna()->palette().color(QPalette::Base), QColor(255, 0, 0)) << "not ticked: red";
    // Entering a row puts the focus into its text.
    klas->Odpovedi().last()->setFocus();
    EXPECT_EQ(QApplication::focusWidget(), qobject_cast<TkoOdpovedKlas *>(klas->Odpovedi().last())->Text()->InnerRichMemo());
    ASSERT_TRUE(klas->Post());
    EXPECT_EQ(storedAnswers(otKlas, m_otazky->FieldByName(QStringLiteral("ID"))->AsInteger()),
              (QStringList{QStringLiteral("Kočka||1"), QStringLiteral("Žába||0")}));
    delete klas;

    // A pair with one side only is dropped without a word.
    TkoOtazka *prir = makeEditor(otPrir);
    ASSERT_TRUE(prir->New(unit));
    type(prir->OtazkaRichMemo()->InnerRichMemo(), QStringLiteral("Přiřaďte"));
    fillLastRow(prir, otPrir, {QStringLiteral("Slon"), QStringLiteral("Afrika"), true});
    auto *half = qobject_cast<TkoOdpovedPrir *>(prir->Odpovedi().last());
    // Only the left side of the trailing row gets text.
    type(half->Left()->InnerRichMemo(), QStringLiteral("Klokan"));
    m_kit->shown().clear();
    ASSERT_TRUE(prir->Post());
    EXPECT_EQ(storedAnswers(otPrir, m_otazky->FieldByName(QStringLiteral("ID"))->AsInteger()),
              (QStringList{QStringLiteral("Slon|Afrika|1")}));
    // The dropped half pair shows no message.
    EXPECT_TRUE(m_kit->shown().isEmpty());
}

// Typing 15 lines into a 160-pixel-high editor makes the memo taller than the editor. The editor
// must scroll so that the caret, in editor coordinates, lies between 0 and its height.
TEST_P(QuestionEditors, TheCaretOfALongQuestionStaysInSight)
{
    const int32_t unit = insert(QStringLiteral("sznTemCelky"), {{"Nazev", QStringLiteral("Literatura")}, {"ParentID", -1}});
    TkoOtazka *editor = makeEditor(otDopl, 420, 160);
    ASSERT_TRUE(editor->New(unit));
    QTextEdit *memo = editor->OtazkaRichMemo()->InnerRichMemo();
    for (int line = 0; line < 15; ++line) {
        type(memo, QStringLiteral("Řádek %1 zadání").arg(line + 1));
        QTest::keyClick(memo, Qt::Key_Return);
    }
    EXPECT_GT(editor->OtazkaRichMemo()->height(), editor->height()) << "the memo grows with its text";
    // The panel scrolled (its first control moved up) so that the caret is in sight.
    const int caret = editor->OtazkaRichMemo()->GetCursorYPos() + editor->OtazkaRichMemo()->y();
    EXPECT_GT(caret, 0);
    EXPECT_LT(caret, editor->height());
    // The caption label above the memo has moved above the top edge, so the panel scrolled.
    EXPECT_LT(editor->OtazkaLabel()->y(), 0);
}

// An editor built directly, not through makeEditor, has no data sources. New, Load and Copy each
// fail and each shows one message (three in all), the count of answers is -1, and nothing is
// stored.
TEST_P(QuestionEditors, WithoutDataSourcesItSaysSoAndDoesNothing)
{
    TkoOtazkaSer editor;
    m_kit->shown().clear();
    EXPECT_FALSE(editor.New(1));
    EXPECT_FALSE(editor.Load());
    EXPECT_FALSE(editor.Copy());
    EXPECT_EQ(editor.GetOdpCount(), -1);
    ASSERT_EQ(m_kit->shown().size(), 3);
    // Only the first message's ending is checked.
    EXPECT_TRUE(m_kit->shown().first().endsWith(QStringLiteral("Testová otázka není napojena na zdroj dat!")))
        << qPrintable(m_kit->shown().first());
    EXPECT_EQ(countOf(QStringLiteral("sznOtazky")), 0);

    // With the sources but no question: the editor hides itself.
    TkoOtazka *bound = makeEditor(otSer);
    // A bound editor with no question to show fails Load and hides itself.
    EXPECT_FALSE(bound->Load());
    EXPECT_TRUE(bound->isHidden());
}

// Sets the default font before New and checks it on the new question's text. Three clicks on the
// album button each fill the trailing row with the library picture and leave a new empty row: 3
// clicks, 4 rows, 3 stored. Then it checks the scroll range and that a double click on the GUID
// copies the stored GUID.
TEST_P(QuestionEditors, FontsGUIDScrollingAndThePictureLibrary)
{
    const int32_t unit = insert(QStringLiteral("sznTemCelky"), {{"Nazev", QStringLiteral("Výtvarná výchova")}, {"ParentID", -1}});
    auto *editor = qobject_cast<TkoOtazkaObr *>(makeEditor(otObr, 520, 300));
    QImage fromLibrary(90, 60, QImage::Format_RGB32);
    fromLibrary.fill(Qt::darkGreen);
    int asked = 0;
    // Counts calls and hands back the prepared picture; returning true accepts it.
    editor->OnClickLoadAlbum = [&](QObject *, QImage &aPicture) {
        ++asked;
        aPicture = fromLibrary;
        return true;
    };
    editor->SetDefaultFontName(QStringLiteral("DejaVu Serif"));
    editor->SetDefaultFontSize(12);
    ASSERT_TRUE(editor->New(unit));
    EXPECT_EQ(editor->OtazkaRichMemo()->InnerRichMemo()->currentFont().family(), QStringLiteral("DejaVu Serif"));
    EXPECT_EQ(editor->OtazkaRichMemo()->InnerRichMemo()->currentFont().pointSize(), 12);
    type(editor->OtazkaRichMemo()->InnerRichMemo(), QStringLiteral("Který obrázek je zelený?"));
    for (int i = 0; i < 3; ++i) {
        // The last row changes after each load, so it is looked up again on every pass.
        auto *row = qobject_cast<TkoOdpovedObr *>(editor->Odpovedi().last());
        QTest::mouseClick(row->Obrazek()->ButtonLoadAlbum(), Qt::LeftButton);
    }
    EXPECT_EQ(asked, 3);
    EXPECT_EQ(editor->Odpovedi().size(), 4);
    ASSERT_TRUE(editor->Post());
    EXPECT_EQ(countOf(QStringLiteral("sznOdpObr")), 3);
    ASSERT_TRUE(editor->Load());

    // Four rows of 82 pixels and more do not fit 300: the scroll bar offers the rest.
    TkoScrollBar *bar = editor->ScrollBar();
    ASSERT_NE(bar, nullptr);
    // A range larger than zero means the content is taller than the view.
    EXPECT_GT(bar->maximum(), bar->minimum());

    // A double click on the GUID copies it.
    QApplication::clipboard()->clear();
    QTest::mouseDClick(editor->GUIDLabel(), Qt::LeftButton);
    // There is one question in the table, so the first row is this one.
    EXPECT_EQ(QApplication::clipboard()->text(), rows(QStringLiteral("SELECT GUID FROM sznOtazky")).value(0).value("guid").toString());
    EXPECT_TRUE(QApplication::clipboard()->text().startsWith(QLatin1Char('{')));
}

// Runs every QuestionEditors test once per engine; the test names come from testEngineName.
INSTANTIATE_TEST_SUITE_P(Engines, QuestionEditors, ::testing::Values(TestEngine::Sqlite, TestEngine::Postgres),
                         [](const ::testing::TestParamInfo<TestEngine> &aInfo) { return testEngineName(aInfo.param); });

// The size of a shown picture: (picture, row width, button strip) -> shown size; an empty picture none.
TEST(OdpovedObrPictureSize, FitsThePictureBesideTheButtonsAndGuardsEmptySizes)
{
    // picture: the picture's own size; rowWidth: the row's width; minHeight: the button strip's
    // height; shown: the expected result.
    struct Case
    {
        QSize picture;
        int rowWidth;
        int minHeight;
        QSize shown;
    };
    // The cases show the rules: the width is scaled down to fit the room, with the ratio kept
    // (600x300 in 362 gives 300x150). The width is at least 29, and the height at least minHeight
    // and never 0. For example, 600x300 at 29 wide gives 300*29/600 = 14.5, shown as 15; 100x1 at
    // 29 wide would be 0.29 high, shown as 1. A zero or negative side gives an empty QSize.
    const Case cases[] = {
        {{600, 300}, 362, 60, {300, 150}},  // wider than the room: scaled to it
        {{120, 80}, 362, 60, {120, 80}},    // fits: its own size
        {{20, 20}, 362, 60, {29, 60}},      // narrow: 29 wide, as high as the buttons
        {{28, 100}, 362, 0, {29, 100}},
        {{29, 100}, 362, 0, {29, 100}},
        {{600, 300}, 62, 0, {29, 15}},      // no room at all: still 29 wide
        {{600, 300}, 0, 0, {29, 15}},
        {{600, 300}, -50, 0, {29, 15}},
        {{100, 1}, 80, 0, {29, 1}},         // never 0 high
        {{0, 100}, 362, 60, {}},            // no picture
        {{100, 0}, 362, 60, {}},
        {{-5, -5}, 362, 60, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(QStringLiteral("%1x%2 in %3").arg(c.picture.width()).arg(c.picture.height()).arg(c.rowWidth).toStdString());
        // The trace names the picture and row width of a failing case.
        EXPECT_EQ(koOdpovedObrPictureSize(c.picture, c.rowWidth, c.minHeight), c.shown);
    }
}

TEST(OdpovedObrPictureSize, ARowNarrowedToNothingKeepsAUsablePicture)
{
    // A picture row built on its own, outside any editor.
    TkoOdpovedObr row;
    row.Obrazek()->SetPicture(QImage(400, 200, QImage::Format_RGB32));
    // Resized through each width in turn, ending at 63; the checks below apply to the row after
    // the last resize.
    for (int width : {0, 1, 30, 61, 62, 63})
        row.resize(width, row.height());
    EXPECT_GE(row.Obrazek()->width(), 29);
    EXPECT_GE(row.Obrazek()->height(), 1);
    // The row is 2 pixels higher than its picture.
    EXPECT_EQ(row.height(), row.Obrazek()->height() + 2);
}
