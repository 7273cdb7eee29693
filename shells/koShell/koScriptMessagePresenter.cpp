#include "koScriptMessagePresenter.h"

#include "koResStrShell.h"

#include <cstdio>

namespace {

struct ButtonInRow
{
    TkoMsgDlgBtn Button;
    TkoModalResult Result;
    const char *Caption;
};

// The button row of the message dialog, in its fixed order.
constexpr ButtonInRow kRow[] = {
    {mbOK, mrOk, "Ok"},           {mbCancel, mrCancel, "Storno"}, {mbYes, mrYes, "Ano"},
    {mbNo, mrNo, "Ne"},           {mbIgnore, mrIgnore, "Ignorovat"}, {mbAbort, mrAbort, "Zrušit"},
    {mbRetry, mrRetry, "Znovu"},  {mbAll, mrAll, "Vše"},        {mbYesToAll, mrYesToAll, "Ano pro vše"},
    {mbNoToAll, mrNoToAll, "Ne pro vše"},
};

const char *kindOf(TkoMsgDlgType aType)
{
    switch (aType) {
    case mtWarning: return "Varování";
    case mtError: return "Chyba";
    case mtInformation: return "Informace";
    case mtConfirmation: return "Dotaz";
    case mtCustom: break;
    }
    return "Zpráva";
}

} // namespace

TkoScriptMessagePresenter::TkoScriptMessagePresenter(std::function<void(const QString &)> aWriter)
    : m_writer(std::move(aWriter))
{
}

void TkoScriptMessagePresenter::Write(const QString &aLine) const
{
    if (m_writer) {
        m_writer(aLine);
        return;
    }
    std::fprintf(stderr, "%s\n", aLine.toUtf8().constData());
    std::fflush(stderr);
}

void TkoScriptMessagePresenter::ShowMessage(const QString &aCaption, const QString &aText)
{
    ShowMessageDialog(aCaption, aText, mtInformation, {mbOK});
}

TkoModalResult TkoScriptMessagePresenter::ShowMessageDialog(const QString &aCaption, const QString &aText,
                                                            TkoMsgDlgType aType, TkoMsgDlgButtons aButtons)
{
    Q_UNUSED(aCaption);
    // One line per message, whatever line breaks the text has.
    QString text = aText;
    text.replace(QLatin1String("\r\n"), QLatin1String(" ")).replace(QLatin1Char('\n'), QLatin1Char(' '));
    Write(QString::fromUtf8(_STR_ScriptMessage).arg(QString::fromUtf8(kindOf(aType)), text));
    const TkoModalResult result = DefaultResult(aButtons);
    const bool question = aButtons.Contains(mbYes) || aButtons.Contains(mbNo) || aButtons.Contains(mbCancel)
                          || aButtons.Contains(mbRetry) || aButtons.Contains(mbAbort) || aButtons.Contains(mbIgnore);
    if (question) {
        for (const ButtonInRow &button : kRow) {
            if (button.Result == result)
                Write(QString::fromUtf8(_STR_ScriptAnswer).arg(QString::fromUtf8(button.Caption)));
        }
    }
    return result;
}

TkoModalResult TkoScriptMessagePresenter::DefaultResult(TkoMsgDlgButtons aButtons)
{
    for (const ButtonInRow &button : kRow) {
        if (aButtons.Contains(button.Button))
            return button.Result;
    }
    return mrNone;
}
