/*
 * Builds the installation paths from ProgramFolder, which is the executable's folder or an
 * override held in a function-local static. The user folders come from QStandardPaths instead and
 * ignore the override.
 */
#include "koConstUnit.h"

#include <QCoreApplication>
#include <QDir>
#include <QStandardPaths>

namespace {

QString &programFolderOverride()
{
    static QString folder;
    return folder;
}

QString withSlash(const QString &aFolder)
{
    // The slash lets callers append names directly, so "/opt/app" becomes "/opt/app/" and
    // UpdateFolder becomes "/opt/app/koUpdates/".
    return aFolder.endsWith(QLatin1Char('/')) ? aFolder : aFolder + QLatin1Char('/');
}

} // namespace

QString ProgramFolder()
{
    if (!programFolderOverride().isEmpty())
        return programFolderOverride();
    return withSlash(QCoreApplication::applicationDirPath());
}

void SetProgramFolder(const QString &aFolder)
{
    // A relative folder is made absolute against the current directory at the time of the call.
    programFolderOverride() = aFolder.isEmpty() ? QString() : withSlash(QDir(aFolder).absolutePath());
}

QString UpdateFolder()
{
    return ProgramFolder() + QStringLiteral("koUpdates/");
}

QString UpdateDefFileName()
{
    return UpdateFolder() + QStringLiteral("koUpdateDef.ini");
}

QString SystemIniFileName()
{
    return ProgramFolder() + QStringLiteral("Kolmar.ini");
}

QString UpdaterFileName()
{
    return ProgramFolder() + QStringLiteral("koUpdater");
}

QString ModulesFolderName()
{
    return ProgramFolder() + QStringLiteral("Modules");
}

QString UserDataFolder()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)).filePath(QStringLiteral("Kolmar"));
}

QString UserConfigFolder()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)).filePath(QStringLiteral("Kolmar"));
}

QString ProxyIniFileName()
{
    return QDir(UserConfigFolder()).filePath(QStringLiteral("proxy.ini"));
}

QString ProxyKeyFileName()
{
    return QDir(UserConfigFolder()).filePath(QStringLiteral("proxy.key"));
}
