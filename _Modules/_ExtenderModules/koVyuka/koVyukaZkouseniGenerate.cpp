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

// The generator writes through the database connection of the services, in their transaction.
int32_t koVyukaGenerateOnScreenVariation(int32_t aItemID)
{
    try {
        auto *manager = qobject_cast<TkoModuleManager *>(koAppServices);
        TkoDatabaseServer *server = manager ? manager->koDatabaseServer() : nullptr;
        if (!server || !server->IsConnected())
            throw koException(QStringLiteral("Databáze není připojena."));
        SqlConnection &connection = server->Connection(false);
        TkoSqlRecordSink sink(connection);
        TkoVariationsGenerator generator;
        koWireGenerator(generator, connection, sink);
        const int32_t id = generator.GenerateVMItemVariation(aItemID, false);
        if (id == CONST_GENERATE_Chyba)
            throw koException(QString::fromUtf8(_STR_Zk_KapitolaNelze));
        return id;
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
