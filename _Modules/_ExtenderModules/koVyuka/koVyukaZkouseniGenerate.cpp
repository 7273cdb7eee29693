#include "frmVyukaZkouseniVariaci2Unit.h"

#include "koVyukaZkouseniRes.h"

#include <koApplicationServices.h>
#include <koDatabaseServer.h>
#include <koErrorDialog.h>
#include <koException.h>
#include <koModuleManager.h>
#include <koSqlRecordSink.h>
#include <koVyukaGenerateSql.h>
#include <koVyukaGenerateVariationsGenerator.h>

#include <SqlConnection.h>

#include <QSqlDatabase>

namespace {

// The variation and what aRecord stores with it, in one transaction of the services (the generator's own is
// nested in it); rolled back when anything fails.
int32_t generateAndRecord(int32_t aItemID, const std::function<void(int32_t)> &aRecord)
{
    auto *manager = qobject_cast<TkoModuleManager *>(koAppServices);
    TkoDatabaseServer *server = manager ? manager->koDatabaseServer() : nullptr;
    if (!server || !server->IsConnected())
        throw koException(QStringLiteral("Databáze není připojena."));
    SqlConnection &connection = server->Connection(false);
    TkoSqlRecordSink sink(connection);
    TkoVariationsGenerator generator;
    koWireGenerator(generator, connection, sink);
    koAppServices->TransactionStart();
    try {
        const int32_t id = generator.GenerateVMItemVariation(aItemID, false);
        if (id == CONST_GENERATE_Chyba)
            throw koException(QString::fromUtf8(_STR_Zk_KapitolaNelze));
        if (aRecord)
            aRecord(id);
        koAppServices->TransactionCommit();
        return id;
    } catch (...) {
        try {
            koAppServices->TransactionRollback();
        } catch (const std::exception &error) {
            qWarning("koVyuka: rolling back a generated variation failed: %s", error.what());
        }
        throw;
    }
}

} // namespace

// The generator writes through the database connection of the services, in their transaction. The reason of a
// failure is shown once nothing is written any more (no transaction waits for the person).
int32_t koVyukaGenerateOnScreenVariation(int32_t aItemID, const std::function<void(int32_t)> &aRecord)
{
    try {
        return generateAndRecord(aItemID, aRecord);
    } catch (const std::exception &error) {
        ShowMsgDlg(koApplicationTitle(), QString::fromUtf8(_STR_Zk_GenerovaniSelhalo).arg(QString::fromUtf8(error.what())),
                   mtError, {mbOK});
        return CONST_GENERATE_Chyba;
    }
}

QString koVyukaDatabaseIdentity()
{
    auto *manager = qobject_cast<TkoModuleManager *>(koAppServices);
    TkoDatabaseServer *server = manager ? manager->koDatabaseServer() : nullptr;
    if (!server || !server->IsConnected())
        return QString();
    const QSqlDatabase database = server->Connection(false).database();
    return QStringLiteral("%1|%2|%3|%4")
        .arg(database.driverName(), database.hostName())
        .arg(database.port())
        .arg(database.databaseName());
}
