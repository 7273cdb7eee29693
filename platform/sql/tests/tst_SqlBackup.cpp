// Copies of a database taken while others write: consistent, complete, checked.
#include "SqlTestFixture.h"

#include "SqlBackup.h"
#include "SqlReadAheadVfs.h"
#include "SqlStructure.h"
#include "koException.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QThread>

#include <sqlite3.h>

namespace {

// The first column of every row of a query on a copy, read through the engine's own library.
QStringList copyColumn(const QString &file, const char *sql)
{
    sqlite3 *db = nullptr;
    QStringList values;
    if (sqlite3_open_v2(QFile::encodeName(file).constData(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return {QStringLiteral("cannot open")};
    }
    sqlite3_stmt *stmt = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) == SQLITE_OK) {
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(stmt, 0));
            values << QString::fromUtf8(text ? text : "");
        }
    } else {
        values << QString::fromUtf8(sqlite3_errmsg(db));
    }
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return values;
}

class SqlBackupTest : public SqlEngineTest
{
protected:
    void SetUp() override
    {
        SqlEngineTest::SetUp();
        if (!conn)
            return;
        SqlStructure::createOrUpdate(*conn, declaredTable(QStringLiteral("sznCisla"),
                                                          {field(QStringLiteral("Cislo"), SqlFieldType::Integer),
                                                           field(QStringLiteral("Kdo"), SqlFieldType::String, 40),
                                                           field(QStringLiteral("Data"), SqlFieldType::Binary)},
                                                          {index(QStringLiteral("idxCislo"), {QStringLiteral("Cislo")})}));
        SqlStructure::createOrUpdate(*conn, declaredTable(QStringLiteral("tblPoznamky"),
                                                          {field(QStringLiteral("Text"), SqlFieldType::Memo),
                                                           field(QStringLiteral("Kdy"), SqlFieldType::DateTime)}));
        ASSERT_TRUE(m_target.isValid());
    }

    void insertRows(SqlConnection &c, int from, int count)
    {
        c.transactionStart();
        for (int i = from; i < from + count; ++i)
            c.exec(QStringLiteral("INSERT INTO sznCisla (Cislo, Kdo, Data) VALUES (?, ?, ?)"),
                   {i, QStringLiteral("řádek %1").arg(i), QByteArray(300, char('a' + i % 26))});
        c.transactionCommit();
    }

    QString targetFile() const { return m_target.filePath(QStringLiteral("kopie.sqlite")); }

    QTemporaryDir m_target;
};

TEST_P(SqlBackupTest, CopyHoldsTheRowsOfItsMomentWhileAnotherConnectionCommits)
{
    insertRows(*conn, 1, 500);
    conn->exec(QStringLiteral("INSERT INTO tblPoznamky (Text, Kdy) VALUES (?, ?)"),
               {QStringLiteral("Žluťoučký kůň"), QDateTime(QDate(2026, 12, 15), QTime(8, 30))});
    // Rows deleted before the copy: the AutoInc counter is ahead of the highest key.
    conn->exec(QStringLiteral("DELETE FROM sznCisla WHERE Cislo > 490"));
    std::unique_ptr<SqlConnection> other = connectAgain();
    int committedDuring = 0;
    const SqlBackup::RowCounts counts = SqlBackup::copyToSqlite(*conn, targetFile(), [&](const SqlProgress &) {
        insertRows(*other, 1000 + committedDuring * 10, 10);
        ++committedDuring;
        return true;
    });
    ASSERT_GT(committedDuring, 0) << "the other connection committed while the copy ran";
    EXPECT_EQ(conn->selectValue(QStringLiteral("SELECT COUNT(*) FROM sznCisla")).toInt(), 490 + committedDuring * 10);
    SqlBackup::verify(targetFile(), counts);
    EXPECT_EQ(copyColumn(targetFile(), "PRAGMA integrity_check"), QStringList{QStringLiteral("ok")});
    EXPECT_EQ(copyColumn(targetFile(), "SELECT COUNT(*) FROM sznCisla"), QStringList{QStringLiteral("490")});
    EXPECT_EQ(copyColumn(targetFile(), "SELECT SUM(Cislo) FROM sznCisla"), QStringList{QString::number(490 * 491 / 2)});
    EXPECT_EQ(copyColumn(targetFile(), "SELECT Kdo FROM sznCisla WHERE Cislo = 7"), QStringList{QStringLiteral("řádek 7")});
    EXPECT_EQ(copyColumn(targetFile(), "SELECT length(Data) FROM sznCisla WHERE Cislo = 7"), QStringList{QStringLiteral("300")});
    EXPECT_EQ(copyColumn(targetFile(), "SELECT CAST(Text AS TEXT) FROM tblPoznamky"), QStringList{QStringLiteral("Žluťoučký kůň")});
    // The key counter goes on where the database's ended: no key of a deleted row comes back. (A server's
    // counter is outside transactions: it may already count keys others took meanwhile.)
    const qint64 counter =
        copyColumn(targetFile(), "SELECT seq FROM sqlite_sequence WHERE lower(name) = 'szncisla'").value(0).toLongLong();
    if (GetParam() == Engine::Sqlite) {
        EXPECT_EQ(counter, 500);
    }
    EXPECT_GE(counter, 500);
    // A plain single file: no log beside it, not in write-ahead-log mode.
    EXPECT_EQ(copyColumn(targetFile(), "PRAGMA journal_mode"), QStringList{QStringLiteral("delete")});
    EXPECT_FALSE(QFileInfo::exists(targetFile() + QStringLiteral("-wal")));
    // The indexes come along.
    EXPECT_EQ(copyColumn(targetFile(), "SELECT COUNT(*) FROM sqlite_master WHERE type = 'index' AND lower(name) LIKE '%idxcislo'"),
              QStringList{QStringLiteral("1")});
}

TEST_P(SqlBackupTest, VerifyRefusesACopyThatLacksRowsOrATable)
{
    insertRows(*conn, 1, 20);
    SqlBackup::RowCounts counts = SqlBackup::copyToSqlite(*conn, targetFile());
    SqlBackup::verify(targetFile(), counts);
    SqlBackup::RowCounts more = counts;
    for (auto it = more.begin(); it != more.end(); ++it)
        if (it.key().compare(QStringLiteral("sznCisla"), Qt::CaseInsensitive) == 0)
            it.value() = 21;
    EXPECT_THROW(SqlBackup::verify(targetFile(), more), koDBException);
    SqlBackup::RowCounts missing = counts;
    missing.insert(QStringLiteral("tblChybi"), 0);
    EXPECT_THROW(SqlBackup::verify(targetFile(), missing), koDBException);
}

TEST_P(SqlBackupTest, ACorruptedCopyFailsTheIntegrityCheck)
{
    insertRows(*conn, 1, 2000);
    const SqlBackup::RowCounts counts = SqlBackup::copyToSqlite(*conn, targetFile());
    QFile file(targetFile());
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    // Scribble over a page in the middle of the table's data.
    file.seek(file.size() / 2);
    file.write(QByteArray(4096, '\x5a'));
    file.close();
    EXPECT_THROW(SqlBackup::verify(targetFile(), counts), koDBException);
}

// The backup's way: the check reads the copy back while the disk writes it. A copy damaged after it was written
// (its pages scribbled over, in the file and in its log where they still wait there) is refused; the check
// tells its progress and may be cancelled.
TEST_P(SqlBackupTest, CopyAndVerifyRefusesACopyDamagedAfterItWasWritten)
{
    insertRows(*conn, 1, 3000);
    const SqlBackup::RowCounts good = SqlBackup::copyAndVerify(*conn, targetFile());
    EXPECT_EQ(copyColumn(targetFile(), "PRAGMA integrity_check"), QStringList{QStringLiteral("ok")});
    EXPECT_EQ(copyColumn(targetFile(), "SELECT COUNT(*) FROM sznCisla"), QStringList{QStringLiteral("3000")});
    EXPECT_EQ(good.size(), 2);

    QFile::remove(targetFile());
    bool damaged = false;
    try {
        SqlBackup::copyAndVerify(*conn, targetFile(), [&](const SqlProgress &p) {
            const bool copied = p.tableCount > 0 && p.tableDone && p.tablesDone == p.tableCount;
            const bool sqliteCopied =
                GetParam() == Engine::Sqlite && p.recordCount > 0 && p.recordsDone == p.recordCount;
            if (!damaged && p.tableCount > 0 && (copied || sqliteCopied)) {
                for (const QString &name : {targetFile(), targetFile() + QStringLiteral("-wal")}) {
                    QFile f(name);
                    if (f.size() > 8192 && f.open(QIODevice::ReadWrite)) {
                        f.seek(name == targetFile() ? f.size() / 2 / 4096 * 4096 : 64);
                        f.write(QByteArray(int(std::min<qint64>(f.size() - f.pos(), 16 * 4096)), '\x5a'));
                    }
                }
                damaged = true;
            }
            return true;
        });
        ADD_FAILURE() << "a damaged copy passed";
    } catch (const koDBException &error) {
        EXPECT_TRUE(QString::fromUtf8(error.what()).contains(QStringLiteral("neprošla kontrolou"))) << error.what();
    }
    EXPECT_TRUE(damaged);

    QFile::remove(targetFile());
    int checkSteps = 0;
    EXPECT_THROW(SqlBackup::copyAndVerify(*conn, targetFile(),
                                          [&](const SqlProgress &p) {
                                              if (p.tableCount > 0)
                                                  return true;
                                              EXPECT_LE(p.recordsDone, p.recordCount);
                                              ++checkSteps;
                                              return false;
                                          }),
                 koDBException);
    EXPECT_EQ(checkSteps, 1) << "the check told its progress and stopped when cancelled";
}

TEST_P(SqlBackupTest, CancelRaises)
{
    insertRows(*conn, 1, 20);
    EXPECT_THROW(SqlBackup::copyToSqlite(*conn, targetFile(), [](const SqlProgress &) { return false; }), koDBException);
}

SQL_ENGINE_TESTS(SqlBackupTest);

// A damaged live database: the copy is refused with a message that names the damaged source, not the copy,
// whether the damage stops the copy's row count or only its check.
TEST(SqlBackupSqlite, ADamagedSourceIsNamedAsDamaged)
{
    const struct
    {
        const char *name;
        int offsetInPage; // where in the table's last page the damage goes
        QByteArray bytes;
    } cases[] = {
        {"zeroed page", 0, QByteArray(4096, '\0')},
        {"lowered cell count", 3, QByteArray("\0\1", 2)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        const QString file = dir.filePath(QStringLiteral("live.sqlite"));
        int lastPage = 0;
        {
            std::unique_ptr<SqlConnection> w = SqlConnection::openSqlite(file);
            w->execDirect(QStringLiteral("PRAGMA page_size=4096"));
            w->execDirect(QStringLiteral("CREATE TABLE sznKody (ID INTEGER PRIMARY KEY, Kod TEXT)"));
            w->transactionStart();
            for (int i = 0; i < 2000; ++i)
                w->exec(QStringLiteral("INSERT INTO sznKody (Kod) VALUES (?)"), {QStringLiteral("kód %1").arg(i)});
            w->transactionCommit();
            w->execDirect(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
            lastPage = w->selectValue(QStringLiteral("PRAGMA page_count")).toInt();
        }
        {
            QFile f(file);
            ASSERT_TRUE(f.open(QIODevice::ReadWrite));
            ASSERT_TRUE(f.seek(qint64(lastPage - 1) * 4096 + c.offsetInPage));
            f.write(c.bytes);
        }
        std::unique_ptr<SqlConnection> conn = SqlConnection::openSqlite(file);
        const QString target = dir.filePath(QStringLiteral("kopie.sqlite"));
        try {
            SqlBackup::copyAndVerify(*conn, target);
            ADD_FAILURE() << "the copy of a damaged database passed";
        } catch (const koDBException &e) {
            EXPECT_TRUE(e.Message().startsWith(QStringLiteral("Databáze %1 je poškozená").arg(file))) << e.what();
        }
    }
}

// Another program writes into the database file the whole time: the copy holds whole transactions only, and
// every one committed before the copy began.
TEST(SqlBackupSqlite, CopyWhileAnotherProgramWrites)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath(QStringLiteral("live.sqlite"));
    const int Rows = 40;
    {
        std::unique_ptr<SqlConnection> c = SqlConnection::openSqlite(file);
        SqlStructure::createOrUpdate(*c, declaredTable(QStringLiteral("sznCisla"),
                                                       {field(QStringLiteral("Cislo"), SqlFieldType::Integer),
                                                        field(QStringLiteral("Kdo"), SqlFieldType::String, 40),
                                                        field(QStringLiteral("Data"), SqlFieldType::Binary)}));
        // Enough pages that the copy takes several steps.
        c->transactionStart();
        for (int i = 0; i < 30000; ++i)
            c->exec(QStringLiteral("INSERT INTO sznCisla (Cislo, Kdo, Data) VALUES (?, ?, ?)"),
                    {0, QStringLiteral("0/%1").arg(i), QByteArray(500, 'y')});
        c->transactionCommit();
    }
    std::unique_ptr<SqlConnection> conn = SqlConnection::openSqlite(file);
    QProcess writer;
    writer.start(QStringLiteral(KOLMAR_SQLITE_WRITER), {file, QStringLiteral("durable"), QString::number(Rows)});
    ASSERT_TRUE(writer.waitForStarted());
    int lastCommitted = 0;
    QByteArray out;
    while (lastCommitted < 3 && writer.waitForReadyRead(10000)) {
        out += writer.readAllStandardOutput();
        for (const QByteArray &line : out.split('\n'))
            if (line.startsWith("committed "))
                lastCommitted = std::max(lastCommitted, line.mid(10).toInt());
    }
    ASSERT_GE(lastCommitted, 3) << writer.readAllStandardError().toStdString();

    const QString target = dir.filePath(QStringLiteral("kopie.sqlite"));
    int steps = 0;
    const SqlBackup::RowCounts counts = SqlBackup::copyToSqlite(*conn, target, [&](const SqlProgress &) {
        ++steps;
        QThread::msleep(15); // the writer commits between the steps
        return true;
    });
    out += writer.readAllStandardOutput();
    ASSERT_EQ(writer.state(), QProcess::Running) << "the writer ran through the whole copy";
    writer.kill();
    writer.waitForFinished();
    EXPECT_GT(steps, 2);
    SqlBackup::verify(target, counts);
    EXPECT_EQ(copyColumn(target, "PRAGMA integrity_check"), QStringList{QStringLiteral("ok")});
    // Whole transactions: every number 1..n present with all its rows, none torn.
    const QStringList torn = copyColumn(target, "SELECT Cislo FROM sznCisla WHERE Cislo > 0 GROUP BY Cislo HAVING COUNT(*) <> 40");
    EXPECT_TRUE(torn.isEmpty()) << torn.join(',').toStdString();
    const int highest = copyColumn(target, "SELECT COALESCE(MAX(Cislo), 0) FROM sznCisla").value(0).toInt();
    EXPECT_GE(highest, lastCommitted) << "every transaction committed before the copy began is in it";
    EXPECT_EQ(copyColumn(target, "SELECT COUNT(DISTINCT Cislo) FROM sznCisla WHERE Cislo > 0"),
              QStringList{QString::number(highest)});
}

} // namespace

namespace {

// Every row of a query as text, read through the VFS named (nullptr: the system's own) on an open handle.
QStringList readRows(sqlite3 *db, const char *sql)
{
    QStringList rows;
    sqlite3_stmt *stmt = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) != SQLITE_OK)
        return {QString::fromUtf8(sqlite3_errmsg(db))};
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        QString row;
        for (int c = 0; c < sqlite3_column_count(stmt); ++c) {
            const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(stmt, c));
            row += QString::fromUtf8(text ? text : "") + QLatin1Char('|');
        }
        rows << row;
    }
    sqlite3_finalize(stmt);
    return rows;
}

} // namespace

// The read-ahead VFS of the check returns the very bytes the system's VFS does, whichever way the reads go, and
// never serves what it read before another connection changed the file.
TEST(SqlReadAheadVfs, ReadsWhatThePlainFileHoldsAndForgetsItBetweenTransactions)
{
    ASSERT_NE(sqlReadAheadVfsName(), nullptr);
    // With a rollback journal (the copy) and with a write-ahead log (the live database).
    for (const char *journal : {"PRAGMA journal_mode=DELETE", "PRAGMA journal_mode=WAL"}) {
    SCOPED_TRACE(journal);
    QTemporaryDir dir;
    const QByteArray file = QFile::encodeName(dir.filePath(QStringLiteral("cteni.sqlite")));
    sqlite3 *writer = nullptr;
    ASSERT_EQ(sqlite3_open(file.constData(), &writer), SQLITE_OK);
    sqlite3_exec(writer, journal, nullptr, nullptr, nullptr);
    sqlite3_exec(writer,
                 "CREATE TABLE t (ID INTEGER PRIMARY KEY, Name TEXT, Data BLOB); CREATE INDEX t_name ON t (Name);"
                 "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 3000) "
                 "INSERT INTO t SELECT i, 'Jméno ' || ((i * 7919) % 3000), randomblob(300 + (i * 37) % 5000) FROM n;",
                 nullptr, nullptr, nullptr);
    // The last query ends reading the start of the file (the header included), the first one of the next round
    // begins there: bytes kept from before the change would be served at once.
    const char *queries[] = {
        "SELECT ID, Name, hex(Data) FROM t WHERE ID <= 3 ORDER BY ID",
        "SELECT ID, Name, hex(Data) FROM t ORDER BY ID",
        "SELECT ID, Name FROM t ORDER BY Name, ID",
        "PRAGMA quick_check",
        "SELECT ID, Name, hex(Data) FROM t ORDER BY ID DESC",
    };
    sqlite3 *ahead = nullptr;
    ASSERT_EQ(sqlite3_open_v2(file.constData(), &ahead, SQLITE_OPEN_READONLY, sqlReadAheadVfsName()), SQLITE_OK);
    for (int round = 0; round < 3; ++round) {
        for (const char *sql : queries) {
            const QStringList expected = readRows(writer, sql);
            ASSERT_GT(expected.size(), 0) << sql;
            EXPECT_EQ(readRows(ahead, sql), expected) << sql << " round " << round;
        }
        // Another connection changes rows all over the file; the next reads must see them.
        sqlite3_exec(writer, "UPDATE t SET Data = randomblob(200 + (ID * 13) % 4000), Name = Name || '*' WHERE ID % 3 <> 2",
                     nullptr, nullptr, nullptr);
    }
    EXPECT_EQ(readRows(ahead, "PRAGMA quick_check"), QStringList{QStringLiteral("ok|")});
    sqlite3_close(ahead);
    sqlite3_close(writer);
    }
}

// What is written through the write-behind VFS (several transactions, rows inserted, changed and removed) is
// what a plain connection then finds in the file, checked by the engine.
TEST(SqlReadAheadVfs, WritesGatheredBehindReachTheFileWhole)
{
    ASSERT_NE(sqlWriteBehindVfsName(), nullptr);
    QTemporaryDir dir;
    const QByteArray file = QFile::encodeName(dir.filePath(QStringLiteral("zapis.sqlite")));
    sqlite3 *behind = nullptr;
    ASSERT_EQ(sqlite3_open_v2(file.constData(), &behind, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                              sqlWriteBehindVfsName()),
              SQLITE_OK);
    for (const char *sql : {
             "PRAGMA journal_mode=OFF",
             "CREATE TABLE t (ID INTEGER PRIMARY KEY, Name TEXT, Data BLOB); CREATE INDEX t_name ON t (Name)",
             "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 2500) "
             "INSERT INTO t SELECT i, 'Jméno ' || i, zeroblob(100 + (i * 37) % 3000) FROM n",
             "UPDATE t SET Data = randomblob(500), Name = Name || '*' WHERE ID % 4 = 0",
             "DELETE FROM t WHERE ID % 7 = 0",
         })
        ASSERT_EQ(sqlite3_exec(behind, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sql;
    const QStringList written = readRows(behind, "SELECT ID, Name, hex(Data) FROM t ORDER BY ID");
    ASSERT_EQ(sqlite3_close(behind), SQLITE_OK);
    EXPECT_EQ(written.size(), 2500 - 2500 / 7);
    EXPECT_EQ(copyColumn(QString::fromLocal8Bit(file), "PRAGMA quick_check"), QStringList{QStringLiteral("ok")});
    sqlite3 *plain = nullptr;
    ASSERT_EQ(sqlite3_open_v2(file.constData(), &plain, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    EXPECT_EQ(readRows(plain, "SELECT ID, Name, hex(Data) FROM t ORDER BY ID"), written);
    sqlite3_close(plain);
}
