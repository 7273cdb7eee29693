// A plain main window for each program, until the programs have their own windows.

#include "koMainWindows.h"

#include "dmModuleManagerUnit.h"
#include "frmSplashUnit.h"
#include "koResStrShell.h"

#include <koModuleManager.h>

#include <QCloseEvent>
#include <QCoreApplication>
#include <QFile>
#include <QtDebug>
#include <QLabel>
#include <QMainWindow>
#include <QTimer>

namespace {

// A bare window standing in for either program's main window. It closes the splash when it is
// shown and tells the module manager that the program ends when it closes.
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
        // Either pointer may be null, in which case closing tells no module anything.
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

// This window runs no script commands: an empty script ends the program as done, any command as failed.
void endScript(const QString &aScriptFileName)
{
    QFile script(aScriptFileName);
    // A file that cannot be opened counts as not empty, so the program ends with exit code 1.
    const bool empty = script.open(QIODevice::ReadOnly) && script.readAll().trimmed().isEmpty();
    if (!empty)
        qWarning().noquote() << "The commands of" << aScriptFileName << "cannot be run by this build";
    // The exit is deferred by a zero timer so that it takes effect once the event loop runs;
    // QCoreApplication::exit called before the loop starts has no effect.
    QTimer::singleShot(0, [empty] { QCoreApplication::exit(empty ? 0 : 1); });
}

} // namespace

QWidget *koCreateMainWindows(TkoShellKind aKind)
{
    // In script mode the window is still made and returned, with the exit already queued.
    if (dmModuleManager && dmModuleManager->ScriptMode())
        endScript(dmModuleManager->ScriptFileName());
    return new TfrmPlaceholderMain(aKind);
}
