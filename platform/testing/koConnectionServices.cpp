/*
 * Sends the application services' transaction calls to one SQL connection, counting each start,
 * commit and rollback when a count was given; the constructor installs it as koAppServices.
 */
#include "koConnectionServices.h"

#include "koStatementCount.h"

#include <SqlConnection.h>

TkoConnectionServices::TkoConnectionServices(SqlConnection &aConn, TkoStatementCount *aCount)
    : m_conn(aConn), m_count(aCount), m_previous(koAppServices)
{
    koAppServices = this;
}

TkoConnectionServices::~TkoConnectionServices()
{
    // The earlier services come back only while this one is still current, so a later MakeCurrent
    // on another instance is not undone here.
    if (koAppServices == this)
        koAppServices = m_previous;
}

void TkoConnectionServices::Counted()
{
    if (m_count)
        ++m_count->Transactions;
}

void TkoConnectionServices::TransactionStart()
{
    Counted();
    m_conn.transactionStart();
}

void TkoConnectionServices::TransactionCommit()
{
    Counted();
    m_conn.transactionCommit();
}

void TkoConnectionServices::TransactionRollback()
{
    Counted();
    m_conn.transactionRollback();
}

bool TkoConnectionServices::TransactionInrogress()
{
    return m_conn.transactionInProgress();
}
