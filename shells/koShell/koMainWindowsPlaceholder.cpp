// A plain main window for each program, until the programs have their own windows.

#include "koMainWindows.h"

#include "dmModuleManagerUnit.h"
#include "frmSplashUnit.h"
#include "koResStrShell.h"

#include <koModuleManager.h>

#include <QCloseEvent>
#include <QCoreApplication>
#include <QLabel>
#include <QMainWindow>
#include <QTimer>

namespace {

class TfrmPlaceholderMain : public QMainWindow
{
public:
    explicit TfrmPlaceholderMain(TkoShellKind aKind)
    {
        const bool admin = aKind == TkoShellKind::Admin;
        setObjectName(admin ? QStringLiteral("frmAdminMain") : QStringLiteral("frmKlientMain"));
        setWindowTitle(QString::fromUtf8(admin ? _STR_AppTitleAdmin : _STR_AppTitleKlient));
        auto *label = new QLabel(windowTitle(), this);
        label->setAlignment(Qt::AlignCenter);
        setCentralWidget(label);
        resize(640, 420);
    }

protected:
    void closeEvent(QCloseEvent *aEvent) override
    {
        if (dmModuleManager && dmModuleManager->koModuleManager())
            dmModuleManager->koModuleManager()->TriggerToBeDestroyed();
        QMainWindow::closeEvent(aEvent);
    }

    void showEvent(QShowEvent *aEvent) override
    {
        CloseSplash();
        QMainWindow::showEvent(aEvent);
    }
};

} // namespace

QWidget *koCreateMainWindows(TkoShellKind aKind)
{
    // A script has no commands to run here: the program ends as after the last command.
    if (dmModuleManager && dmModuleManager->ScriptMode())
        QTimer::singleShot(0, [] { QCoreApplication::exit(0); });
    return new TfrmPlaceholderMain(aKind);
}
