/*
 * Builds databases with the teaching module's tables, read from its definition file and cut down
 * to a given module version. Tables, fields and indexes created after that version are dropped
 * from each schema. Each schema is validated, then created or restructured by SqlStructure. A
 * fresh SQLite file or cluster database can be opened this way, and the engine fixture's methods
 * use these functions.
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
    // An item whose creation version is newer than aAsOf belongs to a later database and is left
    // out.
    return aItem.CreatedInVersion().IsNewerAs(aAsOf);
}

// The declaration's schema without the items created after aAsOf (fromTableDef keeps declaration order).
TableSchema schemaAsOf(const TkoTableDef &aDef, const TkoVersion &aAsOf)
{
    TableSchema schema = fromTableDef(aDef);
    // Walking backwards keeps the indexes of items still to check in step with the declaration:
    // with fields 1 and 3 newer, removing 3 and then 1 leaves 0 and 2, while going forward would
    // shift 3 down to 2 after 1 is removed.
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

QString uniqueDbName(const QString &aBase)
{
    // Numbers names per process, so "vyuka_main" becomes "vyuka_main_1", then "vyuka_main_2".
    static int counter = 0;
    return QStringLiteral("%1_%2").arg(aBase).arg(++counter);
}

} // namespace

TkoVersion koVyukaDefinitionVersion()
{
    // The definition is read once, on the first call, and the version is cached for the rest of
    // the process.
    static const TkoVersion version = koVyukaLoadDefinition()->Version();
    return version;
}

std::unique_ptr<TkoCustomModule> koVyukaLoadDefinition()
{
    return TkoDefinitionFile::LoadFile(QStringLiteral(KOLMAR_VYUKA_DEFINITION));
}

QList<TableSchema> koVyukaTableSchemas(const TkoVersion &aAsOf)
{
    const std::unique_ptr<TkoCustomModule> module = koVyukaLoadDefinition();
    const TkoTableDefinitions &defs = *module->koTableDefinitions();
    QList<TableSchema> schemas;
    for (int i = 0; i < defs.GetDefCount(); ++i) {
        const TkoTableDef &def = *defs.GetDefs(i);
        // A table created after aAsOf is left out whole, with its fields and indexes.
        if (!newerThan(def, aAsOf))
            schemas << schemaAsOf(def, aAsOf);
    }
    return schemas;
}

void koVyukaCreateTables(SqlConnection &aConn, const TkoVersion &aAsOf)
{
    for (const TableSchema &schema : koVyukaTableSchemas(aAsOf)) {
        const QString fault = schema.validate();
        // The first invalid schema throws with the table name in front, so tables handled before
        // it stay created and later ones are not made.
        if (!fault.isEmpty())
            throw koException(QStringLiteral("%1: %2").arg(schema.name, fault));
        SqlStructure::createOrUpdate(aConn, schema);
    }
}

std::unique_ptr<SqlConnection> koVyukaOpenSqliteDb(const QString &aFolder, const TkoVersion &aAsOf)
{
    const QString fileName = QDir(aFolder).filePath(QStringLiteral("vyuka.sqlite"));
    // Removing an earlier file makes each open start empty; a failed removal is not checked.
    QFile::remove(fileName);
    std::unique_ptr<SqlConnection> conn = SqlConnection::openSqlite(fileName);
    koVyukaCreateTables(*conn, aAsOf);
    return conn;
}

std::unique_ptr<SqlConnection> koVyukaOpenPostgresDb(const QString &aName, QString *aReason, const TkoVersion &aAsOf)
{
    // Sets the reason only when the caller asked for one, and returns null.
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
    // An empty name means the cluster could not create the database; its error text becomes the
    // reason.
    if (database.isEmpty())
        return unavailable(pg.errorText());
    std::unique_ptr<SqlConnection> conn = SqlConnection::openPostgres(pg.socketDir(), pg.port(), database, pg.userName());
    koVyukaCreateTables(*conn, aAsOf);
    return conn;
}

void koVyukaDbTest::SetUp()
{
    // The skip is checked before any database is opened, so skipped runs never start the cluster.
    if (GetParam() == koVyukaEngine::Postgres && PgCluster::skipRequested())
        GTEST_SKIP() << "KOLMAR_SKIP_PG=1: PostgreSQL tests skipped";
    conn = openDb(QStringLiteral("main"), koVyukaDefinitionVersion());
    ASSERT_TRUE(conn);
}

void koVyukaDbTest::TearDown()
{
    conn.reset();
}

std::unique_ptr<SqlConnection> koVyukaDbTest::openDb(const QString &aSuffix, const TkoVersion &aAsOf)
{
    if (GetParam() == koVyukaEngine::Sqlite) {
        EXPECT_TRUE(m_dir.isValid());
        const QString folder = m_dir.filePath(aSuffix);
        // One subfolder per suffix keeps several SQLite databases of one test apart.
        QDir().mkpath(folder);
        return koVyukaOpenSqliteDb(folder, aAsOf);
    }
    QString reason;
    std::unique_ptr<SqlConnection> db = koVyukaOpenPostgresDb(uniqueDbName(QStringLiteral("vyuka_") + aSuffix), &reason, aAsOf);
    if (!db)
        ADD_FAILURE() << reason.toStdString();
    return db;
}

std::string koVyukaEngineName(const ::testing::TestParamInfo<koVyukaEngine> &aInfo)
{
    // These names become the suffixes of the parameterized test names.
    return aInfo.param == koVyukaEngine::Sqlite ? "SQLite" : "PostgreSQL";
}
