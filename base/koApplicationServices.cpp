/*
 * Holds the process-wide services pointer, null until the shell sets it. Also defines two message
 * helpers that pass through to it and do nothing while it is unset.
 */
#include "koApplicationServices.h"

TkoApplicationServices *koAppServices = nullptr;

void ShowMsg(const QString &aCaption, const QString &aText)
{
    if (koAppServices)
        koAppServices->ShowMsg(aCaption, aText);
}

TkoModalResult ShowMsgDlg(const QString &aCaption, const QString &aText, TkoMsgDlgType aType,
                          TkoMsgDlgButtons aButtons)
{
    if (!koAppServices)
        return mrNone;
    return koAppServices->ShowMsgDlg(aCaption, aText, aType, aButtons);
}
