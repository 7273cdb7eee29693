/*
 * Maps RTF font charsets to Windows code pages and turns 8-bit RTF bytes into text. Decode asks
 * DecoderFor for the page's decoder, which builds one Qt decoder per code page on first use and
 * keeps it in mDecoders for the object's lifetime. When no decoder can be had for a page, Decode
 * falls back to Latin-1.
 */
#include "koRtfCodePage.h"

int TkoRtfCodePage::ForCharset(int aCharset)
{
    switch (aCharset) {
    case 77: return 10000;
    case 128: return 932;
    case 129: return 949;
    case 134: return 936;
    case 136: return 950;
    case 161: return 1253;
    case 162: return 1254;
    case 163: return 1258;
    case 177: return 1255;
    case 178: return 1256;
    case 186: return 1257;
    case 204: return 1251;
    case 222: return 874;
    case 238: return 1250;
    // Any charset not listed, 0 included, gives 0, so the caller uses the document's code page.
    default: return 0;
    }
}

QString TkoRtfCodePage::Decode(int aCodePage, QByteArrayView aBytes)
{
    QStringDecoder *decoder = DecoderFor(aCodePage);
    if (!decoder)
        return QString::fromLatin1(aBytes.data(), aBytes.size());
    // One decoder serves every call for its page, so its state is cleared first; bytes left over
    // from an earlier call cannot join this one.
    decoder->resetState();
    return decoder->decode(aBytes);
}

QStringDecoder *TkoRtfCodePage::DecoderFor(int aCodePage)
{
    auto found = mDecoders.find(aCodePage);
    if (found != mDecoders.end())
        return found->second.get();

    QByteArray name;
    // A page not named here leaves name empty and so gets no decoder.
    if (aCodePage == 65001)
        name = "UTF-8";
    else if (aCodePage == 10000)
        name = "macintosh";
    else if (aCodePage == 932)
        name = "Shift_JIS";
    else if (aCodePage == 936)
        name = "GBK";
    else if (aCodePage == 949)
        name = "windows-949";
    else if (aCodePage == 950)
        name = "Big5";
    else if (aCodePage == 874)
        name = "windows-874";
    else if (aCodePage >= 1250 && aCodePage <= 1258)
        name = "windows-" + QByteArray::number(aCodePage);
    else if (aCodePage == 437 || aCodePage == 850 || aCodePage == 852)
        name = "IBM" + QByteArray::number(aCodePage);

    std::unique_ptr<QStringDecoder> decoder;
    if (!name.isEmpty()) {
        decoder = std::make_unique<QStringDecoder>(name.constData(), QStringDecoder::Flag::Stateless);
        // A name this Qt build has no codec for gives an invalid decoder. It is dropped so that
        // Decode falls back to Latin-1.
        if (!decoder->isValid())
            decoder.reset();
    }
    QStringDecoder *result = decoder.get();
    // A null entry is stored as well, so an unsupported page is looked up only once; later calls
    // get null straight from the map.
    mDecoders.emplace(aCodePage, std::move(decoder));
    return result;
}
