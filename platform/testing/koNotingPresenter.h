#pragma once

#include <koMsgDisp.h>

#include <QStringList>

// Notes the text of every message that would be shown and answers OK, so that nothing waits for a person.
class NotingPresenter : public TkoMessagePresenter
{
public:
    explicit NotingPresenter(QStringList &aShown) : m_shown(aShown) {}
    void ShowMessage(const QString &, const QString &aText) override { m_shown.append(aText); }
    TkoModalResult ShowMessageDialog(const QString &, const QString &aText, TkoMsgDlgType, TkoMsgDlgButtons) override
    {
        m_shown.append(aText);
        return mrOk;
    }

private:
    QStringList &m_shown;
};
