// The shells route every message to the message dialog, and a presenter set later (tests, command-script
// mode) answers without it.
#include "frmTextProgressUnit.h"
#include "koMessageDialogPresenter.h"

#include <frmShowMessage.h>
#include <koModuleManager.h>
#include <koMsgDisp.h>

#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

namespace {

// Collects the message dialogs currently visible among the top-level widgets. A dialog that was
// closed or hidden is left out, so an empty list after the answer means the dialog went away.
QList<TfrmShowMessage *> openDialogs()
{
    QList<TfrmShowMessage *> dialogs;
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (auto *dialog = qobject_cast<TfrmShowMessage *>(widget); dialog && dialog->isVisible())
            dialogs.append(dialog);
    }
    return dialogs;
}

// What the dialog showed when it came up.
struct Seen
{
    QString Caption;
    QString Text;
    // Texts of the visible buttons only, in the order of the TButton values, such as "&Ano", "&Ne"
    // for a Yes/No question.
    QStringList Buttons;
};

// Once the dialog is up, notes what it shows and presses aKey where the focus is; anything still open after
// five seconds is closed, so the test never waits for a person.
void answerWith(Qt::Key aKey, Seen &aSeen)
{
    // The zero-delay timer fires from the event loop that the blocking show call runs. By then the
    // dialog is on screen and the call under test has not yet returned.
    QTimer::singleShot(0, [aKey, &aSeen] {
        const QList<TfrmShowMessage *> dialogs = openDialogs();
        // A failed assertion only leaves this lambda. No key is pressed, and the five-second timer
        // below closes the dialog.
        ASSERT_EQ(dialogs.size(), 1);
        TfrmShowMessage *dialog = dialogs.first();
        aSeen.Caption = dialog->pnlHeader()->property("HeaderCaption").toString();
        aSeen.Text = dialog->lblText()->property("text").toString();
        for (int i = 0; i < TfrmShowMessage::ButtonCount; ++i) {
            if (dialog->Button(TfrmShowMessage::TButton(i))->isVisible())
                aSeen.Buttons.append(dialog->Button(TfrmShowMessage::TButton(i))->text());
        }
        // The key goes to the widget holding the focus, or to the dialog itself when no widget has
        // it.
        QTest::keyClick(dialog->focusWidget() ? dialog->focusWidget() : dialog, aKey);
    });
    QTimer::singleShot(5000, [] {
        for (TfrmShowMessage *dialog : openDialogs())
            dialog->close();
    });
}

class MessageRouting : public ::testing::Test
{
protected:
    // Installs the dialog presenter for each test and keeps whatever was installed before.
    // TearDown puts that back, so a presenter swapped in by one test never reaches the next.
    void SetUp() override { m_previous = koUseMessageDialog(); }
    void TearDown() override { koSetMessagePresenter(std::move(m_previous)); }

    std::unique_ptr<TkoMessagePresenter> m_previous;
};

// Answers as the command-script mode does: never shows anything.
class AnsweringPresenter : public TkoMessagePresenter
{
public:
    QStringList Shown;
    void ShowMessage(const QString &aCaption, const QString &aText) override { Shown.append(aCaption + u'|' + aText); }
    TkoModalResult ShowMessageDialog(const QString &aCaption, const QString &aText, TkoMsgDlgType,
                                     TkoMsgDlgButtons) override
    {
        Shown.append(aCaption + u'|' + aText);
        // Every question is answered Yes whatever its type and buttons, which tells this answer
        // apart from one given through the dialog.
        return mrYes;
    }
};

} // namespace

TEST_F(MessageRouting, TheDispatcherWithoutHandlersShowsTheMessageDialog)
{
    TkoMessageDispatcher dispatcher;
    Seen seen;
    answerWith(Qt::Key_N, seen);
    // Pressing N on the Yes/No dialog gives mrNo, and the angle brackets in the text come back
    // from the label unchanged.
    EXPECT_EQ(dispatcher.ShowMsgDlg(QStringLiteral("Smazat"), QStringLiteral("Smazat <vybrané> záznamy?"), mtConfirmation,
                                    mbYesNo),
              mrNo);
    EXPECT_EQ(seen.Caption, QStringLiteral("Smazat"));
    EXPECT_EQ(seen.Text, QStringLiteral("Smazat <vybrané> záznamy?"));
    EXPECT_EQ(seen.Buttons, (QStringList{"&Ano", "&Ne"}));
    EXPECT_TRUE(openDialogs().isEmpty());
}

TEST_F(MessageRouting, TheManagersPlainMessageIsTheDialogWithOk)
{
    TkoModuleManager manager;
    Seen seen;
    // A plain message shows a dialog whose only button is Ok, answered here with Return.
    answerWith(Qt::Key_Return, seen);
    manager.ShowMsg(QStringLiteral("Kolmar - Admin"), QStringLiteral("Modul byl nainstalován."));
    EXPECT_EQ(seen.Caption, QStringLiteral("Kolmar - Admin"));
    EXPECT_EQ(seen.Buttons, QStringList{"&Ok"});

    TkoMessageDispatcher dispatcher;
    // With a dispatcher set, the manager's question still ends in the dialog, and Escape on an
    // Ok-only dialog yields mrCancel.
    manager.SetMessageDispatcher(&dispatcher);
    Seen error;
    answerWith(Qt::Key_Escape, error);
    EXPECT_EQ(manager.ShowMsgDlg(QStringLiteral("Chyba"), QStringLiteral("Nelze."), mtError, {mbOK}), mrCancel);
    EXPECT_EQ(error.Text, QStringLiteral("Nelze."));
}

TEST_F(MessageRouting, APresenterSetLaterAnswersWithoutTheDialog)
{
    auto answering = std::make_unique<AnsweringPresenter>();
    AnsweringPresenter *presenter = answering.get();
    // The returned dialog presenter is put back at the end of the test, before TearDown restores
    // the one saved in SetUp.
    auto dialogPresenter = koSetMessagePresenter(std::move(answering));

    TkoMessageDispatcher dispatcher;
    EXPECT_EQ(dispatcher.ShowMsgDlg(QStringLiteral("Dotaz"), QStringLiteral("Pokračovat?"), mtConfirmation, mbYesNo),
              mrYes);
    dispatcher.ShowMsg(QStringLiteral("Kolmar"), QStringLiteral("Hotovo."));
    // Both the question and the plain message reach the presenter in call order, each as
    // caption|text.
    EXPECT_EQ(presenter->Shown, (QStringList{"Dotaz|Pokračovat?", "Kolmar|Hotovo."}));
    EXPECT_TRUE(openDialogs().isEmpty());
    koSetMessagePresenter(std::move(dialogPresenter));
}

TEST_F(MessageRouting, TheWaitWindowStepsAsideWhileAMessageShowsAndComesBackAfterIt)
{
    ShowTextProgress(QStringLiteral("Instalace modulu koVyuka"));
    ASSERT_NE(frmTextProgress(), nullptr);
    ASSERT_TRUE(frmTextProgress()->isVisible());
    bool waitShownMeanwhile = true;
    bool covered = true;
    // Runs inside the message's own event loop, the only moment at which the wait window's state
    // during the message can be observed.
    QTimer::singleShot(0, [&] {
        const QList<TfrmShowMessage *> dialogs = openDialogs();
        ASSERT_EQ(dialogs.size(), 1);
        TfrmShowMessage *dialog = dialogs.first();
        waitShownMeanwhile = frmTextProgress() && frmTextProgress()->isVisible();
        // A window above the message that overlaps its button row would take the click.
        covered = waitShownMeanwhile && frmTextProgress()->frameGeometry().intersects(dialog->frameGeometry());
        QTest::mouseClick(dialog->Button(TfrmShowMessage::btnOk), Qt::LeftButton);
    });
    QTimer::singleShot(5000, [] {
        for (TfrmShowMessage *dialog : openDialogs())
            dialog->close();
    });
    TkoMessageDispatcher dispatcher;
    dispatcher.ShowMsg(QStringLiteral("Kolmar - Admin"), QStringLiteral("Převod vložených objektů nelze provést."));
    // Both flags start true and stay so if the callback never ran, so these checks also fail when
    // no dialog appeared.
    EXPECT_FALSE(waitShownMeanwhile);
    EXPECT_FALSE(covered);
    ASSERT_NE(frmTextProgress(), nullptr);
    EXPECT_TRUE(frmTextProgress()->isVisible()) << "the operation goes on: its wait window comes back";
    CloseTextProgress();
}
