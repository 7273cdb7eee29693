#pragma once

#include "koShellExport.h"

#include <koMsgDisp.h>

#include <memory>

// The presenter of koAdmin and koKlient: every message of the framework (the module manager, the message
// dispatcher's unanswered events, the error handler) ends in the system's message dialog.
class KOSHELL_EXPORT TkoMessageDialogPresenter : public TkoMessagePresenter
{
public:
    void ShowMessage(const QString &aCaption, const QString &aText) override;
    TkoModalResult ShowMessageDialog(const QString &aCaption, const QString &aText, TkoMsgDlgType aType,
                                     TkoMsgDlgButtons aButtons) override;
};

// Makes the message dialog the presenter of the process; the shells call it first thing. The command-script
// mode and tests replace it afterwards with a presenter that answers without a person. The previous one.
KOSHELL_EXPORT std::unique_ptr<TkoMessagePresenter> koUseMessageDialog();
