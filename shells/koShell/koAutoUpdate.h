#pragma once

#include "koShellExport.h"
#include "koUpdateDefinition.h"
#include "koUpdateDownload.h"

#include <QObject>
#include <QString>

#include <functional>

class TkoModuleManager;
class TkoUpdateInfo;

// The work of the auto-update wizard without its window: get the signed definition and find the updates, download
// them, prepare the installation. The paths are those of the installation (koConstUnit). Each step gives false
// with a Czech message and leaves the installation as it was.
class KOSHELL_EXPORT TkoAutoUpdate : public QObject
{
    Q_OBJECT

public:
    explicit TkoAutoUpdate(TkoUpdateInfo &aInfo, QObject *aParent = nullptr);

    TkoUpdateDownloader &Downloader() { return m_downloader; }
    TkoUpdateInfo &Info() { return m_info; }
    const TkoUpdateDefinition &Definition() const { return m_definition; }

    // Reads the update settings of the system ini, fetches the definition and its signature, verifies them,
    // saves the definition as UpdateDefFileName and compares it with the installation.
    bool GetInfo(const TkoUpdateProxy &aProxy, TkoModuleManager *aManager, QString &aError);
    // Downloads every flagged part and module into the update folder; aFile runs before each file with its
    // display name and its size.
    bool DownloadAll(QString &aError, const std::function<void(const QString &aName, qint64 aSize)> &aFile = {});
    // Prepares the installation (TkoUpdateInfo::PrepareInstall) with every module of the manager.
    bool Prepare(TkoModuleManager *aManager, const std::function<void()> &aStep, QString &aError);

    // The bytes free on the disk of a folder (negative: unknown); the system's own count unless set.
    std::function<qint64(const QString &aFolder)> FreeSpace;

private:
    TkoUpdateInfo &m_info;
    TkoUpdateDefinition m_definition;
    TkoUpdateDownloader m_downloader;
};
