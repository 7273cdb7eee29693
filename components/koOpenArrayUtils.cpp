/*
 * Reads typed values out of a module call's argument list by position. Each extractor gets a
 * bounds-checked item through itemAt, checks its kind tag and copies the value out; text items may
 * also stand for integers, through koStrToInt, and for booleans. koStrToInt first reads blanks, a
 * sign and a prefix, then hands the rest to parseHex or parseDecimal, which must consume every
 * remaining character, so anything trailing, a blank included, makes the conversion fail.
 */
#include "koOpenArrayUtils.h"

#include <QIODevice>
#include <QObject>

namespace {

// Null for a negative index or one at or past the end, so every extractor fails on an out-of-range
// index instead of touching the list.
const TkoArg *itemAt(const TkoArgs &args, int index)
{
    if (index < 0 || index >= args.size())
        return nullptr;
    return &args.at(index);
}

bool isText(TkoArgKind kind)
{
    return kind == TkoArgKind::Char || kind == TkoArgKind::ShortString || kind == TkoArgKind::CString
        || kind == TkoArgKind::String;
}

int hexDigit(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= u'a' && u <= u'f')
        return u - u'a' + 10;
    if (u >= u'A' && u <= u'F')
        return u - u'A' + 10;
    return -1;
}

// Reads every remaining character as a hex digit. Before each shift it refuses a value whose top
// four bits are already set, so the result never exceeds 32 bits while leading zeros still pass,
// as in "$000000001". No digits at all, as in a bare "$", gives no value.
std::optional<uint32_t> parseHex(const QString &text, qsizetype pos)
{
    if (pos >= text.size())
        return std::nullopt;
    uint32_t result = 0;
    for (; pos < text.size(); ++pos) {
        const int digit = hexDigit(text.at(pos));
        if (digit < 0 || (result & 0xF0000000u) != 0)
            return std::nullopt;
        result = (result << 4) | uint32_t(digit);
    }
    return result;
}

// The magnitude may reach INT32_MAX + 1 so that the caller can negate it to INT32_MIN; the check
// runs after each digit, so a long digit string cannot overflow int64.
std::optional<int64_t> parseDecimal(const QString &text, qsizetype pos)
{
    if (pos >= text.size())
        return std::nullopt;
    int64_t result = 0;
    for (; pos < text.size(); ++pos) {
        const char16_t u = text.at(pos).unicode();
        if (u < u'0' || u > u'9')
            return std::nullopt;
        result = result * 10 + (u - u'0');
        if (result > int64_t(INT32_MAX) + 1)
            return std::nullopt;
    }
    return result;
}

std::optional<int32_t> parseSignedDecimal(const QString &text, qsizetype pos, bool negative)
{
    const std::optional<int64_t> magnitude = parseDecimal(text, pos);
    if (!magnitude)
        return std::nullopt;
    // Worked: "2147483648" gives the magnitude 2147483648, which is refused below unless negative,
    // where -2147483648 fits.
    const int64_t value = negative ? -*magnitude : *magnitude;
    if (value > INT32_MAX)
        return std::nullopt;
    return int32_t(value);
}

} // namespace

std::optional<int32_t> koStrToInt(const QString &text)
{
    qsizetype pos = 0;
    while (pos < text.size() && text.at(pos) == u' ')
        ++pos;
    bool negative = false;
    if (pos < text.size() && (text.at(pos) == u'+' || text.at(pos) == u'-')) {
        negative = text.at(pos) == u'-';
        ++pos;
    }
    std::optional<uint32_t> hex;
    // The "0x" branch needs two characters, so a lone "0" falls through to decimal reading.
    if (pos < text.size() && text.at(pos) == u'$')
        hex = parseHex(text, pos + 1);
    else if (pos + 1 < text.size() && text.at(pos) == u'0' && (text.at(pos + 1) == u'x' || text.at(pos + 1) == u'X'))
        hex = parseHex(text, pos + 2);
    else
        return parseSignedDecimal(text, pos, negative);
    if (!hex)
        return std::nullopt;
    // Hexadecimal digits give the bit pattern, so eight of them wrap into the negative range.
    return int32_t(negative ? 0u - *hex : *hex);
}

int ParamCount(const TkoArgs &args)
{
    return int(args.size());
}

bool ExtractString(const TkoArgs &args, int index, QString &value)
{
    value.clear();
    const TkoArg *item = itemAt(args, index);
    if (!item || !isText(item->kind()))
        return false;
    value = item->asText();
    return true;
}

bool ExtractInteger(const TkoArgs &args, int index, int32_t &value)
{
    const TkoArg *item = itemAt(args, index);
    if (!item)
        return false;
    if (item->kind() == TkoArgKind::Integer) {
        value = item->asInteger();
        return true;
    }
    if (!isText(item->kind()))
        return false;
    // A text item converts as a whole: "12 " or "1.5" fail and leave the output unchanged.
    const std::optional<int32_t> converted = koStrToInt(item->asText());
    if (!converted)
        return false;
    value = *converted;
    return true;
}

bool ExtractBoolean(const TkoArgs &args, int index, bool &value)
{
    value = false;
    const TkoArg *item = itemAt(args, index);
    if (!item)
        return false;
    if (item->kind() == TkoArgKind::Boolean) {
        value = item->asBoolean();
        return true;
    }
    if (!isText(item->kind()))
        return false;
    // Only the exact words compare, so " true" with a blank or "1" is refused, with the output
    // left false.
    const QString upper = item->asText().toUpper();
    if (upper != u"TRUE" && upper != u"FALSE")
        return false;
    value = upper == u"TRUE";
    return true;
}

bool ExtractDateTime(const TkoArgs &args, int index, double &value)
{
    value = -1.0;
    const TkoArg *item = itemAt(args, index);
    // Only Extended items count; a date given as text or as an integer item is refused.
    if (!item || item->kind() != TkoArgKind::Extended)
        return false;
    value = item->asExtended();
    return true;
}

bool ExtractObject(const TkoArgs &args, int index, QObject *&value)
{
    value = nullptr;
    const TkoArg *item = itemAt(args, index);
    if (!item || item->kind() != TkoArgKind::Object)
        return false;
    value = item->asObject();
    return true;
}

bool ExtractStream(const TkoArgs &args, int index, QIODevice *&value)
{
    value = nullptr;
    const TkoArg *item = itemAt(args, index);
    if (!item || item->kind() != TkoArgKind::Object)
        return false;
    // A non-null object that is not a QIODevice also fails here, with the output null.
    value = qobject_cast<QIODevice *>(item->asObject());
    return value != nullptr;
}

bool ExtractClass(const TkoArgs &args, int index, const QMetaObject *&value)
{
    value = nullptr;
    const TkoArg *item = itemAt(args, index);
    if (!item || item->kind() != TkoArgKind::Class)
        return false;
    value = item->asClass();
    return true;
}
