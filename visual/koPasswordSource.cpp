#include "koPasswordSource.h"

#include "koResStrVisual.h"

#include <QFile>

bool koReadPasswordFromFile(const QString &fileName, QString &password, QString &error)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        error = QString::fromUtf8(_STR_PasswordFileNotRead).arg(fileName);
        return false;
    }
    QByteArray line = file.readLine();
    while (line.endsWith('\n') || line.endsWith('\r'))
        line.chop(1);
    if (line.isEmpty()) {
        error = QString::fromUtf8(_STR_PasswordFileEmpty).arg(fileName);
        return false;
    }
    password = QString::fromUtf8(line);
    return true;
}

bool koReadPasswordFromEnvironment(const QString &variableName, QString &password, QString &error)
{
    const QByteArray name = variableName.toLocal8Bit();
    if (name.isEmpty() || !qEnvironmentVariableIsSet(name.constData()) || qEnvironmentVariableIsEmpty(name.constData())) {
        error = QString::fromUtf8(_STR_PasswordEnvMissing).arg(variableName);
        return false;
    }
    password = qEnvironmentVariable(name.constData());
    return true;
}
