#include "koErrorDialog.h"

#include "koApplicationServices.h"

#include <QGuiApplication>
#include <QtDebug>

void koShowErrorDialog(const QString &message)
{
    if (!koAppServices) {
        qWarning().noquote() << "Error without a services object to show it:" << message;
        return;
    }
    ShowMsgDlg(QGuiApplication::applicationDisplayName(), message, mtError, {mbOK});
}
