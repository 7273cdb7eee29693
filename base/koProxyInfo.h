#pragma once

#include "KolmarBaseExport.h"

#include <QObject>
#include <QString>

#include <cstdint>
#include <memory>

// Proxy settings of the installation. Make a descendant with Create, which runs LoadInfo right after
// construction (a base constructor cannot reach the override), so the properties hold loaded values.
class KOLMARBASE_EXPORT TkoProxyInfo : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    bool UseProxy = false;
    QString Server;
    int32_t Port = 0;
    bool Authenticate = false;
    QString UserName;
    QString Password;

    template <class T, class... A>
    static std::unique_ptr<T> Create(A &&...aArgs)
    {
        auto info = std::make_unique<T>(std::forward<A>(aArgs)...);
        info->LoadInfo();
        return info;
    }

    virtual void LoadInfo() = 0;
    // Lets the user edit the settings.
    virtual void Edit() = 0;
};

// The one proxy settings object of the process; none until the shell sets it.
extern KOLMARBASE_EXPORT TkoProxyInfo *koProxyInfo;
