#include "koRtfWriter.h"

#include "koRichTextObjects.h"

#include "koRtfWriterPictures.h"
#include "koRtfWriterTables.h"
#include "koRtfWriterText.h"

#include <QTextDocument>
#include <QTextFrame>
#include <QTextList>
#include <QTextTable>

#include <map>
#include <set>
#include <vector>

using namespace koRtfWriterText;

namespace {

// Width of the text area (A4 less 2 cm margins) that tables without fixed column widths share out.
constexpr int TextWidthTwips = 9638;

// The character properties RTF carries, as the numbers that are written.
struct CharState
{
    int font = 0;
    int halfPoints = 24;
    bool bold = false;
    bool italic = false;
    int underline = QTextCharFormat::NoUnderline;
    bool strike = false;
    int vertical = QTextCharFormat::AlignNormal;
    int color = 0;
    int highlight = 0;
};

const char *underlineWord(int style)
{
    switch (style) {
    case QTextCharFormat::NoUnderline: return "\\ulnone";
    case QTextCharFormat::DashUnderline: return "\\uldash";
    case QTextCharFormat::DotLine: return "\\uld";
    case QTextCharFormat::DashDotLine: return "\\uldashd";
    case QTextCharFormat::DashDotDotLine: return "\\uldashdd";
    case QTextCharFormat::WaveUnderline: return "\\ulwave";
    default: return "\\ul";
    }
}

const char *verticalWord(int alignment)
{
    switch (alignment) {
    case QTextCharFormat::AlignSuperScript: return "\\super";
    case QTextCharFormat::AlignSubScript: return "\\sub";
    default: return "\\nosupersub";
    }
}

const char *alignmentWord(Qt::Alignment alignment)
{
    const Qt::Alignment horizontal = alignment & Qt::AlignHorizontal_Mask;
    if (horizontal & Qt::AlignJustify)
        return "\\qj";
    if (horizontal & Qt::AlignHCenter)
        return "\\qc";
    if (horizontal & (Qt::AlignRight | Qt::AlignTrailing))
        return "\\qr";
    return "";
}

class DocumentWriter
{
public:
    explicit DocumentWriter(const QTextDocument &document)
        : m_document(document)
        , m_defaultFont(document.defaultFont())
        , m_tables(m_defaultFont.family())
    {
    }

    QByteArray Write()
    {
        findFootnotes();
        writeFlow(m_document.rootFrame(), false);
        QByteArray out("{\\rtf1\\ansi\\ansicpg1250\\deff0\\uc1\n");
        out += m_tables.Header();
        out += m_body;
        out += '}';
        return out;
    }

private:
    void writeFlow(QTextFrame *frame, bool inTable);
    void writeBlock(const QTextBlock &block, bool inTable);
    void writeTable(QTextTable *table);
    void writeRowDefinition(QTextTable *table, int row, int columns, const QList<int> &edges);
    void writeCellContent(const QTextTableCell &cell);
    void writeParagraphFormat(const QTextBlock &block, bool inTable);
    void writeListText(const QTextBlock &block);
    void writeFragment(const QTextFragment &fragment);
    void switchLink(const QString &href);
    void writeCharFormat(const QTextCharFormat &format);
    CharState stateOf(const QTextCharFormat &format);
    QList<int> cellEdges(QTextTable *table) const;
    void findFootnotes();
    bool writtenAsNote(const QTextBlock &block) const;
    void writeFootnote(const QTextCharFormat &mark, int number);

    const QTextDocument &m_document;
    const QFont m_defaultFont;
    TkoRtfWriterTables m_tables;
    QByteArray m_body;
    CharState m_state;
    // While a hyperlink field is open: its address, and the state to return to when its group closes.
    QString m_link;
    CharState m_stateBeforeLink;
    // Whether the cell being written already holds a paragraph that a next one must be separated from.
    bool m_paragraphOpen = false;
    // Footnotes: the paragraphs of each note's text, the numbers whose mark stands in the text, the notes
    // written so far, and whether the paragraph being written is a note's.
    std::map<int, std::vector<QTextBlock>> m_notes;
    std::set<int> m_marked;
    std::set<int> m_notesWritten;
    bool m_inNote = false;
    bool m_noteBlock = false;
};

int footnoteOf(const QTextBlock &block)
{
    return block.blockFormat().intProperty(koRichText::FootnoteText);
}

// The paragraphs of footnotes stand at the end of the text; a note whose mark is still in the text is written
// where the mark is, as RTF keeps it. A note whose mark was deleted stays a paragraph of the text.
void DocumentWriter::findFootnotes()
{
    for (QTextBlock block = m_document.begin(); block.isValid(); block = block.next()) {
        if (const int note = footnoteOf(block)) {
            m_notes[note].push_back(block);
            continue;
        }
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            if (const int number = it.fragment().charFormat().intProperty(koRichText::FootnoteNumber))
                m_marked.insert(number);
        }
    }
}

bool DocumentWriter::writtenAsNote(const QTextBlock &block) const
{
    const int note = footnoteOf(block);
    return note && m_marked.count(note);
}

// The mark (the automatic number) and the note's text in a group of its own; the note starts from plain
// characters, and its number in it is the automatic number again.
void DocumentWriter::writeFootnote(const QTextCharFormat &mark, int number)
{
    writeCharFormat(mark);
    m_body += "\\chftn{\\footnote\\pard\\plain ";
    const CharState outside = m_state;
    m_state = CharState();
    m_inNote = true;
    bool first = true;
    for (const QTextBlock &block : m_notes[number]) {
        if (!first)
            m_body += "\\par ";
        first = false;
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            if (it.fragment().isValid())
                writeFragment(it.fragment());
        }
        switchLink(QString());
    }
    m_inNote = false;
    m_body += '}';
    m_state = outside;
}

// Every paragraph outside tables ends with \par, the last one too: its paragraph format belongs to its mark,
// and readers open no empty paragraph after the last mark. In a cell the paragraphs are separated by \par
// and the last one ends with \cell. Tables nested in a cell are written as plain paragraphs of that cell.
void DocumentWriter::writeFlow(QTextFrame *frame, bool inTable)
{
    for (auto it = frame->begin(); !it.atEnd(); ++it) {
        if (QTextFrame *child = it.currentFrame()) {
            auto *table = qobject_cast<QTextTable *>(child);
            if (table && !inTable)
                writeTable(table);
            else
                writeFlow(child, inTable);
            continue;
        }
        if (writtenAsNote(it.currentBlock()))
            continue;
        if (!inTable) {
            writeBlock(it.currentBlock(), false);
            m_body += "\\par\n";
            continue;
        }
        if (m_paragraphOpen)
            m_body += "\\par\n";
        writeBlock(it.currentBlock(), true);
        m_paragraphOpen = true;
    }
}

void DocumentWriter::writeBlock(const QTextBlock &block, bool inTable)
{
    m_noteBlock = footnoteOf(block) != 0;
    writeParagraphFormat(block, inTable);
    if (block.textList())
        writeListText(block);
    bool empty = true;
    for (auto it = block.begin(); !it.atEnd(); ++it) {
        if (it.fragment().isValid()) {
            writeFragment(it.fragment());
            empty = false;
        }
    }
    switchLink(QString());
    // An empty paragraph still keeps the font of its mark, which sets its height, when it has one of its own.
    if (empty && !block.charFormat().properties().isEmpty())
        writeCharFormat(block.charFormat());
}

void DocumentWriter::writeParagraphFormat(const QTextBlock &block, bool inTable)
{
    const QTextBlockFormat format = block.blockFormat();
    m_body += "\\pard";
    if (inTable)
        m_body += "\\intbl";
    m_body += alignmentWord(format.alignment());
    if (const int left = Twips(format.leftMargin()))
        AppendControl(m_body, "\\li", left);
    if (const int right = Twips(format.rightMargin()))
        AppendControl(m_body, "\\ri", right);
    if (const int first = Twips(format.textIndent()))
        AppendControl(m_body, "\\fi", first);
    if (const int before = Twips(format.topMargin()))
        AppendControl(m_body, "\\sb", before);
    if (const int after = Twips(format.bottomMargin()))
        AppendControl(m_body, "\\sa", after);
    switch (format.lineHeightType()) {
    case QTextBlockFormat::ProportionalHeight:
        AppendControl(m_body, "\\sl", qRound(format.lineHeight() * 240 / 100));
        m_body += "\\slmult1";
        break;
    case QTextBlockFormat::FixedHeight:
        AppendControl(m_body, "\\sl", -Twips(format.lineHeight()));
        m_body += "\\slmult0";
        break;
    case QTextBlockFormat::MinimumHeight:
        AppendControl(m_body, "\\sl", Twips(format.lineHeight()));
        m_body += "\\slmult0";
        break;
    default:
        break;
    }
    if (format.pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore)
        m_body += "\\pagebb";
    for (const QTextOption::Tab &tab : format.tabPositions()) {
        if (tab.type == QTextOption::RightTab)
            m_body += "\\tqr";
        else if (tab.type == QTextOption::CenterTab)
            m_body += "\\tqc";
        else if (tab.type == QTextOption::DelimiterTab)
            m_body += "\\tqdec";
        AppendControl(m_body, "\\tx", Twips(tab.position));
    }
    if (const QTextList *list = block.textList()) {
        AppendControl(m_body, "\\ls", m_tables.ListIndex(list));
        AppendControl(m_body, "\\ilvl", qBound(0, list->format().indent() - 1, 8));
    }
    m_body += ' ';
}

// The item's number or bullet as plain text, for readers that know no list tables.
void DocumentWriter::writeListText(const QTextBlock &block)
{
    const QTextList *list = block.textList();
    const QTextListFormat::Style style = list->format().style();
    const bool bulleted = style == QTextListFormat::ListDisc || style == QTextListFormat::ListCircle
                          || style == QTextListFormat::ListSquare;
    const QString mark = bulleted ? ListBullet(style)
                                  : ListItemText(list->format(), ListStart(list->format()) + list->itemNumber(block));
    m_body += "{\\pntext ";
    AppendText(m_body, mark);
    m_body += "\\tab}";
}

void DocumentWriter::writeFragment(const QTextFragment &fragment)
{
    const QTextCharFormat format = fragment.charFormat();
    if (const int number = format.intProperty(koRichText::FootnoteNumber)) {
        if (m_inNote) {
            m_body += "{\\super\\chftn}";
            return;
        }
        if (!m_noteBlock && m_notes.count(number) && !m_notesWritten.count(number)) {
            switchLink(format.isAnchor() ? format.anchorHref() : QString());
            m_notesWritten.insert(number);
            const QString link = std::exchange(m_link, QString());
            const CharState beforeLink = m_stateBeforeLink;
            writeFootnote(format, number);
            m_link = link;
            m_stateBeforeLink = beforeLink;
            return;
        }
    }
    switchLink(format.isAnchor() ? format.anchorHref() : QString());
    if (format.isImageFormat()) {
        // An image is one object mark per picture; each becomes its own group.
        const QByteArray group = koRtfWriterPictures::ImageGroup(m_document, format.toImageFormat());
        for (int i = 0; i < fragment.length(); ++i)
            m_body += group;
        return;
    }
    writeCharFormat(format);
    AppendText(m_body, fragment.text());
}

// A hyperlink is a field whose result holds the link's runs; the field's groups end the runs' formats, so
// the state returns to what it was before the field.
void DocumentWriter::switchLink(const QString &href)
{
    if (href == m_link)
        return;
    if (!m_link.isEmpty()) {
        m_body += "}}}";
        m_state = m_stateBeforeLink;
    }
    m_link = href;
    if (href.isEmpty())
        return;
    m_stateBeforeLink = m_state;
    // In the field's quoted argument a backslash is doubled; a quote would end it, and in an address it can
    // be written %-encoded instead.
    QString address = href;
    address.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    address.replace(QLatin1Char('"'), QLatin1String("%22"));
    m_body += "{\\field{\\*\\fldinst{HYPERLINK \"";
    AppendText(m_body, address);
    m_body += "\"}}{\\fldrslt{";
}

CharState DocumentWriter::stateOf(const QTextCharFormat &format)
{
    CharState state;
    QString family = m_defaultFont.family();
    const QStringList families = format.fontFamilies().toStringList();
    if (!families.isEmpty() && !families.first().isEmpty())
        family = families.first();
    state.font = m_tables.FontIndex(family);
    const qreal points = format.fontPointSize() > 0 ? format.fontPointSize() : m_defaultFont.pointSizeF();
    state.halfPoints = points > 0 ? qRound(points * 2) : 24;
    state.bold = format.fontWeight() >= QFont::DemiBold;
    state.italic = format.fontItalic();
    state.underline = format.underlineStyle();
    if (state.underline == QTextCharFormat::NoUnderline && format.fontUnderline())
        state.underline = QTextCharFormat::SingleUnderline;
    if (state.underline == QTextCharFormat::SpellCheckUnderline)
        state.underline = QTextCharFormat::NoUnderline;
    state.strike = format.fontStrikeOut();
    state.vertical = format.verticalAlignment();
    if (state.vertical != QTextCharFormat::AlignSuperScript && state.vertical != QTextCharFormat::AlignSubScript)
        state.vertical = QTextCharFormat::AlignNormal;
    if (format.hasProperty(QTextFormat::ForegroundBrush) && format.foreground().style() != Qt::NoBrush)
        state.color = m_tables.ColorIndex(format.foreground().color().rgb());
    if (format.hasProperty(QTextFormat::BackgroundBrush) && format.background().style() != Qt::NoBrush)
        state.highlight = m_tables.ColorIndex(format.background().color().rgb());
    return state;
}

void DocumentWriter::writeCharFormat(const QTextCharFormat &format)
{
    const CharState next = stateOf(format);
    const qsizetype start = m_body.size();
    if (next.font != m_state.font)
        AppendControl(m_body, "\\f", next.font);
    if (next.halfPoints != m_state.halfPoints)
        AppendControl(m_body, "\\fs", next.halfPoints);
    if (next.bold != m_state.bold)
        m_body += next.bold ? "\\b" : "\\b0";
    if (next.italic != m_state.italic)
        m_body += next.italic ? "\\i" : "\\i0";
    if (next.underline != m_state.underline)
        m_body += underlineWord(next.underline);
    if (next.strike != m_state.strike)
        m_body += next.strike ? "\\strike" : "\\strike0";
    if (next.vertical != m_state.vertical)
        m_body += verticalWord(next.vertical);
    if (next.color != m_state.color)
        AppendControl(m_body, "\\cf", next.color);
    if (next.highlight != m_state.highlight)
        AppendControl(m_body, "\\highlight", next.highlight);
    if (m_body.size() != start)
        m_body += ' ';
    m_state = next;
}

// Right edges of the columns in twips: fixed widths as given, percentages of the text width, the rest shared
// equally.
QList<int> DocumentWriter::cellEdges(QTextTable *table) const
{
    const int columns = table->columns();
    const QList<QTextLength> constraints = table->format().columnWidthConstraints();
    QList<int> widths(columns, 0);
    int used = 0;
    int open = 0;
    for (int c = 0; c < columns; ++c) {
        const QTextLength length = c < constraints.size() ? constraints[c] : QTextLength();
        if (length.type() == QTextLength::FixedLength)
            widths[c] = Twips(length.rawValue());
        else if (length.type() == QTextLength::PercentageLength)
            widths[c] = qRound(length.rawValue() * TextWidthTwips / 100);
        else
            ++open;
        used += widths[c];
    }
    const int share = open ? qMax(TextWidthTwips - used, 0) / open : 0;
    QList<int> edges;
    int edge = 0;
    for (int c = 0; c < columns; ++c) {
        edge += widths[c] > 0 ? widths[c] : qMax(share, 360);
        edges.append(edge);
    }
    return edges;
}

void DocumentWriter::writeRowDefinition(QTextTable *table, int row, int columns, const QList<int> &edges)
{
    const QTextTableFormat format = table->format();
    m_body += "\\trowd";
    AppendControl(m_body, "\\trgaph", Twips(format.cellPadding()));
    const Qt::Alignment alignment = format.alignment() & Qt::AlignHorizontal_Mask;
    if (alignment & Qt::AlignHCenter)
        m_body += "\\trqc";
    else if (alignment & (Qt::AlignRight | Qt::AlignTrailing))
        m_body += "\\trqr";
    const int border = format.border() > 0 ? qBound(1, Twips(format.border()), 75) : 0;
    for (int column = 0; column < columns; ++column) {
        const QTextTableCell cell = table->cellAt(row, column);
        if (cell.row() == row && cell.rowSpan() > 1)
            m_body += "\\clvmgf";
        else if (cell.row() < row)
            m_body += "\\clvmrg";
        if (cell.column() == column && cell.columnSpan() > 1)
            m_body += "\\clmgf";
        else if (cell.column() < column)
            m_body += "\\clmrg";
        const QTextTableCellFormat cellFormat = cell.format().toTableCellFormat();
        if (cellFormat.verticalAlignment() == QTextCharFormat::AlignMiddle)
            m_body += "\\clvertalc";
        else if (cellFormat.verticalAlignment() == QTextCharFormat::AlignBottom)
            m_body += "\\clvertalb";
        if (border) {
            for (const char *side : {"\\clbrdrt", "\\clbrdrl", "\\clbrdrb", "\\clbrdrr"}) {
                m_body += side;
                AppendControl(m_body, "\\brdrs\\brdrw", border);
            }
        }
        if (cellFormat.hasProperty(QTextFormat::BackgroundBrush) && cellFormat.background().style() != Qt::NoBrush)
            AppendControl(m_body, "\\clcbpat", m_tables.ColorIndex(cellFormat.background().color().rgb()));
        AppendControl(m_body, "\\cellx", edges[column]);
    }
    m_body += '\n';
}

// The grid columns a row is written with: up to its last cell that is not an empty filler (a row shorter
// than its table stays as short as it was read).
int writtenColumns(QTextTable *table, int row)
{
    for (int column = table->columns() - 1; column > 0; --column) {
        const QTextTableCell cell = table->cellAt(row, column);
        const bool filler = cell.row() == row && cell.column() == column
                            && cell.format().boolProperty(koRichText::FillerCell)
                            && cell.firstPosition() == cell.lastPosition();
        if (!filler)
            return column + 1;
    }
    return 1;
}

// Every grid position of a row gets a \cell, so rows keep their column count; positions a merged cell covers
// are empty.
void DocumentWriter::writeTable(QTextTable *table)
{
    const QList<int> edges = cellEdges(table);
    for (int row = 0; row < table->rows(); ++row) {
        const int columns = writtenColumns(table, row);
        writeRowDefinition(table, row, columns, edges);
        for (int column = 0; column < columns; ++column) {
            const QTextTableCell cell = table->cellAt(row, column);
            if (cell.row() == row && cell.column() == column)
                writeCellContent(cell);
            else
                m_body += "\\pard\\intbl ";
            m_body += "\\cell\n";
        }
        m_body += "\\row\n";
    }
}

void DocumentWriter::writeCellContent(const QTextTableCell &cell)
{
    m_paragraphOpen = false;
    for (auto it = cell.begin(); !it.atEnd(); ++it) {
        if (QTextFrame *child = it.currentFrame()) {
            writeFlow(child, true);
            continue;
        }
        if (m_paragraphOpen)
            m_body += "\\par\n";
        writeBlock(it.currentBlock(), true);
        m_paragraphOpen = true;
    }
    m_paragraphOpen = false;
}

} // namespace

QByteArray TkoRtfWriter::Write(const QTextDocument &document)
{
    return DocumentWriter(document).Write();
}
