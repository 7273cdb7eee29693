#pragma once

#include "koArchiveExport.h"

#include "koException.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

typedef struct zip zip_t;

// A zip archive that cannot be written or read, or one refused as hostile; the message is Czech.
class KOARCHIVE_EXPORT ZipArchiveError : public koException
{
public:
    using koException::koException;
};

// Compressed bytes of the archive processed so far.
using ZipProgressFn = std::function<void(qint64 done)>;

// Whether `name` may be a member of an archive: a plain file name, no folder part, no "." or "..", no
// drive, no control characters.
KOARCHIVE_EXPORT bool isPlainMemberName(const QString &name);

// Writes a new zip archive. Members are added under exactly the names given (plain names only) and written
// when finish() is called; an archive not finished is removed by the destructor, so a half-written file never
// stays behind.
class KOARCHIVE_EXPORT ZipWriter
{
public:
    // Creates (truncates) the archive file. Throws ZipArchiveError when it cannot.
    explicit ZipWriter(const QString &fileName);
    ~ZipWriter();
    ZipWriter(const ZipWriter &) = delete;
    ZipWriter &operator=(const ZipWriter &) = delete;

    // The file's content under `memberName`; the file is read when the archive is finished.
    void addFile(const QString &memberName, const QString &sourceFile);
    // A copy of `data` under `memberName`.
    void addData(const QString &memberName, const QByteArray &data);
    // Compresses and writes everything; the file is complete on disk after this. Throws ZipArchiveError.
    void finish();

private:
    void checkName(const QString &memberName);
    QString m_fileName;
    zip_t *m_zip = nullptr;
    QStringList m_names;
    QList<QByteArray> m_data; // the bytes of addData, alive until the archive is written
};

// Reads a zip archive from outside. Opening checks the whole central directory and refuses (ZipArchiveError
// with one message) a member whose name is not a plain file name, a duplicate name (also differing in case
// only), a link, an encrypted member, more members than allowed, a member or a total declared larger than
// the caps. Reading inflates at most the cap of a member, whatever the archive declares, so a zip bomb stops
// at the cap. Nothing unpacks "everything": members are read or extracted one at a time by exact name.
class KOARCHIVE_EXPORT ZipReader
{
public:
    struct Limits
    {
        int maxMembers = 64;
        qint64 maxMemberSize = qint64(512) * 1024 * 1024;
        qint64 maxTotalSize = qint64(1024) * 1024 * 1024;
    };

    // The archive as stored, or (`restoreMagic`) read in place as if its first two bytes were "PK": a zip
    // archive disguised by other first bytes is read without a restored copy of it.
    ZipReader(const QString &fileName, const Limits &limits, bool restoreMagic = false);
    explicit ZipReader(const QString &fileName) : ZipReader(fileName, Limits()) {}

    // The member names of a zip archive as stored, without any check (empty when the file is no zip
    // archive): to tell whether an archive is meant to be one of a kind before it is checked as one.
    static QStringList rawMemberNames(const QString &fileName, bool restoreMagic = false);
    // Tests: called with the file of every archive opened for reading.
    static void setOpenObserver(std::function<void(const QString &fileName)> observer);
    ~ZipReader();
    ZipReader(const ZipReader &) = delete;
    ZipReader &operator=(const ZipReader &) = delete;

    QStringList memberNames() const { return m_names; }
    bool contains(const QString &memberName) const { return m_index.contains(memberName); }
    // The compressed sizes of all members added up (a progress maximum).
    qint64 compressedSize() const { return m_compressed; }
    qint64 memberSize(const QString &memberName) const;
    // The member's packed size as the directory declares it (-1 when there is no such member).
    qint64 memberCompressedSize(const QString &memberName) const { return m_compressedSizes.value(memberName, -1); }

    // The member's content, at most `cap` bytes (and at most the member cap of the limits). Throws when the
    // member is missing, unreadable or larger.
    QByteArray readMember(const QString &memberName, qint64 cap = -1);
    // The first `count` bytes of the member (fewer when it is shorter), to tell its kind by content.
    QByteArray readMemberHead(const QString &memberName, qint64 count);
    // Writes the member to `folder`/`memberName` (replacing such a file) and returns that path. The
    // member's content is capped as by readMember; a partly written file is removed on failure. `progress`
    // gets the compressed bytes done so far, as a share of compressedSize().
    QString extractMember(const QString &memberName, const QString &folder, const ZipProgressFn &progress = {});

private:
    [[noreturn]] void refuse(const char *message, const QString &detail = QString()) const;
    qint64 indexOf(const QString &memberName) const;
    // Inflates the member in pieces into `sink`, stopping with an error past `cap` bytes.
    void inflate(const QString &memberName, qint64 cap, const std::function<void(const char *, qint64)> &sink,
                 const ZipProgressFn &progress);

    QString m_fileName;
    Limits m_limits;
    zip_t *m_zip = nullptr;
    QStringList m_names;
    QHash<QString, qint64> m_index;
    QHash<QString, qint64> m_sizes;
    QHash<QString, qint64> m_compressedSizes;
    qint64 m_compressed = 0;
    qint64 m_progressBase = 0;
};

// The Czech meaning of a libzip error code (the library's English text goes to the log only).
KOARCHIVE_EXPORT QString zipErrorMeaning(int code);

// Copies `source` to `destination` with its first two bytes replaced by `magic` (two bytes): a zip archive
// disguised by other first bytes, and back ("PK"). The destination is created or overwritten. Throws
// ZipArchiveError when the source is shorter than two bytes or a file cannot be read or written.
KOARCHIVE_EXPORT void copyWithMagic(const QString &source, const QString &destination, const QByteArray &magic);
// The first two bytes of a file (empty when it cannot be read).
KOARCHIVE_EXPORT QByteArray fileMagic(const QString &fileName);
