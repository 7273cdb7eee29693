/*
 * Loads libxlsxwriter's functions by name once and hands out the table, or null with a reason.
 * load fills each member through the function-list macro and keeps the table only when the library
 * reports no failure.
 */
#include "koGridXlsxLibrary.h"

#include "koGridResStr.h"

#include <koSystemLibrary.h>

#include <memory>

namespace {

struct Loaded
{
    std::unique_ptr<koGridXlsxFunctions> functions;
    QString error;
};

Loaded load()
{
    Loaded loaded;
    TkoSystemLibrary library(KOLMAR_LIBXLSXWRITER_SONAME);
    auto functions = std::make_unique<koGridXlsxFunctions>();
#define KO_GRID_XLSX_LOAD(name) \
    functions->name = reinterpret_cast<decltype(functions->name)>(library.Function(#name));
    KO_GRID_XLSX_FUNCTIONS(KO_GRID_XLSX_LOAD)
#undef KO_GRID_XLSX_LOAD
    if (library.Failed())
        loaded.error = QString::fromUtf8(_STR_GridXlsxLibraryMissing)
                           .arg(QStringLiteral(KOLMAR_LIBXLSXWRITER_SONAME), library.Reason());
    else
        loaded.functions = std::move(functions);
    return loaded;
}

} // namespace

const koGridXlsxFunctions *koGridXlsx(QString &error)
{
    // Built by the first call only (function statics initialize once, even across threads); later
    // calls return the same table and copy the same error.
    static const Loaded loaded = load();
    error = loaded.error;
    return loaded.functions.get();
}
