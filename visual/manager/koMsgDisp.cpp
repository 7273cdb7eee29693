/*
 * Shows framework messages through one replaceable presenter for the whole process, which by
 * default builds a modal QMessageBox. TkoMessageDispatcher first tries its own assigned callbacks
 * and otherwise forwards to whatever presenter koMessagePresenter returns at that moment.
 * koSetMessagePresenter swaps that presenter and hands the old one back to the caller. The Qt
 * presenter adds one button per requested flag in table order and maps the clicked button back to
 * a modal result.
 */
#include "koMsgDisp.h"

#include "koResStrVisual.h"

#include <QAbstractButton>
#include <QApplication>
#include <QHash>
#include <QMessageBox>
#include <QPushButton>

namespace {

// A function-local static, so the default presenter is built on first use; the slot owns the
// current presenter until the process ends.
std::unique_ptr<TkoMessagePresenter> &presenterSlot()
{
    static std::unique_ptr<TkoMessagePresenter> presenter = std::make_unique<TkoQtMessagePresenter>();
    return presenter;
}

// mtCustom, and any value not listed, gets no icon.
QMessageBox::Icon iconOf(TkoMsgDlgType aType)
{
    switch (aType) {
    case mtWarning: return QMessageBox::Warning;
    case mtError: return QMessageBox::Critical;
    case mtInformation: return QMessageBox::Information;
    case mtConfirmation: return QMessageBox::Question;
    case mtCustom: break;
    }
    return QMessageBox::NoIcon;
}

// One row per dialog button: the flag that asks for it, its UTF-8 caption, the role Qt uses to
// place it, and the result returned when it is clicked.
struct ButtonMap
{
    TkoMsgDlgBtn Button;
    const char *Caption;
    QMessageBox::ButtonRole Role;
    TkoModalResult Result;
};

// In the order the classic dialog lays them out; mbHelp has no button.
constexpr ButtonMap kButtons[] = {
    {mbYes, _STR_BtnYes, QMessageBox::YesRole, mrYes},
    {mbNo, _STR_BtnNo, QMessageBox::NoRole, mrNo},
    {mbOK, _STR_BtnOK, QMessageBox::AcceptRole, mrOk},
    {mbCancel, _STR_BtnCancel, QMessageBox::RejectRole, mrCancel},
    {mbAbort, _STR_BtnAbort, QMessageBox::RejectRole, mrAbort},
    {mbRetry, _STR_BtnRetry, QMessageBox::AcceptRole, mrRetry},
    {mbIgnore, _STR_BtnIgnore, QMessageBox::AcceptRole, mrIgnore},
    {mbAll, _STR_BtnAll, QMessageBox::YesRole, mrAll},
    {mbNoToAll, _STR_BtnNoToAll, QMessageBox::NoRole, mrNoToAll},
    {mbYesToAll, _STR_BtnYesToAll, QMessageBox::YesRole, mrYesToAll},
};

} // namespace

// The result is dropped, since only OK can be pressed.
void TkoQtMessagePresenter::ShowMessage(const QString &aCaption, const QString &aText)
{
    ShowMessageDialog(aCaption, aText, mtInformation, {mbOK});
}

TkoModalResult TkoQtMessagePresenter::ShowMessageDialog(const QString &aCaption, const QString &aText,
                                                        TkoMsgDlgType aType, TkoMsgDlgButtons aButtons)
{
    // An empty caption falls back to the application's display name.
    const QString title = aCaption.isEmpty() ? QApplication::applicationDisplayName() : aCaption;
    QMessageBox box(iconOf(aType), title, aText, QMessageBox::NoButton, QApplication::activeWindow());
    // A message holding "<" or a file name is never read as markup.
    box.setTextFormat(Qt::PlainText);
    // Keyed by the button object that addButton returns, so clickedButton can be turned back into
    // a result.
    QHash<QAbstractButton *, TkoModalResult> results;
    for (const ButtonMap &map : kButtons) {
        // Buttons follow the table, not the set: asking for {mbCancel, mbNo, mbYes} adds Yes, No,
        // Cancel in that order.
        if (aButtons.Contains(map.Button))
            results.insert(box.addButton(QString::fromUtf8(map.Caption), map.Role), map.Result);
    }
    // An empty set, or one holding only mbHelp, still gets a single OK button that gives mrOk.
    if (results.isEmpty())
        results.insert(box.addButton(QString::fromUtf8(_STR_BtnOK), QMessageBox::AcceptRole), mrOk);
    box.exec();
    // Closing the window without a button gives what Esc gives: Cancel.
    return results.value(box.clickedButton(), mrCancel);
}

TkoMessagePresenter &koMessagePresenter()
{
    return *presenterSlot();
}

std::unique_ptr<TkoMessagePresenter> koSetMessagePresenter(std::unique_ptr<TkoMessagePresenter> aPresenter)
{
    if (!aPresenter)
        aPresenter = std::make_unique<TkoQtMessagePresenter>();
    // After the swap aPresenter holds the previous presenter; a reference taken from
    // koMessagePresenter before the call stays valid only while the caller keeps that returned
    // pointer.
    std::swap(presenterSlot(), aPresenter);
    return aPresenter;
}

void TkoMessageDispatcher::ShowMsg(const QString &aCaption, const QString &aText)
{
    // An assigned callback replaces the presenter entirely; it is not also shown.
    if (OnShowMsgEvent) {
        OnShowMsgEvent(this, aCaption, aText);
        return;
    }
    koMessagePresenter().ShowMessage(aCaption, aText);
}

TkoModalResult TkoMessageDispatcher::ShowMsgDlg(const QString &aCaption, const QString &aText, TkoMsgDlgType aType,
                                                TkoMsgDlgButtons aButtons)
{
    // Same rule as ShowMsg: the callback's result is returned as the modal result.
    if (OnShowMsgDlgEvent)
        return OnShowMsgDlgEvent(this, aCaption, aText, aType, aButtons);
    return koMessagePresenter().ShowMessageDialog(aCaption, aText, aType, aButtons);
}
