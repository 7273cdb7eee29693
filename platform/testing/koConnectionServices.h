#pragma once

#include "koNullServices.h"

class SqlConnection;
struct TkoStatementCount;

// Application services whose transactions go to one connection, counted when aCount is given. While it
// lives it is koAppServices.
class TkoConnectionServices : public TkoNullServices
{
public:
    explicit TkoConnectionServices(SqlConnection &aConn, TkoStatementCount *aCount = nullptr);
    ~TkoConnectionServices() override;

    void TransactionStart() override;
    void TransactionCommit() override;
    void TransactionRollback() override;
    bool TransactionInrogress() override;

    // Makes another connection's services the current ones (two workstations in one process).
    void MakeCurrent() { koAppServices = this; }

private:
    void Counted();

    SqlConnection &m_conn;
    TkoStatementCount *m_count;
    TkoApplicationServices *m_previous;
};
