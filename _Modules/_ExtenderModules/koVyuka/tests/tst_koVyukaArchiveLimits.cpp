#include "koVyukaTestFixture.h"

#include "koVyukaArchive.h"
#include "koVyukaQDB.h"

#include <SqlConnection.h>
#include <SqlSchema.h>
#include <koApplicationServices.h>
#include <koException.h>
#include <koExtUtils.h>
#include <koZipArchive.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <zip.h>

#include <unistd.h>

#include <functional>

// Thematic-unit archives and question databases at their limits: sizes declared or packed beyond what a real
// unit holds, values that only fit when altered, attached files read a row at a time, long unit names.

namespace {

using Members = QList<QPair<QByteArray, QByteArray>>;

const QDateTime kChanged(QDate(2024, 5, 6), QTime(7, 8, 9));

QString guid(int aNumber)
{
    return QStringLiteral("{%1-0000-4000-8000-00000000ABCD}").arg(aNumber, 8, 16, QLatin1Char('0')).toUpper();
}

QByteArray bytes(int aSeed, int aSize)
{
    QByteArray result(aSize, '\0');
    quint32 state = 2166136261u ^ quint32(aSeed);
    for (int i = 0; i < aSize; ++i) {
        state = state * 1664525u + 1013904223u;
        result[i] = char(state >> 24);
    }
    return result;
}

QByteArray readAll(const QString &aFile)
{
    QFile file(aFile);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeFile(const QString &aFile, const QByteArray &aBytes)
{
    QFile file(aFile);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(file.write(aBytes), aBytes.size());
}

// Writes the members as a zip archive with libzip (deflated), disguised as an archive of ours.
void writeArchive(const QString &aFile, const Members &aMembers)
{
    const QString plain = aFile + ".zip";
    int error = 0;
    zip_t *zip = zip_open(QFile::encodeName(plain).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    ASSERT_TRUE(zip);
    for (const auto &member : aMembers) {
        zip_source_t *source = zip_source_buffer(zip, member.second.constData(), member.second.size(), 0);
        const zip_int64_t index = zip_file_add(zip, member.first.constData(), source, ZIP_FL_ENC_UTF_8);
        ASSERT_GE(index, 0);
        zip_set_file_compression(zip, zip_uint64_t(index), ZIP_CM_DEFLATE, 9);
    }
    ASSERT_EQ(zip_close(zip), 0);
    CrackZipFile(plain, aFile);
    QFile::remove(plain);
}

// The archive with the unpacked size of a member declared as aSize in its local header and in the central
// directory alike (what a hand-made archive can claim, whatever its data inflates to).
void declareSize(const QString &aFile, const QByteArray &aMember, quint32 aSize)
{
    QByteArray archive = readAll(aFile);
    const QByteArray magic = archive.left(2);
    archive.replace(0, 2, "PK"); // the first local header, disguised
    const auto u16 = [&](qsizetype at) { return int(uchar(archive[at])) | int(uchar(archive[at + 1])) << 8; };
    QByteArray size(4, '\0');
    for (int i = 0; i < 4; ++i)
        size[i] = char((aSize >> (8 * i)) & 0xFF);
    int patched = 0;
    for (qsizetype at = archive.indexOf("PK\x03\x04"); at >= 0; at = archive.indexOf("PK\x03\x04", at + 4))
        if (archive.mid(at + 30, u16(at + 26)) == aMember) {
            archive.replace(at + 22, 4, size);
            ++patched;
        }
    for (qsizetype at = archive.indexOf("PK\x01\x02"); at >= 0; at = archive.indexOf("PK\x01\x02", at + 4))
        if (archive.mid(at + 46, u16(at + 28)) == aMember) {
            archive.replace(at + 24, 4, size);
            ++patched;
        }
    ASSERT_EQ(patched, 2) << aMember.constData();
    archive.replace(0, 2, magic);
    writeFile(aFile, archive);
}

QStringList entries(const QString &aFolder)
{
    return QDir(aFolder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
}

// Points TMPDIR at a folder of the test's own while it lives, so that the private temporary folders the code
// makes can be seen (and seen removed).
class PrivateTemp
{
public:
    PrivateTemp() : m_previous(qgetenv("TMPDIR"))
    {
        qputenv("TMPDIR", QFile::encodeName(m_dir.path()));
        m_base = QDir::tempPath() + QStringLiteral("/kolmar-%1").arg(geteuid());
        QDir().mkpath(m_base);
    }
    ~PrivateTemp() { m_previous.isEmpty() ? qunsetenv("TMPDIR") : qputenv("TMPDIR", m_previous); }
    QStringList Entries() const { return entries(m_base); }
    const QString &Base() const { return m_base; }

private:
    QTemporaryDir m_dir;
    QByteArray m_previous;
    QString m_base;
};

class VyukaArchiveLimitsTest : public VyukaTest
{
protected:
    void SetUp() override
    {
        VyukaTest::SetUp();
        if (IsSkipped())
            return;
        ASSERT_TRUE(InstallAll());
        koVyukaSetExtractHook([this](const QString &aMember) { m_extracted << aMember; });
    }
    void TearDown() override { koVyukaSetExtractHook({}); }

    // A unit with an open question, a choice question with two answers and aFiles attached files.
    int unit(int aNumber, int aFiles = 1, int aFileBytes = 3000)
    {
        const int id = insert("sznTemCelky", {{"ParentID", -1},
                                              {"Nazev", QStringLiteral("Celek %1").arg(aNumber)},
                                              {"AutorName", QStringLiteral("Autor")},
                                              {"BodyOdpSpravne", 2},
                                              {"BodyOdpChyba", -1},
                                              {"BodyPriklad", 3},
                                              {"DefaultFontName", "Tahoma"},
                                              {"DefaultFontSize", 10},
                                              {"UcebniText", bytes(aNumber, 200)},
                                              {"DatumPosledniZmeny", kChanged},
                                              {"GUID", guid(aNumber)}});
        insert("sznPriklady", {{"TemCelekID", id}, {"Zadani", bytes(aNumber + 1, 80)}, {"CustID", 5},
                               {"GUID", guid(100 + aNumber)}, {"DatumPosledniZmeny", kChanged}});
        const int question = insert("sznOtazky", {{"TemCelekID", id}, {"TypOtazky", 0}, {"Zadani", bytes(aNumber + 2, 60)},
                                                  {"GUID", guid(200 + aNumber)}, {"DatumPosledniZmeny", kChanged}});
        insert("sznOdpKlas", {{"OtazkaID", question}, {"Odpoved", bytes(aNumber + 3, 20)}, {"Spravna", true}});
        insert("sznOdpKlas", {{"OtazkaID", question}, {"Odpoved", bytes(aNumber + 4, 20)}, {"Spravna", false}});
        for (int f = 0; f < aFiles; ++f)
            insert("sznTemFiles", {{"TemCelekID", id}, {"Nazev", QStringLiteral("Soubor %1").arg(f)},
                                   {"Data", bytes(aNumber * 10 + f, aFileBytes)}, {"Thumbnail", bytes(f, 100)},
                                   {"FileName", QStringLiteral("soubor%1.pdf").arg(f)}, {"GUID", guid(300 + aNumber * 10 + f)},
                                   {"DatumPosledniZmeny", kChanged}});
        return id;
    }

    // The members of an archive of one exported unit.
    Members exportedMembers(int aUnit)
    {
        const QString file = m_dir.filePath("zdroj.tem");
        koVyukaExportArchive(koVyukaUnitsToExport(aUnit, true), file);
        const QString plain = m_dir.filePath("zdroj.zip");
        DecrackZipFile(file, plain);
        Members members;
        {
            ZipReader zip(plain);
            for (const QString &name : zip.memberNames())
                members << qMakePair(name.toUtf8(), zip.readMember(name));
        }
        QFile::remove(plain);
        QFile::remove(file);
        return members;
    }

    // A member's table changed by SQL statements on a copy of it.
    Members edited(const Members &aMembers, const QByteArray &aMember, const QStringList &aStatements)
    {
        Members changed = aMembers;
        for (auto &member : changed) {
            if (member.first != aMember)
                continue;
            const QString file = m_dir.filePath("uprava.nx1");
            writeFile(file, member.second);
            {
                auto conn = SqlConnection::openSqlite(file);
                for (const QString &statement : aStatements)
                    conn->execDirect(statement);
                conn->execDirect("PRAGMA journal_mode=DELETE");
            }
            member.second = readAll(file);
            QFile::remove(file);
        }
        return changed;
    }

    // The message of the refusal of reading and merging the archive (empty when it was accepted).
    QString importError(const QString &aFile)
    {
        try {
            const TkoVyukaArchiveContent content = koVyukaReadArchive(aFile);
            koVyukaMergeArchive(content, TkoVyukaImportMode::New, -1);
        } catch (const koException &e) {
            return e.Message();
        }
        return {};
    }

    QTemporaryDir m_dir;
    QStringList m_extracted;
};

} // namespace

// Archives that would unpack to far more than a real unit holds are refused on the zip directory alone: one
// Czech message, not a byte unpacked, the database and the temporary folders as they were.
TEST_P(VyukaArchiveLimitsTest, SizeBombsAreRefusedBeforeAnythingIsUnpacked)
{
    const Members members = exportedMembers(unit(1));
    const auto replaced = [&](const QByteArray &aName, const QByteArray &aContent) {
        Members changed = members;
        for (auto &member : changed)
            if (member.first == aName)
                member.second = aContent;
        return changed;
    };
    struct Case
    {
        const char *what;
        std::function<void(const QString &)> make;
        const char *expected; // a part of the message
    };
    const QList<Case> cases = {
        {"ratio bomb: an answer table of 40 MB of zeros",
         [&](const QString &f) { writeArchive(f, replaced("sznOdpSer.nx1", QByteArray(40 * 1024 * 1024, '\0'))); },
         "nezhušťují"},
        {"ratio bomb: attached files of 96 MB of zeros",
         [&](const QString &f) { writeArchive(f, replaced("sznTemFiles.nx1", QByteArray(96 * 1024 * 1024, '\0'))); },
         "nezhušťují"},
        {"blob bomb: an answer table declaring 2,000,000,000 bytes",
         [&](const QString &f) {
             writeArchive(f, members);
             declareSize(f, "sznOdpKlas.nx1", 2000000000u);
         },
         "tabulka sznOdpKlas ale může mít nejvýše"},
        {"blob bomb: attached files declaring 3,000,000,000 bytes",
         [&](const QString &f) {
             writeArchive(f, members);
             declareSize(f, "sznTemFiles.nx1", 3000000000u);
         },
         "příliš velký"},
        {"blob bomb: units declaring 300 MB",
         [&](const QString &f) {
             writeArchive(f, members);
             declareSize(f, "sznTemCelky.nx1", 300u * 1024 * 1024);
         },
         "tabulka sznTemCelky ale může mít nejvýše"},
        {"tables declaring 1.8 GB together, each within its own cap and packing as data does",
         [&](const QString &f) {
             Members changed = replaced("sznPriklady.nx1", bytes(1, 5 * 1024 * 1024));
             for (auto &member : changed)
                 if (member.first == "sznOtazky.nx1")
                     member.second = bytes(2, 5 * 1024 * 1024);
             writeArchive(f, changed);
             declareSize(f, "sznPriklady.nx1", 900u * 1024 * 1024);
             declareSize(f, "sznOtazky.nx1", 900u * 1024 * 1024);
         },
         "dohromady"},
    };
    const QMap<QString, int> rowsBefore = counts();
    PrivateTemp temp;
    const QStringList tempBefore = temp.Entries();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const QString file = m_dir.filePath("bomba.tem");
        c.make(file);
        m_extracted.clear();
        const QString message = importError(file);
        EXPECT_TRUE(message.contains(QString::fromUtf8(c.expected))) << message.toStdString();
        EXPECT_EQ(m_extracted, QStringList()) << "nothing is unpacked";
        EXPECT_EQ(counts(), rowsBefore) << "nothing is written";
        EXPECT_EQ(temp.Entries(), tempBefore) << "no temporary folder stays";
        QFile::remove(file);
    }
}

// The archive's own attached files are not held in memory with the rest of the content: the merge reads them
// from the unpacked table one row at a time, and they arrive byte for byte. The unpacked table goes with the
// last copy of the content.
TEST_P(VyukaArchiveLimitsTest, AttachedFilesAreReadOneRowAtATime)
{
    const int source = unit(1, 3, 200 * 1024);
    const QString file = m_dir.filePath("prilohy.tem");
    koVyukaExportArchive(koVyukaUnitsToExport(source, true), file);
    const auto filesOf = [&](int aUnit) {
        QStringList files;
        for (const QVariantMap &row : m_kit->rows("SELECT Nazev, Data, Thumbnail FROM sznTemFiles WHERE TemCelekID = ? ORDER BY ID",
                                                  {aUnit}))
            files << row.value("nazev").toString() + ":" + QString::fromLatin1(row.value("data").toByteArray().toHex())
                         + "/" + QString::fromLatin1(row.value("thumbnail").toByteArray().toHex());
        return files;
    };
    const QStringList expected = filesOf(source);
    ASSERT_EQ(expected.size(), 3);

    PrivateTemp temp;
    const QStringList tempBefore = temp.Entries();
    {
        const TkoVyukaArchiveContent content = koVyukaReadArchive(file);
        ASSERT_TRUE(content.attachments);
        qint64 held = 0;
        for (const auto &rows : content.tables)
            for (const TkoVyukaArchiveRow &row : rows)
                for (const QVariant &value : row.values)
                    held += value.typeId() == QMetaType::QByteArray ? value.toByteArray().size() : 0;
        EXPECT_LT(held, 100 * 1024) << "600 kB of attached files are not in memory";
        EXPECT_NE(temp.Entries(), tempBefore) << "the unpacked files' table lives with the content";
        clearAll();
        koVyukaMergeArchive(content, TkoVyukaImportMode::New, -1);
    }
    EXPECT_EQ(temp.Entries(), tempBefore) << "and goes with it";
    const int imported = koVyukaFindUnitByGUID(guid(1));
    ASSERT_GT(imported, 0);
    EXPECT_EQ(filesOf(imported), expected);
}

// Every value is checked as the archive's table gives it, before anything is altered: a number beyond 32 bits
// is not cut to a valid-looking one, a text that is no date is not read as no date, points and the font size
// stay within what the unit's window accepts. Each is refused naming table and field; nothing is written.
TEST_P(VyukaArchiveLimitsTest, ValuesAreCheckedAsTheyAreRead)
{
    const Members members = exportedMembers(unit(1));
    struct Case
    {
        const char *what;
        const char *member;
        QString statement;
        QStringList expected; // parts of the message
    };
    const QList<Case> cases = {
        {"an open question's unit 2^32 + 1 (the root's ID when cut to 32 bits)", "sznPriklady.nx1",
         "UPDATE sznPriklady SET TemCelekID = 4294967297", {"sznPriklady", "TemCelekID"}},
        {"a unit's parent 2^32 - 1 (-1 when cut)", "sznTemCelky.nx1", "UPDATE sznTemCelky SET ParentID = 4294967295",
         {"sznTemCelky", "ParentID"}},
        {"an answer's ID 2^32 + 2", "sznOdpKlas.nx1", "UPDATE sznOdpKlas SET ID = 4294967298 WHERE ID = 2",
         {"sznOdpKlas", "ID"}},
        {"an answer's question 2^33 + 1", "sznOdpKlas.nx1", "UPDATE sznOdpKlas SET OtazkaID = 8589934593",
         {"sznOdpKlas", "OtazkaID"}},
        {"a question's date 'včera'", "sznOtazky.nx1", "UPDATE sznOtazky SET DatumPosledniZmeny = 'včera'",
         {"sznOtazky", "DatumPosledniZmeny", "včera"}},
        {"a unit's date of month 13", "sznTemCelky.nx1",
         "UPDATE sznTemCelky SET DatumPosledniZmeny = '2024-13-01 10:00:00'", {"sznTemCelky", "DatumPosledniZmeny"}},
        {"a file's date as a number", "sznTemFiles.nx1", "UPDATE sznTemFiles SET DatumPosledniZmeny = 45000",
         {"sznTemFiles"}},
        {"points 2^31", "sznTemCelky.nx1", "UPDATE sznTemCelky SET BodyPriklad = 2147483648", {"sznTemCelky", "BodyPriklad"}},
        {"points -2^31", "sznTemCelky.nx1", "UPDATE sznTemCelky SET BodyOdpChyba = -2147483648",
         {"sznTemCelky", "BodyOdpChyba"}},
        {"points 1001", "sznTemCelky.nx1", "UPDATE sznTemCelky SET BodyOdpSpravne = 1001", {"sznTemCelky", "BodyOdpSpravne"}},
        {"font size 100000", "sznTemCelky.nx1", "UPDATE sznTemCelky SET DefaultFontSize = 100000",
         {"sznTemCelky", "DefaultFontSize"}},
        {"font size 0", "sznTemCelky.nx1", "UPDATE sznTemCelky SET DefaultFontSize = 0", {"sznTemCelky", "DefaultFontSize"}},
    };
    const QMap<QString, int> rowsBefore = counts();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const QString file = m_dir.filePath("hodnoty.tem");
        writeArchive(file, edited(members, c.member, {c.statement}));
        const QString message = importError(file);
        for (const QString &part : c.expected)
            EXPECT_TRUE(message.contains(part)) << part.toStdString() << " in: " << message.toStdString();
        EXPECT_EQ(counts(), rowsBefore) << "nothing is written";
        QFile::remove(file);
    }
    // The edges themselves are values a unit may hold.
    const QString file = m_dir.filePath("meze.tem");
    writeArchive(file, edited(members, "sznTemCelky.nx1",
                              {"UPDATE sznTemCelky SET BodyPriklad = -1000, BodyOdpSpravne = 1000, DefaultFontSize = 100"}));
    EXPECT_EQ(importError(file), QString());
    EXPECT_EQ(count("sznTemCelky"), rowsBefore.value("sznTemCelky") + 1);
}

// A question database's unit name and author longer than the columns are cut to their 100 characters when the
// database is read, so the wizard shows what is stored and both engines store the same; points beyond what a
// unit holds refuse the database before anything is written.
TEST_P(VyukaArchiveLimitsTest, QuestionDatabaseNamesFitTheColumnsOnBothEngines)
{
    const QString longName = QString(60, u'Ž') + QString(89, u'a'); // 149 characters
    const QString author = QString(99, u'b') + QStringLiteral("\U0001F600") + QStringLiteral("cc"); // a pair at 100
    const auto database = [&](const QString &aPoints) {
        const QString file = m_dir.filePath("databaze.s2z");
        ZipWriter zip(file);
        zip.addData("Version.dat", "1.74\r\n");
        zip.addData("SznData.S2K", QStringLiteral("Ident,Name,AutorName,BodyZaOtazku,BodyChybnaOdp,BodySprOdp,Body\r\n"
                                                  "1,%1,%2,0,-1,2,%3\r\n")
                                       .arg(longName, author, aPoints)
                                       .toUtf8());
        zip.finish();
        return file;
    };
    const TkoVyukaQDB read = koVyukaReadQuestionDatabase(database("3"));
    ASSERT_EQ(read.units.size(), 1);
    EXPECT_EQ(read.units[0].name, longName.left(100)) << "the wizard shows what will be stored";
    EXPECT_EQ(read.units[0].author, QString(99, u'b')) << "never half of a character";
    QStringList failures;
    const TkoVyukaQDBResult result = koVyukaImportQuestionDatabase(
        read, -1, [&](const QString &, const QString &aError) { failures << aError; });
    EXPECT_EQ(failures, QStringList());
    EXPECT_EQ(result.unitsImported, 1);
    const auto stored = m_kit->rows("SELECT Nazev, AutorName FROM sznTemCelky");
    ASSERT_EQ(stored.size(), 1);
    EXPECT_EQ(stored[0].value("nazev").toString(), longName.left(100));
    EXPECT_EQ(stored[0].value("autorname").toString(), QString(99, u'b'));

    const QMap<QString, int> rowsBefore = counts();
    for (const char *points : {"2147483647", "-2147483648", "1001"}) {
        SCOPED_TRACE(points);
        QString message;
        try {
            koVyukaImportQuestionDatabase(koVyukaReadQuestionDatabase(database(QString::fromLatin1(points))), -1, {});
        } catch (const koException &e) {
            message = e.Message();
        }
        EXPECT_TRUE(message.contains("Body")) << message.toStdString();
        EXPECT_EQ(counts(), rowsBefore);
    }
}

// The units, open and test questions and files that a merge matches by GUID have an index on it in the
// installed database: finding a unit of 20,000 does not read them all.
TEST_P(VyukaArchiveLimitsTest, GUIDsAreIndexedForTheMerge)
{
    SqlConnection &conn = m_kit->server().Connection(false);
    for (const char *table : {"sznTemCelky", "sznPriklady", "sznOtazky", "sznTemFiles"}) {
        SCOPED_TRACE(table);
        int indexed = 0;
        for (const SqlIndexSchema &index : conn.dialect().indexesOf(conn, conn.dialect().storedName(table)))
            indexed += index.fields.size() == 1 && index.fields.first().compare("GUID", Qt::CaseInsensitive) == 0;
        EXPECT_EQ(indexed, 1);
    }
    const int source = unit(1);
    const QString file = m_dir.filePath("index.tem");
    koVyukaExportArchive(koVyukaUnitsToExport(source, true), file);
    EXPECT_EQ(koVyukaFindUnitByGUID(guid(1).toLower()), source) << "found by the stored, upper-case form";
    const TkoVyukaMergeResult merged = koVyukaMergeArchive(koVyukaReadArchive(file), TkoVyukaImportMode::Update, -1);
    EXPECT_EQ(merged.unitsUnchanged, 1) << "matched by GUID, as old as the database's unit";
    EXPECT_EQ(count("sznTemCelky"), 1);
}

INSTANTIATE_TEST_SUITE_P(Engines, VyukaArchiveLimitsTest, ::testing::Values(TestEngine::Sqlite, TestEngine::Postgres),
                         [](const auto &info) { return testEngineName(info.param); });
