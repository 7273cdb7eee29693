/*
 * Routes every Qt event through koRunShellGuarded, so an exception thrown in a handler is shown
 * and the event is reported as not handled.
 */
#include "koShellApplication.h"

#include "koShellErrors.h"

TkoShellApplication::TkoShellApplication(int &aArgc, char **aArgv)
    : QApplication(aArgc, aArgv)
{
}

bool TkoShellApplication::notify(QObject *aReceiver, QEvent *aEvent)
{
    return koRunShellGuarded([&] { return QApplication::notify(aReceiver, aEvent); });
}
