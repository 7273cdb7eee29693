/*
 * Checks that rich text documents survive being written to RTF and read back. Small builders each
 * fill a QTextDocument with one kind of content, and the Documents table pairs each builder with a
 * name and a flag saying whether the first write is already stable. readAndWrite passes RTF
 * through TkoRtfReader::Read into a fresh document and writes it again with TkoRtfWriter::Write,
 * so output equal to input shows a fixed point. The later tests read inline RTF strings or fixture
 * files and check written fragments, plain text, list numbering, table cells and cell paragraph
 * formats.
 */
#include "koRichTextObjects.h"
#include "koRtfReader.h"
#include "koRtfWriter.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextList>
#include <QTextTable>

#include <gtest/gtest.h>

#include <functional>

namespace {

// Builds a six by four picture, the same size the JPEG test declares with \picw6\pich4, filled
// with the given colour plus one black pixel at (2, 1).
QImage testImage(QColor color)
{
    QImage image(6, 4, QImage::Format_RGB32);
    image.fill(color);
    image.setPixel(2, 1, qRgb(0, 0, 0));
    return image;
}

// Stores the pixels in the document's resource cache under the given name and returns a format
// that refers to them by that name only. The display size is 45 by 30; at the twenty twips per
// unit seen in the JPEG test, that gives goals of 900 by 600.
QTextImageFormat imageFormat(QTextDocument &document, const QString &name, QColor color)
{
    // The resource must exist before the format is inserted, because the format holds a name and
    // no pixels.
    document.addResource(QTextDocument::ImageResource, QUrl(name), testImage(color));
    QTextImageFormat format;
    format.setName(name);
    format.setWidth(45);
    format.setHeight(30);
    return format;
}

// A metafile of the smallest kind: the header and the end record.
QByteArray tinyMetafile()
{
    // The oleObject builder uses these bytes as a result picture, and EmptyMetafilesShowNothing
    // uses them as a picture declared with zero size.
    return QByteArray::fromHex("010009000003" "0c000000" "0000" "03000000" "0000" "030000000000");
}

// The test never parses these bytes. It only expects the same array back from OleData after a
// round trip.
QByteArray oleStream()
{
    return QByteArray::fromHex("0105000002000000") + "\x0b\x00\x00\x00" "Equation.3" + QByteArray(9, '\0')
           + QByteArray::fromHex("20000000d0cf11e0a1b11ae1000000000000000000000000000000003e000300feff0900");
}

// The first paragraph holds accented letters and typographic punctuation. The second adds
// characters that need Unicode escapes, one outside the Basic Multilingual Plane (a surrogate pair
// in QString), the RTF specials backslash and braces, a tab, and a U+2028 line separator.
void czechText(QTextDocument &document)
{
    QTextCursor cursor(&document);
    cursor.insertText(QStringLiteral("Příliš žluťoučký kůň úpěl ďábelské ódy. ŘÍZENÍ – „uvozovky“ € ±"));
    cursor.insertBlock();
    cursor.insertText(QStringLiteral("Mimo kódovou stránku: α ≤ β, 😀; znaky \\ { } a\ttabulátor\u2028nový řádek"));
}

// The format builds up from run to run: first Times 14 pt, then bold is added, then italic and
// red. A separate format adds underline and a yellow background, and then strike-out replaces the
// underline. Superscript and subscript runs sit between runs with a default format, so each run
// differs from its neighbour.
void characterFormats(QTextDocument &document)
{
    QTextCursor cursor(&document);
    QTextCharFormat format;
    format.setFontFamilies({QStringLiteral("Times New Roman")});
    format.setFontPointSize(14);
    cursor.insertText(QStringLiteral("Times "), format);
    format.setFontWeight(QFont::Bold);
    cursor.insertText(QStringLiteral("tučně "), format);
    format.setFontItalic(true);
    format.setForeground(QColor(200, 0, 0));
    cursor.insertText(QStringLiteral("kurzíva "), format);
    QTextCharFormat other;
    other.setUnderlineStyle(QTextCharFormat::SingleUnderline);
    other.setBackground(QColor(255, 255, 0));
    cursor.insertText(QStringLiteral("podtrženo "), other);
    other.setUnderlineStyle(QTextCharFormat::NoUnderline);
    other.setFontStrikeOut(true);
    cursor.insertText(QStringLiteral("přeškrtnuto "), other);
    QTextCharFormat script;
    script.setVerticalAlignment(QTextCharFormat::AlignSuperScript);
    cursor.insertText(QStringLiteral("x"), QTextCharFormat());
    cursor.insertText(QStringLiteral("2"), script);
    script.setVerticalAlignment(QTextCharFormat::AlignSubScript);
    cursor.insertText(QStringLiteral("i"), script);
    cursor.insertText(QStringLiteral(" konec"), QTextCharFormat());
}

// The first block already exists, so it gets its format through setBlockFormat. The later blocks
// get theirs through insertBlock. The second block has a hanging indent (left margin 36, first
// line at 36 − 18 = 18), a line height of 150 percent, and left and right tab stops at 72 and 144.
void paragraphFormats(QTextDocument &document)
{
    QTextCursor cursor(&document);
    QTextBlockFormat format;
    format.setAlignment(Qt::AlignHCenter);
    format.setTopMargin(12);
    format.setBottomMargin(6);
    cursor.setBlockFormat(format);
    cursor.insertText(QStringLiteral("Nadpis"));
    // Starting from a fresh format keeps the heading's centring and margins off the following
    // paragraph.
    format = QTextBlockFormat();
    format.setAlignment(Qt::AlignJustify);
    format.setLeftMargin(36);
    format.setRightMargin(18);
    format.setTextIndent(-18);
    format.setLineHeight(150, QTextBlockFormat::ProportionalHeight);
    format.setTabPositions({QTextOption::Tab(72, QTextOption::LeftTab), QTextOption::Tab(144, QTextOption::RightTab)});
    cursor.insertBlock(format);
    cursor.insertText(QStringLiteral("Odstavec\tse zarážkami"));
    format = QTextBlockFormat();
    format.setAlignment(Qt::AlignRight);
    cursor.insertBlock(format);
    cursor.insertText(QStringLiteral("Vpravo"));
}

// Builds a plain line, then a decimal list of two items. The third block becomes a lower-alpha
// list at indent 2, the fourth a separate disc list, and a plain paragraph ends the document.
// createList turns the current block into the first item of a new list.
void lists(QTextDocument &document)
{
    QTextCursor cursor(&document);
    cursor.insertText(QStringLiteral("Úkoly:"));
    cursor.insertBlock();
    cursor.createList(QTextListFormat::ListDecimal);
    cursor.insertText(QStringLiteral("první"));
    cursor.insertBlock();
    cursor.insertText(QStringLiteral("druhý"));
    cursor.insertBlock();
    QTextListFormat nested;
    nested.setStyle(QTextListFormat::ListLowerAlpha);
    nested.setIndent(2);
    cursor.createList(nested);
    cursor.insertText(QStringLiteral("vnořený"));
    // A default block format carries no list, so the new block leaves the nested list before it
    // gets its own disc list.
    cursor.insertBlock(QTextBlockFormat());
    cursor.createList(QTextListFormat::ListDisc);
    cursor.insertText(QStringLiteral("odrážka"));
    cursor.insertBlock(QTextBlockFormat());
    cursor.insertText(QStringLiteral("Za seznamem"));
}

// Builds a three by three table with fixed column widths of 72, 144 and 72 and the text "b" plus
// row and column in each cell. It then makes a vertical merge (rows 1 to 2 of column 0) and a
// horizontal merge (columns 1 to 2 of row 0).
void table(QTextDocument &document)
{
    QTextCursor cursor(&document);
    cursor.insertText(QStringLiteral("Tabulka:"));
    QTextTableFormat format;
    format.setBorder(1);
    format.setColumnWidthConstraints({QTextLength(QTextLength::FixedLength, 72), QTextLength(QTextLength::FixedLength, 144),
                                      QTextLength(QTextLength::FixedLength, 72)});
    QTextTable *table = cursor.insertTable(3, 3, format);
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c)
            table->cellAt(r, c).firstCursorPosition().insertText(QStringLiteral("b%1%2").arg(r).arg(c));
    }
    table->mergeCells(1, 0, 2, 1);
    table->mergeCells(0, 1, 1, 2);
    // lastCursorPosition is still inside the last cell. Moving one character on reaches the block
    // after the table, so the text goes below the table and not into the cell.
    QTextCursor after = table->lastCursorPosition();
    after.movePosition(QTextCursor::NextCharacter);
    after.insertText(QStringLiteral("Pod tabulkou"));
}

// Qt keeps an empty paragraph before a table that opens the document.
void tableFirstWithAPicture(QTextDocument &document)
{
    // The second cell holds only a picture, so the table mixes a text cell and a picture cell.
    QTextCursor cursor(&document);
    QTextTable *table = cursor.insertTable(1, 2);
    table->cellAt(0, 0).firstCursorPosition().insertText(QStringLiteral("obrázek:"));
    table->cellAt(0, 1).firstCursorPosition().insertImage(imageFormat(document, QStringLiteral("cell"), Qt::cyan));
}

// The target contains non-ASCII letters and the characters ? and &. The trailing run uses a
// default format so the link, its underline and its colour end with "odkaz".
void hyperlink(QTextDocument &document)
{
    QTextCursor cursor(&document);
    cursor.insertText(QStringLiteral("Viz "));
    QTextCharFormat link;
    link.setAnchor(true);
    link.setAnchorHref(QStringLiteral("https://example.org/úloha?a=1&b=2"));
    link.setFontUnderline(true);
    link.setForeground(QColor(0, 0, 255));
    cursor.insertText(QStringLiteral("odkaz"), link);
    cursor.insertText(QStringLiteral(" a dál."), QTextCharFormat());
}

// The first picture is tagged with kWPImageClass and the second has no ObjectClass at all, so both
// kinds are written in separate paragraphs.
void pictures(QTextDocument &document)
{
    QTextCursor cursor(&document);
    cursor.insertText(QStringLiteral("Obrázek: "));
    QTextImageFormat picture = imageFormat(document, QStringLiteral("pic1"), Qt::green);
    picture.setProperty(koRichText::ObjectClass, QString::fromLatin1(koRichText::kWPImageClass));
    cursor.insertImage(picture);
    cursor.insertBlock();
    cursor.insertImage(imageFormat(document, QStringLiteral("pic2"), Qt::blue));
}

// The gray resource "ole1" gives the object displayable pixels. The properties carry the class
// name, the native data and the result picture with its kind, and
// OleObjectKeepsItsClassDataAndMetafile expects all of them back.
void oleObject(QTextDocument &document)
{
    QTextCursor cursor(&document);
    cursor.insertText(QStringLiteral("Rovnice: "));
    QTextImageFormat object = imageFormat(document, QStringLiteral("ole1"), Qt::gray);
    object.setProperty(koRichText::ObjectClass, QString::fromLatin1(koRichText::kOleImageClass));
    object.setProperty(koRichText::OleClassName, QStringLiteral("Equation.3"));
    object.setProperty(koRichText::OleData, oleStream());
    object.setProperty(koRichText::PictureData, tinyMetafile());
    object.setProperty(koRichText::PictureKind, QStringLiteral("wmf"));
    cursor.insertImage(object);
    cursor.insertText(QStringLiteral(" hotovo"));
}

// Leaves four empty blocks. The 20-point character format sits on a block with no text, which is
// why this case is flagged as not settling at once.
void emptyParagraphs(QTextDocument &document)
{
    QTextCursor cursor(&document);
    cursor.insertBlock();
    QTextCharFormat big;
    big.setFontPointSize(20);
    cursor.insertBlock(QTextBlockFormat(), big);
    cursor.insertBlock();
}

// One builder for the fixed-point test.
struct DocumentCase
{
    // Appended to every failure message so a mismatch names its case.
    const char *name;
    // Fills a freshly constructed, empty document.
    std::function<void(QTextDocument &)> build;
    // Whether the first writing is already the fixed point. Merged table cells and the format of an empty
    // paragraph's mark are written, but the reader doesn't take them in, so those documents settle one round
    // later.
    bool settledAtOnce;
};

// "empty" builds nothing and tests a document with only its initial block. Only "empty paragraphs"
// needs the extra round.
const DocumentCase Documents[] = {
    {"empty", [](QTextDocument &) {}, true},
    {"Czech text", czechText, true},
    {"character formats", characterFormats, true},
    {"paragraph formats", paragraphFormats, true},
    {"lists", lists, true},
    {"table", table, true},
    {"table first, with a picture", tableFirstWithAPicture, true},
    {"hyperlink", hyperlink, true},
    {"pictures", pictures, true},
    {"OLE object", oleObject, true},
    {"empty paragraphs", emptyParagraphs, false},
};

// Uses EXPECT rather than ASSERT, so a failed read is reported with the reader's error text and
// the test still writes whatever was read.
QByteArray readAndWrite(const QByteArray &rtf)
{
    QTextDocument document;
    QString error;
    EXPECT_TRUE(TkoRtfReader::Read(rtf, document, &error)) << error.toStdString();
    return TkoRtfWriter::Write(document);
}

// Walks blocks and their fragments in document order and returns the first image format found.
// With no image it returns a default-constructed QTextImageFormat.
QTextImageFormat onlyImage(const QTextDocument &document)
{
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            if (it.fragment().charFormat().isImageFormat())
                return it.fragment().charFormat().toImageFormat();
        }
    }
    return QTextImageFormat();
}

} // namespace

// What the writer writes, the reader reads back into a document that the writer writes the same way again.
TEST(RtfRoundTrip, WriterThenReaderReachesAFixedPoint)
{
    // first is the write of the built document and second is the write after one read. Settled
    // cases must have second equal to first. Every case must have second reproduce itself, which
    // gives the unsettled ones their one extra round. Comparing as std::string makes gtest print
    // the RTF text on a mismatch.
    for (const DocumentCase &c : Documents) {
        QTextDocument document;
        c.build(document);
        const QByteArray first = TkoRtfWriter::Write(document);
        const QByteArray second = readAndWrite(first);
        if (c.settledAtOnce) {
            EXPECT_EQ(second.toStdString(), first.toStdString()) << c.name;
        }
        EXPECT_EQ(readAndWrite(second).toStdString(), second.toStdString()) << c.name;
    }
}

TEST(RtfRoundTrip, OleObjectKeepsItsClassDataAndMetafile)
{
    QTextDocument document;
    oleObject(document);
    QTextDocument again;
    // ASSERT stops the test here, since every later check reads the document. The null error
    // pointer means no message is asked for.
    ASSERT_TRUE(TkoRtfReader::Read(TkoRtfWriter::Write(document), again, nullptr));
    const QTextImageFormat object = onlyImage(again);
    EXPECT_EQ(object.stringProperty(koRichText::ObjectClass), QLatin1String(koRichText::kOleImageClass));
    EXPECT_EQ(object.stringProperty(koRichText::OleClassName), QStringLiteral("Equation.3"));
    EXPECT_EQ(object.property(koRichText::OleData).toByteArray(), oleStream());
    EXPECT_EQ(object.property(koRichText::PictureData).toByteArray(), tinyMetafile());
    EXPECT_EQ(object.stringProperty(koRichText::PictureKind), QStringLiteral("wmf"));
}

namespace {

// The directory comes from the KOLMAR_RICHTEXT_TEST_DATA macro given at build time. If the file
// fails to open, the name is reported and readAll returns an empty array, so the callers' checks
// fail rather than crash.
QByteArray fixture(const char *name)
{
    QFile file(QStringLiteral(KOLMAR_RICHTEXT_TEST_DATA "/") + QLatin1String(name));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name;
    return file.readAll();
}

// Hex in the writer's lines of 128 digits.
QByteArray writtenHex(const QByteArray &bytes)
{
    // Each line starts with a newline and nothing ends the last one. For example, 100 bytes give
    // 200 digits, written as "\n" plus 128 digits and "\n" plus 72 digits. Empty input gives an
    // empty result.
    const QByteArray hex = bytes.toHex();
    QByteArray lines;
    for (qsizetype i = 0; i < hex.size(); i += 128)
        lines += '\n' + hex.mid(i, 128);
    return lines;
}

} // namespace

// A text stored by the old program: an equation object with its metafile, and a metafile picture.
TEST(RtfRoundTrip, StoredObjectsAndMetafilesAreWrittenBackByteForByte)
{
    const QByteArray ole = fixture("ole-object.ole.bin");
    const QByteArray wmf = fixture("ole-object.wmf");
    const QByteArray emf = fixture("ole-object.emf");
    QTextDocument document;
    ASSERT_TRUE(TkoRtfReader::Read(fixture("ole-object.rtf"), document, nullptr));
    const QByteArray rtf = TkoRtfWriter::Write(document);
    // The object group must appear in exactly this order, with the stored native data and metafile
    // reproduced byte for byte. The "\n}" follows because writtenHex puts no newline after its
    // last line.
    EXPECT_TRUE(rtf.contains("{\\object\\objemb{\\*\\objclass Equation.3}\\objw1440\\objh720{\\*\\objdata"
                             + writtenHex(ole) + "\n}{\\result{\\pict\\wmetafile8\\picw2540\\pich1270\\picwgoal1440"
                             "\\pichgoal720" + writtenHex(wmf) + "}}}"))
        << rtf.toStdString();
    // The enhanced metafile picture must likewise come back with its stored bytes and sizes.
    EXPECT_TRUE(rtf.contains("{\\pict\\emfblip\\picw2540\\pich1270\\picwgoal1440\\pichgoal720" + writtenHex(emf) + "}"))
        << rtf.toStdString();
    EXPECT_TRUE(rtf.contains("Vypo\\u269\\'e8t\\u283\\'ece: "));
}

// Texts from other word processors settle after one reading: the writer's form of what the reader built is
// read back into the same document.
TEST(RtfRoundTrip, ForeignTextsSettleAfterOneReading)
{
    // Two inline texts in the style of other word processors, plus the stored fixture. A foreign
    // input is never compared with the output, because its form differs; only the first output
    // must be a fixed point.
    struct Case { const char *what; QByteArray rtf; };
    const Case cases[] = {
        {"WordPad",
         "{\\rtf1\\ansi\\ansicpg1250\\deff0\\nouicompat\\deflang1029{\\fonttbl{\\f0\\fnil\\fcharset238 Calibri;}"
         "{\\f1\\fnil\\fcharset0 Arial;}}\r\n{\\colortbl ;\\red255\\green0\\blue0;}\r\n"
         "{\\*\\generator Riched20 10.0.19041}\\viewkind4\\uc1 \r\n\\pard\\sa200\\sl276\\slmult1\\f0\\fs22\\lang5 "
         "\\b Ot\\'e1zka 1\\b0\\par\r\nKolik je \\cf1 2 + 2\\cf0 ?\\par\r\n\\f1 Caf\\'e9\\f0\\par\r\n}\r\n"},
        {"Word with a list and a table",
         "{\\rtf1\\ansi\\ansicpg1250\\uc1\\deff0{\\fonttbl{\\f0\\froman\\fcharset238\\fprq2 Times New Roman;}"
         "{\\f1\\fswiss\\fcharset238\\fprq2 Arial;}{\\f2\\fnil\\fcharset2 Symbol;}}"
         "{\\colortbl;\\red0\\green0\\blue0;}{\\stylesheet{\\ql \\fs24 Normal;}}"
         "{\\*\\listtable{\\list\\listtemplateid1{\\listlevel\\levelnfc0\\levelstartat1{\\leveltext\\'02\\'00.;}"
         "{\\levelnumbers\\'01;}\\fi-360\\li720}\\listid5}}{\\*\\listoverridetable{\\listoverride\\listid5"
         "\\listoverridecount0\\ls1}}\r\n"
         "\\pard\\plain \\qc\\f1\\fs28\\b Test\\par\r\n"
         "{\\listtext\\pard\\plain\\f0\\fs24 1.\\tab}\\pard\\plain \\fi-360\\li720\\ls1\\f0\\fs24 Prvn\\'ed\\par\r\n"
         "{\\listtext\\pard\\plain\\f0\\fs24 2.\\tab}\\pard\\plain \\fi-360\\li720\\ls1\\f0\\fs24 Druh\\'fd\\par\r\n"
         "\\trowd\\trgaph108\\trleft-108\\cellx2000\\cellx4000\\pard\\plain\\intbl\\f0\\fs24 A\\cell B\\cell\\row\r\n"
         "\\pard\\plain\\f0\\fs24 Konec\\par}"},
        {"the stored object", fixture("ole-object.rtf")},
    };
    for (const Case &c : cases) {
        const QByteArray first = readAndWrite(c.rtf);
        EXPECT_EQ(readAndWrite(first).toStdString(), first.toStdString()) << c.what;
    }
}

namespace {

// Encodes the picture into an in-memory buffer. If saving fails, the array stays empty.
QByteArray encodedImage(const QImage &image, const char *format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

// Drops the writer's line breaks so a whole hex dump can be found with contains.
QByteArray withoutLineBreaks(QByteArray bytes)
{
    return bytes.replace('\n', "");
}

} // namespace

// A JPEG goes back as the same JPEG through any number of saves, resized or not; only a picture the document
// replaced is written from its new pixels.
TEST(RtfRoundTrip, PicturesKeepTheirBytesUntilThePictureItselfChanges)
{
    // The declared \picw6\pich4 match the six by four test image, and the goals of 900 by 600 set
    // the display size.
    const QByteArray jpeg = encodedImage(testImage(QColor(200, 120, 40)), "JPEG");
    const QByteArray rtf = "{\\rtf1 a{\\pict\\jpegblip\\picw6\\pich4\\picwgoal900\\pichgoal600 " + jpeg.toHex() + "}b}";
    QTextDocument document;
    ASSERT_TRUE(TkoRtfReader::Read(rtf, document, nullptr));
    const QByteArray saved = TkoRtfWriter::Write(document);
    EXPECT_TRUE(saved.contains("{\\pict\\jpegblip\\picw6\\pich4\\picwgoal900\\pichgoal600")) << saved.toStdString();
    EXPECT_TRUE(withoutLineBreaks(saved).contains(jpeg.toHex()));
    // A third round must give the same bytes, so the kept JPEG does not drift.
    EXPECT_EQ(readAndWrite(saved), saved);

    // resized: the same bytes at the new size
    QTextCursor cursor(&document);
    // "a" is at position 0 and the picture character at 1, so this selection covers just the
    // picture.
    cursor.setPosition(1);
    cursor.setPosition(2, QTextCursor::KeepAnchor);
    // The new format keeps the picture's name and changes only its size, so the cached pixels stay
    // the same.
    QTextImageFormat resized = onlyImage(document);
    resized.setWidth(90);
    resized.setHeight(60);
    cursor.setCharFormat(resized);
    const QByteArray larger = TkoRtfWriter::Write(document);
    // The goals double from 900 and 600 to 1800 and 1200, while picw and pich stay 6 and 4 because
    // the pixels are unchanged.
    EXPECT_TRUE(larger.contains("{\\pict\\jpegblip\\picw6\\pich4\\picwgoal1800\\pichgoal1200")) << larger.toStdString();
    EXPECT_TRUE(withoutLineBreaks(larger).contains(jpeg.toHex()));

    // replaced: the new picture as PNG, the old bytes gone
    const QImage drawn = testImage(QColor(0, 0, 255));
    // Replacing the resource under the same name changes the pixels, so the writer must encode
    // them afresh. The expected PNG comes from encodedImage on the same image.
    document.addResource(QTextDocument::ImageResource, QUrl(onlyImage(document).name()), drawn);
    const QByteArray replaced = TkoRtfWriter::Write(document);
    EXPECT_FALSE(replaced.contains("\\jpegblip"));
    EXPECT_TRUE(withoutLineBreaks(replaced).contains(encodedImage(drawn, "PNG").toHex())) << replaced.toStdString();
}

namespace {

// toPlainText joins blocks with '\n', which the expected strings below rely on.
QString plainAfterRead(const QByteArray &rtf)
{
    QTextDocument document;
    EXPECT_TRUE(TkoRtfReader::Read(rtf, document, nullptr));
    return document.toPlainText();
}

// Narrows QByteArray::count to int for comparison with literal counts.
int occurrences(const QByteArray &text, const QByteArray &part)
{
    return int(text.count(part));
}

// Builds one numbered list (list 7, override ls1) whose level takes startAt as written. It adds
// items paragraphs "bod 1" to "bod N", each closed by \par. For example, items 2 with
// "\levelstartat5" gives items numbered 5 and 6.
QByteArray numberedList(int items, const QByteArray &startAt)
{
    QByteArray rtf = "{\\rtf1\\ansi{\\*\\listtable{\\list{\\listlevel\\levelnfc0" + startAt
                     + "{\\leveltext\\'02\\'00.;}}\\listid7}}{\\*\\listoverridetable{\\listoverride\\listid7\\ls1}}";
    for (int i = 1; i <= items; ++i)
        rtf += "\\pard\\ls1 bod " + QByteArray::number(i) + "\\par\n";
    return rtf + "}";
}

} // namespace

// A footnote keeps its mark in the text and its note, shown at the end of the text, through any number of saves.
TEST(RtfRoundTrip, FootnotesKeepTheirMarkAndText)
{
    // The first note uses the automatic mark and holds a hyperlink field. The second follows a
    // literal superscript "*" and holds two paragraphs.
    const QByteArray word = "{\\rtf1\\ansi\\ansicpg1250 Text{\\cs16\\super\\chftn{\\footnote\\pard\\plain\\s15 "
                            "{\\cs16\\super\\chftn} Pozn\\'e1mka {\\field{\\*\\fldinst HYPERLINK \"x\"}{\\fldrslt "
                            "odkaz}}.}} d\\'e1l{\\super *}{\\footnote\\pard\\plain Druh\\'e1.\\par Odstavec.}.\\par}";
    // Marks show as their numbers in the text, and the notes follow at the end, each prefixed by
    // its number. The literal "*" stays text and the note after it still gets number 2.
    const QString shown = QStringLiteral("Text1 dál*2.\n1 Poznámka odkaz.\n2 Druhá.\nOdstavec.");
    EXPECT_EQ(plainAfterRead(word).toStdString(), shown.toStdString());
    const QByteArray saved = readAndWrite(word);
    // Exactly two note groups, so the note texts shown at the end are not written a second time.
    EXPECT_EQ(occurrences(saved, "{\\footnote"), 2) << saved.toStdString();
    EXPECT_EQ(plainAfterRead(saved).toStdString(), shown.toStdString());
    EXPECT_EQ(readAndWrite(saved).toStdString(), saved.toStdString());
    // as LibreOffice writes a note
    EXPECT_EQ(plainAfterRead("{\\rtf1 a{\\super\\chftn{\\*\\footnote \\chftn\\pard\\plain pozn}}b\\par}"),
              QStringLiteral("a1b\n1 pozn"));

    // a note whose mark was deleted stays as text
    QTextDocument document;
    ASSERT_TRUE(TkoRtfReader::Read(word, document, nullptr));
    QTextCursor mark(&document);
    // Position 4 is just after "Text", where the first note's mark "1" sits. Deleting it leaves
    // one marked note to write as a footnote, and the text of the other stays in the document as
    // plain paragraphs.
    mark.setPosition(4);
    mark.deleteChar();
    const QByteArray withoutMark = TkoRtfWriter::Write(document);
    EXPECT_EQ(occurrences(withoutMark, "{\\footnote"), 1);
    EXPECT_TRUE(plainAfterRead(withoutMark).contains(QStringLiteral("Poznámka odkaz.")));
}

// A list's first number is kept; a list that goes on with the numbering of the one before it (as word processors
// write a list interrupted by a paragraph) is that list; a list of thousands of items is saved as one.
TEST(RtfRoundTrip, ListsKeepTheirNumbering)
{
    QTextDocument started;
    ASSERT_TRUE(TkoRtfReader::Read(numberedList(2, "\\levelstartat5"), started, nullptr));
    const QTextList *list = started.begin().textList();
    ASSERT_TRUE(list);
    // The start number is kept as the ListStart property of the list format.
    EXPECT_EQ(list->format().property(koRichText::ListStart).toInt(), 5);
    const QByteArray startedRtf = TkoRtfWriter::Write(started);
    EXPECT_TRUE(startedRtf.contains("\\levelstartat5")) << startedRtf.toStdString();
    // The second item is written as 6, that is, start 5 plus one.
    EXPECT_TRUE(startedRtf.contains("{\\pntext 6.\\tab}bod 2"));

    // List 2 starts at 3 and its item "c" comes after the paragraph "mezi". The reader is expected
    // to join it to list 1, so "c" is the third item of the same QTextList.
    const QByteArray interrupted
        = "{\\rtf1\\ansi{\\*\\listtable{\\list{\\listlevel\\levelnfc0\\levelstartat1{\\leveltext\\'02\\'00.;}}\\listid1}"
          "{\\list{\\listlevel\\levelnfc0\\levelstartat3{\\leveltext\\'02\\'00.;}}\\listid2}}{\\*\\listoverridetable"
          "{\\listoverride\\listid1\\ls1}{\\listoverride\\listid2\\ls2}}\\pard\\ls1 a\\par\\pard\\ls1 b\\par"
          "\\pard mezi\\par\\pard\\ls2 c\\par}";
    QTextDocument goesOn;
    ASSERT_TRUE(TkoRtfReader::Read(interrupted, goesOn, nullptr));
    const QTextBlock last = goesOn.lastBlock();
    ASSERT_TRUE(last.textList());
    EXPECT_EQ(last.textList(), goesOn.begin().textList());
    EXPECT_EQ(last.textList()->itemText(last), QStringLiteral("3."));

    QTextDocument longList;
    // 2500 items must be written under one list override and numbered up to 2500, and another
    // round must keep the single override.
    ASSERT_TRUE(TkoRtfReader::Read(numberedList(2500, "\\levelstartat1"), longList, nullptr));
    const QByteArray longRtf = TkoRtfWriter::Write(longList);
    EXPECT_EQ(occurrences(longRtf, "{\\listoverride"), 1);
    EXPECT_TRUE(longRtf.contains("{\\pntext 2500.\\tab}bod 2500"));
    EXPECT_EQ(occurrences(readAndWrite(longRtf), "{\\listoverride"), 1);
}

// A section or a paragraph for readers without nested tables, after a paragraph mark, opens no empty item.
TEST(RtfRoundTrip, SectionEndsAndAlternativesAddNoEmptyParagraph)
{
    // The string leaves the document group open, and each ending closes it: a section break, a
    // \nonesttables alternative paragraph, or both. A single block means that none of them adds an
    // empty item after "a".
    const QByteArray list = "{\\rtf1\\ansi{\\*\\listtable{\\list{\\listlevel\\levelnfc23{\\leveltext\\'01\\u8226 ?;}}"
                            "\\listid1}}{\\*\\listoverridetable{\\listoverride\\listid1\\ls1}}\\pard\\ls1 a\\par";
    for (const QByteArray &end : {QByteArray("\\sect }"), QByteArray("{\\nonesttables\\par}}"),
                                  QByteArray("\\sect\\sectd\\pard\\plain{\\nonesttables\\par}}")}) {
        QTextDocument document;
        ASSERT_TRUE(TkoRtfReader::Read(list + end, document, nullptr));
        EXPECT_EQ(document.blockCount(), 1) << end.toStdString();
    }
    // Between texts, a section break still separates paragraphs.
    EXPECT_EQ(plainAfterRead("{\\rtf1 a\\sect b\\par}"), QStringLiteral("a\nb"));
}

// Rows of different widths stay as wide as they were: the cells that only fill the grid are not written.
TEST(RtfRoundTrip, ShortRowsStayShort)
{
    // The rows have 2, 4 and 1 cells, which makes a grid of 3 rows by 4 columns with 5 filler
    // cells. Only the 7 real cells may be written, each ended by "\cell" and a newline.
    const QByteArray ragged = "{\\rtf1\\ansi\\trowd\\cellx2000\\cellx4000\\intbl a\\cell b\\cell\\row"
                              "\\trowd\\cellx2000\\cellx4000\\cellx6000\\cellx8000\\intbl c\\cell d\\cell e\\cell f\\cell\\row"
                              "\\trowd\\cellx2000\\intbl g\\cell\\row\\pard konec\\par}";
    const QByteArray saved = readAndWrite(ragged);
    EXPECT_EQ(occurrences(saved, "\\cell\n"), 7) << saved.toStdString();
    EXPECT_EQ(readAndWrite(saved).toStdString(), saved.toStdString());

    // a filler that got text is a cell again
    QTextDocument document;
    ASSERT_TRUE(TkoRtfReader::Read(ragged, document, nullptr));
    QTextCursor cursor(&document);
    // A table at the start of the document has an empty paragraph before it, so the next block is
    // the table's first cell.
    cursor.movePosition(QTextCursor::NextBlock);
    QTextTable *table = cursor.currentTable();
    ASSERT_TRUE(table);
    // Giving text to the filler at row 2, column 2 makes the third row write cells 0 to 2. That
    // gives 2 + 4 + 3 = 9 cells.
    table->cellAt(2, 2).firstCursorPosition().insertText(QStringLiteral("nový"));
    const QByteArray edited = TkoRtfWriter::Write(document);
    EXPECT_EQ(occurrences(edited, "\\cell\n"), 9) << edited.toStdString();
    EXPECT_TRUE(edited.contains("nov\\u253\\'fd\\cell"));
}

// A metafile of no size shows nothing, as in word processors, instead of a placeholder.
TEST(RtfRoundTrip, EmptyMetafilesShowNothing)
{
    for (const QByteArray &picture :
         {QByteArray("{\\pict\\wmetafile8\\picw0\\pich0\\picwgoal0\\pichgoal0 " + tinyMetafile().toHex() + "}"),
          QByteArray("{\\pict\\emfblip\\picw0\\pich0 }"), QByteArray("{\\pict\\wmetafile8}")}) {
        QTextDocument document;
        ASSERT_TRUE(TkoRtfReader::Read("{\\rtf1 a" + picture + "b\\par}", document, nullptr));
        EXPECT_EQ(document.toPlainText(), QStringLiteral("ab")) << picture.toStdString();
    }
}

namespace {

// One table paragraph as compared by the spacing test. The defaulted == lets whole vectors be
// compared.
struct CellParagraph
{
    QString text;
    int before; // points
    // Also in points, rounded like before.
    int after;
    // Horizontal bits only, because cellParagraphs masks out the vertical alignment.
    Qt::Alignment alignment;
    bool operator==(const CellParagraph &) const = default;
};

// Collects every block whose cursor reports a table, in document order. Margins are rounded to
// whole points so small conversion errors do not matter.
std::vector<CellParagraph> cellParagraphs(const QTextDocument &document)
{
    std::vector<CellParagraph> result;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next())
        if (QTextCursor(block).currentTable()) {
            const QTextBlockFormat format = block.blockFormat();
            result.push_back({block.text(), qRound(format.topMargin()), qRound(format.bottomMargin()),
                              format.alignment() & Qt::AlignHorizontal_Mask});
        }
    return result;
}

} // namespace

// A text whose last paragraph mark follows a table is written ending with that table; read again, the
// paragraphs of its cells, the last one too, keep their spacing and alignment, and the second save writes
// what the first did.
TEST(RtfRoundTrip, CellParagraphsKeepTheirSpacingThroughSaves)
{
    // These are the values the fixture holds. The same list must come back from the first read and
    // from reading its save.
    const std::vector<CellParagraph> expected = {
        {QStringLiteral("První odstavec"), 12, 6, Qt::AlignLeft},
        {QStringLiteral("Druhý odstavec"), 3, 9, Qt::AlignLeft},
        {QStringLiteral("Buňka B"), 10, 5, Qt::AlignHCenter},
        {QStringLiteral("Druhý řádek"), 0, 15, Qt::AlignLeft},
        {QStringLiteral("Poslední buňka1"), 5, 2, Qt::AlignRight},
    };
    QTextDocument first;
    ASSERT_TRUE(TkoRtfReader::Read(fixture("cell-spacing.rtf"), first, nullptr));
    EXPECT_EQ(cellParagraphs(first), expected);
    const QByteArray firstSave = TkoRtfWriter::Write(first);
    QTextDocument second;
    ASSERT_TRUE(TkoRtfReader::Read(firstSave, second, nullptr));
    EXPECT_EQ(cellParagraphs(second), expected) << firstSave.toStdString();
    // The second save must equal the first, so cell spacing and alignment reach a fixed point.
    EXPECT_EQ(TkoRtfWriter::Write(second).toStdString(), firstSave.toStdString());
}
