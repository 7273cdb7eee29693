#pragma once

#include "koShellExport.h"

#include <koMsgDisp.h>

#include <functional>

// The presenter of the administrator's command-script mode: nobody is there to read a dialog, so every
// message becomes one line of the log (standard error unless given another writer) and every question is
// answered with the button the message dialog would have as its default: the first of its button row.
class KOSHELL_EXPORT TkoScriptMessagePresenter : public TkoMessagePresenter
{
public:
    // Writes one line; none writes to standard error.
    explicit TkoScriptMessagePresenter(std::function<void(const QString &aLine)> aWriter = {});

    void ShowMessage(const QString &aCaption, const QString &aText) override;
    TkoModalResult ShowMessageDialog(const QString &aCaption, const QString &aText, TkoMsgDlgType aType,
                                     TkoMsgDlgButtons aButtons) override;

    // The result of the default button of a message dialog with those buttons; mrNone without any.
    static TkoModalResult DefaultResult(TkoMsgDlgButtons aButtons);

private:
    void Write(const QString &aLine) const;

    std::function<void(const QString &aLine)> m_writer;
};
