// The test databases fail loudly: when the private PostgreSQL cluster can't start, the PostgreSQL half of the
// database tests fails with the cluster's reason; only KOLMAR_SKIP_PG=1 turns it into skipped tests. The tests
// run in a second process of this program whose temporary folder is a file, so that its cluster can't start.
#include <koTestMain.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

namespace {

struct ChildRun
{
    int ExitCode = -1;
    QString Output;
};

// Runs PostgreSQL tests of the login fixture (test databases) and of the module manager (a module test kit) in
// a second process of this program, with a temporary folder the cluster can't use: a file.
ChildRun RunPostgresTestsWithoutACluster(bool aSkipRequested)
{
    const QString notAFolder = QDir(koTestFolder()).filePath(QStringLiteral("not-a-folder"));
    QFile file(notAFolder);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("TMPDIR"), notAFolder);
    if (aSkipRequested)
        env.insert(QStringLiteral("KOLMAR_SKIP_PG"), QStringLiteral("1"));
    else
        env.remove(QStringLiteral("KOLMAR_SKIP_PG"));
    QProcess child;
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=*/LoginTest.TheSystemTablesAndTheFirstAdministratorAreCreatedAtSetUp/"
                                "Postgres:*/ManagerLoadTest.PackagesLoadInInstallOrderNotInTheOrderOfIDOrFile/Postgres")});
    ChildRun run;
    if (!child.waitForFinished(120000)) {
        child.kill();
        child.waitForFinished();
    }
    run.Output = QString::fromLocal8Bit(child.readAll());
    run.ExitCode = child.exitStatus() == QProcess::NormalExit ? child.exitCode() : -1;
    return run;
}

} // namespace

TEST(TestDatabases, AClusterThatCannotStartFailsThePostgresTestsWithItsReason)
{
    const ChildRun run = RunPostgresTestsWithoutACluster(false);
    EXPECT_EQ(run.ExitCode, 1) << run.Output.toStdString();
    EXPECT_TRUE(run.Output.contains(QStringLiteral("[  FAILED  ] 2 tests"))) << run.Output.toStdString();
    EXPECT_FALSE(run.Output.contains(QStringLiteral("[  SKIPPED ]"))) << run.Output.toStdString();
    EXPECT_TRUE(run.Output.contains(QStringLiteral("The private PostgreSQL cluster could not be started")))
        << run.Output.toStdString();
    EXPECT_TRUE(run.Output.contains(QStringLiteral("not-a-folder"))) << "the reason names the folder\n"
                                                                      << run.Output.toStdString();
}

TEST(TestDatabases, OnlyKolmarSkipPgMakesThePostgresTestsSkip)
{
    const ChildRun run = RunPostgresTestsWithoutACluster(true);
    EXPECT_EQ(run.ExitCode, 0) << run.Output.toStdString();
    EXPECT_TRUE(run.Output.contains(QStringLiteral("[  SKIPPED ] 2 tests"))) << run.Output.toStdString();
    EXPECT_TRUE(run.Output.contains(QStringLiteral("KOLMAR_SKIP_PG=1"))) << run.Output.toStdString();
}
