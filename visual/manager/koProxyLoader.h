#pragma once

#include "KolmarVisualExport.h"

#include <koProxyInfo.h>

#include <QByteArray>
#include <QString>

#include <functional>

// The proxy settings kept in one section of an ini file (the shells use the system ini file, section
// "PROXY"). The password is stored encrypted with a key of the current user (a random key in a key file only
// that user may read), as "sodium:" followed by base64 text; a clear value written by an older installation
// is still read. Make it with TkoProxyInfo::Create<TkoProxyLoader>(), set the file, section and key names,
// then run LoadInfo again.
class KOLMARVISUAL_EXPORT TkoProxyLoader : public TkoProxyInfo
{
    Q_OBJECT

public:
    explicit TkoProxyLoader(QObject *aParent = nullptr);

    QString INIFileName;
    QString INISection;
    QString ININameUseProxy;
    QString ININameServer;
    QString ININamePort;
    QString ININameAuthenticate;
    QString ININameUserName;
    QString ININamePassword;
    // The user's key file; by default "proxy.key" in the user's application configuration folder.
    QString KeyFileName;

    // The proxy dialog edits the six values; true when the user accepted the edit.
    std::function<bool(TkoProxyLoader *aSender, bool &aUseProxy, QString &aServer, int32_t &aPort,
                       bool &aAuthenticate, QString &aUserName, QString &aPassword)>
        OnProxyEditEvent;

    void LoadInfo() override;
    // Edits the settings and saves them when the edit was accepted; a failed save is shown as an error.
    void Edit() override;
    // Writes the six settings; false (logged) when the file or the key could not be written. The password
    // is then left out rather than stored in clear.
    virtual bool SaveInfo();
    virtual bool TriggerProxyEditEvent(bool &aUseProxy, QString &aServer, int32_t &aPort, bool &aAuthenticate,
                                       QString &aUserName, QString &aPassword);

    // The stored form of a password and back (exposed for tests). Encrypt gives an empty text when no key
    // can be had; Decrypt takes a value without the prefix as clear text and gives an empty text for a value
    // that does not open with the user's key.
    QString EncryptPassword(const QString &aPassword);
    QString DecryptPassword(const QString &aStored);

    static constexpr char EncryptedPrefix[] = "sodium:";

private:
    // The user's key; created with mode 0600 when missing and aCreate is set. Empty when unavailable.
    QByteArray UserKey(bool aCreate);
    QString KeyFile() const;
};
