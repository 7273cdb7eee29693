#include "koInstallTransaction.h"

#include "koResStrVisual.h"

#include <SqlConnection.h>
#include <koException.h>

#include <QtDebug>

TkoInstallTransaction::TkoInstallTransaction(SqlConnection &aData, SqlConnection &aSystem)
    : m_data(aData)
    , m_system(aSystem)
{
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

void TkoInstallTransaction::Commit()
{
    if (m_data.transactionDepth() != m_dataDepth || m_system.transactionDepth() != m_systemDepth)
        throw koException(QString::fromUtf8(_STR_InstallTransactionUnbalanced));
    m_dataDepth = 0;
    // A failed commit has rolled its own side back already.
    try {
        m_data.transactionCommit();
    } catch (...) {
        RollbackSide(m_system, m_systemDepth, "Internal");
        throw;
    }
    m_systemDepth = 0;
    try {
        m_system.transactionCommit();
    } catch (...) {
        DropCreatedTables();
        throw;
    }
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
        while (aConnection.transactionDepth() >= aDepth)
            aConnection.transactionRollback();
    } catch (const std::exception &e) {
        qWarning().noquote() << "Installation:" << aSide << "database not rolled back:" << QString::fromUtf8(e.what());
    }
    aDepth = 0;
    // Prepared statements may name tables the rollback removed or changed.
    aConnection.clearStatementCache();
}

void TkoInstallTransaction::DropCreatedTables()
{
    for (const QString &table : std::as_const(m_createdTables)) {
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
