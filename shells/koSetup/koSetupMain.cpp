// koSetup: the explicit set-up step of an installation (database folders, system tables, first administrator).

#include "koResStrSetup.h"
#include "koSetupArgs.h"
#include "koSetupRun.h"

#include <QCoreApplication>

#include <cstdio>
#include <exception>

namespace {

// Writes the text as UTF-8, adds a newline when it has none, and flushes at once so that output is
// not held in a buffer.
void printTo(FILE *stream, const QString &text)
{
    std::fputs(text.toUtf8().constData(), stream);
    if (!text.endsWith(QLatin1Char('\n')))
        std::fputc('\n', stream);
    std::fflush(stream);
}

int runSetup(int argc, char *argv[])
{
    // The application object has to exist before QCoreApplication::arguments and
    // applicationDirPath are used.
    QCoreApplication app(argc, argv);
    TkoSetupOptions options;
    QString usageError;
    // mid(1) drops the program name; a usage error prints the message and then the usage on
    // stderr.
    if (!koParseSetupArgs(QCoreApplication::arguments().mid(1), options, usageError)) {
        printTo(stderr, usageError);
        printTo(stderr, koSetupUsage());
        return koSetupUsageError;
    }
    if (options.Help) {
        printTo(stdout, koSetupUsage());
        return koSetupOk;
    }
    TkoSetup setup;
    setup.ProgramFolder = QCoreApplication::applicationDirPath();
    setup.OnInfo = [](const QString &text) { printTo(stdout, text); };
    setup.OnError = [](const QString &text) { printTo(stderr, text); };
    // The exit code is whatever Run returns: koSetupOk or koSetupError.
    return setup.Run(options);
}

} // namespace

int main(int argc, char *argv[])
{
    try {
        // Exceptions thrown outside Run's own handling, such as while creating the application or
        // parsing, end here with koSetupError.
        return runSetup(argc, argv);
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s\n", QString::fromUtf8(_STR_SetupFailed).arg(QString::fromLocal8Bit(e.what())).toUtf8().constData());
    } catch (...) {
        std::fprintf(stderr, "%s\n", _STR_SetupUnexpected);
    }
    return koSetupError;
}
