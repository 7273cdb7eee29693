// The two message functions run the real modal dialog; a timer answers it as a person would.
#include "frmShowMessage.h"
#include "koShowMsg.h"

#include <QApplication>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <gtest/gtest.h>

#include <functional>

namespace {

// Walks all top-level widgets, hidden ones included, so an empty result means no TfrmShowMessage
// object exists at all, not merely that none is visible.
QList<TfrmShowMessage *> openDialogs()
{
    QList<TfrmShowMessage *> dialogs;
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (auto *dialog = qobject_cast<TfrmShowMessage *>(widget))
            dialogs.append(dialog);
    }
    return dialogs;
}

// Once the dialog is up, hands it to aAnswer; whatever is still open after five seconds is closed, so no
// test can wait for a person.
void answerWhenShown(std::function<void(TfrmShowMessage &)> aAnswer)
{
    // A zero-delay timer fires only when an event loop runs, here the modal loop the message
    // function starts, so the dialog exists by then. A failed ASSERT only leaves this lambda,
    // which skips aAnswer and leaves the dialog to the five-second timer.
    QTimer::singleShot(0, [aAnswer] {
        const QList<TfrmShowMessage *> dialogs = openDialogs();
        ASSERT_EQ(dialogs.size(), 1);
        ASSERT_TRUE(dialogs.first()->isModal());
        aAnswer(*dialogs.first());
    });
    QTimer::singleShot(5000, [] {
        for (TfrmShowMessage *dialog : openDialogs())
            dialog->close();
    });
}

void pressOnFocus(TfrmShowMessage &aDialog, Qt::Key aKey)
{
    // The key goes to the focused widget, as a real keypress would, so the dialog's own focus and
    // default-button handling decides the result. Without a focus widget the dialog itself
    // receives the key.
    QTest::keyClick(aDialog.focusWidget() ? aDialog.focusWidget() : &aDialog, aKey);
}

} // namespace

// Enter on a Yes/No/Cancel confirmation is expected to give mrCancel. The caption and text read
// from the dialog must match the ones passed in.
TEST(ShowMsgDlg, EnterGivesTheFirstButtonOfTheRow)
{
    QStringList seen;
    answerWhenShown([&](TfrmShowMessage &aDialog) {
        seen.append(aDialog.pnlHeader()->property("HeaderCaption").toString());
        seen.append(aDialog.lblText()->property("text").toString());
        pressOnFocus(aDialog, Qt::Key_Return);
    });
    EXPECT_EQ(koShowMsg::ShowMsgDlg(QStringLiteral("Dotaz"), QStringLiteral("Uložit?"), mtConfirmation, mbYesNoCancel),
              mrCancel);
    EXPECT_EQ(seen, (QStringList{"Dotaz", "Uložit?"}));
    EXPECT_TRUE(openDialogs().isEmpty()) << "the dialog is freed after its run";
}

TEST(ShowMsgDlg, AClickedButtonGivesItsResult)
{
    answerWhenShown([](TfrmShowMessage &aDialog) {
        QTest::mouseClick(aDialog.Button(TfrmShowMessage::btnNe), Qt::LeftButton);
    });
    EXPECT_EQ(koShowMsg::ShowMsgDlg(QStringLiteral("Dotaz"), QStringLiteral("Smazat?"), mtConfirmation, mbYesNo), mrNo);
}

// Both Escape and a plain close() must give mrCancel. The second call passes an empty button set,
// so Cancel comes back even when no button offers it.
TEST(ShowMsgDlg, EscapeAndTheCloseBoxGiveCancel)
{
    answerWhenShown([](TfrmShowMessage &aDialog) { pressOnFocus(aDialog, Qt::Key_Escape); });
    EXPECT_EQ(koShowMsg::ShowMsgDlg(QStringLiteral("K"), QStringLiteral("T"), mtWarning, mbYesNo), mrCancel);

    answerWhenShown([](TfrmShowMessage &aDialog) { aDialog.close(); });
    EXPECT_EQ(koShowMsg::ShowMsgDlg(QStringLiteral("K"), QStringLiteral("T"), mtWarning, {}), mrCancel);
}

TEST(ShowMsg, ShowsInformationWithTheOkButtonAlone)
{
    QStringList buttons;
    answerWhenShown([&](TfrmShowMessage &aDialog) {
        // Only visible buttons are collected, so the list matches what the user sees, and ShowMsg
        // must leave exactly one, captioned "&Ok".
        for (int i = 0; i < TfrmShowMessage::ButtonCount; ++i) {
            if (aDialog.Button(TfrmShowMessage::TButton(i))->isVisible())
                buttons.append(aDialog.Button(TfrmShowMessage::TButton(i))->text());
        }
        pressOnFocus(aDialog, Qt::Key_Return);
    });
    koShowMsg::ShowMsg(QStringLiteral("Kolmar"), QStringLiteral("Hotovo."));
    EXPECT_EQ(buttons, QStringList{"&Ok"});
    EXPECT_TRUE(openDialogs().isEmpty());
}

TEST(ShowMsgDlg, StaysAboveTheActiveWindowWithoutBelongingToIt)
{
    // The main window must be active before the dialog opens, because the dialog's window is
    // expected to be transient for the active window.
    QWidget main;
    main.show();
    main.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&main));
    // QPointer turns null if the widget it holds is destroyed, so the later check never reads a
    // dangling pointer.
    QPointer<QWidget> parentSeen;
    bool transient = false;
    answerWhenShown([&](TfrmShowMessage &aDialog) {
        parentSeen = aDialog.parentWidget();
        // The native window handle is read while the dialog is shown, when it exists. The dialog
        // is expected to have no parent widget, yet to stay above main.
        transient = aDialog.windowHandle()->transientParent() == main.windowHandle();
        pressOnFocus(aDialog, Qt::Key_Return);
    });
    EXPECT_EQ(koShowMsg::ShowMsgDlg(QStringLiteral("K"), QStringLiteral("T"), mtInformation, {mbOK}), mrOk);
    EXPECT_EQ(parentSeen, nullptr);
    EXPECT_TRUE(transient);
}
