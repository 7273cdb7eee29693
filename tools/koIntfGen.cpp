/*
 * Loads a module definition and generates its interface unit. It writes <ModuleName>IntfUnit.h and
 * <ModuleName>IntfUnit.cpp into the output folder, creating the folder first. The optional third
 * argument is passed through as the hand-written header that the generated header includes at its
 * end. Each file is rewritten only when its text differs, so unchanged files keep their
 * timestamps.
 */
#include "koIntfGenerator.h"

#include <koCustomModule.h>
#include <koDefinitionFile.h>
#include <koException.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <cstdio>

namespace {

// Writes only a changed text, so that callers rebuild exactly when the interface changed; the file is left
// read-only because the next change of the definition writes it again.
bool writeIfChanged(const QString &aFileName, const QString &aText)
{
    const QByteArray bytes = aText.toUtf8();
    QFile current(aFileName);
    // A file that cannot be opened or whose bytes differ falls through to the write; identical
    // content counts as success without touching the file.
    if (current.open(QIODevice::ReadOnly) && current.readAll() == bytes)
        return true;
    current.close();
    QSaveFile output(aFileName);
    if (!output.open(QIODevice::WriteOnly) || output.write(bytes) != bytes.size() || !output.commit()) {
        std::fprintf(stderr, "%s: %s\n", qPrintable(aFileName), qPrintable(output.errorString()));
        return false;
    }
    QFile::setPermissions(aFileName, QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther);
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 3 || args.size() > 4) {
        std::fprintf(stderr, "Použití: koIntfGen <definice.kodef.json> <výstupní složka> [<vlastní hlavička>]\n");
        return 2;
    }
    try {
        QString moduleClass;
        const auto module = TkoDefinitionFile::LoadFile(args.at(1), &moduleClass);
        const TkoIntfUnit unit = koGenerateIntfUnit(*module, moduleClass, QFileInfo(args.at(1)).fileName(),
                                                    args.value(3));
        const QDir outDir(args.at(2));
        if (!outDir.mkpath(QStringLiteral(".")))
            return 1;
        const QString base = outDir.filePath(unit.ModuleName + QStringLiteral("IntfUnit"));
        // The header is written first, and because of the short-circuit a failed header write
        // means the source is not attempted.
        if (!writeIfChanged(base + QStringLiteral(".h"), unit.Header)
            || !writeIfChanged(base + QStringLiteral(".cpp"), unit.Source))
            return 1;
    } catch (const koException &error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
    return 0;
}
