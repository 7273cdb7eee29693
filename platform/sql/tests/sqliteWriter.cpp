// A second program on a shared SQLite file, for the sql tests: runs a number of write transactions that read
// the highest number of a table and insert the next one, and exits with the number of transactions that
// failed (each failure's message goes to stderr).
//
//   sql_sqlite_writer <database file> <transactions> <writer name>
#include "SqlConnection.h"

#include "koException.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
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
