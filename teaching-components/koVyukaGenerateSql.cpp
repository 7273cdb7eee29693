/*
 * Adapts a SqlConnection to the generator. The query event opens a SqlQuery on the connection with
 * the values bound, and wiring also sets the output sink.
 */
#include "koVyukaGenerateSql.h"

#include "koSqlRecordSink.h"

#include <SqlQuery.h>

TkoVariationsGenerator::TkoExecuteSQLQueryEvent koSqlQueryEvent(SqlConnection &aConn)
{
    return [&aConn](const QString &aSQL, const QVariantList &aParams) -> std::unique_ptr<DataSet> {
        auto query = std::make_unique<SqlQuery>(&aConn, aSQL);
        query->SetParams(aParams);
        query->Open();
        // The open query is returned as its DataSet, owned by the caller.
        return query;
    };
}

void koWireGenerator(TkoVariationsGenerator &aGenerator, SqlConnection &aConn, TkoSqlRecordSink &aSink)
{
    aGenerator.SetOutput(&aSink);
    aGenerator.SetExecuteSQLQuery(koSqlQueryEvent(aConn));
}
