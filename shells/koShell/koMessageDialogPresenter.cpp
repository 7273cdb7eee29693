/*
 * Sends the framework's messages to the system message dialog through koShowMsg, holding a
 * TkoWaitWindowsAside for as long as each dialog is shown. koUseMessageDialog installs a fresh
 * presenter and hands back the one it replaced.
 */
#include "koMessageDialogPresenter.h"

#include "frmTextProgressUnit.h"

#include <koShowMsg.h>

void TkoMessageDialogPresenter::ShowMessage(const QString &aCaption, const QString &aText)
{
    const TkoWaitWindowsAside aside;
    koShowMsg::ShowMsg(aCaption, aText);
}

TkoModalResult TkoMessageDialogPresenter::ShowMessageDialog(const QString &aCaption, const QString &aText,
                                                            TkoMsgDlgType aType, TkoMsgDlgButtons aButtons)
{
    const TkoWaitWindowsAside aside;
    return koShowMsg::ShowMsgDlg(aCaption, aText, aType, aButtons);
}

std::unique_ptr<TkoMessagePresenter> koUseMessageDialog()
{
    return koSetMessagePresenter(std::make_unique<TkoMessageDialogPresenter>());
}
