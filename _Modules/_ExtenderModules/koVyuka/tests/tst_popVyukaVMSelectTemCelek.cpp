/*
 * Tests the unit picker TpopVyukaVMSelectTemCelek against a four-unit tree with known contents,
 * written by VyukaPicker's SetUp after the module is installed. SetSelectForVMTyp chooses the
 * mode: 1 counts examples, 2 counts test questions, 0 shows which texts and files each unit has.
 * The tests check the columns, counts and bold rows of each mode and the modal choice by double
 * click, Return, the no-unit button and Cancel. They also check that the picker moves back inside
 * the screen and that it works as the drop-down of TkoPopupEditTemCelek. Screenshots are saved
 * only on the SQLite run.
 */
#include "koVyukaTestFixture.h"

#include "popVyukaVMSelectTemCelek.h"

#include <koApplicationServices.h>
#include <koDBTreeList.h>
#include <koDataField.h>
#include <koDataSet.h>
#include <koDataSource.h>
#include <koPanel.h>
#include <koVyukaCompPopupTemCelek.h>

#include <QApplication>
#include <QDir>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QVBoxLayout>

namespace {

// Units: Algebra (text, 3 open questions) > Rovnice (a file only, 2 test questions); Biologie (nothing) >
// Čeleď (texts never saved, 1 test question).
struct Units
{
    // IDs returned by insert in SetUp.
    int algebra, rovnice, biologie, celed;
};

} // namespace

class VyukaPicker : public VyukaTest
{
protected:
    // Stops early when the base SetUp skipped or failed, so no rows are written.
    void SetUp() override
    {
        VyukaTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_TRUE(InstallAll());
        // Baseline for a unit with no texts and no files; each unit copies it and overrides single
        // keys.
        const QVariantMap empty{{"UcebniTextIsEmpty", true}, {"DPZapisIsEmpty", true}, {"DPProStudentyIsEmpty", true},
                                {"DPProUciteleIsEmpty", true}, {"PocetFiles", 0}};
        QVariantMap algebra = empty;
        // Inserting a map replaces the keys it shares, so Algebra counts as having a text.
        algebra.insert({{"Nazev", QStringLiteral("Algebra")}, {"ParentID", -1}, {"UcebniTextIsEmpty", false}});
        units.algebra = insert("sznTemCelky", algebra);
        QVariantMap rovnice = empty;
        rovnice.insert({{"Nazev", QStringLiteral("Rovnice")}, {"ParentID", units.algebra}, {"PocetFiles", 1}});
        units.rovnice = insert("sznTemCelky", rovnice);
        QVariantMap biologie = empty;
        biologie.insert({{"Nazev", QStringLiteral("Biologie")}, {"ParentID", -1}});
        units.biologie = insert("sznTemCelky", biologie);
        // Čeleď gets none of the flags, like a unit whose texts were never saved; mode 0 still
        // shows "False" for it.
        units.celed = insert("sznTemCelky", {{"Nazev", QStringLiteral("Čeleď kočkovitých")}, {"ParentID", units.biologie}});
        for (int i = 0; i < 3; ++i)
            insert("sznPriklady", {{"TemCelekID", units.algebra}, {"CustID", i + 1}});
        for (int i = 0; i < 2; ++i)
            insert("sznOtazky", {{"TemCelekID", units.rovnice}, {"TypOtazky", 0}});
        insert("sznOtazky", {{"TemCelekID", units.celed}, {"TypOtazky", 4}});
    }

    // The picker's data set row of a unit.
    static int rowOf(TpopVyukaVMSelectTemCelek &aPicker, int aID)
    {
        // Linear search over the loaded data set; -1 when the unit is not loaded.
        DataSet *rows = aPicker.srcVMTemCelky->GetDataSet();
        const int id = rows->FieldIndex(QStringLiteral("ID"));
        for (int row = 0; row < rows->RecordCount(); ++row)
            if (rows->ValueAt(row, id).toInt() == aID)
                return row;
        return -1;
    }

    static QStringList visibleCaptions(TpopVyukaVMSelectTemCelek &aPicker)
    {
        QStringList captions;
        for (int column : aPicker.twTemCelky->VisibleColumns())
            captions << aPicker.twTemCelky->Column(column).caption;
        return captions;
    }

    // A double click as the desktop delivers it: press, release, double click, release.
    static void doubleClick(QWidget *aWidget, const QPoint &aPos)
    {
        // mouseClick sends the press and the first release before the double-click event.
        QTest::mouseClick(aWidget, Qt::LeftButton, {}, aPos);
        QMouseEvent event(QEvent::MouseButtonDblClick, aPos, aWidget->mapToGlobal(aPos), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(aWidget, &event);
        QTest::mouseRelease(aWidget, Qt::LeftButton, {}, aPos);
    }

    static void screenshot(QWidget *aWindow, const QString &aName)
    {
        // Relative to the working directory of the test run.
        QDir().mkpath(QStringLiteral("screenshots"));
        aWindow->grab().save(QStringLiteral("screenshots/%1.png").arg(aName));
    }

    Units units{};
};

// A unit is bold in modes 1 and 2 when its count is above 0, and in mode 0 when it has a text or a
// file.
TEST_P(VyukaPicker, CountsPerModeAndBoldUnits)
{
    TpopVyukaVMSelectTemCelek picker;
    struct Expected
    {
        int unit;
        QString count; // the count column's text; empty in mode 0
        bool bold;
    };
    struct ModeCase
    {
        int mode;
        QStringList captions;
        QList<Expected> rows;
    };
    const QList<ModeCase> cases{
        {1, {"Název tem. celku", "Otázek"},
         {{units.algebra, "3", true}, {units.rovnice, "0", false}, {units.biologie, "0", false}, {units.celed, "0", false}}},
        {2, {"Název tem. celku", "Otázek"},
         {{units.algebra, "0", false}, {units.rovnice, "2", true}, {units.biologie, "0", false}, {units.celed, "1", true}}},
        {0, {"Název tem. celku", "Text", "Zápis", "Studenty", "Učitele", "Poč. soub."},
         {{units.algebra, {}, true}, {units.rovnice, {}, true}, {units.biologie, {}, false}, {units.celed, {}, false}}},
    };
    for (const ModeCase &c : cases) {
        SCOPED_TRACE(c.mode);
        picker.SetSelectForVMTyp(c.mode);
        EXPECT_EQ(visibleCaptions(picker), c.captions);
        // The no-unit button is shown only in mode 0.
        EXPECT_EQ(picker.btnSelectNone->isHidden(), c.mode != 0);
        for (const Expected &e : c.rows) {
            const int row = rowOf(picker, e.unit);
            ASSERT_GE(row, 0);
            if (!e.count.isEmpty()) {
                // The count is read from the column whose index equals the mode, 1 or 2.
                EXPECT_EQ(picker.twTemCelky->DisplayText(row, c.mode), e.count);
            }
            EXPECT_EQ(picker.IsRowBold(row), e.bold) << e.unit;
        }
    }
    // Mode 0 shows whether each text is there.
    const int text = picker.twTemCelky->ColumnIndex(QStringLiteral("colTemCelkyUcebniTextIsEmpty"));
    // The column shows whether the text is there, the opposite of the stored IsEmpty flag.
    // Biologie's true flag and Čeleď's null flag both show "False".
    EXPECT_EQ(picker.twTemCelky->DisplayText(rowOf(picker, units.algebra), text), QStringLiteral("True"));
    EXPECT_EQ(picker.twTemCelky->DisplayText(rowOf(picker, units.biologie), text), QStringLiteral("False"));
    EXPECT_EQ(picker.twTemCelky->DisplayText(rowOf(picker, units.celed), text), QStringLiteral("False"));

    // Mode 5 is none of 0, 1 or 2 and leaves the picker with no data set.
    picker.SetSelectForVMTyp(5);
    EXPECT_EQ(picker.srcVMTemCelky->GetDataSet(), nullptr) << "any other mode loads nothing";
}

TEST_P(VyukaPicker, ModalChoiceByDoubleClickEnterAndNoUnit)
{
    TpopVyukaVMSelectTemCelek picker;
    picker.SetSelectForVMTyp(2);
    // open() shows the dialog and returns at once, so the test can drive it.
    picker.open();
    ASSERT_TRUE(picker.isVisible());
    picker.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&picker));
    EXPECT_TRUE(picker.twTemCelky->hasFocus());
    EXPECT_TRUE(picker.btnOk->isDefault());
    picker.twTemCelky->expandAll();
    if (GetParam() == TestEngine::Sqlite)
        screenshot(&picker, QStringLiteral("vyber_tem_celku_testove_otazky"));

    // FocusNode takes a data set row, found through rowOf.
    picker.twTemCelky->FocusNode(rowOf(picker, units.celed));
    const QRect cell = picker.twTemCelky->visualRect(picker.twTemCelky->currentIndex());
    // A double click on the focused unit accepts and closes the dialog.
    doubleClick(picker.twTemCelky->viewport(), cell.center());
    EXPECT_EQ(picker.result(), QDialog::Accepted);
    EXPECT_EQ(picker.SelectedID(), units.celed);
    EXPECT_FALSE(picker.isVisible());

    // The same picker is reused in another mode, so each open must use the current mode and row.
    picker.SetSelectForVMTyp(0);
    picker.open();
    picker.twTemCelky->FocusNode(rowOf(picker, units.rovnice));
    QTest::keyClick(picker.twTemCelky, Qt::Key_Return);
    EXPECT_EQ(picker.SelectedID(), units.rovnice);

    picker.open();
    picker.twTemCelky->expandAll();
    if (GetParam() == TestEngine::Sqlite)
        screenshot(&picker, QStringLiteral("vyber_tem_celku_text"));
    ASSERT_TRUE(picker.btnSelectNone->isVisible());
    // The no-unit button accepts with SelectedID -1.
    QTest::mouseClick(picker.btnSelectNone, Qt::LeftButton);
    EXPECT_EQ(picker.result(), QDialog::Accepted);
    EXPECT_EQ(picker.SelectedID(), -1);

    picker.open();
    QTest::mouseClick(picker.btnCancel, Qt::LeftButton);
    EXPECT_EQ(picker.result(), QDialog::Rejected);
}

TEST_P(VyukaPicker, ShownNearTheScreenEdgeMovesBackInside)
{
    TpopVyukaVMSelectTemCelek picker;
    picker.SetSelectForVMTyp(1);
    const QRect screen = picker.screen()->geometry();
    // Places the window so that, unmoved, it would reach past the screen's bottom-right corner.
    picker.move(screen.right() - 40, screen.bottom() - 20);
    picker.open();
    EXPECT_LE(picker.frameGeometry().right(), screen.right());
    // The picker must end at least 50 pixels above the screen's bottom edge.
    EXPECT_LE(picker.frameGeometry().bottom(), screen.bottom() - 50);
    picker.reject();
}

TEST_P(VyukaPicker, DropDownOfTheUnitEdit)
{
    // The lookup feeds the edit's text, so SetCurrentID can show "Biologie".
    const auto units = koAppServices->TableOpen(vyuka(), QStringLiteral("koVyuka"), QStringLiteral("sznTemCelky"));
    DataSource lookup;
    lookup.SetDataSet(units.get());
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *edit = new TkoPopupEditTemCelek(&window);
    layout->addWidget(edit);
    layout->addStretch(1);
    window.resize(420, 300);
    edit->SetTemCelkyLookup(&lookup);
    TpopVyukaVMSelectTemCelek picker;
    // Mode 0 for the drop-down; the picker's own window stays hidden.
    picker.UseAsDropDown(edit, 0);
    window.show();
    // this-> is needed because the local units data set hides the member.
    edit->SetCurrentID(this->units.biologie);
    EXPECT_EQ(edit->text(), QStringLiteral("Biologie"));

    QTest::keyClick(edit, Qt::Key_F4);
    ASSERT_TRUE(edit->IsPopupVisible());
    EXPECT_EQ(picker.SelectForVMTyp(), 0);
    EXPECT_EQ(picker.twTemCelky->FocusedNode(), rowOf(picker, this->units.biologie)) << "the edit's unit is focused";
    picker.twTemCelky->expandAll();
    if (GetParam() == TestEngine::Sqlite)
        screenshot(picker.koPanel1->window(), QStringLiteral("vyber_tem_celku_rozbaleny"));

    picker.twTemCelky->FocusNode(rowOf(picker, this->units.rovnice));
    // Return picks the unit, closes the drop-down and sets the edit's ID and text.
    QTest::keyClick(picker.twTemCelky, Qt::Key_Return);
    EXPECT_FALSE(edit->IsPopupVisible());
    EXPECT_EQ(edit->CurrentID(), this->units.rovnice);
    EXPECT_EQ(edit->text(), QStringLiteral("Rovnice"));
    EXPECT_FALSE(picker.isVisible()) << "the picker's window is never shown for the drop-down";

    // "Nevybírat tematický celek" from the drop-down clears the unit.
    QTest::keyClick(edit, Qt::Key_F4);
    ASSERT_TRUE(edit->IsPopupVisible());
    // The no-unit button in the drop-down clears the edit to -1 and closes the drop-down.
    QTest::mouseClick(picker.btnSelectNone, Qt::LeftButton);
    EXPECT_EQ(edit->CurrentID(), -1);
    EXPECT_FALSE(edit->IsPopupVisible());
}

TEST_P(VyukaPicker, EditAndPickerMayGoInEitherOrder)
{
    for (const bool editFirst : {true, false}) {
        auto edit = std::make_unique<TkoPopupEditTemCelek>();
        auto picker = std::make_unique<TpopVyukaVMSelectTemCelek>();
        picker->UseAsDropDown(edit.get(), 2);
        // The drop-down is opened and closed once so that the link between the two is in use
        // before either is destroyed.
        QTest::keyClick(edit.get(), Qt::Key_F4);
        edit->ClosePopup();
        if (editFirst) {
            // With the edit gone, the picker must still take a mode change and be destroyed.
            edit.reset();
            picker->SetSelectForVMTyp(1);
            picker.reset();
        } else {
            picker.reset();
            // With the picker gone, F4 must not open a drop-down.
            QTest::keyClick(edit.get(), Qt::Key_F4);
            EXPECT_FALSE(edit->IsPopupVisible()) << "no picker, no drop-down";
            edit.reset();
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Engines, VyukaPicker, ::testing::Values(TestEngine::Sqlite, TestEngine::Postgres),
                         [](const ::testing::TestParamInfo<TestEngine> &aInfo) { return testEngineName(aInfo.param); });
