// A program of the shells' tests: the shells' application object with event handlers that throw. It writes
// every message the guard showed to standard output, one a line, and ends normally when no exception
// reached the event loop.
#include <koShellApplication.h>

#include <koException.h>
#include <koMsgDisp.h>

#include <QPushButton>
#include <QTimer>

#include <cstdio>
#include <stdexcept>

namespace {

class PrintingPresenter : public TkoMessagePresenter
{
public:
    void ShowMessage(const QString &, const QString &aText) override { Print(aText); }
    TkoModalResult ShowMessageDialog(const QString &, const QString &aText, TkoMsgDlgType, TkoMsgDlgButtons) override
    {
        Print(aText);
        return mrOk;
    }

private:
    static void Print(const QString &aText)
    {
        std::printf("%s\n", aText.toUtf8().constData());
        std::fflush(stdout);
    }
};

} // namespace

int main(int argc, char **argv)
{
    TkoShellApplication app(argc, argv);
    koSetMessagePresenter(std::make_unique<PrintingPresenter>());
    QPushButton button;
    QObject::connect(&button, &QPushButton::clicked, [] { throw std::runtime_error("Obsluha tlačítka selhala."); });
    QTimer::singleShot(0, [] { throw koException(QStringLiteral("Chyba v obsluze časovače.")); });
    QTimer::singleShot(10, [&button] { button.click(); });
    QTimer::singleShot(20, [] { QCoreApplication::exit(7); });
    const int code = QCoreApplication::exec();
    koSetMessagePresenter(nullptr);
    return code;
}
