#pragma once

#include <QByteArray>
#include <QString>
#include <QStringDecoder>

#include <map>
#include <memory>

// Decodes the 8-bit text of RTF (\'hh and raw bytes) in Windows code pages, keeping one decoder per page.
class TkoRtfCodePage
{
public:
    static constexpr int kDefaultCodePage = 1250;

    // The Windows code page of a font's \fcharset, or 0 when the charset names none (ANSI, default, symbol):
    // such fonts use the document's code page.
    static int ForCharset(int aCharset);

    // Unknown or unsupported pages decode as Latin-1 rather than losing the text.
    QString Decode(int aCodePage, QByteArrayView aBytes);

private:
    QStringDecoder *DecoderFor(int aCodePage);

    std::map<int, std::unique_ptr<QStringDecoder>> mDecoders;
};
