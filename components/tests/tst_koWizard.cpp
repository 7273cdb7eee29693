// The wizard as a person drives it: the route goes through the buttons and keys only, skips pages switched off,
// lets the owner stop or redirect a step, and Cancel during work only asks the work to stop.
#include <koWizard.h>

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>

namespace {

// The button set of both middle pages; the first page has no Back, and the last page has only Back
// and Finish.
constexpr TkoWizardButtons kMiddle = TkoWizardButton::Back | TkoWizardButton::Next | TkoWizardButton::Cancel;

// A dialog holding a wizard of four pages; page 1 has a line edit a person types into.
struct WizardDialog
{
    WizardDialog()
    {
        auto *layout = new QVBoxLayout(&dialog);
        wizard = new TkoWizard(&dialog);
        layout->addWidget(wizard);
        // Page indexes follow the order of AddPage: 0 intro, 1 name, 2 options, 3 result; every
        // test below works with these numbers.
        wizard->AddPage(new QLabel(QStringLiteral("Vítejte")), QStringLiteral("Úvod"), QStringLiteral("Průvodce"),
                        TkoWizardButton::Next | TkoWizardButton::Cancel);
        auto *namePage = new QWidget;
        name = new QLineEdit(namePage);
        (new QVBoxLayout(namePage))->addWidget(name);
        wizard->AddPage(namePage, QStringLiteral("Jméno"), QStringLiteral("Zadejte jméno"), kMiddle);
        wizard->AddPage(new QLabel(QStringLiteral("Volby")), QStringLiteral("Volby"), QStringLiteral("Volby"), kMiddle);
        wizard->AddPage(new QLabel(QStringLiteral("Hotovo")), QStringLiteral("Výsledek"), QStringLiteral("Hotovo"),
                        TkoWizardButton::Back | TkoWizardButton::Finish);
        dialog.resize(600, 400);
        // The dialog is shown and made active so that QApplication::focusWidget() has a widget for
        // the key clicks; without an active window the typed keys would have nowhere to go.
        dialog.show();
        dialog.activateWindow();
        (void)QTest::qWaitForWindowActive(&dialog);
    }

    QDialog dialog;
    TkoWizard *wizard = nullptr;
    QLineEdit *name = nullptr;
};

// A real mouse click on the button the wizard shows for aButton, so the step takes the same path a
// person's click takes.
void click(TkoWizard *aWizard, TkoWizardButton aButton)
{
    QTest::mouseClick(aWizard->Button(aButton), Qt::LeftButton);
}

TEST(koWizard, ButtonsAndKeysWalkTheRouteSkippingPagesSwitchedOff)
{
    WizardDialog w;
    std::vector<int> entered;
    w.wizard->SetEnterHook([&entered](int aPage) { entered.push_back(aPage); });
    // Page 2 is off, so both Next from page 1 and Back from page 3 must pass over it.
    w.wizard->SetPageEnabled(2, false);

    EXPECT_EQ(w.wizard->ActivePage(), 0);
    // The first page's set has no Back, so the button is hidden rather than disabled.
    EXPECT_FALSE(w.wizard->Button(TkoWizardButton::Back)->isVisible());
    // Next is the default button, which is what makes Enter on a page press it.
    EXPECT_TRUE(w.wizard->Button(TkoWizardButton::Next)->isDefault());

    click(w.wizard, TkoWizardButton::Next);
    ASSERT_EQ(w.wizard->ActivePage(), 1);
    // Clicking the line edit gives it focus; keyClicks then goes to whatever has focus, so the
    // typed text proves focus really moved there.
    QTest::mouseClick(w.name, Qt::LeftButton);
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("Novak"));
    EXPECT_EQ(w.name->text(), QStringLiteral("Novak"));
    // Enter presses the page's forward button, which skips the switched-off page.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_EQ(w.wizard->ActivePage(), 3);
    // Page 3 offers only Back and Finish, so Next and Cancel are hidden there.
    EXPECT_TRUE(w.wizard->Button(TkoWizardButton::Finish)->isVisible());
    EXPECT_FALSE(w.wizard->Button(TkoWizardButton::Next)->isVisible());
    EXPECT_FALSE(w.wizard->Button(TkoWizardButton::Cancel)->isVisible());

    // Alt+Z is the back button's mnemonic: the button shows itself pressed for a moment, then clicks.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Z, Qt::AltModifier);
    // The wait allows up to 1000 ms because the mnemonic click comes only after the button's short
    // pressed look.
    EXPECT_TRUE(QTest::qWaitFor([&w] { return w.wizard->ActivePage() == 1; }, 1000));
    // One entry per step: 1 from Next, 3 from Enter, 1 from Alt+Z. No 0 is listed, so setting the
    // hook does not report the page already shown.
    EXPECT_EQ(entered, (std::vector<int>{1, 3, 1}));

    // The route map shows the way and cannot be clicked.
    QListWidget *route = w.wizard->RouteMap();
    // The point is the centre of item 0's rectangle in viewport coordinates, where a click on a
    // clickable list would select the first page.
    QTest::mouseClick(route->viewport(), Qt::LeftButton, {}, route->visualItemRect(route->item(0)).center());
    EXPECT_EQ(w.wizard->ActivePage(), 1);
    // The bold item marks the active page on the route, here item 1 for page 1.
    EXPECT_TRUE(route->item(1)->font().bold());
}

TEST(koWizard, TheOwnerStopsOrRedirectsAStep)
{
    WizardDialog w;
    // The hook returns the page to go to, or -1 to stay. From 0 it turns the proposed 1 into 2;
    // from 1 it stays while the name is empty and otherwise takes the proposal.
    w.wizard->SetNextHook([&w](int aFrom, int aProposed) {
        if (aFrom == 1 && w.name->text().isEmpty())
            return -1;
        return aFrom == 0 ? 2 : aProposed;
    });
    click(w.wizard, TkoWizardButton::Next);
    EXPECT_EQ(w.wizard->ActivePage(), 2);
    // Back from 2 lands on 1, the page before it, not on page 0 where the redirected step started;
    // the hook is only asked for forward steps here.
    click(w.wizard, TkoWizardButton::Back);
    EXPECT_EQ(w.wizard->ActivePage(), 1);
    click(w.wizard, TkoWizardButton::Next);
    EXPECT_EQ(w.wizard->ActivePage(), 1) << "an empty name keeps the page";
    QTest::mouseClick(w.name, Qt::LeftButton);
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("Nova"));
    click(w.wizard, TkoWizardButton::Next);
    EXPECT_EQ(w.wizard->ActivePage(), 2);
}

TEST(koWizard, ClosingTheWindowIsCancelAndAPageWithoutCancelCannotBeLeftSo)
{
    WizardDialog w;
    int asked = 0;
    // Answers no on the first question and yes on every later one, so asked counts how often
    // Cancel reached the owner.
    w.wizard->SetCancelHook([&asked] { return ++asked > 1; });
    w.wizard->SetActivePage(3);
    // Escape and closing the window are both routes to Cancel; on page 3, which has no Cancel,
    // neither of them reaches the hook.
    QTest::keyClick(&w.dialog, Qt::Key_Escape);
    w.dialog.close();
    EXPECT_TRUE(w.dialog.isVisible());
    EXPECT_EQ(asked, 0) << "the last page offers no Storno";

    w.wizard->SetActivePage(1);
    EXPECT_FALSE(w.dialog.close());
    EXPECT_TRUE(w.dialog.isVisible()) << "the owner's question said no";
    EXPECT_TRUE(w.dialog.close()) << "the close that Storno's question allowed is done";
    EXPECT_FALSE(w.dialog.isVisible());
    EXPECT_EQ(asked, 2);
}

TEST(koWizard, FinishAcceptsTheDialogUnlessTheOwnerRefuses)
{
    WizardDialog w;
    int refusals = 1;
    // refusals starts at 1: the first call sees 1 <= 0, which is false, and the second sees 0 <=
    // 0, which is true, so exactly one refusal happens.
    w.wizard->SetFinishHook([&refusals] { return refusals-- <= 0; });
    w.wizard->SetActivePage(3);
    click(w.wizard, TkoWizardButton::Finish);
    // The refused Finish leaves the dialog open on the last page.
    EXPECT_TRUE(w.dialog.isVisible());
    click(w.wizard, TkoWizardButton::Finish);
    EXPECT_FALSE(w.dialog.isVisible());
    EXPECT_EQ(w.dialog.result(), QDialog::Accepted);
}

TEST(koWizard, CancelDuringWorkAsksTheWorkToStopAndCancelLaterCloses)
{
    WizardDialog w;
    bool cancelled = false;
    QObject::connect(w.wizard, &TkoWizard::Cancelled, [&cancelled] { cancelled = true; });
    click(w.wizard, TkoWizardButton::Next);
    // While busy, Next and Back are disabled, so the click below lands on a disabled button and no
    // step is taken.
    w.wizard->SetBusy(true);
    EXPECT_FALSE(w.wizard->Button(TkoWizardButton::Next)->isEnabled());
    EXPECT_FALSE(w.wizard->Button(TkoWizardButton::Back)->isEnabled());
    click(w.wizard, TkoWizardButton::Next);
    EXPECT_EQ(w.wizard->ActivePage(), 1) << "no step while work runs";

    // Escape while busy only raises the request flag; the dialog stays open and Cancelled is not
    // emitted.
    QTest::keyClick(&w.dialog, Qt::Key_Escape);
    EXPECT_TRUE(w.wizard->CancelRequested());
    EXPECT_TRUE(w.dialog.isVisible());
    EXPECT_FALSE(cancelled);

    // The work ends at its next step; the owner reads the request afterwards and closes.
    w.wizard->SetBusy(false);
    // Ending the work leaves the request raised for the owner to read; it is not cleared by
    // SetBusy(false).
    EXPECT_TRUE(w.wizard->CancelRequested());
    // Without work running, Escape now cancels in earnest: Cancelled is emitted and the dialog is
    // rejected.
    QTest::keyClick(&w.dialog, Qt::Key_Escape);
    EXPECT_TRUE(cancelled);
    EXPECT_FALSE(w.dialog.isVisible());
    EXPECT_EQ(w.dialog.result(), QDialog::Rejected);
}

} // namespace
