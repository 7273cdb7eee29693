/*
 * Turns the message dialogs of the command-script mode into log lines. Each message is flattened
 * to one line and written through the given writer, or through koWriteScriptLog when none is
 * given. Each question is answered by DefaultResult with the first button of kRow that the caller
 * offered. That answer is logged by its caption, so kRow supplies both the choice and the word
 * shown for it.
 */
#include "koScriptMessagePresenter.h"

#include "koResStrShell.h"

#include <QFile>
#include <QString>

#include <cstdio>

namespace {

// Ties a dialog button flag to the modal result it gives and to the caption written into the log
// for that answer.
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

// mtCustom, and any type not listed, falls through to the generic "Zpráva".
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

void koWriteScriptLog(const QString &aLine)
{
    // The newline is added here, so each call yields exactly one line, whether it goes to the file
    // or to standard error.
    const QByteArray line = aLine.toUtf8() + '\n';
    const QString fileName = qEnvironmentVariable("KOLMAR_SCRIPT_LOG");
    if (!fileName.isEmpty()) {
        QFile log(fileName);
        // The file counts as written only when opening, writing all bytes and flushing all
        // succeed; anything less falls through to standard error.
        if (log.open(QIODevice::WriteOnly | QIODevice::Append) && log.write(line) == line.size() && log.flush())
            return;
        // Nothing of the report is lost: the line goes where it goes without a log file.
    }
    std::fwrite(line.constData(), 1, size_t(line.size()), stderr);
    std::fflush(stderr);
}

void TkoScriptMessagePresenter::Write(const QString &aLine) const
{
    // A default-constructed, empty writer sends the line to koWriteScriptLog.
    if (m_writer)
        m_writer(aLine);
    else
        koWriteScriptLog(aLine);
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
    // "\r\n" is replaced first; replacing '\n' alone first would leave a stray '\r' in the line.
    text.replace(QLatin1String("\r\n"), QLatin1String(" ")).replace(QLatin1Char('\n'), QLatin1Char(' '));
    Write(QString::fromUtf8(_STR_ScriptMessage).arg(QString::fromUtf8(kindOf(aType)), text));
    // With {mbYes, mbNo}, Yes comes before No in kRow, so the answer is mrYes.
    const TkoModalResult result = DefaultResult(aButtons);
    // A message whose buttons are only OK, All, Yes to all or No to all logs no answer line, since
    // nothing was asked.
    const bool question = aButtons.Contains(mbYes) || aButtons.Contains(mbNo) || aButtons.Contains(mbCancel)
                          || aButtons.Contains(mbRetry) || aButtons.Contains(mbAbort) || aButtons.Contains(mbIgnore);
    if (question) {
        // Each result appears once in kRow, so exactly one answer line is written.
        for (const ButtonInRow &button : kRow) {
            if (button.Result == result)
                Write(QString::fromUtf8(_STR_ScriptAnswer).arg(QString::fromUtf8(button.Caption)));
        }
    }
    return result;
}

TkoModalResult TkoScriptMessagePresenter::DefaultResult(TkoMsgDlgButtons aButtons)
{
    // The order of kRow, not the order of the flags, decides: {mbNo, mbCancel} gives mrCancel,
    // because Storno precedes Ne in the row.
    for (const ButtonInRow &button : kRow) {
        if (aButtons.Contains(button.Button))
            return button.Result;
    }
    // An empty button set gives mrNone.
    return mrNone;
}
