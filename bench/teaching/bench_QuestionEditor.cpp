// Run by hand: build/bench/question_editor_bench. Set KOLMAR_SKIP_PG=1 to measure SQLite only.
//
// Saving a choice question with 10 answers through its editor (Edit and Post: the question's answers deleted and
// written again and the question updated, in one transaction) on the teaching module's tables, installed
// through the module manager, on SQLite and PostgreSQL; against the same statements (one DELETE, ten INSERTs of
// the same rich-text bytes, one UPDATE, one transaction) through libsqlite3 on a SQLite file with the same
// tables, in write-ahead-log mode with full synchronous commits as the system's connections, and through libpq on
// the PostgreSQL database the editor writes to.
#include <PgCluster.h>
#include <koModuleTestKit.h>
#include <koVyukaTestDb.h>

#include <koApplicationServices.h>
#include <koCustomModule.h>
#include <koDataField.h>
#include <koDataSet.h>
#include <koDataSrc.h>
#include <koCheckBox.h>
#include <koRichMemo.h>
#include <koVyukaCompOtazkaKlas.h>

#include <benchmark/benchmark.h>
#include <libpq-fe.h>
#include <sqlite3.h>

#include <QDateTime>
#include <QTemporaryDir>
#include <QTextEdit>

#include <memory>

namespace {

constexpr int Answers = 10;

// Every save writes this many answer rows; with i % 3 == 0 marking the correct ones, answers 1, 4,
// 7 and 10 are correct and the other six are not.
int g_number = 0;

// Shared by the editor's setup and storedAnswers(), so the editor and the baselines store the same
// text for the same index; aIndex 0 gives the number 1.
QString answerText(int aIndex)
{
    return QStringLiteral("Odpověď číslo %1: Karlův most spojuje Staré Město s Malou Stranou.").arg(aIndex + 1);
}

// The editor on the installed module's tables, holding one saved question with its answers.
struct Host
{
    std::unique_ptr<TkoModuleTestKit> kit;
    // Opened on the installed module's tables; odpovedi is tied to the current row of otazky
    // through srcOtazky.
    std::unique_ptr<DataSet> otazky;
    std::unique_ptr<DataSet> odpovedi;
    DataSource srcOtazky;
    DataSource srcOdpovedi;
    // Declared last, so it is destroyed first, before the data sources and data sets it was given.
    std::unique_ptr<TkoOtazkaKlas> editor;
};

// Returns null after SkipWithError on any failure, so callers only need to return; each call
// installs the modules into a fresh kit.
std::unique_ptr<Host> makeHost(benchmark::State &aState, TestEngine aEngine)
{
    // Only the PostgreSQL side can be switched off; SQLite always runs.
    if (aEngine == TestEngine::Postgres && qEnvironmentVariableIsSet("KOLMAR_SKIP_PG")) {
        aState.SkipWithError("KOLMAR_SKIP_PG");
        return nullptr;
    }
    auto host = std::make_unique<Host>();
    // The counter gives each kit its own name: the first host gets bqe1, the next bqe2.
    host->kit = std::make_unique<TkoModuleTestKit>(aEngine, QStringLiteral("bqe%1").arg(++g_number));
    if (!host->kit->ready()) {
        aState.SkipWithError(qPrintable(host->kit->problem()));
        return nullptr;
    }
    // Installed in this order; the first package that fails ends the setup and names itself in the
    // skip message.
    for (const char *package : {"koValueStore.so", "koProgress.so", "koVyuka.so"})
        if (!host->kit->manager().InstallModule(QString::fromLatin1(package))) {
            aState.SkipWithError(package);
            return nullptr;
        }
    TkoCustomModule *vyuka = host->kit->module(QStringLiteral("koVyuka"));
    host->otazky = koAppServices->TableOpen(vyuka, QStringLiteral("koVyuka"), QStringLiteral("sznOtazky"));
    host->odpovedi = koAppServices->TableOpen(vyuka, QStringLiteral("koVyuka"), QStringLiteral("sznOdpKlas"));
    host->srcOtazky.SetDataSet(host->otazky.get());
    // Links the answers through the index idxOtazkaID to the ID of the question current in
    // srcOtazky; srcOtazky must already hold its data set.
    koAppServices->SetMasterDataSourceRelation(host->odpovedi.get(), &host->srcOtazky, QStringLiteral("idxOtazkaID"),
                                               QStringLiteral("ID"));
    host->srcOdpovedi.SetDataSet(host->odpovedi.get());
    host->editor = std::make_unique<TkoOtazkaKlas>();
    host->editor->resize(640, 560);
    host->editor->SetDataSourceOt(&host->srcOtazky);
    host->editor->SetDataSourceOdp(&host->srcOdpovedi);
    host->editor->show();

    host->editor->New(1);
    host->editor->OtazkaRichMemo()->InnerRichMemo()->setPlainText(QStringLiteral("Kde stojí Karlův most?"));
    // Each pass fills the last row of Odpovedi(). The count check after Post confirms that ten
    // rows were saved, so a missing or reused row ends the benchmark there.
    for (int i = 0; i < Answers; ++i) {
        auto *row = qobject_cast<TkoOdpovedKlas *>(host->editor->Odpovedi().last());
        row->Text()->InnerRichMemo()->setPlainText(answerText(i));
        row->Spravna()->setChecked(i % 3 == 0);
    }
    if (!host->editor->Post() || host->editor->GetOdpCount() != Answers) {
        aState.SkipWithError("the question was not saved");
        return nullptr;
    }
    // Reloads the saved question, so the timed loop starts from what was stored.
    host->editor->Load();
    return host;
}

// Each iteration calls Edit and then Post with nothing changed, timing the save alone; the counter
// reports the answers after the last save, expected 10.
void SaveQuestionEditor(benchmark::State &aState, TestEngine aEngine)
{
    const auto host = makeHost(aState, aEngine);
    if (!host)
        return;
    for (auto _ : aState) {
        host->editor->Edit();
        if (!host->editor->Post()) {
            aState.SkipWithError("Post failed");
            return;
        }
    }
    aState.counters["answers"] = host->editor->GetOdpCount();
}

// The stored forms the editor writes: compressed RTF of each answer and of the question.
QList<QByteArray> storedAnswers()
{
    QList<QByteArray> answers;
    TkoRichMemo memo;
    for (int i = 0; i < Answers; ++i) {
        memo.InnerRichMemo()->setPlainText(answerText(i));
        answers << memo.EditValue().toByteArray();
    }
    return answers;
}

// The question text is the same one makeHost types into the editor.
QByteArray storedZadani()
{
    TkoRichMemo memo;
    memo.InnerRichMemo()->setPlainText(QStringLiteral("Kde stojí Karlův most?"));
    return memo.EditValue().toByteArray();
}

void SaveQuestionLibpq(benchmark::State &aState)
{
    // The editor's database: the tables as the module installed them.
    const auto host = makeHost(aState, TestEngine::Postgres);
    if (!host)
        return;
    // Connects to the database the kit created, over the cluster's socket directory and port, with
    // the kit's data alias as the database name.
    PgCluster &pg = PgCluster::instance();
    const QByteArray info = QStringLiteral("host=%1 port=%2 dbname=%3 user=%4")
                                .arg(pg.socketDir()).arg(pg.port()).arg(host->kit->server().AliasNameData, pg.userName())
                                .toUtf8();
    PGconn *db = PQconnectdb(info.constData());
    if (PQstatus(db) != CONNECTION_OK) {
        aState.SkipWithError(PQerrorMessage(db));
        PQfinish(db);
        return;
    }
    const QList<QByteArray> answers = storedAnswers();
    const QByteArray zadani = storedZadani();
    // A question row of its own; libpq returns its id as text, which is kept and passed back as a
    // text parameter.
    PGresult *made = PQexec(db, "INSERT INTO sznotazky (temcelekid, typotazky, guid) VALUES (1, 0, '{0}') RETURNING id");
    const std::string otazka = PQgetvalue(made, 0, 0);
    PQclear(made);
    // Prepared once; ids is empty on the first pass, so that pass only inserts, and each later
    // pass deletes the ten rows the previous pass wrote.
    PQclear(PQprepare(db, "remove", "DELETE FROM sznodpklas WHERE id = $1", 1, nullptr));
    PQclear(PQprepare(db, "insert", "INSERT INTO sznodpklas (otazkaid, odpoved, spravna) VALUES ($1, $2, $3) RETURNING id", 3, nullptr));
    PQclear(PQprepare(db, "update", "UPDATE sznotazky SET zadani = $1, datumposlednizmeny = $2 WHERE id = $3", 3, nullptr));
    std::vector<std::string> ids;
    for (auto _ : aState) {
        PQclear(PQexec(db, "BEGIN"));
        for (const std::string &id : ids) {
            const char *values[] = {id.c_str()};
            PQclear(PQexecPrepared(db, "remove", 1, values, nullptr, nullptr, 0));
        }
        ids.clear();
        for (int i = 0; i < Answers; ++i) {
            // Only the answer goes in binary format with its byte length; the text parameters take
            // length 0, which libpq ignores for text, and the boolean is sent as "t" or "f".
            const char *values[] = {otazka.c_str(), answers[i].constData(), i % 3 == 0 ? "t" : "f"};
            const int lengths[] = {0, int(answers[i].size()), 0};
            const int formats[] = {0, 1, 0};
            PGresult *inserted = PQexecPrepared(db, "insert", 3, values, lengths, formats, 0);
            ids.emplace_back(PQgetvalue(inserted, 0, 0));
            PQclear(inserted);
        }
        // The timestamp is rebuilt on each pass, so every update writes a new value, as a save of
        // the editor stamps the change.
        const QByteArray now = QDateTime::currentDateTime().toString(Qt::ISODateWithMs).toUtf8();
        const char *values[] = {zadani.constData(), now.constData(), otazka.c_str()};
        const int lengths[] = {int(zadani.size()), 0, 0};
        const int formats[] = {1, 0, 0};
        PQclear(PQexecPrepared(db, "update", 3, values, lengths, formats, 0));
        PQclear(PQexec(db, "COMMIT"));
    }
    // The count of rows left tells whether the last pass committed its ten answers.
    const std::string check = "SELECT Count(*) FROM sznodpklas WHERE otazkaid = " + otazka;
    PGresult *counted = PQexec(db, check.c_str());
    aState.counters["answers"] = std::atoi(PQgetvalue(counted, 0, 0));
    PQclear(counted);
    PQfinish(db);
}

// Results and errors are dropped; the count at the end is the only check.
void exec(sqlite3 *aDb, const char *aSql)
{
    sqlite3_exec(aDb, aSql, nullptr, nullptr, nullptr);
}

void SaveQuestionSqliteC(benchmark::State &aState)
{
    QTemporaryDir dir;
    // Creates the module's tables in vyuka.sqlite; the handle it returns is dropped at once, and
    // the file is then opened directly.
    koVyukaOpenSqliteDb(dir.path()).reset();
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(qPrintable(dir.filePath(QStringLiteral("vyuka.sqlite"))), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        aState.SkipWithError("sqlite3_open_v2");
        return;
    }
    exec(db, "PRAGMA journal_mode=WAL");
    exec(db, "PRAGMA synchronous=FULL");
    const QList<QByteArray> answers = storedAnswers();
    const QByteArray zadani = storedZadani();
    exec(db, "INSERT INTO sznOtazky (TemCelekID, TypOtazky, GUID) VALUES (1, 0, '{0}')");
    // The rowid of the question just inserted; every answer points to it.
    const sqlite3_int64 otazka = sqlite3_last_insert_rowid(db);

    sqlite3_stmt *remove = nullptr, *insert = nullptr, *update = nullptr;
    sqlite3_prepare_v2(db, "DELETE FROM sznOdpKlas WHERE ID = ?", -1, &remove, nullptr);
    sqlite3_prepare_v2(db, "INSERT INTO sznOdpKlas (OtazkaID, Odpoved, Spravna) VALUES (?, ?, ?)", -1, &insert, nullptr);
    sqlite3_prepare_v2(db, "UPDATE sznOtazky SET Zadani = ?, DatumPosledniZmeny = ? WHERE ID = ?", -1, &update, nullptr);
    QList<sqlite3_int64> ids;
    for (auto _ : aState) {
        exec(db, "BEGIN");
        // One statement per answer, as a data set deletes its rows.
        for (sqlite3_int64 id : ids) {
            sqlite3_bind_int64(remove, 1, id);
            sqlite3_step(remove);
            sqlite3_reset(remove);
        }
        ids.clear();
        for (int i = 0; i < Answers; ++i) {
            sqlite3_bind_int64(insert, 1, otazka);
            // SQLITE_STATIC holds because answers and zadani outlive every step of these
            // statements.
            sqlite3_bind_blob(insert, 2, answers[i].constData(), int(answers[i].size()), SQLITE_STATIC);
            sqlite3_bind_int(insert, 3, i % 3 == 0);
            sqlite3_step(insert);
            sqlite3_reset(insert);
            // Kept for the next pass's deletes.
            ids << sqlite3_last_insert_rowid(db);
        }
        const QByteArray now = QDateTime::currentDateTime().toString(Qt::ISODateWithMs).toUtf8();
        sqlite3_bind_blob(update, 1, zadani.constData(), int(zadani.size()), SQLITE_STATIC);
        // SQLITE_TRANSIENT copies the text, since now goes out of scope at the end of each pass.
        sqlite3_bind_text(update, 2, now.constData(), int(now.size()), SQLITE_TRANSIENT);
        sqlite3_bind_int64(update, 3, otazka);
        sqlite3_step(update);
        sqlite3_reset(update);
        exec(db, "COMMIT");
    }
    sqlite3_stmt *counted = nullptr;
    sqlite3_prepare_v2(db, "SELECT Count(*) FROM sznOdpKlas WHERE OtazkaID = ?", -1, &counted, nullptr);
    sqlite3_bind_int64(counted, 1, otazka);
    sqlite3_step(counted);
    // Should be 10 after any number of passes, as each pass deletes the previous ten before
    // inserting.
    aState.counters["answers"] = sqlite3_column_int(counted, 0);
    sqlite3_finalize(counted);
    sqlite3_finalize(remove);
    sqlite3_finalize(insert);
    sqlite3_finalize(update);
    sqlite3_close(db);
}

} // namespace

// Registered in pairs, so each engine's editor save runs next to the plain-library save it is
// measured against.
BENCHMARK_CAPTURE(SaveQuestionEditor, sqlite, TestEngine::Sqlite)->Unit(benchmark::kMillisecond);
BENCHMARK(SaveQuestionSqliteC)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(SaveQuestionEditor, postgres, TestEngine::Postgres)->Unit(benchmark::kMillisecond);
BENCHMARK(SaveQuestionLibpq)->Unit(benchmark::kMillisecond);
