// Access databases (.mdb of Jet 3/4, .accdb of ACE) through mdbtools' libmdb.
#include "koEvidenceBaseImportFormats.h"
#include "koEvidenceBaseImportRows.h"

#include <QFile>
#include <QFileInfo>

#include <mdbtools.h>

#include <memory>
#include <vector>

namespace {

struct TMdbClose
{
    void operator()(MdbHandle *aMdb) const { mdb_close(aMdb); }
};

struct TMdbTableFree
{
    void operator()(MdbTableDef *aTable) const { mdb_free_tabledef(aTable); }
};

using TMdb = std::unique_ptr<MdbHandle, TMdbClose>;

// A bound value: as long as the library's bind size, which it never writes past.
constexpr size_t bindSize = 4096;

[[noreturn]] void notDatabase()
{
    koImportBroken(QStringLiteral("soubor není platná databáze Access (MDB, ACCDB) nebo je poškozený."));
}

[[noreturn]] void truncated()
{
    koImportBroken(QStringLiteral("databáze Access není úplná (soubor je zřejmě useknutý nebo poškozený)."));
}

TMdb openDatabase(const QString &aFileName)
{
    koImportCheckFile(aFileName);
    TMdb mdb(mdb_open(QFile::encodeName(aFileName).constData(), MDB_NOFLAGS));
    if (!mdb)
        notDatabase();
    // The file is made of whole pages: a cut one would lose the rows of its last pages without a word.
    if (mdb->fmt && mdb->fmt->pg_size > 0 && QFileInfo(aFileName).size() % mdb->fmt->pg_size != 0)
        truncated();
    mdb_set_bind_size(mdb.get(), bindSize);
    mdb_set_date_fmt(mdb.get(), "%d.%m.%Y");
    if (!mdb_read_catalog(mdb.get(), MDB_TABLE))
        notDatabase();
    return mdb;
}

QList<MdbCatalogEntry *> userTables(MdbHandle *aMdb)
{
    QList<MdbCatalogEntry *> tables;
    for (unsigned int i = 0; aMdb->catalog && i < aMdb->num_catalog && i < aMdb->catalog->len; ++i) {
        auto *entry = static_cast<MdbCatalogEntry *>(g_ptr_array_index(aMdb->catalog, i));
        if (entry && entry->object_type == MDB_TABLE && !mdb_is_system_table(entry))
            tables << entry;
    }
    return tables;
}

} // namespace

QStringList koFormatAccessTableNames(const QString &aFileName)
{
    const TMdb mdb = openDatabase(aFileName);
    QStringList names;
    for (const MdbCatalogEntry *entry : userTables(mdb.get()))
        names << QString::fromUtf8(entry->object_name);
    return names;
}

TkoImportTable koFormatReadAccessTable(const QString &aFileName, const QString &aTable)
{
    const TMdb mdb = openDatabase(aFileName);
    const QList<MdbCatalogEntry *> tables = userTables(mdb.get());
    if (tables.isEmpty())
        koImportBroken(QStringLiteral("databáze neobsahuje žádnou tabulku."));
    MdbCatalogEntry *chosen = aTable.isEmpty() ? tables.first() : nullptr;
    for (MdbCatalogEntry *entry : tables)
        if (!chosen && QString::fromUtf8(entry->object_name) == aTable)
            chosen = entry;
    if (!chosen)
        koImportBroken(QStringLiteral("databáze neobsahuje tabulku \"%1\".").arg(aTable));
    const std::unique_ptr<MdbTableDef, TMdbTableFree> table(mdb_read_table(chosen));
    if (!table || !mdb_read_columns(table.get()))
        notDatabase();
    koImportCheckShape(qint64(table->num_rows), table->num_cols);
    mdb_rewind_table(table.get());

    const int columns = int(table->num_cols);
    std::vector<std::vector<char>> values(size_t(columns), std::vector<char>(bindSize + 1, '\0'));
    std::vector<int> lengths(size_t(columns), 0);
    QStringList headers;
    for (int c = 0; c < columns; ++c) {
        const auto *column = static_cast<const MdbColumn *>(g_ptr_array_index(table->columns, c));
        headers << QString::fromUtf8(column->name).trimmed();
        mdb_bind_column(table.get(), c + 1, values[size_t(c)].data(), &lengths[size_t(c)]);
    }
    TkoImportTable result;
    bool headerDone = false;
    koImportAddRow(result, headers, headerDone);
    qint64 fetched = 0;
    while (mdb_fetch_row(table.get())) {
        // The catalogue's row count may lie; the bound holds for what is really read.
        if (++fetched > koImportMaxRows)
            koImportCheckShape(fetched, 0);
        QStringList row;
        for (int c = 0; c < columns; ++c) {
            const int length = qBound(0, lengths[size_t(c)], int(bindSize));
            row << QString::fromUtf8(values[size_t(c)].data(), length).trimmed();
            lengths[size_t(c)] = 0;
        }
        koImportAddRow(result, row, headerDone);
    }
    // Rows on pages that could not be read are missing: the list is refused rather than read in part.
    if (fetched != qint64(table->num_rows))
        truncated();
    return result;
}
