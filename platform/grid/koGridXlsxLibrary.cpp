#include "koGridXlsxLibrary.h"

#include "koGridResStr.h"

#include <dlfcn.h>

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
    const auto failed = [&loaded] {
        const char *reason = dlerror();
        loaded.error = QString::fromUtf8(_STR_GridXlsxLibraryMissing)
                           .arg(QStringLiteral(KOLMAR_LIBXLSXWRITER_SONAME), QString::fromLocal8Bit(reason ? reason : ""));
        return std::move(loaded);
    };
    void *library = dlopen(KOLMAR_LIBXLSXWRITER_SONAME, RTLD_LAZY | RTLD_LOCAL);
    if (!library)
        return failed();
    auto functions = std::make_unique<koGridXlsxFunctions>();
#define KO_GRID_XLSX_LOAD(name)                                                                                      \
    functions->name = reinterpret_cast<decltype(functions->name)>(dlsym(library, #name));                            \
    if (!functions->name)                                                                                            \
        return failed();
    KO_GRID_XLSX_FUNCTIONS(KO_GRID_XLSX_LOAD)
#undef KO_GRID_XLSX_LOAD
    // The library stays loaded for the process: the functions are kept.
    loaded.functions = std::move(functions);
    return loaded;
}

} // namespace

const koGridXlsxFunctions *koGridXlsx(QString &error)
{
    static const Loaded loaded = load();
    error = loaded.error;
    return loaded.functions.get();
}
