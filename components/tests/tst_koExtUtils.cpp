/*
 * Tests three helpers. GenerateTempDir makes a fresh 0700 folder inside a 0700 per-user folder
 * under the system temporary folder. CrackZipFile and DecrackZipFile copy a file while swapping
 * its first two bytes between PK and ko. StringToFilter turns a semicolon list of integers into an
 * or-joined filter expression. The fixture points TMPDIR at a scratch folder in SetUp and restores
 * it in TearDown, so the temp-folder tests run inside that scratch folder.
 */
#include "koExtUtils.h"

#include "koException.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Points the system temporary folder at a scratch folder for the length of one test.
class TempDirFixture : public ::testing::Test
{
protected:
    // m_scratch is built with the fixture, before TMPDIR changes, so it sits in the real temporary
    // folder and becomes the parent of what the tested code makes.
    void SetUp() override
    {
        ASSERT_TRUE(m_scratch.isValid());
        m_oldTmpDir = qgetenv("TMPDIR");
        qputenv("TMPDIR", QFile::encodeName(m_scratch.path()));
    }
    // An old value that was set but empty is not restored; TMPDIR is then left unset.
    void TearDown() override
    {
        if (m_oldTmpDir.isEmpty())
            qunsetenv("TMPDIR");
        else
            qputenv("TMPDIR", m_oldTmpDir);
    }

    // The expected per-user folder is a fixed prefix followed by the effective user id, so uid
    // 1000 gives a name ending in -1000.
    QString userBase() const { return m_scratch.path() + QStringLiteral("/kolmar-%1").arg(geteuid()); }

    // lstat is used rather than stat, so a link reports its own mode. The mask keeps the
    // permission bits plus setuid, setgid and sticky, so a folder reporting 040700 gives 0700.
    static mode_t modeOf(const QString &path)
    {
        struct stat info {};
        EXPECT_EQ(lstat(QFile::encodeName(path).constData(), &info), 0) << path.toStdString();
        return info.st_mode & 07777;
    }

    QTemporaryDir m_scratch;
    QByteArray m_oldTmpDir;
};

QByteArray randomBytes(qsizetype size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    // The fixed seed gives the same bytes on every run, so a failing copy can be repeated exactly.
    QRandomGenerator generator(12345);
    for (char &b : bytes)
        b = char(generator.bounded(256));
    return bytes;
}

void writeFile(const QString &name, const QByteArray &content)
{
    QFile file(name);
    // An ASSERT inside a void helper ends only this helper on failure; the calling test carries
    // on.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(content), content.size());
}

QByteArray readFile(const QString &name)
{
    QFile file(name);
    // On failure the error is recorded, and readAll on the unopened file returns empty bytes.
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
    return file.readAll();
}

} // namespace

TEST_F(TempDirFixture, EachCallGivesAnotherPrivateFolderInsideThePrivateUserFolder)
{
    const QString first = GenerateTempDir();
    const QString second = GenerateTempDir();

    EXPECT_NE(first, second);
    for (const QString &dir : {first, second}) {
        EXPECT_TRUE(dir.endsWith(QLatin1Char('/'))) << dir.toStdString();
        EXPECT_TRUE(QFileInfo(dir).isDir()) << dir.toStdString();
        EXPECT_TRUE(QDir(dir).isEmpty()) << dir.toStdString();
        // The returned path ends in a slash, so chopped(1) removes it before asking for the parent
        // folder, which must be the per-user folder.
        EXPECT_EQ(QFileInfo(dir.chopped(1)).absolutePath().toStdString(), userBase().toStdString());
        EXPECT_EQ(modeOf(dir.chopped(1)), mode_t(0700));
    }
    // The per-user folder itself must also end up at 0700, not only the new folders inside it.
    EXPECT_EQ(modeOf(userBase()), mode_t(0700));
}

TEST_F(TempDirFixture, FolderNamesAreNotNumbered)
{
    const QString name = QDir(GenerateTempDir()).dirName();
    bool isNumber = false;
    // A name that parses as an integer, such as 42 or 000123, fails the test.
    name.toInt(&isNumber);
    EXPECT_FALSE(isNumber) << name.toStdString();
    EXPECT_GE(name.size(), 6);
}

TEST_F(TempDirFixture, RefusesAUserFolderThatIsALink)
{
    QTemporaryDir elsewhere;
    // The per-user folder path is made a symbolic link to another folder before the call. The call
    // must then throw and must create nothing through the link.
    ASSERT_TRUE(QFile::link(elsewhere.path(), userBase()));

    EXPECT_THROW(GenerateTempDir(), koException);
    EXPECT_TRUE(QDir(elsewhere.path()).isEmpty());
}

TEST_F(TempDirFixture, MakesAnOpenUserFolderPrivateAgain)
{
    ASSERT_TRUE(QDir().mkdir(userBase()));
    // chmod sets 0777 exactly, while the mode given to mkdir would be reduced by the umask.
    ASSERT_EQ(chmod(QFile::encodeName(userBase()).constData(), 0777), 0);

    GenerateTempDir();
    EXPECT_EQ(modeOf(userBase()), mode_t(0700));
}

TEST_F(TempDirFixture, RaisesWhenTheTemporaryFolderIsMissing)
{
    qputenv("TMPDIR", QFile::encodeName(m_scratch.path() + QStringLiteral("/missing")));
    EXPECT_THROW(GenerateTempDir(), koException);
    // After the throw, no per-user folder may appear directly under the filesystem root either.
    EXPECT_FALSE(QFileInfo::exists(QStringLiteral("/kolmar-%1").arg(geteuid())));
}

TEST(ZipMarker, CrackAndDecrackSwapTheFirstTwoBytesOfALargeFile)
{
    QTemporaryDir dir;
    const QString zip = dir.filePath(QStringLiteral("unit.zip"));
    const QString archive = dir.filePath(QStringLiteral("unit.kta"));
    const QString restored = dir.filePath(QStringLiteral("restored.zip"));
    // Bigger than the copy chunk and not a multiple of it, so the last partial chunk counts too.
    const QByteArray original = QByteArray("PK\x03\x04") + randomBytes(3 * 64 * 1024 + 17);
    // Worked size: 4 + 3 * 65536 + 17 = 196629 bytes, which is three full chunks and 21 bytes
    // over.
    writeFile(zip, original);

    CrackZipFile(zip, archive);
    const QByteArray cracked = readFile(archive);
    ASSERT_EQ(cracked.size(), original.size());
    // Only the first two bytes change, from PK to ko. The size, the remaining bytes and the source
    // file all stay the same.
    EXPECT_EQ(cracked.left(2), QByteArray("ko"));
    EXPECT_TRUE(cracked.mid(2) == original.mid(2));
    EXPECT_TRUE(readFile(zip) == original);

    DecrackZipFile(archive, restored);
    EXPECT_TRUE(readFile(restored) == original);
}

TEST(ZipMarker, OverwritesALongerDestination)
{
    QTemporaryDir dir;
    const QString source = dir.filePath(QStringLiteral("a.zip"));
    const QString dest = dir.filePath(QStringLiteral("a.kta"));
    writeFile(source, "PK12");
    writeFile(dest, QByteArray(1000, 'x'));

    CrackZipFile(source, dest);
    // The old destination held 1000 bytes, so without truncation 996 trailing x bytes would remain
    // after the four new ones.
    EXPECT_EQ(readFile(dest), QByteArray("ko12"));
}

TEST(ZipMarker, FileErrorsRaiseAndLeaveAnExistingDestinationAlone)
{
    QTemporaryDir dir;
    const QString dest = dir.filePath(QStringLiteral("kept.zip"));
    writeFile(dest, "keep me");

    // Three failures are checked: a missing source, a one-byte source shorter than the two-byte
    // marker, and a destination in a folder that does not exist. The first two must leave the
    // existing destination as it was.
    EXPECT_THROW(DecrackZipFile(dir.filePath(QStringLiteral("missing.kta")), dest), koException);
    EXPECT_EQ(readFile(dest), QByteArray("keep me"));

    const QString tooShort = dir.filePath(QStringLiteral("short.kta"));
    writeFile(tooShort, "k");
    EXPECT_THROW(DecrackZipFile(tooShort, dest), koException);
    EXPECT_EQ(readFile(dest), QByteArray("keep me"));

    const QString source = dir.filePath(QStringLiteral("ok.kta"));
    writeFile(source, "ko34");
    EXPECT_THROW(DecrackZipFile(source, dir.filePath(QStringLiteral("no/such/folder/x.zip"))), koException);
}

TEST(StringToFilter, BuildsTheExactExpression)
{
    struct Case { const char *values; const char *field; const char *expected; };
    // Each part that parses as an integer gives one (field = value) term, and the terms are joined
    // by or. A leading space still parses, and $10 parses as hexadecimal 16. Parts such as x or 1)
    // or (1=1 are dropped, and a trailing semicolon adds nothing. With no term left, the result is
    // (field = -999). The padding grows with the number of terms and is compared character for
    // character.
    const Case cases[] = {
        {"5;7", "ID", "  (ID = 5)  or  (ID = 7)   "},
        {"5", "ID", " (ID = 5) "},
        {"1;2;3", "TemCelekID", "   (TemCelekID = 1)  or  (TemCelekID = 2)    or  (TemCelekID = 3)   "},
        {"", "ID", " (ID = -999) "},
        {";", "ID", " (ID = -999) "},
        {"5;x;7", "ID", "  (ID = 5)  or  (ID = 7)   "},
        {"x", "ID", " (ID = -999) "},
        {"5;1) or (1=1", "ID", " (ID = 5) "},
        {"5;7;", "ID", "  (ID = 5)  or  (ID = 7)   "},
        {"-3", "ID", " (ID = -3) "},
        {" 5;$10", "ID", "  (ID = 5)  or  (ID = 16)   "},
    };
    for (const Case &c : cases)
        EXPECT_EQ(StringToFilter(QString::fromLatin1(c.values), QString::fromLatin1(c.field)).toStdString(),
                  std::string(c.expected))
            << '"' << c.values << '"';
}
