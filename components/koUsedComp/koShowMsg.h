#pragma once

#include "koUsedCompExport.h"

#include <koMsgDlg.h>

#include <QString>

// The two functions behind every message the shells show. Each call makes a fresh dialog with no owner,
// runs it modally and frees it. Without a widget application (a program run without a display) the
// message is written to the log instead and the result is what closing the dialog gives, Cancel.
//
// Tests and the administrator's script mode never reach these: they answer through the replaceable
// message presenter, whose default in the shells calls them.
namespace koShowMsg {

// An information message with the "&Ok" button alone.
KOUSEDCOMP_EXPORT void ShowMsg(const QString &aCaption, const QString &aText);
// A message of that kind with those buttons: the code of the button pressed; 2 (Cancel) for Esc and the
// close box.
KOUSEDCOMP_EXPORT TkoModalResult ShowMsgDlg(const QString &aCaption, const QString &aText, TkoMsgDlgType aType,
                                             TkoMsgDlgButtons aButtons);

} // namespace koShowMsg
