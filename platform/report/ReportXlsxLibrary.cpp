/*
 * Resolves the libxlsxwriter entry points once per process, at the first request. Any failure to
 * open the library or to find a function leaves the table null and records the reason text
 * instead.
 */
#include "ReportXlsxLibrary.h"

#include "koReportResStr.h"

#include <koSystemLibrary.h>

#include <memory>

namespace {

struct Loaded
{
    std::unique_ptr<ReportXlsxFunctions> functions;
    QString error;
};

Loaded load()
{
    Loaded loaded;
    TkoSystemLibrary library(KOLMAR_LIBXLSXWRITER_SONAME);
    auto functions = std::make_unique<ReportXlsxFunctions>();
#define REPORT_XLSX_LOAD(name) \
    functions->name = reinterpret_cast<decltype(functions->name)>(library.Function(#name));
    // Every listed function is looked up before Failed() is checked, so a single missing symbol
    // makes the whole table unavailable.
    REPORT_XLSX_FUNCTIONS(REPORT_XLSX_LOAD)
#undef REPORT_XLSX_LOAD
    if (library.Failed())
        loaded.error = QString::fromUtf8(_STR_XlsxLibraryMissing)
                           .arg(QStringLiteral(KOLMAR_LIBXLSXWRITER_SONAME), library.Reason());
    else
        loaded.functions = std::move(functions);
    return loaded;
}

} // namespace

const ReportXlsxFunctions *reportXlsxFunctions(QString &error)
{
    // A function-local static is initialized once and thread-safely, so a failed load is never
    // retried, and later calls get the same error.
    static const Loaded loaded = load();
    error = loaded.error;
    return loaded.functions.get();
}
