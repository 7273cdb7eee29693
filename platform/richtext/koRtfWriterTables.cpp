#include "koRtfWriterTables.h"

#include "koRichTextObjects.h"
#include "koRtfWriterText.h"

#include <QTextList>

using namespace koRtfWriterText;

namespace {

constexpr int ListLevels = 9;
constexpr int ListIndentTwips = 360;

// \levelnfc of a list style: 0 arabic, 1 upper roman, 2 lower roman, 3 upper letter, 4 lower letter, 23 bullet.
int levelNumberFormat(QTextListFormat::Style style)
{
    switch (style) {
    case QTextListFormat::ListDecimal: return 0;
    case QTextListFormat::ListUpperRoman: return 1;
    case QTextListFormat::ListLowerRoman: return 2;
    case QTextListFormat::ListUpperAlpha: return 3;
    case QTextListFormat::ListLowerAlpha: return 4;
    default: return 23;
    }
}

// \leveltext holds its length as the first character, then the text with \'0N standing for the number of
// level N; \levelnumbers gives the (1-based) positions of those placeholders.
void appendLevel(QByteArray &out, const QTextListFormat &format, int level)
{
    const int nfc = levelNumberFormat(format.style());
    AppendControl(out, "{\\listlevel\\levelnfc", nfc);
    AppendControl(out, "\\levelnfcn", nfc);
    out += "\\leveljc0\\leveljcn0\\levelfollow0";
    // The list's own level starts where the list does; the others, which only carry its indent, at 1.
    AppendControl(out, "\\levelstartat", level == format.indent() - 1 ? ListStart(format) : 1);
    out += "\\levelspace0\\levelindent0";
    if (nfc == 23) {
        const QString bullet = ListBullet(format.style());
        out += "{\\leveltext\\'01";
        AppendText(out, bullet);
        out += ";}{\\levelnumbers;}";
    } else {
        // Without a suffix of its own a list shows its numbers followed by a dot.
        const QString prefix = format.numberPrefix();
        const QString suffix = format.hasProperty(QTextFormat::ListNumberSuffix) ? format.numberSuffix()
                                                                                : QStringLiteral(".");
        out += "{\\leveltext";
        out += "\\'" + QByteArray::number(prefix.size() + 1 + suffix.size(), 16).rightJustified(2, '0');
        AppendText(out, prefix);
        out += "\\'" + QByteArray::number(level, 16).rightJustified(2, '0');
        AppendText(out, suffix);
        out += ";}{\\levelnumbers";
        out += "\\'" + QByteArray::number(prefix.size() + 1, 16).rightJustified(2, '0');
        out += ";}";
    }
    AppendControl(out, "\\fi", -ListIndentTwips);
    AppendControl(out, "\\li", ListIndentTwips * (level + 1));
    out += '}';
}

} // namespace

TkoRtfWriterTables::TkoRtfWriterTables(const QString &defaultFamily)
    : m_defaultFamily(defaultFamily)
{
}

int TkoRtfWriterTables::FontIndex(const QString &family)
{
    const qsizetype index = m_fonts.indexOf(family);
    if (index >= 0)
        return int(index);
    m_fonts.append(family);
    return int(m_fonts.size() - 1);
}

int TkoRtfWriterTables::ColorIndex(QRgb color)
{
    color = qRgb(qRed(color), qGreen(color), qBlue(color));
    const qsizetype index = m_colors.indexOf(color);
    if (index >= 0)
        return int(index + 1);
    m_colors.append(color);
    return int(m_colors.size());
}

int TkoRtfWriterTables::ListIndex(const QTextList *list)
{
    const int indent = list->format().indent();
    const auto found = m_listIndex.constFind(list);
    if (found != m_listIndex.constEnd()) {
        m_lastListAtIndent.insert(indent, list);
        return *found;
    }
    const QTextList *previous = m_lastListAtIndent.value(indent);
    m_lastListAtIndent.insert(indent, list);
    const QTextListFormat format = list->format();
    if (previous && ListStart(format) > 1 && ListStart(previous->format()) + previous->count() == ListStart(format)
        && previous->format().style() == format.style() && previous->format().numberPrefix() == format.numberPrefix()
        && previous->format().numberSuffix() == format.numberSuffix()) {
        const int index = m_listIndex.value(previous);
        m_listIndex.insert(list, index);
        return index;
    }
    m_lists.append(list);
    const int index = int(m_lists.size());
    m_listIndex.insert(list, index);
    return index;
}

QByteArray TkoRtfWriterTables::Header() const
{
    const QStringList fonts = m_fonts.isEmpty() ? QStringList{m_defaultFamily} : m_fonts;
    QByteArray out("{\\fonttbl");
    for (qsizetype i = 0; i < fonts.size(); ++i) {
        // Every font declares the Central European character set that the text's \'hh bytes are in.
        AppendControl(out, "{\\f", i);
        out += "\\fnil\\fcharset238 ";
        AppendText(out, fonts[i]);
        out += ";}";
    }
    out += "}\n{\\colortbl;";
    for (const QRgb color : m_colors) {
        AppendControl(out, "\\red", qRed(color));
        AppendControl(out, "\\green", qGreen(color));
        AppendControl(out, "\\blue", qBlue(color));
        out += ';';
    }
    out += "}\n";
    appendListTable(out);
    return out;
}

// Every list gets nine levels of its own style, so that \ilvl can carry the list's indent.
void TkoRtfWriterTables::appendListTable(QByteArray &out) const
{
    if (m_lists.isEmpty())
        return;
    out += "{\\*\\listtable";
    for (qsizetype i = 0; i < m_lists.size(); ++i) {
        const QTextListFormat format = m_lists[i]->format();
        out += "\n{\\list\\listtemplateid" + QByteArray::number(i + 1) + "\\listhybrid";
        for (int level = 0; level < ListLevels; ++level)
            appendLevel(out, format, level);
        AppendControl(out, "{\\listname ;}\\listid", i + 1);
        out += '}';
    }
    out += "}\n{\\*\\listoverridetable";
    for (qsizetype i = 0; i < m_lists.size(); ++i) {
        AppendControl(out, "{\\listoverride\\listid", i + 1);
        AppendControl(out, "\\listoverridecount0\\ls", i + 1);
        out += '}';
    }
    out += "}\n";
}
