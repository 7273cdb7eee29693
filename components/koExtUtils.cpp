/*
 * Helpers for temporary folders, marked archive copies and ID filter texts. Every failure is
 * thrown as a koException built from a resource message and the path concerned. GenerateTempDir
 * makes a fresh folder inside a per-user base that userTempBase first creates or checks. The two
 * archive functions share one copy routine that replaces the first two bytes with a fixed marker.
 */
#include "koExtUtils.h"

#include "koException.h"
#include "koOpenArrayUtils.h"
#include "koResStrComp.h"
#include "koUtils.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtDebug>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

constexpr qint64 CopyChunkSize = 64 * 1024;

[[noreturn]] void fail(const char *message, const QString &argument)
{
    throw koException(QString::fromUtf8(message).arg(argument));
}

// The user's own folder under the system temporary folder. Its name is predictable, so it is used only when
// it is a real folder (not a link) of this user that nobody else can enter.
QString userTempBase()
{
    // QDir::tempPath() is empty when the configured folder does not exist.
    const QString systemTemp = QDir::tempPath();
    if (systemTemp.isEmpty() || !QFileInfo(systemTemp).isDir())
        fail(_STR_TempDirCreateError, qEnvironmentVariable("TMPDIR"));
    const QString base = systemTemp + QStringLiteral("/kolmar-%1").arg(geteuid());
    const QByteArray path = QFile::encodeName(base);
    // An existing entry (EEXIST) is accepted here and checked by the lstat below.
    if (mkdir(path.constData(), 0700) != 0 && errno != EEXIST) {
        qWarning("Cannot create %s: %s", path.constData(), strerror(errno));
        fail(_STR_TempDirCreateError, systemTemp);
    }
    struct stat info {};
    // lstat does not follow links, so a link under that name fails the directory test.
    if (lstat(path.constData(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != geteuid())
        fail(_STR_TempDirBaseUnsafe, base);
    // Group or other permission bits left on an existing folder are removed rather than refused.
    if ((info.st_mode & 077) != 0 && chmod(path.constData(), 0700) != 0)
        fail(_STR_TempDirBaseUnsafe, base);
    return base;
}

void copyWithMarker(const QString &sourceFile, const QString &destFile, const char marker[2])
{
    QFile source(sourceFile);
    if (!source.open(QIODevice::ReadOnly)) {
        qWarning() << "Cannot open" << sourceFile << ":" << source.errorString();
        fail(_STR_FileOpenReadError, sourceFile);
    }
    char original[2];
    // The first two bytes are read only so they can be replaced; a file shorter than that is
    // refused.
    if (source.read(original, 2) != 2)
        fail(_STR_FileNotArchive, sourceFile);

    QFile dest(destFile);
    if (!dest.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        qWarning() << "Cannot create" << destFile << ":" << dest.errorString();
        fail(_STR_FileCreateError, destFile);
    }
    if (dest.write(marker, 2) != 2)
        fail(_STR_FileWriteError, destFile);
    QByteArray chunk(CopyChunkSize, Qt::Uninitialized);
    for (;;) {
        const qint64 count = source.read(chunk.data(), chunk.size());
        if (count < 0)
            fail(_STR_FileReadError, sourceFile);
        if (count == 0)
            break;
        if (dest.write(chunk.constData(), count) != count)
            fail(_STR_FileWriteError, destFile);
    }
    // QFile's destructor closes the destination; flush is checked so that a late write error is
    // still reported.
    if (!dest.flush())
        fail(_STR_FileWriteError, destFile);
}

QString filterTerm(const QString &fieldName, const QString &value)
{
    return QStringLiteral(" (") + fieldName + QStringLiteral(" = ") + value + QStringLiteral(") ");
}

} // namespace

QString GenerateTempDir()
{
    const QString base = userTempBase();
    QTemporaryDir dir(base + QStringLiteral("/XXXXXXXX"));
    if (!dir.isValid()) {
        qWarning() << "Cannot create a temporary folder in" << base << ":" << dir.errorString();
        fail(_STR_TempDirCreateError, base);
    }
    // The folder is kept after the QTemporaryDir object goes out of scope, so removing it is up to
    // the caller.
    dir.setAutoRemove(false);
    return dir.path() + QLatin1Char('/');
}

void CrackZipFile(const QString &sourceFile, const QString &destFile)
{
    copyWithMarker(sourceFile, destFile, "ko");
}

void DecrackZipFile(const QString &sourceFile, const QString &destFile)
{
    copyWithMarker(sourceFile, destFile, "PK");
}

QString StringToFilter(const QString &values, const QString &fieldName)
{
    QString result;
    for (const QString &item : StringToList(values)) {
        // Only numbers reach the filter text; anything else in the list is dropped.
        const std::optional<int32_t> id = koStrToInt(item);
        if (!id)
            continue;
        const QString term = filterTerm(fieldName, QString::number(*id));
        // Example: items 1, x and 3 with field ID give "  (ID = 1)  or  (ID = 3)   ", and x is
        // dropped.
        result = result.isEmpty() ? term : QLatin1Char(' ') + result + QStringLiteral(" or ") + term + QStringLiteral("  ");
    }
    // With no number at all, the result is still a single term, on the value -999, rather than an
    // empty filter.
    return result.isEmpty() ? filterTerm(fieldName, QStringLiteral("-999")) : result;
}
