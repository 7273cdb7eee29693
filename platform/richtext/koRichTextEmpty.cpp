#include "koRichTextEmpty.h"

#include "koRtfCompress.h"
#include "koRtfReader.h"

#include <QTextDocument>

#include <algorithm>

namespace {

// Qt marks the start and end of every table cell and frame with these characters inside the text.
constexpr char16_t FrameStart = 0xFDD0;
constexpr char16_t FrameEnd = 0xFDD1;

bool isBreak(QChar ch)
{
    switch (ch.unicode()) {
    case QChar::ParagraphSeparator:
    case QChar::LineSeparator:
    case u'\n':
    case FrameStart:
    case FrameEnd:
        return true;
    default:
        return false;
    }
}

} // namespace

bool RichTextIsEmpty(const QTextDocument &document)
{
    // A picture or object is the object replacement character, which is not a break.
    const QString text = document.toRawText();
    return std::all_of(text.cbegin(), text.cend(), isBreak);
}

bool RichTextIsEmpty(const QByteArray &stored)
{
    if (stored.isEmpty())
        return true;
    const QByteArray rtf = RTFDecompress(stored);
    QTextDocument document;
    if (!TkoRtfReader::Read(rtf, document, nullptr))
        return false;
    return RichTextIsEmpty(document);
}
