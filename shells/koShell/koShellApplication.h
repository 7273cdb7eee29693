#pragma once

#include "koShellExport.h"

#include <QApplication>

// The application object of koAdmin and koKlient. Every event handler runs inside one guard: an exception
// that leaves a handler is shown once with the message dialog and the event counts as not handled, so no
// exception ever reaches the Qt event loop.
class KOSHELL_EXPORT TkoShellApplication : public QApplication
{
    Q_OBJECT

public:
    TkoShellApplication(int &aArgc, char **aArgv);

    bool notify(QObject *aReceiver, QEvent *aEvent) override;
};
