#pragma once

#include "KolmarVisualExport.h"

#include <koMsgDlg.h>

#include <QObject>
#include <QString>

#include <functional>
#include <memory>

// Shows a message to a person. The shells install the system's message dialog as the presenter; tests and
// the administrator's command-script mode install one that answers without a person.
class TkoMessagePresenter
{
public:
    virtual ~TkoMessagePresenter() = default;
    // An information message with its caption and an OK button.
    virtual void ShowMessage(const QString &aCaption, const QString &aText) = 0;
    // A message dialog of that type with those buttons; the code of the button pressed.
    virtual TkoModalResult ShowMessageDialog(const QString &aCaption, const QString &aText, TkoMsgDlgType aType,
                                             TkoMsgDlgButtons aButtons) = 0;
};

// The presenter of a process that has set none: modal QMessageBox dialogs with the text as plain text.
class KOLMARVISUAL_EXPORT TkoQtMessagePresenter : public TkoMessagePresenter
{
public:
    void ShowMessage(const QString &aCaption, const QString &aText) override;
    TkoModalResult ShowMessageDialog(const QString &aCaption, const QString &aText, TkoMsgDlgType aType,
                                     TkoMsgDlgButtons aButtons) override;
};

// The presenter of the process (the Qt one until another is set).
KOLMARVISUAL_EXPORT TkoMessagePresenter &koMessagePresenter();
// Replaces the presenter; none restores the Qt one. Returns the previous presenter.
KOLMARVISUAL_EXPORT std::unique_ptr<TkoMessagePresenter> koSetMessagePresenter(std::unique_ptr<TkoMessagePresenter> aPresenter);

// Routes the framework's messages to the shell's message dialog. Whatever event is unassigned falls back to
// the presenter of the process.
class KOLMARVISUAL_EXPORT TkoMessageDispatcher : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    std::function<void(TkoMessageDispatcher *aSender, const QString &aCaption, const QString &aText)> OnShowMsgEvent;
    std::function<TkoModalResult(TkoMessageDispatcher *aSender, const QString &aCaption, const QString &aText,
                                 TkoMsgDlgType aMsgType, TkoMsgDlgButtons aButtons)>
        OnShowMsgDlgEvent;

    void ShowMsg(const QString &aCaption, const QString &aText);
    TkoModalResult ShowMsgDlg(const QString &aCaption, const QString &aText, TkoMsgDlgType aType,
                              TkoMsgDlgButtons aButtons);
};
