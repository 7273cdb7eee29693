#include "koZipLibrary.h"

#include "koArchiveResStr.h"
#include "koZipArchive.h"

#include <QString>

#include <dlfcn.h>

#include <memory>

namespace {

struct Loaded
{
    std::unique_ptr<koZipFunctions> functions;
    QString error;
};

QString loaderError()
{
    const char *error = dlerror();
    return error ? QString::fromLocal8Bit(error) : QString();
}

Loaded load()
{
    Loaded loaded;
    const QString name = QStringLiteral(KOLMAR_LIBZIP_SONAME);
    void *library = dlopen(KOLMAR_LIBZIP_SONAME, RTLD_LAZY | RTLD_LOCAL);
    if (!library) {
        loaded.error = QString::fromUtf8(_STR_ZipLibraryMissing).arg(name, loaderError());
        return loaded;
    }
    auto functions = std::make_unique<koZipFunctions>();
#define KO_ZIP_LOAD(function)                                                                                       \
    functions->function = reinterpret_cast<decltype(functions->function)>(dlsym(library, #function));               \
    if (!functions->function) {                                                                                      \
        loaded.error = QString::fromUtf8(_STR_ZipLibraryMissing).arg(name, loaderError());                            \
        return loaded;                                                                                               \
    }
    KO_ZIP_FUNCTIONS(KO_ZIP_LOAD)
#undef KO_ZIP_LOAD
    // The library stays loaded for the process: the functions are kept.
    loaded.functions = std::move(functions);
    return loaded;
}

} // namespace

const koZipFunctions &koZip()
{
    static const Loaded loaded = load();
    if (!loaded.functions)
        throw ZipArchiveError(loaded.error);
    return *loaded.functions;
}
