/*
 * Compiles one module definition file into a binary section and writes it to the output path. It
 * fails when an optional third argument names a module class other than the one the definition
 * declares. Exit code 2 flags a wrong argument count, and 1 flags a compile, class or write
 * failure.
 */
#include <koDefinitionFile.h>
#include <koException.h>

#include <QCoreApplication>
#include <QFile>
#include <QSaveFile>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 3 || args.size() > 4) {
        std::fprintf(stderr, "Použití: koDefCompiler <definice.kodef.json> <výstup> [<třída modulu>]\n");
        return 2;
    }
    try {
        QString moduleClass;
        const QByteArray section = TkoDefinitionFile::CompileFile(args.at(1), &moduleClass);
        if (args.size() == 4 && args.at(3) != moduleClass) {
            std::fprintf(stderr, "%s: třída modulu je %s, očekávána %s\n", qPrintable(args.at(1)),
                         qPrintable(moduleClass), qPrintable(args.at(3)));
            return 1;
        }
        QSaveFile output(args.at(2));
        // QSaveFile replaces the target only on commit, so a failed open, short write or failed
        // commit leaves any earlier output file as it was.
        if (!output.open(QIODevice::WriteOnly) || output.write(section) != section.size() || !output.commit()) {
            std::fprintf(stderr, "%s: %s\n", qPrintable(args.at(2)), qPrintable(output.errorString()));
            return 1;
        }
    } catch (const koException &error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
    return 0;
}
