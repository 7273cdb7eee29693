// Run by hand: build/bench/bench_archive_merge. Set KOLMAR_SKIP_PG=1 to measure SQLite only, and
// KOLMAR_BENCH_MERGE_UNITS to another number of units (20,000 by default).
//
// The merge of a thematic-unit archive into an empty database: 20,000 units (a tree 15 levels deep), each with
// an open question and a choice question with two answers, imported as new (Merge), against the same rows
// inserted by bare SQL through libsqlite3 or libpq, one transaction per unit as the merge commits them
// (MergeBareInserts). Goal: at most 2x the bare inserts.
//
// Measured on the shared 8-core build machine (Release, load average about 17, one run each; commits synced as
// the system syncs them, so the disk's sync dominates on SQLite):
// - SQLite:     Merge 105.2 s (22.6 s CPU), MergeBareInserts 74.3 s (11.6 s CPU): 1.42x.
//               The merge as it was before the GUID indexes and the lean per-unit statements, same machine a few
//               minutes later: 111.8 s (47.8 s CPU).
// - PostgreSQL: Merge 20.4 s (8.5 s CPU), MergeBareInserts 24.8 s (9.0 s CPU): 0.82x.
#include <koApplicationServices.h>
#include <koDataField.h>
#include <koDataSet.h>
#include <koDatabaseServer.h>
#include <koModuleTestKit.h>
#include <koVyukaArchive.h>
#include <PgCluster.h>

#include <benchmark/benchmark.h>
#include <libpq-fe.h>
#include <sqlite3.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QUuid>

#include <memory>

namespace {

// qEnvironmentVariableIntValue returns 0 when the variable is unset or not a number, so that case,
// like zero or a negative value, falls back to 20,000.
int unitCount()
{
    const int units = qEnvironmentVariableIntValue("KOLMAR_BENCH_MERGE_UNITS");
    return units > 0 ? units : 20000;
}

// Tables written, in the order of a unit's rows.
const QStringList kTables{QStringLiteral("sznTemCelky"), QStringLiteral("sznPriklady"), QStringLiteral("sznOtazky"),
                          QStringLiteral("sznOdpKlas")};

// For example, a fresh GUID looks like "{6F9619FF-8B86-D011-B42D-00C04FC964FF}", in braces and
// upper case.
QString newGuid()
{
    return QUuid::createUuid().toString(QUuid::WithBraces).toUpper();
}

// The values follow the order of the table's archive fields. A field missing from the map becomes
// an invalid, null QVariant, and map keys that are not fields are dropped.
QVariantList valuesOf(const QString &aTable, const QVariantMap &aValues)
{
    QVariantList values;
    for (const QString &field : TkoVyukaArchiveContent::Fields(aTable))
        values << aValues.value(field);
    return values;
}

// The archive content: unit i's parent is unit i / 2, every parent before its children.
TkoVyukaArchiveContent makeContent(int aUnits)
{
    // Units form a heap-shaped tree. Unit 1 is the root with owner -1, units 2 and 3 hang under 1,
    // and units 4 to 7 hang under 2 and 3. Since 2^14 = 16384 ≤ 20000 < 2^15, 20,000 units give 15
    // levels.
    TkoVyukaArchiveContent content;
    // A fixed timestamp keeps the rows identical from run to run, apart from their GUIDs.
    const QDateTime changed(QDate(2026, 3, 4), QTime(5, 6, 7));
    const QByteArray text = QByteArray("{\\rtf1\\ansi Zad\\'e1n\\'ed ot\\'e1zky s trochou textu.}");
    for (int i = 1; i <= aUnits; ++i) {
        // Each row is {archive id, owner id, values}. Only the root gets owner -1, which is never
        // an archive id.
        content.tables[kTables[0]] << TkoVyukaArchiveRow{
            i, i == 1 ? -1 : i / 2,
            valuesOf(kTables[0], {{"AutorName", QStringLiteral("Učitel")}, {"BodovaniOtazek", 0}, {"BodyOdpChyba", 0},
                                  {"BodyOdpSpravne", 1}, {"Nazev", QStringLiteral("Celek %1").arg(i)},
                                  {"DPProStudenty", QByteArray()}, {"DPProUcitele", QByteArray()}, {"DPZapis", QByteArray()},
                                  {"Public", false}, {"UcebniText", text}, {"BodyPriklad", 1}, {"UcebniTextIsEmpty", false},
                                  {"DPProStudentyIsEmpty", true}, {"DPProUciteleIsEmpty", true}, {"DPZapisIsEmpty", true},
                                  {"DatumPosledniZmeny", changed}, {"CreatedByUserID", -1}, {"GUID", newGuid()},
                                  {"PocetOtevrenychOtazek", 1}, {"PocetTestovychOtazek", 1}, {"PocetFiles", 0},
                                  {"DefaultFontName", QStringLiteral("Tahoma")}, {"DefaultFontSize", 10}})};
        // The open question and the choice question both take the unit's own number as their id
        // and the unit as their owner.
        content.tables[kTables[1]] << TkoVyukaArchiveRow{
            i, i,
            valuesOf(kTables[1], {{"GUID", newGuid()}, {"DatumPosledniZmeny", changed}, {"Navod", text}, {"Reseni", text},
                                  {"Zadani", text}, {"CustID", i}, {"Vysledek", text}})};
        content.tables[kTables[2]] << TkoVyukaArchiveRow{
            i, i, valuesOf(kTables[2], {{"GUID", newGuid()}, {"DatumPosledniZmeny", changed}, {"TypOtazky", 0}, {"Zadani", text}})};
        // Unit i owns answers 2i-1 and 2i, for example 5 and 6 for unit 3, and only the first of
        // them is correct. The bare inserts index answers as 2u and 2u+1 from this layout.
        for (int a = 0; a < 2; ++a)
            content.tables[kTables[3]] << TkoVyukaArchiveRow{2 * i - 1 + a, i,
                                                             valuesOf(kTables[3], {{"Odpoved", text}, {"Spravna", a == 0}})};
    }
    return content;
}

// Holds the state for one engine: the kit's databases, the direct handle for the bare inserts (db
// for SQLite, pg for PostgreSQL, the other stays null), and the archive built once.
struct Setup
{
    std::unique_ptr<TkoModuleTestKit> kit;
    TestEngine engine = TestEngine::Sqlite;
    sqlite3 *db = nullptr;
    PGconn *pg = nullptr;
    TkoVyukaArchiveContent content;
};

// One setup is shared by consecutive benchmarks on the same engine and is replaced when the engine
// changes.
std::unique_ptr<Setup> g_setup;
// Each new kit gets a distinct prefix, such as bam1 and then bam2, so a second setup never reuses
// the first one's databases.
int g_number = 0;

// The direct handles are closed before the kit is released, so they do not outlive the databases
// the kit tears down.
void closeSetup()
{
    if (!g_setup)
        return;
    if (g_setup->db)
        sqlite3_close(g_setup->db);
    if (g_setup->pg)
        PQfinish(g_setup->pg);
    g_setup.reset();
}

// Runs as a Qt post routine at exit, so the PostgreSQL cluster is shut down after the last setup
// is closed.
void closeAll()
{
    closeSetup();
    PgCluster::shutdown();
}

Setup *setup(benchmark::State &aState, TestEngine aEngine)
{
    // The skip happens before any PostgreSQL setup is attempted.
    if (aEngine == TestEngine::Postgres && qEnvironmentVariableIsSet("KOLMAR_SKIP_PG")) {
        aState.SkipWithError("KOLMAR_SKIP_PG");
        return nullptr;
    }
    // The registrations run SQLite twice and then PostgreSQL twice, so only two setups are built.
    if (g_setup && g_setup->engine == aEngine)
        return g_setup.get();
    // The comma expression registers closeAll once, on the first call that builds a setup.
    static const bool closedOnExit = (qAddPostRoutine(closeAll), true);
    Q_UNUSED(closedOnExit);
    // The previous engine's setup is closed before the new one is built.
    closeSetup();
    auto s = std::make_unique<Setup>();
    s->engine = aEngine;
    s->kit = std::make_unique<TkoModuleTestKit>(aEngine, QStringLiteral("bam%1").arg(++g_number));
    const QStringList packages{QStringLiteral("koValueStore.so"), QStringLiteral("koProgress.so"), QStringLiteral("koVyuka.so")};
    // installPackages returns an empty string on success and the reason otherwise.
    if (const QString why = s->kit->installPackages(packages); !why.isEmpty()) {
        aState.SkipWithError(qPrintable(why));
        return nullptr;
    }
    // Built once per setup, so both benchmarks on an engine merge exactly the same rows and GUIDs.
    s->content = makeContent(unitCount());
    TkoDatabaseServer &server = s->kit->server();
    if (aEngine == TestEngine::Sqlite) {
        // The bare inserts open the same embedded file that the server uses.
        sqlite3_open_v2(qPrintable(TkoDatabaseServer::EmbeddedFileName(server.AliasPathData, server.AliasNameData)), &s->db,
                        SQLITE_OPEN_READWRITE, nullptr);
        // Waits up to 5000 ms for locks that the server's own connection may hold, instead of
        // failing at once with SQLITE_BUSY.
        sqlite3_busy_timeout(s->db, 5000);
        // As the system's connection commits: write-ahead log, each commit synced.
        sqlite3_exec(s->db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL", nullptr, nullptr, nullptr);
    } else {
        PgCluster &pg = PgCluster::instance();
        // Connects through the cluster's socket directory to the kit's data database.
        const QByteArray info = QStringLiteral("host=%1 port=%2 dbname=%3 user=%4")
                                    .arg(pg.socketDir())
                                    .arg(pg.port())
                                    .arg(server.AliasNameData, pg.userName())
                                    .toUtf8();
        s->pg = PQconnectdb(info.constData());
        if (PQstatus(s->pg) != CONNECTION_OK) {
            aState.SkipWithError(PQerrorMessage(s->pg));
            PQfinish(s->pg);
            s->pg = nullptr;
            return nullptr;
        }
    }
    g_setup = std::move(s);
    return g_setup.get();
}

// Every iteration starts from empty tables. The callers run this with timing paused.
void clearTables()
{
    for (const QString &table : kTables)
        koAppServices->QueryExec(nullptr, QStringLiteral("DELETE FROM %1").arg(table));
}

// The columns of a table's INSERT: its owner field and the copied fields (the merge sets the same ones).
QStringList insertColumns(const QString &aTable)
{
    // The owner column comes first, so the bare inserts bind the owner at position 1 and the
    // fields from 2 onward.
    QStringList names{TkoVyukaArchiveContent::OwnerField(aTable)};
    names << TkoVyukaArchiveContent::Fields(aTable);
    return names;
}

// For three columns PostgreSQL gets "$1, $2, $3" with RETURNING id to read the new key, while
// SQLite gets "?, ?, ?" and reads sqlite3_last_insert_rowid instead.
QString insertSql(const QString &aTable, bool aPostgres)
{
    QStringList marks;
    const QStringList names = insertColumns(aTable);
    for (int i = 0; i < names.size(); ++i)
        marks << (aPostgres ? QStringLiteral("$%1").arg(i + 1) : QStringLiteral("?"));
    return QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)%4")
        .arg(aTable, names.join(QStringLiteral(", ")), marks.join(QStringLiteral(", ")),
             aPostgres ? QStringLiteral(" RETURNING id") : QString());
}

QString storedDate(const QVariant &aValue)
{
    // For example, the fixed change date is stored as "2026-03-04 05:06:07.000".
    return aValue.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
}

// --- bare inserts through libsqlite3 ---

void bindSqlite(sqlite3_stmt *aStmt, int aIndex, const QVariant &aValue, QList<QByteArray> &aKeep)
{
    // Null values bind as NULL whatever their type.
    if (aValue.isNull()) {
        sqlite3_bind_null(aStmt, aIndex);
        return;
    }
    switch (aValue.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Bool:
        // Booleans are bound as integers, true as 1 and false as 0.
        sqlite3_bind_int64(aStmt, aIndex, aValue.toLongLong());
        return;
    case QMetaType::QByteArray:
        // SQLITE_STATIC does not copy the bytes, so aKeep must hold them until sqlite3_step has
        // run.
        aKeep << aValue.toByteArray();
        sqlite3_bind_blob(aStmt, aIndex, aKeep.last().constData(), int(aKeep.last().size()), SQLITE_STATIC);
        return;
    case QMetaType::QDateTime:
        aKeep << storedDate(aValue).toUtf8();
        // Dates fall through to the text binding as formatted strings.
        break;
    default:
        aKeep << aValue.toString().toUtf8();
        break;
    }
    sqlite3_bind_text(aStmt, aIndex, aKeep.last().constData(), int(aKeep.last().size()), SQLITE_STATIC);
}

void bareSqlite(Setup &aSetup)
{
    // One statement is prepared per table and reused for every row, rebound each time.
    QHash<QString, sqlite3_stmt *> statements;
    for (const QString &table : kTables) {
        sqlite3_stmt *stmt = nullptr;
        sqlite3_prepare_v2(aSetup.db, insertSql(table, false).toUtf8().constData(), -1, &stmt, nullptr);
        statements.insert(table, stmt);
    }
    const auto insert = [&](const QString &aTable, qint64 aOwner, const QVariantList &aValues) {
        sqlite3_stmt *stmt = statements.value(aTable);
        QList<QByteArray> keep;
        keep.reserve(aValues.size() + 1);
        sqlite3_bind_int64(stmt, 1, aOwner);
        for (int i = 0; i < aValues.size(); ++i)
            bindSqlite(stmt, i + 2, aValues.at(i), keep);
        sqlite3_step(stmt);
        // Reset makes the statement runnable again. The new key is read from the connection
        // afterwards.
        sqlite3_reset(stmt);
        return qint64(sqlite3_last_insert_rowid(aSetup.db));
    };
    const auto &content = aSetup.content.tables;
    // Maps archive unit ids to new database ids. Parents always precede children, so a child's
    // owner is already present. The root's owner -1 is absent and stays -1.
    QHash<int32_t, qint64> units;
    const auto &open = content.value(kTables[1]);
    const auto &test = content.value(kTables[2]);
    const auto &answers = content.value(kTables[3]);
    for (qsizetype u = 0; u < content.value(kTables[0]).size(); ++u) {
        const TkoVyukaArchiveRow &unit = content.value(kTables[0]).at(u);
        // IMMEDIATE takes the write lock at the start, and each unit gets its own transaction,
        // committed below.
        sqlite3_exec(aSetup.db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        const qint64 id = insert(kTables[0], units.value(unit.owner, -1), unit.values);
        units.insert(unit.id, id);
        insert(kTables[1], id, open.at(u).values);
        const qint64 question = insert(kTables[2], id, test.at(u).values);
        insert(kTables[3], question, answers.at(2 * u).values);
        insert(kTables[3], question, answers.at(2 * u + 1).values);
        sqlite3_exec(aSetup.db, "COMMIT", nullptr, nullptr, nullptr);
    }
    for (sqlite3_stmt *stmt : statements)
        sqlite3_finalize(stmt);
}

// --- bare inserts through libpq ---

void barePostgres(Setup &aSetup)
{
    // Statements are prepared under the names ins_<table>. The results are only cleared.
    for (const QString &table : kTables)
        PQclear(PQprepare(aSetup.pg, qPrintable(QStringLiteral("ins_") + table), insertSql(table, true).toUtf8().constData(),
                          0, nullptr));
    const auto insert = [&](const QString &aTable, qint64 aOwner, const QVariantList &aValues) {
        QList<QByteArray> keep;
        // keep[0] is the owner in text form. Every later entry lines up with aValues shifted by
        // one, which is why nulls push an empty placeholder.
        keep << QByteArray::number(aOwner);
        QList<int> formats{0};
        for (const QVariant &value : aValues) {
            // Byte arrays go in binary format, since the lengths matter only for them. All other
            // values go as text.
            formats << (value.typeId() == QMetaType::QByteArray ? 1 : 0);
            if (value.isNull())
                keep << QByteArray();
            else if (value.typeId() == QMetaType::QDateTime)
                keep << storedDate(value).toUtf8();
            else if (value.typeId() == QMetaType::Bool)
                keep << (value.toBool() ? "true" : "false");
            else if (value.typeId() == QMetaType::QByteArray)
                keep << value.toByteArray();
            else
                keep << value.toString().toUtf8();
        }
        QList<const char *> params;
        QList<int> lengths;
        for (qsizetype i = 0; i < keep.size(); ++i) {
            // A null value is passed as a null pointer, which libpq sends as SQL NULL.
            const bool null = i > 0 && aValues.at(i - 1).isNull();
            params << (null ? nullptr : keep.at(i).constData());
            lengths << int(keep.at(i).size());
        }
        PGresult *result = PQexecPrepared(aSetup.pg, qPrintable(QStringLiteral("ins_") + aTable), int(params.size()),
                                          params.constData(), lengths.constData(), formats.constData(), 0);
        // RETURNING id yields one row on success. With no row, -1 is returned.
        const qint64 id = PQntuples(result) > 0 ? QByteArray(PQgetvalue(result, 0, 0)).toLongLong() : -1;
        PQclear(result);
        return id;
    };
    const auto &content = aSetup.content.tables;
    QHash<int32_t, qint64> units;
    const auto &open = content.value(kTables[1]);
    const auto &test = content.value(kTables[2]);
    const auto &answers = content.value(kTables[3]);
    for (qsizetype u = 0; u < content.value(kTables[0]).size(); ++u) {
        const TkoVyukaArchiveRow &unit = content.value(kTables[0]).at(u);
        PQclear(PQexec(aSetup.pg, "BEGIN"));
        const qint64 id = insert(kTables[0], units.value(unit.owner, -1), unit.values);
        units.insert(unit.id, id);
        insert(kTables[1], id, open.at(u).values);
        const qint64 question = insert(kTables[2], id, test.at(u).values);
        insert(kTables[3], question, answers.at(2 * u).values);
        insert(kTables[3], question, answers.at(2 * u + 1).values);
        PQclear(PQexec(aSetup.pg, "COMMIT"));
    }
    // Deallocating frees the names, so a later run on the same reused connection can prepare them
    // again without a name clash.
    for (const QString &table : kTables)
        PQclear(PQexec(aSetup.pg, qPrintable(QStringLiteral("DEALLOCATE ins_") + table)));
}

// Read after the loop and reported as a counter, so a short merge shows up as fewer units than
// requested.
int countUnits()
{
    return koAppServices->QueryOpen(nullptr, QStringLiteral("SELECT Count(*) AS n FROM sznTemCelky"))
        ->FieldByName(QStringLiteral("n"))
        ->AsInteger();
}

void Merge(benchmark::State &aState)
{
    // Argument 0 selects SQLite and 1 selects PostgreSQL, as registered below.
    const TestEngine engine = aState.range(0) == 0 ? TestEngine::Sqlite : TestEngine::Postgres;
    Setup *s = setup(aState, engine);
    if (!s)
        return;
    for (auto _ : aState) {
        aState.PauseTiming();
        clearTables();
        aState.ResumeTiming();
        // The whole archive is imported as new units.
        koVyukaMergeArchive(s->content, TkoVyukaImportMode::New, -1);
    }
    aState.counters["units"] = countUnits();
    aState.SetLabel(testEngineName(engine));
}

void MergeBareInserts(benchmark::State &aState)
{
    const TestEngine engine = aState.range(0) == 0 ? TestEngine::Sqlite : TestEngine::Postgres;
    Setup *s = setup(aState, engine);
    if (!s)
        return;
    for (auto _ : aState) {
        aState.PauseTiming();
        clearTables();
        aState.ResumeTiming();
        // Runs the same unit-by-unit inserts that the merge performs, as the yardstick for the
        // merge's cost.
        if (engine == TestEngine::Sqlite)
            bareSqlite(*s);
        else
            barePostgres(*s);
    }
    aState.counters["units"] = countUnits();
    aState.SetLabel(testEngineName(engine));
}

} // namespace

// A single iteration each, with engines grouped so that both benchmarks reuse one setup.
BENCHMARK(Merge)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(MergeBareInserts)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(Merge)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(MergeBareInserts)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
