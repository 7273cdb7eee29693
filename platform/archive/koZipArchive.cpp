/*
 * Wraps the zip library reached through koZip() in a writer that builds an archive and a reader
 * that checks an archive before any member is read. ZipWriter collects members from files or from
 * bytes and writes the archive only in finish; if it is destroyed unfinished, the work is
 * discarded. ZipReader opens the archive, optionally reading its first two bytes as "PK" so that a
 * copy made by copyWithMagic opens in place. Its constructor refuses bad or duplicate names,
 * links, encrypted members and sizes over the limits. Reads then go through inflate, which stops
 * at the declared size or the cap, and library error codes become Czech reasons through
 * zipErrorMeaning.
 */
#include "koZipArchive.h"

#include "koArchiveResStr.h"
#include "koZipLibrary.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <sys/stat.h>

#include <cerrno>

#include <algorithm>

namespace {

QString msg(const char *text)
{
    return QString::fromUtf8(text);
}

// The Czech meaning of an error of the library; its own text goes to the log.
QString zipErrorText(int code, int system = 0)
{
    // An error object is built from the code, plus the system error when there is one, only to log
    // the library's English text; the text returned comes from zipErrorMeaning.
    zip_error_t error;
    koZip().zip_error_init_with_code(&error, code);
    if (system != 0)
        error.sys_err = system;
    qWarning("koArchive: %s", koZip().zip_error_strerror(&error));
    koZip().zip_error_fini(&error);
    // An open failure caused by ENOENT is reported as a missing file instead of the general open
    // failure; openForReading sets that cause itself when the path does not exist.
    if (code == ZIP_ER_OPEN && system == ENOENT)
        return msg(_STR_ZipErrNoSuchFile);
    return zipErrorMeaning(code);
}

QString zipErrorText(zip_error_t *error)
{
    // Reads both the library code and the system code out of an error object, such as one from
    // zip_get_error.
    return zipErrorText(koZip().zip_error_code_zip(error), koZip().zip_error_code_system(error));
}

// A file read in place with other first bytes: the reader sees `head` in their place. The state belongs to
// the source and is freed with it.
struct PatchedFile
{
    QFile file;
    // The bytes laid over the start of the file on every read; openForReading puts "PK" here.
    QByteArray head;
    // The size the STAT command reports, taken from QFileInfo before the source is created.
    qint64 size = 0;
    // The source's own error, filled by the failing command and handed out on ZIP_SOURCE_ERROR.
    zip_error_t error;
};

// Serves the library's source commands from the QFile and lays head over the first bytes that are
// read.
zip_int64_t patchedFileCallback(void *state, void *data, zip_uint64_t length, zip_source_cmd_t command)
{
    auto *s = static_cast<PatchedFile *>(state);
    switch (command) {
    case ZIP_SOURCE_OPEN:
        // OPEN may come again on a file that is already open; then the file is not reopened but
        // only rewound to offset 0.
        if (!s->file.isOpen() && !s->file.open(QIODevice::ReadOnly)) {
            koZip().zip_error_set(&s->error, ZIP_ER_OPEN, 0);
            return -1;
        }
        s->file.seek(0);
        return 0;
    case ZIP_SOURCE_READ: {
        const qint64 at = s->file.pos();
        // One call reads at most 1 << 30 bytes (1 GiB), whatever length is asked for, and returns
        // the count it read.
        const qint64 read = s->file.read(static_cast<char *>(data), qint64(std::min<zip_uint64_t>(length, 1 << 30)));
        if (read < 0) {
            koZip().zip_error_set(&s->error, ZIP_ER_READ, 0);
            return -1;
        }
        // Only the bytes at file offsets below head.size() are replaced. A read from offset 0 gets
        // 'P', 'K' in data[0] and data[1]; a read from offset 1 gets 'K' in data[0]; reads from
        // offset 2 on are left unchanged.
        for (qint64 i = at; i < std::min<qint64>(at + read, s->head.size()); ++i)
            static_cast<char *>(data)[i - at] = s->head.at(i);
        return read;
    }
    case ZIP_SOURCE_CLOSE:
        s->file.close();
        return 0;
    case ZIP_SOURCE_STAT: {
        // Only the size is reported, and it is marked valid.
        auto *stat = static_cast<zip_stat_t *>(data);
        koZip().zip_stat_init(stat);
        stat->size = zip_uint64_t(s->size);
        stat->valid |= ZIP_STAT_SIZE;
        return sizeof(zip_stat_t);
    }
    case ZIP_SOURCE_ERROR:
        return koZip().zip_error_to_data(&s->error, data, length);
    case ZIP_SOURCE_FREE:
        // After FREE the state is gone, so nothing may touch it once the source exists except
        // through this callback.
        koZip().zip_error_fini(&s->error);
        delete s;
        return 0;
    case ZIP_SOURCE_SEEK: {
        // The library turns the seek request in data into an absolute offset from the current
        // position and the size, and reports any error into s->error.
        const zip_int64_t offset = koZip().zip_source_seek_compute_offset(zip_uint64_t(s->file.pos()), zip_uint64_t(s->size),
                                                                  data, length, &s->error);
        if (offset < 0)
            return -1;
        if (!s->file.seek(offset)) {
            koZip().zip_error_set(&s->error, ZIP_ER_SEEK, 0);
            return -1;
        }
        return 0;
    }
    case ZIP_SOURCE_TELL:
        return s->file.pos();
    case ZIP_SOURCE_SUPPORTS:
        // Lists exactly the commands handled above, ending with -1; anything else reaches the
        // default case and is refused as unsupported.
        return koZip().zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT,
                                              ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, ZIP_SOURCE_SEEK, ZIP_SOURCE_TELL,
                                              ZIP_SOURCE_SUPPORTS, -1);
    default:
        koZip().zip_error_set(&s->error, ZIP_ER_OPNOTSUPP, 0);
        return -1;
    }
}

std::function<void(const QString &)> &openObserver()
{
    // Empty until ZipReader::setOpenObserver sets it; while set, it is called with the file name
    // before every open for reading, by both the constructor and rawMemberNames.
    static std::function<void(const QString &)> observer;
    return observer;
}

// Opens the archive for reading, in place; with `restoreMagic` its first two bytes are read as "PK".
// Null with the error code in `error` when it cannot be opened.
zip_t *openForReading(const QString &fileName, bool restoreMagic, int flags, int &error, int &system)
{
    error = ZIP_ER_OK;
    system = 0;
    if (openObserver())
        openObserver()(fileName);
    if (!restoreMagic) {
        zip_t *zip = koZip().zip_open(QFile::encodeName(fileName).constData(), flags, &error);
        // Here the library gives ZIP_ER_OPEN without a system cause, so one is inferred: an
        // existing file means EACCES and a missing one means ENOENT, which zipErrorText reports as
        // a missing file.
        if (!zip && error == ZIP_ER_OPEN)
            system = QFileInfo::exists(fileName) ? EACCES : ENOENT;
        return zip;
    }
    auto *state = new PatchedFile;
    koZip().zip_error_init(&state->error);
    state->file.setFileName(fileName);
    state->head = QByteArrayLiteral("PK");
    state->size = QFileInfo(fileName).size();
    // A missing path or one that is not a regular file returns before any source exists, so the
    // state has to be deleted here.
    if (!QFileInfo(fileName).isFile()) {
        koZip().zip_error_fini(&state->error);
        delete state;
        error = ZIP_ER_OPEN;
        system = ENOENT;
        return nullptr;
    }
    zip_error_t failure;
    koZip().zip_error_init(&failure);
    zip_source_t *source = koZip().zip_source_function_create(patchedFileCallback, state, &failure);
    // The source was never created, so FREE will never run and the state is deleted here.
    if (!source) {
        koZip().zip_error_fini(&state->error);
        delete state;
        error = koZip().zip_error_code_zip(&failure);
        koZip().zip_error_fini(&failure);
        return nullptr;
    }
    // From here the source owns the state: on success the returned archive holds the source, and
    // on failure freeing the source runs the FREE command.
    zip_t *zip = koZip().zip_open_from_source(source, flags, &failure);
    if (!zip) {
        error = koZip().zip_error_code_zip(&failure);
        system = koZip().zip_error_code_system(&failure);
        koZip().zip_source_free(source); // frees the state too
    }
    koZip().zip_error_fini(&failure);
    return zip;
}

} // namespace

// Several codes share one reason, so ZIP_ER_SEEK and ZIP_ER_EOF read as a read failure and
// ZIP_ER_CRC reads as damage; any code not listed fills %1 of the general reason with its number.
QString zipErrorMeaning(int code)
{
    switch (code) {
    case ZIP_ER_NOZIP: return msg(_STR_ZipErrNotZip);
    case ZIP_ER_EXISTS: return msg(_STR_ZipErrExists);
    case ZIP_ER_NOENT: return msg(_STR_ZipErrNoSuchFile);
    case ZIP_ER_OPEN: return msg(_STR_ZipErrOpen);
    case ZIP_ER_READ:
    case ZIP_ER_SEEK:
    case ZIP_ER_EOF: return msg(_STR_ZipErrRead);
    case ZIP_ER_WRITE:
    case ZIP_ER_CLOSE:
    case ZIP_ER_RENAME:
    case ZIP_ER_REMOVE: return msg(_STR_ZipErrWrite);
    case ZIP_ER_INCONS:
    case ZIP_ER_CRC:
    case ZIP_ER_ZLIB:
    case ZIP_ER_COMPRESSED_DATA: return msg(_STR_ZipErrDamaged);
    case ZIP_ER_COMPNOTSUPP: return msg(_STR_ZipErrCompression);
    case ZIP_ER_ENCRNOTSUPP:
    case ZIP_ER_NOPASSWD:
    case ZIP_ER_WRONGPASSWD: return msg(_STR_ZipErrEncrypted);
    case ZIP_ER_MEMORY: return msg(_STR_ZipErrMemory);
    case ZIP_ER_TMPOPEN: return msg(_STR_ZipErrTemp);
    default: return msg(_STR_ZipErrOther).arg(code);
    }
}

namespace {

QString nativeName(const QString &fileName)
{
    return QDir::toNativeSeparators(fileName);
}

} // namespace

// A member name is plain only if it is non-empty, at most 255 UTF-16 units long, contains no "..",
// has no leading or trailing whitespace, has no slash, backslash, colon, control character or DEL,
// and is not ".". For example "a/b.txt" fails on the slash, " a.txt" fails the trim test, and
// "a..b" fails although it is no path.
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
    // "." alone is refused here because it passes every test above; ".." was already caught by the
    // substring test.
    return name != QLatin1String(".");
}

// --- writer ---

ZipWriter::ZipWriter(const QString &fileName) : m_fileName(fileName)
{
    int error = 0;
    // ZIP_CREATE | ZIP_TRUNCATE starts from an empty archive whatever the file held before; the
    // file itself is written only by zip_close in finish.
    m_zip = koZip().zip_open(QFile::encodeName(fileName).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!m_zip)
        throw ZipArchiveError(msg(_STR_ZipCannotCreate).arg(nativeName(fileName), zipErrorText(error, errno)));
}

ZipWriter::~ZipWriter()
{
    if (m_zip)
        koZip().zip_discard(m_zip); // nothing is written: the file stays as it was before
}

void ZipWriter::checkName(const QString &memberName)
{
    // Adding fails after finish, for a name that is not plain, and for a name already added that
    // differs only in case, such as "Data.xml" after "data.xml"; this matches the reader, which
    // refuses names that are equal once case-folded.
    if (!m_zip || !isPlainMemberName(memberName) || m_names.contains(memberName, Qt::CaseInsensitive))
        throw ZipArchiveError(msg(_STR_ZipCannotAdd).arg(nativeName(m_fileName), memberName));
}

void ZipWriter::addFile(const QString &memberName, const QString &sourceFile)
{
    checkName(memberName);
    if (!QFileInfo(sourceFile).isFile())
        throw ZipArchiveError(msg(_STR_ZipCannotAdd).arg(nativeName(m_fileName), nativeName(sourceFile)));
    zip_source_t *source = koZip().zip_source_file(m_zip, QFile::encodeName(sourceFile).constData(), 0, -1);
    // When zip_file_add fails, the source still belongs to the caller and is freed here.
    if (!source || koZip().zip_file_add(m_zip, memberName.toUtf8().constData(), source, ZIP_FL_ENC_UTF_8) < 0) {
        if (source)
            koZip().zip_source_free(source);
        throw ZipArchiveError(msg(_STR_ZipCannotAdd).arg(nativeName(m_fileName), memberName));
    }
    // The name is recorded only after a successful add, so a failed add does not block a retry
    // with the same name.
    m_names.append(memberName);
}

void ZipWriter::addData(const QString &memberName, const QByteArray &data)
{
    checkName(memberName);
    // The buffer source reads the bytes held in m_data, which is cleared only in finish after
    // zip_close has read them, so the caller's array may go away at once.
    m_data.append(data);
    const QByteArray &kept = m_data.last();
    zip_source_t *source = koZip().zip_source_buffer(m_zip, kept.constData(), zip_uint64_t(kept.size()), 0);
    if (!source || koZip().zip_file_add(m_zip, memberName.toUtf8().constData(), source, ZIP_FL_ENC_UTF_8) < 0) {
        if (source)
            koZip().zip_source_free(source);
        throw ZipArchiveError(msg(_STR_ZipCannotAdd).arg(nativeName(m_fileName), memberName));
    }
    m_names.append(memberName);
}

void ZipWriter::finish()
{
    // After a finish, successful or not, m_zip is null and a further call does nothing.
    if (!m_zip)
        return;
    if (koZip().zip_close(m_zip) != 0) {
        // The library's reason is taken before the discard, then the archive is dropped and m_zip
        // set to null, so neither the destructor nor a later finish touches it again.
        const QString reason = zipErrorText(koZip().zip_get_error(m_zip));
        koZip().zip_discard(m_zip);
        m_zip = nullptr;
        m_data.clear();
        throw ZipArchiveError(msg(_STR_ZipCannotFinish).arg(nativeName(m_fileName), reason));
    }
    m_zip = nullptr;
    m_data.clear();
}

// --- reader ---

ZipReader::ZipReader(const QString &fileName, const Limits &limits, bool restoreMagic)
    : m_fileName(fileName), m_limits(limits)
{
    int error = 0;
    int system = 0;
    // ZIP_CHECKCONS asks the library to check the archive's consistency while opening.
    m_zip = openForReading(fileName, restoreMagic, ZIP_RDONLY | ZIP_CHECKCONS, error, system);
    if (!m_zip)
        throw ZipArchiveError(msg(_STR_ZipCannotOpen).arg(nativeName(fileName), zipErrorText(error, system)));
    const zip_int64_t count = koZip().zip_get_num_entries(m_zip, 0);
    // A negative count, which is a library error, is refused in the same way as too many members.
    if (count < 0 || count > m_limits.maxMembers)
        refuse(_STR_ZipTooManyMembers);
    QSet<QString> folded;
    qint64 total = 0;
    for (zip_int64_t i = 0; i < count; ++i) {
        const char *raw = koZip().zip_get_name(m_zip, zip_uint64_t(i), ZIP_FL_ENC_GUESS);
        const QString name = raw ? QString::fromUtf8(raw) : QString();
        // A name that the engine cannot even give back is as bad as one with a path.
        if (!isPlainMemberName(name))
            refuse(_STR_ZipBadMemberName, name);
        // Duplicates are found on case-folded names, so "A.TXT" and "a.txt" collide.
        const QString key = name.toCaseFolded();
        if (folded.contains(key))
            refuse(_STR_ZipDuplicateMember, name);
        folded.insert(key);
        zip_uint8_t opsys = 0;
        zip_uint32_t attributes = 0;
        // Only members recorded on Unix are checked: the file type sits in the high 16 bits of the
        // external attributes, and any type other than a regular file, such as a link or a folder,
        // is refused, while a type of 0 passes.
        if (koZip().zip_file_get_external_attributes(m_zip, zip_uint64_t(i), 0, &opsys, &attributes) == 0
            && opsys == ZIP_OPSYS_UNIX) {
            const mode_t mode = (attributes >> 16) & S_IFMT;
            if (mode != 0 && mode != S_IFREG)
                refuse(_STR_ZipLinkMember, name);
        }
        zip_stat_t stat;
        koZip().zip_stat_init(&stat);
        // A member whose size is unknown cannot be held to the limits, so the whole archive is
        // refused.
        if (koZip().zip_stat_index(m_zip, zip_uint64_t(i), 0, &stat) != 0 || !(stat.valid & ZIP_STAT_SIZE))
            refuse(_STR_ZipCannotOpen, zipErrorText(koZip().zip_get_error(m_zip)));
        if ((stat.valid & ZIP_STAT_ENCRYPTION_METHOD) && stat.encryption_method != ZIP_EM_NONE)
            refuse(_STR_ZipEncryptedMember, name);
        if (stat.size > zip_uint64_t(m_limits.maxMemberSize))
            refuse(_STR_ZipMemberTooLarge, name);
        // The running total is checked after each member. With a maximum total of 100 and members
        // of 60 and 50, the second member brings the total to 110 and the archive is refused.
        total += qint64(stat.size);
        if (total > m_limits.maxTotalSize)
            refuse(_STR_ZipTotalTooLarge);
        // The compressed size, or 0 when it is unknown, serves only for progress; m_compressed
        // sums these sizes over all members.
        const qint64 compressed = (stat.valid & ZIP_STAT_COMP_SIZE) ? qint64(stat.comp_size) : 0;
        m_names.append(name);
        m_index.insert(name, i);
        m_sizes.insert(name, qint64(stat.size));
        m_compressedSizes.insert(name, compressed);
        m_compressed += compressed;
    }
}

// Lists the names without any check or limit, up to 100000 entries; it returns an empty list when
// the archive cannot be opened and an empty string for a name the library cannot give.
QStringList ZipReader::rawMemberNames(const QString &fileName, bool restoreMagic)
{
    int error = 0;
    int system = 0;
    zip_t *zip = openForReading(fileName, restoreMagic, ZIP_RDONLY, error, system);
    QStringList names;
    if (!zip)
        return names;
    const zip_int64_t count = koZip().zip_get_num_entries(zip, 0);
    for (zip_int64_t i = 0; i < count && i < 100000; ++i) {
        const char *raw = koZip().zip_get_name(zip, zip_uint64_t(i), ZIP_FL_ENC_GUESS);
        names.append(raw ? QString::fromUtf8(raw) : QString());
    }
    koZip().zip_discard(zip);
    return names;
}

void ZipReader::setOpenObserver(std::function<void(const QString &)> observer)
{
    // Replaces the observer for every reader in the process; an empty function turns it off.
    openObserver() = std::move(observer);
}

ZipReader::~ZipReader()
{
    if (m_zip)
        koZip().zip_discard(m_zip);
}

void ZipReader::refuse(const char *message, const QString &detail) const
{
    // The reader of a refused archive is never used again: close it here, the destructor does not run when
    // the constructor throws.
    if (m_zip)
        koZip().zip_discard(m_zip);
    const_cast<ZipReader *>(this)->m_zip = nullptr;
    // With a null detail only %1 is filled, as for _STR_ZipTotalTooLarge; a detail that is not
    // null, even an empty one, fills the next marker.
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
    // A negative cap means the member limit; any other cap can only lower it. With a member limit
    // of 10 MB, a cap of 1 MB gives 1 MB, -1 gives 10 MB and 50 MB gives 10 MB.
    const qint64 limit = std::min(cap < 0 ? m_limits.maxMemberSize : cap, m_limits.maxMemberSize);
    // The declared size is checked against the limit before the member is even opened.
    if (declared > limit)
        throw ZipArchiveError(msg(_STR_ZipMemberTooLarge).arg(nativeName(m_fileName), memberName));
    zip_file_t *file = koZip().zip_fopen_index(m_zip, zip_uint64_t(index), 0);
    if (!file)
        throw ZipArchiveError(msg(_STR_ZipCannotRead)
                                  .arg(nativeName(m_fileName), memberName, zipErrorText(koZip().zip_get_error(m_zip))));
    const qint64 compressed = m_compressedSizes.value(memberName);
    QByteArray buffer(256 * 1024, Qt::Uninitialized);
    qint64 done = 0;
    try {
        for (;;) {
            const zip_int64_t n = koZip().zip_fread(file, buffer.data(), zip_uint64_t(buffer.size()));
            if (n < 0)
                throw ZipArchiveError(msg(_STR_ZipCannotRead)
                                          .arg(nativeName(m_fileName), memberName,
                                               zipErrorText(koZip().zip_file_get_error(file))));
            if (n == 0)
                break;
            done += n;
            // More than the member declared, or than the cap: an inflating bomb is stopped here, before its
            // bytes go anywhere.
            if (done > limit || done > declared)
                throw ZipArchiveError(msg(_STR_ZipMemberTooLarge).arg(nativeName(m_fileName), memberName));
            sink(buffer.constData(), n);
            // Progress counts compressed bytes so that it can be measured against m_compressed.
            // With a base of 1000, a compressed size of 400, a declared size of 2000 and 500 bytes
            // done, it reports 1000 + 400 * 500 / 2000 = 1100.
            if (progress && declared > 0)
                progress(m_progressBase + compressed * done / declared);
        }
    } catch (...) {
        koZip().zip_fclose(file);
        throw;
    }
    koZip().zip_fclose(file);
    // A member that ends short of its declared size is a read error with an empty reason.
    if (done != declared)
        throw ZipArchiveError(msg(_STR_ZipCannotRead).arg(nativeName(m_fileName), memberName, QString()));
    // The base moves on only after a complete member, so the next member's progress starts where
    // this one ended.
    m_progressBase += compressed;
}

QByteArray ZipReader::readMember(const QString &memberName, qint64 cap)
{
    QByteArray content;
    // Gathers the whole member in memory under the same limits as inflate, with no progress.
    inflate(
        memberName, cap, [&content](const char *data, qint64 size) { content.append(data, size); }, {});
    return content;
}

QByteArray ZipReader::readMemberHead(const QString &memberName, qint64 count)
{
    const qint64 index = indexOf(memberName);
    if (!m_zip || index < 0)
        throw ZipArchiveError(msg(_STR_ZipMemberMissing).arg(nativeName(m_fileName), memberName));
    zip_file_t *file = koZip().zip_fopen_index(m_zip, zip_uint64_t(index), 0);
    if (!file)
        throw ZipArchiveError(msg(_STR_ZipCannotRead)
                                  .arg(nativeName(m_fileName), memberName, zipErrorText(koZip().zip_get_error(m_zip))));
    // The count is clamped to 0 through 4096, so at most 4096 bytes are read and no size limit is
    // needed; a request of 10000 reads 4096.
    QByteArray head(int(std::clamp<qint64>(count, 0, 4096)), '\0');
    qint64 done = 0;
    while (done < head.size()) {
        const zip_int64_t n = koZip().zip_fread(file, head.data() + done, zip_uint64_t(head.size() - done));
        // Reading stops at the end of the member or on an error, and the result is shortened to
        // what was read, so a 3-byte member gives 3 bytes.
        if (n <= 0)
            break;
        done += n;
    }
    koZip().zip_fclose(file);
    head.truncate(int(done));
    return head;
}

QString ZipReader::extractMember(const QString &memberName, const QString &folder, const ZipProgressFn &progress)
{
    if (!QFileInfo(folder).isDir())
        throw ZipArchiveError(msg(_STR_ZipBadFolder).arg(nativeName(folder)));
    // The constructor accepted only plain names, so the path is a direct child of the folder.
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
        // On any failure, the partly written file is closed and removed before the exception moves
        // on.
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
    // Writes a copy of source whose first two bytes are magic and whose remaining bytes are the
    // same; a reader opened with restoreMagic reads such a copy as a zip again.
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        throw ZipArchiveError(msg(_STR_ZipCannotOpen).arg(nativeName(source), in.errorString()));
    const QByteArray head = in.read(2);
    // A source shorter than two bytes, or magic that is not exactly two bytes, is refused before
    // the destination is created.
    if (head.size() != 2 || magic.size() != 2)
        throw ZipArchiveError(msg(_STR_ZipCannotOpen).arg(nativeName(source), QString()));
    QFile out(destination);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw ZipArchiveError(msg(_STR_ZipCannotWrite).arg(nativeName(destination), out.errorString()));
    bool ok = out.write(magic) == 2;
    while (ok && !in.atEnd()) {
        const QByteArray chunk = in.read(1024 * 1024);
        // An empty chunk before the end counts as a failure, so a read error stops the loop.
        ok = !chunk.isEmpty() && out.write(chunk) == chunk.size();
    }
    ok = ok && out.flush();
    // On any failure the incomplete destination is removed.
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
