/*
 * Reads and checks the update settings and the signed update definition. TkoUpdateSettings reads
 * [UPDATE], Check validates the address and key before any download, and DefinitionUrl and
 * SignatureUrl give the two addresses to fetch. Load verifies the signature, parses the bytes into
 * lower-cased maps and enforces the serial. Only after that do ReadString, ReadInteger and
 * ReadEntry return values.
 */
#include "koUpdateDefinition.h"

#include "koResStrUpdate.h"
#include "koShellText.h"

#include <koIniFile.h>

#include <QDir>
#include <QTemporaryDir>
#include <QFile>
#include <QFileInfo>
#include <QSslCertificate>

#include <sodium.h>

namespace {

const QString UpdateSection = QStringLiteral("UPDATE");
const QString DefinitionSection = QStringLiteral("DEFINITION");

// A URL counts only with a host and an http or https scheme in any letter case, so file: and
// relative URLs fail.
bool isWebUrl(const QUrl &aUrl)
{
    const QString scheme = aUrl.scheme().toLower();
    return aUrl.isValid() && !aUrl.host().isEmpty()
           && (scheme == QLatin1String("http") || scheme == QLatin1String("https"));
}

} // namespace

TkoUpdateSettings TkoUpdateSettings::Read(const QString &aSystemIniFileName)
{
    const TkoIniFile ini(aSystemIniFileName);
    TkoUpdateSettings settings;
    settings.ServerUrl = ini.ReadString(UpdateSection, QStringLiteral("ServerUrl"), QString()).trimmed();
    settings.PublicKey =
        QByteArray::fromBase64(ini.ReadString(UpdateSection, QStringLiteral("PublicKey"), QString()).trimmed().toLatin1());
    // toLongLong gives 0 for a missing or non-numeric value, and then Load accepts any serial of 1
    // or more.
    settings.LastSerial = ini.ReadString(UpdateSection, QStringLiteral("DefinitionSerial"), QString()).toLongLong();
    settings.CaCertificates = ini.ReadString(UpdateSection, QStringLiteral("CaCertificates"), QString()).trimmed();
    return settings;
}

bool TkoUpdateSettings::Check(const QString &aSystemIniFileName, QString &aError) const
{
    const QString ini = QDir::toNativeSeparators(aSystemIniFileName);
    if (ServerUrl.isEmpty()) {
        aError = koShellText(_STR_UPD_NoServer).arg(ini);
        return false;
    }
    if (!isWebUrl(QUrl(ServerUrl))) {
        aError = koShellText(_STR_UPD_BadServer).arg(ServerUrl, ini);
        return false;
    }
    // Only a key that decodes to exactly crypto_sign_PUBLICKEYBYTES bytes passes; a missing key or
    // one of the wrong length fails here.
    if (PublicKey.size() != crypto_sign_PUBLICKEYBYTES) {
        aError = koShellText(_STR_UPD_NoPublicKey).arg(ini);
        return false;
    }
    return true;
}

bool TkoUpdateSettings::ReadCaCertificates(const QString &aProgramFolder, QList<QSslCertificate> &aCertificates,
                                           QString &aError) const
{
    aCertificates.clear();
    if (CaCertificates.isEmpty())
        return true;
    // A relative name such as certs/ca.pem is looked up under the program folder; an absolute name
    // is used as it stands.
    const QString name = QFileInfo(CaCertificates).isAbsolute() ? CaCertificates : QDir(aProgramFolder).filePath(CaCertificates);
    const QString shown = QDir::toNativeSeparators(name);
    QFile file(name);
    // A certificate file is small; anything larger is not one.
    constexpr qint64 MaxCaFileSize = 4 * 1024 * 1024;
    if (!file.open(QIODevice::ReadOnly) || file.size() > MaxCaFileSize) {
        aError = koShellText(_STR_UPD_CaUnreadable).arg(shown, file.errorString());
        return false;
    }
    aCertificates = QSslCertificate::fromData(file.readAll(), QSsl::Pem);
    if (aCertificates.isEmpty()) {
        aError = koShellText(_STR_UPD_CaEmpty).arg(shown);
        return false;
    }
    return true;
}

QUrl TkoUpdateSettings::DefinitionUrl() const
{
    QString base = ServerUrl;
    // A base ending in any number of slashes gives the same address as one without, with a single
    // slash before soubory.
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    return QUrl(base + QStringLiteral("/soubory/autoupdate/koUpdateDef.ini"));
}

QUrl TkoUpdateSettings::SignatureUrl(const QUrl &aDefinitionUrl)
{
    QUrl url = aDefinitionUrl;
    // Only the path gets ".sig", so a query or fragment of the definition address stays intact
    // after it.
    url.setPath(url.path() + QStringLiteral(".sig"));
    return url;
}

bool TkoUpdateDefinition::VerifySignature(const QByteArray &aData, const QByteArray &aSignatureBase64,
                                          const QByteArray &aPublicKey)
{
    // libsodium must be initialised before use; a return of 1 (already initialised) also passes.
    if (sodium_init() < 0 || aPublicKey.size() != crypto_sign_PUBLICKEYBYTES)
        return false;
    // Strict decoding rejects stray characters instead of skipping them; the result must be
    // exactly crypto_sign_BYTES long.
    const auto decoded = QByteArray::fromBase64Encoding(aSignatureBase64.trimmed(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || decoded.decoded.size() != crypto_sign_BYTES)
        return false;
    return crypto_sign_verify_detached(reinterpret_cast<const unsigned char *>(decoded.decoded.constData()),
                                       reinterpret_cast<const unsigned char *>(aData.constData()),
                                       size_t(aData.size()),
                                       reinterpret_cast<const unsigned char *>(aPublicKey.constData()))
           == 0;
}

bool TkoUpdateDefinition::IsPlainFileName(const QString &aName)
{
    if (aName.isEmpty() || aName == QLatin1String(".") || aName == QLatin1String("..") || aName.size() > 255)
        return false;
    // Slash, backslash and colon cover folder and drive parts on both systems; code points below
    // 0x20 and 0x7f are control characters.
    for (const QChar c : aName) {
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c == QLatin1Char(':') || c.unicode() < 0x20
            || c.unicode() == 0x7f)
            return false;
    }
    // A name with leading or trailing white space differs from its trimmed form and fails.
    return aName.trimmed() == aName;
}

bool TkoUpdateDefinition::Load(const QByteArray &aData, const QByteArray &aSignature, const QByteArray &aPublicKey,
                               qint64 aLastSerial, QString &aError)
{
    // State is reset first, so any failure below leaves IsLoaded false and no earlier values
    // behind.
    m_values.clear();
    m_serial = 0;
    m_loaded = false;
    if (aData.size() > MaxSize) {
        aError = koShellText(_STR_UPD_DefTooLarge);
        return false;
    }
    if (!VerifySignature(aData, aSignature, aPublicKey)) {
        aError = koShellText(_STR_UPD_DefUnsigned);
        return false;
    }
    // The ini reader reads files: the verified bytes go through a private copy, never through the file of the
    // update folder, which could change after the check.
    QTemporaryDir dir;
    const QString copy = dir.filePath(QStringLiteral("def.ini"));
    QFile file(copy);
    // A short write counts as a failure, so a truncated copy is never parsed.
    if (!dir.isValid() || !file.open(QIODevice::WriteOnly) || file.write(aData) != aData.size()) {
        aError = koShellText(_STR_UPD_FileUnwritable).arg(QDir::toNativeSeparators(copy), file.errorString());
        return false;
    }
    file.close();
    const TkoIniFile ini(copy);
    for (const QString &section : ini.ReadSections()) {
        // Sections and keys are lower-cased here and in ReadString, which makes matching
        // case-insensitive; names that differ only in case collapse, and the value inserted last
        // wins.
        QHash<QString, QString> &values = m_values[section.toLower()];
        for (const QString &key : ini.ReadSection(section))
            values.insert(key.toLower(), ini.ReadString(section, key, QString()));
    }
    bool ok = false;
    // The serial comes from the parsed values and so only from signed bytes; empty or non-numeric
    // text fails.
    const qint64 serial = ReadString(DefinitionSection, QStringLiteral("Serial")).trimmed().toLongLong(&ok);
    if (!ok || serial <= 0) {
        m_values.clear();
        aError = koShellText(_STR_UPD_DefNoSerial);
        return false;
    }
    // An equal serial passes, so the definition last installed from loads again. Example: with
    // last 12, serial 11 fails while 12 and 13 pass.
    if (serial < aLastSerial) {
        m_values.clear();
        aError = koShellText(_STR_UPD_DefRollback).arg(serial).arg(aLastSerial);
        return false;
    }
    m_serial = serial;
    m_loaded = true;
    return true;
}

QString TkoUpdateDefinition::ReadString(const QString &aSection, const QString &aKey, const QString &aDefault) const
{
    const auto section = m_values.constFind(aSection.toLower());
    if (section == m_values.cend())
        return aDefault;
    return section->value(aKey.toLower(), aDefault);
}

int TkoUpdateDefinition::ReadInteger(const QString &aSection, const QString &aKey, int aDefault) const
{
    bool ok = false;
    // A missing key reads as an empty string, which toInt rejects, so the default is returned.
    const int value = ReadString(aSection, aKey).trimmed().toInt(&ok);
    return ok ? value : aDefault;
}

bool TkoUpdateDefinition::ReadEntry(const QString &aSection, const QUrl &aBase, TkoUpdateEntry &aEntry,
                                    QString &aError) const
{
    // The entry is reset so that no field from an earlier call survives a failure.
    aEntry = TkoUpdateEntry();
    aEntry.Section = aSection;
    aEntry.VersionMajor = ReadInteger(aSection, QStringLiteral("VersionMajor"), -1);
    aEntry.VersionMinor = ReadInteger(aSection, QStringLiteral("VersionMinor"), -1);
    aEntry.File = ReadString(aSection, QStringLiteral("File"));
    if (!IsPlainFileName(aEntry.File)) {
        aError = koShellText(_STR_UPD_EntryPath).arg(aSection, aEntry.File);
        return false;
    }
    bool ok = false;
    aEntry.Size = ReadString(aSection, QStringLiteral("Size")).trimmed().toLongLong(&ok);
    // Size must parse and lie between 1 and MaxFileSize (8 GiB).
    if (!ok || aEntry.Size <= 0 || aEntry.Size > MaxFileSize) {
        aError = koShellText(_STR_UPD_EntrySize).arg(aSection);
        return false;
    }
    const QByteArray digest = ReadString(aSection, QStringLiteral("Sha256")).trimmed().toLatin1();
    aEntry.Sha256 = QByteArray::fromHex(digest);
    // fromHex skips characters that are not hex, so three checks are needed: 64 characters, 32
    // decoded bytes, and a re-encoding equal to the lower-cased text. A 64-character string
    // containing "zz" fails the round trip.
    if (digest.size() != 64 || aEntry.Sha256.size() != 32 || aEntry.Sha256.toHex() != digest.toLower()) {
        aError = koShellText(_STR_UPD_EntryDigest).arg(aSection);
        return false;
    }
    // A relative Url resolves against aBase, for example file.zip beside the definition; an
    // absolute Url replaces the base.
    aEntry.Url = aBase.resolved(QUrl(ReadString(aSection, QStringLiteral("Url")).trimmed()));
    // An empty Url would resolve to aBase itself and pass isWebUrl, so emptiness is refused
    // separately.
    if (ReadString(aSection, QStringLiteral("Url")).trimmed().isEmpty() || !isWebUrl(aEntry.Url)) {
        aError = koShellText(_STR_UPD_EntryUrl).arg(aSection);
        return false;
    }
    return true;
}
