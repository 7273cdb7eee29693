#pragma once

#include "KolmarVisualExport.h"
#include "koDBTaskInfo.h"

#include "SqlSchema.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <map>
#include <memory>
#include <optional>

class DataSet;
class DataSource;
class SqlConnection;
class SqlQuery;
class TkonxTable;
class TkoDatabaseConnector;
class TkoTableDef;

// The settings store key and values under which the server name for TCP/IP is kept per user.
inline constexpr char koTCPIPConfigKey[] = "Software\\Orvenik\\NexusDB\\1.xx\\Config";
KOLMARVISUAL_EXPORT void SaveTCPIPServerName(const QString &serverName, const QString &address);
KOLMARVISUAL_EXPORT void LoadTCPIPServerName(QString &serverName, QString &address);
// "server@address" of the stored values.
KOLMARVISUAL_EXPORT QString LoadAndBuildTCPIPServerName();

// The framework's database: the Data database with every table that modules declare and the Internal
// database with the system's own tables. Embedded: one SQLite file in each alias folder. Remote: one
// PostgreSQL database per alias name, on a server found by trying the transports in a fixed order.
//
// Tables and queries handed out belong to the caller. Disconnecting closes every one still open (a holder
// keeps a closed dataset that can no longer be reopened).
class KOLMARVISUAL_EXPORT TkoDatabaseServer : public QObject
{
    Q_OBJECT
public:
    explicit TkoDatabaseServer(QObject *parent = nullptr);
    ~TkoDatabaseServer() override;

    // --- settings (fixed while connected) ---
    bool UseRemoteServerEngine() const { return m_useRemote; }
    // Ignored while connected.
    void SetUseRemoteServerEngine(bool value);
    QString AliasNameData = QStringLiteral("Kolmar - Data");
    QString AliasNameSystem = QStringLiteral("Kolmar - Internal");
    // Folders of the embedded engine; an empty or missing folder makes the connection fail.
    QString AliasPathData;
    QString AliasPathSystem;
    // The folder of the local server's Unix-domain socket (the named-pipe step of the transport search).
    QString LocalSocketFolder = QStringLiteral("/var/run/postgresql");
    // Replaces the connector (tests); the default is TkoSqlConnector.
    void SetConnector(std::unique_ptr<TkoDatabaseConnector> connector);

    // The SQLite file of an alias folder of the embedded engine.
    static QString EmbeddedFileName(const QString &aliasPath, const QString &aliasName);

    // --- events (each Trigger does nothing while its event is unassigned) ---
    std::function<void(TkoDatabaseServer &)> OnConnectionEnded;
    std::function<void(TkoDatabaseServer &)> OnConnectionEstablished;
    std::function<void(TkoDatabaseServer &)> OnConnectionFailed;
    // "server@address" given on the command line, tried first; empty when none.
    std::function<QString(TkoDatabaseServer &)> OnGetCustomTCPIPConnectionInfo;
    // Status texts of connecting and of restructuring tables.
    std::function<void(TkoDatabaseServer &, const QString &)> OnUpdateConnectionInfo;
    // Shows an error to the user. Unassigned: the error dialog of the application services (koAppServices).
    // Every error is also written to the log.
    std::function<void(TkoDatabaseServer &, const QString &)> OnShowError;

    // --- connection ---
    // Stays true while a lost connection is being regained (the SQL layer opens it again on the next
    // statement and reports the loss as koDBConnectionLost); only Disconnect ends it.
    bool IsConnected() const { return m_connected; }
    // True connects, False disconnects; setting the current value does nothing.
    void SetIsConnected(bool value);
    void Connect();
    void Disconnect();
    bool GetIsUsedRemote() const { return m_connected && m_useRemote; }
    // The open connection of the Internal (system) or Data database. Throws koDBException when not connected.
    SqlConnection &Connection(bool system) const;

    // --- tables and queries ---
    // The table of the Internal (system) or Data database, open; nullptr when it cannot be opened.
    std::unique_ptr<TkonxTable> TableOpen(bool system, const QString &moduleName, const QString &tableName,
                                          bool readOnly);
    // The same table as a detail of `masterSource` through `indexName` on the master's `masterFields`, holding
    // and reading only the rows of the master's current record (SqlTable::SetMasterRangeOnly).
    std::unique_ptr<TkonxTable> TableOpenDetail(bool system, const QString &moduleName, const QString &tableName,
                                                bool readOnly, DataSource *masterSource, const QString &indexName,
                                                const QString &masterFields);
    // An open query; values only as bound parameters (`?` positional or `:name` named).
    std::unique_ptr<SqlQuery> QueryOpen(bool system, const QString &sql, const QVariantList &params = {});
    std::unique_ptr<SqlQuery> QueryOpen(bool system, const QString &sql, const QVariantMap &params);
    // Runs a statement; returns the number of rows affected.
    int QueryExec(bool system, const QString &sql, const QVariantList &params = {});
    int QueryExec(bool system, const QString &sql, const QVariantMap &params);
    // Tables and queries handed out and still alive.
    int GetQueryOpenCount() const;
    int GetTableOpenCount() const;
    // Table names are one name space over all modules.
    QString GetTableFileName(const QString &moduleName, const QString &tableName) const;
    // Sets the index of a table handed out by the server; other datasets are left alone.
    void ChangeDataSetIndex(DataSet *dataSet, const QString &indexName);
    // Binds a table handed out by the server to a master data source over the index (keeps its open state).
    void SetMasterDataSourceRelation(DataSet *dataSet, DataSource *masterSource, const QString &indexName,
                                     const QString &masterFields);
    // The declared form of a table (field kinds and indexes), used when the table is opened, so that a memo
    // reads back as text, a char as char and a real as real. Declared tables are registered by
    // TableCreateOrUpdate and RegisterTableDef (the module manager registers the tables of every module it
    // loads and forgets them when it unloads the module); a table not registered is opened with the form read
    // from the database catalogue. The stored table decides which fields there are: a declared field it
    // lacks is left out, and a field stored otherwise than declared (a package newer than its tables) keeps
    // its stored form. Registrations outlive a reconnect.
    void RegisterTableDef(const TkoTableDef &tableDef);
    void RegisterTableSchema(const TableSchema &schema);
    void UnregisterTableSchema(const QString &tableName);

    // --- transactions of the Data database (nested levels are savepoints) ---
    void TransactionStart();
    void TransactionCommit();
    void TransactionRollback();
    bool TransactionInrogress() const;

    // --- local single-table databases (one SQLite file per table, outside the two databases) ---
    // Creates the file anew with one table named after the file's base name. False when the definition is
    // unusable or the folder is missing.
    bool TableLocalCreate(const TkoTableDef &tableDef, const QString &fileName);
    // The writable table of such a file; nullptr when it cannot be opened. Each file has its own connection,
    // so any number of local tables stay open side by side.
    std::unique_ptr<TkonxTable> TableLocalOpen(const QString &fileName);
    // The read-only table of a file from outside (an exchange archive's member): opened with the engine's
    // defensive settings and accepted only when the file holds exactly the declared table (its indexes
    // allowed) with the declared fields, and nothing else (no other table, no view, no trigger). nullptr with
    // the Czech reason in `error` otherwise.
    std::unique_ptr<TkonxTable> TableLocalOpenForeign(const TkoTableDef &tableDef, const QString &fileName,
                                                      QString &error);
    // Closes every local database opened by TableLocalOpen and TableLocalOpenForeign (their tables are closed).
    void CloseLocalDatabase();

    // --- declared tables and maintenance ---
    // The engine-neutral schema of a declared table; throws koException when the definition is unusable.
    static TableSchema GetDataDictionary(const TkoTableDef &tableDef);
    // Creates the declared table in the Data database or restructures it keeping the data. Refuses (False,
    // with a message) a table that another loaded module declares: `otherModulesTables` lists the table
    // names declared by every other loaded module. False when BeforeCreate refuses or the definition is
    // unusable; engine errors raise koDBException.
    bool TableCreateOrUpdate(bool system, const TkoTableDef &tableDef, const QStringList &otherModulesTables = {});
    // Maintenance of every table of the Data database. A failing table is reported (OnShowError and the task
    // information's FailedTables/LastError) and the run goes on with the next one. Returns False when any
    // table failed.
    bool TablesRecover(TkoDBTaskInfo &taskInfo);
    bool TablesReindex(TkoDBTaskInfo &taskInfo);
    bool TablesPack(TkoDBTaskInfo &taskInfo);
    // Packs one table of the Internal (system) or Data database; a failure is reported and gives False.
    bool TablePack(bool system, const QString &moduleName, const QString &tableName);

    // --- backup ---
    // The files a backup into the folder consists of: the Data and the Internal database, each named as the
    // embedded engine names it (EmbeddedFileName), so that a copy can be put back in place of the live file;
    // the copies of a server's databases get the embedded engine's default names ("Kolmar - Data.sqlite",
    // "Kolmar - Internal.sqlite").
    QString BackupFileName(const QString &folder, bool system) const;
    // Copies both databases into the folder, each consistent in itself while other workstations go on
    // writing (SqlBackup). Each copy is written under a temporary name, readable by the owner only, checked
    // (integrity and the row count of every table) and only then renamed to its final name, both after both
    // passed; a failure leaves the folder's previous backup as it was. Refuses the folders of the live
    // databases (compared as canonical paths and as device and inode, so a link or a bind mount to them is
    // refused too). `progress` gets 0..100 and may cancel with false. Raises koException with the reason.
    void BackupTo(const QString &folder, const std::function<bool(int percent)> &progress = {});
    // How a finished copy takes its final name (std::rename's result and errno); tests make it fail.
    std::function<int(const QString &from, const QString &to)> BackupRename;

    // Fires the events (public so that owners can re-fire them; each is a no-op when unassigned).
    void TriggerConnectionEnded();
    void TriggerConnectionEstablished();
    void TriggerConnectionFailed();
    QString TriggerGetCustomTCPIPConnectionInfo();
    void TriggerUpdateConnectionInfo(const QString &info);
    void TriggerShowError(const QString &message);

private:
    // The checked form of a declared table, or none after its fault was shown.
    std::optional<TableSchema> ShownDataDictionary(const TkoTableDef &tableDef);
    void requireConnected() const;
    bool connectEmbedded();
    // False (and the reason shown) when a missing embedded database would be created where a database was
    // meant to be: its partner exists, or the folders hold database files of other names.
    bool embeddedFilesPlausible();
    bool connectRemote();
    bool tryRemote(const QString &host, int port);
    bool openAliasFile(const QString &aliasPath, const QString &aliasName, std::unique_ptr<SqlConnection> &target);
    using TableStep = std::function<void(const QString &table, TkoDBTaskInfo &taskInfo)>;
    bool runOverTables(TkoDBTaskInfo &taskInfo, const TableStep &step);
    TableSchema schemaOf(SqlConnection &conn, const QString &table);
    void forgetOpenForms(const QString &lowerName);
    // `prepare` (when given) sets the table up before it opens.
    std::unique_ptr<TkonxTable> openTable(SqlConnection &conn, const QString &table, bool readOnly, bool keepOpenAllowed,
                                          const std::function<void(TkonxTable &)> &prepare = {});

    bool m_useRemote = false;
    bool m_connected = false;
    std::unique_ptr<TkoDatabaseConnector> m_connector;
    std::unique_ptr<SqlConnection> m_data;
    std::unique_ptr<SqlConnection> m_system;
    // Local databases by file (a prefix tells the read-only ones of files from outside).
    std::map<QString, std::unique_ptr<SqlConnection>> m_locals;
    QList<QPointer<DataSet>> m_tables;
    QList<QPointer<DataSet>> m_queries;
    QHash<QString, TableSchema> m_schemas;   // declared, by lower-case table name
    QHash<QString, TableSchema> m_openForms; // declared forms matched to the stored tables, until a disconnect
};
