/*
 * Tests the button classes: TkoButton's read-only switch, and TkoLinkedButton, which runs its
 * lookup handler for the linked editor on a click or on F12 in that editor and writes the chosen
 * ID back. LookupForm builds a shown, active form holding the editor, the button linked to it and
 * a data source over an empty list, and counts how often that list reports a change. The window
 * has to be active, otherwise the focus checks and key clicks would not reach the editor.
 */
#include "koButtons.h"
#include "koLookupComboBox.h"
#include "koTestServices.h"
#include "koTextEdit.h"

#include <koException.h>

#include <koDataField.h>
#include <koMemTable.h>

#include <QTest>

#include <gtest/gtest.h>

namespace {

// A form with an ID editor, its linked button and the list the lookup picks from.
struct LookupForm
{
    // The button needs both a linked editor and a data source before a lookup runs; the list is
    // left empty because the tests supply the chosen IDs through their handlers.
    LookupForm()
    {
        list.AddFieldDef(QStringLiteral("ID"), FieldType::AutoInc);
        list.CreateDataSet();
        source.SetDataSet(&list);
        editor = new TkoTextEdit(&form);
        button = new TkoLinkedButton(&form);
        button->SetLinkedEditor(editor);
        button->SetDataSource(&source);
        // listReads lets a test see that the list was read again after a lookup.
        QObject::connect(&list, &DataSet::DataSetChanged, [this] { ++listReads; });
        form.show();
        form.activateWindow();
        // A failure here is recorded, but the test goes on.
        if (!QTest::qWaitForWindowActive(&form))
            ADD_FAILURE() << "the form did not become active";
    }

    QWidget form;
    MemTable list;
    DataSource source;
    TkoTextEdit *editor;
    TkoLinkedButton *button;
    int listReads = 0;
};

} // namespace

// Read-only and enabled mirror each other in both directions. The button counts as a field control
// but not as a field editor, and it has a TkoNextControl.
TEST(Button, ReadOnlyIsTheNegationOfEnabled)
{
    TkoButton button(QStringLiteral("Uložit"));
    EXPECT_FALSE(button.GetReadOnly());
    button.SetReadOnly(true);
    EXPECT_FALSE(button.isEnabled());
    button.setEnabled(true);
    EXPECT_FALSE(button.GetReadOnly());
    EXPECT_NE(qobject_cast<IkoFieldControl *>(&button), nullptr);
    EXPECT_EQ(qobject_cast<IkoFieldEditor *>(&button), nullptr);
    EXPECT_NE(TkoNextControl::Of(&button), nullptr);
}

TEST(LinkedButton, TheLookupGetsTheCurrentIDAndPutsTheChosenOneIntoTheEditor)
{
    LookupForm form;
    form.editor->setText(QStringLiteral("4"));
    QVariant asked;
    // The current ID arrives as the editor's text, a QVariant holding the string "4"; the integer
    // 17 chosen here reaches the editor as the text "17".
    form.button->OnEditLookup = [&asked](QObject *, const QVariant &aCurrentID, QVariant &aSelectedID) {
        asked = aCurrentID;
        aSelectedID = 17;
    };

    QTest::mouseClick(form.button, Qt::LeftButton);

    EXPECT_EQ(asked, QVariant(QStringLiteral("4")));
    EXPECT_EQ(form.editor->text(), QStringLiteral("17"));
    EXPECT_TRUE(form.editor->hasFocus());
    EXPECT_GT(form.listReads, 0); // the list was read again: the picked record may be new
}

TEST(LinkedButton, F12InTheEditorRunsTheLookupWhileTheButtonIsEnabled)
{
    LookupForm form;
    int lookups = 0;
    form.button->OnEditLookup = [&lookups](QObject *, const QVariant &, QVariant &aSelectedID) {
        aSelectedID = ++lookups;
    };
    form.editor->setFocus();
    // F12 in the linked editor runs the same lookup; the first call chooses 1.
    QTest::keyClick(form.editor, Qt::Key_F12);
    EXPECT_EQ(lookups, 1);
    EXPECT_EQ(form.editor->text(), QStringLiteral("1"));

    // A read-only button also stops F12, so the counter stays at 1.
    form.button->SetReadOnly(true);
    QTest::keyClick(form.editor, Qt::Key_F12);
    EXPECT_EQ(lookups, 1);

    // Linked to another editor, the first one no longer answers F12.
    form.button->SetReadOnly(false);
    TkoTextEdit other(&form.form);
    // Re-linking moves F12 handling from the old editor to the new one: only the key pressed in
    // other counts.
    form.button->SetLinkedEditor(&other);
    QTest::keyClick(form.editor, Qt::Key_F12);
    EXPECT_EQ(lookups, 1);
    QTest::keyClick(&other, Qt::Key_F12);
    EXPECT_EQ(lookups, 2);
}

TEST(LinkedButton, ALookupThatChoosesNothingLeavesTheEditorAsItWas)
{
    LookupForm form;
    form.editor->setText(QStringLiteral("4"));
    // A handler that leaves aSelectedID invalid means nothing was chosen.
    form.button->OnEditLookup = [](QObject *, const QVariant &, QVariant &) {};
    QTest::mouseClick(form.button, Qt::LeftButton);
    EXPECT_EQ(form.editor->text(), QStringLiteral("4"));

    // Without a data source or an editor there is no lookup at all.
    int lookups = 0;
    form.button->OnEditLookup = [&lookups](QObject *, const QVariant &, QVariant &) { ++lookups; };
    // Without a data source the click does not call the handler.
    form.button->SetDataSource(nullptr);
    QTest::mouseClick(form.button, Qt::LeftButton);
    EXPECT_EQ(lookups, 0);
}

TEST(LinkedButton, AClickHandlerOfItsOwnReplacesTheLookup)
{
    LookupForm form;
    int lookups = 0;
    int clicks = 0;
    form.button->OnEditLookup = [&lookups](QObject *, const QVariant &, QVariant &) { ++lookups; };
    // OnClick takes over the click only; F12 in the editor still goes to OnEditLookup.
    form.button->OnClick = [&clicks](QObject *) { ++clicks; };
    QTest::mouseClick(form.button, Qt::LeftButton);
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(lookups, 0);
    // F12 still runs the lookup.
    QTest::keyClick(form.editor, Qt::Key_F12);
    EXPECT_EQ(lookups, 1);
}

TEST(LinkedButton, WorksWithALookupComboBox)
{
    LookupForm form;
    auto *combo = new TkoLookupComboBox(&form.form);
    form.button->SetLinkedEditor(combo);
    form.button->OnEditLookup = [](QObject *, const QVariant &aCurrentID, QVariant &aSelectedID) {
        // With a lookup combo box the current ID is its EditValue: 1 goes in, the handler returns
        // 2, and 2 becomes the new EditValue.
        aSelectedID = aCurrentID.toInt() + 1;
    };
    combo->SetEditValue(1);
    QTest::keyClick(combo, Qt::Key_F12);
    EXPECT_EQ(combo->EditValue(), QVariant(2));
}

TEST(LinkedButton, AnEditorThatGoesFirstIsForgotten)
{
    auto form = std::make_unique<LookupForm>();
    // Deleting the editor clears the button's link, and a click afterwards must not throw.
    delete form->editor;
    EXPECT_EQ(form->button->LinkedEditor(), nullptr);
    EXPECT_NO_THROW(QTest::mouseClick(form->button, Qt::LeftButton));
}

TEST(LinkedButton, AnErrorOfTheLookupIsShownAndGoesNoFurther)
{
    // The services are installed globally so that the error reaches ShowMsgDlg, where it is
    // recorded.
    TkoTestServices services;
    koAppServices = &services;
    LookupForm form;
    form.editor->setText(QStringLiteral("4"));
    form.button->OnEditLookup = [](QObject *, const QVariant &, QVariant &) {
        throw koException(QString::fromUtf8("Seznam tříd nelze otevřít."));
    };

    EXPECT_NO_THROW(QTest::mouseClick(form.button, Qt::LeftButton));
    EXPECT_NO_THROW(QTest::keyClick(form.editor, Qt::Key_F12));

    // One message for the click and one for F12, both of error type, and the editor keeps its
    // text.
    ASSERT_EQ(services.Messages.size(), 2);
    EXPECT_EQ(services.Messages.first().text, QString::fromUtf8("Seznam tříd nelze otevřít."));
    EXPECT_EQ(services.Messages.first().type, mtError);
    EXPECT_EQ(form.editor->text(), QStringLiteral("4"));
    koAppServices = nullptr;
}
