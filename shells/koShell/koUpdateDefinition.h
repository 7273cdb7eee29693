#pragma once

#include "koShellExport.h"

#include <QByteArray>
#include <QList>
#include <QHash>
#include <QString>
#include <QUrl>

class QSslCertificate;

// The update settings of the installation, section [UPDATE] of the system ini: the update server's base
// address (ServerUrl), the public key that signs the update definitions (PublicKey, 32 bytes of an Ed25519 key
// in base64; no key is built in) and the serial number of the definition last installed from
// (DefinitionSerial), so that an older definition is never taken again.
struct KOSHELL_EXPORT TkoUpdateSettings
{
    QString ServerUrl;
    QByteArray PublicKey;
    qint64 LastSerial = 0;
    // A PEM file of certification authorities trusted for the update server besides the system's own (key
    // CaCertificates; a relative name is taken in the program folder). Empty: the system's authorities only.
    QString CaCertificates;

    static TkoUpdateSettings Read(const QString &aSystemIniFileName);
    // False with a message naming the ini file when the address or the key is missing or not valid.
    bool Check(const QString &aSystemIniFileName, QString &aError) const;
    // The certificates of CaCertificates (none when it is empty); false with a message when the file named
    // cannot be read or holds no certificate.
    bool ReadCaCertificates(const QString &aProgramFolder, QList<QSslCertificate> &aCertificates, QString &aError) const;
    // ServerUrl + "/soubory/autoupdate/koUpdateDef.ini"; the detached signature lies beside it with ".sig".
    QUrl DefinitionUrl() const;
    static QUrl SignatureUrl(const QUrl &aDefinitionUrl);
};

// One part of the update as the signed definition gives it, checked: a plain file name, a positive size, the
// file's SHA-256 digest and an http(s) address.
struct KOSHELL_EXPORT TkoUpdateEntry
{
    QString Section;
    int VersionMajor = -1;
    int VersionMinor = -1;
    QUrl Url;
    QString File;
    qint64 Size = 0;
    QByteArray Sha256; // the 32 bytes of the digest
};

// The update definition "koUpdateDef.ini", taken only when its detached Ed25519 signature verifies with the
// installation's public key and its serial number (section [DEFINITION], key Serial) is not below the one last
// installed from. Sections and keys are matched ignoring letter case, as in every ini file of the system.
class KOSHELL_EXPORT TkoUpdateDefinition
{
public:
    // The definition is small; a bigger answer is refused before it is read.
    static constexpr qint64 MaxSize = 1024 * 1024;
    static constexpr qint64 MaxSignatureSize = 1024;
    // An update file larger than this is refused (the definition could otherwise fill the disk).
    static constexpr qint64 MaxFileSize = qint64(8) * 1024 * 1024 * 1024;

    // False with a Czech message when the signature is missing or wrong, the serial missing or too old; the
    // definition then stays empty.
    bool Load(const QByteArray &aData, const QByteArray &aSignature, const QByteArray &aPublicKey, qint64 aLastSerial,
              QString &aError);
    // A detached Ed25519 signature given as base64 text (surrounding white space ignored).
    static bool VerifySignature(const QByteArray &aData, const QByteArray &aSignatureBase64,
                                const QByteArray &aPublicKey);
    // A file name without any folder part, usable as a name in the update folder.
    static bool IsPlainFileName(const QString &aName);

    bool IsLoaded() const { return m_loaded; }
    qint64 Serial() const { return m_serial; }
    QString ReadString(const QString &aSection, const QString &aKey, const QString &aDefault = QString()) const;
    int ReadInteger(const QString &aSection, const QString &aKey, int aDefault) const;
    // The entry of a section with its addresses resolved against aBase; false with a Czech message when the
    // entry would not be safe to download and use.
    bool ReadEntry(const QString &aSection, const QUrl &aBase, TkoUpdateEntry &aEntry, QString &aError) const;

private:
    QHash<QString, QHash<QString, QString>> m_values; // section and key in lower case
    qint64 m_serial = 0;
    bool m_loaded = false;
};
