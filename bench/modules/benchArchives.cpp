// Run by hand: build/bench/bench_archives.
//
// Thematic-unit archives on SQLite. Export of the whole tree against the baseline of reading the same rows
// through libsqlite3 and zipping the same bytes with libzip; import of that archive as new; an update from the
// same archive that changes nothing. The tree's size is chosen by KOLMAR_BENCH_ARCHIVE_SIZE:
// - "small" (the default): 100 units with 4,000 test questions (two answers each), 2,000 open questions and
//   40 MB of attached files;
// - "full": 500 units with 13,500 test questions (two answers each), 6,500 open questions (20,000 questions)
//   and 200 MB of attached files.
#include <koModuleTestKit.h>
#include <koVyukaArchive.h>

#include <SqlConnection.h>
#include <koApplicationServices.h>
#include <koDataField.h>
#include <koDataSet.h>

#include <benchmark/benchmark.h>

#include <QFile>
#include <QTemporaryDir>
#include <QUuid>

#include <sqlite3.h>
#include <zip.h>

#include <memory>

namespace {

// The size of the tree: units, test and open questions in each unit, the bytes of each unit's attached file.
struct TreeSize
{
    int Units;
    int QuestionsPerUnit;
    int OpenPerUnit;
    int FileBytes;
};

const TreeSize &treeSize()
{
    static const TreeSize size = qgetenv("KOLMAR_BENCH_ARCHIVE_SIZE") == "full" ? TreeSize{500, 27, 13, 400 * 1024}
                                                                                : TreeSize{100, 40, 20, 400 * 1024};
    return size;
}

int g_number = 0;

QString newGuid()
{
    return QUuid::createUuid().toString(QUuid::WithBraces).toUpper();
}

std::unique_ptr<TkoModuleTestKit> installedKit(benchmark::State &aState)
{
    auto kit = std::make_unique<TkoModuleTestKit>(TestEngine::Sqlite, QStringLiteral("bar%1").arg(++g_number));
    const QStringList packages{QStringLiteral("koValueStore.so"), QStringLiteral("koProgress.so"), QStringLiteral("koVyuka.so")};
    if (const QString why = kit->installPackages(packages); !why.isEmpty()) {
        aState.SkipWithError(qPrintable(why));
        return nullptr;
    }
    return kit;
}

// The tree: a root with the other units below it; the root's ID.
int32_t fillTree()
{
    const auto [Units, QuestionsPerUnit, OpenPerUnit, FileBytes] = treeSize();
    // Each unit's file differs and is as little compressible as real documents (a PDF's or a picture's bytes).
    QByteArray file(FileBytes, '\0');
    quint64 state = 0x9E3779B97F4A7C15ull;
    auto fillFile = [&file, &state] {
        for (int i = 0; i < file.size(); ++i) {
            state ^= state << 13;
            state ^= state >> 7;
            state ^= state << 17;
            file[i] = char(state >> 56);
        }
    };
    const QByteArray text = QByteArray("{\\rtf1\\ansi Zadání otázky s trochou textu navíc.}").repeated(4);
    koAppServices->TransactionStart();
    int32_t root = -1;
    for (int u = 0; u < Units; ++u) {
        const QString guid = newGuid();
        koAppServices->QueryExec(nullptr, QStringLiteral("INSERT INTO sznTemCelky (Nazev, ParentID, GUID, UcebniText, "
                                                         "DatumPosledniZmeny) VALUES (?, ?, ?, ?, ?)"),
                                 QVariantList{QStringLiteral("Celek %1").arg(u), root, guid, text, QDateTime::currentDateTime()});
        const auto row = koAppServices->QueryOpen(nullptr, QStringLiteral("SELECT ID FROM sznTemCelky WHERE GUID = ?"),
                                                  QVariantList{guid});
        const int32_t id = row->FieldByName(QStringLiteral("ID"))->AsInteger();
        if (root < 0)
            root = id;
        for (int q = 0; q < QuestionsPerUnit; ++q)
            koAppServices->QueryExec(nullptr, QStringLiteral("INSERT INTO sznOtazky (TemCelekID, TypOtazky, Zadani, GUID, "
                                                             "DatumPosledniZmeny) VALUES (?, 0, ?, ?, ?)"),
                                     QVariantList{id, text, newGuid(), QDateTime::currentDateTime()});
        for (int i = 0; i < 2; ++i)
            koAppServices->QueryExec(nullptr, QStringLiteral("INSERT INTO sznOdpKlas (OtazkaID, Odpoved, Spravna) "
                                                             "SELECT ID, ?, ? FROM sznOtazky WHERE TemCelekID = ?"),
                                     QVariantList{text, i == 0, id});
        for (int q = 0; q < OpenPerUnit; ++q)
            koAppServices->QueryExec(nullptr, QStringLiteral("INSERT INTO sznPriklady (TemCelekID, Zadani, GUID, "
                                                             "DatumPosledniZmeny) VALUES (?, ?, ?, ?)"),
                                     QVariantList{id, text, newGuid(), QDateTime::currentDateTime()});
        fillFile();
        koAppServices->QueryExec(nullptr, QStringLiteral("INSERT INTO sznTemFiles (TemCelekID, Nazev, Data, FileName, GUID, "
                                                         "DatumPosledniZmeny) VALUES (?, ?, ?, ?, ?, ?)"),
                                 QVariantList{id, QStringLiteral("Příloha"), file, QStringLiteral("priloha.pdf"), newGuid(),
                                              QDateTime::currentDateTime()});
    }
    koAppServices->TransactionCommit();
    return root;
}

// The baseline: every row of the nine tables read through libsqlite3, each table's values zipped as one member.
void bareExport(const QString &aDatabase, const QString &aArchive)
{
    sqlite3 *db = nullptr;
    sqlite3_open_v2(QFile::encodeName(aDatabase).constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    int error = 0;
    zip_t *zip = zip_open(QFile::encodeName(aArchive).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    QList<QByteArray> members;
    for (const QString &table : koVyukaArchiveTables()) {
        QByteArray bytes;
        sqlite3_stmt *stmt = nullptr;
        sqlite3_prepare_v2(db, QStringLiteral("SELECT * FROM %1 ORDER BY ID").arg(table).toUtf8().constData(), -1, &stmt,
                           nullptr);
        while (sqlite3_step(stmt) == SQLITE_ROW)
            for (int c = 0; c < sqlite3_column_count(stmt); ++c)
                bytes.append(static_cast<const char *>(sqlite3_column_blob(stmt, c)), sqlite3_column_bytes(stmt, c));
        sqlite3_finalize(stmt);
        members.append(bytes);
        zip_source_t *source = zip_source_buffer(zip, members.last().constData(), members.last().size(), 0);
        zip_file_add(zip, (table + QStringLiteral(".nx1")).toUtf8().constData(), source, ZIP_FL_ENC_UTF_8);
    }
    zip_close(zip);
    sqlite3_close(db);
}

enum class Run { Export, BareExport, ImportNew, UpdateNothingChanged };

void archives(benchmark::State &aState, Run aRun)
{
    const auto kit = installedKit(aState);
    if (!kit)
        return;
    const int32_t root = fillTree();
    QTemporaryDir dir;
    const QString archive = dir.filePath("strom.tem");
    const QList<int32_t> ids = koVyukaUnitsToExport(root, true);
    koVyukaExportArchive(ids, archive);
    const QString database = kit->server().Connection(false).databaseName();
    for (auto _ : aState) {
        switch (aRun) {
        case Run::Export:
            koVyukaExportArchive(ids, dir.filePath("znovu.tem"));
            break;
        case Run::BareExport:
            bareExport(database, dir.filePath("bare.zip"));
            break;
        case Run::ImportNew:
            koVyukaMergeArchive(koVyukaReadArchive(archive), TkoVyukaImportMode::New, -1);
            break;
        case Run::UpdateNothingChanged:
            koVyukaMergeArchive(koVyukaReadArchive(archive), TkoVyukaImportMode::Update, -1);
            break;
        }
    }
    aState.SetItemsProcessed(aState.iterations() * treeSize().Units);
    aState.counters["questions"] = double(treeSize().Units * (treeSize().QuestionsPerUnit + treeSize().OpenPerUnit));
    aState.counters["MB"] = double(QFile(archive).size()) / (1024.0 * 1024.0);
    aState.SetLabel("items: units");
}

void BM_ArchiveExportSqlite(benchmark::State &s) { archives(s, Run::Export); }
void BM_ArchiveExportBareSqlite(benchmark::State &s) { archives(s, Run::BareExport); }
void BM_ArchiveImportNewSqlite(benchmark::State &s) { archives(s, Run::ImportNew); }
void BM_ArchiveUpdateNothingChangedSqlite(benchmark::State &s) { archives(s, Run::UpdateNothingChanged); }

} // namespace

BENCHMARK(BM_ArchiveExportSqlite)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ArchiveExportBareSqlite)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ArchiveImportNewSqlite)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ArchiveUpdateNothingChangedSqlite)->Unit(benchmark::kMillisecond)->Iterations(3);
