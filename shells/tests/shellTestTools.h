#pragma once

#include <koMsgDisp.h>

#include <QString>
#include <QStringList>

class QWidget;

// A text of the tests, written in UTF-8.
inline QString t(const char *aUtf8)
{
    return QString::fromUtf8(aUtf8);
}

// Renders the widget to screenshots/<aName>.png in the test's working folder, to be looked at.
void saveScreenshot(QWidget &aWidget, const QString &aName);

// Notes every message that would be shown and answers OK.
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
