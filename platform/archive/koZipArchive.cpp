#include "koZipArchive.h"

#include "koArchiveResStr.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <zip.h>

#include <sys/stat.h>

#include <algorithm>

namespace {

QString msg(const char *text)
{
    return QString::fromUtf8(text);
}

QString zipErrorText(int code)
{
    zip_error_t error;
    zip_error_init_with_code(&error, code);
    const QString text = QString::fromUtf8(zip_error_strerror(&error));
    zip_error_fini(&error);
    return text;
}

QString nativeName(const QString &fileName)
{
    return QDir::toNativeSeparators(fileName);
}

} // namespace

bool isPlainMemberName(const QString &name)
{
    if (name.isEmpty() || name.size() > 255 || name.contains(QLatin1String("..")))
        return false;
    if (name.trimmed() != name)
        return false;
    for (const QChar c : name) {
        if (c == u'/' || c == u'\\' || c == u':' || c.unicode() < 0x20 || c.unicode() == 0x7f)
            return false;
    }
    return name != QLatin1String(".");
}

// --- writer ---

ZipWriter::ZipWriter(const QString &fileName) : m_fileName(fileName)
{
    int error = 0;
    m_zip = zip_open(QFile::encodeName(fileName).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!m_zip)
        throw ZipArchiveError(msg(_STR_ZipCannotCreate).arg(nativeName(fileName), zipErrorText(error)));
}

ZipWriter::~ZipWriter()
{
    if (m_zip)
        zip_discard(m_zip); // nothing is written: the file stays as it was before
}

void ZipWriter::checkName(const QString &memberName)
{
    if (!m_zip || !isPlainMemberName(memberName) || m_names.contains(memberName, Qt::CaseInsensitive))
        throw ZipArchiveError(msg(_STR_ZipCannotAdd).arg(nativeName(m_fileName), memberName));
}

void ZipWriter::addFile(const QString &memberName, const QString &sourceFile)
{
    checkName(memberName);
    if (!QFileInfo(sourceFile).isFile())
        throw ZipArchiveError(msg(_STR_ZipCannotAdd).arg(nativeName(m_fileName), nativeName(sourceFile)));
    zip_source_t *source = zip_source_file(m_zip, QFile::encodeName(sourceFile).constData(), 0, -1);
    if (!source || zip_file_add(m_zip, memberName.toUtf8().constData(), source, ZIP_FL_ENC_UTF_8) < 0) {
        if (source)
            zip_source_free(source);
        throw ZipArchiveError(msg(_STR_ZipCannotAdd).arg(nativeName(m_fileName), memberName));
    }
    m_names.append(memberName);
}

void ZipWriter::addData(const QString &memberName, const QByteArray &data)
{
    checkName(memberName);
    m_data.append(data);
    const QByteArray &kept = m_data.last();
    zip_source_t *source = zip_source_buffer(m_zip, kept.constData(), zip_uint64_t(kept.size()), 0);
    if (!source || zip_file_add(m_zip, memberName.toUtf8().constData(), source, ZIP_FL_ENC_UTF_8) < 0) {
        if (source)
            zip_source_free(source);
        throw ZipArchiveError(msg(_STR_ZipCannotAdd).arg(nativeName(m_fileName), memberName));
    }
    m_names.append(memberName);
}

void ZipWriter::finish()
{
    if (!m_zip)
        return;
    if (zip_close(m_zip) != 0) {
        const QString reason = QString::fromUtf8(zip_strerror(m_zip));
        zip_discard(m_zip);
        m_zip = nullptr;
        m_data.clear();
        throw ZipArchiveError(msg(_STR_ZipCannotFinish).arg(nativeName(m_fileName), reason));
    }
    m_zip = nullptr;
    m_data.clear();
}

// --- reader ---

ZipReader::ZipReader(const QString &fileName, const Limits &limits) : m_fileName(fileName), m_limits(limits)
{
    int error = 0;
    m_zip = zip_open(QFile::encodeName(fileName).constData(), ZIP_RDONLY | ZIP_CHECKCONS, &error);
    if (!m_zip)
        throw ZipArchiveError(msg(_STR_ZipCannotOpen).arg(nativeName(fileName), zipErrorText(error)));
    const zip_int64_t count = zip_get_num_entries(m_zip, 0);
    if (count < 0 || count > m_limits.maxMembers)
        refuse(_STR_ZipTooManyMembers);
    QSet<QString> folded;
    qint64 total = 0;
    for (zip_int64_t i = 0; i < count; ++i) {
        const char *raw = zip_get_name(m_zip, zip_uint64_t(i), ZIP_FL_ENC_GUESS);
        const QString name = raw ? QString::fromUtf8(raw) : QString();
        // A name that the engine cannot even give back is as bad as one with a path.
        if (!isPlainMemberName(name))
            refuse(_STR_ZipBadMemberName, name);
        const QString key = name.toCaseFolded();
        if (folded.contains(key))
            refuse(_STR_ZipDuplicateMember, name);
        folded.insert(key);
        zip_uint8_t opsys = 0;
        zip_uint32_t attributes = 0;
        if (zip_file_get_external_attributes(m_zip, zip_uint64_t(i), 0, &opsys, &attributes) == 0
            && opsys == ZIP_OPSYS_UNIX) {
            const mode_t mode = (attributes >> 16) & S_IFMT;
            if (mode != 0 && mode != S_IFREG)
                refuse(_STR_ZipLinkMember, name);
        }
        zip_stat_t stat;
        zip_stat_init(&stat);
        if (zip_stat_index(m_zip, zip_uint64_t(i), 0, &stat) != 0 || !(stat.valid & ZIP_STAT_SIZE))
            refuse(_STR_ZipCannotOpen, QString::fromUtf8(zip_strerror(m_zip)));
        if ((stat.valid & ZIP_STAT_ENCRYPTION_METHOD) && stat.encryption_method != ZIP_EM_NONE)
            refuse(_STR_ZipEncryptedMember, name);
        if (stat.size > zip_uint64_t(m_limits.maxMemberSize))
            refuse(_STR_ZipMemberTooLarge, name);
        total += qint64(stat.size);
        if (total > m_limits.maxTotalSize)
            refuse(_STR_ZipTotalTooLarge);
        const qint64 compressed = (stat.valid & ZIP_STAT_COMP_SIZE) ? qint64(stat.comp_size) : 0;
        m_names.append(name);
        m_index.insert(name, i);
        m_sizes.insert(name, qint64(stat.size));
        m_compressedSizes.insert(name, compressed);
        m_compressed += compressed;
    }
}

ZipReader::~ZipReader()
{
    if (m_zip)
        zip_discard(m_zip);
}

void ZipReader::refuse(const char *message, const QString &detail) const
{
    // The reader of a refused archive is never used again: close it here, the destructor does not run when
    // the constructor throws.
    if (m_zip)
        zip_discard(m_zip);
    const_cast<ZipReader *>(this)->m_zip = nullptr;
    const QString text = msg(message).arg(nativeName(m_fileName));
    throw ZipArchiveError(detail.isNull() ? text : text.arg(detail));
}

qint64 ZipReader::indexOf(const QString &memberName) const
{
    return m_index.value(memberName, -1);
}

qint64 ZipReader::memberSize(const QString &memberName) const
{
    return m_sizes.value(memberName, -1);
}

void ZipReader::inflate(const QString &memberName, qint64 cap,
                        const std::function<void(const char *, qint64)> &sink, const ZipProgressFn &progress)
{
    const qint64 index = indexOf(memberName);
    if (!m_zip || index < 0)
        throw ZipArchiveError(msg(_STR_ZipMemberMissing).arg(nativeName(m_fileName), memberName));
    const qint64 declared = m_sizes.value(memberName);
    const qint64 limit = std::min(cap < 0 ? m_limits.maxMemberSize : cap, m_limits.maxMemberSize);
    if (declared > limit)
        throw ZipArchiveError(msg(_STR_ZipMemberTooLarge).arg(nativeName(m_fileName), memberName));
    zip_file_t *file = zip_fopen_index(m_zip, zip_uint64_t(index), 0);
    if (!file)
        throw ZipArchiveError(msg(_STR_ZipCannotRead)
                                  .arg(nativeName(m_fileName), memberName, QString::fromUtf8(zip_strerror(m_zip))));
    const qint64 compressed = m_compressedSizes.value(memberName);
    QByteArray buffer(256 * 1024, Qt::Uninitialized);
    qint64 done = 0;
    try {
        for (;;) {
            const zip_int64_t n = zip_fread(file, buffer.data(), zip_uint64_t(buffer.size()));
            if (n < 0)
                throw ZipArchiveError(msg(_STR_ZipCannotRead)
                                          .arg(nativeName(m_fileName), memberName,
                                               QString::fromUtf8(zip_file_strerror(file))));
            if (n == 0)
                break;
            done += n;
            // More than the member declared, or than the cap: an inflating bomb is stopped here, before its
            // bytes go anywhere.
            if (done > limit || done > declared)
                throw ZipArchiveError(msg(_STR_ZipMemberTooLarge).arg(nativeName(m_fileName), memberName));
            sink(buffer.constData(), n);
            if (progress && declared > 0)
                progress(m_progressBase + compressed * done / declared);
        }
    } catch (...) {
        zip_fclose(file);
        throw;
    }
    zip_fclose(file);
    if (done != declared)
        throw ZipArchiveError(msg(_STR_ZipCannotRead).arg(nativeName(m_fileName), memberName, QString()));
    m_progressBase += compressed;
}

QByteArray ZipReader::readMember(const QString &memberName, qint64 cap)
{
    QByteArray content;
    inflate(
        memberName, cap, [&content](const char *data, qint64 size) { content.append(data, size); }, {});
    return content;
}

QByteArray ZipReader::readMemberHead(const QString &memberName, qint64 count)
{
    const qint64 index = indexOf(memberName);
    if (!m_zip || index < 0)
        throw ZipArchiveError(msg(_STR_ZipMemberMissing).arg(nativeName(m_fileName), memberName));
    zip_file_t *file = zip_fopen_index(m_zip, zip_uint64_t(index), 0);
    if (!file)
        throw ZipArchiveError(msg(_STR_ZipCannotRead)
                                  .arg(nativeName(m_fileName), memberName, QString::fromUtf8(zip_strerror(m_zip))));
    QByteArray head(int(std::clamp<qint64>(count, 0, 4096)), '\0');
    qint64 done = 0;
    while (done < head.size()) {
        const zip_int64_t n = zip_fread(file, head.data() + done, zip_uint64_t(head.size() - done));
        if (n <= 0)
            break;
        done += n;
    }
    zip_fclose(file);
    head.truncate(int(done));
    return head;
}

QString ZipReader::extractMember(const QString &memberName, const QString &folder, const ZipProgressFn &progress)
{
    if (!QFileInfo(folder).isDir())
        throw ZipArchiveError(msg(_STR_ZipBadFolder).arg(nativeName(folder)));
    const QString path = QDir(folder).filePath(memberName);
    if (indexOf(memberName) < 0)
        throw ZipArchiveError(msg(_STR_ZipMemberMissing).arg(nativeName(m_fileName), memberName));
    QFile::remove(path); // never write through whatever stands under that name
    QFile out(path);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw ZipArchiveError(msg(_STR_ZipCannotWrite).arg(nativeName(path), out.errorString()));
    try {
        inflate(
            memberName, -1,
            [&out, &path](const char *data, qint64 size) {
                if (out.write(data, size) != size)
                    throw ZipArchiveError(msg(_STR_ZipCannotWrite).arg(nativeName(path), out.errorString()));
            },
            progress);
        if (!out.flush())
            throw ZipArchiveError(msg(_STR_ZipCannotWrite).arg(nativeName(path), out.errorString()));
    } catch (...) {
        out.close();
        QFile::remove(path);
        throw;
    }
    out.close();
    return path;
}

// --- disguise ---

void copyWithMagic(const QString &source, const QString &destination, const QByteArray &magic)
{
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        throw ZipArchiveError(msg(_STR_ZipCannotOpen).arg(nativeName(source), in.errorString()));
    const QByteArray head = in.read(2);
    if (head.size() != 2 || magic.size() != 2)
        throw ZipArchiveError(msg(_STR_ZipCannotOpen).arg(nativeName(source), QString()));
    QFile out(destination);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw ZipArchiveError(msg(_STR_ZipCannotWrite).arg(nativeName(destination), out.errorString()));
    bool ok = out.write(magic) == 2;
    while (ok && !in.atEnd()) {
        const QByteArray chunk = in.read(1024 * 1024);
        ok = !chunk.isEmpty() && out.write(chunk) == chunk.size();
    }
    ok = ok && out.flush();
    if (!ok) {
        const QString reason = out.errorString();
        out.close();
        QFile::remove(destination);
        throw ZipArchiveError(msg(_STR_ZipCannotWrite).arg(nativeName(destination), reason));
    }
}

QByteArray fileMagic(const QString &fileName)
{
    QFile in(fileName);
    if (!in.open(QIODevice::ReadOnly))
        return {};
    return in.read(2);
}
