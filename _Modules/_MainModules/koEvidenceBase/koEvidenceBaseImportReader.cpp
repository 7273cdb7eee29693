/*
 * Turns a student-list file into a TkoImportTable. koReadStudentList reads the file whole and
 * picks a reader: binary formats go by signature, then by suffix, to koReadXls and its kin; zip
 * archives go to the ODS or XLSX reader by their mimetype member; other text goes to the HTML, XML
 * or delimited parser once an encoding is settled. Each parser hands rows one by one to
 * koImportAddRow through addRow, with a headerDone flag of its own, and keeps cells, columns and
 * rows inside the koImportMax limits. The rest guesses and decodes text encodings, recognises DBF
 * headers and splits class texts.
 */
#include "koEvidenceBaseImportReader.h"
#include "koEvidenceBaseImportRows.h"

#include <koCp1250.h>
#include <koException.h>
#include <koZipLibrary.h>

#include <QDate>
#include <QRegularExpression>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QStringDecoder>
#include <QXmlStreamReader>

#include <memory>

namespace {

// Largest uncompressed member that member() accepts, 64 MiB, so a small archive cannot make it
// allocate an unbounded buffer.
constexpr zip_uint64_t maxMemberSize = 64 * 1024 * 1024;

[[noreturn]] void broken(const QString &aWhy)
{
    koImportBroken(aWhy);
}

void addRow(TkoImportTable &aTable, QStringList aRow, bool &aHeaderDone)
{
    koImportAddRow(aTable, std::move(aRow), aHeaderDone);
}

// --- zip members ---

struct ZipCloser
{
    void operator()(zip_t *aZip) const { koZip().zip_discard(aZip); }
};

// A missing member gives an empty array unless aRequired, when it is an error. A member of unknown
// or too great size, or one that reads short, is an error, so a member is returned whole or not at
// all.
QByteArray member(zip_t *aZip, const char *aName, bool aRequired)
{
    zip_stat_t stat;
    koZip().zip_stat_init(&stat);
    if (koZip().zip_stat(aZip, aName, 0, &stat) != 0) {
        if (aRequired)
            broken(QStringLiteral("chybí část \"%1\".").arg(QString::fromLatin1(aName)));
        return {};
    }
    if (!(stat.valid & ZIP_STAT_SIZE) || stat.size > maxMemberSize)
        broken(QStringLiteral("část \"%1\" je příliš velká.").arg(QString::fromLatin1(aName)));
    zip_file_t *file = koZip().zip_fopen(aZip, aName, 0);
    if (!file)
        broken(QStringLiteral("část \"%1\" nelze rozbalit.").arg(QString::fromLatin1(aName)));
    QByteArray data(qsizetype(stat.size), Qt::Uninitialized);
    const zip_int64_t read = koZip().zip_fread(file, data.data(), stat.size);
    koZip().zip_fclose(file);
    if (read != zip_int64_t(stat.size))
        broken(QStringLiteral("část \"%1\" je poškozená.").arg(QString::fromLatin1(aName)));
    return data;
}

std::unique_ptr<zip_t, ZipCloser> openZip(const QByteArray &aFile, zip_source_t *&aSource)
{
    zip_error_t error;
    koZip().zip_error_init(&error);
    // The source reads aFile's bytes in place, so aFile must outlive the archive. When the open
    // fails the source is freed here; when it succeeds the archive holds it, and ZipCloser's
    // zip_discard releases both.
    aSource = koZip().zip_source_buffer_create(aFile.constData(), zip_uint64_t(aFile.size()), 0, &error);
    if (!aSource)
        broken(QStringLiteral("archiv nelze otevřít."));
    zip_t *zip = koZip().zip_open_from_source(aSource, ZIP_RDONLY, &error);
    koZip().zip_error_fini(&error);
    if (!zip) {
        koZip().zip_source_free(aSource);
        broken(QStringLiteral("archiv je poškozený."));
    }
    return std::unique_ptr<zip_t, ZipCloser>(zip);
}

// A premature end is told apart because it means a cut file; any other error names the line and
// column where parsing stopped.
void checkXml(const QXmlStreamReader &aXml)
{
    // Qt's own error texts are English: the place of the fault is what a person can act on.
    if (aXml.error() == QXmlStreamReader::PrematureEndOfDocumentError)
        broken(QStringLiteral("obsah není platné XML (soubor je neúplný)."));
    if (aXml.hasError())
        broken(QStringLiteral("obsah není platné XML (chyba na řádku %1, ve sloupci %2).")
                   .arg(aXml.lineNumber())
                   .arg(aXml.columnNumber()));
}

// "BC12" -> 54 (zero-based column of a cell reference).
int columnOf(const QString &aReference)
{
    int column = 0;
    for (const QChar ch : aReference) {
        // Only capital letters count, and the first other character ends the column part, so the
        // row digits are ignored. A reference without letters gives -1, which koReadXlsx refuses
        // as out of range.
        if (ch < u'A' || ch > u'Z')
            break;
        column = column * 26 + (ch.unicode() - 'A' + 1);
        // Checked on every letter, so a long run of letters is refused before column can overflow.
        if (column > koImportMaxColumns)
            broken(QStringLiteral("sloupec \"%1\" je mimo rozsah.").arg(aReference));
    }
    return column - 1;
}

QString textOfNumber(const QString &aValue)
{
    bool ok = false;
    const double number = aValue.toDouble(&ok);
    // Whole numbers lose their fraction and exponent: "12.0" and "1.2E1" both become "12", while
    // "1.5" and non-numbers stay as written.
    if (ok && number == double(qint64(number)))
        return QString::number(qint64(number));
    return aValue;
}

// The text in the encoding the whole file suggests; without a byte order mark.
QString decodedText(const QByteArray &aData)
{
    return koDecodeText(aData, koGuessTextEncoding(aData));
}

// A cell as read: cut to the longest cell the list can use.
QString cellText(QString aText)
{
    if (aText.size() > koImportMaxCellChars)
        aText.truncate(koImportMaxCellChars);
    return aText;
}

// --- HTML ---

// The character references of HTML text: numeric ones and the named ones that lists of Czech names use. An
// unknown name stays as written, as browsers show it.
QString decodedEntities(const QString &aText)
{
    // &nbsp; maps to a plain space, so simplified() in THtmlTableReader folds it with the rest of
    // the white space.
    static const QHash<QString, char16_t> named{
        {QStringLiteral("amp"), u'&'},     {QStringLiteral("lt"), u'<'},      {QStringLiteral("gt"), u'>'},
        {QStringLiteral("quot"), u'"'},    {QStringLiteral("apos"), u'\''},   {QStringLiteral("nbsp"), u' '},
        {QStringLiteral("ndash"), u'–'},   {QStringLiteral("mdash"), u'—'},   {QStringLiteral("aacute"), u'á'},
        {QStringLiteral("Aacute"), u'Á'},  {QStringLiteral("eacute"), u'é'},  {QStringLiteral("Eacute"), u'É'},
        {QStringLiteral("iacute"), u'í'},  {QStringLiteral("Iacute"), u'Í'},  {QStringLiteral("oacute"), u'ó'},
        {QStringLiteral("Oacute"), u'Ó'},  {QStringLiteral("uacute"), u'ú'},  {QStringLiteral("Uacute"), u'Ú'},
        {QStringLiteral("yacute"), u'ý'},  {QStringLiteral("Yacute"), u'Ý'},  {QStringLiteral("ecaron"), u'ě'},
        {QStringLiteral("Ecaron"), u'Ě'},  {QStringLiteral("scaron"), u'š'},  {QStringLiteral("Scaron"), u'Š'},
        {QStringLiteral("ccaron"), u'č'},  {QStringLiteral("Ccaron"), u'Č'},  {QStringLiteral("rcaron"), u'ř'},
        {QStringLiteral("Rcaron"), u'Ř'},  {QStringLiteral("zcaron"), u'ž'},  {QStringLiteral("Zcaron"), u'Ž'},
        {QStringLiteral("dcaron"), u'ď'},  {QStringLiteral("Dcaron"), u'Ď'},  {QStringLiteral("tcaron"), u'ť'},
        {QStringLiteral("Tcaron"), u'Ť'},  {QStringLiteral("ncaron"), u'ň'},  {QStringLiteral("Ncaron"), u'Ň'},
        {QStringLiteral("uring"), u'ů'},   {QStringLiteral("Uring"), u'Ů'},   {QStringLiteral("ouml"), u'ö'},
        {QStringLiteral("Ouml"), u'Ö'},    {QStringLiteral("uuml"), u'ü'},    {QStringLiteral("Uuml"), u'Ü'},
        {QStringLiteral("auml"), u'ä'},    {QStringLiteral("Auml"), u'Ä'}};
    QString result;
    result.reserve(aText.size());
    for (qsizetype i = 0; i < aText.size(); ++i) {
        const QChar ch = aText.at(i);
        // An '&' starts a reference only when a ';' follows within 12 characters; "&amp;" has end
        // - i = 4. Otherwise the '&' is copied and scanning goes on with the next character.
        const qsizetype end = ch == u'&' ? aText.indexOf(u';', i + 1) : -1;
        if (end < 0 || end - i > 12) {
            result += ch;
            continue;
        }
        const QString name = aText.mid(i + 1, end - i - 1);
        if (name.startsWith(u'#')) {
            bool ok = false;
            const bool hex = name.size() > 1 && (name.at(1) == u'x' || name.at(1) == u'X');
            // "&#x41;" reads "41" in base 16 and "&#65;" reads "65" in base 10. Digits that do not
            // parse leave the '&' as text.
            const uint code = name.mid(hex ? 2 : 1).toUInt(&ok, hex ? 16 : 10);
            if (!ok) {
                result += ch;
                continue;
            }
            // Zero, values past U+10FFFF and surrogates become U+FFFD; U+00A0 becomes a plain
            // space, as &nbsp; does.
            const bool valid = code > 0 && code <= 0x10FFFF && !(code >= 0xD800 && code <= 0xDFFF);
            const char32_t character = valid ? (code == 0xA0 ? U' ' : char32_t(code)) : U'\uFFFD';
            result += QString::fromUcs4(&character, 1);
        } else if (const auto found = named.constFind(name); found != named.constEnd()) {
            result += QChar(found.value());
        } else {
            result += ch;
            continue;
        }
        i = end;
    }
    return result;
}

// The end of the tag that starts at aFrom ('<'), skipping '>' in quoted attribute values; -1 when the file ends.
qsizetype tagEnd(const QString &aHtml, qsizetype aFrom)
{
    QChar quote;
    for (qsizetype i = aFrom + 1; i < aHtml.size(); ++i) {
        const QChar ch = aHtml.at(i);
        // Inside a quoted value only the same quote ends it, so 'a>b' or "it's" does not end the
        // tag early.
        if (!quote.isNull()) {
            if (ch == quote)
                quote = QChar();
        } else if (ch == u'"' || ch == u'\'') {
            quote = ch;
        } else if (ch == u'>') {
            return i;
        }
    }
    return -1;
}

[[noreturn]] void truncatedTable()
{
    broken(QStringLiteral("tabulka v souboru není úplná (soubor je zřejmě useknutý)."));
}

// Reads the cells of the first table into a table of rows.
class THtmlTableReader
{
public:
    explicit THtmlTableReader(TkoImportTable &aTable) : FTable(aTable) {}

    // One tag of the page; true at the end of the first table.
    bool Tag(const QString &aName, bool aClosing, const QString &aTag)
    {
        // FDepth counts open table elements: 0 before the first table, 1 inside it, and more
        // inside nested tables. A closing tag before any opening one is ignored, and a nested
        // table's closing only separates text. Closing the outer table flushes the last row and
        // ends reading.
        if (aName == u"table") {
            if (!aClosing) {
                ++FDepth;
                Space();
                return false;
            }
            if (FDepth == 0)
                return false;
            if (--FDepth > 0) {
                Space();
                return false;
            }
            EndRow();
            return true;
        }
        if (FDepth == 0)
            return false;
        // Inside a nested table, rows and cells are not split out: their text joins the current
        // outer cell, with a space for each line or cell break so that words do not run together.
        if (FDepth > 1 || (aName != u"tr" && aName != u"td" && aName != u"th")) {
            if (aName == u"br" || aName == u"p" || aName == u"div" || aName == u"td" || aName == u"th")
                Space();
            return false;
        }
        if (aName == u"tr") {
            EndRow();
            // An opening tr marks a row even before it has cells, so an empty row still reaches
            // addRow; a closing tr ends it.
            FInRow = !aClosing;
        } else if (aClosing) {
            EndCell();
        } else {
            // An opening td or th first ends any cell left unclosed, as HTML lets a cell end at
            // the next one.
            EndCell();
            FInRow = true;
            FInCell = true;
            static const QRegularExpression colspan(QStringLiteral("colspan\\s*=\\s*[\"']?(\\d+)"),
                                                    QRegularExpression::CaseInsensitiveOption);
            const QRegularExpressionMatch match = colspan.match(aTag);
            // colspan is read from at most four digits and kept within 1 to koImportMaxColumns.
            // For example, colspan="3" adds the cell and then two empty cells.
            FSpan = match.hasMatch() ? qBound(1, match.captured(1).left(4).toInt(), koImportMaxColumns) : 1;
        }
        return false;
    }

    void Text(QStringView aText)
    {
        if (FInCell)
            FCell += aText;
    }

    // Tells a page with no table apart from one that ended inside a table.
    bool Found() const { return FDepth > 0; }

private:
    void Space()
    {
        if (FInCell)
            FCell += u' ';
    }

    void EndCell()
    {
        if (!FInCell)
            return;
        FRow << decodedEntities(FCell).simplified();
        for (int i = 1; i < FSpan; ++i)
            FRow << QString();
        // Checked after the span cells are added, so a large colspan cannot push a row past the
        // limit.
        if (FRow.size() > koImportMaxColumns)
            broken(QStringLiteral("řádek má více než %1 sloupců.").arg(koImportMaxColumns));
        FCell.clear();
        FInCell = false;
    }

    void EndRow()
    {
        EndCell();
        // Cells met outside any tr still form a row, and a tr with no cells still reaches addRow.
        if (FInRow || !FRow.isEmpty())
            addRow(FTable, FRow, FHeaderDone);
        FRow.clear();
        FInRow = false;
    }

    TkoImportTable &FTable;
    QStringList FRow;
    QString FCell;
    int FDepth = 0;
    int FSpan = 1;
    bool FInRow = false;
    bool FInCell = false;
    bool FHeaderDone = false;
};

// --- XML ---

void setField(TkoImportTable &aTable, QStringList &aRow, QString aName, const QString &aValue)
{
    // Field names are matched with '_' read as a space, so "first_name" and "first name" share a
    // column. A new name adds a header, and a row shorter than the column is padded. A name
    // repeated in one record keeps its last value.
    aName.replace(u'_', u' ');
    qsizetype column = aTable.Headers.indexOf(aName);
    if (column < 0) {
        if (aTable.Headers.size() >= koImportMaxColumns)
            broken(QStringLiteral("záznamy mají více než %1 různých položek.").arg(koImportMaxColumns));
        aTable.Headers << aName;
        column = aTable.Headers.size() - 1;
    }
    while (aRow.size() <= column)
        aRow << QString();
    aRow[column] = aValue.simplified();
}

} // namespace

TkoImportTable koParseDelimitedText(const QString &aText)
{
    TkoImportTable table;
    const qsizetype firstLineEnd = aText.indexOf(QLatin1Char('\n'));
    const QString first = aText.left(firstLineEnd < 0 ? aText.size() : firstLineEnd);
    // The separator is whichever of tab, ';' and ',' appears most often in the first line; ties
    // keep the earlier candidate. Example: "a;b,c,d" has one ';' and two ',', so ',' is used. A
    // line with none of them gives tab.
    QChar separator = u'\t';
    qsizetype best = first.count(u'\t');
    for (const QChar candidate : {QChar(u';'), QChar(u',')}) {
        if (first.count(candidate) > best) {
            best = first.count(candidate);
            separator = candidate;
        }
    }
    bool headerDone = false;
    QStringList row;
    QString cell;
    bool quoted = false;
    for (qsizetype i = 0; i < aText.size(); ++i) {
        const QChar ch = aText.at(i);
        if (quoted) {
            // Inside quotes, a doubled quote is one literal quote and a single one closes the
            // quoting. Separators and line breaks there are kept as text.
            if (ch == u'"') {
                if (i + 1 < aText.size() && aText.at(i + 1) == u'"') {
                    cell += u'"';
                    ++i;
                } else {
                    quoted = false;
                }
            } else if (cell.size() < koImportMaxCellChars) {
                cell += ch;
            }
            continue;
        }
        // A quote opens quoting only at the start of a cell, and blanks before it are dropped.
        // Text after the closing quote is appended to the same cell.
        if (ch == u'"' && cell.trimmed().isEmpty()) {
            cell.clear();
            quoted = true;
        } else if (ch == separator) {
            row << cell.trimmed();
            cell.clear();
        } else if (ch == u'\n') {
            row << cell.trimmed();
            cell.clear();
            addRow(table, row, headerDone);
            row.clear();
        } else if (ch != u'\r' && cell.size() < koImportMaxCellChars) {
            cell += ch;
        }
    }
    // A last line without a line break is still added.
    if (!cell.isEmpty() || !row.isEmpty()) {
        row << cell.trimmed();
        addRow(table, row, headerDone);
    }
    return table;
}

namespace {

// The characters of the element the reader stands on, to its end, at most koImportMaxCellChars of them: the rest
// is read past without being kept.
QString cappedElementText(QXmlStreamReader &aXml)
{
    QString text;
    // Counts nested elements so that text of child elements is kept too. The reader is left on the
    // element's own end tag.
    int depth = 1;
    while (depth > 0 && !aXml.atEnd()) {
        aXml.readNext();
        if (aXml.isStartElement())
            ++depth;
        else if (aXml.isEndElement())
            --depth;
        else if (aXml.isCharacters() && text.size() < koImportMaxCellChars)
            text += aXml.text().left(koImportMaxCellChars - text.size());
    }
    return text;
}

// The member of the workbook's first sheet, as its relationships name it; "xl/worksheets/sheet1.xml" when the
// workbook does not say. A target is taken only as a name inside "xl/", never as a path out of it.
QByteArray firstSheetName(zip_t *aZip)
{
    QString relation;
    {
        // The first sheet element's attribute named "id", whatever its prefix, names the
        // relationship of the first sheet.
        QXmlStreamReader xml(member(aZip, "xl/workbook.xml", false));
        while (!xml.atEnd() && relation.isEmpty()) {
            xml.readNext();
            if (xml.isStartElement() && xml.name() == u"sheet") {
                for (const QXmlStreamAttribute &attribute : xml.attributes())
                    if (attribute.name() == u"id")
                        relation = attribute.value().toString();
            }
        }
    }
    QString target;
    if (!relation.isEmpty()) {
        QXmlStreamReader xml(member(aZip, "xl/_rels/workbook.xml.rels", false));
        while (!xml.atEnd() && target.isEmpty()) {
            xml.readNext();
            if (xml.isStartElement() && xml.name() == u"Relationship"
                && xml.attributes().value(QStringLiteral("Id")) == relation)
                target = xml.attributes().value(QStringLiteral("Target")).toString();
        }
    }
    // A leading '/' makes the target a path from the archive's root; any other target is relative
    // to "xl/", so "worksheets/sheet2.xml" gives "xl/worksheets/sheet2.xml".
    if (target.startsWith(u'/'))
        target = target.mid(1);
    else if (!target.isEmpty())
        target = QStringLiteral("xl/") + target;
    static const QRegularExpression plain(QStringLiteral("^xl/[A-Za-z0-9_/-]+\\.xml$"));
    // Anything with "..", with characters outside the pattern, or with a place outside "xl/" falls
    // back to the default member.
    if (target.isEmpty() || target.contains(QLatin1String("..")) || !plain.match(target).hasMatch())
        return QByteArrayLiteral("xl/worksheets/sheet1.xml");
    return target.toLatin1();
}

} // namespace

TkoImportTable koReadXlsx(const QByteArray &aFile)
{
    zip_source_t *source = nullptr;
    const auto zip = openZip(aFile, source);
    QStringList shared;
    // A workbook without texts (as some programs write it) has no shared strings at all.
    if (const QByteArray strings = member(zip.get(), "xl/sharedStrings.xml", false); !strings.isEmpty()) {
        QXmlStreamReader xml(strings);
        QString current;
        bool inItem = false;
        while (!xml.atEnd()) {
            xml.readNext();
            // Each si item is one shared text. Its t elements, several in rich text, are joined
            // and capped at koImportMaxCellChars, and the rest is read past. The position in
            // shared is the index that cells of type "s" give.
            if (xml.isStartElement() && xml.name() == u"si") {
                inItem = true;
                current.clear();
            } else if (xml.isStartElement() && xml.name() == u"t" && inItem) {
                if (current.size() < koImportMaxCellChars)
                    current += cappedElementText(xml).left(koImportMaxCellChars - current.size());
                else
                    cappedElementText(xml);
            } else if (xml.isEndElement() && xml.name() == u"si") {
                inItem = false;
                // More shared texts than the largest table could hold as cells is refused.
                if (shared.size() > koImportMaxRows * koImportMaxColumns)
                    broken(QStringLiteral("příliš mnoho textů."));
                shared << current;
            }
        }
        checkXml(xml);
    }
    TkoImportTable table;
    bool headerDone = false;
    const QByteArray sheet = firstSheetName(zip.get());
    QXmlStreamReader xml(member(zip.get(), sheet.constData(), true));
    QStringList row;
    qint64 sheetRows = 0;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement() && xml.name() == u"row") {
            if (++sheetRows > koImportMaxSheetRows)
                broken(QStringLiteral("list má více než %1 řádků (i prázdných); uložte jen řádky se studenty.")
                           .arg(koImportMaxSheetRows));
            row.clear();
        } else if (xml.isEndElement() && xml.name() == u"row") {
            // A row that addRow drops after the header has been taken is counted in EmptyRows.
            const qsizetype before = table.Rows.size();
            const bool hadHeader = headerDone;
            addRow(table, row, headerDone);
            if (hadHeader && table.Rows.size() == before)
                ++table.EmptyRows;
        } else if (xml.isStartElement() && xml.name() == u"c") {
            const QString reference = xml.attributes().value(QStringLiteral("r")).toString();
            const QString type = xml.attributes().value(QStringLiteral("t")).toString();
            // The column comes from the cell reference; a cell without one takes the next place in
            // the row.
            const int column = reference.isEmpty() ? int(row.size()) : columnOf(reference);
            QString value;
            while (!(xml.isEndElement() && xml.name() == u"c") && !xml.atEnd()) {
                xml.readNext();
                // Text of v and t elements is gathered, at any depth inside the cell.
                if (xml.isStartElement() && (xml.name() == u"v" || xml.name() == u"t"))
                    value += cappedElementText(xml);
            }
            if (type == u"s") {
                bool ok = false;
                const int index = value.toInt(&ok);
                // Type "s" is an index into shared; an index that does not parse, or lies outside
                // shared, gives an empty cell. Numbers go through textOfNumber, and other types
                // keep their text.
                value = ok && index >= 0 && index < shared.size() ? shared.at(index) : QString();
            } else if (type.isEmpty() || type == u"n") {
                value = textOfNumber(value);
            }
            if (column < 0 || column >= koImportMaxColumns)
                broken(QStringLiteral("sloupec \"%1\" je mimo rozsah.").arg(reference));
            // Skipped columns are filled with empty cells, so "C5" after "A5" lands third.
            while (row.size() < column)
                row << QString();
            row << cellText(value.trimmed());
        }
    }
    checkXml(xml);
    return table;
}

TkoImportTable koReadOds(const QByteArray &aFile)
{
    zip_source_t *source = nullptr;
    const auto zip = openZip(aFile, source);
    QXmlStreamReader xml(member(zip.get(), "content.xml", true));
    TkoImportTable table;
    bool headerDone = false;
    bool inTable = false;
    QStringList row;
    int rowRepeat = 1;
    while (!xml.atEnd()) {
        xml.readNext();
        // The table element is taken only in a namespace whose URI holds "table", and reading
        // stops at the end of the first one.
        if (xml.isStartElement() && xml.name() == u"table" && xml.namespaceUri().contains(u"table")) {
            inTable = true;
        } else if (xml.isEndElement() && xml.name() == u"table" && inTable) {
            break; // the first sheet only
        } else if (inTable && xml.isStartElement() && xml.name() == u"table-row") {
            row.clear();
            // A repeated row is added up to 1000 times, but a row with no text is added only once.
            rowRepeat = qBound(1, xml.attributes().value(QStringLiteral("table:number-rows-repeated")).toInt(), 1000);
        } else if (inTable && xml.isEndElement() && xml.name() == u"table-row") {
            for (int i = 0; i < rowRepeat; ++i) {
                QStringList copy = row;
                addRow(table, copy, headerDone);
                if (row.join(QString()).trimmed().isEmpty())
                    break;
            }
        } else if (inTable && xml.isStartElement()
                   && (xml.name() == u"table-cell" || xml.name() == u"covered-table-cell")) {
            const auto attributes = xml.attributes();
            // Column repeats and covered cells of merged ranges both keep columns in place. A row
            // keeps at most koImportMaxColumns + 1 cells.
            const int repeat =
                qBound(1, attributes.value(QStringLiteral("table:number-columns-repeated")).toInt(), koImportMaxColumns);
            const QString dateValue = attributes.value(QStringLiteral("office:date-value")).toString();
            QString text;
            while (!(xml.isEndElement() && (xml.name() == u"table-cell" || xml.name() == u"covered-table-cell"))
                   && !xml.atEnd()) {
                xml.readNext();
                if (xml.isStartElement() && xml.name() == u"p") {
                    // Paragraphs of one cell are joined with line breaks.
                    if (!text.isEmpty())
                        text += u'\n';
                    text += xml.readElementText(QXmlStreamReader::IncludeChildElements);
                }
            }
            // A date cell is shown as d.M.yyyy, taken from the first ten characters of its ISO
            // value, whatever text it displays.
            if (!dateValue.isEmpty()) {
                const QDate date = QDate::fromString(dateValue.left(10), Qt::ISODate);
                if (date.isValid())
                    text = date.toString(QStringLiteral("d.M.yyyy"));
            }
            for (int i = 0; i < repeat && row.size() < koImportMaxColumns + 1; ++i)
                row << text.trimmed();
        }
    }
    checkXml(xml);
    return table;
}

TkoImportTable koReadHtmlTable(const QByteArray &aFile)
{
    // Decoded by its own guess, not by the encoding the caller chose.
    const QString html = decodedText(aFile);
    TkoImportTable table;
    THtmlTableReader reader(table);
    qsizetype i = 0;
    while (i < html.size()) {
        const qsizetype open = html.indexOf(u'<', i);
        reader.Text(QStringView(html).mid(i, (open < 0 ? html.size() : open) - i));
        if (open < 0)
            break;
        const QChar next = open + 1 < html.size() ? html.at(open + 1) : QChar();
        // Tags start with a letter, '/', '!' or '?'. So "<!DOCTYPE ...>" and "<?...?>" become tags
        // with an empty name, which the reader ignores.
        if (!next.isLetter() && next != u'/' && next != u'!' && next != u'?') {
            // "a < b": a '<' that starts no tag is text
            reader.Text(u"<");
            i = open + 1;
            continue;
        }
        if (QStringView(html).mid(open, 4) == u"<!--") {
            const qsizetype end = html.indexOf(QStringLiteral("-->"), open + 4);
            // An unclosed comment or tag ends the input, which below counts as a cut table or as a
            // page without one.
            if (end < 0)
                break;
            i = end + 3;
            continue;
        }
        const qsizetype end = tagEnd(html, open);
        if (end < 0)
            break;
        const QString tag = html.mid(open + 1, end - open - 1);
        const bool closing = tag.startsWith(u'/');
        qsizetype nameEnd = closing ? 1 : 0;
        // The name is the letters and digits after an optional '/', lower-cased: "<TD colspan=2>"
        // gives "td".
        while (nameEnd < tag.size() && tag.at(nameEnd).isLetterOrNumber())
            ++nameEnd;
        const QString name = tag.mid(closing ? 1 : 0, nameEnd - (closing ? 1 : 0)).toLower();
        i = end + 1;
        if (!closing && (name == u"script" || name == u"style")) {
            // Their content is no text of the page, even when it holds "<table>".
            const qsizetype close = html.indexOf(QStringLiteral("</%1").arg(name), i, Qt::CaseInsensitive);
            if (close < 0)
                break;
            i = close;
            continue;
        }
        // Returns as soon as the first table closes; the rest of the page is not read.
        if (reader.Tag(name, closing, tag))
            return table;
    }
    // The input ended without the first table closing: either there was no table at all, or it was
    // cut.
    if (!reader.Found())
        broken(QStringLiteral("soubor neobsahuje žádnou tabulku."));
    truncatedTable();
}

TkoImportTable koReadXmlRows(const QByteArray &aFile)
{
    QXmlStreamReader xml(aFile);
    TkoImportTable table;
    // Depth 1 is the root, 2 a record and 3 a field of it. A record's attributes count as fields
    // too.
    bool headerDone = true; // the fields' names are the headers
    int depth = 0;
    QStringList row;
    while (!xml.atEnd()) {
        xml.readNext();
        // A DTD, or an entity reference the reader cannot resolve, refuses the whole file rather
        // than being skipped.
        if (xml.isDTD())
            broken(QStringLiteral("soubor obsahuje deklaraci DOCTYPE, takový soubor se z bezpečnostních důvodů "
                                  "nenačte."));
        if (xml.isEntityReference())
            broken(QStringLiteral("soubor obsahuje neznámou entitu \"%1\".").arg(xml.name().toString()));
        if (xml.isStartElement()) {
            ++depth;
            if (depth == 2) {
                row.clear();
                for (const QXmlStreamAttribute &attribute : xml.attributes())
                    setField(table, row, attribute.name().toString(), attribute.value().toString());
            } else if (depth == 3) {
                const QString name = xml.name().toString();
                // Elements inside a field are read as part of its text, so depth never goes past
                // 3.
                setField(table, row, name, xml.readElementText(QXmlStreamReader::IncludeChildElements));
                if (xml.hasError())
                    break;
                --depth; // the field's end element has been read with its text
            }
        } else if (xml.isEndElement()) {
            // Rows may be shorter than Headers when later records add field names.
            if (depth == 2)
                addRow(table, row, headerDone);
            --depth;
        }
    }
    checkXml(xml);
    return table;
}

TkoImportTable koReadStudentList(const QString &aFileName, const QString &aEncoding)
{
    QFile file(aFileName);
    if (!file.open(QIODevice::ReadOnly))
        broken(QStringLiteral("soubor nelze otevřít (%1).").arg(file.errorString()));
    // The size is checked before reading, and at most one byte past the limit is read.
    if (file.size() > koImportMaxFileSize)
        broken(QStringLiteral("soubor je větší než %1 MB.").arg(koImportMaxFileSize / (1024 * 1024)));
    const QByteArray data = file.read(koImportMaxFileSize + 1);
    file.close();
    const QString suffix = QFileInfo(aFileName).suffix().toLower();
    // The binary formats by their signatures.
    if (data.startsWith("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1"))
        return koReadXls(aFileName);
    // Signatures are tried before the suffix, so a renamed file still reaches its reader.
    if (data.mid(4, 15) == "Standard Jet DB" || data.mid(4, 15) == "Standard ACE DB")
        return koReadAccessTable(aFileName);
    if (data.startsWith("$FL2") || data.startsWith("$FL3"))
        return koReadSav(aFileName);
    if (koLooksLikeDbf(data))
        return koReadDbf(aFileName);
    // An empty, cut or damaged binary file gets the message of its format's reader; text under such a suffix (a
    // web page or CSV saved as ".xls", as some programs export) is read as text below.
    if (data.isEmpty() || (data.contains('\0') && !data.startsWith("PK\x03\x04"))) {
        // With the suffix of a binary format, such a file goes to that reader, which gives its own
        // error; any other suffix falls through.
        if (suffix == u"xls")
            return koReadXls(aFileName);
        if (suffix == u"mdb" || suffix == u"accdb")
            return koReadAccessTable(aFileName);
        if (suffix == u"sav" || suffix == u"zsav")
            return koReadSav(aFileName);
        if (suffix == u"dbf")
            return koReadDbf(aFileName);
    }
    if (data.isEmpty())
        broken(QStringLiteral("soubor je prázdný."));
    // A zip is ODS when its mimetype member starts with the OpenDocument spreadsheet type;
    // otherwise it is read as XLSX.
    if (data.startsWith("PK\x03\x04")) {
        zip_source_t *source = nullptr;
        bool isOds = false;
        {
            // The archive is closed before the chosen reader opens it again from data.
            const auto zip = openZip(data, source);
            isOds = member(zip.get(), "mimetype", false).startsWith("application/vnd.oasis.opendocument.spreadsheet");
        }
        return isOds ? koReadOds(data) : koReadXlsx(data);
    }
    if (data.contains('\0'))
        broken(QStringLiteral("soubor není v žádném ze známých formátů (text, XLS, XLSX, ODS, HTML, XML, DBF, "
                              "Access, SPSS)."));
    const QString encoding = aEncoding.isEmpty() ? koGuessTextEncoding(data) : aEncoding;
    const QString text = koDecodeText(data, encoding);
    // The HTML and XML readers take the raw bytes and settle the encoding themselves. The encoding
    // chosen above serves the '<' check below and the delimited text.
    if (suffix == u"htm" || suffix == u"html")
        return koReadHtmlTable(data);
    if (suffix == u"xml")
        return koReadXmlRows(data);
    // Without a telling suffix, text starting with '<' is read as HTML if an html or table tag
    // opens anywhere in it, and as XML otherwise.
    if (text.trimmed().startsWith(u'<')) {
        static const QRegularExpression htmlTag(QStringLiteral("<(html|table)[\\s>]"),
                                                QRegularExpression::CaseInsensitiveOption);
        return htmlTag.match(text).hasMatch() ? koReadHtmlTable(data) : koReadXmlRows(data);
    }
    TkoImportTable table = koParseDelimitedText(text);
    table.Encoding = encoding;
    return table;
}

QString koGuessTextEncoding(const QByteArray &aData)
{
    if (aData.startsWith("\xEF\xBB\xBF"))
        return QString::fromLatin1(koEncodingUtf8);
    qint64 whole = 0;
    qint64 stray = 0;
    const auto *bytes = reinterpret_cast<const unsigned char *>(aData.constData());
    const qsizetype n = aData.size();
    for (qsizetype i = 0; i < n;) {
        const unsigned char b = bytes[i];
        if (b < 0x80) {
            ++i;
            continue;
        }
        // The lead byte gives the sequence length. A byte in 0x80-0xBF or 0xF8-0xFF as lead, a
        // sequence running past the end, or a two-byte lead below 0xC2 counts as stray.
        const int length = (b & 0xE0) == 0xC0 ? 2 : (b & 0xF0) == 0xE0 ? 3 : (b & 0xF8) == 0xF0 ? 4 : 0;
        bool ok = length > 0 && i + length <= n && !(length == 2 && b < 0xC2);
        for (int k = 1; ok && k < length; ++k)
            ok = (bytes[i + k] & 0xC0) == 0x80;
        if (ok) {
            ++whole;
            i += length;
        } else {
            ++stray;
            ++i;
        }
    }
    // UTF-8 unless stray bytes outnumber whole sequences. Pure ASCII gives 0 and 0, so UTF-8;
    // bytes C3 A9 count one whole sequence; E9 followed by "ab" counts one stray byte and then
    // ASCII, so CP1250.
    return QString::fromLatin1(stray == 0 || whole >= stray ? koEncodingUtf8 : koEncodingCp1250);
}

QString koDecodeText(const QByteArray &aData, const QString &aEncoding)
{
    // Only the CP1250 name selects CP1250; any other encoding name is read as UTF-8. A leading
    // U+FEFF is removed.
    QString text = aEncoding == QLatin1String(koEncodingCp1250) ? koFromCp1250(aData)
                                                                 : QString::fromUtf8(aData);
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    return text;
}

QString koNormalizeRodneCislo(const QString &aText)
{
    // Drops '/' and white space and keeps every other character: "12 34/56" gives "123456".
    QString digits;
    for (const QChar ch : aText)
        if (ch != u'/' && !ch.isSpace())
            digits += ch;
    return digits;
}

namespace {

// The grade and designation of a class text with a grade; false for a text without one.
bool gradedTrida(const QString &aText, int &aRocnik, QString &aOznaceni)
{
    // One to three digits, an optional dot, then a designation that must not be empty. So "2. A"
    // gives 2 and "A", while "12" alone gives false.
    static const QRegularExpression graded(QStringLiteral("^\\s*(\\d{1,3})\\s*\\.?\\s*(.*?)\\s*$"));
    const QRegularExpressionMatch match = graded.match(aText);
    if (!match.hasMatch() || match.captured(2).isEmpty())
        return false;
    aRocnik = match.captured(1).toInt();
    // The designation is cut so that "grade.designation" fits 15 characters: grade 12 leaves 15 -
    // 2 - 1 = 12.
    aOznaceni = match.captured(2).left(15 - int(QString::number(aRocnik).size()) - 1);
    return true;
}

} // namespace

void koParseTrida(const QString &aText, int &aRocnik, QString &aOznaceni)
{
    if (gradedTrida(aText, aRocnik, aOznaceni))
        return;
    // A text without a grade becomes grade 1, with the trimmed text, cut to 15 characters, as the
    // designation.
    aRocnik = 1;
    aOznaceni = aText.trimmed().left(15);
}

QString koTridaNazev(const QString &aText)
{
    int rocnik = 1;
    QString oznaceni;
    // A graded text is rebuilt without its spacing: " 2 . A " gives "2.A".
    if (gradedTrida(aText, rocnik, oznaceni))
        return QStringLiteral("%1.%2").arg(rocnik).arg(oznaceni);
    return aText.trimmed().left(15);
}

bool koLooksLikeDbf(const QByteArray &aData)
{
    // 65 bytes hold the 32-byte header, one 32-byte field descriptor and the terminator.
    if (aData.size() < 65)
        return false;
    // dBase III/IV/5 and FoxPro/Visual FoxPro version bytes, with and without memo files.
    static const QByteArray versions("\x02\x03\x04\x05\x30\x31\x32\x43\x63\x83\x8B\x8E\xCB\xF5\xFB", 15);
    if (!versions.contains(aData.at(0)))
        return false;
    const TDbfHeader header = koDbfHeaderOf(aData);
    // 32 bytes of header, 32 per field and the terminator (Visual FoxPro adds 263 bytes after it).
    const int rest = (header.HeaderSize - 1) % 32;
    if (header.HeaderSize < 65 || header.HeaderSize > aData.size() || header.RecordSize < 2 || (rest != 0 && rest != 7)
        || (rest == 7 && header.HeaderSize < 65 + 263)
        || aData.at(header.HeaderSize - 1 - (rest == 7 ? 263 : 0)) != '\x0D')
        return false;
    // The records may end at most one byte past the data read.
    return qint64(header.HeaderSize) + qint64(header.Records) * header.RecordSize <= aData.size() + 1;
}
