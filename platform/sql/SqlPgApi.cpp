/*
 * Fills a table of libpq function pointers by looking each name up in the shared library, once per
 * process.
 */
#include "SqlPgApi.h"

#include "koSqlStrings.h"

#include <koSystemLibrary.h>

#include <QString>
#include <QtDebug>

#include <memory>

namespace {

// The file the build's libpq names itself (CMakeLists.txt); Qt's PostgreSQL driver links the same one.
constexpr const char *LibraryName = KOLMAR_LIBPQ_SONAME;

std::unique_ptr<SqlPgApi> loadApi()
{
    TkoSystemLibrary library(LibraryName);
    auto api = std::make_unique<SqlPgApi>();
// Each listed name becomes one lookup, cast to its member's type.
#define KO_SQL_PG_LOAD(name) api->name = reinterpret_cast<decltype(api->name)>(library.Function(#name));
    KO_SQL_PG_FUNCTIONS(KO_SQL_PG_LOAD)
#undef KO_SQL_PG_LOAD
    if (!library.Failed())
        return api;
    qWarning().noquote() << QString::fromUtf8(_STR_PgLibraryMissing).arg(QLatin1String(LibraryName), library.Reason());
    return nullptr;
}

} // namespace

const SqlPgApi *sqlPgApi()
{
    // A function-local static is initialised once, even under concurrent first calls, so a failed
    // load is neither retried nor logged again.
    static const std::unique_ptr<SqlPgApi> api = loadApi();
    return api.get();
}
