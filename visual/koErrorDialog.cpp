/*
 * Shows an error in the application services' dialog, captioned with the program title, or only
 * logs it when no services object exists.
 */
#include "koErrorDialog.h"

#include "koApplicationServices.h"

#include <koProgramTitle.h>

#include <QtDebug>

QString koApplicationTitle()
{
    return koProgramTitle();
}

void koShowErrorDialog(const QString &message)
{
    if (!koAppServices) {
        qWarning().noquote() << "Error without a services object to show it:" << message;
        return;
    }
    ShowMsgDlg(koApplicationTitle(), message, mtError, {mbOK});
}
