// libFuzzer entry point: every input is a report template, generated on a small SQLite database.
#include "ReportFuzzGenerate.h"

#include <QApplication>

#include <cstdint>

extern "C" int LLVMFuzzerInitialize(int *aArgc, char ***aArgv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // The application lives as long as the process: libFuzzer leaves through exit(), and destroying it in
    // the exit handlers, after Qt's own globals are gone, crashes.
    static auto *application = new QApplication(*aArgc, *aArgv);
    Q_UNUSED(application);
    reportfuzz::database();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *aData, size_t aSize)
{
    reportfuzz::generate(QByteArray(reinterpret_cast<const char *>(aData), qsizetype(aSize)));
    return 0;
}
