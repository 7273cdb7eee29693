// The binary student-list readers of the package: each loads the library of the readers on its first use.
#include "koEvidenceBaseImportFormats.h"
#include "koEvidenceBaseImportRows.h"

#include <koSystemLibrary.h>

#include <QLibrary>

namespace {

// The library sits in the program folder, the parent of the package's folder (Modules/). It stays loaded to
// the end of the process: the table and the code it names are its own, and nothing of the package is kept in
// it, so the package may be unloaded and loaded again meanwhile.
const TkoImportFormats &formats()
{
    static const TkoImportFormats *loaded = nullptr;
    if (loaded)
        return *loaded;
    QLibrary library(TkoSystemLibrary::BesideCodeOf(reinterpret_cast<const void *>(&formats),
                                                    QStringLiteral("../lib%1.so").arg(QLatin1String(koImportFormatsLibrary))));
    if (!library.load())
        koImportBroken(QStringLiteral("knihovnu pro čtení tohoto formátu nelze načíst (%1).").arg(library.errorString()));
    using Entry = const TkoImportFormats *(*)();
    const auto entry = reinterpret_cast<Entry>(library.resolve(koImportFormatsEntry));
    if (!entry || !entry())
        koImportBroken(QStringLiteral("knihovna pro čtení tohoto formátu je poškozená."));
    loaded = entry();
    return *loaded;
}

} // namespace

TkoImportTable koReadXls(const QString &aFileName)
{
    return formats().ReadXls(aFileName);
}

TkoImportTable koReadDbf(const QString &aFileName)
{
    return formats().ReadDbf(aFileName);
}

QStringList koAccessTableNames(const QString &aFileName)
{
    return formats().AccessTableNames(aFileName);
}

TkoImportTable koReadAccessTable(const QString &aFileName, const QString &aTable)
{
    return formats().ReadAccessTable(aFileName, aTable);
}

TkoImportTable koReadSav(const QString &aFileName)
{
    return formats().ReadSav(aFileName);
}
