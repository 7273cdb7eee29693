// The message dispatcher and its fallback presenter.
#include "managerTestKit.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTimer>

namespace {

class DispatcherTest : public ::testing::Test
{
protected:
    // koSetMessagePresenter hands back the presenter it replaces; keeping it in m_previous lets
    // TearDown put it back. The recording presenter holds a reference to m_shown, and TearDown
    // swaps it out before the fixture and m_shown are destroyed.
    void SetUp() override { m_previous = koSetMessagePresenter(std::make_unique<RecordingPresenter>(m_shown)); }
    void TearDown() override { koSetMessagePresenter(std::move(m_previous)); }

    QList<ShownMessage> m_shown;
    std::unique_ptr<TkoMessagePresenter> m_previous;
};

} // namespace

TEST_F(DispatcherTest, EventsReceiveEverythingAndGiveTheModalResult)
{
    TkoMessageDispatcher dispatcher;
    QStringList seen;
    dispatcher.OnShowMsgEvent = [&](TkoMessageDispatcher *aSender, const QString &aCaption, const QString &aText) {
        // The sender comparison shows up as "1" in the expected string, which proves the event got
        // the dispatcher itself.
        seen.append(QStringLiteral("%1|%2|%3").arg(aSender == &dispatcher).arg(aCaption, aText));
    };
    dispatcher.OnShowMsgDlgEvent = [&](TkoMessageDispatcher *, const QString &aCaption, const QString &aText,
                                       TkoMsgDlgType aType, TkoMsgDlgButtons aButtons) {
        seen.append(QStringLiteral("%1|%2|%3|%4").arg(aCaption, aText).arg(aType).arg(aButtons.Bits()));
        return mrNo;
    };

    dispatcher.ShowMsg(QStringLiteral("Kolmar"), QStringLiteral("Zpráva"));
    EXPECT_EQ(dispatcher.ShowMsgDlg(QStringLiteral("Dotaz"), QStringLiteral("Smazat?"), mtConfirmation, mbYesNo), mrNo);

    EXPECT_EQ(seen, (QStringList{"1|Kolmar|Zpráva", QStringLiteral("Dotaz|Smazat?|%1|%2").arg(mtConfirmation).arg(mbYesNo.Bits())}));
    // Both events are assigned, so neither call reaches the presenter and nothing is recorded.
    EXPECT_TRUE(m_shown.isEmpty());
}

TEST_F(DispatcherTest, TheDialogFallsBackToThePresenterEvenWhenThePlainMessageEventIsAssigned)
{
    TkoMessageDispatcher dispatcher;
    int plain = 0;
    dispatcher.OnShowMsgEvent = [&](TkoMessageDispatcher *, const QString &, const QString &) { ++plain; };

    // Only the plain-message event is assigned, so the dialog does not route through it. It goes
    // to the presenter, whose recorded answer is mrOk.
    EXPECT_EQ(dispatcher.ShowMsgDlg(QStringLiteral("Chyba"), QStringLiteral("Nelze."), mtError, {mbOK}), mrOk);

    EXPECT_EQ(plain, 0);
    ASSERT_EQ(m_shown.size(), 1);
    EXPECT_EQ(m_shown.at(0).Kind, QStringLiteral("presenter-dlg"));
    EXPECT_EQ(m_shown.at(0).Caption, QStringLiteral("Chyba"));
    EXPECT_EQ(m_shown.at(0).Text, QStringLiteral("Nelze."));
    EXPECT_EQ(m_shown.at(0).Type, mtError);
}

TEST_F(DispatcherTest, TheManagerWithoutDispatcherUsesThePresenter)
{
    // The manager gets no SetMessageDispatcher call, so both calls fall back to the presenter and
    // are recorded in call order.
    TkoModuleManager manager;
    manager.ShowMsg(QStringLiteral("Kolmar"), QStringLiteral("Jen text"));
    EXPECT_EQ(manager.ShowMsgDlg(QStringLiteral("Varování"), QStringLiteral("Dialog"), mtWarning, {mbOK}), mrOk);

    ASSERT_EQ(m_shown.size(), 2);
    EXPECT_EQ(m_shown.at(0).Kind, QStringLiteral("presenter-msg"));
    EXPECT_EQ(m_shown.at(0).Caption, QStringLiteral("Kolmar"));
    EXPECT_EQ(m_shown.at(0).Text, QStringLiteral("Jen text"));
    EXPECT_EQ(m_shown.at(1).Kind, QStringLiteral("presenter-dlg"));
    EXPECT_EQ(m_shown.at(1).Caption, QStringLiteral("Varování"));
    EXPECT_EQ(m_shown.at(1).Type, mtWarning);
}

TEST(DefaultPresenter, ShowsAQtDialogWithTheAskedButtonsAndGivesTheButtonPressed)
{
    TkoQtMessagePresenter presenter;
    // Answers the dialog as a person would: presses "Ne" once it is up.
    Qt::TextFormat format = Qt::AutoText;
    QString title;
    // A zero-delay timer fires from the event loop, which here is the one the modal box runs while
    // ShowMessageDialog waits. By then the box is among the top-level widgets.
    QTimer::singleShot(0, [&] {
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            auto *box = qobject_cast<QMessageBox *>(widget);
            if (!box)
                continue;
            format = box->textFormat();
            title = box->windowTitle();
            for (QAbstractButton *button : box->buttons()) {
                // The expected texts are the localized labels with their mnemonic ampersand, so
                // "&Ne" is the "No" button.
                if (button->text() == QStringLiteral("&Ne"))
                    button->click();
            }
        }
    });
    // Never leaves the test waiting: whatever is still up later is closed.
    QTimer::singleShot(5000, [] {
        // After 5000 ms, any box still open is rejected, so a missing button ends the test instead
        // of hanging it.
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            if (auto *box = qobject_cast<QMessageBox *>(widget))
                box->reject();
        }
    });
    EXPECT_EQ(presenter.ShowMessageDialog(QStringLiteral("Dotaz"), QStringLiteral("<b>Pokračovat?</b>"),
                                          mtConfirmation, mbYesNoCancel),
              mrNo);
    // PlainText means the "<b>" markup in the text is shown literally rather than rendered bold.
    EXPECT_EQ(format, Qt::PlainText);
    EXPECT_EQ(title, QStringLiteral("Dotaz"));
}
