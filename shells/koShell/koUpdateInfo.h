#pragma once

#include "koShellExport.h"
#include "koUpdateDefinition.h"

#include <QHash>
#include <QPair>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

class TkoModuleManager;

// One of the four parts of the installation (updater, base components, server, application).
struct KOSHELL_EXPORT TkoPartUpdateInfo
{
    bool Update = false;
    QUrl Url;
    QString File; // full path in the update folder
    qint64 Size = 0;
    QByteArray Sha256;
    QString CurrentVersion;
    QString NewVersion;
};

struct KOSHELL_EXPORT TkoModuleUpdateInfo
{
    QString ModuleName;
    QUrl Url;
    QString File; // full path in the update folder
    qint64 Size = 0;
    QByteArray Sha256;
    QString CurrentVersion;
    QString NewVersion;
};

// The module entries of an update, owned, in the order they were found.
using TkoModuleUpdateInfos = std::vector<std::unique_ptr<TkoModuleUpdateInfo>>;

// The versions of the installation the definition is compared with: the loaded main module and every loaded
// module by its name.
struct KOSHELL_EXPORT TkoInstalledVersions
{
    bool HasMainModule = false;
    QString MainModuleName;
    QHash<QString, QPair<int, int>> Modules;

    static TkoInstalledVersions Of(const TkoModuleManager &aManager);
};

// What the update brings: the flagged parts and modules with their downloads, and the preparation of the
// installation for the updater program.
class KOSHELL_EXPORT TkoUpdateInfo
{
public:
    // The application's own version, fixed in this program.
    static constexpr int AppVersionMajor = 2;
    static constexpr int AppVersionMinor = 2;

    TkoPartUpdateInfo Updater;
    TkoPartUpdateInfo BaseComponents;
    TkoPartUpdateInfo Server;
    TkoPartUpdateInfo App;
    QString InstallQueue;
    TkoModuleUpdateInfos ModuleUpdateInfos;
    // The serial number of the definition the information came from.
    qint64 Serial = 0;

    void Clear();
    // Compares the definition with the installation (the system ini's versions, the fixed application version,
    // the loaded modules). False with a Czech message when an entry to be downloaded is not safe (a path as its
    // file name, no size or digest, two entries writing one file); nothing is then flagged.
    bool Analyse(const TkoUpdateDefinition &aDefinition, const QUrl &aBase, const QString &aSystemIniFileName,
                 const TkoInstalledVersions &aInstalled, const QString &aUpdateFolder, QString &aError);
    bool HasUpdates() const;
    // The lines of the list of updates, "part;current version;new version;size KB".
    QStringList Lines() const;
    qint64 TotalSize() const;

    // Prepares the installation for the updater: checks every downloaded file again, replaces the updater when
    // a new one came, uninstalls every module (data and tables stay) and writes [UPDATER], [INSTALL] and the
    // definition's serial into the system ini in one atomic replacement. The steps are ordered so that a failure
    // at any of them leaves the installation as it was (modules already uninstalled are installed again); false
    // with a Czech message then. aStep runs after each of the three stages.
    bool PrepareInstall(TkoModuleManager *aManager, const QString &aSystemIniFileName, const QString &aUpdaterFileName,
                        const std::function<void()> &aStep, QString &aError) const;

private:
    bool AnalysePart(const TkoUpdateDefinition &aDefinition, const QUrl &aBase, const QString &aSection,
                     int aLocalMajor, int aLocalMinor, const QString &aUpdateFolder, TkoPartUpdateInfo &aPart,
                     QString &aError);
    bool AnalyseModule(const TkoUpdateDefinition &aDefinition, const QUrl &aBase, const QString &aName,
                       const TkoInstalledVersions &aInstalled, const QString &aUpdateFolder, QString &aError);
    bool CheckFilesDistinct(const QString &aUpdateFolder, QString &aError) const;
    bool VerifyDownloads(QString &aError) const;
};

// The one update information object of the program.
extern KOSHELL_EXPORT TkoUpdateInfo *koUpdateInfo;
