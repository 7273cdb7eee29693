/*
 * Shared fixture of the teaching module's tests. Each test gets a fresh, separately named database
 * on the engine chosen by its parameter, and installs the packages it needs. It then reads and
 * writes the teaching tables directly. insert goes through the module's own table, so the module's
 * field handling applies. count, value and clearAll run plain SQL through the application
 * services. refuseDeletes puts a trigger into the engine in that engine's own dialect, so deletes
 * fail inside the database itself rather than in the module.
 */
#include "koVyukaTestFixture.h"
#include "koTestReady.h"

#include <koApplicationServices.h>
#include <koCustomModule.h>
#include <koDataField.h>
#include <koDataSet.h>
#include <SqlConnection.h>

namespace {

// Counts databases over the whole test process, so each SetUp opens a new name (vy1, vy2, ...) and
// no test sees another test's rows.
int g_databaseNumber = 0;

} // namespace

const QStringList &vyukaTables()
{
    // Built once, on the first call; counts() and clearAll() visit the tables in this order.
    static const QStringList tables{
        "sznTemCelky", "sznPriklady", "sznOtazky", "sznOdpKlas", "sznOdpObr", "sznOdpPrir", "sznOdpSer",
        "sznOdpDopl", "sznTemFiles", "sznVMFolders", "sznVMList", "sznVMItems", "sznVMItemPrk", "sznVMItemTst",
        "sznGVItems", "sznGVZad", "sznGVOdp", "sznGVLists", "sznGVItemSeq", "sznGVVyhTab", "sznGVVyhPrOt"};
    return tables;
}

QString memoText(const QVariant &aValue)
{
    // Memo fields may come back as a byte array, which is read as UTF-8; any other value goes
    // through QVariant's own string conversion.
    return aValue.typeId() == QMetaType::QByteArray ? QString::fromUtf8(aValue.toByteArray()) : aValue.toString();
}

void VyukaTest::SetUp()
{
    m_kit = std::make_unique<TkoModuleTestKit>(GetParam(), QStringLiteral("vy%1").arg(++g_databaseNumber));
    // A kit that is not ready ends the set-up here; derived fixtures check IsSkipped() before
    // doing more.
    KO_REQUIRE_READY(*m_kit);
}

::testing::AssertionResult VyukaTest::InstallAll()
{
    // The two service packages are installed before the teaching package. The first failure stops
    // the loop, and its result carries the package name and every message the manager showed.
    for (const char *package : {"koValueStore.so", "koProgress.so", "koVyuka.so"})
        if (!m_kit->manager().InstallModule(QString::fromLatin1(package)))
            return ::testing::AssertionFailure() << package << ": " << qPrintable(m_kit->shown().join('\n'));
    return ::testing::AssertionSuccess();
}

TkoCustomModule *VyukaTest::vyuka() const
{
    return m_kit->module(QStringLiteral("koVyuka"));
}

int VyukaTest::insert(const QString &aTable, const QVariantMap &aValues)
{
    const auto table = koAppServices->TableOpen(vyuka(), QStringLiteral("koVyuka"), aTable);
    table->Append();
    for (auto it = aValues.begin(); it != aValues.end(); ++it)
        table->FieldByName(it.key())->SetValue(it.value());
    table->Post();
    // Read after Post, so the ID is the one the new row received.
    return table->FieldByName(QStringLiteral("ID"))->AsInteger();
}

int VyukaTest::count(const QString &aTable)
{
    const auto rows = koAppServices->QueryOpen(nullptr, QStringLiteral("SELECT Count(*) AS Pocet FROM %1").arg(aTable));
    return rows->FieldByName(QStringLiteral("Pocet"))->AsInteger();
}

QMap<QString, int> VyukaTest::counts()
{
    QMap<QString, int> result;
    for (const QString &table : vyukaTables())
        result.insert(table, count(table));
    return result;
}

void VyukaTest::clearAll()
{
    for (const QString &table : vyukaTables())
        koAppServices->QueryExec(nullptr, QStringLiteral("DELETE FROM %1").arg(table));
}

QVariant VyukaTest::value(const QString &aTable, int aID, const QString &aField)
{
    // Table and field names go into the statement text and only the ID is bound; an ID with no row
    // gives an invalid QVariant, not an error.
    const auto rows = koAppServices->QueryOpen(nullptr, QStringLiteral("SELECT %1 FROM %2 WHERE ID = ?").arg(aField, aTable),
                                               QVariantList{aID});
    return rows->IsEmpty() ? QVariant() : rows->FieldByName(aField)->Value();
}

void VyukaTest::refuseDeletes(const QString &aTable)
{
    SqlConnection &conn = m_kit->server().Connection(false);
    // The table name is lower-cased and then quoted by the connection's dialect before it goes
    // into the trigger statement.
    const QString quoted = conn.dialect().quote(aTable.toLower());
    if (GetParam() == TestEngine::Sqlite) {
        // SQLite raises the abort in the trigger body itself; PostgreSQL needs a trigger function
        // first, which CREATE OR REPLACE lets a later call define again.
        conn.execDirect(QStringLiteral("CREATE TRIGGER tst_refuse_delete BEFORE DELETE ON %1 BEGIN "
                                       "SELECT RAISE(ABORT, 'Odstranění odmítnuto testem.'); END").arg(quoted));
        return;
    }
    conn.execDirect(QStringLiteral("CREATE OR REPLACE FUNCTION tst_refuse_delete() RETURNS trigger LANGUAGE plpgsql AS "
                                   "$$ BEGIN RAISE EXCEPTION 'Odstranění odmítnuto testem.'; END $$"));
    conn.execDirect(QStringLiteral("CREATE TRIGGER tst_refuse_delete BEFORE DELETE ON %1 FOR EACH ROW "
                                   "EXECUTE FUNCTION tst_refuse_delete()").arg(quoted));
}
