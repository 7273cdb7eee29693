/*
 * Compares a signed update definition with what is installed, lists the parts and modules to
 * download, and prepares the installation for the separate updater program. Analyse checks the
 * four parts through AnalysePart and the modules through AnalyseModule, then runs
 * CheckFilesDistinct; on any failure it clears everything, so no partial result stays flagged. The
 * result lives in one shared object reached through koUpdateInfo. PrepareInstall runs after the
 * downloads. It checks them again, builds a new system ini beside the old one, stages and swaps
 * the updater, swaps the ini and finally uninstalls the modules. A FileRollback undoes the file
 * changes if any step returns early.
 */
#include "koUpdateInfo.h"

#include "koKlientUtilsUnit.h"
#include "koResStrUpdate.h"
#include "koShellText.h"
#include "koUpdateDownload.h"

#include <koCustomModule.h>
#include <koIniFile.h>
#include <koModuleKinds.h>
#include <koModuleManager.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QTemporaryFile>
#include <QtDebug>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

// The single instance behind koUpdateInfo, living as long as the program.
TkoUpdateInfo theUpdateInfo;

const QString UpdaterSection = QStringLiteral("UPDATER");
const QString BaseSection = QStringLiteral("BASE_COMPONENTS");
const QString ServerSection = QStringLiteral("SERVER");
const QString AppSection = QStringLiteral("APP");
const QString InstallSection = QStringLiteral("INSTALL");

// versionText(1, 12) gives "1.12". A missing local version (-1, -1) gives "-1.-1".
QString versionText(int aMajor, int aMinor)
{
    return QStringLiteral("%1.%2").arg(aMajor).arg(aMinor);
}

// Splits on ';', trims each name and drops blank ones: " A; ;B;" gives ["A", "B"]. Duplicates are
// kept.
QStringList nameList(const QString &aText)
{
    QStringList names;
    for (const QString &name : aText.split(QLatin1Char(';'), Qt::SkipEmptyParts))
        if (!name.trimmed().isEmpty())
            names.append(name.trimmed());
    return names;
}

// Uses std::rename because QFile::rename refuses an existing target, while std::rename on POSIX
// replaces it in one step. The message comes from errno.
bool renameOver(const QString &aFrom, const QString &aTo, QString &aError)
{
    if (std::rename(QFile::encodeName(aFrom).constData(), QFile::encodeName(aTo).constData()) == 0)
        return true;
    aError = QString::fromLocal8Bit(std::strerror(errno));
    return false;
}

// The files the preparation has changed, put back when a later step fails.
class FileRollback
{
public:
    // Unless Done was called, undoes the changes newest first. An entry with no backup has its
    // file deleted, otherwise the backup is renamed back over the file. A failed restore is only
    // logged, and the staged files are deleted afterwards.
    ~FileRollback()
    {
        if (m_done)
            return;
        for (auto it = m_restore.rbegin(); it != m_restore.rend(); ++it) {
            QString error;
            if (it->first.isEmpty())
                QFile::remove(it->second);
            else if (!renameOver(it->first, it->second, error))
                qWarning().noquote() << "Update preparation: cannot restore" << it->second << error;
        }
        for (const QString &file : m_temporary)
            QFile::remove(file);
    }
    // aBackup holds the original of aFile (empty: aFile did not exist and is removed).
    void Restore(const QString &aBackup, const QString &aFile) { m_restore.append({aBackup, aFile}); }
    // Staged files are deleted both on rollback and on Done.
    void Temporary(const QString &aFile) { m_temporary.append(aFile); }
    // Commits the changes: the kept originals and the staged files are deleted, and the destructor
    // then does nothing.
    void Done()
    {
        m_done = true;
        for (const auto &item : m_restore)
            if (!item.first.isEmpty())
                QFile::remove(item.first);
        for (const QString &file : m_temporary)
            QFile::remove(file);
    }

private:
    // Pairs of (backup, file), in the order the changes were made.
    QList<QPair<QString, QString>> m_restore;
    QStringList m_temporary;
    bool m_done = false;
};

// A free name beside aFile for a staged or kept copy.
QString besideName(const QString &aFile, const char *aSuffix)
{
    // Creates a real file from the random name template to find a free name, then closes and
    // deletes it and returns only the name. Returns an empty string when no file can be created in
    // that folder.
    QTemporaryFile probe(aFile + QLatin1String(aSuffix) + QStringLiteral(".XXXXXX"));
    probe.setAutoRemove(false);
    if (!probe.open())
        return {};
    const QString name = probe.fileName();
    probe.close();
    QFile::remove(name);
    return name;
}

bool copyFile(const QString &aFrom, const QString &aTo, QString &aError)
{
    // QFile::copy will not overwrite an existing target, hence the removal first.
    QFile::remove(aTo);
    QFile source(aFrom);
    if (!source.copy(aTo)) {
        aError = source.errorString();
        return false;
    }
    return true;
}

} // namespace

TkoUpdateInfo *koUpdateInfo = &theUpdateInfo;

namespace {

// A module's name may be text of its package; the update information outlives the package (the preparation
// unloads it), so it keeps a copy of its own.
QString ownCopy(const QString &aText)
{
    // Building from the characters and length gives a new buffer instead of sharing the original's
    // implicitly shared data.
    return QString(aText.constData(), aText.size());
}

} // namespace

// Records the main module's name and the major and minor version of each loaded module by name.
// Null entries are skipped, and for a name seen twice the first module wins.
TkoInstalledVersions TkoInstalledVersions::Of(const TkoModuleManager &aManager)
{
    TkoInstalledVersions installed;
    const TkoModuleCollection &modules = aManager.koModuleCollection();
    if (const TkoCustomModule *main = modules.GetkoMainModule()) {
        installed.HasMainModule = true;
        installed.MainModuleName = ownCopy(main->objectName());
    }
    for (TkoCustomModule *module : modules.Modules())
        if (module && !installed.Modules.contains(module->objectName()))
            installed.Modules.insert(ownCopy(module->objectName()), {module->Version().Major(), module->Version().Minor()});
    return installed;
}

void TkoUpdateInfo::Clear()
{
    Updater = {};
    BaseComponents = {};
    Server = {};
    App = {};
    InstallQueue.clear();
    ModuleUpdateInfos.clear();
    Serial = 0;
}

// A version missing from the definition reads as -1. When IsNewerVersion finds the definition's
// version not newer, the part stays unflagged and the call succeeds. Otherwise ReadEntry supplies
// URL, file, size and digest, and its failure message becomes the result. Example: local 1.4 and
// definition 1.5 give Update true, "1.4" and "1.5".
bool TkoUpdateInfo::AnalysePart(const TkoUpdateDefinition &aDefinition, const QUrl &aBase, const QString &aSection,
                                int aLocalMajor, int aLocalMinor, const QString &aUpdateFolder,
                                TkoPartUpdateInfo &aPart, QString &aError)
{
    // Reset so that an unflagged part has empty fields.
    aPart = {};
    const int major = aDefinition.ReadInteger(aSection, QStringLiteral("VersionMajor"), -1);
    const int minor = aDefinition.ReadInteger(aSection, QStringLiteral("VersionMinor"), -1);
    if (!IsNewerVersion(aLocalMajor, aLocalMinor, major, minor))
        return true;
    TkoUpdateEntry entry;
    if (!aDefinition.ReadEntry(aSection, aBase, entry, aError))
        return false;
    aPart.Update = true;
    aPart.Url = entry.Url;
    aPart.File = QDir(aUpdateFolder).filePath(entry.File);
    aPart.Size = entry.Size;
    aPart.Sha256 = entry.Sha256;
    aPart.CurrentVersion = versionText(aLocalMajor, aLocalMinor);
    aPart.NewVersion = versionText(major, minor);
    return true;
}

bool TkoUpdateInfo::AnalyseModule(const TkoUpdateDefinition &aDefinition, const QUrl &aBase, const QString &aName,
                                  const TkoInstalledVersions &aInstalled, const QString &aUpdateFolder, QString &aError)
{
    // A module that is not loaded is compared as version -1.-1, and its current version is shown
    // as "-".
    const auto local = aInstalled.Modules.constFind(aName);
    const bool loaded = local != aInstalled.Modules.cend();
    const int localMajor = loaded ? local->first : -1;
    const int localMinor = loaded ? local->second : -1;
    TkoPartUpdateInfo part;
    if (!AnalysePart(aDefinition, aBase, aName, localMajor, localMinor, aUpdateFolder, part, aError))
        return false;
    if (!part.Update)
        return true;
    // Only modules that get an update become entries, appended in the order they are analysed.
    auto info = std::make_unique<TkoModuleUpdateInfo>();
    info->ModuleName = aName;
    info->Url = part.Url;
    info->File = part.File;
    info->Size = part.Size;
    info->Sha256 = part.Sha256;
    info->CurrentVersion = loaded ? part.CurrentVersion : QStringLiteral("-");
    info->NewVersion = part.NewVersion;
    ModuleUpdateInfos.push_back(std::move(info));
    return true;
}

bool TkoUpdateInfo::Analyse(const TkoUpdateDefinition &aDefinition, const QUrl &aBase,
                            const QString &aSystemIniFileName, const TkoInstalledVersions &aInstalled,
                            const QString &aUpdateFolder, QString &aError)
{
    // Cleared first so that a result never mixes with an earlier analysis.
    Clear();
    const TkoIniFile ini(aSystemIniFileName);
    // A key missing from the system ini reads as -1.
    auto local = [&ini](const QString &aSection, const char *aKey) {
        return ini.ReadInteger(aSection, QString::fromLatin1(aKey), -1);
    };
    // The order is updater, then base components, then the server (only when [MAIN]
    // UseRemoteServerEngine is 1), then the application against the fixed version. The && chain
    // stops at the first failure and keeps its message.
    bool ok = AnalysePart(aDefinition, aBase, UpdaterSection, local(UpdaterSection, "VersionMajor"),
                          local(UpdaterSection, "VersionMinor"), aUpdateFolder, Updater, aError)
              && AnalysePart(aDefinition, aBase, BaseSection, local(BaseSection, "VersionMajor"),
                             local(BaseSection, "VersionMinor"), aUpdateFolder, BaseComponents, aError);
    if (ok && ini.ReadInteger(QStringLiteral("MAIN"), QStringLiteral("UseRemoteServerEngine"), 0) == 1)
        ok = AnalysePart(aDefinition, aBase, ServerSection, local(ServerSection, "VersionMajor"),
                         local(ServerSection, "VersionMinor"), aUpdateFolder, Server, aError);
    ok = ok
         && AnalysePart(aDefinition, aBase, AppSection, AppVersionMajor, AppVersionMinor, aUpdateFolder, App, aError);
    // The definition has a section named after the main module. The main module is analysed first.
    const QString mainSection = aInstalled.HasMainModule ? aInstalled.MainModuleName : QString();
    if (ok && aInstalled.HasMainModule) {
        const std::size_t before = ModuleUpdateInfos.size();
        ok = AnalyseModule(aDefinition, aBase, mainSection, aInstalled, aUpdateFolder, aError);
        // The install queue is taken only when the main module itself got an entry, that is, when
        // the list grew.
        if (ok && ModuleUpdateInfos.size() > before)
            InstallQueue = aDefinition.ReadString(mainSection, QStringLiteral("InstallQueue"));
    }
    // The extender and standard names come from the main module's section even when the main
    // module itself has no update.
    QStringList names;
    if (!mainSection.isEmpty())
        names = nameList(aDefinition.ReadString(mainSection, QStringLiteral("RequiredExtenders")))
                + nameList(aDefinition.ReadString(mainSection, QStringLiteral("AvailableStandards")));
    // Stops at the first failing module, keeping its message.
    for (const QString &name : names) {
        if (!ok)
            break;
        ok = AnalyseModule(aDefinition, aBase, name, aInstalled, aUpdateFolder, aError);
    }
    ok = ok && CheckFilesDistinct(aUpdateFolder, aError);
    // A failure clears everything, so nothing is flagged.
    if (!ok) {
        Clear();
        return false;
    }
    // The serial is stored only on success and is later written into the system ini.
    Serial = aDefinition.Serial();
    return true;
}

bool TkoUpdateInfo::CheckFilesDistinct(const QString &aUpdateFolder, QString &aError) const
{
    // Each download needs a file of its own; none may overwrite the definition itself.
    QSet<QString> used{QDir(aUpdateFolder).filePath(QStringLiteral("koUpdateDef.ini")).toLower()};
    // Keys are lower-cased, so "Base.zip" and "base.zip" count as one file. The definition's own
    // file name is reserved from the start.
    auto add = [&](const QString &aFile) {
        if (used.contains(aFile.toLower())) {
            aError = koShellText(_STR_UPD_EntryTwice).arg(QFileInfo(aFile).fileName());
            return false;
        }
        used.insert(aFile.toLower());
        return true;
    };
    // Only flagged parts have files. Every module entry has one.
    for (const TkoPartUpdateInfo *part : {&Updater, &BaseComponents, &Server, &App})
        if (part->Update && !add(part->File))
            return false;
    for (const auto &module : ModuleUpdateInfos)
        if (!add(module->File))
            return false;
    return true;
}

bool TkoUpdateInfo::HasUpdates() const
{
    return Updater.Update || BaseComponents.Update || Server.Update || App.Update || !ModuleUpdateInfos.empty();
}

QStringList TkoUpdateInfo::Lines() const
{
    QStringList lines;
    // Sizes appear in KB by integer division: 1536000 bytes gives 1500, and anything under 1024
    // bytes gives 0.
    auto part = [&lines](const TkoPartUpdateInfo &aPart, const char *aFormat) {
        if (aPart.Update)
            lines.append(koShellText(aFormat).arg(aPart.CurrentVersion, aPart.NewVersion).arg(aPart.Size / 1024));
    };
    part(Updater, _STR_UPD_LineUpdater);
    part(BaseComponents, _STR_UPD_LineBase);
    part(Server, _STR_UPD_LineServer);
    part(App, _STR_UPD_LineApp);
    for (const auto &module : ModuleUpdateInfos)
        lines.append(koShellText(_STR_UPD_LineModule)
                         .arg(module->ModuleName, module->CurrentVersion, module->NewVersion)
                         .arg(module->Size / 1024));
    return lines;
}

qint64 TkoUpdateInfo::TotalSize() const
{
    // In bytes: the flagged parts plus every module entry.
    qint64 total = 0;
    for (const TkoPartUpdateInfo *part : {&Updater, &BaseComponents, &Server, &App})
        if (part->Update)
            total += part->Size;
    for (const auto &module : ModuleUpdateInfos)
        total += module->Size;
    return total;
}

bool TkoUpdateInfo::VerifyDownloads(QString &aError) const
{
    // Reads each file again from disk. The first mismatch stops the check with VerifyFile's
    // message.
    for (const TkoPartUpdateInfo *part : {&Updater, &BaseComponents, &Server, &App})
        if (part->Update && !TkoUpdateDownloader::VerifyFile(part->File, part->Size, part->Sha256, aError))
            return false;
    for (const auto &module : ModuleUpdateInfos)
        if (!TkoUpdateDownloader::VerifyFile(module->File, module->Size, module->Sha256, aError))
            return false;
    return true;
}

bool TkoUpdateInfo::PrepareInstall(TkoModuleManager *aManager, const QString &aSystemIniFileName,
                                   const QString &aUpdaterFileName, const std::function<void()> &aStep,
                                   QString &aError) const
{
    // Wraps the reason in the general preparation-failed text. Once the rollback object exists,
    // returning through this undoes the file changes.
    auto fail = [&aError](const QString &aReason) {
        aError = koShellText(_STR_UPD_PrepareFailed).arg(aReason);
        return false;
    };
    auto step = [&aStep] {
        if (aStep)
            aStep();
    };
    // 0. The installation needs the updater that carries it out: without one (none installed that can run,
    //    none brought by the update) nothing is touched.
    if (!Updater.Update && !QFileInfo(aUpdaterFileName).isExecutable())
        return fail(koShellText(_STR_UPD_NoUpdater).arg(QDir::toNativeSeparators(aUpdaterFileName)));
    // 1. Nothing is used that is not exactly what the signed definition describes.
    QString reason;
    // The verification message is passed on unwrapped.
    if (!VerifyDownloads(reason)) {
        aError = reason;
        return false;
    }
    // From here on, every early return runs the rollback's destructor.
    FileRollback rollback;

    // 2. The new system ini, complete, beside the old one.
    const QString iniShown = QDir::toNativeSeparators(aSystemIniFileName);
    // No reason is known when no free name is found, so "?" is shown.
    const QString newIni = besideName(aSystemIniFileName, ".new");
    if (newIni.isEmpty())
        return fail(koShellText(_STR_UPD_IniNotWritten).arg(iniShown, QStringLiteral("?")));
    rollback.Temporary(newIni);
    // The new ini starts as a copy of the current one so its other sections remain. With no
    // current ini it starts empty.
    if (QFileInfo::exists(aSystemIniFileName) && !copyFile(aSystemIniFileName, newIni, reason))
        return fail(koShellText(_STR_UPD_IniNotWritten).arg(iniShown, reason));
    {
        TkoIniFile ini(newIni);
        bool written = true;
        if (Updater.Update) {
            written = ini.WriteInteger(UpdaterSection, QStringLiteral("VersionMajor"), VersionMajorOf(Updater.NewVersion))
                      && ini.WriteInteger(UpdaterSection, QStringLiteral("VersionMinor"),
                                          VersionMinorOf(Updater.NewVersion));
        }
        // The [INSTALL] section is erased first so no key of an earlier preparation survives, such
        // as a ModuleFile beyond the current count.
        written = written && ini.EraseSection(InstallSection)
                  && ini.WriteBool(InstallSection, QStringLiteral("BaseCompUpdate"), BaseComponents.Update)
                  && ini.WriteString(InstallSection, QStringLiteral("BaseCompFile"),
                                     BaseComponents.Update ? BaseComponents.File : QString())
                  && ini.WriteBool(InstallSection, QStringLiteral("ServerUpdate"), Server.Update)
                  && ini.WriteString(InstallSection, QStringLiteral("ServerFile"), Server.Update ? Server.File : QString())
                  && ini.WriteBool(InstallSection, QStringLiteral("AppUpdate"), App.Update)
                  && ini.WriteString(InstallSection, QStringLiteral("AppFile"), App.Update ? App.File : QString())
                  && ini.WriteInteger(InstallSection, QStringLiteral("ModuleUpdateCount"), int(ModuleUpdateInfos.size()))
                  && ini.WriteString(InstallSection, QStringLiteral("ModuleQueue"), InstallQueue);
        // Keys ModuleFile0 to ModuleFile(n-1), matching ModuleUpdateCount.
        for (std::size_t i = 0; written && i < ModuleUpdateInfos.size(); ++i)
            written = ini.WriteString(InstallSection, QStringLiteral("ModuleFile%1").arg(i), ModuleUpdateInfos[i]->File);
        written = written
                  && ini.WriteString(QStringLiteral("UPDATE"), QStringLiteral("DefinitionSerial"), QString::number(Serial));
        if (!written)
            return fail(koShellText(_STR_UPD_IniNotWritten).arg(iniShown, QStringLiteral("?")));
        // The new ini takes the old one's permissions, because replacing by rename would otherwise
        // change them.
        if (QFileInfo::exists(aSystemIniFileName))
            QFile::setPermissions(newIni, QFile::permissions(aSystemIniFileName));
    }

    // 3. The new updater, staged beside the installed one.
    QString newUpdater;
    const QString updaterShown = QDir::toNativeSeparators(aUpdaterFileName);
    if (Updater.Update) {
        // The update is copied, not moved, so the downloaded file stays in the update folder.
        newUpdater = besideName(aUpdaterFileName, ".new");
        if (newUpdater.isEmpty())
            return fail(koShellText(_STR_UPD_UpdaterNotReplaced).arg(updaterShown, QStringLiteral("?")));
        rollback.Temporary(newUpdater);
        if (!copyFile(Updater.File, newUpdater, reason))
            return fail(koShellText(_STR_UPD_UpdaterNotReplaced).arg(updaterShown, reason));
        // A program of the installation: everyone may run it, only its owner change it.
        QFile::setPermissions(newUpdater, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup
                                              | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther);
    }
    // First of the three aStep calls: everything is staged and nothing is replaced yet.
    step();

    // 4. The files take their places by renames; each original is kept until the end.
    if (Updater.Update) {
        QString kept;
        // The old updater is renamed aside rather than deleted so the rollback can rename it back.
        // With no old updater, the empty backup makes the rollback delete the new one. The entry
        // is registered before the swap, so a failed swap also restores the old updater.
        if (QFileInfo::exists(aUpdaterFileName)) {
            kept = besideName(aUpdaterFileName, ".old");
            if (kept.isEmpty() || !renameOver(aUpdaterFileName, kept, reason))
                return fail(koShellText(_STR_UPD_UpdaterNotReplaced).arg(updaterShown, reason));
        }
        rollback.Restore(kept, aUpdaterFileName);
        if (!renameOver(newUpdater, aUpdaterFileName, reason))
            return fail(koShellText(_STR_UPD_UpdaterNotReplaced).arg(updaterShown, reason));
    }
    // The ini is kept by copy, not by rename, so the original stays in place until the single
    // rename replaces it. There is never a moment without an ini.
    QString keptIni;
    if (QFileInfo::exists(aSystemIniFileName)) {
        keptIni = besideName(aSystemIniFileName, ".old");
        if (keptIni.isEmpty() || !copyFile(aSystemIniFileName, keptIni, reason))
            return fail(koShellText(_STR_UPD_IniNotWritten).arg(iniShown, reason));
    }
    // The restore entry is registered only after this rename succeeds, since until then the
    // original is untouched. The staged name then no longer exists, so deleting it later finds
    // nothing.
    if (!renameOver(newIni, aSystemIniFileName, reason))
        return fail(koShellText(_STR_UPD_IniNotWritten).arg(iniShown, reason));
    rollback.Restore(keptIni, aSystemIniFileName);
    step();

    // 5. Last, every module is uninstalled: one removal of the first installed package takes the records of all
    //    (tables and data stay). It either happens whole or not at all; on failure the files go back.
    if (aManager) {
        // Each round unloads the packages, uninstalls by the file name of the first module and
        // loads the packages again. The count must fall every round, and at most 1000 rounds run,
        // so a removal that takes nothing ends with an error instead of looping.
        int rounds = 0;
        while (aManager->koModuleCollection().Count() > 0) {
            const QString fileName = QFileInfo(aManager->koModuleCollection().Item(0).FileName).fileName();
            const int before = aManager->koModuleCollection().Count();
            QString failure;
            aManager->UnloadModulePackages();
            try {
                aManager->UninstallModule(fileName);
            } catch (const std::exception &error) {
                failure = QString::fromUtf8(error.what());
            }
            // Loading is tried even after a failed uninstall so the manager is not left without
            // its packages. The first failure is the one reported.
            try {
                aManager->LoadModulePackages();
            } catch (const std::exception &error) {
                if (failure.isEmpty())
                    failure = QString::fromUtf8(error.what());
            }
            if (!failure.isEmpty())
                return fail(koShellText(_STR_UPD_UninstallFailed).arg(failure));
            // Example: 3 modules before and still 3 after gives the "stuck" error.
            if (aManager->koModuleCollection().Count() >= before || ++rounds > 1000)
                return fail(koShellText(_STR_UPD_UninstallStuck).arg(fileName));
        }
    }
    // Commits the changes: the kept .old copies and the staged files are deleted.
    rollback.Done();
    step();
    return true;
}
