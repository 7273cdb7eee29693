#pragma once

#include "koSqlExport.h"

#include <libpq-fe.h>

// The functions of libpq the layer calls on the connections of Qt's PostgreSQL driver. They are taken from the
// libpq that driver has loaded (the same library, once per process) instead of linking it: a program on the
// embedded engine then never loads the PostgreSQL client and what it needs (TLS, Kerberos, LDAP).
#define KO_SQL_PG_FUNCTIONS(F)                                                                                      \
    F(PQcancel) F(PQclear) F(PQcmdTuples) F(PQconsumeInput) F(PQenterPipelineMode) F(PQerrorMessage) F(PQexec)      \
    F(PQexitPipelineMode) F(PQfmod) F(PQfname) F(PQfreeCancel) F(PQfreemem) F(PQftype) F(PQgetCancel)              \
    F(PQgetCopyData) F(PQgetResult) F(PQgetisnull) F(PQgetlength) F(PQgetvalue) F(PQisBusy) F(PQnfields)           \
    F(PQntuples) F(PQparameterStatus) F(PQpipelineStatus) F(PQpipelineSync) F(PQresultErrorField)                  \
    F(PQresultErrorMessage) F(PQresultStatus) F(PQsendPrepare) F(PQsendQuery) F(PQsendQueryParams)                 \
    F(PQsendQueryPrepared) F(PQsetNoticeReceiver) F(PQsocket) F(PQstatus) F(PQtransactionStatus)                   \
    F(PQunescapeBytea)

struct SqlPgApi
{
#define KO_SQL_PG_MEMBER(name) decltype(&::name) name = nullptr;
    KO_SQL_PG_FUNCTIONS(KO_SQL_PG_MEMBER)
#undef KO_SQL_PG_MEMBER
};

// libpq's functions, loaded at the first call and kept for the process (libpq is never unloaded); null, with
// the reason in the log once, when libpq cannot be loaded or lacks one of them.
KOSQL_EXPORT const SqlPgApi *sqlPgApi();

// The functions where a client of a connection exists: SqlPgDialect::createClient makes one only when they
// are loaded.
inline const SqlPgApi &sqlPg()
{
    return *sqlPgApi();
}
