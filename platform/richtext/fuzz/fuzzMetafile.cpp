// libFuzzer entry point of the metafile players: the first byte says WMF (even) or EMF (odd), the rest is
// drawn at a small size.
#include "koMetafileRender.h"

#include <QGuiApplication>

#include <cstdint>

extern "C" int LLVMFuzzerInitialize(int *aArgc, char ***aArgv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Log lines of damaged input would flood the fuzzer's output.
    qputenv("QT_LOGGING_RULES", "*.warning=false");
    static auto *application = new QGuiApplication(*aArgc, *aArgv);
    Q_UNUSED(application);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *aData, size_t aSize)
{
    if (aSize < 1)
        return 0;
    const auto kind = aData[0] % 2 ? TkoMetafileRender::Kind::Emf : TkoMetafileRender::Kind::Wmf;
    const QByteArrayView bytes(reinterpret_cast<const char *>(aData + 1), qsizetype(aSize - 1));
    QImage image;
    QString reason;
    TkoMetafileRender::Render(bytes, kind, QSize(160, 120), image, reason);
    (void)TkoMetafileRender::NaturalSize(bytes, kind);
    return 0;
}
