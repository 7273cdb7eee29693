/*
 * Decides whether the current user may update the installation by asking the kernel whether the
 * program folder can be written and entered. It also compares and parses two-part version numbers
 * given as text.
 */
#include "koKlientUtilsUnit.h"

#include "koConstUnit.h"

#include <QFile>
#include <QFileInfo>

#include <unistd.h>

bool IsWritableFolder(const QString &aFolder)
{
    const QFileInfo info(aFolder);
    if (!info.isDir())
        return false;
    // access() asks the kernel with this process's real identity, including group membership and ACLs.
    return ::access(QFile::encodeName(info.absoluteFilePath()).constData(), W_OK | X_OK) == 0;
}

bool IsInstallMachine()
{
    return IsWritableFolder(ProgramFolder());
}

bool IsNewerVersion(int aLocalMajor, int aLocalMinor, int aRemoteMajor, int aRemoteMinor)
{
    return aLocalMajor < aRemoteMajor || (aLocalMajor == aRemoteMajor && aLocalMinor < aRemoteMinor);
}

namespace {

int versionPart(const QString &aText, bool aMajor)
{
    const qsizetype dot = aText.indexOf(QLatin1Char('.'));
    // For "2.10" the dot is at 1, so the major part reads "2" and the minor part "10". For "3" the
    // minor part is empty, so toInt fails and the result is -1.
    const QString part = dot < 0 ? (aMajor ? aText : QString()) : (aMajor ? aText.left(dot) : aText.mid(dot + 1));
    bool ok = false;
    const int value = part.trimmed().toInt(&ok);
    return ok ? value : -1;
}

} // namespace

int VersionMajorOf(const QString &aText)
{
    return versionPart(aText, true);
}

int VersionMinorOf(const QString &aText)
{
    return versionPart(aText, false);
}
