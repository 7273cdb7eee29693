/*
 * Drives the answer sheet TkoOdpovedi through each question kind (choice, matching, ordering,
 * fill-in, picture) in the examining mode omZkouseni and the review mode omProhlizeni. rowsOf
 * builds one question's answer rows in a MemTable, and Sheet loads them into a sheet inside a
 * shown window. The tests then act on the sheet with simulated clicks and keys, read the answer
 * through GetZadanaOdpoved and write it back to the table with SaveOdpovedi. Most tests then load
 * the same table into a second Sheet in review mode to check that what was saved comes back, shown
 * but disabled. Screenshots are written only when an output folder is set.
 */
#include <koDataField.h>
#include <koMemTable.h>
#include <koInnerRichMemo.h>
#include <koRichMemo.h>
#include <koVyukaCompOdpovedi.h>

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>

#include <memory>

namespace {

// One stored answer row of a generated question.
struct Row
{
    QString oznaceni1;
    QString odp1;
    // Written to Spravne; review mode marks the rows that have it set in green.
    bool spravne = false;
    QString oznaceni2 = {};
    QString prirOdpSpr = {};
    // Held as a QVariant so a test can store an empty value, as well as out-of-range or repeated
    // positions, in SerOdp.
    QVariant serOdp = {};
};

// The sznGVOdp rows of one question in a memory table, IDs from 11 in the order given.
std::unique_ptr<MemTable> rowsOf(const QList<Row> &aRows)
{
    // Field sizes matter: DoplOdp holds 250 characters, and the fill-in test expects that as the
    // typing limit.
    auto table = std::make_unique<MemTable>();
    table->AddFieldDef(QStringLiteral("ID"), FieldType::Integer);
    table->AddFieldDef(QStringLiteral("GVZadID"), FieldType::Integer);
    table->AddFieldDef(QStringLiteral("Odp1"), FieldType::Memo);
    table->AddFieldDef(QStringLiteral("Odp2"), FieldType::Memo);
    table->AddFieldDef(QStringLiteral("Spravne"), FieldType::Boolean);
    table->AddFieldDef(QStringLiteral("Volba"), FieldType::Boolean);
    table->AddFieldDef(QStringLiteral("Oznaceni1"), FieldType::String, 3);
    table->AddFieldDef(QStringLiteral("Oznaceni2"), FieldType::String, 3);
    table->AddFieldDef(QStringLiteral("PrirOdpSpr"), FieldType::String, 3);
    table->AddFieldDef(QStringLiteral("PrirOdp"), FieldType::String, 3);
    table->AddFieldDef(QStringLiteral("DoplOdp"), FieldType::String, 250);
    table->AddFieldDef(QStringLiteral("SerOdp"), FieldType::Integer);
    table->CreateDataSet();
    // IDs start at 11, so the second and third rows are IDs 12 and 13, which the tests Locate
    // after saving.
    int id = 11;
    for (const Row &row : aRows) {
        table->Append();
        table->FieldByName(QStringLiteral("ID"))->SetAsInteger(id++);
        table->FieldByName(QStringLiteral("GVZadID"))->SetAsInteger(1);
        table->FieldByName(QStringLiteral("Oznaceni1"))->SetAsString(row.oznaceni1);
        table->FieldByName(QStringLiteral("Oznaceni2"))->SetAsString(row.oznaceni2);
        table->FieldByName(QStringLiteral("PrirOdpSpr"))->SetAsString(row.prirOdpSpr);
        table->FieldByName(QStringLiteral("Odp1"))->SetAsBytes(row.odp1.toUtf8());
        table->FieldByName(QStringLiteral("Odp2"))->SetAsBytes(QByteArray("vpravo"));
        table->FieldByName(QStringLiteral("Spravne"))->SetAsBoolean(row.spravne);
        // Volba starts false for every row, so a fresh choice sheet has nothing ticked and its
        // answer string starts empty.
        table->FieldByName(QStringLiteral("Volba"))->SetAsBoolean(false);
        table->FieldByName(QStringLiteral("DoplOdp"))->SetAsString(QString());
        table->FieldByName(QStringLiteral("SerOdp"))->SetValue(row.serOdp);
        table->Post();
    }
    return table;
}

// A sheet of one kind and mode in a shown window, loaded from aRows.
struct Sheet
{
    // Shows and activates the window and processes events before returning, because Qt reports
    // widgets of a hidden window as not visible and simulated keys need focus.
    Sheet(int aTyp, TkoOdpovediMode aMode, DataSet &aRows)
    {
        window.resize(600, 400);
        sheet = new TkoOdpovedi(&window);
        sheet->setGeometry(0, 0, 600, 100);
        sheet->SetTypOtazky(aTyp);
        sheet->SetMode(aMode);
        sheet->LoadOdpovedi(aRows);
        window.show();
        window.activateWindow();
        QApplication::processEvents();
    }
    // Returns rows by index in the current display order; for ordering questions this order
    // changes as rows move.
    TkoOneOdpoved *row(int i) const { return sheet->GetOdpovedi(i); }
    QStringList order() const
    {
        QStringList result;
        for (int i = 0; i < sheet->GetOdpovediCount(); ++i)
            result << row(i)->Oznaceni1();
        return result;
    }
    // Clicks five pixels in from the widget's top-left corner.
    void click(QWidget *aWidget) { QTest::mouseClick(aWidget, Qt::LeftButton, {}, QPoint(5, 5)); }
    void screenshot(const QString &aName)
    {
        // Screenshots are taken only when KOLMAR_TEST_OUTPUT names a folder.
        const QString folder = qEnvironmentVariable("KOLMAR_TEST_OUTPUT");
        if (!folder.isEmpty())
            window.grab().save(QDir(folder).filePath(aName + QStringLiteral(".png")));
    }

    QWidget window;
    // Owned by window through its parent, so it is deleted together with the Sheet.
    TkoOdpovedi *sheet;
};

// Choice rows A and C are the correct ones; ordering rows are stored at positions 0, 1 and 2 in
// their listed order.
const QList<Row> klasRows{{"A", "Praha", true}, {"B", "Brno"}, {"C", "Ostrava", true}, {"D", "Plzeň"}};
const QList<Row> prirRows{{"1", "pes", false, "A", "B"}, {"2", "kočka", false, "B", "C"}, {"3", "kráva", false, "C", "A"}};
const QList<Row> serRows{{"1", "první", false, {}, {}, 0}, {"2", "druhý", false, {}, {}, 1}, {"3", "třetí", false, {}, {}, 2}};

} // namespace

TEST(Odpovedi, ChoiceTicksBySpaceAndClickGiveTheDesignations)
{
    auto rows = rowsOf(klasRows);
    Sheet s(otKlas, omZkouseni, *rows);
    ASSERT_EQ(s.sheet->GetOdpovediCount(), 4);
    EXPECT_EQ(s.sheet->GetZadanaOdpoved(), QString()) << "nothing ticked";
    auto *a = static_cast<TkoOdpKlas *>(s.row(0));
    auto *c = static_cast<TkoOdpKlas *>(s.row(2));
    // One box is ticked by a click and another by Space on the focused box. The answer joins the
    // ticked designations in row order, giving "AC".
    s.click(a->Box());
    c->Box()->setFocus();
    QTest::keyClick(c->Box(), Qt::Key_Space);
    EXPECT_EQ(s.sheet->GetZadanaOdpoved(), QStringLiteral("AC"));
    s.sheet->SaveOdpovedi(*rows);
    // SaveOdpovedi writes each tick into Volba: ID 13 is C, which is ticked, and ID 12 is B, which
    // is not.
    rows->Locate(QStringLiteral("ID"), 13);
    EXPECT_TRUE(rows->FieldByName(QStringLiteral("Volba"))->AsBoolean());
    rows->Locate(QStringLiteral("ID"), 12);
    EXPECT_FALSE(rows->FieldByName(QStringLiteral("Volba"))->AsBoolean());
    s.screenshot(QStringLiteral("odpovedi-klas-zkouseni"));

    // Loaded again in review: the ticks are shown, cannot be changed, and the correct rows are marked.
    Sheet review(otKlas, omProhlizeni, *rows);
    auto *ra = static_cast<TkoOdpKlas *>(review.row(0));
    auto *rb = static_cast<TkoOdpKlas *>(review.row(1));
    EXPECT_TRUE(ra->Box()->isVisible());
    EXPECT_FALSE(ra->Box()->isEnabled());
    EXPECT_TRUE(ra->Box()->isChecked());
    EXPECT_FALSE(rb->Box()->isChecked());
    EXPECT_TRUE(ra->Label()->styleSheet().contains(QStringLiteral("#008000")));
    EXPECT_FALSE(rb->Label()->styleSheet().contains(QStringLiteral("#008000")));
    // The review box is disabled, so this click changes neither the tick nor the answer.
    review.click(rb->Box());
    EXPECT_FALSE(rb->Box()->isChecked());
    EXPECT_EQ(review.sheet->GetZadanaOdpoved(), QStringLiteral("AC"));
    review.screenshot(QStringLiteral("odpovedi-klas-prohlizeni"));
}

TEST(Odpovedi, MatchingLettersAreTypedAndUsedOnce)
{
    auto rows = rowsOf(prirRows);
    Sheet s(otPrir, omZkouseni, *rows);
    auto *r1 = static_cast<TkoOdpPrir *>(s.row(0));
    auto *r2 = static_cast<TkoOdpPrir *>(s.row(1));
    // Each designation is followed by its chosen letter or, when nothing is chosen, by a space.
    EXPECT_EQ(s.sheet->GetZadanaOdpoved(), QStringLiteral("1 2 3 ")) << "no choice: designation and a blank";
    r1->List()->setFocus();
    QTest::keyClick(r1->List(), Qt::Key_B);
    QTest::keyClick(r2->List(), Qt::Key_C);
    EXPECT_EQ(s.sheet->GetZadanaOdpoved(), QStringLiteral("1B2C3 "));
    // Choosing B in the second row takes it from the first.
    QTest::keyClick(r2->List(), Qt::Key_B);
    EXPECT_EQ(s.sheet->GetZadanaOdpoved(), QStringLiteral("1 2B3 "));
    // The list offers the used letters first.
    r1->RebuildItems();
    EXPECT_EQ(r1->List()->itemText(1), QStringLiteral("B"));
    EXPECT_EQ(r1->List()->count(), 4);
    s.sheet->SaveOdpovedi(*rows);
    // ID 12 is row 2, which holds B after taking it from row 1.
    rows->Locate(QStringLiteral("ID"), 12);
    EXPECT_EQ(rows->FieldByName(QStringLiteral("PrirOdp"))->AsString(), QStringLiteral("B"));
    s.screenshot(QStringLiteral("odpovedi-prir-zkouseni"));

    Sheet review(otPrir, omProhlizeni, *rows);
    auto *rr2 = static_cast<TkoOdpPrir *>(review.row(1));
    // Review disables the list but still shows the stored letter.
    EXPECT_FALSE(rr2->List()->isEnabled());
    EXPECT_EQ(rr2->List()->currentText(), QStringLiteral("B"));
    EXPECT_EQ(review.sheet->GetZadanaOdpoved(), QStringLiteral("1 2B3 "));
    review.screenshot(QStringLiteral("odpovedi-prir-prohlizeni"));
}

TEST(Odpovedi, OrderingRowsMoveByKeysAndButtonsAndComeBackInTheSavedOrder)
{
    auto rows = rowsOf(serRows);
    Sheet s(otSer, omZkouseni, *rows);
    EXPECT_EQ(s.sheet->GetZadanaOdpoved(), QStringLiteral("123"));
    TkoOneOdpoved *first = s.row(0);
    s.click(first);
    // Ctrl+Down moves the focused row one place down. The two further presses leave it last,
    // because it cannot go below the end.
    QTest::keyClick(first, Qt::Key_Down, Qt::ControlModifier);
    EXPECT_EQ(s.order(), (QStringList{"2", "1", "3"}));
    QTest::keyClick(first, Qt::Key_Down, Qt::ControlModifier);
    QTest::keyClick(first, Qt::Key_Down, Qt::ControlModifier);
    EXPECT_EQ(s.order(), (QStringList{"2", "3", "1"})) << "not below the last";
    // Row 1 now holds "3"; its up button moves it to the top, giving "321", and the widgets' y
    // positions follow the new order.
    s.click(static_cast<TkoOdpSer *>(s.row(1))->UpButton());
    EXPECT_EQ(s.sheet->GetZadanaOdpoved(), QStringLiteral("321"));
    EXPECT_LT(s.row(0)->y(), s.row(1)->y());
    s.sheet->SaveOdpovedi(*rows);
    s.screenshot(QStringLiteral("odpovedi-ser-zkouseni"));

    Sheet again(otSer, omProhlizeni, *rows);
    // The saved positions restore the order, and review mode hides the move buttons.
    EXPECT_EQ(again.order(), (QStringList{"3", "2", "1"}));
    EXPECT_FALSE(static_cast<TkoOdpSer *>(again.row(0))->UpButton()->isVisible());
}

TEST(Odpovedi, DamagedOrRepeatedPositionsStayInsideTheList)
{
    // Traced from the expectations: -3 puts row 3 first and the two 7s keep table order (3,1,2).
    // Empty positions come before 99 (1,3,2). Three equal positions keep table order (1,2,3).
    const QList<QList<QVariant>> positions{{7, 7, -3}, {QVariant(), 99, QVariant()}, {1, 1, 1}};
    const QList<QStringList> expected{{"3", "1", "2"}, {"1", "3", "2"}, {"1", "2", "3"}};
    for (int i = 0; i < positions.size(); ++i) {
        QList<Row> damaged = serRows;
        for (int j = 0; j < 3; ++j)
            damaged[j].serOdp = positions[i][j];
        auto rows = rowsOf(damaged);
        Sheet s(otSer, omZkouseni, *rows);
        EXPECT_EQ(s.order(), expected[i]) << i;
    }
}

TEST(Odpovedi, FillInShowsOneLineLimitedToTheStoredField)
{
    auto rows = rowsOf({{"", "Praha"}, {"", "praha"}, {"", "Prague"}});
    Sheet s(otDopl, omZkouseni, *rows);
    // Fill-in shows a single row however many answer records the question has.
    ASSERT_EQ(s.sheet->GetOdpovediCount(), 1);
    auto *row = static_cast<TkoOdpDopl *>(s.row(0));
    EXPECT_EQ(row->Label()->text(), QStringLiteral("Zadejte odpověď:"));
    s.click(row->Edit());
    QTest::keyClicks(row->Edit(), QString(300, QLatin1Char('x')));
    // The edit stops at 250 characters, the size of DoplOdp in rowsOf, so 50 of the 300 typed keys
    // are lost.
    EXPECT_EQ(s.sheet->GetZadanaOdpoved().size(), 250) << "the answer scored is the answer stored";
    // The trailing space is kept as typed, both in the saved field and in the review answer.
    row->Edit()->setText(QStringLiteral("Praha "));
    s.sheet->SaveOdpovedi(*rows);
    rows->First();
    EXPECT_EQ(rows->FieldByName(QStringLiteral("DoplOdp"))->AsString(), QStringLiteral("Praha "));
    rows->Next();
    EXPECT_EQ(rows->FieldByName(QStringLiteral("DoplOdp"))->AsString(), QString()) << "further records untouched";
    s.screenshot(QStringLiteral("odpovedi-dopl-zkouseni"));

    Sheet review(otDopl, omProhlizeni, *rows);
    EXPECT_TRUE(static_cast<TkoOdpDopl *>(review.row(0))->Edit()->isReadOnly());
    EXPECT_EQ(review.sheet->GetZadanaOdpoved(), QStringLiteral("Praha "));
}

TEST(Odpovedi, PictureChoiceAndAnUnknownKind)
{
    auto rows = rowsOf({{"A", "", true}, {"B", ""}});
    Sheet s(otObr, omZkouseni, *rows);
    ASSERT_EQ(s.sheet->GetOdpovediCount(), 2);
    s.click(static_cast<TkoOdpObr *>(s.row(1))->Box());
    EXPECT_EQ(s.sheet->GetZadanaOdpoved(), QStringLiteral("B"));
    // Switching the mode on an already loaded sheet disables the boxes without reloading.
    s.sheet->SetMode(omProhlizeni);
    EXPECT_FALSE(static_cast<TkoOdpObr *>(s.row(1))->Box()->isEnabled());
    s.screenshot(QStringLiteral("odpovedi-obr-prohlizeni"));

    // For this kind the sheet builds no answer rows, so the count is 0 and the answer is empty.
    Sheet open(CONST_GVZAD_TYP_Priklad, omZkouseni, *rows);
    EXPECT_EQ(open.sheet->GetOdpovediCount(), 0);
    EXPECT_EQ(open.sheet->GetZadanaOdpoved(), QString());
}

// Stepping from question to question: rows of the same kind are reused and show the new question only (texts,
// ticks, the correct marks); fewer rows hide the rest; another kind gets rows of its own.
TEST(Odpovedi, TheNextQuestionOfTheSameKindReusesTheRowsAndShowsOnlyItsOwnAnswers)
{
    auto first = rowsOf(klasRows);
    first->Locate(QStringLiteral("ID"), 11);
    // The first question is stored with A ticked, so a tick left over after the switch would show
    // up.
    first->Edit();
    first->FieldByName(QStringLiteral("Volba"))->SetAsBoolean(true);
    first->Post();
    Sheet s(otKlas, omProhlizeni, *first);
    ASSERT_EQ(s.sheet->GetOdpovediCount(), 4);
    QList<TkoOneOdpoved *> shown;
    for (int i = 0; i < 4; ++i)
        shown << s.row(i);

    auto second = rowsOf({{"A", "Vltava"}, {"B", "Labe", true}, {"C", "Morava"}});
    // Clear hides the rows and reports a count of zero, yet the next load of the same kind reuses
    // them.
    s.sheet->Clear();
    EXPECT_EQ(s.sheet->GetOdpovediCount(), 0);
    for (TkoOneOdpoved *row : shown)
        EXPECT_FALSE(row->isVisible()) << "a cleared sheet shows no row";
    s.sheet->LoadOdpovedi(*second);
    ASSERT_EQ(s.sheet->GetOdpovediCount(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(shown.contains(s.row(i))) << "reused, not built again";
        EXPECT_TRUE(s.row(i)->isVisible());
    }
    int hidden = 0;
    for (TkoOneOdpoved *row : shown)
        hidden += row->isVisible() ? 0 : 1;
    EXPECT_EQ(hidden, 1) << "the fourth row of the first question is not shown";
    auto *a = static_cast<TkoOdpKlas *>(s.row(0));
    auto *b = static_cast<TkoOdpKlas *>(s.row(1));
    EXPECT_FALSE(a->Box()->isChecked()) << "the tick of the first question is gone";
    EXPECT_EQ(a->Memo()->InnerRichMemo()->toPlainText().trimmed(), QStringLiteral("Vltava"));
    EXPECT_FALSE(a->Label()->styleSheet().contains(QStringLiteral("#008000")));
    // The green mark moves to B, the new correct row, and leaves A, which was marked in the first
    // question.
    EXPECT_TRUE(b->Label()->styleSheet().contains(QStringLiteral("#008000")));
    EXPECT_EQ(s.sheet->GetZadanaOdpoved(), QString());

    // Loaded without the content (the evaluation's walk), a reused row keeps no text of another question.
    s.sheet->SkipContent = true;
    // With SkipContent set, the texts are not loaded but the ticks are, so row A's stored Volba
    // still gives "A".
    s.sheet->LoadOdpovedi(*first);
    EXPECT_TRUE(static_cast<TkoOdpKlas *>(s.row(0))->Memo()->InnerRichMemo()->toPlainText().trimmed().isEmpty());
    EXPECT_EQ(s.sheet->GetZadanaOdpoved(), QStringLiteral("A"));
    s.sheet->SkipContent = false;

    auto matching = rowsOf(prirRows);
    // Changing the kind replaces the rows: the old choice rows are deleted, not just hidden.
    s.sheet->SetTypOtazky(otPrir);
    s.sheet->LoadOdpovedi(*matching);
    ASSERT_EQ(s.sheet->GetOdpovediCount(), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(qobject_cast<TkoOdpPrir *>(s.row(i))) << "rows of the new kind";
    EXPECT_EQ(s.sheet->findChildren<TkoOdpKlas *>().size(), 0) << "the rows of the old kind are released";
}
