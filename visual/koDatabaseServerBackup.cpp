// The data backup of the database server: both databases copied into a folder.
#include "koDatabaseServer.h"

#include "koResStrVisual.h"

#include "SqlBackup.h"
#include "SqlConnection.h"
#include "koException.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString text(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

QString canonical(const QString &folder)
{
    return folder.isEmpty() ? QString() : QFileInfo(folder).canonicalFilePath();
}

// Whether two paths name one folder: the same device and inode, however the folder is reached (a link, a bind
// mount, another mount of the same file system).
bool sameFolder(const QString &a, const QString &b)
{
    struct stat first {}, second {};
    if (a.isEmpty() || b.isEmpty() || ::stat(QFile::encodeName(a).constData(), &first) != 0
        || ::stat(QFile::encodeName(b).constData(), &second) != 0)
        return false;
    return first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

// Creates the empty file for a copy, readable and writable by its owner only (the data hold personal data);
// a file left by an earlier failed backup is replaced.
void createPrivateFile(const QString &file, const QString &folder)
{
    const QByteArray name = QFile::encodeName(file);
    ::unlink(name.constData());
    const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        throw koException(text(_STR_BackupCannotWrite).arg(folder, QString::fromLocal8Bit(std::strerror(errno))));
    ::close(fd);
}

void removeFile(const QString &file)
{
    for (const char *suffix : {"", "-journal", "-wal", "-shm"})
        QFile::remove(file + QLatin1String(suffix));
}

void syncFolder(const QString &folder)
{
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fsync(fd);
    ::close(fd);
}

} // namespace

QString TkoDatabaseServer::BackupFileName(const QString &folder, bool system) const
{
    // A server's databases are named for the server; their copies get the names the embedded engine opens by
    // default, so that they can be put in place of an embedded installation's files as they are.
    if (m_useRemote)
        return EmbeddedFileName(folder, system ? QStringLiteral("Kolmar - Internal") : QStringLiteral("Kolmar - Data"));
    return EmbeddedFileName(folder, system ? AliasNameSystem : AliasNameData);
}

void TkoDatabaseServer::BackupTo(const QString &folder, const std::function<bool(int percent)> &progress)
{
    requireConnected();
    const QString target = canonical(folder);
    if (target.isEmpty() || !QFileInfo(target).isDir())
        throw koException(text(_STR_BackupFolderMissing).arg(folder));
    // A copy renamed into the folder of a live database would take the place of the live file.
    if (!m_useRemote) {
        for (const QString &live : {AliasPathData, AliasPathSystem}) {
            if (canonical(live) == target || sameFolder(live, target))
                throw koException(text(_STR_BackupIntoLiveFolder).arg(folder));
        }
    }

    struct Copy
    {
        bool system;
        QString finalName;
        QString partName;
    };
    QList<Copy> copies;
    for (bool system : {false, true}) {
        const QString finalName = BackupFileName(target, system);
        copies.append({system, finalName, finalName + QStringLiteral(".part")});
    }
    const auto cleanUp = [&copies] {
        for (const Copy &c : copies)
            removeFile(c.partName);
    };
    try {
        for (int i = 0; i < copies.size(); ++i) {
            const Copy &c = copies.at(i);
            createPrivateFile(c.partName, folder);
            // Of each database's share of the percent, the copy takes the most, its check (the read back of
            // the whole file) the rest.
            constexpr double CopyShare = 0.7;
            int told = -1;
            QElapsedTimer sinceTold;
            SqlBackup::copyAndVerify(Connection(c.system), c.partName, [&](const SqlProgress &p) {
                if (!progress)
                    return true;
                double part;
                if (p.tableCount == 0) // the check
                    part = CopyShare
                           + (1 - CopyShare) * (p.recordCount > 0 ? double(p.recordsDone) / double(p.recordCount) : 0.0);
                else
                    part = CopyShare * (p.tableDone && p.tablesDone >= p.tableCount ? 1.0
                                        : p.recordCount > 0 && p.tableCount <= 1
                                            ? double(p.recordsDone) / double(p.recordCount)
                                            : double(p.tablesDone) / p.tableCount);
                // The window is told when its percent moves (it repaints each time), and now and then while the
                // percent stands (the wait for a slow disk), so that it keeps answering.
                const int percent = int((i + part) * 100.0 / copies.size());
                if (percent == told && sinceTold.isValid() && sinceTold.elapsed() < 250)
                    return true;
                told = percent;
                sinceTold.start();
                return progress(percent);
            });
        }
        // The previous backup stays whole until both new copies are in place: each copy it had is first moved
        // aside, and when a rename fails, the copies put in place go back to ".part" (removed below) and the
        // previous ones come back.
        QStringList asideOf;
        QList<const Copy *> placed;
        const auto restore = [&] {
            for (const Copy *c : placed)
                std::rename(QFile::encodeName(c->finalName).constData(), QFile::encodeName(c->partName).constData());
            for (int i = 0; i < asideOf.size(); ++i)
                if (!asideOf.at(i).isEmpty())
                    std::rename(QFile::encodeName(asideOf.at(i)).constData(),
                                QFile::encodeName(copies.at(i).finalName).constData());
        };
        for (const Copy &c : copies) {
            const QString aside = c.finalName + QStringLiteral(".old");
            QFile::remove(aside);
            const bool hadOne = QFileInfo::exists(c.finalName);
            asideOf << (hadOne ? aside : QString());
            if (hadOne && std::rename(QFile::encodeName(c.finalName).constData(), QFile::encodeName(aside).constData()) != 0) {
                const QString why = QString::fromLocal8Bit(std::strerror(errno));
                asideOf.last().clear();
                restore();
                throw koException(text(_STR_BackupCannotWrite).arg(folder, why));
            }
        }
        for (const Copy &c : copies) {
            const int renamed = BackupRename ? BackupRename(c.partName, c.finalName)
                                             : std::rename(QFile::encodeName(c.partName).constData(),
                                                           QFile::encodeName(c.finalName).constData());
            if (renamed != 0) {
                const QString why = QString::fromLocal8Bit(std::strerror(errno));
                restore();
                throw koException(text(_STR_BackupCannotWrite).arg(folder, why));
            }
            placed << &c;
        }
        for (const QString &aside : asideOf)
            if (!aside.isEmpty())
                QFile::remove(aside);
        syncFolder(target);
    } catch (...) {
        cleanUp();
        throw;
    }
    if (progress)
        progress(100);
}
