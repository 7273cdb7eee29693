/*
 * Tests the helper that keeps a chosen control placed under another one. Each control's
 * koNextControl() names the control below it, and moving or resizing the upper control moves that
 * one, which in turn moves its own next control down the chain. The tests check the derived
 * positions, the spacing and same-top options, switching the helper off, the refusal of cycles,
 * forgetting a deleted control, and placement across parents.
 */
#include "koButtons.h"
#include "koMemo.h"
#include "koNextCtrl.h"
#include "koTextEdit.h"

#include <QWidget>

#include <gtest/gtest.h>

namespace {

// A column of three controls as a detail panel stacks them: a text editor, a memo under it and a button under
// that.
struct Column
{
    // The memo and the button start at y 0. Linking places the memo at 10 + 22 + 2 = 34 with the
    // name's x, and the button at 34 + 60 + 2 = 96.
    Column()
    {
        panel.resize(400, 600);
        name = new TkoTextEdit(&panel);
        name->setGeometry(10, 10, 200, 22);
        memo = new TkoMemo(&panel);
        memo->setGeometry(10, 0, 200, 60);
        button = new TkoButton(QStringLiteral("Uložit"), &panel);
        button->setGeometry(10, 0, 80, 25);
        name->koNextControl()->SetNextControl(memo);
        memo->koNextControl()->SetNextControl(button);
        panel.show();
    }

    QWidget panel;
    TkoTextEdit *name;
    TkoMemo *memo;
    TkoButton *button;
};

} // namespace

TEST(NextControl, ControlsStackUnderEachOtherAtOnce)
{
    Column column;
    EXPECT_EQ(column.memo->y(), 10 + 22 + 2);
    EXPECT_EQ(column.button->y(), 34 + 60 + 2);
    EXPECT_EQ(column.memo->x(), 10);
    EXPECT_EQ(TkoNextControl::Of(column.name), column.name->koNextControl());
    EXPECT_EQ(column.name->koNextControl()->objectName(), QStringLiteral("koNextControl"));
}

TEST(NextControl, GrowingOrMovingAControlMovesTheOnesBelow)
{
    Column column;
    column.memo->resize(200, 160);
    EXPECT_EQ(column.button->y(), 34 + 160 + 2);

    column.name->move(10, 50);
    EXPECT_EQ(column.memo->y(), 50 + 22 + 2);
    // Moving the name carries the whole chain: the memo goes to 50 + 22 + 2 = 74 and the button to
    // 74 + 160 + 2 = 236.
    EXPECT_EQ(column.button->y(), 74 + 160 + 2);

    column.name->resize(200, 40);
    EXPECT_EQ(column.button->y(), 50 + 40 + 2 + 160 + 2);
}

TEST(NextControl, SpaceSameTopAndActive)
{
    Column column;
    column.name->koNextControl()->SetNextControlSpace(10);
    EXPECT_EQ(column.memo->y(), 10 + 22 + 10);
    EXPECT_EQ(column.button->y(), 42 + 60 + 2);

    column.memo->koNextControl()->SetNextControlSameTop(true);
    // With same top the button lines up with the memo's top, 42, plus the 2 space, instead of
    // going below the memo's bottom.
    EXPECT_EQ(column.button->y(), 42 + 2);

    column.name->koNextControl()->SetActive(false);
    column.name->resize(200, 100);
    // While inactive, the helper ignores the resize. Switching it back on places the memo at once:
    // 10 + 100 + 10 = 120.
    EXPECT_EQ(column.memo->y(), 42);
    column.name->koNextControl()->SetActive(true);
    EXPECT_EQ(column.memo->y(), 10 + 100 + 10);
}

TEST(NextControl, CyclesAreRefused)
{
    Column column;
    // Direct cycle, self link and a longer cycle through the chain.
    column.button->koNextControl()->SetNextControl(column.name);
    // A refused link keeps the previous next control, which here is none.
    EXPECT_EQ(column.button->koNextControl()->NextControl(), nullptr);
    column.memo->koNextControl()->SetNextControl(column.name);
    EXPECT_EQ(column.memo->koNextControl()->NextControl(), column.button);
    column.name->koNextControl()->SetNextControl(column.name);
    EXPECT_EQ(column.name->koNextControl()->NextControl(), column.memo);

    // Two controls linked to each other: the second link is refused.
    TkoTextEdit a(&column.panel);
    TkoTextEdit b(&column.panel);
    a.koNextControl()->SetNextControl(&b);
    b.koNextControl()->SetNextControl(&a);
    EXPECT_EQ(a.koNextControl()->NextControl(), &b);
    EXPECT_EQ(b.koNextControl()->NextControl(), nullptr);

    // Growing still ends.
    column.name->resize(200, 30);
    // The chain name, memo, button still holds and is walked once: 10 + 30 + 2 = 42, then 42 + 60
    // + 2 = 104.
    EXPECT_EQ(column.button->y(), 10 + 30 + 2 + 60 + 2);
}

TEST(NextControl, ANextControlThatGoesIsForgotten)
{
    Column column;
    delete column.memo;
    // Deleting the memo clears the link, so the next resize has nothing to move.
    EXPECT_EQ(column.name->koNextControl()->NextControl(), nullptr);
    EXPECT_NO_THROW(column.name->resize(200, 50));
}

TEST(NextControl, AControlOnAnotherParentIsPlacedUnderTheOwnersEdge)
{
    QWidget form;
    form.resize(400, 400);
    QWidget *left = new QWidget(&form);
    left->setGeometry(0, 100, 200, 300);
    TkoTextEdit *edit = new TkoTextEdit(left);
    edit->setGeometry(5, 20, 100, 22);
    TkoButton *button = new TkoButton(QStringLiteral("OK"), &form);
    form.show();
    edit->koNextControl()->SetNextControl(button);
    // The edit's bottom is mapped into the button's parent: 100 + 20 + 22 = 142, and the 2 space
    // gives 144.
    EXPECT_EQ(button->y(), 100 + 20 + 22 + 2);
}
