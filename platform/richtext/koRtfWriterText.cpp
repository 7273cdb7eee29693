#include "koRtfWriterText.h"

#include "koRichTextObjects.h"

#include <QStringDecoder>
#include <QtMath>

#include <algorithm>
#include <utility>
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

int ListStart(const QTextListFormat &format)
{
    const QVariant start = format.property(koRichText::ListStart);
    return start.isValid() ? start.toInt() : 1;
}

namespace {

QString letters(int number, char first)
{
    QString text;
    for (; number > 0; number = (number - 1) / 26)
        text.prepend(QLatin1Char(char(first + (number - 1) % 26)));
    return text;
}

QString roman(int number, bool upper)
{
    static const std::pair<int, const char *> parts[] = {{1000, "m"}, {900, "cm"}, {500, "d"}, {400, "cd"},
                                                         {100, "c"}, {90, "xc"}, {50, "l"}, {40, "xl"}, {10, "x"},
                                                         {9, "ix"}, {5, "v"}, {4, "iv"}, {1, "i"}};
    if (number <= 0 || number >= 5000)
        return QString::number(number);
    QString text;
    for (const auto &[value, digits] : parts) {
        for (; number >= value; number -= value)
            text += QLatin1String(digits);
    }
    return upper ? text.toUpper() : text;
}

} // namespace

QString ListItemText(const QTextListFormat &format, int number)
{
    QString text;
    switch (format.style()) {
    case QTextListFormat::ListLowerAlpha: text = letters(number, 'a'); break;
    case QTextListFormat::ListUpperAlpha: text = letters(number, 'A'); break;
    case QTextListFormat::ListLowerRoman: text = roman(number, false); break;
    case QTextListFormat::ListUpperRoman: text = roman(number, true); break;
    default: text = QString::number(number); break;
    }
    const QString suffix = format.hasProperty(QTextFormat::ListNumberSuffix) ? format.numberSuffix()
                                                                            : QStringLiteral(".");
    return format.numberPrefix() + text + suffix;
}

int Twips(qreal points)
{
    return qRound(points * 20);
}

} // namespace koRtfWriterText
