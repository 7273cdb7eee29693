// A second program on a shared SQLite file, for the sql tests: runs a number of write transactions that read
// the highest number of a table and insert the next one, and exits with the number of transactions that
// failed (each failure's message goes to stderr).
//
//   sql_sqlite_writer <database file> <transactions> <writer name>
//
// With "durable" it writes until it is killed: transaction n inserts <rows> rows numbered n (Kdo "n/i"); after
// each commit it prints "committed n", and in the middle of every fifth transaction "inside n" and a pause of
// 200 ms, so that a test can kill it there.
//
//   sql_sqlite_writer <database file> durable <rows>
#include "SqlConnection.h"

#include "koException.h"

#include <QCoreApplication>
#include <QThread>

#include <cstdio>

namespace {

int writeUntilKilled(const QString &file, int rows)
{
    std::unique_ptr<SqlConnection> conn = SqlConnection::openSqlite(file);
    const QByteArray payload(500, 'x');
    for (int n = 1;; ++n) {
        conn->transactionStart();
        for (int i = 0; i < rows; ++i) {
            conn->exec(QStringLiteral("INSERT INTO sznCisla (Cislo, Kdo, Data) VALUES (?, ?, ?)"),
                       {n, QStringLiteral("%1/%2").arg(n).arg(i), payload});
            if (n % 5 == 0 && i == rows / 2) {
                std::printf("inside %d\n", n);
                std::fflush(stdout);
                QThread::msleep(200);
            }
        }
        conn->transactionCommit();
        std::printf("committed %d\n", n);
        std::fflush(stdout);
    }
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() == 4 && args[2] == QLatin1String("durable")) {
        try {
            return writeUntilKilled(args[1], args[3].toInt());
        } catch (const koException &e) {
            std::fprintf(stderr, "durable: %s\n", e.what());
            return 101;
        }
    }
    if (args.size() != 4) {
        std::fprintf(stderr, "usage: sql_sqlite_writer <database file> <transactions> <writer name>\n");
        return 100;
    }
    const int transactions = args[2].toInt();
    int failed = 0;
    try {
        std::unique_ptr<SqlConnection> conn = SqlConnection::openSqlite(args[1]);
        for (int i = 0; i < transactions; ++i) {
            try {
                conn->transactionStart();
                const int next = conn->selectValue(QStringLiteral("SELECT COALESCE(MAX(Cislo), 0) FROM sznCisla")).toInt() + 1;
                conn->exec(QStringLiteral("INSERT INTO sznCisla (Cislo, Kdo) VALUES (?, ?)"), {next, args[3]});
                conn->transactionCommit();
            } catch (const koException &e) {
                ++failed;
                std::fprintf(stderr, "%s: %s\n", qPrintable(args[3]), e.what());
                if (conn->transactionInProgress())
                    conn->transactionRollback();
            }
        }
    } catch (const koException &e) {
        std::fprintf(stderr, "%s: %s\n", qPrintable(args[3]), e.what());
        return 101;
    }
    return failed;
}
