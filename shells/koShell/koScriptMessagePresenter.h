#pragma once

#include "koShellExport.h"

#include <koMsgDisp.h>

#include <functional>

class QString;

// Writes one line of the command script's log: appended to the file the environment variable KOLMAR_SCRIPT_LOG
// names (made when missing), otherwise, or when that file can't be written, to standard error. Qt's own messages
// and the program's diagnostic lines go to standard error in any case, so a log file holds the script's report
// only.
KOSHELL_EXPORT void koWriteScriptLog(const QString &aLine);

// The presenter of the administrator's command-script mode: nobody is there to read a dialog, so every
// message becomes one line of the log (koWriteScriptLog unless given another writer) and every question is
// answered with the button the message dialog would have as its default: the first of its button row.
class KOSHELL_EXPORT TkoScriptMessagePresenter : public TkoMessagePresenter
{
public:
    // Writes one line; none writes to the script's log.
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
