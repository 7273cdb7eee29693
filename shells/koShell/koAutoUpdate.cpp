/*
 * Runs an update in three calls over a TkoUpdateInfo owned by the caller: GetInfo fills it from
 * the downloaded and verified definition, DownloadAll fetches what it flags, and Prepare hands it
 * to PrepareInstall. The proxy and CA certificates that GetInfo sets on the downloader are kept
 * for DownloadAll, so GetInfo must run first. Each call returns false and sets aError at its first
 * failing step.
 */
#include "koAutoUpdate.h"

#include "koConstUnit.h"
#include "koResStrUpdate.h"
#include "koShellText.h"
#include "koUpdateInfo.h"

#include <koModuleManager.h>

#include <QDir>
#include <QStorageInfo>
#include <QFileInfo>
#include <QSaveFile>
#include <QSslCertificate>

TkoAutoUpdate::TkoAutoUpdate(TkoUpdateInfo &aInfo, QObject *aParent)
    : QObject(aParent)
    , m_info(aInfo)
{
}

bool TkoAutoUpdate::GetInfo(const TkoUpdateProxy &aProxy, TkoModuleManager *aManager, QString &aError)
{
    // Clearing first means a failure at any later step leaves no results from an earlier run.
    m_info.Clear();
    const TkoUpdateSettings settings = TkoUpdateSettings::Read(SystemIniFileName());
    if (!settings.Check(SystemIniFileName(), aError))
        return false;
    QList<QSslCertificate> authorities;
    if (!settings.ReadCaCertificates(ProgramFolder(), authorities, aError))
        return false;
    m_downloader.SetProxy(aProxy);
    m_downloader.SetCaCertificates(authorities);
    const QUrl definitionUrl = settings.DefinitionUrl();
    QByteArray data;
    QByteArray signature;
    // Both fetches are capped in size, and the signature's address is derived from the
    // definition's. If either fetch fails, nothing is parsed.
    if (!m_downloader.Fetch(definitionUrl, TkoUpdateDefinition::MaxSize, data, aError)
        || !m_downloader.Fetch(TkoUpdateSettings::SignatureUrl(definitionUrl), TkoUpdateDefinition::MaxSignatureSize,
                               signature, aError))
        return false;
    // The settings' public key and last serial go to Load together with the signature.
    if (!m_definition.Load(data, signature, settings.PublicKey, settings.LastSerial, aError))
        return false;
    // Without a manager, the definition is compared with an empty set of installed versions.
    const TkoInstalledVersions installed = aManager ? TkoInstalledVersions::Of(*aManager) : TkoInstalledVersions();
    if (!m_info.Analyse(m_definition, definitionUrl, SystemIniFileName(), installed, UpdateFolder(), aError))
        return false;
    // Kept for the updater and the administrator; only a verified definition is ever saved.
    const QString target = UpdateDefFileName();
    QDir().mkpath(UpdateFolder());
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // write leaves any earlier definition file whole.
    QSaveFile file(target);
    if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size() || !file.commit()) {
        aError = koShellText(_STR_UPD_FileUnwritable).arg(QDir::toNativeSeparators(target), file.errorString());
        // The analysis is dropped as well, so a definition that could not be saved leads to no
        // download.
        m_info.Clear();
        return false;
    }
    return true;
}

bool TkoAutoUpdate::DownloadAll(QString &aError, const std::function<void(const QString &aName, qint64 aSize)> &aFile)
{
    if (!QDir().mkpath(UpdateFolder())) {
        aError = koShellText(_STR_UPD_FileUnwritable).arg(QDir::toNativeSeparators(UpdateFolder()), QString());
        return false;
    }
    // Every file the signed definition names must fit before the first one streams in.
    qint64 needed = 0;
    // Parts count only when flagged, while every listed module counts. A negative size counts as
    // zero.
    for (const TkoPartUpdateInfo *part : {&m_info.Updater, &m_info.BaseComponents, &m_info.Server, &m_info.App})
        if (part->Update)
            needed += qMax<qint64>(0, part->Size);
    for (const auto &module : m_info.ModuleUpdateInfos)
        needed += qMax<qint64>(0, module->Size);
    // A negative result means the free space is unknown, and the check is skipped.
    const qint64 available = FreeSpace ? FreeSpace(UpdateFolder()) : QStorageInfo(UpdateFolder()).bytesAvailable();
    if (available >= 0 && needed > available) {
        constexpr qint64 MB = 1024 * 1024;
        // The need is rounded up and the free space down. For example, 104,857,601 bytes needed
        // gives 101 MB, and 52,428,800 bytes free gives 50 MB.
        aError = koShellText(_STR_UPD_NoSpace)
                     .arg(QDir::toNativeSeparators(UpdateFolder()))
                     .arg((needed + MB - 1) / MB)
                     .arg(available / MB);
        return false;
    }
    // aError is captured by reference, so Download's message reaches the caller. The callback runs
    // before each transfer starts.
    auto one = [&](const QUrl &aUrl, const QString &aTarget, qint64 aSize, const QByteArray &aSha256) {
        if (aFile)
            aFile(QFileInfo(aTarget).fileName(), aSize);
        return m_downloader.Download(aUrl, aTarget, aSize, aSha256, aError);
    };
    // The order is Updater, BaseComponents, Server, App, then the modules, and the first failure
    // stops the loop. DownloadAll itself removes none of the files already fetched.
    for (const TkoPartUpdateInfo *part : {&m_info.Updater, &m_info.BaseComponents, &m_info.Server, &m_info.App})
        if (part->Update && !one(part->Url, part->File, part->Size, part->Sha256))
            return false;
    for (const auto &module : m_info.ModuleUpdateInfos)
        if (!one(module->Url, module->File, module->Size, module->Sha256))
            return false;
    return true;
}

bool TkoAutoUpdate::Prepare(TkoModuleManager *aManager, const std::function<void()> &aStep, QString &aError)
{
    return m_info.PrepareInstall(aManager, SystemIniFileName(), UpdaterFileName(), aStep, aError);
}
