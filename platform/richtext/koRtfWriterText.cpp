#include "koRtfWriterText.h"

#include <QStringDecoder>
#include <QtMath>

#include <algorithm>
#include <vector>

namespace koRtfWriterText {
namespace {

constexpr char HexDigits[] = "0123456789abcdef";

void appendByte(QByteArray &out, int byte)
{
    out += "\\'";
    out += HexDigits[(byte >> 4) & 0xF];
    out += HexDigits[byte & 0xF];
}

// Control symbols and words that stand for a character; nullptr when the character has none.
const char *controlFor(char16_t c)
{
    switch (c) {
    case u'\\': return "\\\\";
    case u'{': return "\\{";
    case u'}': return "\\}";
    case u'\t': return "\\tab ";
    case u'\n':
    case 0x2028: return "\\line ";
    case 0x00A0: return "\\~";
    case 0x00AD: return "\\-";
    case 0x2011: return "\\_";
    default: return nullptr;
    }
}

} // namespace

int Cp1250Byte(char16_t character)
{
    if (character < 0x80)
        return character;
    // The upper half of the code page, read from the system's converter once and sorted by character, so
    // that each lookup is a binary search. Unassigned bytes decode to U+FFFD and are left out.
    using Entry = std::pair<char16_t, int>;
    static const std::vector<Entry> sorted = [] {
        QByteArray high(128, '\0');
        for (int i = 0; i < 128; ++i)
            high[i] = char(0x80 + i);
        QStringDecoder decoder("windows-1250");
        const QString decoded = decoder.decode(high);
        std::vector<Entry> entries;
        for (int i = 0; i < 128 && i < decoded.size(); ++i) {
            if (decoded.at(i) != QChar::ReplacementCharacter)
                entries.emplace_back(decoded.at(i).unicode(), 0x80 + i);
        }
        std::sort(entries.begin(), entries.end());
        return entries;
    }();
    const auto found = std::lower_bound(sorted.begin(), sorted.end(), Entry(character, 0));
    return found != sorted.end() && found->first == character ? found->second : -1;
}

void AppendText(QByteArray &out, QStringView text)
{
    for (const QChar ch : text) {
        const char16_t c = ch.unicode();
        if (const char *control = controlFor(c)) {
            out += control;
            continue;
        }
        if (c >= 0x20 && c < 0x7F) {
            out += char(c);
            continue;
        }
        // Other control characters, paragraph separators and object marks have no place in a run of text.
        if (c < 0x20 || c == 0x2029 || c == 0xFFFC)
            continue;
        // \u takes a signed 16-bit number; characters beyond the BMP go as their two surrogates. The fallback
        // after it (\uc1) is the code page 1250 byte, for readers that know no \u; they read the document's
        // \ansicpg1250, while readers that ignore \ansicpg read \u.
        AppendControl(out, "\\u", qint16(c));
        const int byte = Cp1250Byte(c);
        if (byte >= 0)
            appendByte(out, byte);
        else
            out += '?';
    }
}

void AppendHex(QByteArray &out, const QByteArray &data)
{
    constexpr qsizetype BytesPerLine = 64;
    out.reserve(out.size() + data.size() * 2 + data.size() / BytesPerLine + 1);
    for (qsizetype i = 0; i < data.size(); ++i) {
        if (i % BytesPerLine == 0)
            out += '\n';
        const auto byte = uchar(data[i]);
        out += HexDigits[byte >> 4];
        out += HexDigits[byte & 0xF];
    }
}

void AppendControl(QByteArray &out, const char *word, qint64 value)
{
    out += word;
    out += QByteArray::number(value);
}

QString ListBullet(QTextListFormat::Style style)
{
    switch (style) {
    case QTextListFormat::ListCircle: return QString(QChar(0x25E6));
    case QTextListFormat::ListSquare: return QString(QChar(0x25AA));
    default: return QString(QChar(0x2022));
    }
}

int Twips(qreal points)
{
    return qRound(points * 20);
}

} // namespace koRtfWriterText
