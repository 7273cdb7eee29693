/*
 * Builds test databases that hold the teaching module's tables. It loads the module's definition
 * file, turns each declared table into a TableSchema, and drops the tables, fields and indexes
 * created after a given version. koVyukaTableSchemas feeds koVyukaCreateTables, which validates
 * each schema and hands it to SqlStructure::createOrUpdate. The SQLite and PostgreSQL openers get
 * a connection first and then call koVyukaCreateTables. Each call to koVyukaLoadDefinition reads
 * the file again; only the declared version is kept after the first read.
 */
#include "koVyukaTestDb.h"

#include "PgCluster.h"
#include "SqlStructure.h"
#include "koCustomModule.h"
#include "koDefinitionFile.h"
#include "koException.h"
#include "koTableDefSchema.h"
#include "koTableDefs.h"

#include <QDir>
#include <QFile>

namespace {

bool newerThan(const TkoVersionPersistent &aItem, const TkoVersion &aAsOf)
{
    // An item counts as absent from a database of version aAsOf when it was created in a version
    // newer than aAsOf.
    return aItem.CreatedInVersion().IsNewerAs(aAsOf);
}

// The declaration's schema without the items created after aAsOf (fromTableDef keeps declaration order).
TableSchema schemaAsOf(const TkoTableDef &aDef, const TkoVersion &aAsOf)
{
    TableSchema schema = fromTableDef(aDef);
    // Removes from the back so that the positions still to be checked stay valid, e.g. with
    // indexes 0..2 and index 1 too new, removing 1 only shifts index 2, which was already handled.
    // This relies on the schema lists matching the declaration's order one to one.
    for (int i = aDef.GetIndexCount() - 1; i >= 0; --i) {
        if (newerThan(*aDef.GetIndexes(i), aAsOf))
            schema.indexes.removeAt(i);
    }
    for (int i = aDef.GetFieldCount() - 1; i >= 0; --i) {
        if (newerThan(*aDef.GetFields(i), aAsOf))
            schema.fields.removeAt(i);
    }
    return schema;
}

} // namespace

QString koVyukaDefinitionFile()
{
    return QStringLiteral(KOLMAR_VYUKA_DEFINITION);
}

TkoVersion koVyukaDefinitionVersion()
{
    // Function-local static: the definition file is read once per process for the version, on
    // first use, which may come from evaluating a default argument.
    static const TkoVersion version = koVyukaLoadDefinition()->Version();
    return version;
}

std::unique_ptr<TkoCustomModule> koVyukaLoadDefinition()
{
    return TkoDefinitionFile::LoadFile(koVyukaDefinitionFile());
}

QList<TableSchema> koVyukaTableSchemas(const TkoVersion &aAsOf)
{
    const std::unique_ptr<TkoCustomModule> module = koVyukaLoadDefinition();
    // defs refers into module, which lives until this function returns, so all schemas are built
    // before module is destroyed.
    const TkoTableDefinitions &defs = *module->koTableDefinitions();
    QList<TableSchema> schemas;
    for (int i = 0; i < defs.GetDefCount(); ++i) {
        const TkoTableDef &def = *defs.GetDefs(i);
        // A table created after aAsOf is left out as a whole; a kept table still loses its own
        // newer fields and indexes in schemaAsOf.
        if (!newerThan(def, aAsOf))
            schemas << schemaAsOf(def, aAsOf);
    }
    return schemas;
}

void koVyukaCreateTables(SqlConnection &aConn, const TkoVersion &aAsOf)
{
    for (const TableSchema &schema : koVyukaTableSchemas(aAsOf)) {
        // The first invalid schema throws, leaving the tables earlier in the list already created
        // or restructured.
        const QString fault = schema.validate();
        if (!fault.isEmpty())
            throw koException(QStringLiteral("%1: %2").arg(schema.name, fault));
        SqlStructure::createOrUpdate(aConn, schema);
    }
}

std::unique_ptr<SqlConnection> koVyukaOpenSqliteDb(const QString &aFolder, const TkoVersion &aAsOf)
{
    const QString fileName = QDir(aFolder).filePath(QStringLiteral("vyuka.sqlite"));
    // Removing an earlier file makes the database start empty; when there is no file, the failed
    // remove is ignored.
    QFile::remove(fileName);
    std::unique_ptr<SqlConnection> conn = SqlConnection::openSqlite(fileName);
    koVyukaCreateTables(*conn, aAsOf);
    return conn;
}

std::unique_ptr<SqlConnection> koVyukaOpenPostgresDb(const QString &aName, QString *aReason, const TkoVersion &aAsOf)
{
    // Each unavailable outcome writes the reason only when aReason is non-null, and returns an
    // empty pointer.
    const auto unavailable = [aReason](const QString &aWhy) {
        if (aReason)
            *aReason = aWhy;
        return std::unique_ptr<SqlConnection>();
    };
    if (PgCluster::skipRequested())
        return unavailable(QStringLiteral("KOLMAR_SKIP_PG=1: PostgreSQL tests skipped"));
    PgCluster &pg = PgCluster::instance();
    if (!pg.isRunning())
        return unavailable(QStringLiteral("The private PostgreSQL cluster could not be started:\n") + pg.errorText());
    const QString database = pg.createDatabase(aName);
    // An empty name from createDatabase means failure, with the cause in errorText.
    if (database.isEmpty())
        return unavailable(pg.errorText());
    std::unique_ptr<SqlConnection> conn = SqlConnection::openPostgres(pg.socketDir(), pg.port(), database, pg.userName());
    koVyukaCreateTables(*conn, aAsOf);
    return conn;
}
