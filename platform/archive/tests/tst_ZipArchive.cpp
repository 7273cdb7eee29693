/*
 * Tests the archive layer from outside: members written and read back by exact name, the writer's
 * refusal of path-like and duplicate names, the two-byte disguise and reading it in place, and a
 * table of hostile archives that must be refused without leaving a file behind. Hostile archives
 * are built with libzip directly and some are then patched byte by byte, so they hold what this
 * layer's writer never produces. Helpers read and write whole files, encode little-endian numbers
 * and list folder entries.
 */
#include "koZipArchive.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <zip.h>

#include <sys/stat.h>

#include <functional>

namespace {

// A file that cannot be opened reads as empty content, so a missing file compares unequal instead
// of failing here.
QByteArray readFile(const QString &fileName)
{
    QFile file(fileName);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeFile(const QString &fileName, const QByteArray &content)
{
    QFile file(fileName);
    // A failed ASSERT ends only this helper, not the calling test, and nothing is written.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(content);
}

// An archive written with libzip itself, members added as the hostile case needs (names the writer of this
// layer refuses, attributes, encryption).
struct RawMember
{
    QByteArray name;
    QByteArray content;
    std::function<void(zip_t *, zip_uint64_t)> tweak;
};

// Returns false when the file cannot be created, libzip refuses a name or the close fails; the
// members are compressed and written only by zip_close.
bool writeRaw(const QString &fileName, const QList<RawMember> &members)
{
    int error = 0;
    zip_t *zip = zip_open(QFile::encodeName(fileName).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!zip)
        return false;
    for (const RawMember &member : members) {
        // The last argument 0 tells libzip not to free the buffer; the bytes stay alive in
        // `members` until zip_close reads them.
        zip_source_t *source = zip_source_buffer(zip, member.content.constData(), member.content.size(), 0);
        const zip_int64_t index = zip_file_add(zip, member.name.constData(), source, ZIP_FL_ENC_UTF_8);
        if (index < 0) {
            // When the add fails the source still belongs to the caller, so it is freed here
            // before the archive is discarded.
            zip_source_free(source);
            zip_discard(zip);
            return false;
        }
        // The tweak runs after the member has an index, so it can set attributes or encryption on
        // that member.
        if (member.tweak)
            member.tweak(zip, zip_uint64_t(index));
    }
    return zip_close(zip) == 0;
}

// Replaces every occurrence of `from` by `to` (same length) in the file: a name or a size patched in both the
// local header and the central directory, which no zip writer would produce.
void patch(const QString &fileName, const QByteArray &from, const QByteArray &to)
{
    ASSERT_EQ(from.size(), to.size());
    QByteArray bytes = readFile(fileName);
    // QByteArray::replace changes every occurrence, so both the local header and the central
    // directory get the new bytes; equal lengths keep every offset in the archive valid.
    bytes.replace(from, to);
    writeFile(fileName, bytes);
}

// Example: le32(100) gives the bytes 0x64 0x00 0x00 0x00, and le32(1048576) gives 0x00 0x00 0x10
// 0x00, the byte order zip headers use for sizes.
QByteArray le32(quint32 value)
{
    QByteArray bytes(4, '\0');
    for (int i = 0; i < 4; ++i)
        bytes[i] = char((value >> (8 * i)) & 0xff);
    return bytes;
}

QStringList entriesOf(const QString &folder)
{
    // Hidden and system entries are listed too, so a leftover file whose name starts with a dot is
    // also caught.
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

} // namespace

TEST(ZipArchive, WritesNamedMembersAndReadsThemBackByExactName)
{
    QTemporaryDir dir;
    const QString source = dir.filePath("source.bin");
    // A patterned 300 KiB source, compared byte for byte with the extracted file.
    QByteArray big(300 * 1024, '\0');
    for (int i = 0; i < big.size(); ++i)
        big[i] = char(i * 7 % 251);
    writeFile(source, big);
    const QString archive = dir.filePath("a.zip");
    {
        ZipWriter writer(archive);
        writer.addFile("sznTemCelky.nx1", source);
        writer.addData("Version.dat", "1.20");
        // An empty member under a non-ASCII name: the name must survive the round trip and the
        // content reads back as empty bytes.
        writer.addData("prázdný.bin", QByteArray());
        writer.finish();
    }
    ZipReader reader(archive);
    EXPECT_EQ(reader.memberNames(), QStringList({"sznTemCelky.nx1", "Version.dat", "prázdný.bin"}));
    EXPECT_EQ(reader.readMember("Version.dat"), QByteArray("1.20"));
    EXPECT_EQ(reader.readMember("prázdný.bin"), QByteArray());
    EXPECT_THROW(reader.readMember("version.dat"), ZipArchiveError) << "names are matched exactly";
    // The caller's cap of 1000 bytes is far below the member's 300 KiB, so the read throws.
    EXPECT_THROW(reader.readMember("sznTemCelky.nx1", 1000), ZipArchiveError) << "the caller's cap holds";

    QTemporaryDir out;
    qint64 lastProgress = -1;
    // The callback keeps the last value reported; it must be positive and no more than the
    // compressed size of the whole archive.
    const QString extracted = reader.extractMember("sznTemCelky.nx1", out.path(), [&](qint64 done) { lastProgress = done; });
    EXPECT_EQ(readFile(extracted), big);
    EXPECT_EQ(entriesOf(out.path()), QStringList({"sznTemCelky.nx1"})) << "only the member asked for";
    EXPECT_GT(lastProgress, 0);
    EXPECT_LE(lastProgress, reader.compressedSize());
}

TEST(ZipArchive, WriterRefusesNamesWithPathsAndDuplicatesAndLeavesNoFileUnfinished)
{
    QTemporaryDir dir;
    const QString archive = dir.filePath("a.zip");
    {
        ZipWriter writer(archive);
        // Folder part, dot-dot, absolute path, drive with backslash, empty name and a control
        // character: each is refused at addData.
        for (const char *name : {"a/b", "..", "/abs", "c:\\x", "", "x\ny"})
            EXPECT_THROW(writer.addData(QString::fromUtf8(name), "x"), ZipArchiveError) << name;
        writer.addData("Version.dat", "1");
        // A name differing only in case counts as a duplicate.
        EXPECT_THROW(writer.addData("VERSION.DAT", "2"), ZipArchiveError);
    }
    // The writer leaves scope without finish(), and its destructor must remove the file it
    // created.
    EXPECT_FALSE(QFile::exists(archive)) << "an archive that was not finished is not written";
}

TEST(ZipArchive, DisguiseRoundTripsTheFirstTwoBytes)
{
    QTemporaryDir dir;
    const QString archive = dir.filePath("a.zip");
    {
        ZipWriter writer(archive);
        writer.addData("Version.dat", "1.20");
        writer.finish();
    }
    // "ko" replaces "PK", and a reader not told to restore the magic refuses the file; copying
    // back with "PK" must give the original bytes exactly.
    copyWithMagic(archive, dir.filePath("a.tem"), "ko");
    EXPECT_EQ(fileMagic(dir.filePath("a.tem")), QByteArray("ko"));
    EXPECT_THROW(ZipReader reader(dir.filePath("a.tem")), ZipArchiveError) << "a disguised archive is no zip";
    copyWithMagic(dir.filePath("a.tem"), dir.filePath("b.zip"), "PK");
    EXPECT_EQ(readFile(dir.filePath("b.zip")), readFile(archive));
    ZipReader reader(dir.filePath("b.zip"));
    EXPECT_EQ(reader.readMember("Version.dat"), QByteArray("1.20"));

    // A one-byte file is shorter than the two bytes to replace.
    writeFile(dir.filePath("short"), "k");
    EXPECT_THROW(copyWithMagic(dir.filePath("short"), dir.filePath("c"), "PK"), ZipArchiveError);
}

// Each hostile archive is refused with one message when it is opened or read, and nothing is written into the
// folder given for extraction.
TEST(ZipArchive, HostileArchivesAreRefused)
{
    struct Case
    {
        const char *what;
        std::function<void(const QString &)> make;
        ZipReader::Limits limits;
        // A null pointer means the open itself must throw.
        const char *read; // the member read after a successful open (none: the open must fail)
    };
    const ZipReader::Limits normal;
    // Caps chosen so each case crosses exactly one of them: 4 members exceed 3, one member of 5000
    // bytes exceeds 1000, and two members of 900 bytes stay under the member cap but add up to
    // 1800, over the total of 1500.
    ZipReader::Limits small;
    small.maxMemberSize = 1000;
    small.maxTotalSize = 1500;
    small.maxMembers = 3;
    const QByteArray zeros(1024 * 1024, '\0');
    const QList<Case> cases = {
        {"member in a folder", [](const QString &f) { ASSERT_TRUE(writeRaw(f, {{"dir/x.nx1", "x", {}}})); }, normal, nullptr},
        {"parent folder", [](const QString &f) { ASSERT_TRUE(writeRaw(f, {{"../x.nx1", "x", {}}})); }, normal, nullptr},
        {"dot-dot alone", [](const QString &f) { ASSERT_TRUE(writeRaw(f, {{"..", "x", {}}})); }, normal, nullptr},
        {"absolute path", [](const QString &f) { ASSERT_TRUE(writeRaw(f, {{"/tmp/x.nx1", "x", {}}})); }, normal, nullptr},
        {"backslash path", [](const QString &f) { ASSERT_TRUE(writeRaw(f, {{"..\\x.nx1", "x", {}}})); }, normal, nullptr},
        {"folder entry", [](const QString &f) { ASSERT_TRUE(writeRaw(f, {{"sub/", "", {}}})); }, normal, nullptr},
        {"symbolic link",
         [](const QString &f) {
             // S_IFLNK in the upper 16 bits of the external attributes, with the Unix system
             // recorded, marks the member as a link whose content is its target.
             ASSERT_TRUE(writeRaw(f, {{"link.nx1", "/etc/passwd", [](zip_t *z, zip_uint64_t i) {
                                          zip_file_set_external_attributes(z, i, 0, ZIP_OPSYS_UNIX,
                                                                           zip_uint32_t(S_IFLNK | 0777) << 16);
                                      }}}));
         },
         normal, nullptr},
        {"duplicate name",
         [](const QString &f) {
             // Two names of equal length are written, then the second is patched into the first,
             // giving two members both named aaaa.nx1.
             ASSERT_TRUE(writeRaw(f, {{"aaaa.nx1", "1", {}}, {"bbbb.nx1", "2", {}}}));
             patch(f, "bbbb.nx1", "aaaa.nx1");
         },
         normal, nullptr},
        {"duplicate differing in case",
         [](const QString &f) { ASSERT_TRUE(writeRaw(f, {{"a.nx1", "1", {}}, {"A.NX1", "2", {}}})); }, normal, nullptr},
        {"too many members",
         [](const QString &f) {
             ASSERT_TRUE(writeRaw(f, {{"1", "", {}}, {"2", "", {}}, {"3", "", {}}, {"4", "", {}}}));
         },
         small, nullptr},
        {"declared size over the cap",
         [&](const QString &f) { ASSERT_TRUE(writeRaw(f, {{"big.nx1", zeros.left(5000), {}}})); }, small, nullptr},
        {"declared total over the cap",
         [&](const QString &f) {
             ASSERT_TRUE(writeRaw(f, {{"a", zeros.left(900), {}}, {"b", zeros.left(900), {}}}));
         },
         small, nullptr},
        {"zip bomb declaring a small size",
         [&](const QString &f) {
             // A mebibyte of zeros is written and its declared size, 1048576, is patched to 100 in
             // both headers; opening accepts the small size, so the refusal must come while
             // reading, when more than 100 bytes inflate.
             ASSERT_TRUE(writeRaw(f, {{"bomb.nx1", zeros, {}}}));
             patch(f, le32(quint32(zeros.size())), le32(100));
         },
         normal, "bomb.nx1"},
        {"encrypted member",
         [](const QString &f) {
             ASSERT_TRUE(writeRaw(f, {{"secret.nx1", "tajné", [](zip_t *z, zip_uint64_t i) {
                                          // An AES-256 encrypted member, which the open must
                                          // refuse.
                                          zip_file_set_encryption(z, i, ZIP_EM_AES_256, "heslo");
                                      }}}));
         },
         normal, nullptr},
        {"not a zip archive", [](const QString &f) { writeFile(f, QByteArray(4096, 'x')); }, normal, nullptr},
        {"truncated archive",
         [&](const QString &f) {
             QByteArray noise(50000, '\0');
             for (int i = 0; i < noise.size(); ++i)
                 noise[i] = char((i * 2654435761u) >> 13);
             ASSERT_TRUE(writeRaw(f, {{"a.nx1", noise, {}}}));
             // The archive is cut to its first 200 bytes, so its end, where zip keeps the central
             // directory, is lost.
             writeFile(f, readFile(f).left(200));
         },
         normal, nullptr},
        {"empty file", [](const QString &f) { writeFile(f, QByteArray()); }, normal, nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir dir;
        QTemporaryDir out;
        const QString archive = dir.filePath("hostile.zip");
        c.make(archive);
        QString message;
        try {
            ZipReader reader(archive, c.limits);
            // Only a case with a member to read may get past the open; reaching here otherwise
            // fails the case.
            ASSERT_TRUE(c.read) << "opened without a refusal";
            // Every member is extracted, so a case that opens must throw while reading.
            for (const QString &name : reader.memberNames())
                reader.extractMember(name, out.path());
        } catch (const ZipArchiveError &e) {
            message = e.Message();
        }
        EXPECT_FALSE(message.isEmpty()) << "refused";
        // A "%" left in the message would be a placeholder that arg() did not fill.
        EXPECT_FALSE(message.contains(QLatin1String("%"))) << message.toStdString();
        EXPECT_TRUE(entriesOf(out.path()).isEmpty()) << "nothing is left in the extraction folder";
        EXPECT_EQ(entriesOf(dir.path()), QStringList({"hostile.zip"})) << "nothing beside the archive";
    }
}

// A disguised archive is read where it lies, its first two bytes taken as "PK": the same members as the plain
// archive, no other file opened or made; what the library says in English reaches only the log.
TEST(ZipArchive, ADisguisedArchiveIsReadInPlaceAndFailuresAreCzech)
{
    QTemporaryDir dir;
    const QString plain = dir.filePath("a.zip");
    {
        ZipWriter writer(plain);
        writer.addData("one.nx1", QByteArray(70000, 'a'));
        writer.addData("Version.dat", "1.20");
        writer.finish();
    }
    const QString disguised = dir.filePath("a.tem");
    copyWithMagic(plain, disguised, "ko");
    QFile::remove(plain);
    QStringList opened;
    // The observer records each file a reader opens; two openings of the disguised file are
    // expected, one by the constructor and one by rawMemberNames.
    ZipReader::setOpenObserver([&opened](const QString &file) { opened << file; });
    {
        // Read in place with the first two bytes taken as "PK", though the file begins with "ko".
        ZipReader reader(disguised, ZipReader::Limits(), true);
        EXPECT_EQ(reader.memberNames(), QStringList({"one.nx1", "Version.dat"}));
        EXPECT_EQ(reader.readMember("Version.dat"), QByteArray("1.20"));
        EXPECT_EQ(reader.readMember("one.nx1"), QByteArray(70000, 'a'));
    }
    EXPECT_EQ(ZipReader::rawMemberNames(disguised, true), QStringList({"one.nx1", "Version.dat"}));
    ZipReader::setOpenObserver({});
    EXPECT_EQ(opened, QStringList({disguised, disguised}));
    EXPECT_EQ(readFile(disguised).left(2), QByteArray("ko")) << "the file itself is untouched";
    // Only the disguised file remains, so no restored copy was written beside it.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList({"a.tem"}));

    struct Case
    {
        const char *what;
        QString file;
        bool restore;
        const char *expected;
    };
    // The text begins with "PK" yet is no archive, so it must be refused both as stored and when
    // read in place.
    writeFile(dir.filePath("text.zip"), "PK but only text, no zip archive at all");
    for (const Case &c : {Case{"not a zip", dir.filePath("text.zip"), false, "není archiv zip"},
                          Case{"not a zip, read in place", dir.filePath("text.zip"), true, "není archiv zip"},
                          Case{"missing file", dir.filePath("missing.tem"), true, "neexistuje"},
                          Case{"missing file as stored", dir.filePath("missing.zip"), false, "neexistuje"}}) {
        SCOPED_TRACE(c.what);
        QString message;
        try {
            ZipReader reader(c.file, ZipReader::Limits(), c.restore);
        } catch (const ZipArchiveError &e) {
            message = e.Message();
        }
        EXPECT_TRUE(message.contains(QString::fromUtf8(c.expected))) << message.toStdString();
        // Each message names the file with native separators.
        EXPECT_TRUE(message.contains(QDir::toNativeSeparators(c.file))) << message.toStdString();
        // The library's English texts must not reach the message.
        for (const char *english : {"Not a zip", "No such file", "Can't open", "Read error"})
            EXPECT_FALSE(message.contains(QLatin1String(english), Qt::CaseInsensitive)) << message.toStdString();
    }
}
