// libFuzzer entry point: every input is read as RTF into a document that is then laid out.
#include "koRtfReader.h"

#include <QGuiApplication>
#include <QTextDocument>

#include <cstdint>

// Leak detection stays on, with the suppression file beside this source (lsan.supp) for allocations that
// are not the reader's. LSAN_OPTIONS given at run time still win.
extern "C" const char *__lsan_default_options()
{
    return "suppressions=" KOLMAR_LSAN_SUPPRESSIONS;
}

extern "C" int LLVMFuzzerInitialize(int *aArgc, char ***aArgv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // The application lives as long as the process: libFuzzer leaves through exit(), and destroying it in
    // the exit handlers, after Qt's own globals are gone, crashes.
    static auto *application = new QGuiApplication(*aArgc, *aArgv);
    Q_UNUSED(application);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *aData, size_t aSize)
{
    // Inputs that aren't RTF stop at the first check; give every input the header so the parser is exercised.
    QByteArray rtf("{\\rtf1 ");
    rtf.append(reinterpret_cast<const char *>(aData), qsizetype(aSize));
    QTextDocument document;
    TkoRtfReader::Read(rtf, document);
    document.setTextWidth(400);
    (void)document.size();
    return 0;
}
