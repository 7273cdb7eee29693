/*
 * Implements the two-connection install frame. The constructor opens a level on the data and
 * system connections and records each depth. Commit checks those depths, writes a journal row on
 * the data side, commits data and then system, and clears the row; Rollback unwinds each side from
 * its recorded depth. A depth field set to 0 marks its side as closed, so later rollbacks skip it.
 * RecoverHalfDone is static and works only from journal rows, so it runs without a transaction
 * object.
 */
#include "koInstallTransaction.h"

#include "koResStrVisual.h"

#include <SqlConnection.h>
#include <koException.h>

#include <QDateTime>
#include <QSysInfo>
#include <QSqlQuery>
#include <QtDebug>

#include <csignal>
#include <unistd.h>

std::function<void()> TkoInstallTransaction::BetweenCommits;

namespace {

// Inserted into statements with arg() and left unquoted.
const QString JournalTable = QStringLiteral("tblInstallJournal");
// A process of another computer cannot be asked whether it still runs: its entry is taken for abandoned after
// this long (an installation takes seconds).
constexpr qint64 ForeignEntryAgeSecs = 600;

QString hostName()
{
    return QSysInfo::machineHostName();
}

QString joined(const QStringList &aNames)
{
    return aNames.join(QLatin1Char(';'));
}

// Whether the installation of a journal entry may still be running.
bool mayStillRun(const QString &aHost, qint64 aPid, const QString &aStarted)
{
    // On this host an entry is running while kill with signal 0 succeeds for its PID. An entry
    // with the current process's own PID counts as ended, so this process recovers rows it left
    // itself.
    if (aHost == hostName())
        return aPid != qint64(::getpid()) && ::kill(pid_t(aPid), 0) == 0;
    const QDateTime started = QDateTime::fromString(aStarted, Qt::ISODate);
    // Another host's entry counts as running while its UTC start is less than ForeignEntryAgeSecs
    // old: started 599 s ago it is skipped, 600 s ago it is recovered. A start time that does not
    // parse counts as ended.
    return started.isValid() && started.secsTo(QDateTime::currentDateTimeUtc()) < ForeignEntryAgeSecs;
}

void dropJournalWhenEmpty(SqlConnection &aData)
{
    // The journal table exists only while it holds rows, so a missing table means there is nothing
    // to recover.
    if (aData.tableExists(JournalTable)
        && aData.selectValue(QStringLiteral("SELECT COUNT(*) FROM %1").arg(JournalTable)).toInt() == 0)
        aData.execDirect(QStringLiteral("DROP TABLE %1").arg(JournalTable));
}

} // namespace

TkoInstallTransaction::TkoInstallTransaction(SqlConnection &aData, SqlConnection &aSystem)
    : m_data(aData)
    , m_system(aSystem)
{
    // Each depth is read right after its start so that Commit and RollbackSide know which level is
    // the installation's. If the system start throws, Rollback undoes only the data level, because
    // m_systemDepth is still 0.
    m_data.transactionStart();
    m_dataDepth = m_data.transactionDepth();
    try {
        m_system.transactionStart();
    } catch (...) {
        Rollback();
        throw;
    }
    m_systemDepth = m_system.transactionDepth();
}

TkoInstallTransaction::~TkoInstallTransaction()
{
    Rollback();
}

void TkoInstallTransaction::TableCreated(const QString &aTableName)
{
    if (!m_createdTables.contains(aTableName, Qt::CaseInsensitive))
        m_createdTables.append(aTableName);
}

void TkoInstallTransaction::SetJournal(const QString &aPackage, const QString &aModule)
{
    m_package = aPackage;
    m_module = aModule;
}

void TkoInstallTransaction::Commit()
{
    // A depth that differs from the recorded one refuses the commit before anything is written.
    // For example, a data depth of 2 at the start and 3 now means module code left a level open.
    if (m_data.transactionDepth() != m_dataDepth || m_system.transactionDepth() != m_systemDepth)
        throw koException(QString::fromUtf8(_STR_InstallTransactionUnbalanced));
    // Written inside the data transaction, so the row commits or vanishes together with the
    // module's tables.
    WriteJournal();
    // Zeroed before the commit, so a later Rollback leaves the data side alone whether this commit
    // succeeds or fails.
    m_dataDepth = 0;
    // A failed commit has rolled its own side back already.
    try {
        m_data.transactionCommit();
    } catch (...) {
        // The data side did not commit, so the system side is rolled back too and neither database
        // keeps the installation.
        RollbackSide(m_system, m_systemDepth, "Internal");
        throw;
    }
    // Zeroed before the system commit for the same reason as the data depth.
    m_systemDepth = 0;
    if (BetweenCommits)
        BetweenCommits();
    try {
        m_system.transactionCommit();
    } catch (...) {
        // The data side is committed already and cannot roll back, so the created tables are
        // dropped as compensation and the journal row goes.
        DropCreatedTables();
        ClearJournal();
        throw;
    }
    ClearJournal();
}

void TkoInstallTransaction::WriteJournal()
{
    // Without SetJournal no row is written and m_journaled stays false, so ClearJournal does
    // nothing.
    if (m_package.isEmpty())
        return;
    // CreatedTables holds the names joined with ';', the form RecoverHalfDone splits again.
    m_data.execDirect(QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (Package VARCHAR(255) NOT NULL, Module VARCHAR(255) "
                                     "NOT NULL, CreatedTables VARCHAR(4000), Host VARCHAR(255) NOT NULL, "
                                     "Pid INTEGER NOT NULL, Started VARCHAR(30) NOT NULL)")
                          .arg(JournalTable));
    m_data.exec(QStringLiteral("INSERT INTO %1 (Package, Module, CreatedTables, Host, Pid, Started) VALUES (?, ?, ?, ?, ?, ?)")
                    .arg(JournalTable),
                {m_package, m_module, joined(m_createdTables), hostName(), qint64(::getpid()),
                 QDateTime::currentDateTimeUtc().toString(Qt::ISODate)});
    // Set only after the insert succeeded, so ClearJournal deletes only a row that was written.
    m_journaled = true;
}

// The installation is over either way: its journal row goes (and the journal with its last row). A failure
// leaves the row to the next recovery, which then finds the record and just removes it.
void TkoInstallTransaction::ClearJournal()
{
    if (!m_journaled)
        return;
    // Reset first, so a second call does nothing even when this delete throws.
    m_journaled = false;
    try {
        m_data.exec(QStringLiteral("DELETE FROM %1 WHERE Package = ? AND Host = ? AND Pid = ?").arg(JournalTable),
                    {m_package, hostName(), qint64(::getpid())});
        dropJournalWhenEmpty(m_data);
    } catch (const std::exception &e) {
        qWarning().noquote() << "Installation: journal of" << m_package << "not cleared:" << QString::fromUtf8(e.what());
    }
    // The journal table may just have been dropped, so cached statements naming it are discarded.
    m_data.clearStatementCache();
}

QStringList TkoInstallTransaction::RecoverHalfDone(SqlConnection &aData, const std::function<bool(const QString &)> &aInstalled)
{
    QStringList undone;
    if (!aData.tableExists(JournalTable))
        return undone;
    struct Entry
    {
        QString Package, Module, Tables, Host, Started;
        qint64 Pid;
    };
    QList<Entry> entries;
    {
        // The query lives in its own block, so it has finished before any entry changes the
        // journal.
        QSqlQuery query = aData.select(
            QStringLiteral("SELECT Package, Module, CreatedTables, Host, Pid, Started FROM %1 ORDER BY Started").arg(JournalTable));
        // Started is column 5 and Pid column 4, in the order of the Entry fields.
        while (query.next())
            entries.append({query.value(0).toString(), query.value(1).toString(), query.value(2).toString(),
                            query.value(3).toString(), query.value(5).toString(), query.value(4).toLongLong()});
    }
    for (const Entry &entry : std::as_const(entries)) {
        if (mayStillRun(entry.Host, entry.Pid, entry.Started))
            continue;
        // The module's record decides the outcome: when it exists only the journal row goes, and
        // when it does not the recorded tables are dropped as well.
        const bool finished = aInstalled(entry.Module);
        aData.transactionStart();
        try {
            if (!finished) {
                for (const QString &table : entry.Tables.split(QLatin1Char(';'), Qt::SkipEmptyParts))
                    if (aData.tableExists(table))
                        aData.execDirect(QStringLiteral("DROP TABLE ") + aData.dialect().quote(table));
            }
            aData.exec(QStringLiteral("DELETE FROM %1 WHERE Package = ? AND Host = ? AND Pid = ?").arg(JournalTable),
                       {entry.Package, entry.Host, entry.Pid});
            // Each entry commits on its own. A failure leaves earlier entries finished and this
            // one in the journal for the next run.
            aData.transactionCommit();
        } catch (...) {
            if (aData.transactionInProgress())
                aData.transactionRollback();
            aData.clearStatementCache();
            throw;
        }
        if (!finished) {
            undone.append(entry.Package);
            qWarning().noquote() << "Installation of" << entry.Package << "ended between its two commits; undone";
        }
    }
    dropJournalWhenEmpty(aData);
    aData.clearStatementCache();
    return undone;
}

void TkoInstallTransaction::Rollback()
{
    RollbackSide(m_system, m_systemDepth, "Internal");
    RollbackSide(m_data, m_dataDepth, "Data");
}

void TkoInstallTransaction::RollbackSide(SqlConnection &aConnection, int &aDepth, const char *aSide)
{
    if (aDepth == 0)
        return;
    // Levels that module code left open above the installation's go too.
    try {
        // Every level from the installation's own upwards is rolled back. With aDepth 2 and a
        // current depth of 4, three rollbacks bring the depth to 1.
        while (aConnection.transactionDepth() >= aDepth)
            aConnection.transactionRollback();
    } catch (const std::exception &e) {
        qWarning().noquote() << "Installation:" << aSide << "database not rolled back:" << QString::fromUtf8(e.what());
    }
    // Zeroed even after a failed rollback, so the side is not tried again.
    aDepth = 0;
    // Prepared statements may name tables the rollback removed or changed.
    aConnection.clearStatementCache();
}

void TkoInstallTransaction::DropCreatedTables()
{
    for (const QString &table : std::as_const(m_createdTables)) {
        // A table that cannot be dropped is logged, and the remaining tables are still tried.
        try {
            if (m_data.tableExists(table))
                m_data.execDirect(QStringLiteral("DROP TABLE ") + m_data.dialect().quote(table));
        } catch (const std::exception &e) {
            qWarning().noquote() << "Installation: table" << table
                                 << "created by an installation that failed is left:" << QString::fromUtf8(e.what());
        }
    }
    m_data.clearStatementCache();
}
