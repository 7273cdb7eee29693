/*
 * Loads libzip's functions once per process and hands them out. The first call of koZip() runs
 * load(), which fills each pointer named by KO_ZIP_FUNCTIONS from the system library and keeps the
 * table only when the library reports no failure; otherwise the loader's reason is kept and thrown
 * on that call and each later one.
 */
#include "koZipLibrary.h"

#include "koArchiveResStr.h"
#include "koZipArchive.h"

#include <koSystemLibrary.h>

#include <QString>

#include <memory>

namespace {

struct Loaded
{
    std::unique_ptr<koZipFunctions> functions;
    QString error;
};

Loaded load()
{
    Loaded loaded;
    TkoSystemLibrary library(KOLMAR_LIBZIP_SONAME);
    auto functions = std::make_unique<koZipFunctions>();
#define KO_ZIP_LOAD(function) \
    functions->function = reinterpret_cast<decltype(functions->function)>(library.Function(#function));
    KO_ZIP_FUNCTIONS(KO_ZIP_LOAD)
#undef KO_ZIP_LOAD
    if (library.Failed())
        loaded.error =
            QString::fromUtf8(_STR_ZipLibraryMissing).arg(QStringLiteral(KOLMAR_LIBZIP_SONAME), library.Reason());
    else
        loaded.functions = std::move(functions);
    return loaded;
}

} // namespace

const koZipFunctions &koZip()
{
    // A function-local static, so loading is attempted once, even after a failure.
    static const Loaded loaded = load();
    if (!loaded.functions)
        throw ZipArchiveError(loaded.error);
    return *loaded.functions;
}
