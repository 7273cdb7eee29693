// Behaviour of single editors beyond the shared load and save contract.

#include "koEditorKinds.h"
#include "koTestServices.h"
#include "koTestTables.h"

#include "koButtonEdit.h"
#include "koCheckBox.h"
#include "koCheckComboBox.h"
#include "koColorComboBox.h"
#include "koDateEdit.h"
#include "koHyperLinkEdit.h"
#include "koLookupComboBox.h"
#include "koNumberEdit.h"
#include "koPopupEdit.h"
#include "koSpinEdit.h"
#include "koTextEdit.h"
#include "koTimeEdit.h"

#include <koDataField.h>
#include <koException.h>
#include <koMemTable.h>

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QTest>
#include <QTreeView>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace {

// A record of the detail table with the editor's field; the editor saves into it.
struct Record
{
    // Adds one record holding aValue in the field named aField; with the default argument the
    // field starts as null.
    explicit Record(const QString &aField, const QVariant &aValue = QVariant()) : field(aField)
    {
        table.AddRecord(aField, aValue);
    }
    // Points the editor at the field, opens the record for editing, lets the editor write into it
    // and posts. If SaveData throws, Post is skipped and the table stays in edit state, so tests
    // that expect an error call Cancel on the table afterwards.
    QVariant SavedBy(TkoFieldEditor &aEditor)
    {
        aEditor.SetFieldName(field);
        table.Table()->Edit();
        aEditor.SaveData(table.Table());
        table.Table()->Post();
        return table.Table()->FieldByName(field)->Value();
    }
    // The field name is set before each load, so one editor can be loaded from whichever field the
    // record was built with.
    void LoadInto(TkoFieldEditor &aEditor)
    {
        aEditor.SetFieldName(field);
        aEditor.LoadData(table.Table());
    }

    DetailTable table{TestStore::MemTable};
    QString field;
};

// Focus comes first so the editor handles the keys as it would when typed into. Ctrl+A selects the
// whole text, so Delete empties it rather than removing one character.
void clearByKeys(QWidget *aEditor)
{
    aEditor->setFocus();
    QTest::keyClick(aEditor, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(aEditor, Qt::Key_Delete);
}

} // namespace

// An amount loaded as 250.0 is shown with two decimals and a comma. Once the text is emptied,
// saving gives null rather than zero.
TEST(CurrencyEdit, AnEmptiedEditorSavesNull)
{
    QWidget form;
    TkoCurrencyEdit edit(&form);
    form.show();
    Record record(QStringLiteral("Castka"), 250.0);
    record.LoadInto(edit);
    EXPECT_EQ(edit.text(), QStringLiteral("250,00"));

    clearByKeys(&edit);

    EXPECT_EQ(edit.text(), QString());
    EXPECT_FALSE(record.SavedBy(edit).isValid());
}

// Input may use a comma or a point for decimals and spaces between thousands. The shown form
// groups thousands with a no-break space and shows at least two decimals, but keeps more when
// typed, as in -0,0001.
TEST(CurrencyEdit, TypedAmountsAreReadExactlyAndShownInTheCommonForm)
{
    const struct {
        const char *typed;
        double saved;
        const char *shown;
    } cases[] = {
        {"1234,5", 1234.5, "1\u00a0234,50"},
        {"1 234.56", 1234.56, "1\u00a0234,56"},
        {"-0,0001", -0.0001, "-0,0001"},
        {"0", 0.0, "0,00"},
        {",75", 0.75, "0,75"},
    };
    QWidget form;
    TkoCurrencyEdit edit(&form);
    TkoTextEdit next(&form);
    form.show();
    form.activateWindow();
    // Focus moves only take effect in the active window, and the shown text is reformatted only
    // when focus leaves the editor.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed);
        // keyClicks appends to the current text, so each case starts from an empty editor.
        edit.clear();
        edit.setFocus();
        QTest::keyClicks(&edit, QString::fromUtf8(c.typed));
        next.setFocus(); // leaving the editor shows the amount in the common form
        EXPECT_EQ(edit.text(), QString::fromUtf8(c.shown));
        // A fresh record for each case, so the saved value comes only from this case's typing.
        Record record(QStringLiteral("Castka"));
        EXPECT_DOUBLE_EQ(record.SavedBy(edit).toDouble(), c.saved);
    }
}

// A lone minus sign is no number. Saving throws, and the message quotes the text.
TEST(NumberEdits, TextThatIsNoNumberIsRefusedWithAMessageAndTheRecordKeepsItsValue)
{
    TkoCurrencyEdit currency;
    currency.setText(QStringLiteral("-"));
    Record amount(QStringLiteral("Castka"), 10.0);
    try {
        amount.SavedBy(currency);
        FAIL() << "no error";
    } catch (const koException &e) {
        EXPECT_EQ(e.Message(), QString::fromUtf8("„-“ není číslo."));
    }
    // The failed save left the record in edit state. Cancel drops the edit, and the stored 10.0
    // must still be there.
    amount.table.Table()->Cancel();
    EXPECT_DOUBLE_EQ(amount.table.Table()->FieldByName(QStringLiteral("Castka"))->AsFloat(), 10.0);

    // A lone decimal comma is refused by the calculator editor in the same way.
    TkoCalcEdit calc;
    calc.setText(QStringLiteral(","));
    Record real(QStringLiteral("Realne"));
    EXPECT_THROW(real.SavedBy(calc), koException);

    // The editors let no letters in.
    calc.clear();
    calc.setFocus();
    // Letters are dropped as they are typed, so "1a2,5x" leaves only "12,5".
    QTest::keyClicks(&calc, QStringLiteral("1a2,5x"));
    EXPECT_EQ(calc.text(), QStringLiteral("12,5"));
}

// Hour 25 does not exist, so saving throws, and the message contains the text as typed.
TEST(TimeEdit, ATimeThatDoesNotExistIsRefused)
{
    TkoTimeEdit edit;
    edit.setText(QStringLiteral("25:10:00"));
    Record record(QStringLiteral("Datum"));
    try {
        record.SavedBy(edit);
        FAIL() << "no error";
    } catch (const koException &e) {
        EXPECT_TRUE(e.Message().contains(QStringLiteral("25:10:00")));
    }
    // Short forms are read too: "7:5" is 07:05.
    edit.setText(QStringLiteral("7:5"));
    // Cancel closes the edit left open by the failed save.
    record.table.Table()->Cancel();
    EXPECT_EQ(edit.EditValue().toTime(), QTime(7, 5));
}

// Emptying by select-all and Delete makes both editors' values null, not a default date or zero.
TEST(DateAndSpinEdits, DeleteOverTheWholeTextEmptiesThem)
{
    QWidget form;
    TkoDateEdit date(&form);
    TkoSpinEdit spin(&form);
    form.show();
    date.SetEditValue(QDate(2023, 9, 1));
    spin.SetEditValue(12);

    clearByKeys(&date);
    clearByKeys(&spin);

    EXPECT_FALSE(date.EditValue().isValid());
    EXPECT_FALSE(spin.EditValue().isValid());

    // Stepping up from empty starts at today and at zero; typing works from empty.
    QTest::keyClick(&date, Qt::Key_Up);
    EXPECT_EQ(date.EditValue().toDate(), QDate::currentDate());
    QTest::keyClick(&spin, Qt::Key_Up);
    EXPECT_EQ(spin.EditValue(), QVariant(0));
    clearByKeys(&spin);
    QTest::keyClicks(&spin, QStringLiteral("42"));
    EXPECT_EQ(spin.EditValue(), QVariant(42));
}

// A date-time value keeps its time only while the date is unchanged. Setting a new date leaves a
// plain QDate, not a date-time at midnight.
TEST(DateEdit, ChangingTheDateDropsTheKeptTime)
{
    TkoDateEdit date;
    date.SetEditValue(QDateTime(QDate(2024, 2, 29), QTime(10, 30)));
    EXPECT_EQ(date.EditValue(), QVariant(QDateTime(QDate(2024, 2, 29), QTime(10, 30))));
    date.setDate(QDate(2024, 3, 1));
    EXPECT_EQ(date.EditValue(), QVariant(QDate(2024, 3, 1)));
}

// The range 1 to 10 limits only stepping and typing. A stored 25 is kept as it is, and null stays
// null.
TEST(SpinEdit, AStoredValueOutsideTheRangeIsShownAsItIs)
{
    TkoSpinEdit spin;
    spin.SetValueRange(1, 10);
    spin.SetEditValue(25);
    EXPECT_EQ(spin.EditValue(), QVariant(25));
    spin.SetEditValue(QVariant());
    EXPECT_FALSE(spin.EditValue().isValid());
}

TEST(LookupComboBox, TheDropDownHasSeveralColumnsNoHeaderAndCzechOrder)
{
    LookupLists lists;
    QWidget form;
    form.resize(300, 200);
    // MakeEditor builds the editor of the named kind, with its lists taken from lists.
    auto *combo = static_cast<TkoLookupComboBox *>(MakeEditor(lists, QStringLiteral("LookupComboBox"), &form));
    combo->setGeometry(10, 10, 120, 24);
    form.show();

    combo->showPopup();
    QTreeView *view = combo->ListView();
    ASSERT_TRUE(view->isVisible());
    EXPECT_TRUE(view->isHeaderHidden());
    QStringList names;
    for (int row = 0; row < view->model()->rowCount(); ++row)
        names.append(view->model()->index(row, 1).data().toString());
    EXPECT_EQ(names, QStringList({"Alfa", "Beta", "Cecil", QString::fromUtf8("Čáp"), "Dub"}));
    int shownColumns = 0;
    for (int column = 0; column < view->model()->columnCount(); ++column)
        shownColumns += view->isColumnHidden(column) ? 0 : 1;
    EXPECT_EQ(shownColumns, 2);
    // The header's first visual position shows model column 1. Only two of the model's columns are
    // visible.
    EXPECT_EQ(view->header()->logicalIndex(0), 1); // Nazev first, then Zkratka

    // A click picks the record under it.
    const QRect row = view->visualRect(view->model()->index(3, 1));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, row.center());
    EXPECT_FALSE(view->isVisible());
    EXPECT_EQ(combo->EditValue(), QVariant(3));
    EXPECT_EQ(combo->DisplayText(), QString::fromUtf8("Čáp"));
}

// Reached by Tab, the first Alt+Down opens the list, and the arrows and Enter pick from it.
TEST(LookupComboBox, TheFirstAltDownOpensTheListReachedByTab)
{
    LookupLists lists;
    QWidget form;
    form.resize(300, 200);
    auto *before = new QLineEdit(&form);
    before->setGeometry(10, 10, 120, 24);
    auto *combo = static_cast<TkoLookupComboBox *>(MakeEditor(lists, QStringLiteral("LookupComboBox"), &form));
    combo->setGeometry(10, 40, 120, 24);
    form.show();
    // Clicks and focus moves need the window to be on screen.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    QTest::mouseClick(before, Qt::LeftButton);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), combo);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down, Qt::AltModifier);
    ASSERT_TRUE(combo->ListView()->isVisible());
    // With the list open, Down moves through it and Return picks the current row and closes the
    // list. Any picked row gives a valid value.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_FALSE(combo->ListView()->isVisible());
    EXPECT_TRUE(combo->EditValue().isValid());
}

// Esc closes an open list and does nothing else: the window's own Esc command (a form's "Storno") is not run.
TEST(LookupComboBox, EscInTheOpenListClosesOnlyTheList)
{
    LookupLists lists;
    QWidget form;
    form.resize(300, 200);
    // An Esc shortcut on the form stands in for a form's own cancel command. The counter shows
    // whether it ran.
    int cancelled = 0;
    auto *cancel = new QAction(&form);
    cancel->setShortcut(QKeySequence(Qt::Key_Escape));
    QObject::connect(cancel, &QAction::triggered, [&] { ++cancelled; });
    form.addAction(cancel);
    auto *combo = static_cast<TkoLookupComboBox *>(MakeEditor(lists, QStringLiteral("LookupComboBox"), &form));
    combo->setGeometry(10, 40, 120, 24);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    QTest::mouseClick(combo, Qt::LeftButton);
    ASSERT_TRUE(combo->ListView()->isVisible());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_FALSE(combo->ListView()->isVisible());
    EXPECT_EQ(cancelled, 0);
    // Closed, Esc is the window's again.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_EQ(cancelled, 1);
}

// Loading 2 shows "Beta". After Delete the combo is empty and saves -1, not null.
TEST(LookupComboBox, LeftEmptyItSavesMinusOne)
{
    LookupLists lists;
    QWidget form;
    auto *combo = static_cast<TkoLookupComboBox *>(MakeEditor(lists, QStringLiteral("LookupComboBox"), &form));
    form.show();
    Record record(QStringLiteral("Cislo"), 2);
    record.LoadInto(*combo);
    EXPECT_EQ(combo->DisplayText(), QStringLiteral("Beta"));

    combo->setFocus();
    QTest::keyClick(combo, Qt::Key_Delete);

    EXPECT_EQ(combo->DisplayText(), QString());
    EXPECT_EQ(record.SavedBy(*combo), QVariant(-1));
}

TEST(LookupComboBox, ARecordAddedToTheListIsShownAfterTheListIsReread)
{
    LookupLists lists;
    QWidget form;
    auto *combo = static_cast<TkoLookupComboBox *>(MakeEditor(lists, QStringLiteral("LookupComboBox"), &form));
    // The value 6 is kept even while no list record matches it, so nothing is shown.
    combo->SetEditValue(6);
    EXPECT_EQ(combo->DisplayText(), QString());

    // After the list table posts the new record, the display text finds it without the editor
    // being loaded again.
    lists.numbers->Append();
    lists.numbers->FieldByName(QStringLiteral("Nazev"))->SetAsString(QStringLiteral("Eben"));
    lists.numbers->Post();

    EXPECT_EQ(combo->DisplayText(), QStringLiteral("Eben"));
    EXPECT_EQ(combo->EditValue(), QVariant(6));
}

// While read-only, showPopup opens nothing, and neither Down nor Delete changes the value 2.
TEST(LookupComboBox, ReadOnlyKeepsTheValue)
{
    LookupLists lists;
    QWidget form;
    auto *combo = static_cast<TkoLookupComboBox *>(MakeEditor(lists, QStringLiteral("LookupComboBox"), &form));
    form.show();
    combo->SetEditValue(2);
    combo->SetReadOnly(true);
    combo->setFocus();
    combo->showPopup();
    EXPECT_FALSE(combo->ListView()->isVisible());
    QTest::keyClick(combo, Qt::Key_Down);
    QTest::keyClick(combo, Qt::Key_Delete);
    EXPECT_EQ(combo->EditValue(), QVariant(2));
}

TEST(CheckComboBox, ItemsAreRefilledBeforeLoadingAndUncheckingAllSavesEmpty)
{
    LookupLists lists;
    QWidget form;
    form.resize(300, 300);
    auto *combo = static_cast<TkoCheckComboBox *>(MakeEditor(lists, QStringLiteral("CheckComboBox"), &form));
    combo->setGeometry(10, 10, 200, 24);
    form.show();
    // The field holds the keys of the checked items, separated by semicolons. Here "3;7" checks
    // items 0 and 2.
    Record record(QStringLiteral("Text"), QStringLiteral("3;7"));
    record.LoadInto(*combo);
    // The items are refilled before each load, so a second load still gives three items.
    record.LoadInto(*combo); // loading again does not double the items
    ASSERT_EQ(combo->count(), 3);
    EXPECT_TRUE(combo->ItemChecked(0));
    EXPECT_FALSE(combo->ItemChecked(1));
    EXPECT_TRUE(combo->ItemChecked(2));

    // Clicks in the open list toggle items and leave it open.
    combo->showPopup();
    QAbstractItemView *view = combo->view();
    ASSERT_TRUE(view->isVisible());
    // The clicks on rows 0, 2 and 1 uncheck items 0 and 2 and check item 1. That leaves only item
    // 1 checked, whose text is "Matematika" and whose key "5" is what gets saved.
    for (int row : {0, 2, 1}) {
        const QRect rect = view->visualRect(view->model()->index(row, 0));
        QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, rect.center());
    }
    EXPECT_TRUE(view->isVisible());
    EXPECT_EQ(combo->CheckedText(), QStringLiteral("Matematika"));
    combo->hidePopup();
    EXPECT_EQ(record.SavedBy(*combo), QVariant(QStringLiteral("5")));

    // With no item checked, the save gives null rather than an empty string.
    combo->SetItemChecked(1, false);
    EXPECT_FALSE(record.SavedBy(*combo).isValid());
}

TEST(ColorComboBox, AChosenColourReplacesATextThatNamedNone)
{
    QWidget form;
    TkoColorComboBox combo(&form);
    // "modrá" is not a colour the combo knows, so loading leaves it at clDefault.
    Record record(QStringLiteral("Text"), QStringLiteral("modrá"));
    record.LoadInto(combo);
    EXPECT_EQ(combo.Color(), clDefault);

    const int red = combo.findData(QVariant(clRed));
    ASSERT_GE(red, 0);
    combo.setCurrentIndex(red);
    // QComboBox emits activated only on user interaction, so setCurrentIndex alone does not send
    // it. The test emits it to act as the user's pick, and the pick is saved by its name "clRed".
    emit combo.activated(red);

    EXPECT_EQ(record.SavedBy(combo), QVariant(QStringLiteral("clRed")));
}

TEST(HyperLinkEdit, OpensOnlyWebAndMailLinks)
{
    TkoTestServices services;
    // Warnings go through koAppServices, so the test services collect them in Messages. The
    // replaced opener records each URL instead of launching anything.
    koAppServices = &services;
    QList<QUrl> opened;
    TkoHyperLinkEdit::SetUrlOpener([&opened](const QUrl &aUrl) {
        opened.append(aUrl);
        return true;
    });
    const struct {
        const char *text;
        const char *opened; // null: refused
    } cases[] = {
        {"https://www.skola.cz/rozvrh", "https://www.skola.cz/rozvrh"},
        {"http://skola.cz", "http://skola.cz"},
        {"www.skola.cz", "http://www.skola.cz"},
        {"mailto:reditel@skola.cz", "mailto:reditel@skola.cz"},
        {"reditel@skola.cz", "mailto:reditel@skola.cz"},
        {"HTTPS://SKOLA.CZ", "https://skola.cz"},
        {"file:///etc/passwd", nullptr},
        {"javascript:alert(1)", nullptr},
        {"ftp://skola.cz/soubor", nullptr},
        {"smb://server/sdileni", nullptr},
        {"/usr/bin/xterm", nullptr},
        {"http://", nullptr},
    };
    TkoHyperLinkEdit edit;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        opened.clear();
        services.Messages.clear();
        edit.setText(QString::fromUtf8(c.text));
        const bool result = edit.OpenLink();
        if (c.opened) {
            EXPECT_TRUE(result);
            ASSERT_EQ(opened.size(), 1);
            EXPECT_EQ(opened.first().toString(), QString::fromUtf8(c.opened));
            EXPECT_TRUE(services.Messages.isEmpty());
        } else {
            EXPECT_FALSE(result);
            EXPECT_TRUE(opened.isEmpty());
            // A refused link shows exactly one warning, which quotes the text as entered.
            ASSERT_EQ(services.Messages.size(), 1);
            EXPECT_TRUE(services.Messages.first().text.contains(QString::fromUtf8(c.text)));
            EXPECT_EQ(services.Messages.first().type, mtWarning);
        }
    }
    // Ctrl+click opens, a plain click edits.
    edit.setText(QStringLiteral("www.skola.cz"));
    opened.clear();
    // A plain click only places the cursor for editing. Only Ctrl+click opens the link.
    QTest::mouseClick(&edit, Qt::LeftButton);
    EXPECT_TRUE(opened.isEmpty());
    QTest::mouseClick(&edit, Qt::LeftButton, Qt::ControlModifier);
    EXPECT_EQ(opened.size(), 1);
    // Both hooks are global, so they are reset for the tests that follow.
    TkoHyperLinkEdit::SetUrlOpener(nullptr);
    koAppServices = nullptr;
}

TEST(ButtonEdit, F12ClicksTheFirstButtonUnlessReadOnly)
{
    TkoButtonEdit edit;
    QList<int> clicks;
    QObject::connect(&edit, &TkoButtonEdit::ButtonClick, [&clicks](int aIndex) { clicks.append(aIndex); });
    edit.AddButton(QIcon(), QStringLiteral("Vybrat"));
    edit.AddButton(QIcon(), QStringLiteral("Smazat"));
    // F12 clicks button 0. Triggering the action of button 1 reports index 1 through the same
    // signal.
    QTest::keyClick(&edit, Qt::Key_F12);
    EXPECT_EQ(clicks, QList<int>({0}));
    edit.Buttons().at(1)->trigger();
    EXPECT_EQ(clicks, QList<int>({0, 1}));
    // While read-only, F12 is ignored, so no third click is recorded.
    edit.SetReadOnly(true);
    QTest::keyClick(&edit, Qt::Key_F12);
    EXPECT_EQ(clicks.size(), 2);
}

TEST(PopupEdit, HostsATreeToPickFrom)
{
    QWidget form;
    form.resize(400, 300);
    TkoPopupEdit edit(&form);
    edit.setGeometry(10, 10, 250, 24);
    auto *tree = new QTreeWidget;
    tree->setHeaderHidden(true);
    auto *unit = new QTreeWidgetItem(tree, {QString::fromUtf8("Zlomky")});
    auto *chapter = new QTreeWidgetItem(unit, {QString::fromUtf8("Sčítání zlomků")});
    tree->expandAll();
    // The edit hosts the tree in its popup. What a pick does is decided by the connection below,
    // not by the edit.
    edit.SetPopupControl(tree);
    // The host decides what a pick means.
    QObject::connect(tree, &QTreeWidget::itemActivated, &edit, [&edit](QTreeWidgetItem *aItem) {
        edit.setText(aItem->text(0));
        edit.ClosePopup();
    });
    int showing = 0;
    QObject::connect(&edit, &TkoPopupEdit::PopupShowing, [&showing] { ++showing; });
    form.show();

    edit.setFocus();
    // Alt+Down opens the popup and emits PopupShowing once. The popup window is at least as wide
    // as the edit.
    QTest::keyClick(&edit, Qt::Key_Down, Qt::AltModifier);
    ASSERT_TRUE(edit.IsPopupVisible());
    EXPECT_EQ(showing, 1);
    EXPECT_GE(tree->window()->width(), edit.width());
    // Emitting itemActivated directly stands in for a pick. The handler copies the item's text and
    // closes the popup.
    emit tree->itemActivated(chapter, 0);
    EXPECT_FALSE(edit.IsPopupVisible());
    EXPECT_EQ(edit.text(), QString::fromUtf8("Sčítání zlomků"));

    edit.ShowPopup();
    // Esc in the hosted tree closes the popup.
    QTest::keyClick(tree, Qt::Key_Escape);
    EXPECT_FALSE(edit.IsPopupVisible());

    // While read-only, ShowPopup opens nothing.
    edit.SetReadOnly(true);
    edit.ShowPopup();
    EXPECT_FALSE(edit.IsPopupVisible());
}

TEST(ReadOnly, NoEditorKindTakesInputWhileReadOnly)
{
    LookupLists lists;
    QWidget form;
    form.resize(400, 400);
    // Runs for every kind that EditorKinds lists. Each must implement IkoFieldControl and have a
    // ReadOnly property, so that read-only can be set by property too.
    for (const EditorKind &kind : EditorKinds(lists)) {
        SCOPED_TRACE(kind.name.toStdString());
        QWidget *widget = kind.make(&form);
        widget->setGeometry(10, 10, 200, 60);
        widget->show();
        form.show();
        auto *control = qobject_cast<IkoFieldControl *>(widget);
        auto *editor = qobject_cast<TkoFieldEditor *>(widget);
        ASSERT_NE(control, nullptr);
        EXPECT_FALSE(control->GetReadOnly());
        EXPECT_TRUE(widget->property("ReadOnly").isValid());

        control->SetReadOnly(true);
        EXPECT_TRUE(control->GetReadOnly());
        EXPECT_TRUE(widget->property("ReadOnly").toBool());
        const QVariant before = editor->EditValue();
        widget->setFocus();
        // Typing, arrow, Space, Delete and a click near the top-left corner cover the ways each
        // kind takes input.
        QTest::keyClicks(widget, QStringLiteral("12"));
        QTest::keyClick(widget, Qt::Key_Down);
        QTest::keyClick(widget, Qt::Key_Space);
        QTest::keyClick(widget, Qt::Key_Delete);
        QTest::mouseClick(widget, Qt::LeftButton, Qt::NoModifier, QPoint(8, 8));
        // If the click opened a popup, it is closed so that it does not catch the next kind's
        // input.
        if (QWidget *popup = QApplication::activePopupWidget())
            popup->close();
        EXPECT_EQ(editor->EditValue(), before);

        control->SetReadOnly(false);
        EXPECT_FALSE(control->GetReadOnly());
        // Each widget is deleted so that only the next kind sits on the form.
        delete widget;
    }
}

TEST(CheckBox, ReadOnlyIsSwitchedOnlyWhileReadOnlyAutoSet)
{
    TkoCheckBox box(QStringLiteral("Aktivní"));
    // With ReadOnlyAutoSet off, SetReadOnly is ignored, and the click still checks the box.
    box.ReadOnlyAutoSet = false;
    box.SetReadOnly(true);
    EXPECT_FALSE(box.GetReadOnly());
    box.click();
    EXPECT_TRUE(box.isChecked());

    box.ReadOnlyAutoSet = true;
    // The box was left checked by the first click. While read-only, the click does not uncheck it.
    box.SetReadOnly(true);
    box.click();
    EXPECT_TRUE(box.isChecked());
}
