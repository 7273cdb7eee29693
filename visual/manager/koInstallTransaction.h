#pragma once

#include "KolmarVisualExport.h"
#include <QString>
#include <QStringList>

#include <functional>

class SqlConnection;

// The all-or-nothing frame of one module installation over the two databases: the module's tables live in
// the Data database, its record and default groups in the Internal database. Two connections, and no commit
// across two databases is available on both engines (PostgreSQL's prepared transactions are off unless the
// server is configured for them), so:
// - both sides run in a transaction (a savepoint where the caller had one open already) and nothing commits
//   until every step succeeded; any failure before that rolls both back completely, restructured tables too;
// - then the Data side commits first and the Internal side last. The Internal side holds the record that
//   makes the module installed, so no failure leaves a record behind. Should the Internal side fail to commit
//   after the Data side did, the tables this installation created are dropped again; tables it restructured
//   keep their new form and what the module wrote into them, which a later installation of the same package
//   takes over as it is (bringing a table that is in the declared form to that form changes nothing, and
//   modules already upgrade their data idempotently, since a removed module's tables stay for a reinstall).
// - A process that ends between the two commits (killed, powered off) cannot compensate. So the Data side
//   commits together with a journal row (package, module, the tables the installation created, the process),
//   which is removed once the Internal side has committed. RecoverHalfDone, run by the next start and the next
//   installation, finishes what it finds: when the module's record made it, the row just goes; otherwise the
//   half-done installation is undone like a failed Internal commit (its tables dropped).
class KOLMARVISUAL_EXPORT TkoInstallTransaction
{
public:
    // Starts both transactions; throws koDBException when either cannot start (nothing stays open then).
    TkoInstallTransaction(SqlConnection &aData, SqlConnection &aSystem);
    // Rolls back whatever is still open.
    ~TkoInstallTransaction();
    TkoInstallTransaction(const TkoInstallTransaction &) = delete;
    TkoInstallTransaction &operator=(const TkoInstallTransaction &) = delete;

    // A table of the Data database that the installation created (it did not exist before).
    void TableCreated(const QString &aTableName);
    const QStringList &CreatedTables() const { return m_createdTables; }

    // The package and module that Commit writes into the journal (nothing is journaled without them).
    void SetJournal(const QString &aPackage, const QString &aModule);

    // Finishes the installations of the journal whose process has ended: `aInstalled` tells whether a module
    // has its record in the Internal database. Returns the packages that were undone. Throws koDBException
    // when the journal cannot be read or an entry not be undone (that entry stays for the next time).
    static QStringList RecoverHalfDone(SqlConnection &aData, const std::function<bool(const QString &)> &aInstalled);
    // Called between the two commits; tests end the process there.
    static std::function<void()> BetweenCommits;

    // Commits as described above. Throws koException when module code left a transaction level open or
    // closed one of these (nothing is committed then), and koDBException when a side could not commit (the
    // other side rolled back or compensated first).
    void Commit();
    // Rolls both sides back to where they were before the installation (the Internal side first); never
    // throws, a failure is logged.
    void Rollback();

private:
    void RollbackSide(SqlConnection &aConnection, int &aDepth, const char *aSide);
    void DropCreatedTables();
    void WriteJournal();
    void ClearJournal();

    SqlConnection &m_data;
    SqlConnection &m_system;
    // The transaction depth of each side while the installation's level is open; 0 once it is closed.
    int m_dataDepth = 0;
    int m_systemDepth = 0;
    QStringList m_createdTables;
    QString m_package;
    QString m_module;
    bool m_journaled = false;
};
