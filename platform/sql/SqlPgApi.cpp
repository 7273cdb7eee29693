#include "SqlPgApi.h"

#include "koSqlStrings.h"

#include <QString>
#include <QtDebug>

#include <dlfcn.h>

#include <memory>

namespace {

// The file the build's libpq names itself (CMakeLists.txt); Qt's PostgreSQL driver links the same one.
constexpr const char *LibraryName = KOLMAR_LIBPQ_SONAME;

QString loaderError()
{
    const char *error = dlerror();
    return error ? QString::fromLocal8Bit(error) : QString();
}

std::unique_ptr<SqlPgApi> loadApi()
{
    void *library = dlopen(LibraryName, RTLD_LAZY | RTLD_LOCAL);
    if (!library) {
        qWarning().noquote() << QString::fromUtf8(_STR_PgLibraryMissing).arg(QLatin1String(LibraryName), loaderError());
        return nullptr;
    }
    auto api = std::make_unique<SqlPgApi>();
    bool complete = true;
#define KO_SQL_PG_LOAD(name)                                                                                        \
    api->name = reinterpret_cast<decltype(api->name)>(dlsym(library, #name));                                       \
    if (!api->name) {                                                                                                \
        qWarning().noquote() << QString::fromUtf8(_STR_PgLibraryMissing).arg(QLatin1String(LibraryName), loaderError()); \
        complete = false;                                                                                            \
    }
    KO_SQL_PG_FUNCTIONS(KO_SQL_PG_LOAD)
#undef KO_SQL_PG_LOAD
    // The library stays loaded for the process: the functions are kept.
    return complete ? std::move(api) : nullptr;
}

} // namespace

const SqlPgApi *sqlPgApi()
{
    static const std::unique_ptr<SqlPgApi> api = loadApi();
    return api.get();
}
