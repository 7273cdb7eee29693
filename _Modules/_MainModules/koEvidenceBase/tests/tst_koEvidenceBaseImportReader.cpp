// The readers of the schools' student lists and the small rules of the import: ordinary files of every format
// give the same students; hostile or broken files give one clear message.
#include "../koEvidenceBaseImportReader.h"
#include "../frmEvidenceBaseSznUnit.h"
#include "tstAccessDatabase.h"

#include <koCp1250.h>
#include <koException.h>

#include <gtest/gtest.h>

#include <QBuffer>
#include <QDate>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <readstat.h>
#include <shapefil.h>
#include <zip.h>

#include <random>
#include <span>

namespace {

// Column titles with Czech letters, shared by every generated list. expectFiveStudents compares
// each reader's headers against them unless a format passes its own (dbfHeaders).
const QStringList headers{QStringLiteral("Příjmení"), QStringLiteral("Jméno"), QStringLiteral("Rodné číslo"),
                          QStringLiteral("Třída")};
// Each row tests something. Row 0 has a birth number with a slash, row 1 one without a slash and
// with a leading zero, row 2 an empty cell before a filled one, and row 3 an apostrophe, a "; "
// inside a cell and two trailing empty cells, which readers drop.
const QList<QStringList> fiveStudents{
    {QStringLiteral("Nováková"), QStringLiteral("Jana"), QStringLiteral("055315/0004"), QStringLiteral("1.A")},
    {QStringLiteral("Dvořák"), QStringLiteral("Petr"), QStringLiteral("0503150010"), QStringLiteral("1.A")},
    {QStringLiteral("Černý"), QStringLiteral("Ondřej"), QString(), QStringLiteral("2. B")},
    {QStringLiteral("O'Brien"), QStringLiteral("Ann; Mary"), QString(), QString()},
    {QStringLiteral("Svobodová"), QStringLiteral("Eva"), QString(), QStringLiteral("2B")}};

// Quotes only cells that hold the separator. With ';' the cell "Ann; Mary" becomes "\"Ann;
// Mary\"", while with ',' or a tab nothing is quoted. Lines end in CRLF, so readers must drop the
// '\r'. Trailing empty cells stay as empty fields, e.g. "O'Brien;\"Ann; Mary\";;".
QString csvOf(QChar aSeparator)
{
    QString text = headers.join(aSeparator) + QStringLiteral("\r\n");
    for (const QStringList &row : fiveStudents) {
        QStringList cells;
        for (const QString &cell : row)
            cells << (cell.contains(aSeparator) ? QStringLiteral("\"%1\"").arg(cell) : cell);
        text += cells.join(aSeparator) + QStringLiteral("\r\n");
    }
    return text;
}

// Builds the archive with libzip in a temporary directory and returns its bytes. The directory is
// removed when the function returns, after the file has been read back.
QByteArray zipOf(const QList<QPair<const char *, QByteArray>> &aMembers)
{
    QTemporaryDir dir;
    const QByteArray path = QFile::encodeName(dir.filePath(QStringLiteral("x.zip")));
    int error = 0;
    zip_t *zip = zip_open(path.constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    for (const auto &[name, data] : aMembers) {
        // zip_source_buffer is given freep 0, so libzip neither takes nor frees the bytes. The
        // QByteArrays in aMembers must stay alive until zip_close writes the archive; the caller's
        // list outlives that call.
        zip_source_t *source = zip_source_buffer(zip, data.constData(), zip_uint64_t(data.size()), 0);
        zip_file_add(zip, name, source, ZIP_FL_ENC_UTF_8);
    }
    zip_close(zip);
    QFile file(QString::fromLocal8Bit(path));
    file.open(QIODevice::ReadOnly);
    return file.readAll();
}

QString xmlEscaped(const QString &aText)
{
    return aText.toHtmlEscaped();
}

// A minimal workbook: shared strings and the first sheet at its usual member name, with no
// workbook.xml. The reader therefore has to find xl/worksheets/sheet1.xml by that path alone.
QByteArray xlsxOf()
{
    QStringList shared;
    QString sheet = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?><worksheet xmlns=\"http://schemas."
                                   "openxmlformats.org/spreadsheetml/2006/main\"><sheetData>");
    QList<QStringList> all{headers};
    all += fiveStudents;
    for (int r = 0; r < all.size(); ++r) {
        sheet += QStringLiteral("<row r=\"%1\">").arg(r + 1);
        for (int c = 0; c < all[r].size(); ++c) {
            // Empty cells are left out entirely. The Černý row therefore has cells A4, B4 and D4,
            // and the reader must put "2. B" into column D by its reference, not by its position.
            if (all[r][c].isEmpty())
                continue;
            // Column letter from the index. For example, c = 3 in the Černý row (r = 3) gives
            // "D4".
            const QString ref = QString(QChar(u'A' + c)) + QString::number(r + 1);
            // This one birth number is stored as a number cell, so the file holds 503150010
            // without its leading zero. expectFiveStudents pads it back before comparing.
            if (all[r][c] == QStringLiteral("0503150010")) {
                sheet += QStringLiteral("<c r=\"%1\"><v>503150010</v></c>").arg(ref);
                continue;
            }
            // Each text takes the next shared-string index in order of appearance, so the index
            // written always equals its position in shared.
            sheet += QStringLiteral("<c r=\"%1\" t=\"s\"><v>%2</v></c>").arg(ref).arg(shared.size());
            shared << all[r][c];
        }
        sheet += QStringLiteral("</row>");
    }
    sheet += QStringLiteral("</sheetData></worksheet>");
    QString strings = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?><sst xmlns=\"http://schemas."
                                     "openxmlformats.org/spreadsheetml/2006/main\">");
    for (const QString &s : shared)
        strings += QStringLiteral("<si><t>%1</t></si>").arg(xmlEscaped(s));
    strings += QStringLiteral("</sst>");
    return zipOf({{"[Content_Types].xml", QByteArray("<Types/>")},
                  {"xl/sharedStrings.xml", strings.toUtf8()},
                  {"xl/worksheets/sheet1.xml", sheet.toUtf8()}});
}

QByteArray odsOf()
{
    QString content = QStringLiteral(
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><office:document-content "
        "xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
        "xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\" "
        "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\"><office:body><office:spreadsheet>"
        "<table:table table:name=\"List1\">");
    QList<QStringList> all{headers};
    all += fiveStudents;
    for (const QStringList &row : all) {
        content += QStringLiteral("<table:table-row>");
        // Empty cells are still written as empty elements, which keeps the later columns of the
        // row in place.
        for (const QString &cell : row)
            content += cell.isEmpty() ? QStringLiteral("<table:table-cell/>")
                                      : QStringLiteral("<table:table-cell office:value-type=\"string\"><text:p>%1"
                                                       "</text:p></table:table-cell>")
                                            .arg(xmlEscaped(cell));
        content += QStringLiteral("</table:table-row>");
    }
    // Pads the sheet as office suites do: one empty row repeated 1,048,000 times with 1024
    // repeated cells, which would be over a billion cells if expanded. A second table "List2"
    // follows with the text "x". The expected five rows mean the reader neither yields padding
    // rows nor reads the second table.
    content += QStringLiteral("<table:table-row table:number-rows-repeated=\"1048000\"><table:table-cell "
                              "table:number-columns-repeated=\"1024\"/></table:table-row></table:table>"
                              "<table:table table:name=\"List2\"><table:table-row><table:table-cell><text:p>x</text:p>"
                              "</table:table-cell></table:table-row></table:table>"
                              "</office:spreadsheet></office:body></office:document-content>");
    return zipOf({{"mimetype", QByteArray("application/vnd.oasis.opendocument.spreadsheet")},
                  {"content.xml", content.toUtf8()}});
}

// A page as office programs save it: a layout before the list, <th> headers, entities, cells left open.
QByteArray htmlOf()
{
    // Decoy tables sit inside a script string and an HTML comment before the real table, and the
    // summary attribute holds a '>'. The tags use upper case. The reader must skip scripts and
    // comments, honour quoted attributes and match tags without regard to case.
    QString page = QStringLiteral("<!DOCTYPE html>\n<HTML><head><meta charset=\"utf-8\"><title>Seznam</title>"
                                  "<script>var t = '<table><tr><td>no</td></tr></table>';</script></head><body>"
                                  "<!-- <table><tr><td>no</td></tr></table> -->\n<h1>Třída &amp; studenti</h1>"
                                  "<TABLE border=\"1\" summary=\"a > b\">\n<thead><tr>");
    for (const QString &header : headers)
        page += QStringLiteral("<th>%1</th>").arg(header.toHtmlEscaped());
    page += QStringLiteral("</tr></thead>\n<tbody>\n");
    for (const QStringList &row : fiveStudents) {
        page += QStringLiteral("<TR>");
        for (const QString &cell : row) {
            // Writes the same text in three escaped forms the reader must all decode: "O'Brien"
            // becomes "O&#39;Brien", "á" becomes "&aacute;" and "ř" becomes the hex reference
            // "&#x159;".
            QString text = cell.toHtmlEscaped().replace(QStringLiteral("'"), QStringLiteral("&#39;"));
            text.replace(QStringLiteral("á"), QStringLiteral("&aacute;")).replace(QStringLiteral("ř"),
                                                                                   QStringLiteral("&#x159;"));
            // Each cell opens with <td>, a newline and indentation, and is never closed. Rows are
            // not closed either; the next <TR> ends the previous one. The expected rows require
            // trimming the whitespace and treating an "&nbsp;" cell as empty.
            page += QStringLiteral("<td>\n  %1 ").arg(text.isEmpty() ? QStringLiteral("&nbsp;") : text);
        }
        page += QStringLiteral("\n");
    }
    // A second table after the real one, which must not add rows.
    page += QStringLiteral("</tbody></TABLE><table><tr><td>Druhá tabulka</td></tr></table></body></HTML>\n");
    return page.toUtf8();
}

// Rows as elements of the root with their fields as child elements, one row with fields as attributes.
QByteArray xmlOf()
{
    QString xml = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!-- export -->\n<studenti>\n");
    for (int r = 0; r < fiveStudents.size(); ++r) {
        const QStringList &row = fiveStudents[r];
        // The second student (Dvořák) carries surname and name as attributes. The reader must put
        // attribute fields and child-element fields into the same columns. The birth number and
        // class are not escaped here; these two values hold no XML special characters.
        if (r == 1) {
            xml += QStringLiteral("  <student Příjmení=\"%1\" Jméno=\"%2\"><Rodné_číslo>%3</Rodné_číslo>"
                                  "<Třída>%4</Třída></student>\n")
                       .arg(xmlEscaped(row[0]), xmlEscaped(row[1]), row[2], row[3]);
            continue;
        }
        xml += QStringLiteral("  <student>");
        for (int c = 0; c < headers.size(); ++c) {
            // Empty fields are left out, so Černý has no Rodné_číslo element. The reader must
            // leave that column empty rather than shift the class left.
            if (row[c].isEmpty())
                continue;
            // Tag names cannot hold a space, so "Rodné číslo" becomes Rodné_číslo. The expected
            // headers keep the space, so the reader has to turn the underscore back into a space.
            const QString tag = QString(headers[c]).replace(u' ', u'_');
            xml += QStringLiteral("<%1>%2</%1>").arg(tag, xmlEscaped(row[c]));
        }
        xml += QStringLiteral("</student>\n");
    }
    xml += QStringLiteral("</studenti>\n");
    return xml.toUtf8();
}

// Writes aData to aName inside aDir and returns the full path. The suffix in aName is what the
// reader first goes by when choosing a format.
QString written(const QTemporaryDir &aDir, const char *aName, const QByteArray &aData)
{
    const QString path = aDir.filePath(QString::fromLatin1(aName));
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(aData);
    return path;
}

// A file the reader must refuse, and what its message must say.
struct RefusedFile
{
    // File name inside the temporary directory; its suffix steers the reader's choice of format.
    const char *name;
    QByteArray data;
    // UTF-8 fragment that the message must contain after the common prefix.
    const char *says;
};

// Every file refused with the import's message, which says what is wrong.
void expectRefused(const QTemporaryDir &aDir, std::span<const RefusedFile> aCases)
{
    // Each case is written and read. Getting a table back is a failure, reported with its row
    // count. An exception other than koException is not caught here and fails the test.
    for (const RefusedFile &c : aCases) {
        try {
            const TkoImportTable table = koReadStudentList(written(aDir, c.name, c.data));
            ADD_FAILURE() << c.name << " was read: " << table.Rows.size() << " rows";
        } catch (const koException &error) {
            const QString message = QString::fromUtf8(error.what());
            // Every refusal starts with the same prefix and then gives its reason.
            EXPECT_TRUE(message.startsWith(QStringLiteral("Soubor se seznamem studentů nelze načíst: ")))
                << c.name << ": " << error.what();
            EXPECT_TRUE(message.contains(QString::fromUtf8(c.says))) << c.name << ": " << error.what();
        }
    }
}

// aHeaders defaults to the shared headers; the dBase cases pass dbfHeaders because a dBase field
// name cannot hold "Rodné číslo".
void expectFiveStudents(const TkoImportTable &aTable, const char *aFormat, const QStringList &aHeaders = headers)
{
    SCOPED_TRACE(aFormat);
    ASSERT_EQ(aTable.Headers, aHeaders);
    ASSERT_EQ(aTable.Rows.size(), 5);
    for (int r = 0; r < 5; ++r) {
        QStringList expected = fiveStudents[r];
        // Expected rows lose their trailing empty cells. Row 3 shrinks to two cells, while row 2
        // keeps its empty middle cell.
        while (!expected.isEmpty() && expected.last().isEmpty())
            expected.removeLast();
        QStringList row = aTable.Rows[r];
        // Only row 1 (Dvořák), and only when a birth-number cell is present. The cell is
        // normalised and padded to ten digits, so "503150010" from the xlsx number cell becomes
        // "0503150010" and the text forms pass unchanged.
        if (r == 1 && row.size() > 2)
            row[2] = koNormalizeRodneCislo(row[2]).rightJustified(10, u'0');
        EXPECT_EQ(row, expected) << r;
    }
}

} // namespace

TEST(StudentListReader, EveryFormatGivesTheSameFiveStudents)
{
    QTemporaryDir dir;
    expectFiveStudents(koReadStudentList(written(dir, "a.csv", csvOf(u';').toUtf8())), "csv utf-8");
    expectFiveStudents(koReadStudentList(written(dir, "b.csv", csvOf(u',').toUtf8())), "csv comma");
    expectFiveStudents(koReadStudentList(written(dir, "c.txt", csvOf(u'\t').toUtf8())), "tab text");
    // Clipboard text skips the file reader and goes straight to the delimited-text parser.
    expectFiveStudents(koParseDelimitedText(csvOf(u'\t')), "clipboard");
    expectFiveStudents(koReadStudentList(written(dir, "e.xlsx", xlsxOf())), "xlsx");
    expectFiveStudents(koReadStudentList(written(dir, "f.ods", odsOf())), "ods");
    expectFiveStudents(koReadStudentList(written(dir, "g.html", htmlOf())), "html");
    expectFiveStudents(koReadStudentList(written(dir, "h.xml", xmlOf())), "xml");
    // Recognised by the content when the suffix says nothing.
    expectFiveStudents(koReadStudentList(written(dir, "i.txt", htmlOf())), "html as txt");
    expectFiveStudents(koReadStudentList(written(dir, "j.dat", xmlOf())), "xml as dat");
}

TEST(StudentListReader, BrokenAndHostileFilesGiveOneMessage)
{
    QTemporaryDir dir;
    // The header plus 200 ";a" gives 201 columns, above the 100-column bound that other messages
    // name.
    const QByteArray manyColumns = QByteArray("Příjmení") + QByteArray(";a").repeated(200) + "\nx\n";
    QByteArray manyRows("Příjmení\n");
    // 20,100 data rows, 100 past the 20,000-row bound.
    for (int i = 0; i < 20100; ++i)
        manyRows += "x\n";
    // Each file is broken in one way: a zip cut after 200 bytes, a workbook without a sheet,
    // content.xml left open, NUL bytes in text, too many columns or rows, and a cell at column
    // XFD, far past any allowed column.
    const QList<QPair<const char *, QByteArray>> hostile{
        {"truncated.xlsx", xlsxOf().left(200)},
        {"nosheet.xlsx", zipOf({{"xl/sharedStrings.xml", QByteArray("<sst/>")}})},
        {"badxml.ods", zipOf({{"mimetype", QByteArray("application/vnd.oasis.opendocument.spreadsheet")},
                              {"content.xml", QByteArray("<office:document-content><table:table>")}})},
        {"binary.csv", QByteArray("a\0b\0c", 5)},
        {"columns.csv", manyColumns},
        {"rows.csv", manyRows},
        {"farcell.xlsx", zipOf({{"xl/worksheets/sheet1.xml",
                                 QByteArray("<worksheet><sheetData><row><c r=\"XFD1\" t=\"inlineStr\"><is><t>x</t>"
                                            "</is></c></row></sheetData></worksheet>")}})}};
    for (const auto &[name, data] : hostile) {
        try {
            koReadStudentList(written(dir, name, data));
            ADD_FAILURE() << name << " was read";
        } catch (const koException &error) {
            // Only the common prefix is checked here; the reasons are checked in the cases below
            // that use expectRefused.
            EXPECT_TRUE(QString::fromUtf8(error.what()).startsWith(QStringLiteral("Soubor se seznamem studentů")))
                << name << ": " << error.what();
        }
    }
    // A path that was never written; a missing file also throws koException.
    EXPECT_THROW(koReadStudentList(dir.filePath(QStringLiteral("missing.csv"))), koException);
}

TEST(StudentListReader, HostileHtmlAndXmlGiveOneClearMessage)
{
    QTemporaryDir dir;
    QByteArray manyHtmlRows("<table><tr><th>Příjmení</th></tr>");
    QByteArray manyXmlRows("<studenti>");
    // Both files get 20,100 rows, just over the 20,000-row bound named in the expected message.
    for (int i = 0; i < 20100; ++i) {
        manyHtmlRows += "<tr><td>x</td></tr>";
        manyXmlRows += "<s><P>x</P></s>";
    }
    manyHtmlRows += "</table>";
    manyXmlRows += "</studenti>";
    // Gives one row 200 distinct field tags, f0 to f199, twice the 100 fields allowed.
    QByteArray manyXmlFields("<studenti><s>");
    for (int i = 0; i < 200; ++i)
        manyXmlFields += "<f" + QByteArray::number(i) + ">x</f" + QByteArray::number(i) + ">";
    manyXmlFields += "</s></studenti>";
    // Exactly koImportMaxFileSize spaces plus 15 bytes of tags, so the file is over the limit by
    // the tags alone.
    const QByteArray hugeHtml = QByteArray("<table>") + QByteArray(koImportMaxFileSize, ' ') + "</table>";
    const RefusedFile cases[] = {
        {"truncated.html", htmlOf().left(htmlOf().size() * 2 / 3), "není úplná"},
        {"cut-in-tag.html", QByteArray("<table><tr><td>Příjmení</td></tr><tr><td"), "není úplná"},
        {"notable.html", QByteArray("<html><body><p>Seznam studentů bude doplněn.</p></body></html>"),
         "žádnou tabulku"},
        {"commented.html", QByteArray("<html><!-- <table><tr><td>x</td></tr></table> --></html>"), "žádnou tabulku"},
        {"rows.html", manyHtmlRows, "20000 řádků"},
        {"colspan.html", QByteArray("<table><tr><td colspan=\"99999999\">x</td><td>y</td></tr></table>"), "100 sloupců"},
        {"huge.html", hugeHtml, "větší než"},
        {"truncated.xml", xmlOf().left(xmlOf().size() * 2 / 3), "soubor je neúplný"},
        {"doctype.xml",
         QByteArray("<?xml version=\"1.0\"?><!DOCTYPE s [<!ENTITY e SYSTEM \"file:///etc/passwd\">]>"
                    "<s><r><P>&e;</P></r></s>"),
         "DOCTYPE"},
        {"laughs.xml",
         QByteArray("<!DOCTYPE s [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;\">]>"
                    "<s><r><P>&b;</P></r></s>"),
         "DOCTYPE"},
        {"entity.xml", QByteArray("<s>\n<r><P>&e;</P></r></s>"), "na řádku 2"},
        {"rows.xml", manyXmlRows, "20000 řádků"},
        {"fields.xml", manyXmlFields, "100 různých"},
        {"empty.xml", QByteArray("  \n"), "platné XML"},
        {"text.xml", QByteArray("Příjmení;Jméno\nNovák;Jan\n"), "platné XML"}};
    expectRefused(dir, cases);
}

TEST(StudentListReader, HtmlTablesAsBrowsersShowThem)
{
    const struct
    {
        const char *html;
        QStringList headers;
        QList<QStringList> rows;
    } cases[] = {
        // cells and rows left open, as old editors write them
        {"<table><tr><td>A<td>B<tr><td>1<td>2</table>", {"A", "B"}, {{"1", "2"}}},
        // blanks collapsed, <br> and tags inside a cell are its text
        {"<table><tr><th> P&#345;&iacute;jmen&iacute; </th></tr><tr><td><b>Nov&aacute;k</b><br>Jan</td></tr>"
         "</table>",
         {"Příjmení"},
         {{"Novák Jan"}}},
        // a spanned cell keeps the columns of the cells after it in place
        {"<table><tr><td>A</td><td>B</td><td>C</td></tr><tr><td colspan=2>x</td><td>y</td></tr></table>",
         {"A", "B", "C"},
         {{"x", "", "y"}}},
        // a span is bounded by the columns a row may have
        {"<table><tr><td colspan=99999999>A</td></tr></table>", {"A"}, {}},
        // a table nested in a cell is that cell's text; empty rows are skipped
        {"<table><tr><td>A</td></tr><tr></tr><tr><td><table><tr><td>in</td><td>ner</td></tr></table></td></tr>"
         "</table>",
         {"A"},
         {{"in ner"}}},
        // '<' that starts no tag, unknown entities and quoted '>' in attributes
        {"<table title='<x>'><tr><td>A</td></tr><tr><td>1 < 2 &unknown; &lt;3&gt; &#0; &#xFFFFFF;</td></tr></table>",
         {"A"},
         {{QStringLiteral("1 < 2 &unknown; <3> \uFFFD \uFFFD")}}},
    };
    // The first row becomes the headers whether it uses th or td. Rows left with no cells are not
    // part of Rows.
    for (const auto &c : cases) {
        const TkoImportTable table = koReadHtmlTable(QByteArray(c.html));
        EXPECT_EQ(table.Headers, c.headers) << c.html;
        EXPECT_EQ(table.Rows, c.rows) << c.html;
    }
    // a page saved in code page 1250
    const TkoImportTable cp1250 = koReadHtmlTable(QByteArray("<table><tr><td>P\xF8\xEDjmen\xED</td></tr></table>"));
    EXPECT_EQ(cp1250.Headers, QStringList{QStringLiteral("Příjmení")});
}

TEST(StudentListReader, XmlFieldsAreNamedByTheirTags)
{
    // Headers gather in order of first appearance: the id attribute, then child tags by their
    // local name. Adresa's nested children are joined with no separator, giving "Dlouhá 1Brno".
    // The empty x:row gives no row, and CDATA text is taken as it stands.
    const TkoImportTable table = koReadXmlRows(
        "<x:export xmlns:x=\"urn:x\"><x:row id=\"1\"><Prijmeni>Novák</Prijmeni><Adresa><Ulice>Dlouhá 1</Ulice>"
        "<Mesto>Brno</Mesto></Adresa></x:row><x:row/><x:row id=\"3\"><Prijmeni><![CDATA[A & B]]></Prijmeni>"
        "<Trida>1.A</Trida></x:row></x:export>");
    EXPECT_EQ(table.Headers, (QStringList{QStringLiteral("id"), QStringLiteral("Prijmeni"), QStringLiteral("Adresa"),
                                          QStringLiteral("Trida")}));
    // Row 1 has no Trida, so it ends after three cells. Row 3 has no Adresa, so its third cell is
    // empty and Trida stays in the fourth.
    EXPECT_EQ(table.Rows, (QList<QStringList>{{QStringLiteral("1"), QStringLiteral("Novák"),
                                               QStringLiteral("Dlouhá 1Brno")},
                                              {QStringLiteral("3"), QStringLiteral("A & B"), QString(),
                                               QStringLiteral("1.A")}}));
    // the encoding the file declares
    const TkoImportTable cp1250 = koReadXmlRows(
        "<?xml version=\"1.0\" encoding=\"windows-1250\"?><s><r><P\xF8\xEDjmen\xED>\x8Elut\xFD</P\xF8\xEDjmen\xED>"
        "</r></s>");
    EXPECT_EQ(cp1250.Headers, QStringList{QStringLiteral("Příjmení")});
    EXPECT_EQ(cp1250.Rows, QList<QStringList>{{QStringLiteral("Žlutý")}});
}

TEST(StudentListReader, TextInCodePage1250IsRead)
{
    QTemporaryDir dir;
    // A semicolon list in code page 1250 with no byte-order mark: one header line and one student.
    const QByteArray cp1250("P\xF8\xEDjmen\xED;Jm\xE9no\n\x8Elut\xFD;K\xF9\xF2\n");
    const TkoImportTable table = koReadStudentList(written(dir, "cp.csv", cp1250));
    ASSERT_EQ(table.Rows.size(), 1);
    EXPECT_EQ(table.Headers.first(), QStringLiteral("Příjmení"));
    EXPECT_EQ(table.Rows[0], (QStringList{QStringLiteral("Žlutý"), QStringLiteral("Kůň")}));
}

namespace {

// A workbook as programs that write no shared strings save it (cells with their texts inline), its first sheet
// named by the workbook's relationships.
QByteArray inlineXlsxOf(const QByteArray &aSheetTarget, const QByteArray &aSheetMember)
{
    // Two rows written as inline strings, with no shared-strings member at all.
    const QByteArray sheet("<worksheet><sheetData><row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>Příjmení</t></is></c>"
                           "<c r=\"B1\" t=\"inlineStr\"><is><t>Třída</t></is></c></row><row r=\"2\"><c r=\"A2\" "
                           "t=\"inlineStr\"><is><t>Nováková</t></is></c><c r=\"B2\" t=\"inlineStr\"><is><t>1.A</t>"
                           "</is></c></row></sheetData></worksheet>");
    // workbook.xml names the sheet only through relationship rId7. Its target comes from
    // aSheetTarget and the member is stored as aSheetMember, so the reader must resolve one to the
    // other.
    return zipOf({{"[Content_Types].xml", QByteArray("<Types/>")},
                  {"xl/workbook.xml",
                   QByteArray("<workbook xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
                              "<sheets><sheet name=\"Žáci\" sheetId=\"1\" r:id=\"rId7\"/></sheets></workbook>")},
                  {"xl/_rels/workbook.xml.rels",
                   QByteArray("<Relationships><Relationship Id=\"rId7\" Type=\"worksheet\" Target=\"") + aSheetTarget
                       + "\"/></Relationships>"},
                  {aSheetMember.constData(), sheet}});
}

// A sheet whose one shared text of aLength characters is the class of aRows students.
QByteArray longSharedStringXlsx(qsizetype aLength, int aRows)
{
    // The header row uses shared strings 0 and 1. Every data row uses 2 ("Novák") and 3, the long
    // text.
    QByteArray sheet("<worksheet><sheetData><row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c><c r=\"B1\" t=\"s\"><v>1</v>"
                     "</c></row>");
    for (int r = 2; r < aRows + 2; ++r)
        sheet += "<row r=\"" + QByteArray::number(r) + "\"><c r=\"A" + QByteArray::number(r)
                 + "\" t=\"s\"><v>2</v></c><c r=\"B" + QByteArray::number(r) + "\" t=\"s\"><v>3</v></c></row>";
    sheet += "</sheetData></worksheet>";
    // String 3 is aLength letters 'A'. With 50,000,000 and 19,000 rows, the sheet refers to that
    // one text 19,000 times.
    const QByteArray strings = QByteArray("<sst><si><t>Příjmení</t></si><si><t>Třída</t></si><si><t>Novák</t></si>"
                                          "<si><t>")
                               + QByteArray(aLength, 'A') + "</t></si></sst>";
    return zipOf({{"xl/sharedStrings.xml", strings}, {"xl/worksheets/sheet1.xml", sheet}});
}

QByteArray emptyRowsXlsx(int aEmptyRows)
{
    QByteArray sheet("<worksheet><sheetData><row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>Příjmení</t></is></c>"
                     "</row>");
    // Reserves 24 bytes per row. The longest element written, "<row r=\"3000001\"/>" for 3,000,000
    // rows, is 18 bytes, so the appends never reallocate.
    sheet.reserve(sheet.size() + qsizetype(aEmptyRows) * 24);
    for (int r = 2; r < aEmptyRows + 2; ++r)
        sheet += "<row r=\"" + QByteArray::number(r) + "\"/>";
    sheet += "</sheetData></worksheet>";
    return zipOf({{"xl/worksheets/sheet1.xml", sheet}});
}

} // namespace

// Lists made to hurt the reader: each is read within the reader's own limits (every cell cut to
// koImportMaxCellChars as it is read, at most koImportMaxSheetRows rows of a sheet looked at) or refused with
// one message.
TEST(StudentListReader, HostileListsAreReadWithinTheLimitsOrRefused)
{
    QTemporaryDir dir;
    // A class of 50 MB shared by 19,000 students: every class cut as it is read.
    const TkoImportTable shared = koReadStudentList(written(dir, "shared.xlsx", longSharedStringXlsx(50'000'000, 19'000)));
    ASSERT_EQ(shared.Rows.size(), 19'000);
    for (const QStringList &row : shared.Rows)
        ASSERT_EQ(row.value(1).size(), koImportMaxCellChars);
    // A cell of 30 MB in a text file.
    const TkoImportTable cell = koReadStudentList(
        written(dir, "cell.csv", QByteArray("Příjmení;Třída\nNovák;") + QByteArray(30'000'000, 'B') + "\nSvoboda;1.A\n"));
    ASSERT_EQ(cell.Rows.size(), 2);
    EXPECT_EQ(cell.Rows[0].value(1).size(), koImportMaxCellChars);
    EXPECT_EQ(cell.Rows[1], (QStringList{QStringLiteral("Svoboda"), QStringLiteral("1.A")}));
    // Empty rows: a few are counted (the wizard says why nothing is offered), millions refused.
    const TkoImportTable empty = koReadStudentList(written(dir, "empty.xlsx", emptyRowsXlsx(1000)));
    EXPECT_TRUE(empty.Rows.isEmpty());
    EXPECT_EQ(empty.EmptyRows, 1000);
    // 3,000,000 empty rows exceed the bound that counts empty rows as well.
    const RefusedFile refused[] = {
        {"millions.xlsx", emptyRowsXlsx(3'000'000), "100000 řádků (i prázdných)"},
        // A relationship pointing out of the workbook is not followed: the first sheet is then looked for as
        // sheet1.xml, which this workbook has not got.
        {"escape.xlsx", inlineXlsxOf("../../../etc/passwd", "xl/worksheets/list.xml"), "xl/worksheets/sheet1.xml"},
    };
    expectRefused(dir, refused);
}

TEST(StudentListReader, WorkbooksWithoutSharedStringsAndWithOtherSheetNamesAreRead)
{
    QTemporaryDir dir;
    const QList<QStringList> expected{{QStringLiteral("Nováková"), QStringLiteral("1.A")}};
    // Three sheet targets: relative to xl/, absolute from the package root with a leading '/', and
    // the usual path. Each one must give the same table. The file is overwritten under the same
    // name each time.
    for (const auto &[target, member] :
         {std::pair{QByteArray("worksheets/list.xml"), QByteArray("xl/worksheets/list.xml")},
          {QByteArray("/xl/worksheets/zaci.xml"), QByteArray("xl/worksheets/zaci.xml")},
          {QByteArray("worksheets/sheet1.xml"), QByteArray("xl/worksheets/sheet1.xml")}}) {
        const TkoImportTable table = koReadStudentList(written(dir, "inline.xlsx", inlineXlsxOf(target, member)));
        EXPECT_EQ(table.Headers, (QStringList{QStringLiteral("Příjmení"), QStringLiteral("Třída")})) << target.constData();
        EXPECT_EQ(table.Rows, expected) << target.constData();
    }
}

// The encoding of a text file is decided on the whole file: a stray byte keeps a UTF-8 file UTF-8; a file in
// code page 1250 is read as such; either may be chosen.
TEST(StudentListReader, TheEncodingIsDecidedOnTheWholeFile)
{
    QTemporaryDir dir;
    // Valid UTF-8 plus one line with a lone byte that is not valid UTF-8. The whole file must
    // still count as UTF-8.
    const QByteArray utf8WithStray =
        QStringLiteral("Příjmení;Jméno\nŽlutý;Kůň\nČerný;Ondřej\n").toUtf8() + QByteArray("Nov\xE1k;Jan\n");
    const QByteArray cp1250("P\xF8\xEDjmen\xED;Jm\xE9no\n\x8Elut\xFD;K\xF9\xF2\n");
    const struct
    {
        const char *name;
        QByteArray data;
        const char *encoding;
        const char *first;
    } cases[] = {
        {"stray.csv", utf8WithStray, koEncodingUtf8, "Žlutý"},
        {"cp1250.csv", cp1250, koEncodingCp1250, "Žlutý"},
        {"ascii.csv", QByteArray("Prijmeni;Jmeno\nNovak;Jan\n"), koEncodingUtf8, "Novak"},
        {"bom.csv", QByteArray("\xEF\xBB\xBF") + QStringLiteral("Příjmení\nŽák\n").toUtf8(), koEncodingUtf8, "Žák"},
    };
    // The guess and the reader's recorded Encoding must agree, and the first student must decode
    // correctly under that guess.
    for (const auto &c : cases) {
        EXPECT_EQ(koGuessTextEncoding(c.data), QString::fromLatin1(c.encoding)) << c.name;
        const TkoImportTable table = koReadStudentList(written(dir, c.name, c.data));
        EXPECT_EQ(table.Encoding, QString::fromLatin1(c.encoding)) << c.name;
        ASSERT_FALSE(table.Rows.isEmpty()) << c.name;
        EXPECT_EQ(table.Rows[0].value(0), QString::fromUtf8(c.first)) << c.name;
    }
    // The person's choice wins over the guess.
    const TkoImportTable chosen = koReadStudentList(written(dir, "chosen.csv", cp1250), QString::fromLatin1(koEncodingUtf8));
    EXPECT_EQ(chosen.Encoding, QString::fromLatin1(koEncodingUtf8));
    // Decoded as UTF-8, the code-page-1250 bytes cannot give "Žlutý".
    EXPECT_NE(chosen.Rows.value(0).value(0), QStringLiteral("Žlutý"));
}

TEST(ImportRules, ClassTextsBecomeGradeAndDesignation)
{
    const struct
    {
        const char *text;
        int rocnik;
        const char *oznaceni;
        const char *nazev;
    } cases[] = {{"1.A", 1, "A", "1.A"},
                 {"1. A", 1, "A", "1.A"},
                 {"1A", 1, "A", "1.A"},
                 {"12 B", 12, "B", "12.B"},
                 {"3.ABCDEFGHIJKLMNOP", 3, "ABCDEFGHIJKLM", "3.ABCDEFGHIJKLM"},
                 {"123.X", 123, "X", "123.X"},
                 // Without a grade the text is the class's name as it stands (cut to the name's fifteen characters).
                 {"Sexta", 1, "Sexta", "Sexta"},
                 {"IV.A", 1, "IV.A", "IV.A"},
                 {" Oktáva B ", 1, "Oktáva B", "Oktáva B"},
                 {"Přípravná třída pro cizince", 1, "Přípravná třída", "Přípravná třída"}};
    // koParseTrida fills rocnik and oznaceni through its reference arguments; rocnik starts at 0,
    // so a case that is left unset fails. koTridaNazev writes "grade.designation", keeping 13
    // letters of "ABCDEFGHIJKLMNOP" so that "3.ABCDEFGHIJKLM" is 15 characters. Without a leading
    // grade, rocnik is 1 and the trimmed text is cut to 15, as in "Přípravná třída" (9 + 1 + 5).
    for (const auto &c : cases) {
        int rocnik = 0;
        QString oznaceni;
        koParseTrida(QString::fromUtf8(c.text), rocnik, oznaceni);
        EXPECT_EQ(rocnik, c.rocnik) << c.text;
        EXPECT_EQ(oznaceni, QString::fromUtf8(c.oznaceni)) << c.text;
        EXPECT_EQ(koTridaNazev(QString::fromUtf8(c.text)), QString::fromUtf8(c.nazev)) << c.text;
        EXPECT_LE(koTridaNazev(QString::fromUtf8(c.text)).size(), 15) << c.text;
    }
}

TEST(ImportRules, LoginsAreTransliteratedTrimmedAndNeverEmpty)
{
    const struct
    {
        const char *surname;
        const char *login;
    } cases[] = {{"Dvořák", "dvorak"},        {"Nováková Černá", "novakovacerna"}, {"  O'Brien ", "obrien"},
                 {"", "student"},            {"Ωμέγα", "student"},                {"Příliš-Žluťoučký-Kůň-Úpěl", "priliszlutouckykunup"}};
    // Surnames are lowercased and lose diacritics, spaces, apostrophes and hyphens.
    // "Příliš-Žluťoučký-Kůň-Úpěl" gives 22 letters, cut to the 20 of "priliszlutouckykunup". A
    // surname that leaves nothing, whether empty or Greek, falls back to the second argument.
    for (const auto &c : cases)
        EXPECT_EQ(koLoginBaseName(QString::fromUtf8(c.surname), QStringLiteral("student")), QString::fromUtf8(c.login))
            << c.surname;
    // Spaces and the slash are dropped: " 050315 / 0010" becomes "0503150010".
    EXPECT_EQ(koNormalizeRodneCislo(QStringLiteral(" 050315 / 0010")), QStringLiteral("0503150010"));
}

// --- the binary formats: XLS, dBase, Access, SPSS ---

namespace {

// dBase field names hold ten characters in the file's code page: the birth number is "RČ".
const QStringList dbfHeaders{QStringLiteral("Příjmení"), QStringLiteral("Jméno"), QStringLiteral("RČ"),
                             QStringLiteral("Třída")};

// Writes a dBase table in code page 1250 (as Czech programs write it) with shapelib's writer; aDeleted rows are
// marked deleted.
QString dbfOf(const QTemporaryDir &aDir, const char *aName, const QStringList &aHeaders, const QList<QStringList> &aRows,
              const QList<int> &aDeleted = {})
{
    const QString path = aDir.filePath(QString::fromLatin1(aName));
    // Field names and cells are converted by koToCp1250 to match the code page named here. Every
    // field is a 40-character string.
    DBFHandle dbf = DBFCreateEx(QFile::encodeName(path).constData(), "LDID/200");
    for (const QString &header : aHeaders)
        DBFAddField(dbf, koToCp1250(header).constData(), FTString, 40, 0);
    for (int r = 0; r < aRows.size(); ++r) {
        for (int c = 0; c < aHeaders.size(); ++c) {
            const QString cell = c < aRows[r].size() ? aRows[r][c] : QString();
            // Empty cells are written as NULL, not as blank text, so the reader meets missing
            // values.
            if (cell.isEmpty())
                DBFWriteNULLAttribute(dbf, r, c);
            else
                DBFWriteStringAttribute(dbf, r, c, koToCp1250(cell).constData());
        }
        // Only the deletion flag is set; the record stays in the file and the reader must skip it.
        if (aDeleted.contains(r))
            DBFMarkRecordDeleted(dbf, r, 1);
    }
    DBFClose(dbf);
    return path;
}

// ReadStat's data-writer callback. aFile is the QFile handed to readstat_begin_writing_sav as its
// user context. Returns the byte count from QFile::write, which is -1 on error.
ssize_t writeToFile(const void *aData, size_t aLength, void *aFile)
{
    return ssize_t(static_cast<QFile *>(aFile)->write(static_cast<const char *>(aData), qint64(aLength)));
}

// Writes an SPSS data file with ReadStat's writer (row-compressed, as SPSS saves by default): variables named in
// ASCII with the headers as their labels.
QString savOf(const QTemporaryDir &aDir, const char *aName, const QStringList &aHeaders, const QList<QStringList> &aRows)
{
    const QString path = aDir.filePath(QString::fromLatin1(aName));
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    readstat_writer_t *writer = readstat_writer_init();
    readstat_set_data_writer(writer, writeToFile);
    readstat_writer_set_compression(writer, READSTAT_COMPRESS_ROWS);
    QList<readstat_variable_t *> variables;
    for (int c = 0; c < aHeaders.size(); ++c) {
        // ASCII names V1, V2 and so on. The Czech headers become labels, and the expected headers
        // show that the reader heads columns by label.
        const QByteArray name = "V" + QByteArray::number(c + 1);
        readstat_variable_t *variable = readstat_add_variable(writer, name.constData(), READSTAT_TYPE_STRING, 40);
        readstat_variable_set_label(variable, aHeaders[c].toUtf8().constData());
        variables << variable;
    }
    // The row count is declared before any row is written and equals the number of rows that
    // follow.
    readstat_begin_writing_sav(writer, &file, long(aRows.size()));
    for (const QStringList &row : aRows) {
        readstat_begin_row(writer);
        for (int c = 0; c < variables.size(); ++c)
            readstat_insert_string_value(writer, variables[c], (c < row.size() ? row[c] : QString()).toUtf8().constData());
        readstat_end_row(writer);
    }
    readstat_end_writing(writer);
    readstat_writer_free(writer);
    return path;
}

QByteArray fileBytes(const QString &aPath)
{
    QFile file(aPath);
    file.open(QIODevice::ReadOnly);
    return file.readAll();
}

// The workbook made once with xlwt (tests/data/make_students_xls.py): FreeXL only reads the format.
QByteArray xlsOf()
{
    // Read from the Qt resource system.
    return fileBytes(QStringLiteral(":/importData/students.xls"));
}

// The same workbook whose first sheet declares more rows than the bound (its DIMENSIONS record).
QByteArray xlsWithManyRows()
{
    QByteArray data = xlsOf();
    // The first occurrence of the record named in the comment above. Four bytes at offset 8 from
    // it receive the declared row count, least significant byte first.
    const qsizetype at = data.indexOf(QByteArray("\x00\x02\x0E\x00", 4));
    if (at < 0)
        return {};
    // koImportMaxRows + 2 rows, above the bound.
    const quint32 rows = koImportMaxRows + 2;
    for (int i = 0; i < 4; ++i)
        data[at + 8 + i] = char((rows >> (8 * i)) & 0xFF);
    return data;
}

// The same workbook as a compound file whose workbook stream is under 4096 bytes and so lies in the mini stream,
// as other programs than Excel save small workbooks.
QByteArray xlsInMiniStream()
{
    const QByteArray xls = xlsOf();
    // The workbook stream of the xlwt file is the 4096 bytes of sectors 0-7; its records end where zeros begin.
    QByteArray workbook = xls.mid(512, 4096);
    qsizetype end = 0;
    // Walks the records: 2 type bytes and a 2-byte little-endian length, so each record takes 4 +
    // length bytes. For example, length bytes 0x0E 0x00 advance 18. The walk stops at a zero type
    // or when no whole header fits.
    while (end + 4 <= workbook.size() && (workbook[end] != 0 || workbook[end + 1] != 0)) {
        end += 4 + (quint8(workbook[end + 2]) | quint8(workbook[end + 3]) << 8);
    }
    // Drops the trailing zeros so the stream has its exact size, below 4096.
    workbook.truncate(end);
    const auto put32 = [](QByteArray &aData, int aAt, quint32 aValue) {
        for (int i = 0; i < 4; ++i)
            aData[aAt + i] = char((aValue >> (8 * i)) & 0xFF);
    };
    // A 3,000-byte workbook, for example, needs 47 mini sectors (3,008 bytes), held in 6 container
    // sectors of 512 bytes.
    const int miniSectors = int(workbook.size() + 63) / 64;
    const int containerSectors = (miniSectors * 64 + 511) / 512;
    // Sectors: 0 allocation table, 1 directory, 2 mini allocation table, 3... the mini stream's container.
    QByteArray header(512, '\0');
    header.replace(0, 8, QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8));
    header[0x18] = 0x3E;
    header[0x1A] = 0x03;
    header[0x1C] = char(0xFE);
    header[0x1D] = char(0xFF);
    header[0x1E] = 0x09;
    header[0x20] = 0x06;
    put32(header, 0x2C, 1);
    put32(header, 0x30, 1);
    put32(header, 0x38, 4096);
    put32(header, 0x3C, 2);
    put32(header, 0x40, 1);
    put32(header, 0x44, 0xFFFFFFFE);
    put32(header, 0x4C, 0);
    // Only the first slot from 0x4C names a sector, 0, the allocation table in the layout above.
    // The other 108 slots hold 0xFFFFFFFF, the filler used for unused table entries.
    for (int i = 1; i < 109; ++i)
        put32(header, 0x4C + 4 * i, 0xFFFFFFFF);
    // Entry 0 gets 0xFFFFFFFD. Entries 1 and 2, the directory and the mini table, are one-sector
    // chains ended by 0xFFFFFFFE.
    QByteArray fat(512, char(0xFF));
    put32(fat, 0, 0xFFFFFFFD);
    put32(fat, 4, 0xFFFFFFFE);
    put32(fat, 8, 0xFFFFFFFE);
    // Chains the container from sector 3. With 6 sectors, entries 3 to 7 point to 4 to 8 and entry
    // 8 ends the chain.
    for (int i = 0; i < containerSectors; ++i)
        put32(fat, 4 * (3 + i), i + 1 < containerSectors ? quint32(4 + i) : 0xFFFFFFFE);
    QByteArray miniFat(512, char(0xFF));
    // Mini sectors form a chain from 0 to the last, which ends with 0xFFFFFFFE.
    for (int i = 0; i < miniSectors; ++i)
        put32(miniFat, 4 * i, i + 1 < miniSectors ? quint32(i + 1) : 0xFFFFFFFE);
    QByteArray directory(512, '\0');
    // Fills one 128-byte directory entry: the name in UTF-16 little-endian, the name length in
    // bytes including the terminator ((10 + 1) * 2 = 22 for "Root Entry"), the type, no siblings,
    // a child, the first sector and the size.
    const auto entry = [&](int aIndex, const QString &aName, char aType, quint32 aChild, quint32 aStart, quint32 aSize) {
        const int at = aIndex * 128;
        for (int i = 0; i < aName.size(); ++i) {
            directory[at + 2 * i] = char(aName[i].unicode() & 0xFF);
            directory[at + 2 * i + 1] = char(aName[i].unicode() >> 8);
        }
        directory[at + 0x40] = char((aName.size() + 1) * 2);
        directory[at + 0x42] = aType;
        put32(directory, at + 0x44, 0xFFFFFFFF);
        put32(directory, at + 0x48, 0xFFFFFFFF);
        put32(directory, at + 0x4C, aChild);
        put32(directory, at + 0x74, aStart);
        put32(directory, at + 0x78, aSize);
    };
    // The root's stream is the container from sector 3, with child entry 1. The Workbook starts at
    // mini sector 0 with its exact size, so the reader must fetch it through the mini stream.
    entry(0, QStringLiteral("Root Entry"), 5, 1, 3, quint32(miniSectors * 64));
    entry(1, QStringLiteral("Workbook"), 2, 0xFFFFFFFF, 0, quint32(workbook.size()));
    // Entries 2 and 3 of the directory sector are unused, with all their links set to 0xFFFFFFFF.
    for (int i = 2; i < 4; ++i) {
        put32(directory, i * 128 + 0x44, 0xFFFFFFFF);
        put32(directory, i * 128 + 0x48, 0xFFFFFFFF);
        put32(directory, i * 128 + 0x4C, 0xFFFFFFFF);
    }
    QByteArray container = workbook;
    container.resize(containerSectors * 512, '\0');
    // The order matches the sector layout: the header, sectors 0, 1 and 2, then the container from
    // sector 3.
    return header + fat + directory + miniFat + container;
}

// The same workbook whose first sheet declares every row and column a sheet can have.
QByteArray xlsDeclaringHugeSheet()
{
    QByteArray data = xlsOf();
    const qsizetype at = data.indexOf(QByteArray("\x00\x02\x0E\x00", 4));
    if (at < 0)
        return {};
    // Overwrites the declared bounds in the same record found above.
    data.replace(at + 8, 4, QByteArray("\x00\x00\x01\x00", 4));
    data.replace(at + 14, 2, QByteArray("\x00\x01", 2));
    return data;
}

QByteArray garbage(const QByteArray &aSignature, int aSize)
{
    // A fixed seed makes the noise the same on every run. The signature comes first so that the
    // intended reader is chosen and must then fail in its own parser.
    std::mt19937 random(36);
    QByteArray data = aSignature;
    while (data.size() < aSize)
        data += char(random() & 0xFF);
    return data;
}

// A Jet 4 database's first bytes followed by noise.
QByteArray jetGarbage()
{
    // The 24-byte start, followed by noise up to 16,384 bytes, which is four 4,096-byte pages.
    return garbage(QByteArray("\x00\x01\x00\x00Standard Jet DB\x00\x01\x00\x00\x00", 24), 4096 * 4);
}

QList<QStringList> manyStudents(int aCount)
{
    QList<QStringList> rows;
    // One-column rows "Student0", "Student1" and so on.
    for (int i = 0; i < aCount; ++i)
        rows << QStringList{QStringLiteral("Student%1").arg(i)};
    return rows;
}

} // namespace

TEST(StudentListReader, BinaryFormatsGiveTheSameFiveStudents)
{
    QTemporaryDir dir;
    expectFiveStudents(koReadStudentList(written(dir, "a.xls", xlsOf())), "xls");
    expectFiveStudents(koReadStudentList(written(dir, "a2.xls", xlsInMiniStream())), "xls in the mini stream");
    // A web page or CSV text that a program exported under ".xls" is read as what it is.
    expectFiveStudents(koReadStudentList(written(dir, "a3.xls", htmlOf())), "html saved as xls");
    expectFiveStudents(koReadStudentList(written(dir, "a4.xls", csvOf(u'\t').toUtf8())), "text saved as xls");
    // A sixth student, deleted in the table, is not read.
    QList<QStringList> withDeleted = fiveStudents;
    // Inserted at index 2 and marked deleted, so the other five line up only if the reader skips
    // it.
    withDeleted.insert(2, {QStringLiteral("Smazaný"), QStringLiteral("Jan")});
    expectFiveStudents(koReadStudentList(dbfOf(dir, "b.dbf", dbfHeaders, withDeleted, {2})), "dbf", dbfHeaders);
    expectFiveStudents(koReadStudentList(savOf(dir, "c.sav", headers, fiveStudents)), "sav");
    // The database has two tables. Reading with no table chosen must give the Studenti table.
    expectFiveStudents(koReadStudentList(written(dir, "g.mdb", accessOf({{QStringLiteral("Studenti"), headers, fiveStudents},
                                                                         {QStringLiteral("Učitelé"), {QStringLiteral("Příjmení")},
                                                                          {{QStringLiteral("Malý")}}}}))),
                       "mdb");
    // Recognised by the content when the suffix says nothing.
    expectFiveStudents(koReadStudentList(written(dir, "d.dat", xlsOf())), "xls as dat");
    // A dBase table is written first, and its bytes are copied under a suffix that names no
    // format.
    expectFiveStudents(koReadStudentList(written(dir, "e.dat", fileBytes(dbfOf(dir, "e.dbf", dbfHeaders, fiveStudents)))),
                       "dbf as dat", dbfHeaders);
    expectFiveStudents(koReadStudentList(written(dir, "f.dat", fileBytes(savOf(dir, "f.sav", headers, fiveStudents)))),
                       "sav as dat");
}

TEST(StudentListReader, AccessTablesAreListedAndTheChosenOneRead)
{
    QTemporaryDir dir;
    QList<QStringList> teachers;
    // A middle column that is always empty, and a note of i % 90 letters so row lengths vary.
    for (int i = 0; i < 400; ++i) // more than one page
        teachers << QStringList{QStringLiteral("Učitel %1").arg(i), QString(), QStringLiteral("x").repeated(i % 90)};
    const QString file = written(dir, "skola.mdb",
                                 accessOf({{QStringLiteral("Studenti"), headers, fiveStudents},
                                           {QStringLiteral("Učitelé"),
                                            {QStringLiteral("Příjmení"), QStringLiteral("Jméno"), QStringLiteral("Poznámka")},
                                            teachers}}));
    EXPECT_EQ(koAccessTableNames(file), (QStringList{QStringLiteral("Studenti"), QStringLiteral("Učitelé")}));
    expectFiveStudents(koReadAccessTable(file, QStringLiteral("Studenti")), "by name");
    const TkoImportTable chosen = koReadAccessTable(file, QStringLiteral("Učitelé"));
    EXPECT_EQ(chosen.Headers, (QStringList{QStringLiteral("Příjmení"), QStringLiteral("Jméno"), QStringLiteral("Poznámka")}));
    ASSERT_EQ(chosen.Rows.size(), 400);
    // Row 0 has both later cells empty and is cut to one cell. Row 399 keeps its empty middle cell
    // and has 399 % 90 = 39 letters.
    EXPECT_EQ(chosen.Rows[0], QStringList{QStringLiteral("Učitel 0")});
    EXPECT_EQ(chosen.Rows[399], (QStringList{QStringLiteral("Učitel 399"), QString(), QStringLiteral("x").repeated(399 % 90)}));
    try {
        // An unknown table name throws, and the message quotes that name.
        koReadAccessTable(file, QStringLiteral("Rodiče"));
        ADD_FAILURE() << "a missing table was read";
    } catch (const koException &error) {
        EXPECT_TRUE(QString::fromUtf8(error.what()).contains(QStringLiteral("neobsahuje tabulku \"Rodiče\""))) << error.what();
    }
}

TEST(StudentListReader, BrokenBinaryFilesGiveOneClearMessage)
{
    QTemporaryDir dir;
    const QByteArray xls = xlsOf();
    const QByteArray dbf = fileBytes(dbfOf(dir, "five.dbf", dbfHeaders, fiveStudents));
    const QByteArray sav = fileBytes(savOf(dir, "five.sav", headers, fiveStudents));
    // koImportMaxRows + 1 one-column rows, one past the bound, in dBase and SPSS.
    const QByteArray manyDbf = fileBytes(dbfOf(dir, "many.dbf", {QStringLiteral("Příjmení")}, manyStudents(koImportMaxRows + 1)));
    const QByteArray manySav = fileBytes(savOf(dir, "many.sav", {QStringLiteral("Příjmení")}, manyStudents(koImportMaxRows + 1)));
    const QByteArray mdb = accessOf({{QStringLiteral("Studenti"), headers, fiveStudents}});
    const QByteArray manyMdb = accessOf({{QStringLiteral("Studenti"), {QStringLiteral("Příjmení")},
                                          manyStudents(koImportMaxRows + 1)}});
    // The same, its definition claiming a single row: the rows really read are bounded too.
    QByteArray manyMdbUncounted = manyMdb;
    // Writes a little-endian 1 at offset 16 of the page that starts at 4 * 4096, the row count of
    // the definition per the comment above.
    manyMdbUncounted.replace(4 * 4096 + 16, 4, QByteArray("\x01\x00\x00\x00", 4));
    // Access files cut at two thirds plus 100 bytes and at two thirds give different messages,
    // depending on what the cut removes; cut-at-page drops the last 4,096-byte page. In
    // looping.xls, byte 512 + 12 is allocation-table entry 3, the first container sector; set to
    // 3, it points back to itself, so the chain never ends and must be refused.
    const RefusedFile cases[] = {
        {"truncated.xls", xls.left(xls.size() * 2 / 3), "sešit Excelu"},
        {"garbage.xls", garbage(xls.left(8), 8192), "sešit Excelu"},
        {"empty.xls", QByteArray(), "prázdný"},
        {"rows.xls", xlsWithManyRows(), "20000 řádků"},
        {"huge-sheet.xls", xlsDeclaringHugeSheet(), "4000000 buněk"},
        {"looping.xls", xlsInMiniStream().replace(512 + 12, 4, QByteArray("\x03\x00\x00\x00", 4)), "sešit Excelu"},
        {"truncated.dbf", dbf.left(dbf.size() * 2 / 3), "není úplná"},
        {"garbage.dbf", garbage(QByteArray("\x03"), 4096), "dBase"},
        {"empty.dbf", QByteArray(), "prázdný"},
        {"rows.dbf", manyDbf, "20000 řádků"},
        {"truncated.sav", sav.left(sav.size() * 2 / 3), "SPSS"},
        {"garbage.sav", garbage(QByteArray("$FL2"), 4096), "SPSS"},
        {"empty.sav", QByteArray(), "prázdný"},
        {"rows.sav", manySav, "20000 řádků"},
        {"truncated.mdb", mdb.left(mdb.size() * 2 / 3 + 100), "není úplná"},
        {"cut-before-table.mdb", mdb.left(mdb.size() * 2 / 3), "Access"},
        {"cut-at-page.mdb", mdb.left(mdb.size() - 4096), "není úplná"},
        {"header-only.mdb", jetGarbage().left(300), "Access"},
        {"garbage.mdb", jetGarbage(), "Access"},
        {"empty.mdb", QByteArray(), "prázdný"},
        {"rows.mdb", manyMdb, "20000 řádků"},
        {"rows-uncounted.mdb", manyMdbUncounted, "20000 řádků"},
        {"notables.mdb", accessOf({}), "žádnou tabulku"},
        {"garbage.accdb", garbage(QByteArray("\x00\x01\x00\x00Standard ACE DB\x00\x02\x00\x00\x00", 24), 4096 * 4),
         "Access"},
    };
    expectRefused(dir, cases);
    // Listing the tables of a broken database throws too, not only reading one.
    EXPECT_THROW(koAccessTableNames(written(dir, "names.mdb", jetGarbage())), koException);
    // The XLS reader called directly on a path that does not exist.
    EXPECT_THROW(koReadXls(dir.filePath(QStringLiteral("missing.xls"))), koException);
}

// Numbers, dates and missing values as the list shows them in the other formats: whole numbers without decimals,
// dates as d.M.yyyy, missing values empty.
TEST(StudentListReader, DbfAndSpssValuesAsTheListShowsThem)
{
    QTemporaryDir dir;
    {
        // A table in UTF-8 (named in its .cpg file) with a number, a date and a decimal field.
        const QString path = dir.filePath(QStringLiteral("typy.dbf"));
        // The code page is given as UTF-8 and, per the comment above, is named in a .cpg file.
        DBFHandle dbf = DBFCreateEx(QFile::encodeName(path).constData(), "UTF-8");
        DBFAddField(dbf, "Jméno", FTString, 20, 0);
        // A whole-number numeric field of width 10: 503150010 must come back without decimals.
        DBFAddField(dbf, "RC", FTDouble, 10, 0);
        // A native date field of 8 characters, written directly as yyyyMMdd, must be shown as
        // "15.3.2005" with no leading zeros.
        DBFAddNativeFieldType(dbf, "NAROZEN", 'D', 8, 0);
        DBFAddField(dbf, "PRUMER", FTDouble, 6, 2);
        DBFWriteStringAttribute(dbf, 0, 0, "Žofie");
        DBFWriteDoubleAttribute(dbf, 0, 1, 503150010);
        char date[] = "20050315";
        DBFWriteAttributeDirectly(dbf, 0, 2, date);
        DBFWriteDoubleAttribute(dbf, 0, 3, 1.25);
        DBFWriteStringAttribute(dbf, 1, 0, "Jan");
        // The second record's other fields are NULL; with trailing empty cells dropped, the row is
        // just {"Jan"}.
        DBFWriteNULLAttribute(dbf, 1, 1);
        DBFWriteNULLAttribute(dbf, 1, 2);
        DBFWriteNULLAttribute(dbf, 1, 3);
        DBFClose(dbf);
        const TkoImportTable table = koReadDbf(path);
        EXPECT_EQ(table.Headers, (QStringList{QStringLiteral("Jméno"), QStringLiteral("RC"), QStringLiteral("NAROZEN"),
                                              QStringLiteral("PRUMER")}));
        EXPECT_EQ(table.Rows, (QList<QStringList>{{QStringLiteral("Žofie"), QStringLiteral("503150010"),
                                                   QStringLiteral("15.3.2005"), QStringLiteral("1.25")},
                                                  {QStringLiteral("Jan")}}));
    }
    {
        // Numeric variables: a date in SPSS's seconds since 14.10.1582, a birth number kept as a number, a missing
        // value; a variable without a label is headed by its name.
        const QString path = dir.filePath(QStringLiteral("typy.sav"));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        readstat_writer_t *writer = readstat_writer_init();
        readstat_set_data_writer(writer, writeToFile);
        readstat_variable_t *name = readstat_add_variable(writer, "Jmeno", READSTAT_TYPE_STRING, 20);
        readstat_variable_t *born = readstat_add_variable(writer, "Narozen", READSTAT_TYPE_DOUBLE, 0);
        readstat_variable_set_format(born, "DATE11");
        readstat_variable_set_label(born, "Datum narození");
        readstat_variable_t *rc = readstat_add_variable(writer, "RC", READSTAT_TYPE_DOUBLE, 0);
        readstat_begin_writing_sav(writer, &file, 2);
        // The days from 14.10.1582 to 15.3.2005, times 86,400 seconds. The DATE11 format marks the
        // value as a date, so the reader shows "15.3.2005".
        const double seconds = double(QDate(1582, 10, 14).daysTo(QDate(2005, 3, 15))) * 86400.0;
        readstat_begin_row(writer);
        readstat_insert_string_value(writer, name, "Žofie");
        readstat_insert_double_value(writer, born, seconds);
        readstat_insert_double_value(writer, rc, 503150010);
        readstat_end_row(writer);
        readstat_begin_row(writer);
        readstat_insert_string_value(writer, name, "Jan");
        readstat_insert_missing_value(writer, born);
        // A fraction keeps its decimals and is shown as "0.5".
        readstat_insert_double_value(writer, rc, 0.5);
        readstat_end_row(writer);
        readstat_end_writing(writer);
        readstat_writer_free(writer);
        // Closed before reading so every byte is on disk.
        file.close();
        const TkoImportTable table = koReadSav(path);
        // Jmeno has no label and is headed by its name; Narozen is headed by its label.
        EXPECT_EQ(table.Headers, (QStringList{QStringLiteral("Jmeno"), QStringLiteral("Datum narození"),
                                              QStringLiteral("RC")}));
        EXPECT_EQ(table.Rows, (QList<QStringList>{{QStringLiteral("Žofie"), QStringLiteral("15.3.2005"),
                                                   QStringLiteral("503150010")},
                                                  {QStringLiteral("Jan"), QString(), QStringLiteral("0.5")}}));
    }
}

// Starting the program loads the package; the libraries of the binary formats are mapped only when an import
// reads such a file. The package itself names none of them: they come with the readers' own library.
TEST(StudentListReader, ThePackageNeedsNoReaderLibraryOfTheBinaryFormats)
{
    // KOLMAR_BIN_DIR_PATH is supplied at build time.
    const QString bin = QStringLiteral(KOLMAR_BIN_DIR_PATH);
    const auto needed = [](const QString &aFile) {
        QProcess readelf;
        // readelf -d prints the dynamic section. The regular expression captures the bracketed
        // name on each (NEEDED) line.
        readelf.start(QStringLiteral("readelf"), {QStringLiteral("-d"), aFile});
        EXPECT_TRUE(readelf.waitForFinished()) << qPrintable(aFile);
        QStringList names;
        static const QRegularExpression entry(QStringLiteral("\\(NEEDED\\)[^\\[]*\\[([^\\]]+)\\]"));
        for (auto it = entry.globalMatch(QString::fromLocal8Bit(readelf.readAllStandardOutput())); it.hasNext();)
            names << it.next().captured(1);
        return names;
    };
    const QStringList package = needed(bin + QStringLiteral("/Modules/koEvidenceBase.so"));
    // An empty list would mean readelf failed or printed nothing, and the checks below would then
    // pass without testing anything.
    ASSERT_FALSE(package.isEmpty());
    const QStringList readers = needed(bin + QStringLiteral("/libkoEvidenceImportFormats.so"));
    // Each name is a substring match on the joined list, so version suffixes in the library names
    // do not matter.
    for (const char *library : {"libreadstat", "libmdb", "libfreexl", "libshp"}) {
        EXPECT_FALSE(package.join(' ').contains(QLatin1String(library))) << library;
        EXPECT_TRUE(readers.join(' ').contains(QLatin1String(library))) << library;
    }
}
