#include "koRtfWriterText.h"

#include <QtMath>

#include <algorithm>
#include <vector>

namespace koRtfWriterText {
namespace {

// Characters of code page 1250 at bytes 0x80..0xFF; 0 where the byte is unassigned.
constexpr char16_t Cp1250High[128] = {
    0x20AC, 0, 0x201A, 0, 0x201E, 0x2026, 0x2020, 0x2021, 0, 0x2030, 0x0160, 0x2039, 0x015A, 0x0164, 0x017D,
    0x0179, 0, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0, 0x2122, 0x0161, 0x203A, 0x015B,
    0x0165, 0x017E, 0x017A, 0x00A0, 0x02C7, 0x02D8, 0x0141, 0x00A4, 0x0104, 0x00A6, 0x00A7, 0x00A8, 0x00A9,
    0x015E, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x017B, 0x00B0, 0x00B1, 0x02DB, 0x0142, 0x00B4, 0x00B5, 0x00B6,
    0x00B7, 0x00B8, 0x0105, 0x015F, 0x00BB, 0x013D, 0x02DD, 0x013E, 0x017C, 0x0154, 0x00C1, 0x00C2, 0x0102,
    0x00C4, 0x0139, 0x0106, 0x00C7, 0x010C, 0x00C9, 0x0118, 0x00CB, 0x011A, 0x00CD, 0x00CE, 0x010E, 0x0110,
    0x0143, 0x0147, 0x00D3, 0x00D4, 0x0150, 0x00D6, 0x00D7, 0x0158, 0x016E, 0x00DA, 0x0170, 0x00DC, 0x00DD,
    0x0162, 0x00DF, 0x0155, 0x00E1, 0x00E2, 0x0103, 0x00E4, 0x013A, 0x0107, 0x00E7, 0x010D, 0x00E9, 0x0119,
    0x00EB, 0x011B, 0x00ED, 0x00EE, 0x010F, 0x0111, 0x0144, 0x0148, 0x00F3, 0x00F4, 0x0151, 0x00F6, 0x00F7,
    0x0159, 0x016F, 0x00FA, 0x0171, 0x00FC, 0x00FD, 0x0163, 0x02D9,
};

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
    // The upper half sorted by character, built once, so that each lookup is a binary search.
    using Entry = std::pair<char16_t, int>;
    static const std::vector<Entry> sorted = [] {
        std::vector<Entry> entries;
        for (int i = 0; i < 128; ++i) {
            if (Cp1250High[i])
                entries.emplace_back(Cp1250High[i], 0x80 + i);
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
        const int byte = Cp1250Byte(c);
        if (byte >= 0) {
            appendByte(out, byte);
            continue;
        }
        // \u takes a signed 16-bit number; characters beyond the BMP go as their two surrogates.
        AppendControl(out, "\\u", qint16(c));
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
