// Two programs generating on-screen variations on one SQLite file at once (koAdmin beside koKlient, or two
// workstations sharing an embedded database): the second waits for the first's transaction instead of
// failing, so no call fails and every variation is whole.
//
// The second program is this test binary started again to run only GenerateTwoProcesses.DISABLED_Worker,
// with the database file and the chapter in its environment.
#include <koConnectionServices.h>
#include <koSqlRecordSink.h>
#include <koVyukaCompConst.h>
#include <koVyukaGenerateBank.h>
#include <koVyukaGenerateSql.h>
#include <koVyukaTestDb.h>

#include <QCoreApplication>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include <iostream>
#include <string>

namespace {

constexpr int kVariations = 40; // per program
constexpr int kQuestions = 5;    // per variation
// A pause after each call, as between two clicks. Without one a program that generates without pause
// starves the other: SQLite hands the write lock to whoever asks first after a commit, and the waiting
// program only looks again after a sleep of up to 100 ms.
constexpr int kPauseMs = 20;
constexpr char kWorkerDb[] = "KOLMAR_GENERATE_WORKER_DB";
constexpr char kWorkerItem[] = "KOLMAR_GENERATE_WORKER_ITEM";

struct Outcome
{
    int failed = 0;
    int32_t first = 0; // the first and last sznGVItems.ID made
    int32_t last = 0;
};

// Generates kVariations on-screen variations of the chapter on its own connection to the file, pausing after
// each.
Outcome generateOnScreen(const QString &aFile, int32_t aItemID)
{
    std::unique_ptr<SqlConnection> conn = SqlConnection::openSqlite(aFile);
    TkoSqlRecordSink sink(*conn);
    TkoConnectionServices services(*conn);
    TkoVariationsGenerator generator;
    koWireGenerator(generator, *conn, sink);
    Outcome outcome;
    for (int i = 0; i < kVariations; ++i) {
        const int32_t id = generator.GenerateVMItemVariation(aItemID, false);
        QThread::msleep(kPauseMs);
        if (id == CONST_GENERATE_Chyba) {
            ++outcome.failed;
            continue;
        }
        if (outcome.first == 0)
            outcome.first = id;
        outcome.last = id;
    }
    return outcome;
}

// A test chapter drawing kQuestions choice questions from a unit of 20.
int32_t fill(SqlConnection &aConn)
{
    TkoSqlRecordSink sink(aConn);
    TkoVyukaBank bank(sink);
    aConn.transactionStart();
    const int32_t unit = bank.TemCelek();
    bank.Otazky(unit, otKlas, 20, 4);
    const int32_t item = bank.Kapitola(bank.Material(), CONST_VMITEM_TYP_Test);
    TkoVyukaBank::TstRule rule;
    rule.TemCelekID = unit;
    rule.Pocty = {kQuestions, 0, 0, 0, 0};
    bank.PravidloTst(item, rule);
    aConn.transactionCommit();
    return item;
}

} // namespace

// The second program. It reports "ready", waits for a line on its input, so that both programs start
// generating together, and reports its failed calls and the IDs it made.
TEST(GenerateTwoProcesses, DISABLED_Worker)
{
    const QString file = qEnvironmentVariable(kWorkerDb);
    const int32_t item = qEnvironmentVariableIntValue(kWorkerItem);
    if (file.isEmpty())
        GTEST_SKIP() << "run only by TwoProgramsGeneratingOnOneSqliteFileAtOnceNeverFail";
    std::cout << "worker ready" << std::endl;
    std::string go;
    std::getline(std::cin, go);
    const Outcome outcome = generateOnScreen(file, item);
    std::cout << "worker failed " << outcome.failed << " first " << outcome.first << " last " << outcome.last
              << std::endl;
}

TEST(GenerateTwoProcesses, TwoProgramsGeneratingOnOneSqliteFileAtOnceNeverFail)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QString file;
    int32_t item = 0;
    {
        std::unique_ptr<SqlConnection> conn = koVyukaOpenSqliteDb(dir.path());
        file = conn->databaseName();
        item = fill(*conn);
    }

    QProcess worker;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(kWorkerDb), file);
    env.insert(QString::fromLatin1(kWorkerItem), QString::number(item));
    worker.setProcessEnvironment(env);
    worker.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    worker.start(QCoreApplication::applicationFilePath(),
                 {QStringLiteral("--gtest_filter=GenerateTwoProcesses.DISABLED_Worker"),
                  QStringLiteral("--gtest_also_run_disabled_tests")});
    ASSERT_TRUE(worker.waitForStarted(10000));
    QByteArray output;
    while (!output.contains("worker ready") && worker.waitForReadyRead(30000))
        output += worker.readAllStandardOutput();
    ASSERT_TRUE(output.contains("worker ready")) << output.toStdString();
    worker.write("go\n");
    worker.waitForBytesWritten(10000);

    const Outcome here = generateOnScreen(file, item);
    if (!worker.waitForFinished(120000))
        worker.kill();
    output += worker.readAllStandardOutput();

    EXPECT_EQ(worker.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(worker.exitCode(), 0) << output.toStdString();
    const QRegularExpressionMatch reported =
        QRegularExpression(QStringLiteral("worker failed (\\d+) first (\\d+) last (\\d+)")).match(QString::fromUtf8(output));
    ASSERT_TRUE(reported.hasMatch()) << output.toStdString();
    EXPECT_EQ(here.failed, 0);
    EXPECT_EQ(reported.captured(1).toInt(), 0);
    // The two really ran at once: each made variations while the other was still making its own.
    const int32_t workerFirst = reported.captured(2).toInt();
    const int32_t workerLast = reported.captured(3).toInt();
    EXPECT_LT(workerFirst, here.last);
    EXPECT_LT(here.first, workerLast);

    // Every variation is whole: none lost a question to a failed write.
    std::unique_ptr<SqlConnection> conn = SqlConnection::openSqlite(file);
    EXPECT_EQ(conn->recordCount(QStringLiteral("sznGVItems")), 2 * kVariations);
    EXPECT_EQ(conn->selectValue(QStringLiteral("SELECT COUNT(*) FROM sznGVItems WHERE Pocet <> ?"), {kQuestions}).toInt(), 0);
    EXPECT_EQ(conn->recordCount(QStringLiteral("sznGVZad")), 2 * kVariations * kQuestions);
}
