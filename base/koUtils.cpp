/*
 * Implements the binary stream primitives of the persistent definitions, plus semicolon-list, date
 * and process helpers. Every read ends in ReadBytes, which first calls CheckAvailable, so a
 * corrupt length fails with koException before a buffer is allocated. Every write ends in
 * WriteBytes, which turns a short write into koException. The formats build on one another: a
 * string is an Int32 count plus bytes, a Boolean is an Int32, and a handler name is a string.
 */
#include "koUtils.h"

#include "koCp1250.h"
#include "koException.h"
#include "koPersistent.h"
#include "koResStrBase.h"

#include <QDesktopServices>
#include <QEventLoop>
#include <QFileInfo>
#include <QIODevice>
#include <QProcess>
#include <QUrl>

#include <QtEndian>

void CheckAvailable(QIODevice &aStream, qint64 aCount)
{
    // Checked first so a negative stored count such as -1 is reported as negative rather than
    // slipping into the size comparison.
    if (aCount < 0)
        throw koException(QString::fromUtf8(_STR_StreamNegativeLength).arg(aCount));
    const qint64 available = aStream.bytesAvailable();
    if (available < aCount)
        throw koException(QString::fromUtf8(_STR_StreamTruncated).arg(aCount).arg(available));
}

QByteArray ReadBytes(QIODevice &aStream, qint64 aCount)
{
    CheckAvailable(aStream, aCount);
    // If read() still returns fewer bytes than bytesAvailable promised, this second check raises
    // with the size actually read.
    QByteArray bytes = aStream.read(aCount);
    if (bytes.size() != aCount)
        throw koException(QString::fromUtf8(_STR_StreamTruncated).arg(aCount).arg(bytes.size()));
    return bytes;
}

void WriteBytes(QIODevice &aStream, const QByteArray &aBytes)
{
    // write() returns -1 on error or a smaller count when not every byte was taken; both cases
    // raise.
    if (aStream.write(aBytes) != aBytes.size())
        throw koException(QString::fromUtf8(_STR_StreamWriteFailed));
}

void WriteToStream(QIODevice &aStream, int32_t aValue)
{
    char bytes[4];
    // Stored little-endian whatever the host's order: 1 becomes the bytes 01 00 00 00.
    qToLittleEndian<int32_t>(aValue, bytes);
    WriteBytes(aStream, QByteArray(bytes, 4));
}

void WriteToStream(QIODevice &aStream, const QString &aValue)
{
    // The prefix is the encoded byte count, not the QString length, so it matches the bytes that
    // follow in the stream.
    const QByteArray bytes = koToCp1250(aValue);
    WriteToStream(aStream, int32_t(bytes.size()));
    WriteBytes(aStream, bytes);
}

void WriteToStream(QIODevice &aStream, bool aValue)
{
    WriteToStream(aStream, int32_t(aValue ? 1 : 0));
}

void ReadFromStream(QIODevice &aStream, int32_t &aValue)
{
    const QByteArray bytes = ReadBytes(aStream, 4);
    aValue = qFromLittleEndian<int32_t>(bytes.constData());
}

void ReadFromStream(QIODevice &aStream, QString &aValue)
{
    int32_t count = 0;
    ReadFromStream(aStream, count);
    // A negative or oversized count raises in CheckAvailable before anything is allocated.
    aValue = koFromCp1250(ReadBytes(aStream, count));
}

void ReadFromStream(QIODevice &aStream, bool &aValue)
{
    int32_t value = 0;
    ReadFromStream(aStream, value);
    aValue = value != 0;
}

namespace {

const QString kNil = QStringLiteral("nil");

} // namespace

void WriteToStream(QIODevice &aStream, TkoPersistent &aItem, const QString &aEventName)
{
    TkoEventBase *event = aItem.FindEvent(aEventName);
    if (!event)
        return;
    if (!event->MethodName().isEmpty())
        WriteToStream(aStream, event->MethodName());
    else
        WriteToStream(aStream, event->IsAssigned() ? QString() : kNil);
}

void ReadFromStream(QIODevice &aStream, TkoPersistent &aItem, const QString &aEventName)
{
    TkoEventBase *event = aItem.FindEvent(aEventName);
    if (!event)
        return;
    QString name;
    ReadFromStream(aStream, name);
    // "" and "nil" are treated alike, so a handler that was assigned in code without a name reads
    // back as cleared.
    if (name == kNil || name.isEmpty()) {
        event->Clear();
        return;
    }
    aItem.BindEvent(*event, name);
}

bool AssignedMethod(TkoPersistent *aItem, const QString &aEventName)
{
    if (!aItem)
        return false;
    const TkoEventBase *event = aItem->FindEvent(aEventName);
    return event && event->IsAssigned();
}

QStringList StringToList(const QString &aText)
{
    QStringList result;
    QString rest = aText;
    // Each pass takes the text before the next semicolon: "x;;" gives "x", then "" with the rest
    // ";", then the rest is empty and the loop ends, so the list is ["x", ""].
    while (!rest.isEmpty()) {
        const qsizetype pos = rest.indexOf(u';');
        if (pos < 0) {
            result.append(rest);
            break;
        }
        result.append(rest.left(pos));
        rest = rest.mid(pos + 1);
    }
    return result;
}

QString ListToString(const QStringList &aList)
{
    // Not an exact inverse of StringToList: ["a", ""] joins to "a;", which reads back as just
    // ["a"].
    return aList.join(u';');
}

QString DateToSQLString(const QDate &aDate)
{
    // MM is the month (mm would be minutes); an invalid date gives an empty string.
    return aDate.toString(QStringLiteral("yyyy-MM-dd"));
}

bool RunAndWait(const QString &aFile, const QString &aParameters, int /*aShowCommand*/)
{
    const QFileInfo info(aFile);
    // A missing path returns false without starting anything or asking the desktop to open it.
    if (!info.exists())
        return false;
    if (!(info.isFile() && info.isExecutable()))
        return QDesktopServices::openUrl(QUrl::fromLocalFile(info.absoluteFilePath()));

    QProcess process;
    QEventLoop loop;
    QObject::connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
    // Some errors, such as a timeout or a read error, can occur while the program is still
    // running, so the loop quits only once the process has stopped.
    QObject::connect(&process, &QProcess::errorOccurred, &loop, [&loop, &process](QProcess::ProcessError) {
        if (process.state() == QProcess::NotRunning)
            loop.quit();
    });
    process.setProgram(info.absoluteFilePath());
    process.setArguments(QProcess::splitCommand(aParameters));
    process.start();
    // waitForStarted waits up to its default 30 seconds; a program that cannot be started returns
    // false, and the loop is never run.
    if (!process.waitForStarted())
        return false;
    // Skips the loop when the program has already ended, since exec would otherwise wait for a
    // finished signal that may already be past.
    if (process.state() != QProcess::NotRunning)
        loop.exec();
    // True means only that the program started; its exit code and exit status are not checked.
    return true;
}
