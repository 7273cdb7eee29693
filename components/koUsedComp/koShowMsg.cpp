/*
 * ShowMsg is ShowMsgDlg with an information message and only the OK button. ShowMsgDlg first
 * checks that the application is a QApplication; if not, it logs the caption and text with the
 * windowless format and returns mrCancel. Otherwise it makes a parentless dialog and makes the
 * active window's native window its transient parent. It lays the dialog out on the active
 * window's screen and runs it modally.
 */
#include "koShowMsg.h"

#include "frmShowMessage.h"
#include "koResStrUsedComp.h"

#include <QApplication>
#include <QWindow>
#include <QtDebug>

#include <memory>

namespace koShowMsg {

void ShowMsg(const QString &aCaption, const QString &aText)
{
    ShowMsgDlg(aCaption, aText, mtInformation, {mbOK});
}

TkoModalResult ShowMsgDlg(const QString &aCaption, const QString &aText, TkoMsgDlgType aType,
                          TkoMsgDlgButtons aButtons)
{
    if (!qobject_cast<QApplication *>(QCoreApplication::instance())) {
        qWarning().noquote() << QString::fromUtf8(_STR_MsgWithoutWindows).arg(aCaption, aText);
        return mrCancel;
    }
    QWidget *active = QApplication::activeWindow();
    // The unique_ptr deletes the dialog when the function returns, after the modal run has ended.
    const auto dialog = std::make_unique<TfrmShowMessage>();
    // Not owned by the active window, but kept above it by the window manager.
    if (active && active->windowHandle()) {
        // winId creates the native window, so windowHandle is not null when the transient parent
        // is set.
        dialog->winId();
        dialog->windowHandle()->setTransientParent(active->windowHandle());
        dialog->SetScreen(active->screen());
    }
    return dialog->ShowMsg(aCaption, aText, aType, aButtons);
}

} // namespace koShowMsg
