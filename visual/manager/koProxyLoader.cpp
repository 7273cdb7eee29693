/*
 * Loads, edits and saves proxy settings in one ini section, storing the password sealed with
 * libsodium secretbox under a random key of the current user. LoadInfo resets every field to its
 * default, then reads them and passes the stored password through DecryptPassword. SaveInfo makes
 * the settings folder, encrypts through EncryptPassword and writes the six values. Both crypto
 * paths get the key from UserKey, which reads the key file or, only when encrypting, creates it
 * with owner-only access; each local copy of the key is wiped after use. Edit works on copies, so
 * a rejected dialog leaves the fields untouched.
 */
#include "koProxyLoader.h"

#include "koResStrVisual.h"

#include <koErrorDialog.h>
#include <koIniFile.h>
#include <koPasswords.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QtDebug>

#include <sodium.h>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Used when the ini name is empty or the port entry is absent.
constexpr int32_t kDefaultPort = 1080;

// Creates the folder of a file and every missing folder above it, each readable by its owner only (a user's
// settings folder holds the key of the proxy password); folders that exist are left as they are.
bool makePrivateFolderOf(const QString &aFileName)
{
    const QString folder = QFileInfo(aFileName).absolutePath();
    // The recursion stops at the first folder that already exists, and that folder's mode is not
    // changed.
    if (QFileInfo(folder).isDir())
        return true;
    if (!makePrivateFolderOf(folder))
        return false;
    // EEXIST is tolerated when the folder appeared between the check and mkdir; if the path is a
    // plain file instead, the isDir check below returns false.
    if (::mkdir(QFile::encodeName(folder).constData(), S_IRWXU) != 0 && errno != EEXIST) {
        qWarning().noquote() << "Folder cannot be created:" << folder << qt_error_string(errno);
        return false;
    }
    return QFileInfo(folder).isDir();
}

// Creates the key file with owner-only access from the start, so the key is never readable by others.
bool writeNewKey(const QString &aFileName, const QByteArray &aKey)
{
    makePrivateFolderOf(aFileName);
    const QByteArray path = QFile::encodeName(aFileName);
    // O_EXCL makes the call fail when the path already exists, so an existing key is never
    // overwritten. Mode 0600 (less the umask) applies from creation, leaving no moment when the
    // file is open to others.
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, S_IRUSR | S_IWUSR);
    if (fd < 0)
        return false;
    // A short write counts as failure, and the partial file is removed so a later UserKey does not
    // meet a key of the wrong size.
    const bool written = ::write(fd, aKey.constData(), size_t(aKey.size())) == aKey.size();
    ::close(fd);
    if (!written)
        QFile::remove(aFileName);
    return written;
}

} // namespace

TkoProxyLoader::TkoProxyLoader(QObject *aParent)
    : TkoProxyInfo(aParent)
{
}

QString TkoProxyLoader::KeyFile() const
{
    if (!KeyFileName.isEmpty())
        return KeyFileName;
    return QDir(QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation))
        .filePath(QStringLiteral("proxy.key"));
}

QByteArray TkoProxyLoader::UserKey(bool aCreate)
{
    if (!koSodiumReady())
        return {};
    const QString fileName = KeyFile();
    QFile file(fileName);
    if (file.open(QIODevice::ReadOnly)) {
        const QByteArray key = file.readAll();
        // Only a key of exactly crypto_secretbox_KEYBYTES is accepted. A file of any other size
        // gives an empty key and is not replaced, even with aCreate, so older stored passwords are
        // not orphaned by a new key.
        if (key.size() == crypto_secretbox_KEYBYTES)
            return key;
        qWarning().noquote() << "Proxy key file has a wrong size:" << fileName;
        return {};
    }
    // Decryption passes false: a freshly made key could not open a password sealed before.
    if (!aCreate)
        return {};
    QByteArray key(crypto_secretbox_KEYBYTES, Qt::Uninitialized);
    crypto_secretbox_keygen(reinterpret_cast<unsigned char *>(key.data()));
    if (!writeNewKey(fileName, key)) {
        qWarning().noquote() << "Proxy key file cannot be created:" << fileName;
        sodium_memzero(key.data(), size_t(key.size()));
        return {};
    }
    return key;
}

QString TkoProxyLoader::EncryptPassword(const QString &aPassword)
{
    // An empty password is stored as an empty value without needing a key.
    if (aPassword.isEmpty())
        return {};
    QByteArray key = UserKey(true);
    if (key.isEmpty())
        return {};
    const QByteArray plain = aPassword.toUtf8();
    // Layout is nonce, then MAC and ciphertext. For "secret" that is 24 + 16 + 6 = 46 bytes, which
    // becomes 64 base64 characters after the prefix.
    QByteArray box(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES + plain.size(), Qt::Uninitialized);
    auto *nonce = reinterpret_cast<unsigned char *>(box.data());
    // A fresh random nonce each call, so saving the same password twice gives different stored
    // text.
    randombytes_buf(nonce, crypto_secretbox_NONCEBYTES);
    crypto_secretbox_easy(nonce + crypto_secretbox_NONCEBYTES, reinterpret_cast<const unsigned char *>(plain.constData()),
                          size_t(plain.size()), nonce, reinterpret_cast<const unsigned char *>(key.constData()));
    sodium_memzero(key.data(), size_t(key.size()));
    return QString::fromLatin1(EncryptedPrefix) + QString::fromLatin1(box.toBase64());
}

QString TkoProxyLoader::DecryptPassword(const QString &aStored)
{
    if (!aStored.startsWith(QLatin1String(EncryptedPrefix)))
        return aStored; // a clear value of an older installation
    // Strips the prefix and decodes the rest as base64 into the nonce-plus-ciphertext layout that
    // EncryptPassword builds.
    const QByteArray box = QByteArray::fromBase64(aStored.mid(int(qstrlen(EncryptedPrefix))).toLatin1());
    // At least nonce plus MAC (40 bytes) is needed; exactly 40 opens to an empty password.
    if (box.size() < int(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES)) {
        qWarning("Stored proxy password is damaged");
        return {};
    }
    QByteArray key = UserKey(false);
    if (key.isEmpty()) {
        qWarning("Stored proxy password cannot be read: the user's key is missing");
        return {};
    }
    const auto *nonce = reinterpret_cast<const unsigned char *>(box.constData());
    // For a 46-byte box: cipherSize is 22 and plain gets 6 bytes.
    const qsizetype cipherSize = box.size() - qsizetype(crypto_secretbox_NONCEBYTES);
    QByteArray plain(cipherSize - qsizetype(crypto_secretbox_MACBYTES), Qt::Uninitialized);
    const int opened = crypto_secretbox_open_easy(reinterpret_cast<unsigned char *>(plain.data()),
                                                  nonce + crypto_secretbox_NONCEBYTES, size_t(cipherSize), nonce,
                                                  reinterpret_cast<const unsigned char *>(key.constData()));
    sodium_memzero(key.data(), size_t(key.size()));
    // Nonzero when the MAC does not verify, meaning a different key or altered text.
    if (opened != 0) {
        qWarning("Stored proxy password does not open with the user's key");
        return {};
    }
    return QString::fromUtf8(plain);
}

void TkoProxyLoader::LoadInfo()
{
    // Reset first, so an empty ini name, or entries missing from the file, leave defaults rather
    // than earlier values.
    UseProxy = false;
    Server.clear();
    Port = kDefaultPort;
    Authenticate = false;
    UserName.clear();
    Password.clear();
    if (INIFileName.isEmpty())
        return;
    const TkoIniFile ini(INIFileName);
    UseProxy = ini.ReadBool(INISection, ININameUseProxy, false);
    Server = ini.ReadString(INISection, ININameServer, QString());
    Port = ini.ReadInteger(INISection, ININamePort, kDefaultPort);
    Authenticate = ini.ReadBool(INISection, ININameAuthenticate, false);
    UserName = ini.ReadString(INISection, ININameUserName, QString());
    Password = DecryptPassword(ini.ReadString(INISection, ININamePassword, QString()));
}

bool TkoProxyLoader::SaveInfo()
{
    // A new account has no settings folder yet: it is made (owner only) before anything is written.
    if (!makePrivateFolderOf(INIFileName))
        return false;
    const QString stored = EncryptPassword(Password);
    // Tells a failed encryption apart from a password that is simply empty; in that case nothing
    // is written, not even the other five values.
    if (stored.isEmpty() && !Password.isEmpty()) {
        // Without a key the password can't be protected; the one stored before stays as it was.
        qWarning("Proxy password not saved: no key to protect it");
        return false;
    }
    TkoIniFile ini(INIFileName);
    // Each write runs even after an earlier one fails, because the call sits before && saved and
    // short-circuiting cannot skip it; the result is true only if all six succeeded.
    bool saved = ini.WriteBool(INISection, ININameUseProxy, UseProxy);
    saved = ini.WriteString(INISection, ININameServer, Server) && saved;
    saved = ini.WriteInteger(INISection, ININamePort, Port) && saved;
    saved = ini.WriteBool(INISection, ININameAuthenticate, Authenticate) && saved;
    saved = ini.WriteString(INISection, ININameUserName, UserName) && saved;
    return ini.WriteString(INISection, ININamePassword, stored) && saved;
}

bool TkoProxyLoader::TriggerProxyEditEvent(bool &aUseProxy, QString &aServer, int32_t &aPort, bool &aAuthenticate,
                                           QString &aUserName, QString &aPassword)
{
    // With no callback assigned this is false, so Edit changes and saves nothing.
    return OnProxyEditEvent && OnProxyEditEvent(this, aUseProxy, aServer, aPort, aAuthenticate, aUserName, aPassword);
}

void TkoProxyLoader::Edit()
{
    // Copies are handed to the dialog so that values edited and then cancelled never reach the
    // fields.
    bool useProxy = UseProxy;
    QString server = Server;
    int32_t port = Port;
    bool authenticate = Authenticate;
    QString userName = UserName;
    QString password = Password;
    if (!TriggerProxyEditEvent(useProxy, server, port, authenticate, userName, password))
        return;
    UseProxy = useProxy;
    Server = server;
    Port = port;
    Authenticate = authenticate;
    UserName = userName;
    Password = password;
    // The user has just confirmed the settings: one that was not stored must not pass for saved.
    if (!SaveInfo())
        koShowErrorDialog(QString::fromUtf8(_STR_ProxySettingsNotSaved).arg(QDir::toNativeSeparators(INIFileName)));
}
