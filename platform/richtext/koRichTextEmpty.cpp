#include "koRichTextEmpty.h"

#include "koRtfCompress.h"
#include "koRtfReader.h"

#include <QTextDocument>

namespace {

// Qt marks the start and end of every table cell and frame with these characters inside the text.
constexpr char16_t FrameStart = 0xFDD0;
constexpr char16_t FrameEnd = 0xFDD1;

bool isBlank(QChar ch)
{
    return ch.isSpace() || ch.unicode() == FrameStart || ch.unicode() == FrameEnd;
}

} // namespace

bool RichTextIsEmpty(const QTextDocument &document)
{
    // A picture or object is the object replacement character, which is not white space.
    const QString text = document.toRawText();
    return std::all_of(text.cbegin(), text.cend(), isBlank);
}

bool RichTextIsEmpty(const QByteArray &stored)
{
    const QByteArray rtf = RTFDecompress(stored);
    if (rtf.trimmed().isEmpty())
        return true;
    QTextDocument document;
    if (!TkoRtfReader::Read(rtf, document, nullptr))
        return false;
    return RichTextIsEmpty(document);
}
