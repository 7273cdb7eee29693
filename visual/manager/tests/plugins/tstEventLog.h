#pragma once

#include <koCallArgs.h>
#include <koModuleKinds.h>

#include <QFile>
#include <QString>
#include <QVariant>

// The test plug-ins append one line per event to the file named by KOLMAR_TEST_EVENT_LOG, so a test can
// check the order in which the manager drives several packages.
inline void tstLog(const QString &aLine)
{
    const QByteArray path = qgetenv("KOLMAR_TEST_EVENT_LOG");
    if (path.isEmpty())
        return;
    QFile file(QString::fromLocal8Bit(path));
    if (file.open(QIODevice::Append | QIODevice::Text))
        file.write(aLine.toUtf8() + '\n');
}

// A module of kind Base that logs its life: created, login/logout with the user ID, installed, info shown,
// to be destroyed, destroyed.
template <class Base>
class TstLoggedModule : public Base
{
public:
    explicit TstLoggedModule(const QString &aName)
    {
        this->setObjectName(aName);
        tstLog(aName + QStringLiteral(":created"));
        this->OnUserLogin = [this](int32_t aUserID) { Log(QStringLiteral("login:%1").arg(aUserID)); };
        this->OnUserLogout = [this](int32_t aUserID) { Log(QStringLiteral("logout:%1").arg(aUserID)); };
        this->AfterSuccessfullyInstalled = [this](TkoCustomModule *) { Log(QStringLiteral("installed")); };
        this->OnShowModuleInfo = [this](TkoCustomModule *) { Log(QStringLiteral("info")); };
        this->OnToBeDestroyed = [this](TkoCustomModule *) { Log(QStringLiteral("toBeDestroyed")); };
    }
    ~TstLoggedModule() override { Log(QStringLiteral("destroyed")); }

    void Log(const QString &aEvent) const { tstLog(this->objectName() + QLatin1Char(':') + aEvent); }
};
