// koAdmin in script mode as a real process on a fresh embedded installation: a program folder of its own with
// the program, Kolmar.ini, the Modules folder and the script, set up by the set-up step.
#include <koDatabaseServer.h>
#include <koSetupArgs.h>
#include <koSetupRun.h>

#include <SqlConnection.h>

#include <QDir>
#include <QRegularExpression>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sqlite3.h>

namespace {

// The same password seeds the first administrator during set-up and is handed to koAdmin in
// runAdmin, so the two must stay equal.
const char AdminPassword[] = "tajne1";

class AdminScriptProcessTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        QDir folder(m_dir.path());
        ASSERT_TRUE(folder.mkpath(QStringLiteral("Modules")));
        ASSERT_TRUE(folder.mkpath(QStringLiteral("home")));
        const QString binDir = QStringLiteral(KOLMAR_BIN_DIR_PATH);
        m_binDir = binDir;
        // The program runs from the installation's folder; its libraries stay in the build's.
        ASSERT_TRUE(QFile::copy(QDir(binDir).filePath(QStringLiteral("koAdmin")), programFile()));
        QFile ini(folder.filePath(QStringLiteral("Kolmar.ini")));
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly | QIODevice::Text));
        // The Data and Internal aliases point inside the test's folder; installedRows and the
        // repair tests open those same paths directly.
        ini.write(QStringLiteral("[MAIN]\nUseRemoteServerEngine=0\nAliasData=%1\nAliasInternal=%2\n")
                      .arg(folder.filePath(QStringLiteral("Data")), folder.filePath(QStringLiteral("Internal")))
                      .toUtf8());
        ini.close();
        // A failing copy aborts SetUp through ASSERT_TRUE, so no test runs without its three
        // packages.
        for (const char *target : {"tstMain", "tstStandard", "tstExtender"})
            ASSERT_TRUE(addPackage(QString::fromLatin1(target)));

        // The password reaches set-up through the variable named in options.PasswordEnv and is
        // removed right after the run, so the child processes do not inherit it.
        qputenv("KOLMAR_SHELL_TEST_PASSWORD", AdminPassword);
        TkoSetup setup;
        setup.ProgramFolder = m_dir.path();
        QString errors;
        setup.OnError = [&errors](const QString &aText) { errors += aText + QLatin1Char('\n'); };
        TkoSetupOptions options;
        options.IniFileName = folder.filePath(QStringLiteral("Kolmar.ini"));
        options.PasswordEnv = QStringLiteral("KOLMAR_SHELL_TEST_PASSWORD");
        ASSERT_EQ(setup.Run(options), koSetupOk) << errors.toStdString();
        qunsetenv("KOLMAR_SHELL_TEST_PASSWORD");
    }

    QString programFile() const { return QDir(m_dir.path()).filePath(QStringLiteral("koAdmin")); }

    // Only the manager tests' module folder is searched; false when the source is missing or the
    // target already exists, as QFile::copy does not overwrite.
    bool addPackage(const QString &aTarget)
    {
        const QString file = aTarget + QStringLiteral(".so");
        const QString source = QDir(QStringLiteral(KOLMAR_MANAGER_TEST_MODULES)).filePath(file);
        return QFile::copy(source, QDir(m_dir.path()).filePath(QStringLiteral("Modules/") + file));
    }

    void writeScript(const QString &aName, const QByteArray &aContent)
    {
        QFile file(QDir(m_dir.path()).filePath(aName));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(aContent);
    }

    // Runs koAdmin with the script; its exit code (-1 when it crashed or hung), its log in m_log (what it wrote
    // to standard error and output), its standard error alone in m_stderr. aEnvironment adds variables.
    int runAdmin(const QString &aScript, const QMap<QString, QString> &aEnvironment = {})
    {
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // An inherited KOLMAR_SCRIPT_LOG would move the report out of m_log, so it is dropped and
        // only a test's aEnvironment can set it.
        env.remove(QStringLiteral("KOLMAR_SCRIPT_LOG"));
        // aEnvironment is applied before the fixed variables below, so those always win over an
        // entry of the same name.
        for (auto it = aEnvironment.constBegin(); it != aEnvironment.constEnd(); ++it)
            env.insert(it.key(), it.value());
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("LD_LIBRARY_PATH"), m_binDir);
        env.insert(QStringLiteral("KOLMAR_ADMIN_PASSWORD"), QString::fromLatin1(AdminPassword));
        // Only the plain password variable is given; a password file named in the runner's
        // environment is removed.
        env.remove(QStringLiteral("KOLMAR_ADMIN_PASSWORD_FILE"));
        // The user's data and settings stay inside the test's folder.
        const QString home = QDir(m_dir.path()).filePath(QStringLiteral("home"));
        env.insert(QStringLiteral("HOME"), home);
        env.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/data"));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/config"));
        process.setProcessEnvironment(env);
        process.setWorkingDirectory(m_dir.path());
        process.start(programFile(), {aScript});
        // Two minutes at most; a program still running then is killed and counted as -1.
        const bool finished = process.waitForFinished(120000);
        if (!finished)
            process.kill();
        m_stderr = QString::fromUtf8(process.readAllStandardError());
        // Standard error comes first, then standard output, so lines of the two streams are not
        // interleaved by time.
        m_log = m_stderr + QString::fromUtf8(process.readAllStandardOutput());
        // A kill, a crash or a timeout all give -1, distinct from the 0 and 1 the tests expect.
        if (!finished || process.exitStatus() != QProcess::NormalExit) {
            // A crash leaves its report in the user's data folder: it goes into the log, so a failure says where.
            QFile report(home + QStringLiteral("/data/Kolmar/bugreport.txt"));
            if (report.open(QIODevice::ReadOnly))
                m_log += QString::fromUtf8(report.readAll());
            return -1;
        }
        return process.exitCode();
    }

    // tblSznModulu as "ID/File" in install order.
    QStringList installedRows()
    {
        // A separate connection on the same folders reads what the child process wrote.
        TkoDatabaseServer server;
        server.AliasPathData = QDir(m_dir.path()).filePath(QStringLiteral("Data"));
        server.AliasPathSystem = QDir(m_dir.path()).filePath(QStringLiteral("Internal"));
        server.Connect();
        QStringList rows;
        // A single marker row instead of an empty list, so a connection problem never passes as
        // nothing installed.
        if (!server.IsConnected())
            return {QStringLiteral("<not connected>")};
        QSqlQuery query =
            server.Connection(true).select(QStringLiteral("SELECT ID, File FROM tblSznModulu ORDER BY AutoID"));
        while (query.next())
            rows << query.value(0).toString() + QLatin1Char('/') + query.value(1).toString();
        return rows;
    }

    QTemporaryDir m_dir;
    QString m_binDir;
    QString m_log;
    QString m_stderr;
};

const QStringList AllThree{QStringLiteral("tstMain/tstMain.so"), QStringLiteral("tstExtender/tstExtender.so"),
                           QStringLiteral("tstStandard/tstStandard.so")};

TEST_F(AdminScriptProcessTest, AScriptInstallingThePackagesEndsWithZeroAndRecordsThem)
{
    // CRLF line ends check that the script reader accepts them as well as plain newlines.
    writeScript(QStringLiteral("install.txt"), "INSTALL tstMain.so\r\nINSTALL tstExtender.so\r\nINSTALL tstStandard.so\r\n");
    EXPECT_EQ(runAdmin(QStringLiteral("install.txt")), 0) << m_log.toStdString();
    EXPECT_EQ(installedRows(), AllThree);
}

TEST_F(AdminScriptProcessTest, AMissingPackageEndsNonZeroWithTheReasonInTheLog)
{
    writeScript(QStringLiteral("missing.txt"), "INSTALL tstMain.so\nINSTALL chybi.so\n");
    // One missing package makes the whole script end with 1, yet the package on the line before it
    // stays installed.
    EXPECT_EQ(runAdmin(QStringLiteral("missing.txt")), 1) << m_log.toStdString();
    EXPECT_TRUE(m_log.contains(QStringLiteral("chybi.so"))) << m_log.toStdString();
    EXPECT_TRUE(m_log.contains(QStringLiteral("Nebyl nalezen soubor"))) << m_log.toStdString();
    EXPECT_EQ(installedRows(), QStringList{QStringLiteral("tstMain/tstMain.so")});
}

// With KOLMAR_SCRIPT_LOG the script's report is appended to that file and none of it reaches standard error, where
// Qt's own messages stay (here those of its plug-in loader, which QT_DEBUG_PLUGINS turns on): the file holds the
// Czech report only.
TEST_F(AdminScriptProcessTest, TheScriptLogGoesToTheFileNamedAndQtsOwnMessagesStayOnStandardError)
{
    writeScript(QStringLiteral("missing.txt"), "INSTALL tstMain.so\nINSTALL chybi.so\n");
    const QString logFile = QDir(m_dir.path()).filePath(QStringLiteral("install.log"));
    {
        // A line already in the file, worded like a finished report, proves the program appends
        // instead of truncating.
        QFile earlier(logFile);
        ASSERT_TRUE(earlier.open(QIODevice::WriteOnly));
        earlier.write("Skript dokončen, chybných příkazů: 0.\n");
    }
    // QT_DEBUG_PLUGINS makes Qt's plug-in loader print its own messages, so there is something on
    // standard error to keep apart from the report.
    EXPECT_EQ(runAdmin(QStringLiteral("missing.txt"),
                       {{QStringLiteral("KOLMAR_SCRIPT_LOG"), logFile}, {QStringLiteral("QT_DEBUG_PLUGINS"), QStringLiteral("1")}}),
              1)
        << m_log.toStdString();
    QFile file(logFile);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_GE(lines.size(), 5) << qPrintable(lines.join('\n'));
    EXPECT_EQ(lines.first(), QStringLiteral("Skript dokončen, chybných příkazů: 0.")) << "appended to what was there";
    // The commands, what failed, the steps of the program (the package being installed) and the result, in order.
    const QStringList expected{QStringLiteral("Skript, řádek 1: INSTALL tstMain.so"), QStringLiteral("Instalace modulu tstMain.so"),
                               QStringLiteral("Skript, řádek 2: INSTALL chybi.so"), QStringLiteral("Nebyl nalezen soubor"),
                               QStringLiteral("Skript dokončen, chybných příkazů: 1.")};
    // Starting at 1 skips the line written before the run; each expected text is searched from
    // where the previous one was found, so order is checked, and at reaching lines.size() means a
    // text is missing or came too early.
    qsizetype at = 1;
    for (const QString &line : expected) {
        while (at < lines.size() && !lines[at].contains(line))
            ++at;
        EXPECT_LT(at, lines.size()) << "missing or out of order: " << qPrintable(line) << "\n" << qPrintable(lines.join('\n'));
    }
    // No line of the file may carry Qt's logging category or the word plugin, which would mean
    // Qt's messages reached the report.
    for (const QString &line : lines)
        EXPECT_FALSE(line.contains(QLatin1String("qt.core")) || line.contains(QLatin1String("plugin"))) << qPrintable(line);
    // The factory loader category proves QT_DEBUG_PLUGINS took effect, so the checks on the file
    // above are not passing for want of Qt messages.
    EXPECT_TRUE(m_stderr.contains(QLatin1String("qt.core.plugin.factoryloader"))) << "Qt's messages stay on standard error";
    EXPECT_FALSE(m_stderr.contains(QStringLiteral("Skript"))) << m_stderr.toStdString();
    EXPECT_FALSE(m_stderr.contains(QStringLiteral("chybi.so"))) << m_stderr.toStdString();
}

// A log file that can't be written loses nothing: the report goes to standard error.
TEST_F(AdminScriptProcessTest, AScriptLogThatCannotBeWrittenFallsBackToStandardError)
{
    writeScript(QStringLiteral("install.txt"), "INSTALL tstMain.so\n");
    // The folder itself is given as the log file: a directory cannot be opened for appending,
    // which forces the fallback.
    EXPECT_EQ(runAdmin(QStringLiteral("install.txt"), {{QStringLiteral("KOLMAR_SCRIPT_LOG"), m_dir.path()}}), 0)
        << m_log.toStdString();
    EXPECT_TRUE(m_stderr.contains(QStringLiteral("Skript, řádek 1: INSTALL tstMain.so"))) << m_stderr.toStdString();
    EXPECT_TRUE(m_stderr.contains(QStringLiteral("Skript dokončen, chybných příkazů: 0."))) << m_stderr.toStdString();
}

TEST_F(AdminScriptProcessTest, AddModulesInstallToEndWithUninstallAllReinstallsInOrder)
{
    writeScript(QStringLiteral("install.txt"), "INSTALL tstMain.so\nINSTALL tstExtender.so\nINSTALL tstStandard.so\n");
    ASSERT_EQ(runAdmin(QStringLiteral("install.txt")), 0) << m_log.toStdString();
    // This script has no INSTALL line of its own, so the INSTALL tstStandard.so text checked in
    // the log comes from the program's run.
    writeScript(QStringLiteral("reinstall.txt"), "ADD MODULES INSTALL TO END\nUNINSTALL all\n");
    EXPECT_EQ(runAdmin(QStringLiteral("reinstall.txt")), 0) << m_log.toStdString();
    // After uninstalling all, the rows come back as the same three in the original order.
    EXPECT_EQ(installedRows(), AllThree);
    EXPECT_TRUE(m_log.contains(QStringLiteral("INSTALL tstStandard.so"))) << m_log.toStdString();
}

TEST_F(AdminScriptProcessTest, AScriptCannotLoadALibraryFromElsewhere)
{
    // The package lies beside the program, not in Modules: the name is reduced to Modules/tstClash.so, which
    // does not exist.
    ASSERT_TRUE(QFile::copy(QDir(QStringLiteral(KOLMAR_MANAGER_TEST_MODULES)).filePath(QStringLiteral("tstClash.so")),
                            QDir(m_dir.path()).filePath(QStringLiteral("tstClash.so"))));
    // The script names an absolute path to an existing file; the expected log text and the empty
    // table show the name is cut down to the Modules folder.
    writeScript(QStringLiteral("elsewhere.txt"),
                QStringLiteral("INSTALL %1\n").arg(QDir(m_dir.path()).filePath(QStringLiteral("tstClash.so"))).toUtf8());
    EXPECT_EQ(runAdmin(QStringLiteral("elsewhere.txt")), 1) << m_log.toStdString();
    EXPECT_TRUE(m_log.contains(QStringLiteral("zkrácen na „tstClash.so“ ve složce Modules"))) << m_log.toStdString();
    EXPECT_TRUE(installedRows().isEmpty());
}

// A collation of the test's own, which the program does not know.
int reversedCompare(void *, int aLeftSize, const void *aLeft, int aRightSize, const void *aRight)
{
    // The bytes are compared as they are and the sign is flipped, giving descending order; SQLite
    // needs only a consistent negative, zero or positive result.
    return -QByteArray::fromRawData(static_cast<const char *>(aLeft), aLeftSize)
                .compare(QByteArray::fromRawData(static_cast<const char *>(aRight), aRightSize));
}

TEST_F(AdminScriptProcessTest, RepairDataEndsWithZeroAndWithOneOnAFailingTableWithoutWaiting)
{
    writeScript(QStringLiteral("install.txt"), "INSTALL tstMain.so\n");
    ASSERT_EQ(runAdmin(QStringLiteral("install.txt")), 0) << m_log.toStdString();
    writeScript(QStringLiteral("repair.txt"), "REPAIR DATA\n");
    // A repair on undamaged data must end with 0 before the damaged case is tried.
    EXPECT_EQ(runAdmin(QStringLiteral("repair.txt")), 0) << m_log.toStdString();

    // A table whose index needs a collation the program lacks: checking and reindexing it fail.
    const QString dataFile = TkoDatabaseServer::EmbeddedFileName(QDir(m_dir.path()).filePath(QStringLiteral("Data")),
                                                                 QStringLiteral("Kolmar - Data"));
    sqlite3 *db = nullptr;
    // The file is opened directly with SQLite, outside the program, so the collation can be
    // registered on this connection alone.
    ASSERT_EQ(sqlite3_open_v2(QFile::encodeName(dataFile).constData(), &db, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    // Registered only here: the index can be built now, but any other connection, the program's
    // included, lacks tst_obracene.
    sqlite3_create_collation(db, "tst_obracene", SQLITE_UTF8, nullptr, reversedCompare);
    EXPECT_EQ(sqlite3_exec(db,
                           "CREATE TABLE tblVadna (ID INTEGER, Jmeno TEXT);"
                           "INSERT INTO tblVadna VALUES (1, 'a'), (2, 'b');"
                           "CREATE INDEX tblVadna_idxJmeno ON tblVadna (Jmeno COLLATE tst_obracene);",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);
    // A window waiting for a person would keep the program from ending: runAdmin gives up on it (-1).
    EXPECT_EQ(runAdmin(QStringLiteral("repair.txt")), 1) << m_log.toStdString();
    EXPECT_TRUE(m_log.contains(QStringLiteral("tblVadna"))) << m_log.toStdString();
    EXPECT_TRUE(m_log.contains(QStringLiteral("údržba dat skončila s chybou"))) << m_log.toStdString();
}

// REPAIR DATA on a table whose first leaf page was zeroed. With an index that tells the lost rows, the table
// is rebuilt, the rows of the page are kept with their names in tblPoskozena_Failed, the file is packed and the
// script ends with 0. Without one, the lost rows can't be counted: the table fails by name, nothing is packed
// (the free pages stay) and the script ends with 1. Either way the damaged file is copied aside first.
TEST_F(AdminScriptProcessTest, RepairDataOnRealPageDamageRecoversOrFailsByNameWithoutPacking)
{
    writeScript(QStringLiteral("install.txt"), "INSTALL tstMain.so\n");
    ASSERT_EQ(runAdmin(QStringLiteral("install.txt")), 0) << m_log.toStdString();
    writeScript(QStringLiteral("repair.txt"), "REPAIR DATA\n");
    const QString dataFile = TkoDatabaseServer::EmbeddedFileName(QDir(m_dir.path()).filePath(QStringLiteral("Data")),
                                                                 QStringLiteral("Kolmar - Data"));
    // folder and asidePattern find the copies of the damaged file that the repair sets aside next
    // to it.
    const QDir folder = QFileInfo(dataFile).dir();
    const QString asidePattern = QFileInfo(dataFile).fileName() + QStringLiteral(".poskozena-*");
    // Counts the file's free pages, or -1 when it cannot be opened or queried; a packed file has
    // none.
    const auto freePages = [&dataFile] {
        sqlite3 *db = nullptr;
        int pages = -1;
        if (sqlite3_open_v2(QFile::encodeName(dataFile).constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
            sqlite3_stmt *st = nullptr;
            if (sqlite3_prepare_v2(db, "PRAGMA freelist_count", -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
                pages = sqlite3_column_int(st, 0);
            sqlite3_finalize(st);
        }
        sqlite3_close(db);
        return pages;
    };
    // The indexed pass runs first; its tblPoskozena and tblPoskozena_Failed are dropped at the
    // start of the next pass, so each pass starts from the same tables.
    for (const bool indexed : {true, false}) {
        SCOPED_TRACE(indexed ? "indexed" : "without an index");
        sqlite3 *db = nullptr;
        ASSERT_EQ(sqlite3_open_v2(QFile::encodeName(dataFile).constData(), &db, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
        // 200 rows with 300-byte blobs fill several pages, so the table's root becomes an interior
        // page; tblVypln's fifty 4000-byte blobs are written and then dropped only to leave free
        // pages, which packing would remove.
        QByteArray sql = "DROP TABLE IF EXISTS tblPoskozena; DROP TABLE IF EXISTS tblPoskozena_Failed;"
                         "CREATE TABLE tblPoskozena (ID INTEGER PRIMARY KEY AUTOINCREMENT, Jmeno TEXT, Popis BLOB);"
                         "CREATE TABLE tblVypln (Data BLOB);"
                         "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 200) "
                         "INSERT INTO tblPoskozena (Jmeno, Popis) SELECT 'Jméno ' || i, zeroblob(300) FROM n;"
                         "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 50) "
                         "INSERT INTO tblVypln SELECT zeroblob(4000) FROM n; DROP TABLE tblVypln;";
        // Only in the first pass: this index is a separate b-tree and still holds the names of the
        // rows lost with the page.
        if (indexed)
            sql += "CREATE INDEX tblPoskozena_idxJmeno ON tblPoskozena (Jmeno);";
        ASSERT_EQ(sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
        sqlite3_stmt *st = nullptr;
        ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT rootpage FROM sqlite_master WHERE name = 'tblPoskozena'", -1, &st, nullptr), SQLITE_OK);
        ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
        const int root = sqlite3_column_int(st, 0);
        sqlite3_finalize(st);
        // TRUNCATE copies the write-ahead log into the main file and empties it, so the bytes
        // edited below are the current pages and no log content covers them.
        ASSERT_EQ(sqlite3_exec(db, "PRAGMA wal_checkpoint(TRUNCATE)", nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(db);
        // The code takes pages as 4096 bytes; the size check below at least requires the file to
        // be a whole number of such pages.
        const int pageSize = 4096;
        int leafRows = 0;
        {
            QFile f(dataFile);
            ASSERT_TRUE(f.open(QIODevice::ReadWrite));
            ASSERT_EQ(f.size() % pageSize, 0);
            // Pages are numbered from 1, so page n starts at byte (n - 1) * 4096; root 3 would
            // start at 8192.
            f.seek(qint64(root - 1) * pageSize);
            const QByteArray rootPage = f.read(pageSize);
            // In SQLite's file format a first header byte of 5 marks an interior table page.
            ASSERT_EQ(rootPage[0], char(5)) << "an interior root";
            // Reads n bytes at pos as a big-endian number, as SQLite stores them; bytes 0x01 0x02
            // give 258.
            const auto be = [](const QByteArray &b, int pos, int n) {
                quint32 v = 0;
                for (int i = 0; i < n; ++i)
                    v = (v << 8) | uchar(b[pos + i]);
                return v;
            };
            // An interior page header is 12 bytes, so the first cell pointer sits at offset 12;
            // the cell it points to begins with the 4-byte left child page, the table's first
            // leaf.
            const quint32 leaf = be(rootPage, int(be(rootPage, 12, 2)), 4);
            f.seek(qint64(leaf - 1) * pageSize);
            // Bytes 3 and 4 of a leaf's header hold its cell count, one cell per row, so leafRows
            // is the number of rows the zeroing destroys.
            leafRows = int(be(f.read(pageSize), 3, 2));
            f.seek(qint64(leaf - 1) * pageSize);
            f.write(QByteArray(pageSize, '\0'));
        }
        const int freeBefore = freePages();
        ASSERT_GT(freeBefore, 0);
        // Copies left by an earlier pass are removed so the check after the run counts only this
        // run's.
        for (const QString &old : folder.entryList({asidePattern}))
            QFile::remove(folder.filePath(old));

        const int code = runAdmin(QStringLiteral("repair.txt"));
        // Only names ending in a digit are counted, so other files matching the pattern but ending
        // otherwise are left out.
        EXPECT_EQ(folder.entryList({asidePattern}).filter(QRegularExpression(QStringLiteral("\\d$"))).size(), 1)
            << "the damaged file is copied aside";
        if (indexed) {
            EXPECT_EQ(code, 0) << m_log.toStdString();
            EXPECT_TRUE(m_log.contains(QStringLiteral("tblPoskozena_Failed"))) << m_log.toStdString();
            EXPECT_EQ(freePages(), 0) << "packed";
            ASSERT_EQ(sqlite3_open_v2(QFile::encodeName(dataFile).constData(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
            const auto count = [db](const char *query) {
                sqlite3_stmt *q = nullptr;
                int n = -1;
                if (sqlite3_prepare_v2(db, query, -1, &q, nullptr) == SQLITE_OK && sqlite3_step(q) == SQLITE_ROW)
                    n = sqlite3_column_int(q, 0);
                sqlite3_finalize(q);
                return n;
            };
            // Every row outside the zeroed leaf survives; if leafRows were 15, 185 would stay.
            EXPECT_EQ(count("SELECT COUNT(*) FROM tblPoskozena"), 200 - leafRows);
            // Each lost row is kept with its ID and the name it was inserted with, 'Jméno '
            // followed by that ID.
            EXPECT_EQ(count("SELECT COUNT(*) FROM tblPoskozena_Failed WHERE Jmeno = 'Jméno ' || ID"), leafRows);
            sqlite3_close(db);
        } else {
            EXPECT_EQ(code, 1) << m_log.toStdString();
            EXPECT_TRUE(m_log.contains(QStringLiteral("tblPoskozena"))) << m_log.toStdString();
            EXPECT_EQ(freePages(), freeBefore) << "nothing is packed after a table failed";
        }
    }
}

} // namespace
