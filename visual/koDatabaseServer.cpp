/*
 * Connects the server's two databases, Data and Internal, either to a PostgreSQL server through a
 * fixed series of attempts or to two SQLite files in the alias folders, always through the
 * replaceable TkoDatabaseConnector, and reports progress and errors through the owner's On
 * handlers. Once connected, tables and queries open on either connection (calls before Connect
 * throw koDBException), and transactions run on Data. Declared schemas registered by name are
 * matched against the stored tables, and the match is cached per connection in m_openForms until a
 * registration or a disconnect forgets it. Local exchange files and checked foreign files keep
 * their own SQLite connections in m_locals, keyed by absolute path. Disconnect drops the
 * connections, the lists of open datasets and the cached forms, but keeps the registered schemas.
 */
#include "koDatabaseServer.h"

#include "koDatabaseConnector.h"
#include "koErrorDialog.h"
#include "koResStrVisual.h"
#include "koSettingsStore.h"

#include "SqlConnection.h"
#include "SqlDialect.h"
#include "SqlQuery.h"
#include "SqlStructure.h"
#include "SqlTable.h"
#include "koDataSrc.h"
#include "koException.h"
#include "koTableDefSchema.h"
#include "koTableDefs.h"

#include <QDir>
#include <QFileInfo>
#include <QtDebug>

#include <algorithm>

namespace {

// The resource strings are UTF-8 byte strings; this turns each into a QString.
QString text(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

// "server@address" or "server@address:port": the host is the address, or the server name when no address
// is given.
void parseServerName(const QString &serverAtAddress, QString &host, int &port)
{
    const qsizetype at = serverAtAddress.indexOf(QLatin1Char('@'));
    const QString server = (at < 0 ? serverAtAddress : serverAtAddress.left(at)).trimmed();
    const QString address = at < 0 ? QString() : serverAtAddress.mid(at + 1).trimmed();
    host = address.isEmpty() ? server : address;
    port = 0;
    // A port follows the last colon: of a host name or IPv4 address (an IPv6 address has several colons and no
    // port here), or of a socket folder after its last slash ("/run/postgresql:5433").
    const qsizetype colon = host.lastIndexOf(QLatin1Char(':'));
    const bool folder = host.startsWith(QLatin1Char('/'));
    // "/run/postgresql:5433" has its colon after the last slash, so the port is split off; "::1"
    // has two colons, so it stays whole as an IPv6 address.
    const bool portFollows = folder ? colon > host.lastIndexOf(QLatin1Char('/')) : host.count(QLatin1Char(':')) == 1;
    // A colon at the very start is never taken as a port separator.
    if (colon > 0 && portFollows) {
        bool ok = false;
        const int value = host.mid(colon + 1).toInt(&ok);
        // A port that is not a number from 1 to 65535 leaves the host with its colon and the port
        // at 0, so "host:abc" stays "host:abc".
        if (ok && value > 0 && value < 65536) {
            port = value;
            host = host.left(colon);
        }
    }
}

} // namespace

// The key names must match those read by LoadTCPIPServerName, "IPAdress" spelling included; Flush
// writes the values out at once.
void SaveTCPIPServerName(const QString &serverName, const QString &address)
{
    TkoSettingsStore store;
    store.WriteString(text(koTCPIPConfigKey), QStringLiteral("ServerName"), serverName);
    store.WriteString(text(koTCPIPConfigKey), QStringLiteral("IPAdress"), address);
    store.Flush();
}

void LoadTCPIPServerName(QString &serverName, QString &address)
{
    TkoSettingsStore store;
    serverName = store.ReadString(text(koTCPIPConfigKey), QStringLiteral("ServerName"));
    address = store.ReadString(text(koTCPIPConfigKey), QStringLiteral("IPAdress"));
}

QString LoadAndBuildTCPIPServerName()
{
    QString serverName;
    QString address;
    LoadTCPIPServerName(serverName, address);
    // Both empty gives "@", so callers check the parts before parsing.
    return serverName + QLatin1Char('@') + address;
}

// The real connector with its default time-out; SetConnector can swap it before connecting.
TkoDatabaseServer::TkoDatabaseServer(QObject *parent)
    : QObject(parent)
    , m_connector(std::make_unique<TkoSqlConnector>())
{
}

TkoDatabaseServer::~TkoDatabaseServer()
{
    // Only a live connection is torn down; catching std::exception keeps a failing handler from
    // escaping the destructor.
    if (!m_connected)
        return;
    // Disconnecting runs the owner's event handlers; nothing of theirs may leave a destructor.
    try {
        Disconnect();
    } catch (const std::exception &e) {
        qWarning().noquote() << "Database server: disconnecting at destruction failed:" << QString::fromUtf8(e.what());
    }
}

void TkoDatabaseServer::SetUseRemoteServerEngine(bool value)
{
    // A change while connected is ignored; it applies only to the next Connect.
    if (!m_connected)
        m_useRemote = value;
}

void TkoDatabaseServer::SetConnector(std::unique_ptr<TkoDatabaseConnector> connector)
{
    m_connector = std::move(connector);
}

QString TkoDatabaseServer::EmbeddedFileName(const QString &aliasPath, const QString &aliasName)
{
    // For example folder "/data" and alias "Data" give "/data/Data.sqlite".
    return QDir(aliasPath).filePath(aliasName + QStringLiteral(".sqlite"));
}

void TkoDatabaseServer::TriggerConnectionEnded()
{
    if (OnConnectionEnded)
        OnConnectionEnded(*this);
}

void TkoDatabaseServer::TriggerConnectionEstablished()
{
    if (OnConnectionEstablished)
        OnConnectionEstablished(*this);
}

void TkoDatabaseServer::TriggerConnectionFailed()
{
    if (OnConnectionFailed)
        OnConnectionFailed(*this);
}

QString TkoDatabaseServer::TriggerGetCustomTCPIPConnectionInfo()
{
    // Without a handler the custom attempt is skipped, since connectRemote ignores an empty
    // answer.
    return OnGetCustomTCPIPConnectionInfo ? OnGetCustomTCPIPConnectionInfo(*this) : QString();
}

void TkoDatabaseServer::TriggerUpdateConnectionInfo(const QString &info)
{
    if (OnUpdateConnectionInfo)
        OnUpdateConnectionInfo(*this, info);
}

void TkoDatabaseServer::TriggerShowError(const QString &message)
{
    // Every error is logged; a handler, when set, replaces the error dialog.
    qWarning().noquote() << "Database server:" << message;
    if (OnShowError)
        OnShowError(*this, message);
    else
        koShowErrorDialog(message);
}

void TkoDatabaseServer::SetIsConnected(bool value)
{
    // Setting the current state again does nothing, so handlers do not fire twice.
    if (value == m_connected)
        return;
    if (value)
        Connect();
    else
        Disconnect();
}

void TkoDatabaseServer::Connect()
{
    if (m_connected)
        return;
    TriggerUpdateConnectionInfo(text(_STR_FF_CreateServerComponents));
    TriggerUpdateConnectionInfo(text(_STR_FF_CreateClientComponents));
    const bool connected = m_useRemote ? connectRemote() : connectEmbedded();
    if (!connected) {
        // One database may have opened before the other failed; both are dropped so no
        // half-connected pair remains while m_connected stays false.
        m_data.reset();
        m_system.reset();
        TriggerConnectionFailed();
        return;
    }
    m_connected = true;
    TriggerConnectionEstablished();
}

bool TkoDatabaseServer::openAliasFile(const QString &aliasPath, const QString &aliasName,
                                      std::unique_ptr<SqlConnection> &target)
{
    // An empty folder would make SQLite open a temporary database that vanishes with the connection.
    if (aliasPath.trimmed().isEmpty()) {
        // The message names the alias and the setting that holds its folder: AliasData for the
        // Data alias, AliasInternal for any other.
        TriggerShowError(text(_STR_AliasFolderNotSet).arg(aliasName, aliasName == AliasNameData
                                                                         ? QStringLiteral("AliasData")
                                                                         : QStringLiteral("AliasInternal")));
        return false;
    }
    if (!QFileInfo(aliasPath).isDir()) {
        TriggerShowError(text(_STR_AliasFolderMissing).arg(aliasName, aliasPath));
        return false;
    }
    try {
        // The previous connection in target is replaced; a null result counts as failure without a
        // message.
        target = m_connector->OpenEmbedded(EmbeddedFileName(aliasPath, aliasName));
        return target != nullptr;
    } catch (const koException &e) {
        TriggerShowError(e.Message());
        return false;
    }
}

// Returns true to go on connecting; false after showing why the embedded files look wrong.
bool TkoDatabaseServer::embeddedFilesPlausible()
{
    // Folders that are not set or missing are told by openAliasFile.
    if (AliasPathData.trimmed().isEmpty() || AliasPathSystem.trimmed().isEmpty() || !QFileInfo(AliasPathData).isDir()
        || !QFileInfo(AliasPathSystem).isDir())
        return true;
    const QString data = EmbeddedFileName(AliasPathData, AliasNameData);
    const QString system = EmbeddedFileName(AliasPathSystem, AliasNameSystem);
    const bool dataThere = QFileInfo::exists(data), systemThere = QFileInfo::exists(system);
    if (dataThere && systemThere)
        return true;
    // The two databases are made together: one alone means the other was lost or not put back, and an empty
    // one in its place would hide that.
    if (dataThere != systemThere) {
        TriggerShowError(text(_STR_EmbeddedDatabaseMissing)
                             .arg(QDir::toNativeSeparators(dataThere ? system : data),
                                  QDir::toNativeSeparators(dataThere ? data : system)));
        return false;
    }
    // Neither file exists: that is a first start, unless the folders already hold other .sqlite
    // files, which are listed once each even when both aliases share a folder.
    QStringList others;
    for (const QString &folder : {AliasPathData, AliasPathSystem})
        for (const QFileInfo &f : QDir(folder).entryInfoList({QStringLiteral("*.sqlite")}, QDir::Files))
            if (!others.contains(QDir::toNativeSeparators(f.absoluteFilePath())))
                others << QDir::toNativeSeparators(f.absoluteFilePath());
    if (!others.isEmpty()) {
        TriggerShowError(text(_STR_EmbeddedDatabasesNamedOtherwise)
                             .arg(QDir::toNativeSeparators(data), QDir::toNativeSeparators(system), others.join(QStringLiteral(", "))));
        return false;
    }
    return true;
}

bool TkoDatabaseServer::connectEmbedded()
{
    if (!embeddedFilesPlausible())
        return false;
    // Data opens first, and Internal is not tried when Data fails.
    return openAliasFile(AliasPathData, AliasNameData, m_data) && openAliasFile(AliasPathSystem, AliasNameSystem, m_system);
}

bool TkoDatabaseServer::tryRemote(const QString &host, int port)
{
    // A failed attempt is only logged at info level, because further attempts follow; an empty
    // host is shown as the default host, and the port is added only when above 0.
    try {
        m_data = m_connector->OpenRemote(host, port, AliasNameData);
    } catch (const koException &e) {
        qInfo().noquote() << text(_STR_ServerNotReached)
                                 .arg(host.isEmpty() ? text(_STR_ServerDefaultHost) : host)
                                 .arg(port > 0 ? QStringLiteral(":%1").arg(port) : QString(), e.Message());
        m_data.reset();
        return false;
    }
    return m_data != nullptr;
}

// Attempts in order: the handler's custom address, the local socket folder, a step that only
// reports that registered COM is unavailable, the client library's default host, and finally the
// stored server name and address; the first that reaches Data stops the series.
bool TkoDatabaseServer::connectRemote()
{
    QString host;
    int port = 0;
    bool reached = false;

    TriggerUpdateConnectionInfo(text(_STR_FF_ConnectWithTCPIP));
    const QString custom = TriggerGetCustomTCPIPConnectionInfo();
    if (!custom.trimmed().isEmpty()) {
        parseServerName(custom, host, port);
        reached = tryRemote(host, port);
    }
    if (!reached) {
        TriggerUpdateConnectionInfo(text(_STR_FF_ConnectWithNamedPipe));
        host = LocalSocketFolder;
        port = 0;
        reached = tryRemote(host, port);
    }
    if (!reached) {
        TriggerUpdateConnectionInfo(text(_STR_FF_ConnectWithRegisteredCOM));
        TriggerUpdateConnectionInfo(text(_STR_FF_RegisteredCOMNotAvailable));
    }
    if (!reached) {
        TriggerUpdateConnectionInfo(text(_STR_FF_ConnectWithTCPIP));
        host.clear();
        port = 0;
        reached = tryRemote(host, port);
    }
    if (!reached) {
        QString serverName;
        QString address;
        LoadTCPIPServerName(serverName, address);
        // With nothing stored the attempt would be the default host again, which was already
        // tried.
        if (!serverName.trimmed().isEmpty() || !address.trimmed().isEmpty()) {
            parseServerName(serverName + QLatin1Char('@') + address, host, port);
            reached = tryRemote(host, port);
        }
    }
    // host and port still hold the values of the successful attempt, so Internal is opened on the
    // same server.
    if (!reached)
        return false;
    // The server is reached; the Internal database must be there as well.
    try {
        m_system = m_connector->OpenRemote(host, port, AliasNameSystem);
    } catch (const koException &e) {
        // Unlike the Data attempts, a failure here is shown, since the server was reached.
        TriggerShowError(e.Message());
        return false;
    }
    return m_system != nullptr;
}

void TkoDatabaseServer::Disconnect()
{
    // ConnectionEnded fires first, while the connections are still open for the handlers.
    TriggerConnectionEnded();
    TriggerUpdateConnectionInfo(text(_STR_FF_DestroyClientComponents));
    CloseLocalDatabase();
    // Destroying a connection closes every dataset still open on it.
    m_data.reset();
    m_system.reset();
    // Only the tracking lists are emptied; the datasets themselves belong to their callers.
    m_tables.clear();
    m_queries.clear();
    // The stored tables of the next connection may differ; the declarations stay.
    m_openForms.clear();
    TriggerUpdateConnectionInfo(text(_STR_FF_DestroyServerComponents));
    // Cleared last, so everything before still runs as connected.
    m_connected = false;
}

void TkoDatabaseServer::requireConnected() const
{
    if (!m_connected)
        throw koDBException(text(_STR_NotConnectedToServer));
}

SqlConnection &TkoDatabaseServer::Connection(bool system) const
{
    requireConnected();
    // system selects Internal, otherwise Data; the check before it keeps a null connection from
    // being dereferenced.
    return system ? *m_system : *m_data;
}

QString TkoDatabaseServer::GetTableFileName(const QString &, const QString &tableName) const
{
    // The stored table is named exactly as the table; the module name plays no part.
    return tableName;
}

int TkoDatabaseServer::QueryExec(bool system, const QString &sql, const QVariantList &params)
{
    return Connection(system).exec(sql, params);
}

int TkoDatabaseServer::QueryExec(bool system, const QString &sql, const QVariantMap &params)
{
    return Connection(system).exec(sql, params);
}

void TkoDatabaseServer::TransactionStart()
{
    // Transactions always run on Data; Internal has none of its own here.
    Connection(false).transactionStart();
}

void TkoDatabaseServer::TransactionCommit()
{
    Connection(false).transactionCommit();
}

void TkoDatabaseServer::TransactionRollback()
{
    Connection(false).transactionRollback();
}

bool TkoDatabaseServer::TransactionInrogress() const
{
    return Connection(false).transactionInProgress();
}

void TkoDatabaseServer::RegisterTableSchema(const TableSchema &schema)
{
    // Keyed in lower case, so lookups ignore case and registering a name again replaces the
    // earlier schema; its cached form is dropped so the next open matches afresh.
    m_schemas.insert(schema.name.toLower(), schema);
    forgetOpenForms(schema.name.toLower());
}

void TkoDatabaseServer::UnregisterTableSchema(const QString &tableName)
{
    m_schemas.remove(tableName.toLower());
    forgetOpenForms(tableName.toLower());
}

void TkoDatabaseServer::forgetOpenForms(const QString &lowerName)
{
    // The cache keys carry the connection as a prefix, for example "data:ukzsznprvni" and
    // "system:ukzsznprvni".
    m_openForms.remove(QStringLiteral("data:") + lowerName);
    m_openForms.remove(QStringLiteral("system:") + lowerName);
}

void TkoDatabaseServer::RegisterTableDef(const TkoTableDef &tableDef)
{
    RegisterTableSchema(fromTableDef(tableDef));
}

namespace {

// The engine keeps a field as declared when the catalogue reads the declared column type back as the stored
// one: memo and binary, char and string, real and double are stored alike.
bool storedAsDeclared(const SqlDialect &dialect, const SqlFieldSchema &declared, const SqlFieldSchema &stored)
{
    // AutoInc is matched by kind alone, since its catalogue type reads back differently from the
    // declared one.
    if (declared.type == SqlFieldType::AutoInc || stored.type == SqlFieldType::AutoInc)
        return declared.type == stored.type;
    int size = 0;
    // The declared field is turned into the column type the catalogue would report and read back,
    // so a kind the engine stores alike matches the stored field when both type and size agree.
    const SqlFieldType type = SqlDialect::fieldTypeOf(dialect.catalogType(declared), &size);
    return type == stored.type && size == stored.size;
}

// The stored table with the declared kinds: every stored field, in stored order, takes its declaration when
// it is stored as declared; declared indexes over stored fields come first, then the stored indexes the
// declaration does not name.
TableSchema declaredForm(const SqlDialect &dialect, const TableSchema &declared, const TableSchema &stored)
{
    // The form keeps the declared name and the stored field order.
    TableSchema form;
    form.name = declared.name;
    for (const SqlFieldSchema &field : stored.fields) {
        const SqlFieldSchema *declaredField = declared.field(field.name);
        if (declaredField && storedAsDeclared(dialect, *declaredField, field))
            form.fields.append(*declaredField);
        else
            form.fields.append(field);
        // A field that keeps its stored form with a different kind is only logged; the table still
        // opens.
        if (declaredField && form.fields.last().type != declaredField->type)
            qInfo().noquote() << "Table" << declared.name << "field" << field.name
                              << "is stored otherwise than declared; it opens in its stored form";
    }
    // Declared fields that the table lacks are logged and left out of the form.
    for (const SqlFieldSchema &field : declared.fields) {
        if (form.fieldIndex(field.name) < 0)
            qInfo().noquote() << "Table" << declared.name << "lacks the declared field" << field.name;
    }
    for (const SqlIndexSchema &index : declared.indexes) {
        const bool overStoredFields = std::all_of(index.fields.begin(), index.fields.end(),
                                                  [&](const QString &name) { return form.fieldIndex(name) >= 0; });
        // A declared index is kept only when all its fields are stored, and never as a second
        // primary index.
        if (overStoredFields && !(index.primary && form.primaryIndex()))
            form.indexes.append(index);
    }
    for (const SqlIndexSchema &index : stored.indexes) {
        // Stored indexes follow when no index of that name, nor a primary one in place of a stored
        // primary, is already in the form.
        if (!form.index(index.name) && !(index.primary && form.primaryIndex()))
            form.indexes.append(index);
    }
    return form;
}

} // namespace

TableSchema TkoDatabaseServer::schemaOf(SqlConnection &conn, const QString &table)
{
    const QString name = table.toLower();
    const auto declared = m_schemas.constFind(name);
    // Not declared: the catalogue's form, where the kinds the engine stores alike read back as one.
    if (declared == m_schemas.constEnd())
        return SqlStructure::schemaOf(conn, table);
    // Matched once per connection; local tables change with their file, so they are matched on every open.
    const bool keep = &conn == m_data.get() || &conn == m_system.get();
    const QString key = (&conn == m_system.get() ? QStringLiteral("system:") : QStringLiteral("data:")) + name;
    if (keep) {
        const auto matched = m_openForms.constFind(key);
        if (matched != m_openForms.constEnd())
            return *matched;
    }
    const TableSchema form = declaredForm(conn.dialect(), *declared, SqlStructure::schemaOf(conn, table));
    if (keep)
        m_openForms.insert(key, form);
    return form;
}

// Returns null for a missing table, a table that does not become active, or any exception; the
// caller owns the result.
std::unique_ptr<TkonxTable> TkoDatabaseServer::openTable(SqlConnection &conn, const QString &table, bool readOnly,
                                                         bool keepOpenAllowed,
                                                         const std::function<void(TkonxTable &)> &prepare)
{
    // A declared table matched to its stored form on this connection exists: the catalogue said so, and the
    // form is forgotten when the structure changes (a declaration registered or dropped, a disconnect). Only
    // other tables are looked up in the catalogue on every open.
    const bool keep = &conn == m_data.get() || &conn == m_system.get();
    const QString formKey = (&conn == m_system.get() ? QStringLiteral("system:") : QStringLiteral("data:")) + table.toLower();
    try {
        // A cached form proves the table exists, saving a catalogue query on every open.
        if (!(keep && m_openForms.contains(formKey)) && !conn.tableExists(table))
            return nullptr;
        auto dataSet = std::make_unique<TkonxTable>(&conn, schemaOf(conn, table), readOnly);
        // prepare runs before the first open, so master and index settings apply to it.
        if (prepare)
            prepare(*dataSet);
        // Opening is allowed just for this call, then OpenAllowed is left as keepOpenAllowed:
        // false for the server's tables, true for local and foreign ones.
        dataSet->OpenAllowed = true;
        dataSet->Open();
        dataSet->OpenAllowed = keepOpenAllowed;
        if (!dataSet->Active())
            return nullptr;
        // Tracked by QPointer, so the count drops by itself when the caller destroys the table.
        m_tables.append(QPointer<DataSet>(dataSet.get()));
        return dataSet;
    } catch (const std::exception &e) {
        // Perhaps another program dropped it: the next open asks the catalogue again.
        if (keep)
            m_openForms.remove(formKey);
        // The caller gets no table, as agreed; the reason stays in the log.
        qInfo().noquote() << "Table" << table << "not opened:" << QString::fromUtf8(e.what());
        return nullptr;
    }
}

std::unique_ptr<TkonxTable> TkoDatabaseServer::TableOpen(bool system, const QString &moduleName,
                                                         const QString &tableName, bool readOnly)
{
    requireConnected();
    // The table name passes through GetTableFileName, so it is the stored table's name.
    return openTable(Connection(system), GetTableFileName(moduleName, tableName), readOnly, false);
}

std::unique_ptr<TkonxTable> TkoDatabaseServer::TableOpenDetail(bool system, const QString &moduleName,
                                                               const QString &tableName, bool readOnly,
                                                               DataSource *masterSource, const QString &indexName,
                                                               const QString &masterFields)
{
    requireConnected();
    return openTable(Connection(system), GetTableFileName(moduleName, tableName), readOnly, false,
                     [&](TkonxTable &aTable) {
                         aTable.SetMasterRangeOnly(masterSource, masterFields);
                         aTable.SetIndexName(indexName);
                         aTable.SetMasterSource(masterSource);
                         aTable.SetMasterFields(masterFields);
                     });
}

std::unique_ptr<SqlQuery> TkoDatabaseServer::QueryOpen(bool system, const QString &sql, const QVariantList &params)
{
    // Connection throws when not connected, before any query is made; the caller owns the query.
    auto query = std::make_unique<SqlQuery>(&Connection(system), sql);
    query->SetParams(params);
    query->Open();
    m_queries.append(QPointer<DataSet>(query.get()));
    return query;
}

std::unique_ptr<SqlQuery> TkoDatabaseServer::QueryOpen(bool system, const QString &sql, const QVariantMap &params)
{
    auto query = std::make_unique<SqlQuery>(&Connection(system), sql);
    for (auto it = params.constBegin(); it != params.constEnd(); ++it)
        query->SetParam(it.key(), it.value());
    query->Open();
    m_queries.append(QPointer<DataSet>(query.get()));
    return query;
}

namespace {

int countAlive(QList<QPointer<DataSet>> &list)
{
    // Destroyed datasets leave null pointers, which are pruned before counting; the const getters
    // cast to prune them.
    list.removeAll(QPointer<DataSet>());
    return int(list.size());
}

} // namespace

int TkoDatabaseServer::GetQueryOpenCount() const
{
    return countAlive(const_cast<QList<QPointer<DataSet>> &>(m_queries));
}

int TkoDatabaseServer::GetTableOpenCount() const
{
    return countAlive(const_cast<QList<QPointer<DataSet>> &>(m_tables));
}

void TkoDatabaseServer::ChangeDataSetIndex(DataSet *dataSet, const QString &indexName)
{
    // Datasets that are not tables, such as queries, are ignored.
    if (auto *table = qobject_cast<TkonxTable *>(dataSet))
        table->SetIndexName(indexName);
}

void TkoDatabaseServer::SetMasterDataSourceRelation(DataSet *dataSet, DataSource *masterSource,
                                                    const QString &indexName, const QString &masterFields)
{
    auto *table = qobject_cast<TkonxTable *>(dataSet);
    if (!table)
        return;
    ChangeDataSetIndex(table, indexName);
    const bool wasOpen = table->Active();
    // The table is closed so the new master relation takes effect on reopening, and is reopened
    // only if it was active before, with OpenAllowed allowed just for that and then restored.
    table->Close();
    table->SetMasterSource(masterSource);
    table->SetMasterFields(masterFields);
    const bool allowed = table->OpenAllowed;
    table->OpenAllowed = true;
    table->SetActive(wasOpen);
    table->OpenAllowed = allowed;
}

namespace {

// Local files are exchange files (archive members), made in a temporary folder and packed when closed: one
// self-contained file (no write-ahead log beside it, the rollback journal kept in memory, not made and removed
// on disk for every row), and no sync to disk after every row.
void useAsExchangeFile(SqlConnection &local)
{
    local.execDirect(QStringLiteral("PRAGMA journal_mode=DELETE"));
    local.execDirect(QStringLiteral("PRAGMA journal_mode=MEMORY"));
    local.execDirect(QStringLiteral("PRAGMA synchronous=OFF"));
}

} // namespace

bool TkoDatabaseServer::TableLocalCreate(const TkoTableDef &tableDef, const QString &fileName)
{
    // An empty result means the definition cannot become a table, and nothing is created.
    std::optional<TableSchema> checked = ShownDataDictionary(tableDef);
    if (!checked)
        return false;
    TableSchema &schema = *checked;
    const QFileInfo file(fileName);
    if (!file.absoluteDir().exists())
        return false;
    // The table is named after the file, for example "/tmp/Orders.sqlite" gives "Orders";
    // completeBaseName drops only the last suffix.
    schema.name = file.completeBaseName();
    // A file made anew: a connection still open on the old one would go on reading that.
    m_locals.erase(file.absoluteFilePath());
    m_locals.erase(QStringLiteral("foreign:") + file.absoluteFilePath());
    QFile::remove(file.absoluteFilePath());
    try {
        // The connection closes at the end of the block; TableLocalOpen opens the file afresh.
        std::unique_ptr<SqlConnection> local = m_connector->OpenEmbedded(file.absoluteFilePath());
        SqlStructure::createOrUpdate(*local, schema);
        useAsExchangeFile(*local);
    } catch (const koException &e) {
        TriggerShowError(e.Message());
        return false;
    }
    return true;
}

std::unique_ptr<TkonxTable> TkoDatabaseServer::TableLocalOpen(const QString &fileName)
{
    const QFileInfo file(fileName);
    if (!file.exists())
        return nullptr;
    // One connection per file serves every open of it; operator[] adds an empty entry that is
    // filled here.
    std::unique_ptr<SqlConnection> &local = m_locals[file.absoluteFilePath()];
    try {
        if (!local) {
            local = m_connector->OpenEmbedded(file.absoluteFilePath());
            useAsExchangeFile(*local);
        }
    } catch (const koException &e) {
        // The empty entry is removed so the next open tries again.
        m_locals.erase(file.absoluteFilePath());
        qInfo().noquote() << "Local table" << fileName << "not opened:" << e.Message();
        return nullptr;
    }
    QString table = file.completeBaseName();
    // A file whose table is named otherwise is accepted only when it holds exactly one table; none
    // or several give null.
    if (!local->tableExists(table)) {
        const QStringList tables = local->tableNames();
        if (tables.size() != 1)
            return nullptr;
        table = tables.first();
    }
    // Local tables open writable.
    return openTable(*local, table, false, true);
}

namespace {

// Why a file from outside is not the single declared table; empty when it is.
QString foreignTableFault(SqlConnection &conn, const QString &table, const TableSchema &declared)
{
    // The engine's catalogue of the file: the table, its indexes and the AutoInc counters may be there.
    QSqlQuery catalogue = conn.select(QStringLiteral("SELECT type, name, tbl_name FROM sqlite_master ORDER BY name"));
    // The declared table, the AutoInc counter table and the declared table's own indexes are
    // allowed; every other table, index, view or trigger in the file is listed as extra.
    bool found = false;
    QStringList extra;
    while (catalogue.next()) {
        const QString type = catalogue.value(0).toString();
        const QString name = catalogue.value(1).toString();
        const QString owner = catalogue.value(2).toString();
        if (type == QLatin1String("table") && name.compare(table, Qt::CaseInsensitive) == 0)
            found = true;
        else if (type == QLatin1String("table") && name == QLatin1String("sqlite_sequence"))
            continue;
        else if (type == QLatin1String("index") && owner.compare(table, Qt::CaseInsensitive) == 0)
            continue;
        else
            extra.append(type + QLatin1Char(' ') + name);
    }
    // The catalogue query is released before the file is queried further.
    catalogue.finish();
    if (!found)
        return QString::fromUtf8(_STR_ForeignTableMissing).arg(table);
    if (!extra.isEmpty())
        return QString::fromUtf8(_STR_ForeignTableExtra).arg(table, extra.join(QStringLiteral(", ")));
    QStringList stored;
    for (const auto &column : conn.columns(table))
        stored.append(column.first.toLower());
    QStringList expected;
    for (const SqlFieldSchema &field : declared.fields)
        expected.append(field.name.toLower());
    // Field names are compared in lower case as sets, so column order may differ from the
    // declaration.
    stored.sort();
    expected.sort();
    if (stored != expected)
        return QString::fromUtf8(_STR_ForeignTableFields).arg(table);
    // The engine keeps any kind of value in any column: a value stored as another kind than its field's is
    // refused here rather than converted somehow when it is read.
    QStringList checks;
    for (const SqlFieldSchema &field : declared.fields) {
        QString kinds;
        switch (field.type) {
        case SqlFieldType::Integer:
        case SqlFieldType::AutoInc:
        case SqlFieldType::Boolean:
        case SqlFieldType::Word:
            kinds = QStringLiteral("'integer'");
            break;
        case SqlFieldType::String:
        case SqlFieldType::Char:
            kinds = QStringLiteral("'text'");
            break;
        case SqlFieldType::Binary:
        case SqlFieldType::Memo:
        case SqlFieldType::Graphics:
            kinds = QStringLiteral("'blob', 'text'");
            break;
        case SqlFieldType::Currency:
        case SqlFieldType::Real:
        case SqlFieldType::Double:
            kinds = QStringLiteral("'real', 'integer'");
            break;
        case SqlFieldType::DateTime:
            kinds = QStringLiteral("'text'");
            break;
        }
        // One clause per field; for example an integer field and a string field give two clauses
        // joined by OR, and any row matching either refuses the file, while NULL is allowed in
        // every field.
        checks << QStringLiteral("typeof(%1) NOT IN ('null', %2)").arg(conn.dialect().quote(field.name.toLower()), kinds);
    }
    if (!checks.isEmpty()
        && conn.selectValue(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2")
                                .arg(conn.dialect().quote(table), checks.join(QStringLiteral(" OR "))))
                   .toLongLong()
               > 0)
        return QString::fromUtf8(_STR_ForeignTableValues).arg(table);
    // A date the dialect cannot read would come out as no date at all: each stored text is read here once,
    // and one that is no date refuses the file, naming the field.
    for (const SqlFieldSchema &field : declared.fields) {
        if (field.type != SqlFieldType::DateTime)
            continue;
        QSqlQuery dates = conn.select(QStringLiteral("SELECT %1 FROM %2 WHERE %1 IS NOT NULL")
                                          .arg(conn.dialect().quote(field.name.toLower()), conn.dialect().quote(table)));
        while (dates.next()) {
            const QByteArray text = dates.value(0).toString().toUtf8();
            if (!SqlDialect::dateTimeFromText(text.constData(), int(text.size())).isValid()) {
                dates.finish();
                // Up to 40 bytes of the first bad value are quoted, and the query is finished
                // before returning.
                return QString::fromUtf8(_STR_ForeignTableBadDate).arg(table, field.name, QString::fromUtf8(text.left(40)));
            }
        }
    }
    return {};
}

} // namespace

std::unique_ptr<TkonxTable> TkoDatabaseServer::TableLocalOpenForeign(const TkoTableDef &tableDef,
                                                                     const QString &fileName, QString &error)
{
    error.clear();
    const QFileInfo file(fileName);
    std::optional<TableSchema> declared;
    // A declaration that cannot become a table is reported through error.
    try {
        declared = GetDataDictionary(tableDef);
    } catch (const koException &e) {
        error = e.Message();
        return nullptr;
    }
    // The prefix keeps a foreign connection apart from an exchange file's connection to the same
    // path.
    const QString key = QStringLiteral("foreign:") + file.absoluteFilePath();
    std::unique_ptr<SqlConnection> &local = m_locals[key];
    try {
        if (!local)
            local = SqlConnection::openSqliteForeign(file.absoluteFilePath());
        // The file is checked on every call, also when its connection is cached.
        error = foreignTableFault(*local, declared->name, *declared);
    } catch (const koException &e) {
        error = QString::fromUtf8(_STR_ForeignTableUnreadable).arg(file.fileName(), e.Message());
    }
    if (!error.isEmpty()) {
        // A refused or unreadable file leaves no connection behind.
        m_locals.erase(key);
        return nullptr;
    }
    // Foreign tables open read-only.
    std::unique_ptr<TkonxTable> table = openTable(*local, declared->name, true, true);
    if (!table)
        error = QString::fromUtf8(_STR_ForeignTableUnreadable).arg(file.fileName(), QString());
    return table;
}

void TkoDatabaseServer::CloseLocalDatabase()
{
    // Drops every local and foreign connection; Disconnect calls this as well.
    m_locals.clear();
}
