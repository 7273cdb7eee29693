/*
 * Exports a small grouped, sorted grid through GridExporter as text, HTML, XLSX and PDF files in a
 * temporary directory, then reads each file back to check what a spreadsheet or browser would see.
 * Helpers pull one entry out of a zip archive with libzip and read a workbook's first sheet with
 * QXmlStreamReader, turning shared-string indexes back into texts. Another helper splits
 * semicolon-separated text, honoring quoted fields. The fixture fills GridFixtureTable, links it
 * to GridView through DataSource, and groups by a hidden class column while sorting by count. Each
 * test calls one exporter and compares the parsed result with expected rows.
 */
#include "gridFixture.h"
#include "koGridDataModel.h"
#include "koGridExporter.h"
#include "koGridView.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QXmlStreamReader>

#include <zip.h>

namespace {

// Returns the bytes of one archive entry, or an empty array when the archive doesn't open or lacks
// the entry, so a parser fed the result sees an empty document. The entry's size comes from
// zip_stat before reading, and the archive is closed once it has opened.
QByteArray ZipEntry(const QString &archive, const char *name)
{
    int err = 0;
    zip_t *zip = zip_open(QFile::encodeName(archive).constData(), ZIP_RDONLY, &err);
    if (!zip)
        return {};
    QByteArray bytes;
    zip_stat_t st;
    if (zip_stat(zip, name, 0, &st) == 0) {
        if (zip_file_t *f = zip_fopen(zip, name, 0)) {
            // The buffer is sized from the stat, so one zip_fread call can fill it.
            bytes.resize(qsizetype(st.size));
            zip_fread(f, bytes.data(), st.size);
            zip_fclose(f);
        }
    }
    zip_close(zip);
    return bytes;
}

// The cells of the first sheet of a workbook by reference ("A1" -> text or number as text).
QMap<QString, QString> SheetCells(const QString &archive)
{
    QStringList shared;
    // Shared strings are collected in document order because a cell of type "s" stores its index
    // into this list; a value "2" means the third <t> element.
    QXmlStreamReader strings(ZipEntry(archive, "xl/sharedStrings.xml"));
    while (!strings.atEnd())
        if (strings.readNext() == QXmlStreamReader::StartElement && strings.name() == QStringLiteral("t"))
            shared << strings.readElementText();
    QMap<QString, QString> cells;
    QXmlStreamReader sheet(ZipEntry(archive, "xl/worksheets/sheet1.xml"));
    // ref and type carry over from a <c> element to its <v> child, so a <c> without a <v> leaves
    // no entry in the map.
    QString ref, type;
    while (!sheet.atEnd()) {
        if (sheet.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (sheet.name() == QStringLiteral("c")) {
            ref = sheet.attributes().value(QStringLiteral("r")).toString();
            type = sheet.attributes().value(QStringLiteral("t")).toString();
        } else if (sheet.name() == QStringLiteral("v")) {
            const QString v = sheet.readElementText();
            // Cells of type s resolve through the shared list, and an index past its end gives an
            // empty string through QList::value. Other cells keep their value text, so a numeric
            // cell reads as "9".
            cells[ref] = type == QStringLiteral("s") ? shared.value(v.toInt()) : v;
        }
    }
    return cells;
}

// Splits exported text as a spreadsheet reads it: ";" between fields, quoted fields may hold ";", quotes and
// line breaks.
QList<QStringList> ReadText(const QString &text)
{
    // Walks the text one character at a time, switching a quoted flag. Outside quotes, ";" ends a
    // field and "\n" ends both the field and the row, while "\r" is dropped so CRLF and LF files
    // read alike. Only a line break completes a row, so text after the last break is not returned.
    QList<QStringList> rows;
    QStringList row;
    QString field;
    bool quoted = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar ch = text.at(i);
        if (quoted) {
            // A doubled quote inside a quoted field stands for one quote: "a""b" reads as a"b, and
            // i skips the second quote.
            if (ch == QLatin1Char('"') && i + 1 < text.size() && text.at(i + 1) == QLatin1Char('"')) {
                field += ch;
                ++i;
            } else if (ch == QLatin1Char('"')) {
                // A lone quote ends quoting without ending the field, so characters after it still
                // join the same field.
                quoted = false;
            } else {
                field += ch;
            }
        } else if (ch == QLatin1Char('"')) {
            quoted = true;
        } else if (ch == QLatin1Char(';')) {
            row << field;
            field.clear();
        } else if (ch == QLatin1Char('\r')) {
        } else if (ch == QLatin1Char('\n')) {
            row << field;
            rows << row;
            row.clear();
            field.clear();
        } else {
            field += ch;
        }
    }
    return rows;
}

class GridExportTest : public ::testing::Test
{
protected:
    // Four records, two in class A and two in B, whose names hold the separator, quotes, a line
    // break and HTML markup. The class column is hidden but is the group column, and the view
    // sorts by count ascending. Every export must therefore list group A, then B, each with its
    // records in count order.
    void SetUp() override
    {
        table.Add(QStringLiteral("Novák; Jan"), 10, QStringLiteral("B"));
        table.Add(QStringLiteral("Řezníček \"Pepa\""), 9, QStringLiteral("A"));
        table.Add(QStringLiteral("Dvě\nřádky"), 3, QStringLiteral("B"));
        table.Add(QStringLiteral("<b>&amp;</b>"), 1, QStringLiteral("A"));
        source.SetDataSet(&table);
        view.AddColumn(GridColumn(QStringLiteral("Jmeno"), QStringLiteral("Jmeno"), QStringLiteral("Jméno")));
        view.AddColumn(GridColumn(QStringLiteral("Pocet"), QStringLiteral("Pocet"), QStringLiteral("Počet"),
                                  GridCellKind::Number));
        GridColumn trida(QStringLiteral("Trida"), QStringLiteral("Trida"), QStringLiteral("Třída"));
        trida.visible = false;
        view.AddColumn(trida);
        view.SetDataSource(&source);
        view.SetGroupColumns({2}); // grouped by a hidden column, all groups collapsed
        view.SetSortKeys({{1, Qt::AscendingOrder}});
    }

    // Builds paths inside the per-test temporary directory, which QTemporaryDir removes with the
    // fixture.
    QString File(const char *name) const { return dir.filePath(QString::fromUtf8(name)); }

    QTemporaryDir dir;
    GridFixtureTable table;
    DataSource source;
    GridView view;
};

} // namespace

TEST_F(GridExportTest, TextKeepsColumnsOfAwkwardValuesWithGroupsExpanded)
{
    QString error;
    ASSERT_TRUE(GridExporter::ExportText(view, File("seznam.txt"), &error)) << error.toStdString();
    QFile f(File("seznam.txt"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QList<QStringList> rows = ReadText(QString::fromUtf8(f.readAll()));
    // A header row holds only the two visible captions. Each group is a single field "caption :
    // value (count)", followed by its records in ascending count, even though the view's groups
    // are collapsed.
    const QList<QStringList> expected = {
        {QStringLiteral("Jméno"), QStringLiteral("Počet")},
        {QStringLiteral("Třída : A (2)")},
        {QStringLiteral("<b>&amp;</b>"), QStringLiteral("1")},
        {QStringLiteral("Řezníček \"Pepa\""), QStringLiteral("9")},
        {QStringLiteral("Třída : B (2)")},
        {QStringLiteral("Dvě\nřádky"), QStringLiteral("3")},
        {QStringLiteral("Novák; Jan"), QStringLiteral("10")},
    };
    EXPECT_EQ(rows, expected);
}

TEST_F(GridExportTest, HtmlIsEscapedAndDeclaresUtf8)
{
    ASSERT_TRUE(GridExporter::ExportHtml(view, File("seznam.html")));
    QFile f(File("seznam.html"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString html = QString::fromUtf8(f.readAll());
    EXPECT_TRUE(html.contains(QStringLiteral("<meta charset=\"utf-8\">")));
    // The markup value must appear with <, > and & escaped, which turns its own &amp; into
    // &amp;amp;.
    EXPECT_TRUE(html.contains(QStringLiteral("&lt;b&gt;&amp;amp;&lt;/b&gt;")));
    EXPECT_FALSE(html.contains(QStringLiteral("<b>&amp;</b>")));
    // The table parses as XML (it is written well-formed) and has every row and cell.
    const qsizetype start = html.indexOf(QStringLiteral("<table"));
    // Adding 8, the length of "</table>", makes the slice end just after the closing tag.
    const qsizetype end = html.indexOf(QStringLiteral("</table>")) + 8;
    // QXmlStreamReader rejects an unclosed <br>, so it is made self-closing before parsing.
    QXmlStreamReader xml(html.mid(start, end - start).replace(QStringLiteral("<br>"), QStringLiteral("<br/>")));
    int rows = 0;
    QStringList cells;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (xml.name() == QStringLiteral("tr"))
            ++rows;
        else if (xml.name() == QStringLiteral("td") && !xml.attributes().hasAttribute(QStringLiteral("colspan")))
            cells << xml.readElementText(QXmlStreamReader::IncludeChildElements);
    }
    EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    EXPECT_EQ(rows, 7);
    EXPECT_EQ(cells.first(), QStringLiteral("<b>&amp;</b>"));
    EXPECT_EQ(cells.size(), 8);
}

TEST_F(GridExportTest, XlsxHoldsAllRecordsWithNumbersAsNumbers)
{
    QString error;
    ASSERT_TRUE(GridExporter::ExportXlsx(view, File("seznam.xlsx"), &error)) << error.toStdString();
    const QMap<QString, QString> cells = SheetCells(File("seznam.xlsx"));
    EXPECT_EQ(cells.value(QStringLiteral("A1")), QStringLiteral("Jméno"));
    // Sheet rows follow the text layout: header at 1, group A at 2 with its records at 3 and 4,
    // then group B at 5 with its records at 6 and 7. B4 reading "9" relies on SheetCells returning
    // a numeric cell's value text.
    EXPECT_EQ(cells.value(QStringLiteral("A2")), QStringLiteral("Třída : A (2)"));
    EXPECT_EQ(cells.value(QStringLiteral("A4")), QStringLiteral("Řezníček \"Pepa\""));
    EXPECT_EQ(cells.value(QStringLiteral("B4")), QStringLiteral("9"));
    EXPECT_EQ(cells.value(QStringLiteral("A7")), QStringLiteral("Novák; Jan"));
    EXPECT_EQ(cells.value(QStringLiteral("B7")), QStringLiteral("10"));
}

// Texts a spreadsheet would run as formulas leave as texts: in the text export with an apostrophe before them
// (a number with its sign stays a number), in the workbook as text cells, never as formulas.
TEST_F(GridExportTest, TextsThatLookLikeFormulasStayTexts)
{
    // Each case pairs a stored text with its expected text-export form. A leading =, +, - or @
    // gets an apostrophe unless the whole text is a signed number, so "+420123456" and "-2,5"
    // (decimal comma) stay as they are, while "+420 123" with its space and "-1+1" get one.
    const struct
    {
        QString stored;
        QString written;
    } cases[] = {
        {QStringLiteral("=HYPERLINK(\"http://x\";\"Klikni\")"), QStringLiteral("'=HYPERLINK(\"http://x\";\"Klikni\")")},
        {QStringLiteral("+420 123"), QStringLiteral("'+420 123")},
        {QStringLiteral("+420123456"), QStringLiteral("+420123456")},
        {QStringLiteral("+cmd|' /C calc'!A0"), QStringLiteral("'+cmd|' /C calc'!A0")},
        {QStringLiteral("-2,5"), QStringLiteral("-2,5")},
        {QStringLiteral("-1+1"), QStringLiteral("'-1+1")},
        {QStringLiteral("@SUM(A1)"), QStringLiteral("'@SUM(A1)")},
        {QStringLiteral("Novák"), QStringLiteral("Novák")},
    };
    // Grouping is cleared, so each record becomes its own row with the count in the second field.
    view.SetGroupColumns({});
    for (const auto &c : cases)
        table.Add(c.stored, 100, QStringLiteral("C"));
    ASSERT_TRUE(GridExporter::ExportText(view, File("vzorce.txt")));
    QFile f(File("vzorce.txt"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QList<QStringList> rows = ReadText(QString::fromUtf8(f.readAll()));
    QStringList written;
    for (const QStringList &row : rows)
        if (row.value(1) == QStringLiteral("100"))
            written << row.value(0);
    QStringList expected;
    for (const auto &c : cases)
        expected << c.written;
    // Both lists are sorted because all added rows tie at count 100, so the order among them isn't
    // what is compared.
    std::sort(written.begin(), written.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(written, expected);

    ASSERT_TRUE(GridExporter::ExportXlsx(view, File("vzorce.xlsx")));
    const QByteArray sheet = ZipEntry(File("vzorce.xlsx"), "xl/worksheets/sheet1.xml");
    // <f> is the worksheet element for a formula. Its absence means every case was written as a
    // value.
    EXPECT_FALSE(sheet.contains("<f>")) << "no cell is a formula";
    const QMap<QString, QString> cells = SheetCells(File("vzorce.xlsx"));
    for (const auto &c : cases)
        EXPECT_TRUE(std::find(cells.cbegin(), cells.cend(), c.stored) != cells.cend()) << qPrintable(c.stored);
}

TEST_F(GridExportTest, PdfPagesFollowTheRowCount)
{
    int pages = 0;
    ASSERT_TRUE(GridExporter::ExportPdf(view, File("kratky.pdf"), &pages));
    // The four fixture records fit on one page. With 150 more in class C the test expects three
    // pages.
    EXPECT_EQ(pages, 1);
    for (int i = 0; i < 150; ++i)
        table.Add(QStringLiteral("Žák %1").arg(i), i, QStringLiteral("C"));
    ASSERT_TRUE(GridExporter::ExportPdf(view, File("dlouhy.pdf"), &pages));
    EXPECT_EQ(pages, 3);
    QFile f(File("dlouhy.pdf"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray pdf = f.readAll();
    EXPECT_TRUE(pdf.startsWith("%PDF"));
    // Counts the page objects in the file. The pattern is "/Type /Page" followed by any character
    // other than s, so the "/Pages" tree node isn't counted.
    EXPECT_EQ(QString::fromLatin1(pdf).count(QRegularExpression(QStringLiteral("/Type\\s*/Page[^s]"))), 3);
    // Kept beside the screenshots for a look at the print layout.
    QDir().mkpath(QStringLiteral("screenshots"));
    // An earlier copy is removed first because QFile::copy doesn't overwrite an existing file.
    QFile::remove(QStringLiteral("screenshots/grid_print.pdf"));
    QFile::copy(File("dlouhy.pdf"), QStringLiteral("screenshots/grid_print.pdf"));
}

TEST_F(GridExportTest, AnUnwritableFileIsReportedNeverAsSuccess)
{
    // The path runs through a subdirectory that was never created, so opening the file for writing
    // fails for every format.
    const QString bad = File("chybi/seznam");
    QString error;
    EXPECT_FALSE(GridExporter::ExportText(view, bad + QStringLiteral(".txt"), &error));
    // Only the text export's message wording is checked; the other formats are checked only for
    // returning false.
    EXPECT_TRUE(error.contains(QStringLiteral("nelze zapsat")));
    EXPECT_FALSE(GridExporter::ExportHtml(view, bad + QStringLiteral(".html"), &error));
    EXPECT_FALSE(GridExporter::ExportXlsx(view, bad + QStringLiteral(".xlsx"), &error));
    // ExportPdf takes the page-count out-parameter before the error, and nullptr skips the page
    // count.
    EXPECT_FALSE(GridExporter::ExportPdf(view, bad + QStringLiteral(".pdf"), nullptr, &error));
}

// The text export writes stored texts and numbers without making a text per cell; every cell must still read
// exactly as the grid's data text, whatever bytes a memo holds.
TEST(GridTextExport, CellsReadAsTheGridsDataTextWhateverAMemoHolds)
{
    // Each memo is raw bytes, some of them not valid UTF-8, and each count varies alongside it.
    // The counts include zero, -1 and int's largest and smallest values, so number formatting and
    // byte decoding are both exercised.
    const struct {
        const char *what;
        QByteArray memo;
        int count;
    } cases[] = {
        {"plain Czech", QByteArray("Poznámka k řádku, delší text"), 0},
        {"separator", QByteArray("jedna; dvě"), -1},
        {"quote", QByteArray("řekl \"ano\""), 2147483647},
        {"line break", QByteArray("první\r\ndruhá"), -2147483647 - 1},
        {"byte that is no UTF-8", QByteArray("a\xff" "b"), 7},
        {"cut sequence at the end", QByteArray("konec \xc5"), 8},
        {"overlong form", QByteArray("\xc0\x80x"), 9},
        {"surrogate", QByteArray("\xed\xa0\x80y"), 10},
        {"above U+10FFFF", QByteArray("\xf4\x90\x80\x80z"), 11},
        {"byte order mark first", QByteArray("\xef\xbb\xbfpozn"), 12},
        {"four-byte character", QByteArray("\xf0\x9f\x98\x80 smajlík"), 13},
        {"empty", QByteArray(), 14},
    };
    GridFixtureTable table;
    for (const auto &c : cases) {
        table.Append();
        table.FieldByName(QStringLiteral("Jmeno"))->SetAsString(QString::fromUtf8(c.what));
        table.FieldByName(QStringLiteral("Pocet"))->SetAsInteger(c.count);
        table.FieldByName(QStringLiteral("Poznamka"))->SetAsBytes(c.memo);
        table.Post();
    }
    // The extra record leaves every field null. Aktivni stays null in all rows, because no case
    // sets it.
    table.Append(); // a row of nulls
    table.Post();
    DataSource source;
    source.SetDataSet(&table);
    GridView view;
    view.AddColumn(GridColumn(QStringLiteral("Jmeno"), QStringLiteral("Jmeno"), QStringLiteral("Jméno")));
    view.AddColumn(GridColumn(QStringLiteral("Pocet"), QStringLiteral("Pocet"), QStringLiteral("Počet"),
                              GridCellKind::Number));
    view.AddColumn(GridColumn(QStringLiteral("Poznamka"), QStringLiteral("Poznamka"), QStringLiteral("Poznámka"),
                              GridCellKind::Memo));
    view.AddColumn(GridColumn(QStringLiteral("Aktivni"), QStringLiteral("Aktivni"), QStringLiteral("Aktivní"),
                              GridCellKind::CheckBox));
    view.SetDataSource(&source);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("bunky.txt"));
    ASSERT_TRUE(GridExporter::ExportText(view, path));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QList<QStringList> rows = ReadText(QString::fromUtf8(f.readAll()));
    // One header row, one row per case and the null row.
    ASSERT_EQ(rows.size(), qsizetype(std::size(cases)) + 2);
    // The view has no grouping or sort, so text row r+1 matches model row r. The expected cells
    // come from DataText for all four columns, so the export is pinned to the model's data text
    // rather than to fixed strings.
    for (int r = 0; r < int(std::size(cases)) + 1; ++r) {
        QStringList expected;
        for (int c = 0; c < 4; ++c)
            expected << view.DataModel()->DataText(r, c).toString();
        const char *what = r < int(std::size(cases)) ? cases[r].what : "nulls";
        EXPECT_EQ(rows.at(r + 1), expected) << what;
    }
}
