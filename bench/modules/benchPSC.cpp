// Run by hand: build/bench/bench_psc.
//
// The install of the postal-codes module into a fresh SQLite database, with the import of the shipped lists
// (87 districts and 2,676 postal codes, one row at a time through the module's tables in one transaction),
// against libsqlite3 creating the same two tables and inserting the same rows with one prepared statement each
// in one transaction, with the database in the same journal mode.
#include <koModuleTestKit.h>

#include <koApplicationServices.h>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

namespace {

// Shared counter that gives each iteration of either benchmark its own database name or file, so
// no iteration reuses a database an earlier one filled.
int g_number = 0;

// Reads a CSV file and returns one list of fields for each line after the header, splitting on
// commas after trimming the line and dropping empty lines. A file that cannot be opened gives an
// empty list, and the baseline then inserts no rows.
QList<QStringList> shippedRows(const char *aPath)
{
    QFile file(QString::fromUtf8(aPath));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QList<QStringList> rows;
    const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // Starts at 1 to skip the header line.
    for (int i = 1; i < lines.size(); ++i)
        rows.append(lines[i].trimmed().split(QLatin1Char(',')));
    return rows;
}

void BM_PSCInstallWithImport(benchmark::State &aState)
{
    for (auto _ : aState) {
        // Building the kit and installing koProgress stay outside the timing; only the koPSC
        // install, import included, is measured.
        aState.PauseTiming();
        auto kit = std::make_unique<TkoModuleTestKit>(TestEngine::Sqlite, QStringLiteral("bpsc%1").arg(++g_number));
        if (!kit->ready() || !kit->manager().InstallModule(QStringLiteral("koProgress.so"))) {
            aState.SkipWithError("koProgress could not be installed");
            return;
        }
        aState.ResumeTiming();
        if (!kit->manager().InstallModule(QStringLiteral("koPSC.so"))) {
            aState.SkipWithError("koPSC could not be installed");
            return;
        }
        // Destroying the kit is paused too, so the time holds nothing but the install.
        aState.PauseTiming();
        kit.reset();
        aState.ResumeTiming();
    }
}
BENCHMARK(BM_PSCInstallWithImport)->Unit(benchmark::kMillisecond)->Iterations(5);

// The result code is ignored, so a failing statement goes unnoticed and the run carries on.
void exec(sqlite3 *aDb, const char *aSQL)
{
    sqlite3_exec(aDb, aSQL, nullptr, nullptr, nullptr);
}

void BM_SqliteSameRows(benchmark::State &aState)
{
    // Both lists are read once, before the loop, so reading the CSV files is never timed.
    const auto districts = shippedRows(KOLMAR_PSC_DATA "/districts.csv");
    const auto codes = shippedRows(KOLMAR_PSC_DATA "/postal-codes.csv");
    // Every iteration's file stays in this directory, which is removed when the benchmark returns.
    QTemporaryDir dir;
    for (auto _ : aState) {
        aState.PauseTiming();
        const QByteArray path = dir.filePath(QStringLiteral("b%1.sqlite").arg(++g_number)).toUtf8();
        aState.ResumeTiming();
        sqlite3 *db = nullptr;
        // Opening the file and creating the tables are timed, as creating its tables is part of
        // the module install.
        sqlite3_open(path.constData(), &db);
        exec(db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL;");
        exec(db, "BEGIN");
        exec(db, "CREATE TABLE pscsznokr (id INTEGER PRIMARY KEY AUTOINCREMENT, okres VARCHAR(70), krajid INTEGER)");
        exec(db, "CREATE TABLE pscsznpsc (id INTEGER PRIMARY KEY AUTOINCREMENT, psc VARCHAR(6), mesto VARCHAR(70), "
                 "okresid INTEGER, stat VARCHAR(100))");
        sqlite3_stmt *okr = nullptr;
        sqlite3_prepare_v2(db, "INSERT INTO pscsznokr (okres, krajid) VALUES (?, -1)", -1, &okr, nullptr);
        for (const QStringList &row : districts) {
            // Field 1 of a district row is its name; a short row gives an empty string through
            // value().
            const QByteArray name = row.value(1).toUtf8();
            // SQLITE_TRANSIENT makes SQLite copy the text, since the byte array is destroyed at
            // the end of each row.
            sqlite3_bind_text(okr, 1, name.constData(), int(name.size()), SQLITE_TRANSIENT);
            sqlite3_step(okr);
            // Resetting lets the same prepared statement run for the next row; each parameter is
            // bound again before the next step.
            sqlite3_reset(okr);
        }
        sqlite3_finalize(okr);
        sqlite3_stmt *psc = nullptr;
        sqlite3_prepare_v2(db, "INSERT INTO pscsznpsc (psc, mesto, okresid, stat) VALUES (?, ?, ?, '')", -1, &psc, nullptr);
        for (const QStringList &row : codes) {
            const QByteArray code = row.value(1).toUtf8();
            const QByteArray town = row.value(2).toUtf8();
            sqlite3_bind_text(psc, 1, code.constData(), int(code.size()), SQLITE_TRANSIENT);
            sqlite3_bind_text(psc, 2, town.constData(), int(town.size()), SQLITE_TRANSIENT);
            // Field 3 is the district id; toInt() yields 0 for a missing or non-numeric field.
            sqlite3_bind_int(psc, 3, row.value(3).toInt());
            sqlite3_step(psc);
            sqlite3_reset(psc);
        }
        sqlite3_finalize(psc);
        exec(db, "COMMIT");
        // The file is closed but kept in the temporary directory until the benchmark ends.
        sqlite3_close(db);
    }
}
BENCHMARK(BM_SqliteSameRows)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
