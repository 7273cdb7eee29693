// The data backup of the database server: both databases, checked copies under their final names only, owner-only
// files, and the folders of the live databases refused. And the pack of all tables that rewrites an SQLite file
// once.
#include "koDatabaseServer.h"
#include "visualTestDb.h"

#include "koTestReady.h"
#include "SqlConnection.h"
#include "koException.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDriver>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <gtest/gtest.h>

#include <QScopeGuard>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString t(const char *utf8) { return QString::fromUtf8(utf8); }

QString firstValue(const QString &file, const char *sql)
{
    sqlite3 *db = nullptr;
    QString value = QStringLiteral("cannot open");
    if (sqlite3_open_v2(QFile::encodeName(file).constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt *stmt = nullptr;
        value = QStringLiteral("no row");
        if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) != SQLITE_OK)
            value = QString::fromUtf8(sqlite3_errmsg(db));
        else if (sqlite3_step(stmt) == SQLITE_ROW)
            value = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, 0)));
        sqlite3_finalize(stmt);
    }
    sqlite3_close(db);
    return value;
}

class BackupTest : public ::testing::TestWithParam<TestEngine>
{
protected:
    void SetUp() override
    {
        m_db = std::make_unique<TestDatabases>(GetParam(), "backup");
        KO_REQUIRE_READY(*m_db);
        ASSERT_TRUE(m_target.isValid());
        SqlConnection &data = server().Connection(false);
        data.execDirect(QStringLiteral("CREATE TABLE tblZaci (ID INTEGER, Jmeno VARCHAR(40))"));
        for (int i = 1; i <= 50; ++i)
            data.exec(QStringLiteral("INSERT INTO tblZaci (ID, Jmeno) VALUES (?, ?)"), {i, t("Žák %1").arg(i)});
        SqlConnection &internal = server().Connection(true);
        internal.execDirect(QStringLiteral("CREATE TABLE tblUcty (ID INTEGER, Jmeno VARCHAR(40))"));
        internal.exec(QStringLiteral("INSERT INTO tblUcty (ID, Jmeno) VALUES (?, ?)"), {1, QStringLiteral("admin")});
    }
    TkoDatabaseServer &server() { return m_db->server(); }
    QString copyOf(bool system) const { return m_db->server().BackupFileName(m_target.path(), system); }

    std::unique_ptr<TestDatabases> m_db;
    QTemporaryDir m_target;
};

TEST_P(BackupTest, BothDatabasesAreCopiedCheckedAndReadableByTheOwnerOnly)
{
    QList<int> steps;
    server().BackupTo(m_target.path(), [&steps](int aPercent) {
        steps << aPercent;
        return true;
    });
    ASSERT_FALSE(steps.isEmpty());
    EXPECT_EQ(steps.last(), 100);
    EXPECT_TRUE(std::is_sorted(steps.begin(), steps.end()));
    for (bool system : {false, true}) {
        const QString file = copyOf(system);
        ASSERT_TRUE(QFileInfo::exists(file)) << file.toStdString();
        EXPECT_EQ(firstValue(file, "PRAGMA integrity_check"), QStringLiteral("ok"));
        struct stat info {};
        ASSERT_EQ(::stat(QFile::encodeName(file).constData(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, 0600u) << file.toStdString();
    }
    EXPECT_EQ(firstValue(copyOf(false), "SELECT COUNT(*) FROM tblZaci"), QStringLiteral("50"));
    EXPECT_EQ(firstValue(copyOf(false), "SELECT Jmeno FROM tblZaci WHERE ID = 7"), t("Žák 7"));
    EXPECT_EQ(firstValue(copyOf(true), "SELECT Jmeno FROM tblUcty"), QStringLiteral("admin"));
    // Nothing but the two copies is left in the folder.
    EXPECT_EQ(QDir(m_target.path()).entryList(QDir::Files, QDir::Name),
              (QStringList{QFileInfo(copyOf(false)).fileName(), QFileInfo(copyOf(true)).fileName()}));
}

TEST_P(BackupTest, AFailedBackupLeavesThePreviousOneAndNoPartialFiles)
{
    server().BackupTo(m_target.path());
    const QString before = firstValue(copyOf(false), "SELECT COUNT(*) FROM tblZaci");
    server().Connection(false).exec(QStringLiteral("INSERT INTO tblZaci (ID, Jmeno) VALUES (?, ?)"), {51, t("Nový")});
    // Cancelled in the middle (after the Data copy, during the Internal one).
    EXPECT_THROW(server().BackupTo(m_target.path(), [](int aPercent) { return aPercent <= 50; }), koException);
    EXPECT_EQ(firstValue(copyOf(false), "SELECT COUNT(*) FROM tblZaci"), before);
    EXPECT_EQ(QDir(m_target.path()).entryList(QDir::Files).size(), 2);
}

// Scribbles over the pages of a copy being written (past its header), where they are at the end of the copy: in
// the file and, when they still wait in its log, in the log.
void damageCopy(const QString &file)
{
    for (const QString &name : {file, file + QStringLiteral("-wal")}) {
        QFile f(name);
        if (f.size() > 4096 + 64 && f.open(QIODevice::ReadWrite)) {
            f.seek(name == file ? f.size() / 2 / 4096 * 4096 : 64);
            f.write(QByteArray(int(std::min<qint64>(f.size() - f.pos(), 16 * 4096)), '\x5a'));
        }
    }
}

TEST_P(BackupTest, ACopyDamagedBeforeItsCheckFailsTheBackupAndNoFileTakesTheFinalName)
{
    // Damaged after the Data copy was written and before it was read back: the check finds it.
    const auto damageAtTheCopysEnd = [this](bool &damaged) {
        return [this, &damaged](int aPercent) {
            if (!damaged && aPercent >= 35) {
                damageCopy(copyOf(false) + QStringLiteral(".part"));
                damaged = true;
            }
            return true;
        };
    };
    bool damaged = false;
    EXPECT_THROW(server().BackupTo(m_target.path(), damageAtTheCopysEnd(damaged)), koException);
    EXPECT_TRUE(damaged);
    EXPECT_TRUE(QDir(m_target.path()).entryList(QDir::Files | QDir::Hidden).isEmpty());

    // With an earlier backup in the folder: it stays as it was.
    server().BackupTo(m_target.path());
    server().Connection(false).exec(QStringLiteral("INSERT INTO tblZaci (ID, Jmeno) VALUES (?, ?)"), {51, t("Nový")});
    damaged = false;
    EXPECT_THROW(server().BackupTo(m_target.path(), damageAtTheCopysEnd(damaged)), koException);
    EXPECT_TRUE(damaged);
    EXPECT_EQ(firstValue(copyOf(false), "PRAGMA integrity_check"), QStringLiteral("ok"));
    EXPECT_EQ(firstValue(copyOf(false), "SELECT COUNT(*) FROM tblZaci"), QStringLiteral("50"));
    EXPECT_EQ(QDir(m_target.path()).entryList(QDir::Files | QDir::Hidden).size(), 2);
}

// The second copy cannot take its final name: the first already renamed goes back, so the folder holds the
// previous backup as it was, and nothing else.
TEST_P(BackupTest, ASecondRenameThatFailsLeavesThePreviousBackupAsItWas)
{
    server().BackupTo(m_target.path());
    server().Connection(false).exec(QStringLiteral("INSERT INTO tblZaci (ID, Jmeno) VALUES (?, ?)"), {51, t("Nový")});
    const auto bytes = [](const QString &file) {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    const QByteArray data = bytes(copyOf(false)), internal = bytes(copyOf(true));
    ASSERT_FALSE(data.isEmpty());
    int renames = 0;
    server().BackupRename = [&renames](const QString &aFrom, const QString &aTo) {
        if (++renames == 2) {
            errno = ENOSPC;
            return -1;
        }
        return std::rename(QFile::encodeName(aFrom).constData(), QFile::encodeName(aTo).constData());
    };
    EXPECT_THROW(server().BackupTo(m_target.path()), koException);
    server().BackupRename = nullptr;
    EXPECT_EQ(renames, 2);
    EXPECT_EQ(bytes(copyOf(false)), data) << "the Data copy of the previous backup was replaced";
    EXPECT_EQ(bytes(copyOf(true)), internal);
    EXPECT_EQ(QDir(m_target.path()).entryList(QDir::Files | QDir::Hidden).size(), 2);

    server().BackupTo(m_target.path());
    EXPECT_EQ(firstValue(copyOf(false), "SELECT COUNT(*) FROM tblZaci"), QStringLiteral("51"));
    EXPECT_EQ(QDir(m_target.path()).entryList(QDir::Files | QDir::Hidden).size(), 2);
}

TEST_P(BackupTest, AMissingOrUnwritableFolderIsRefused)
{
    EXPECT_THROW(server().BackupTo(m_target.filePath(QStringLiteral("chybi"))), koException);
    // A folder in the way of the temporary file: the copy cannot be written.
    ASSERT_TRUE(QDir().mkpath(copyOf(false) + QStringLiteral(".part")));
    EXPECT_THROW(server().BackupTo(m_target.path()), koException);
    EXPECT_FALSE(QFileInfo::exists(copyOf(false)));
    EXPECT_FALSE(QFileInfo::exists(copyOf(true)));
    // A folder the user may not write to (root may write anywhere).
    const QString locked = m_target.filePath(QStringLiteral("zamceno"));
    ASSERT_TRUE(QDir().mkpath(locked));
    QFile::setPermissions(locked, QFile::ReadOwner | QFile::ExeOwner);
    if (::access(QFile::encodeName(locked).constData(), W_OK) != 0) {
        EXPECT_THROW(server().BackupTo(locked), koException);
        EXPECT_TRUE(QDir(locked).entryList(QDir::Files).isEmpty());
    }
    QFile::setPermissions(locked, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

INSTANTIATE_TEST_SUITE_P(Engines, BackupTest, ::testing::Values(TestEngine::Sqlite, TestEngine::Postgres),
                         [](const auto &info) { return testEngineName(info.param); });

// The folders of the live databases, however they are written (a link, a path with "..") are refused: the copy
// would take the place of the file the program works with.
TEST(BackupLiveFolder, TheFoldersOfTheLiveDatabasesAreRefused)
{
    TestDatabases db(TestEngine::Sqlite, "backuplive");
    ASSERT_TRUE(db.ready()) << qPrintable(db.problem());
    TkoDatabaseServer &server = db.server();
    const QString data = server.AliasPathData;
    const QString link = db.folder().filePath(QStringLiteral("odkaz"));
    ASSERT_TRUE(QFile::link(data, link));
    const QString dotted = data + QStringLiteral("/../") + QFileInfo(data).fileName();
    const QString liveFile = TkoDatabaseServer::EmbeddedFileName(data, server.AliasNameData);
    const QByteArray before = [&] {
        QFile f(liveFile);
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }();
    for (const QString &folder : {data, server.AliasPathSystem, link, dotted}) {
        SCOPED_TRACE(folder.toStdString());
        try {
            server.BackupTo(folder);
            ADD_FAILURE() << "not refused";
        } catch (const koException &e) {
            EXPECT_TRUE(e.Message().contains(t("jsou v ní data"))) << e.what();
        }
    }
    EXPECT_EQ(QDir(data).entryList({QStringLiteral("*.part")}, QDir::Files).size(), 0);
    EXPECT_EQ(server.Connection(false).selectValue(QStringLiteral("SELECT 1")).toInt(), 1) << "the live database works";
}

// The live folder reached through a bind mount has another path, even canonically, but is the same folder:
// refused, and the live file stays as it was. Mounting needs root; the mount is undone whatever happens.
TEST(BackupLiveFolder, TheLiveFolderThroughABindMountIsRefused)
{
    TestDatabases db(TestEngine::Sqlite, "backupbind");
    ASSERT_TRUE(db.ready()) << qPrintable(db.problem());
    TkoDatabaseServer &server = db.server();
    const QString data = server.AliasPathData;
    const QString mounted = db.folder().filePath(QStringLiteral("pripojeno"));
    ASSERT_TRUE(QDir().mkpath(mounted));
    if (::mount(QFile::encodeName(data).constData(), QFile::encodeName(mounted).constData(), nullptr, MS_BIND, nullptr) != 0)
        GTEST_SKIP() << "a bind mount needs root: " << std::strerror(errno);
    const auto unmount = qScopeGuard([&mounted] { ::umount2(QFile::encodeName(mounted).constData(), MNT_DETACH); });
    ASSERT_NE(QFileInfo(mounted).canonicalFilePath(), QFileInfo(data).canonicalFilePath());
    const QString liveFile = TkoDatabaseServer::EmbeddedFileName(data, server.AliasNameData);
    server.Connection(false).execDirect(QStringLiteral("CREATE TABLE tblZaci (ID INTEGER)"));
    try {
        server.BackupTo(mounted);
        ADD_FAILURE() << "not refused";
    } catch (const koException &e) {
        EXPECT_TRUE(e.Message().contains(t("jsou v ní data"))) << e.what();
    }
    EXPECT_EQ(QDir(data).entryList({QStringLiteral("*.part")}, QDir::Files).size(), 0);
    server.Connection(false).exec(QStringLiteral("INSERT INTO tblZaci (ID) VALUES (?)"), {1});
    EXPECT_EQ(firstValue(liveFile, "SELECT COUNT(*) FROM tblZaci"), QStringLiteral("1")) << "the live database works";
}

// A pack of the whole file that fails is tried once and reported once, not again for every further table.
TEST(PackAllTables, AFailedSqlitePackIsTriedAndReportedOnce)
{
    TestDatabases db(TestEngine::Sqlite, "packfails");
    ASSERT_TRUE(db.ready()) << qPrintable(db.problem());
    SqlConnection &data = db.server().Connection(false);
    for (const char *table : {"tblA", "tblB", "tblC", "tblD"})
        data.execDirect(QStringLiteral("CREATE TABLE %1 (ID INTEGER)").arg(QString::fromLatin1(table)));
    QStringList errors;
    db.server().OnShowError = [&errors](TkoDatabaseServer &, const QString &aMessage) { errors << aMessage; };
    // Inside a transaction the engine refuses to rewrite the file.
    data.transactionStart();
    TkoDBTaskInfo info;
    EXPECT_FALSE(db.server().TablesPack(info));
    data.transactionRollback();
    EXPECT_EQ(errors.size(), 1) << qPrintable(errors.join('\n'));
    EXPECT_EQ(info.FailedTables, 1);
    EXPECT_EQ(info.TablesDone, 4);
}

// Packing every table rewrites an SQLite file once, not once per table.
TEST(PackAllTables, SqliteRewritesTheFileOnce)
{
    TestDatabases db(TestEngine::Sqlite, "packonce");
    ASSERT_TRUE(db.ready()) << qPrintable(db.problem());
    SqlConnection &data = db.server().Connection(false);
    for (const char *table : {"tblA", "tblB", "tblC", "tblD"})
        data.execDirect(QStringLiteral("CREATE TABLE %1 (ID INTEGER)").arg(QString::fromLatin1(table)));
    // Count the rewrites: VACUUM statements the engine runs on this connection.
    sqlite3 *handle = *static_cast<sqlite3 *const *>(data.database().driver()->handle().data());
    static int vacuums = 0;
    vacuums = 0;
    sqlite3_trace_v2(
        handle, SQLITE_TRACE_STMT,
        [](unsigned, void *, void *, void *aText) {
            if (QByteArray(static_cast<const char *>(aText)).trimmed().toUpper().startsWith("VACUUM"))
                ++vacuums;
            return 0;
        },
        nullptr);
    TkoDBTaskInfo info;
    QStringList finished;
    info.OnChangeEvent = [&finished](TkoDBTaskInfo &aInfo) {
        if (aInfo.TableDone)
            finished << aInfo.TableName;
    };
    EXPECT_TRUE(db.server().TablesPack(info));
    sqlite3_trace_v2(handle, 0, nullptr, nullptr);
    EXPECT_EQ(vacuums, 1);
    EXPECT_EQ(finished.size(), 4) << "every table is reported finished";
    EXPECT_EQ(info.TablesDone, 4);
}

} // namespace
