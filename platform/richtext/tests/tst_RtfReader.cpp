/*
 * Tests TkoRtfReader::Read. Each test feeds it RTF bytes, either written inline (mostly wrapped by
 * inBody) or loaded as fixtures from KOLMAR_RICHTEXT_TEST_DATA, and then inspects the resulting
 * QTextDocument. Small helpers extract what the tests check: paragraph texts, the character format
 * at a piece of text, text lists, tables and their cell layout, and image formats with the image
 * registered as a document resource. read() fails a test whenever the reader reports failure or an
 * error, yet still returns the document, so the remaining checks run. The picture helpers encode
 * one small image as PNG, JPEG and BMP and build minimal metafiles. With these, the tests check
 * that pictures are recognised by their bytes, resized in points and stored under the koRichText
 * property keys.
 */
#include "koRichTextObjects.h"
#include "koRtfReader.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTextList>
#include <QTextTable>

#include <gtest/gtest.h>

#include <memory>

namespace {

// The failure message shows at most the first 200 bytes of the input, which keeps messages short
// for large fixtures.
std::unique_ptr<QTextDocument> read(const QByteArray &aRtf)
{
    auto document = std::make_unique<QTextDocument>();
    QString error;
    EXPECT_TRUE(TkoRtfReader::Read(aRtf, *document, &error)) << aRtf.left(200).toStdString();
    EXPECT_TRUE(error.isEmpty());
    return document;
}

// KOLMAR_RICHTEXT_TEST_DATA is a string literal joined with "/" at compile time. If the file
// cannot be opened, readAll returns nothing, and the following read() then fails on empty input.
QByteArray fixture(const char *aName)
{
    QFile file(QStringLiteral(KOLMAR_RICHTEXT_TEST_DATA "/") + QLatin1String(aName));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << aName;
    return file.readAll();
}

// The text of every paragraph in document order, those in table cells included.
QStringList paragraphs(const QTextDocument &aDocument)
{
    // Iterates over every block of the document, so the paragraphs of table cells appear in their
    // place between the paragraphs before and after the table.
    QStringList texts;
    for (QTextBlock block = aDocument.begin(); block.isValid(); block = block.next())
        texts.append(block.text());
    return texts;
}

// Returns the first block that contains aText anywhere, so "B1" matches the paragraph "B1 ř". If
// nothing matches, the test is marked failed and an invalid block is returned.
QTextBlock blockWith(const QTextDocument &aDocument, const QString &aText)
{
    for (QTextBlock block = aDocument.begin(); block.isValid(); block = block.next())
        if (block.text().contains(aText))
            return block;
    ADD_FAILURE() << "no paragraph with " << aText.toStdString();
    return {};
}

// The character format of the first character of the first occurrence of the text.
QTextCharFormat formatOf(const QTextDocument &aDocument, const QString &aText)
{
    // QTextDocument::find with no flags ignores case and returns the first occurrence from the
    // start of the document.
    QTextCursor found = aDocument.find(aText);
    if (found.isNull()) {
        ADD_FAILURE() << "no text " << aText.toStdString();
        return {};
    }
    // QTextCursor takes a non-const document pointer. This cursor only reads the format.
    QTextCursor cursor(const_cast<QTextDocument *>(&aDocument));
    // A cursor's charFormat is the format of the character before its position, so stepping one
    // past the match start yields the format of the match's first character. For example, if "red"
    // starts at position 40, the cursor goes to 41 and reports the format of the 'r'.
    cursor.setPosition(found.selectionStart() + 1);
    return cursor.charFormat();
}

// Collects every image format in document order by walking all fragments of all blocks, including
// those in table cells.
std::vector<QTextImageFormat> images(const QTextDocument &aDocument)
{
    std::vector<QTextImageFormat> found;
    for (QTextBlock block = aDocument.begin(); block.isValid(); block = block.next())
        for (auto it = block.begin(); !it.atEnd(); ++it)
            if (it.fragment().charFormat().isImageFormat())
                found.push_back(it.fragment().charFormat().toImageFormat());
    return found;
}

QImage resourceImage(const QTextDocument &aDocument, const QTextImageFormat &aFormat)
{
    // The reader is expected to register each picture as an image resource under the format's
    // name. A missing resource converts to a null QImage, which the tests check for.
    return aDocument.resource(QTextDocument::ImageResource, QUrl(aFormat.name())).value<QImage>();
}

QTextTable *firstTable(const QTextDocument &aDocument)
{
    // Looks only at direct children of the root frame. That is where the reader puts top-level
    // tables.
    for (QTextFrame *frame : aDocument.rootFrame()->childFrames())
        if (auto *table = qobject_cast<QTextTable *>(frame))
            return table;
    return nullptr;
}

// Selects from the cell's first to its last cursor position. toPlainText then joins the cell's
// paragraphs with '\n', as in "číslo\nza čtyřmi".
QString cellText(QTextTable *aTable, int aRow, int aColumn)
{
    QTextTableCell cell = aTable->cellAt(aRow, aColumn);
    QTextCursor cursor = cell.firstCursorPosition();
    cursor.setPosition(cell.lastCursorPosition().position(), QTextCursor::KeepAnchor);
    return cursor.selection().toPlainText();
}

QByteArray encoded(const QImage &aImage, const char *aFormat)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // The image is saved by Qt's writer for the named format. A format that Qt cannot write fails
    // the test here.
    EXPECT_TRUE(aImage.save(&buffer, aFormat));
    return bytes;
}

QImage sampleImage()
{
    // A 6×4 green image with one red pixel at (2,1). Pixel (0,0) stays clearly green even after
    // lossy JPEG encoding, which the picture tests rely on.
    QImage image(6, 4, QImage::Format_RGB32);
    image.fill(QColor(0, 128, 0));
    image.setPixel(2, 1, qRgb(255, 0, 0));
    return image;
}

// Hex lines as word processors write them, 64 bytes a line.
QByteArray hexLines(const QByteArray &aBytes)
{
    // Every 128 hex digits encode 64 bytes. Each line is preceded by CRLF, which the reader has to
    // skip inside picture data.
    const QByteArray hex = aBytes.toHex();
    QByteArray lines;
    for (qsizetype i = 0; i < hex.size(); i += 128)
        lines += "\r\n" + hex.mid(i, 128);
    return lines;
}

// Wraps a body in a document with font 0 Arial (charset 238) and a colour table whose entry 0 is
// empty, entry 1 red and entry 2 blue. The body follows \pard\plain, and the closing brace is
// added here.
QByteArray inBody(const QByteArray &aBody)
{
    return "{\\rtf1\\ansi\\ansicpg1250\\deff0{\\fonttbl{\\f0\\fswiss\\fcharset238 Arial;}}"
           "{\\colortbl;\\red255\\green0\\blue0;\\red0\\green0\\blue255;}\\pard\\plain " + aBody + "}";
}

// A standard windows metafile header (9 words) followed by the end record.
QByteArray windowsMetafile()
{
    // The test only needs these bytes to be recognised as a Windows metafile, kept byte for byte
    // and given kind "wmf".
    const unsigned char bytes[] = {1, 0, 9, 0, 0, 3, 12, 0, 0, 0, 0, 0, 3, 0, 0, 0, 0, 0, 3, 0, 0, 0, 0, 0};
    return QByteArray(reinterpret_cast<const char *>(bytes), sizeof bytes);
}

// The smallest enhanced metafile: its header record with the " EMF" signature, then the end record.
QByteArray enhancedMetafile()
{
    // The header record takes 88 bytes, so the end record starts at offset 88. Its size of 20
    // fills the buffer up to 108 bytes. The signature goes at offset 40.
    QByteArray bytes(108, '\0');
    bytes[0] = 1;   // EMR_HEADER
    bytes[4] = 88;  // record size
    bytes.replace(40, 4, " EMF");
    bytes[88] = 14; // EMR_EOF
    bytes[92] = 20;
    return bytes;
}

} // namespace

// The inputs are empty, plain text, a wrong first control word, binary bytes and RTF that does not
// stand at the start. For each one, Read returns false, sets the fixed error text and clears the
// document, even though it held "old" beforehand. IsRtf still accepts whitespace and line ends
// before the opening "{\rtf1".
TEST(RtfReader, RefusesWhatIsNotRtfAndLeavesTheDocumentEmpty)
{
    for (const QByteArray &input : {QByteArray(), QByteArray("Hello"), QByteArray("{\\rtx1 a}"),
                                    QByteArray("\x78\xda\x01\x02"), QByteArray("<html>{\\rtf1}</html>")}) {
        QTextDocument document;
        document.setPlainText(QStringLiteral("old"));
        QString error;
        EXPECT_FALSE(TkoRtfReader::Read(input, document, &error)) << input.toStdString();
        EXPECT_EQ(error, QStringLiteral("Text není ve formátu RTF."));
        EXPECT_TRUE(document.isEmpty());
    }
    EXPECT_TRUE(TkoRtfReader::IsRtf("\r\n {\\rtf1 x}"));
}

TEST(RtfReader, DecodesTextByCodePageFontCharsetAndUnicode)
{
    const struct {
        const char *rtf;
        QString text;
    } cases[] = {
        // \'hh in code page 1250, also with no \ansicpg at all
        {"{\\rtf1\\ansi\\ansicpg1250 \\'ec\\'9a\\'e8\\'f8\\'9e\\'fd\\'e1\\'ed\\'e9\\'f9\\'fa \\'cc\\'8a\\'c8\\'d8\\'8e}",
         QStringLiteral("ěščřžýáíéůú ĚŠČŘŽ")},
        {"{\\rtf1\\ansi \\'e8\\'ed\\'9a}", QStringLiteral("číš")},
        {"{\\rtf1\\ansi\\ansicpg1252 \\'e8}", QStringLiteral("è")},
        // the font's charset wins over the document's code page; charset 0 follows the document
        {"{\\rtf1\\ansi\\ansicpg1252{\\fonttbl{\\f0\\fcharset238 A;}{\\f1\\fcharset204 B;}}\\f0\\'e8\\f1\\'e8}",
         QStringLiteral("čи")},
        {"{\\rtf1\\ansi\\ansicpg1250{\\fonttbl{\\f0\\fcharset0 Times;}}\\f0\\'e8}", QStringLiteral("č")},
        // \uN with its fallback skipped as \ucN says, negative numbers and surrogate pairs
        {"{\\rtf1\\ansi\\uc1 \\u283\\'ec\\u353?\\u269 c}", QStringLiteral("ěšč")},
        {"{\\rtf1\\ansi\\uc2 \\u283\\'ec\\'ec\\uc0 \\u345 x}", QStringLiteral("ěřx")},
        {"{\\rtf1\\ansi\\uc1 {\\uc3 \\u353 a}b\\u269 cd}", QStringLiteral("šbčd")},
        {"{\\rtf1\\ansi\\u-3913 ?\\u-10179?\\u-8704?}", QStringLiteral("\uF0B7\U0001F600")},
        // control symbols and special characters
        {"{\\rtf1 a\\{b\\}c\\\\d\\~e\\-f\\_g\\tab h\\line i}",
         QStringLiteral("a{b}c\\d\u00A0e\u00ADf\u2011g\th\u2028i")},
        {"{\\rtf1 \\emdash\\endash\\bullet\\lquote\\rquote\\ldblquote\\rdblquote}",
         QStringLiteral("\u2014\u2013\u2022\u2018\u2019\u201C\u201D")},
        // line ends in the RTF are not text; a word ends at one space
        {"{\\rtf1 a\r\nb\\b  c}", QStringLiteral("ab c")},
        // unknown words, unknown \* destinations, skipped destinations and hidden text
        {"{\\rtf1 a\\foo1 b{\\*\\unknown x{y}}c{\\stylesheet{\\s0 Normal;}}{\\info{\\title T}}d{\\header H}"
         "{\\footer F}e{\\pntext 1.}{\\listtext 2.}f{\\v hidden}g}",
         QStringLiteral("abcdefg")},
        // \bin data outside pictures is skipped whole, even when it holds braces
        {"{\\rtf1 a{\\*\\x\\bin3 }}}}b}", QStringLiteral("ab")},
        {"{\\rtf1 a\\bin4 {{{{b}", QStringLiteral("ab")},
    };
    // The expected text is compared with all paragraphs joined by '\n', so any unexpected
    // paragraph break also shows up as a difference.
    for (const auto &c : cases) {
        auto document = read(c.rtf);
        EXPECT_EQ(paragraphs(*document).join('\n'), c.text) << c.rtf;
    }
}

TEST(RtfReader, ReadsCharacterFormats)
{
    // \fs28 is a size in half points, so the body text is 14 pt. \cf1 picks red and \highlight2
    // blue from the colour table built by inBody.
    auto document = read(inBody("\\f0\\fs28 plain {\\b bold} {\\i italic} {\\ul under} {\\uld dotted} "
                                "{\\strike struck} {\\super sup} {\\sub sub} {\\up6 up} {\\cf1 red} "
                                "{\\highlight2 marked} {\\b\\b0 notbold} {\\b\\plain reset}"));
    // Plain text has no FontWeight and no ForegroundBrush property. The reader sets only what the
    // RTF states, not defaults.
    const QTextCharFormat plain = formatOf(*document, "plain");
    EXPECT_EQ(plain.fontFamilies().toStringList(), QStringList{"Arial"});
    EXPECT_DOUBLE_EQ(plain.fontPointSize(), 14);
    EXPECT_FALSE(plain.hasProperty(QTextFormat::FontWeight));
    EXPECT_FALSE(plain.hasProperty(QTextFormat::ForegroundBrush));

    EXPECT_EQ(formatOf(*document, "bold").fontWeight(), QFont::Bold);
    EXPECT_TRUE(formatOf(*document, "italic").fontItalic());
    EXPECT_EQ(formatOf(*document, "under").underlineStyle(), QTextCharFormat::SingleUnderline);
    EXPECT_EQ(formatOf(*document, "dotted").underlineStyle(), QTextCharFormat::DotLine);
    EXPECT_TRUE(formatOf(*document, "struck").fontStrikeOut());
    EXPECT_EQ(formatOf(*document, "sup").verticalAlignment(), QTextCharFormat::AlignSuperScript);
    EXPECT_EQ(formatOf(*document, "sub ").verticalAlignment(), QTextCharFormat::AlignSubScript);
    EXPECT_EQ(formatOf(*document, "up").verticalAlignment(), QTextCharFormat::AlignSuperScript);
    EXPECT_EQ(formatOf(*document, "red").foreground().color(), QColor(255, 0, 0));
    EXPECT_EQ(formatOf(*document, "marked").background().color(), QColor(0, 0, 255));
    // \b0 right after \b leaves no weight property at all, rather than an explicit normal weight.
    EXPECT_FALSE(formatOf(*document, "notbold").hasProperty(QTextFormat::FontWeight));
    const QTextCharFormat reset = formatOf(*document, "reset");
    EXPECT_FALSE(reset.hasProperty(QTextFormat::FontWeight));
    EXPECT_DOUBLE_EQ(reset.fontPointSize(), 12); // RTF's default size, not the document's
    EXPECT_EQ(reset.fontFamilies().toStringList(), QStringList{"Arial"}); // \deff0
}

TEST(RtfReader, ReadsParagraphFormatsInPoints)
{
    // Lengths are in twips and are read as points by dividing by 20. For example, \li720 is 36 pt
    // and \fi-360 is -18 pt. \sl360 with \slmult1 is 360/240 = 1.5 lines, read as 150 %
    // proportional spacing. A negative \sl-300 means exactly 15 pt, and a positive \sl300 without
    // \slmult means at least 15 pt.
    auto document = read(inBody("\\qc centred\\par\\pard\\qr right\\par\\pard\\qj justified\\par"
                                "\\pard\\li720\\ri360\\fi-360\\sb120\\sa240 indented\\par"
                                "\\pard\\sl360\\slmult1 multiple\\par\\pard\\sl-300 exact\\par\\pard\\sl300 least\\par"
                                "\\pard\\tx1134\\tqr\\tx9638\\tqc\\tx5000 tabs\\par\\pard last"));
    EXPECT_EQ(paragraphs(*document),
              (QStringList{"centred", "right", "justified", "indented", "multiple", "exact", "least", "tabs", "last"}));
    EXPECT_EQ(blockWith(*document, "centred").blockFormat().alignment(), Qt::AlignHCenter);
    EXPECT_EQ(blockWith(*document, "right").blockFormat().alignment(), Qt::AlignRight);
    EXPECT_EQ(blockWith(*document, "justified").blockFormat().alignment(), Qt::AlignJustify);
    // The last paragraph follows a \pard, which resets the alignment, so it has no closing \par
    // and is still aligned left.
    EXPECT_EQ(blockWith(*document, "last").blockFormat().alignment(), Qt::AlignLeft);

    const QTextBlockFormat indented = blockWith(*document, "indented").blockFormat();
    EXPECT_DOUBLE_EQ(indented.leftMargin(), 36);
    EXPECT_DOUBLE_EQ(indented.rightMargin(), 18);
    EXPECT_DOUBLE_EQ(indented.textIndent(), -18);
    EXPECT_DOUBLE_EQ(indented.topMargin(), 6);
    EXPECT_DOUBLE_EQ(indented.bottomMargin(), 12);

    const QTextBlockFormat multiple = blockWith(*document, "multiple").blockFormat();
    EXPECT_EQ(multiple.lineHeightType(), QTextBlockFormat::ProportionalHeight);
    EXPECT_DOUBLE_EQ(multiple.lineHeight(), 150);
    const QTextBlockFormat exact = blockWith(*document, "exact").blockFormat();
    EXPECT_EQ(exact.lineHeightType(), QTextBlockFormat::FixedHeight);
    EXPECT_DOUBLE_EQ(exact.lineHeight(), 15);
    EXPECT_EQ(blockWith(*document, "least").blockFormat().lineHeightType(), QTextBlockFormat::MinimumHeight);

    // Each tab kind word applies to the \tx after it. \tx1134 is a left tab at 56.7 pt,
    // \tqr\tx9638 a right tab at 481.9 pt, and \tqc\tx5000 a centre tab at 250 pt.
    const QList<QTextOption::Tab> tabs = blockWith(*document, "tabs").blockFormat().tabPositions();
    ASSERT_EQ(tabs.size(), 3);
    EXPECT_EQ(tabs[0], QTextOption::Tab(56.7, QTextOption::LeftTab));
    EXPECT_EQ(tabs[1], QTextOption::Tab(481.9, QTextOption::RightTab));
    EXPECT_EQ(tabs[2], QTextOption::Tab(250, QTextOption::CenterTab));
}

TEST(RtfReader, APageBreakStartsTheNextParagraphOnANewPage)
{
    // \page ends the current paragraph and marks only the next one as starting a new page. \pagebb
    // marks its own paragraph, and \pard clears the mark again.
    auto document = read(inBody("before\\page after\\par next\\par\\pagebb own\\par\\pard last"));
    EXPECT_EQ(paragraphs(*document), (QStringList{"before", "after", "next", "own", "last"}));
    EXPECT_EQ(blockWith(*document, "after").blockFormat().pageBreakPolicy(), QTextFormat::PageBreak_AlwaysBefore);
    EXPECT_EQ(blockWith(*document, "next").blockFormat().pageBreakPolicy(), QTextFormat::PageBreak_Auto);
    EXPECT_EQ(blockWith(*document, "own").blockFormat().pageBreakPolicy(), QTextFormat::PageBreak_AlwaysBefore);
    EXPECT_EQ(blockWith(*document, "last").blockFormat().pageBreakPolicy(), QTextFormat::PageBreak_Auto);
}

// A final \par closes the last paragraph without opening an empty one after it. A second \par does
// produce an empty paragraph. A backslash followed by a line end counts as a paragraph mark, which
// splits "a" and "b".
TEST(RtfReader, TheLastParagraphMarkOpensNoEmptyParagraph)
{
    const struct {
        const char *rtf;
        QStringList texts;
    } cases[] = {
        {"{\\rtf1 a\\par}", {"a"}},
        {"{\\rtf1 a}", {"a"}},
        {"{\\rtf1 a\\par\\par}", {"a", ""}},
        {"{\\rtf1 \\par}", {""}},
        {"{\\rtf1 a\\par b\\par\r\n}", {"a", "b"}},
        {"{\\rtf1 a\\\r\nb}", {"a", "b"}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(paragraphs(*read(c.rtf)), c.texts) << c.rtf;
}

TEST(RtfReader, ReadsListsOfTheListTableWithTheirLevels)
{
    // The fixture uses a list table with two levels: bullets at levels 1 and 2, and decimal
    // numbers with a lettered second level.
    auto document = read(fixture("reader-word-czech.rtf"));
    const struct {
        const char *text;
        QTextListFormat::Style style;
        int indent;
    } items[] = {
        {"Jablko", QTextListFormat::ListDisc, 1},
        {"Odrůda", QTextListFormat::ListCircle, 2},
        {"Hruška", QTextListFormat::ListDisc, 1},
        {"První", QTextListFormat::ListDecimal, 1},
        {"Podúbod", QTextListFormat::ListLowerAlpha, 2},
        {"Druhý", QTextListFormat::ListDecimal, 1},
    };
    // The list's indent is the level plus one, and the block itself carries no left margin.
    for (const auto &item : items) {
        const QTextBlock block = blockWith(*document, QString::fromUtf8(item.text));
        ASSERT_TRUE(block.textList()) << item.text;
        EXPECT_EQ(block.textList()->format().style(), item.style) << item.text;
        EXPECT_EQ(block.textList()->format().indent(), item.indent) << item.text;
        // the list, not the paragraph, indents an item
        EXPECT_FALSE(block.blockFormat().hasProperty(QTextFormat::BlockLeftMargin)) << item.text;
    }
    // an item after a deeper level goes on with the numbering of its own level
    const QTextBlock second = blockWith(*document, QStringLiteral("Druhý"));
    EXPECT_EQ(second.textList(), blockWith(*document, QStringLiteral("První")).textList());
    // itemNumber counts from 0, so 1 means "Druhý" is the second item of the list that "První"
    // started. The level-2 item in between belongs to another QTextList and does not interrupt the
    // count.
    EXPECT_EQ(second.textList()->itemNumber(second), 1);
    EXPECT_EQ(blockWith(*document, QStringLiteral("Hruška")).textList(),
              blockWith(*document, QStringLiteral("Jablko")).textList());
    // "\'02\'01)" numbers the second level "a)"
    EXPECT_EQ(blockWith(*document, QStringLiteral("Podúbod")).textList()->format().numberSuffix(), QStringLiteral(")"));
    EXPECT_FALSE(blockWith(*document, QStringLiteral("Konec")).textList());
}

TEST(RtfReader, ReadsOldStyleParagraphNumbering)
{
    // The fixture numbers paragraphs with the older per-paragraph words instead of a list table.
    auto document = read(fixture("reader-wordpad-czech.rtf"));
    const QTextBlock first = blockWith(*document, QStringLiteral("první odrážka"));
    const QTextBlock second = blockWith(*document, QStringLiteral("druhá odrážka"));
    ASSERT_TRUE(first.textList());
    // Both bullet paragraphs must join a single list, and the numbered paragraphs form a second
    // list of their own.
    EXPECT_EQ(first.textList(), second.textList());
    EXPECT_EQ(first.textList()->format().style(), QTextListFormat::ListDisc);

    const QTextBlock one = blockWith(*document, QStringLiteral("jedna"));
    const QTextBlock two = blockWith(*document, QStringLiteral("dvě"));
    ASSERT_TRUE(one.textList());
    EXPECT_NE(one.textList(), first.textList());
    EXPECT_EQ(one.textList(), two.textList());
    EXPECT_EQ(one.textList()->format().style(), QTextListFormat::ListDecimal);
    // itemText renders the number with its suffix, which gives "2." for the second numbered item.
    EXPECT_EQ(one.textList()->itemText(two), QStringLiteral("2."));
    EXPECT_FALSE(blockWith(*document, QStringLiteral("vpravo")).textList());
    // the rendered numbers of {\pntext} are not text
    EXPECT_EQ(first.text(), QStringLiteral("první odrážka"));
}

TEST(RtfReader, ReadsAWordPadDocument)
{
    // Checks the whole text and formats of the fixture in document order.
    auto document = read(fixture("reader-wordpad-czech.rtf"));
    EXPECT_EQ(paragraphs(*document),
              (QStringList{"Příliš žluťoučký kůň úpěl ďábelské ódy.",
                           "Tučně, kurzíva, podtržení, přeškrtnutí, červená, H2O, m2, větší", "první odrážka",
                           "druhá odrážka", "jedna", "dvě", "ĚŠČŘŽ na středu", "vpravo"}));
    const QTextCharFormat body = formatOf(*document, QStringLiteral("Příliš"));
    EXPECT_EQ(body.fontFamilies().toStringList(), QStringList{"Calibri"});
    EXPECT_DOUBLE_EQ(body.fontPointSize(), 11);
    const QTextBlockFormat paragraph = blockWith(*document, QStringLiteral("Příliš")).blockFormat();
    // The fixture's paragraphs carry 10 pt space after and 115 % line spacing.
    EXPECT_DOUBLE_EQ(paragraph.bottomMargin(), 10);
    EXPECT_DOUBLE_EQ(paragraph.lineHeight(), 115);
    EXPECT_EQ(formatOf(*document, QStringLiteral("Tučně")).fontWeight(), QFont::Bold);
    // ", kurz" starts just after "Tučně", which shows that the bold run ends exactly there.
    EXPECT_FALSE(formatOf(*document, QStringLiteral(", kurz")).hasProperty(QTextFormat::FontWeight));
    EXPECT_TRUE(formatOf(*document, QStringLiteral("kurzíva")).fontItalic());
    EXPECT_TRUE(formatOf(*document, QStringLiteral("podtržení")).fontUnderline());
    EXPECT_TRUE(formatOf(*document, QStringLiteral("přeškrtnutí")).fontStrikeOut());
    EXPECT_EQ(formatOf(*document, QStringLiteral("červená")).foreground().color(), QColor(Qt::red));
    // "2O" finds the subscript digit in "H2O", and "2, v" finds the superscript digit in "m2,
    // větší".
    EXPECT_EQ(formatOf(*document, QStringLiteral("2O")).verticalAlignment(), QTextCharFormat::AlignSubScript);
    EXPECT_EQ(formatOf(*document, QStringLiteral("2, v")).verticalAlignment(), QTextCharFormat::AlignSuperScript);
    EXPECT_DOUBLE_EQ(formatOf(*document, QStringLiteral("větší")).fontPointSize(), 16);
    EXPECT_EQ(blockWith(*document, QStringLiteral("ĚŠČŘŽ")).blockFormat().alignment(), Qt::AlignHCenter);
    EXPECT_EQ(blockWith(*document, QStringLiteral("vpravo")).blockFormat().alignment(), Qt::AlignRight);
}

TEST(RtfReader, ReadsAWordDocumentWithoutItsHeadersStylesAndHiddenParts)
{
    // Headers and style sheet names must not reach the text, only the body paragraphs.
    auto document = read(fixture("reader-word-czech.rtf"));
    EXPECT_EQ(paragraphs(*document),
              (QStringList{"Češtína v Unicode: ěščřžýáíéůú ĚŠČŘŽ", "Jablko", "Odrůda", "Hruška", "První", "Podúbod",
                           "Druhý", "Viz čítanka.", "Slovo", "Význam", "čtyři", "číslo", "za čtyřmi", "Konec."}));
    const QTextCharFormat bold = formatOf(*document, QStringLiteral("Češtína"));
    EXPECT_EQ(bold.fontWeight(), QFont::Bold);
    EXPECT_EQ(bold.fontFamilies().toStringList(), QStringList{"Calibri"});
    EXPECT_DOUBLE_EQ(bold.fontPointSize(), 11);
    EXPECT_FALSE(document->toPlainText().contains(QStringLiteral("Hlavička")));
    EXPECT_FALSE(document->toPlainText().contains(QStringLiteral("Normal")));
}

TEST(RtfReader, ReadsHyperlinkFieldsAsAnchors)
{
    auto document = read(fixture("reader-word-czech.rtf"));
    // The shown text of a hyperlink field becomes an anchor with the field's target, while the
    // text before and after it stays plain.
    const QTextCharFormat link = formatOf(*document, QStringLiteral("čítanka"));
    EXPECT_TRUE(link.isAnchor());
    EXPECT_EQ(link.anchorHref(), QStringLiteral("https://www.example.cz/učebnice"));
    EXPECT_TRUE(link.fontUnderline());
    EXPECT_FALSE(formatOf(*document, QStringLiteral("Viz")).isAnchor());
    EXPECT_FALSE(formatOf(*document, QStringLiteral(".")).isAnchor());

    // Tip switches are dropped from the target. \l turns the target into a fragment, as in
    // "#kapitola". Doubled backslashes in the instruction stand for one backslash: the C++ literal
    // gives RTF "\\\\", the RTF reading gives "\\", and the field's own quoting gives "\". Fields
    // other than hyperlinks keep their result text without an anchor, and a field without a result
    // adds no text.
    const struct {
        const char *rtf;
        QString text;
        QString href;
    } cases[] = {
        {"{\\field{\\*\\fldinst HYPERLINK \"http://a.cz/x y\" \\\\o \"tip\"}{\\fldrslt odkaz}}", "odkaz",
         "http://a.cz/x y"},
        {"{\\field{\\*\\fldinst {HYPERLINK }{\\\\l \"kapitola\"}}{\\fldrslt odkaz}}", "odkaz", "#kapitola"},
        {"{\\field{\\*\\fldinst HYPERLINK \"C:\\\\\\\\Dokumenty\\\\\\\\a.doc\"}{\\fldrslt odkaz}}", "odkaz",
         "C:\\Dokumenty\\a.doc"},
        {"{\\field{\\*\\fldinst PAGE}{\\fldrslt 7}}", "7", ""},
        // the result in the ignorable form, as AbiWord writes it
        {"{\\field{\\*\\fldinst{HYPERLINK \"https://www.skola.cz/\"}}{\\*\\fldrslt{\\ul web}}}", "web",
         "https://www.skola.cz/"},
        {"{\\field{\\*\\fldinst HYPERLINK \"http://a.cz\"}}", "", ""},
    };
    for (const auto &c : cases) {
        auto linked = read(inBody(c.rtf));
        EXPECT_EQ(linked->toPlainText(), c.text) << c.rtf;
        // An empty result has no text to look up with formatOf.
        if (c.text.isEmpty())
            continue;
        const QTextCharFormat format = formatOf(*linked, c.text);
        EXPECT_EQ(format.isAnchor(), !c.href.isEmpty()) << c.rtf;
        EXPECT_EQ(format.anchorHref(), c.href) << c.rtf;
    }
}

TEST(RtfReader, ReadsTablesCellByCell)
{
    // The fixture has a 2×2 table with a shaded header cell and a cell holding two paragraphs.
    auto document = read(fixture("reader-word-czech.rtf"));
    QTextTable *table = firstTable(*document);
    ASSERT_TRUE(table);
    ASSERT_EQ(table->rows(), 2);
    ASSERT_EQ(table->columns(), 2);
    EXPECT_EQ(cellText(table, 0, 0), QStringLiteral("Slovo"));
    EXPECT_EQ(cellText(table, 0, 1), QStringLiteral("Význam"));
    EXPECT_EQ(cellText(table, 1, 0), QStringLiteral("čtyři"));
    EXPECT_EQ(cellText(table, 1, 1), QStringLiteral("číslo\nza čtyřmi"));
    EXPECT_EQ(table->cellAt(0, 0).format().background().color(), QColor(217, 217, 217));
    EXPECT_FALSE(table->cellAt(0, 1).format().hasProperty(QTextFormat::BackgroundBrush));
    EXPECT_EQ(formatOf(*document, QStringLiteral("Slovo")).fontWeight(), QFont::Bold);

    // Column widths are fixed lengths taken from the \cellx edges. The second column spans from
    // edge 4423 to edge 8954 twips, which is 4531/20 = 226.55 pt.
    const QTextTableFormat format = table->format();
    EXPECT_GT(format.border(), 0);
    EXPECT_DOUBLE_EQ(format.cellSpacing(), 0);
    ASSERT_EQ(format.columnWidthConstraints().size(), 2);
    EXPECT_EQ(format.columnWidthConstraints()[1], QTextLength(QTextLength::FixedLength, (8954 - 4423) / 20.0));

    // the paragraph before the table is the one with text, the one after it holds what follows
    QTextCursor before(table->firstCursorPosition());
    before.movePosition(QTextCursor::PreviousBlock);
    EXPECT_EQ(before.block().text(), QStringLiteral("Viz čítanka."));
    QTextCursor after(table->lastCursorPosition());
    after.movePosition(QTextCursor::NextBlock);
    EXPECT_EQ(after.block().text(), QStringLiteral("Konec."));
}

TEST(RtfReader, TablesOfOtherShapes)
{
    const struct {
        const char *body;
        int rows;
        int columns;
        QStringList cells; // row by row
        QStringList paragraphs;
    } cases[] = {
        // a table first in the text keeps the one paragraph Qt needs before a table
        {"\\trowd\\cellx1000\\cellx2000\\intbl a\\cell b\\cell\\row\\pard after\\par", 1, 2, {"a", "b"},
         {"", "a", "b", "after"}},
        // rows of different widths: the table takes the widest
        {"x\\par\\trowd\\cellx1000\\intbl a\\cell\\row\\trowd\\cellx1000\\cellx2000\\cellx3000\\intbl b\\cell c\\cell "
         "d\\cell\\row\\pard y",
         2, 3, {"a", "", "", "b", "c", "d"}, {"x", "a", "", "", "b", "c", "d", "y"}},
        // nested tables are flattened into paragraphs of the outer cell
        {"\\trowd\\cellx4000\\intbl outer\\par\\itap2 n1\\nestcell n2\\nestcell{\\*\\nesttableprops\\trowd\\cellx1000"
         "\\cellx2000\\nestrow}\\itap1 \\cell\\row",
         1, 1, {"outer\nn1\nn2\n"}, {"", "outer", "n1", "n2", "", ""}},
        // two tables apart
        {"\\trowd\\cellx1000\\intbl a\\cell\\row\\pard between\\par\\trowd\\cellx1000\\intbl b\\cell\\row\\pard end",
         1, 1, {"a"}, {"", "a", "between", "b", "end"}},
    };
    // The cells are compared row by row. None of these cases merges cells, so each position is a
    // cell of its own.
    for (const auto &c : cases) {
        auto document = read(inBody(c.body));
        QTextTable *table = firstTable(*document);
        ASSERT_TRUE(table) << c.body;
        EXPECT_EQ(table->rows(), c.rows) << c.body;
        EXPECT_EQ(table->columns(), c.columns) << c.body;
        QStringList cells;
        for (int row = 0; row < table->rows(); ++row)
            for (int column = 0; column < table->columns(); ++column)
                cells.append(cellText(table, row, column));
        EXPECT_EQ(cells, c.cells) << c.body;
        EXPECT_EQ(paragraphs(*document), c.paragraphs) << c.body;
    }
}

TEST(RtfReader, MergesCellsAcrossAndDown)
{
    // \clmgf and \clmrg merge the first two cells of row 0 across. The empty \cell that follows
    // belongs to the merged-away cell, so "b" lands in column 2. \clvmgf and \clvmrg merge column
    // 0 of rows 1 and 2 down, and the empty \cell of row 2 belongs to the covered cell.
    auto document = read(inBody("\\trowd\\clmgf\\cellx1000\\clmrg\\cellx2000\\cellx3000\\intbl a\\cell\\cell b\\cell\\row"
                                "\\trowd\\clvmgf\\cellx1000\\cellx2000\\cellx3000\\intbl c\\cell d\\cell e\\cell\\row"
                                "\\trowd\\clvmrg\\cellx1000\\cellx2000\\cellx3000\\intbl\\cell f\\cell g\\cell\\row"
                                "\\pard end"));
    QTextTable *table = firstTable(*document);
    ASSERT_TRUE(table);
    ASSERT_EQ(table->rows(), 3);
    ASSERT_EQ(table->columns(), 3);
    EXPECT_EQ(table->cellAt(0, 0).columnSpan(), 2);
    EXPECT_EQ(cellText(table, 0, 0), QStringLiteral("a"));
    EXPECT_EQ(cellText(table, 0, 2), QStringLiteral("b"));
    EXPECT_EQ(table->cellAt(1, 0).rowSpan(), 2);
    EXPECT_EQ(cellText(table, 1, 0), QStringLiteral("c"));
    EXPECT_EQ(cellText(table, 2, 1), QStringLiteral("f"));
    EXPECT_EQ(cellText(table, 2, 2), QStringLiteral("g"));
}

TEST(RtfReader, AVeryLongTableGoesOnInFurtherTablesWithEveryRow)
{
    // 1200 rows under one \trowd, with no new row definition between them.
    QByteArray rows;
    for (int row = 0; row < 1200; ++row)
        rows += "\\intbl r" + QByteArray::number(row) + "\\cell\\row";
    auto document = read(inBody("\\trowd\\cellx1000" + rows + "\\pard end"));
    int total = 0;
    QStringList texts;
    // Every child frame of the root must be a table. Summing their rows in order shows that no row
    // is lost or repeated across the split tables, and that the first and last rows keep their
    // order.
    for (QTextFrame *frame : document->rootFrame()->childFrames()) {
        auto *table = qobject_cast<QTextTable *>(frame);
        ASSERT_TRUE(table);
        for (int row = 0; row < table->rows(); ++row)
            texts.append(cellText(table, row, 0));
        total += table->rows();
    }
    EXPECT_EQ(total, 1200);
    EXPECT_EQ(texts.first(), QStringLiteral("r0"));
    EXPECT_EQ(texts.last(), QStringLiteral("r1199"));
    EXPECT_EQ(paragraphs(*document).last(), QStringLiteral("end"));
}

TEST(RtfReader, ReadsALibreOfficeDocument)
{
    // The fixture is an RTF file saved by LibreOffice.
    auto document = read(fixture("reader-libreoffice-czech.rtf"));
    EXPECT_EQ(paragraphs(*document),
              (QStringList{"Nadpis článku", "Odstavec v kódové stránce písma: ěščřž a tučně a modrá, zvýrazněné.",
                           "Jméno\tBody", "A1", "B1 ř", "A2", "B2", "skola@example.cz – konec"}));
    EXPECT_EQ(formatOf(*document, QStringLiteral("Nadpis")).fontFamilies().toStringList(),
              QStringList{"Liberation Sans"});
    EXPECT_DOUBLE_EQ(formatOf(*document, QStringLiteral("Nadpis")).fontPointSize(), 14);
    const QTextBlockFormat justified = blockWith(*document, QStringLiteral("Odstavec")).blockFormat();
    EXPECT_EQ(justified.alignment(), Qt::AlignJustify);
    // 28.35 pt is 567 twips divided by 20.
    EXPECT_DOUBLE_EQ(justified.leftMargin(), 28.35);
    EXPECT_EQ(formatOf(*document, QStringLiteral("modrá")).foreground().color(), QColor(0, 0, 128));
    EXPECT_EQ(formatOf(*document, QStringLiteral("zvýrazněné")).background().color(), QColor(255, 255, 0));
    EXPECT_EQ(blockWith(*document, QStringLiteral("Jméno")).blockFormat().tabPositions().size(), 2);
    EXPECT_EQ(blockWith(*document, QStringLiteral("B1")).blockFormat().alignment(), Qt::AlignHCenter);
    QTextTable *table = firstTable(*document);
    ASSERT_TRUE(table);
    EXPECT_EQ(table->rows(), 2);
    // A plain e-mail address in a link field becomes a mailto anchor, while the text after the
    // dash is not linked.
    const QTextCharFormat mail = formatOf(*document, QStringLiteral("skola@"));
    EXPECT_EQ(mail.anchorHref(), QStringLiteral("mailto:skola@example.cz"));
    EXPECT_FALSE(formatOf(*document, QStringLiteral("konec")).isAnchor());
}

TEST(RtfReader, RecognisesPicturesByTheirBytesNotByTheirTag)
{
    const QImage image = sampleImage();
    const QByteArray png = encoded(image, "PNG");
    const QByteArray jpeg = encoded(image, "JPEG");
    const QByteArray bmp = encoded(image, "BMP");
    // A BMP file starts with a 14-byte file header. Without it, the rest is a device-independent
    // bitmap.
    const QByteArray dib = bmp.mid(14); // a BMP file without its file header
    const struct {
        QByteArray picture;
        bool decoded; // a QImage of the picture's pixels; otherwise the placeholder
        // PictureData is present only when kind is set. The tests then compare it with the exact
        // PNG or JPEG bytes.
        QString kind; // of the bytes kept as they came; none for pictures written back from their image
    } cases[] = {
        {"\\pngblip" + hexLines(png), true, "png"},
        {"\\jpegblip" + hexLines(jpeg), true, "jpeg"},
        {"\\dibitmap0" + hexLines(dib), true, ""},
        {"\\pngblip" + hexLines(bmp), true, ""},       // a BMP file under the PNG tag, as the old system stored them
        {"\\emfblip" + hexLines(jpeg), true, "jpeg"},  // a wrong tag does not hide a JPEG
        {"\\jpegblip\\bin" + QByteArray::number(png.size()) + " " + png, true, "png"},
        {"\\wmetafile8" + hexLines(windowsMetafile()), false, "wmf"},
        {"\\pngblip" + hexLines(windowsMetafile()), false, "wmf"},
        {"\\emfblip" + hexLines(enhancedMetafile()), false, "emf"},
        {"\\macpict" + hexLines(QByteArray(40, '\x11')), false, "pict"},
    };
    for (const auto &c : cases) {
        // \picw6\pich4 matches the sample image's 6×4 pixels.
        const QByteArray rtf = inBody("a{\\pict\\picw6\\pich4" + c.picture + "}b");
        auto document = read(rtf);
        // The picture takes one U+FFFC object replacement character between "a" and "b".
        EXPECT_EQ(document->toPlainText(), QStringLiteral("a\uFFFCb"));
        const auto found = images(*document);
        ASSERT_EQ(found.size(), 1u) << c.picture.left(40).toStdString();
        const QTextImageFormat &format = found[0];
        // Every picture, decoded or shown as a placeholder, gets the class TkoWPImage.
        EXPECT_EQ(format.stringProperty(koRichText::ObjectClass), QStringLiteral("TkoWPImage"));
        const QImage shown = resourceImage(*document, format);
        ASSERT_FALSE(shown.isNull());
        if (c.decoded) {
            EXPECT_EQ(shown.size(), image.size());
            // A green value above 100 at (0,0) accepts the small colour changes of JPEG while
            // rejecting a placeholder or a wrong decoding.
            EXPECT_GT(shown.pixelColor(0, 0).green(), 100) << c.picture.left(40).toStdString();
        }
        EXPECT_EQ(format.stringProperty(koRichText::PictureKind), c.kind) << c.picture.left(40).toStdString();
        EXPECT_EQ(format.hasProperty(koRichText::PictureData), !c.kind.isEmpty());
        if (c.kind == QLatin1String("png")) {
            EXPECT_EQ(format.property(koRichText::PictureData).toByteArray(), png);
        }
        if (c.kind == QLatin1String("jpeg")) {
            EXPECT_EQ(format.property(koRichText::PictureData).toByteArray(), jpeg);
        }
    }
}

TEST(RtfReader, ReadsWindowsDeviceBitmapsOfTrueColour)
{
    // two rows of two blue-green-red pixels, each row padded to 8 bytes
    auto document = read(inBody("{\\pict\\wbitmap0\\picw2\\pich2\\picbpp24\\picwbpl8 0000ff00ff000000 ff0000ffffff0000}"));
    const auto found = images(*document);
    ASSERT_EQ(found.size(), 1u);
    const QImage image = resourceImage(*document, found[0]);
    ASSERT_EQ(image.size(), QSize(2, 2));
    EXPECT_EQ(image.pixelColor(0, 0), QColor(Qt::red));
    EXPECT_EQ(image.pixelColor(1, 0), QColor(Qt::green));
    EXPECT_EQ(image.pixelColor(0, 1), QColor(Qt::blue));
    EXPECT_EQ(image.pixelColor(1, 1), QColor(Qt::white));
}

TEST(RtfReader, KeepsMetafileBytesUnchanged)
{
    const QByteArray wmf = windowsMetafile();
    // The goal size of 1440×720 twips gives the shown size of 72×36 pt. \picw and \pich are in the
    // metafile's own units and do not set the size here.
    auto document = read(inBody("{\\pict\\wmetafile8\\picw2540\\pich1270\\picwgoal1440\\pichgoal720" + hexLines(wmf) + "}"));
    const auto found = images(*document);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].property(koRichText::PictureData).toByteArray(), wmf);
    EXPECT_EQ(found[0].intProperty(koRichText::GoalWidthTwips), 1440);
    EXPECT_EQ(found[0].intProperty(koRichText::GoalHeightTwips), 720);
    EXPECT_DOUBLE_EQ(found[0].width(), 72);
    EXPECT_DOUBLE_EQ(found[0].height(), 36);
}

TEST(RtfReader, SizesPicturesInPoints)
{
    const QByteArray png = hexLines(encoded(sampleImage(), "PNG"));
    const struct {
        const char *size;
        double width;
        double height;
    } cases[] = {
        {"\\picwgoal2000\\pichgoal1000", 100, 50},
        {"\\picwgoal2000\\pichgoal1000\\picscalex50\\picscaley200", 50, 100},
        {"\\picw6\\pich4", 4.5, 3},      // pixels at 96 per inch
        {"", 4.5, 3},                    // the picture's own size
        {"\\picwgoal99999999\\pichgoal20", 1584, 1}, // absurd sizes are cut to 22 inches
    };
    for (const auto &c : cases) {
        auto document = read(inBody(QByteArray("{\\pict\\pngblip") + c.size + png + "}"));
        const auto found = images(*document);
        ASSERT_EQ(found.size(), 1u) << c.size;
        EXPECT_DOUBLE_EQ(found[0].width(), c.width) << c.size;
        EXPECT_DOUBLE_EQ(found[0].height(), c.height) << c.size;
    }
}

TEST(RtfReader, ReadsOnePictureOfAShapeAndItsAlternative)
{
    const QByteArray png = hexLines(encoded(sampleImage(), "PNG"));
    // The \shppict picture is the one read. The \nonshppict alternative holds the same drawing for
    // older readers and must not add a second picture.
    auto document = read(inBody("{\\*\\shppict{\\pict{\\*\\picprop{\\sp{\\sn x}{\\sv 1}}}\\pngblip" + png
                                + "}}{\\nonshppict{\\pict\\wmetafile8" + hexLines(windowsMetafile()) + "}}"));
    const auto found = images(*document);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].stringProperty(koRichText::PictureKind), QStringLiteral("png"));
}

TEST(RtfReader, ShowsUndecodablePicturesAsAPlaceholder)
{
    // Data too short to decode, data that is not hex, a bitmap with far fewer bytes than its size
    // needs, and no data at all. Each one still gives one image format and a non-null placeholder
    // image.
    for (const QByteArray &picture : {QByteArray("\\pngblip 89504e470d0a1a0a0000"), QByteArray("\\jpegblip zz"),
                                      QByteArray("\\wbitmap0\\picw100\\pich100\\picbpp8\\picwbpl100 00ff"),
                                      QByteArray("\\pngblip")}) {
        auto document = read(inBody("{\\pict" + picture + "}"));
        const auto found = images(*document);
        ASSERT_EQ(found.size(), 1u) << picture.toStdString();
        EXPECT_FALSE(resourceImage(*document, found[0]).isNull());
    }
}

TEST(RtfReader, ReadsOleObjectsWithTheirDataByteForByte)
{
    QByteArray data;
    // 300 bytes from i*7 truncated to char, which covers values that wrap and repeat.
    for (int i = 0; i < 300; ++i)
        data.append(char(i * 7));
    const QByteArray wmf = windowsMetafile();
    // The object's hex data stays OLE data and its \result picture stays picture data, both byte
    // for byte. \objw1440 gives a width of 72 pt.
    const QByteArray rtf = inBody("Vzorec: {\\object\\objemb\\objw1440\\objh720{\\*\\objclass Equation.3}{\\*\\objdata"
                                  + hexLines(data) + "}{\\result{\\pict\\wmetafile8\\picwgoal1440\\pichgoal720"
                                  + hexLines(wmf) + "}}} konec");
    auto document = read(rtf);
    EXPECT_EQ(document->toPlainText(), QStringLiteral("Vzorec: \uFFFC konec"));
    const auto found = images(*document);
    ASSERT_EQ(found.size(), 1u);
    const QTextImageFormat &format = found[0];
    // OLE objects get the class TkoOleImage instead of TkoWPImage.
    EXPECT_EQ(format.stringProperty(koRichText::ObjectClass), QStringLiteral("TkoOleImage"));
    EXPECT_EQ(format.stringProperty(koRichText::OleClassName), QStringLiteral("Equation.3"));
    EXPECT_EQ(format.property(koRichText::OleData).toByteArray(), data);
    EXPECT_EQ(format.property(koRichText::PictureData).toByteArray(), wmf);
    EXPECT_EQ(format.stringProperty(koRichText::PictureKind), QStringLiteral("wmf"));
    EXPECT_DOUBLE_EQ(format.width(), 72);
    EXPECT_FALSE(resourceImage(*document, format).isNull());

    // data in \bin form, a PNG result, and an object with no result at all
    const QByteArray png = encoded(sampleImage(), "PNG");
    // The first object carries its data in \bin form with a PNG result, which is decoded. The
    // second has no result: its width, 400 twips, is 20 pt, and it is shown as a placeholder.
    auto binary = read(inBody("{\\object{\\*\\objclass Paint.Picture}{\\*\\objdata\\bin"
                              + QByteArray::number(data.size()) + " " + data + "}{\\result{\\pict\\pngblip"
                              + hexLines(png) + "}}}{\\object\\objw400\\objh200{\\*\\objclass Word.Document.8}"
                              "{\\*\\objdata 0102}}"));
    const auto objects = images(*binary);
    ASSERT_EQ(objects.size(), 2u);
    EXPECT_EQ(objects[0].property(koRichText::OleData).toByteArray(), data);
    EXPECT_EQ(resourceImage(*binary, objects[0]).size(), sampleImage().size());
    EXPECT_EQ(objects[0].property(koRichText::PictureData).toByteArray(), png);
    EXPECT_EQ(objects[0].stringProperty(koRichText::PictureKind), QStringLiteral("png"));
    EXPECT_EQ(objects[1].stringProperty(koRichText::OleClassName), QStringLiteral("Word.Document.8"));
    EXPECT_EQ(objects[1].property(koRichText::OleData).toByteArray(), QByteArray("\x01\x02"));
    EXPECT_DOUBLE_EQ(objects[1].width(), 20);
    EXPECT_FALSE(resourceImage(*binary, objects[1]).isNull());

    // a broken object, turned into a picture group half way, does not swallow the object after it
    auto broken = read(inBody("{\\object{\\*\\objdata 01}\\pict 00}{\\object{\\*\\objclass B}{\\*\\objdata 02}}"));
    const auto after = images(*broken);
    ASSERT_EQ(after.size(), 2u);
    EXPECT_EQ(after[0].stringProperty(koRichText::ObjectClass), QStringLiteral("TkoWPImage"));
    EXPECT_EQ(after[1].stringProperty(koRichText::OleClassName), QStringLiteral("B"));
}

TEST(RtfReader, KeepsTheShownTextOfAFieldAroundIt)
{
    // The field's result in the ignorable \*\fldrslt form becomes anchored text. The text around
    // the field stays unlinked.
    auto document = read(inBody("Odkaz na {\\field{\\*\\fldinst HYPERLINK \"https://www.skola.cz/\"}"
                                "{\\*\\fldrslt \\'9akoln\\'ed web}} konec"));
    EXPECT_EQ(document->toPlainText(), QStringLiteral("Odkaz na školní web konec"));
    EXPECT_EQ(formatOf(*document, QStringLiteral("školní")).anchorHref(), QStringLiteral("https://www.skola.cz/"));
    EXPECT_FALSE(formatOf(*document, QStringLiteral(" konec")).isAnchor());
}

TEST(RtfReader, AButtonFieldWithoutItsResultShowsTheTextOfItsInstruction)
{
    // For MACROBUTTON, the text after the macro's name is shown only when the field has no result
    // text. The keyword is matched regardless of case but only as a whole word. Hidden text shows
    // nothing.
    const struct {
        const char *field;
        const char *shown;
    } cases[] = {
        {"{\\field{\\*\\fldinst MACROBUTTON NoMacro [Klepn\\'ecte a pi\\'9ate]}{\\fldrslt }}", "[Klepněte a pište]"},
        {"{\\field{\\*\\fldinst {MACROBUTTON  AcceptAllChangesShown  Jm\\'e9no \\'9e\\'e1ka}}}", "Jméno žáka"},
        {"{\\field{\\*\\fldinst macrobutton NoMacro Text}{\\fldrslt}}", "Text"},
        // A result saved with the field is shown as it stands, once.
        {"{\\field{\\*\\fldinst MACROBUTTON NoMacro [Jm\\'e9no]}{\\fldrslt Nov\\'e1k}}", "Novák"},
        // Nothing to show: no text after the macro's name, another field, a word that only begins the same.
        {"{\\field{\\*\\fldinst MACROBUTTON NoMacro}{\\fldrslt }}", ""},
        {"{\\field{\\*\\fldinst PAGE \\\\* MERGEFORMAT}{\\fldrslt }}", ""},
        {"{\\field{\\*\\fldinst MACROBUTTONS NoMacro Text}{\\fldrslt }}", ""},
        {"{\\v{\\field{\\*\\fldinst MACROBUTTON NoMacro Skryto}{\\fldrslt }}}", ""},
    };
    for (const auto &c : cases) {
        auto document = read(inBody(QByteArray("A ") + c.field + " B"));
        EXPECT_EQ(document->toPlainText(), QStringLiteral("A %1 B").arg(QString::fromUtf8(c.shown))) << c.field;
    }
}

TEST(RtfReader, OnlyTheLastSemicolonEndsAFontName)
{
    // Only the last semicolon ends a name, and spaces before it or after it are trimmed. A name
    // without a semicolon is taken whole. Groups such as panose and the alternative name are
    // skipped. In the old form, a new \f ends the previous entry.
    const struct {
        const char *table;
        const char *family;
    } cases[] = {
        {"{\\fonttbl{\\f0\\fnil Foo;Bar;}}", "Foo;Bar"},
        {"{\\fonttbl{\\f0\\fnil A;B;C ;  }}", "A;B;C"},
        {"{\\fonttbl{\\f0\\fnil Arial}}", "Arial"},
        {"{\\fonttbl{\\f0\\fswiss{\\*\\panose 020b0604020202020204}Liberation Sans{\\*\\falt Arial};}}",
         "Liberation Sans"},
        // the old form: one group for all fonts, each ended by the next \f
        {"{\\fonttbl\\f1\\fswiss Arial;\\f0\\froman Times New Roman;}", "Times New Roman"},
    };
    for (const auto &c : cases) {
        // The document uses font 0, so each case checks the name of the entry numbered 0.
        auto document = read(QByteArray("{\\rtf1\\ansi\\deff0") + c.table + "\\f0 x}");
        EXPECT_EQ(formatOf(*document, QStringLiteral("x")).fontFamilies().toStringList(),
                  QStringList{QString::fromLatin1(c.family)}) << c.table;
    }
}

TEST(RtfReader, ReadsThePictureOfADrawingShapeInLine)
{
    const QImage image = sampleImage();
    const QByteArray png = encoded(image, "PNG");
    // Both goals are divided by 20: 900 twips is the 45 pt width each case expects, and 600 twips
    // is 30 pt.
    const QByteArray pict = "{\\pict\\pngblip\\picw6\\pich4\\picwgoal900\\pichgoal600" + hexLines(png) + "}";
    // The shape's pib property carries the picture. When it does, the shape's \shprslt is not
    // read, so each case has one picture per shape.
    const QByteArray inst = "{\\*\\shpinst\\shpleft0\\shptop0\\shpright900\\shpbottom600\\shpwr2"
                            "{\\sp{\\sn shapeType}{\\sv 75}}{\\sp{\\sn pib}{\\sv " + pict + "}}}";
    const struct {
        const char *what;
        QByteArray body;
        QString text;
        int pictures;
    } cases[] = {
        {"picture in the shape, a drawing object as its result",
         "p\\'f8ed {\\shp" + inst + "{\\shprslt{\\*\\do\\dobxcolumn\\dptxbx{\\dptxbxtext x}}}} za", "před \uFFFC za", 1},
        {"the same picture as the result for older readers", "a{\\shp" + inst + "{\\shprslt " + pict + "}}b",
         "a\uFFFCb", 1},
        {"no picture in the shape: its result is read", "a{\\shp{\\*\\shpinst{\\sp{\\sn shapeType}{\\sv 1}}}"
         "{\\shprslt " + pict + " r\\'e1me\\'e8ek}}b", "a\uFFFC rámečekb", 1},
        {"a text box: the text of its result, once", "a{\\shp{\\*\\shpinst{\\shptxt Text}}{\\shprslt{Text}}}b",
         "aTextb", 0},
        {"a group of two shapes", "{\\shpgrp{\\*\\shpinst{\\shp" + inst + "}{\\shp" + inst + "}}"
         "{\\shprslt " + pict + "}}", "\uFFFC\uFFFC", 2},
    };
    for (const auto &c : cases) {
        auto document = read(inBody(c.body));
        EXPECT_EQ(document->toPlainText(), c.text) << c.what;
        const auto found = images(*document);
        ASSERT_EQ(int(found.size()), c.pictures) << c.what;
        for (const QTextImageFormat &format : found) {
            EXPECT_EQ(resourceImage(*document, format).size(), image.size()) << c.what;
            EXPECT_EQ(format.property(koRichText::PictureData).toByteArray(), png) << c.what;
            EXPECT_DOUBLE_EQ(format.width(), 45) << c.what;
        }
    }
}

// Joining a QTextList costs Qt time growing with the list; the reader keeps every list short enough.
TEST(RtfReader, AVeryLongListGoesOnInFurtherListsOfTheSameFormat)
{
    QByteArray items;
    // 2500 items all under ls1. The reader is expected to split them into lists of 1000, 1000 and
    // 500 items that share one format.
    for (int item = 0; item < 2500; ++item)
        items += "\\pard\\ls1 polo\\'9eka " + QByteArray::number(item) + "\\par ";
    // \levelnfc23 is a bullet level and is read as ListDisc.
    auto document = read("{\\rtf1\\ansi{\\*\\listtable{\\list{\\listlevel\\levelnfc23{\\leveltext\\'01\\'95;}}\\listid7}}"
                         "{\\*\\listoverridetable{\\listoverride\\listid7\\ls1}}" + items + "\\pard konec}");
    std::vector<QTextList *> lists;
    int listed = 0;
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        QTextList *list = block.textList();
        if (!list)
            continue;
        ++listed;
        EXPECT_EQ(list->format().style(), QTextListFormat::ListDisc);
        // Counts a list only when it differs from the previous block's list, so the vector ends up
        // holding each run of items once.
        if (lists.empty() || lists.back() != list)
            lists.push_back(list);
    }
    EXPECT_EQ(listed, 2500);
    ASSERT_EQ(lists.size(), 3u);
    EXPECT_EQ(lists[0]->count(), 1000);
    EXPECT_EQ(lists[2]->count(), 500);
    EXPECT_EQ(paragraphs(*document).last(), QStringLiteral("konec"));
}

namespace {

// Every cell of a table as "text@row,column+rows x columns", row by row, each cell once.
QStringList cellLayout(QTextTable *aTable)
{
    // Positions covered by a span return the spanning cell, whose row or column differs, so each
    // cell is listed once at its top-left position. For example, "AB@1,0+1x2" is the cell at row
    // 1, column 0, one row high and two columns wide.
    QStringList cells;
    for (int row = 0; row < aTable->rows(); ++row) {
        for (int column = 0; column < aTable->columns(); ++column) {
            const QTextTableCell cell = aTable->cellAt(row, column);
            if (cell.row() != row || cell.column() != column)
                continue;
            cells.append(QStringLiteral("%1@%2,%3+%4x%5")
                             .arg(cellText(aTable, row, column))
                             .arg(row)
                             .arg(column)
                             .arg(cell.rowSpan())
                             .arg(cell.columnSpan()));
        }
    }
    return cells;
}

QList<double> columnWidths(QTextTable *aTable)
{
    QList<double> widths;
    // rawValue is each column's width in points, as the reader sets it.
    for (const QTextLength &length : aTable->format().columnWidthConstraints())
        widths.append(length.rawValue());
    return widths;
}

} // namespace

// Word processors that merge cells across by giving rows edges of their own: the table's columns are the
// edges of all its rows.
TEST(RtfReader, PlacesCellsOnTheGridOfAllRowsEdges)
{
    // The columns are the union of all rows' \cellx edges. Edges 2000, 4000 and 6000 give three
    // columns of 2000 twips = 100 pt, and a cell from 0 to 4000 spans two of them. In the "merge
    // words and edges" case, edges 1000, 2000, 4000 and 6000 give widths of 50, 50, 100 and 100.
    // In the last case, 4 twips is 0.2 pt and 20 − 4 = 16 twips is 0.8 pt, while cells with no
    // \cellx of their own get columns of width 0.
    const struct {
        const char *what;
        QByteArray rows;
        QStringList cells;
        QList<double> widths;
    } cases[] = {
        {"a wide cell in the second row",
         "\\trowd\\cellx2000\\cellx4000\\cellx6000\\intbl A1\\cell B1\\cell C1\\cell\\row"
         "\\trowd\\cellx4000\\cellx6000\\intbl AB\\cell C2\\cell\\row",
         {"A1@0,0+1x1", "B1@0,1+1x1", "C1@0,2+1x1", "AB@1,0+1x2", "C2@1,2+1x1"}, {100, 100, 100}},
        {"a wide cell in the first row: later edges split the columns read so far",
         "\\trowd\\cellx4000\\cellx6000\\intbl AB\\cell C1\\cell\\row"
         "\\trowd\\cellx2000\\cellx4000\\cellx6000\\intbl A2\\cell B2\\cell C2\\cell\\row",
         {"AB@0,0+1x2", "C1@0,2+1x1", "A2@1,0+1x1", "B2@1,1+1x1", "C2@1,2+1x1"}, {100, 100, 100}},
        {"a vertical merge beside a wide cell",
         "\\trowd\\clvmgf\\cellx2000\\cellx6000\\intbl V\\cell W\\cell\\row"
         "\\trowd\\clvmrg\\cellx2000\\cellx4000\\cellx6000\\intbl\\cell B2\\cell C2\\cell\\row"
         "\\trowd\\cellx2000\\cellx6000\\intbl A3\\cell W3\\cell\\row",
         {"V@0,0+2x1", "W@0,1+1x2", "B2@1,1+1x1", "C2@1,2+1x1", "A3@2,0+1x1", "W3@2,1+1x2"}, {100, 100, 100}},
        {"a split under a vertical merge widens the merged cell",
         "\\trowd\\clvmgf\\cellx4000\\cellx6000\\intbl V\\cell C1\\cell\\row"
         "\\trowd\\clvmrg\\cellx4000\\cellx6000\\intbl\\cell C2\\cell\\row"
         "\\trowd\\cellx2000\\cellx4000\\cellx6000\\intbl A3\\cell B3\\cell C3\\cell\\row",
         {"V@0,0+2x2", "C1@0,2+1x1", "C2@1,2+1x1", "A3@2,0+1x1", "B3@2,1+1x1", "C3@2,2+1x1"}, {100, 100, 100}},
        {"edges a few twips apart are one",
         "\\trowd\\cellx2000\\cellx4000\\intbl a\\cell b\\cell\\row\\trowd\\cellx2004\\cellx3998\\intbl c\\cell d\\cell\\row",
         {"a@0,0+1x1", "b@0,1+1x1", "c@1,0+1x1", "d@1,1+1x1"}, {100, 100}},
        {"merge words and edges together",
         "\\trowd\\clmgf\\cellx2000\\clmrg\\cellx4000\\cellx6000\\intbl AB\\cell\\cell C\\cell\\row"
         "\\trowd\\cellx1000\\cellx6000\\intbl x\\cell yz\\cell\\row",
         {"AB@0,0+1x3", "C@0,3+1x1", "x@1,0+1x1", "yz@1,1+1x3"}, {50, 50, 100, 100}},
        {"cells beyond the definitions, then a row with a new edge",
         "\\trowd\\cellx4\\intbl V\\cell\\cell B\\cell g\\cell\\row"
         "\\trowd\\cellx20\\intbl a\\cell\\cell b\\cell c\\cell d\\cell\\row",
         {"V@0,0+1x1", "@0,1+1x1", "B@0,2+1x1", "g@0,3+1x1", "@0,4+1x1", "@0,5+1x1", "a@1,0+1x2", "@1,2+1x1",
          "b@1,3+1x1", "c@1,4+1x1", "d@1,5+1x1"},
         {0.2, 0.8, 0, 0, 0, 0}},
    };
    for (const auto &c : cases) {
        auto document = read(inBody(c.rows + "\\pard konec"));
        QTextTable *table = firstTable(*document);
        ASSERT_TRUE(table) << c.what;
        EXPECT_EQ(cellLayout(table), c.cells) << c.what;
        EXPECT_EQ(columnWidths(table), c.widths) << c.what;
        // one width per column: Qt writes past the end of a shorter list when it adds a column
        EXPECT_EQ(table->format().columnWidthConstraints().size(), table->columns()) << c.what;
        EXPECT_EQ(paragraphs(*document).last(), QStringLiteral("konec")) << c.what;
    }
}

// AbiWord's colour table has no automatic colour first: its entry 0 is black, which is nobody's background.
TEST(RtfReader, TextWithoutAColourWordHasNoColourWhateverTheTableStartsWith)
{
    // Entry 0 is black and entry 2 is (200,0,0). Index 0 gives no background for \highlight0 and
    // \cb0, but \cf0 still sets black text. Text without any colour word gets neither brush.
    auto document = read("{\\rtf1\\ansi{\\colortbl\\red0\\green0\\blue0;\\red255\\green255\\blue255;\\red200\\green0\\blue0;}"
                         "plain {\\cf2 red} {\\highlight2 marked} {\\highlight0 none} {\\cb0 nothing} {\\cf0 black}}");
    const QTextCharFormat plain = formatOf(*document, QStringLiteral("plain"));
    EXPECT_FALSE(plain.hasProperty(QTextFormat::ForegroundBrush));
    EXPECT_FALSE(plain.hasProperty(QTextFormat::BackgroundBrush));
    EXPECT_EQ(formatOf(*document, QStringLiteral("red")).foreground().color(), QColor(200, 0, 0));
    EXPECT_EQ(formatOf(*document, QStringLiteral("marked")).background().color(), QColor(200, 0, 0));
    EXPECT_FALSE(formatOf(*document, QStringLiteral("none")).hasProperty(QTextFormat::BackgroundBrush));
    EXPECT_FALSE(formatOf(*document, QStringLiteral("nothing")).hasProperty(QTextFormat::BackgroundBrush));
    EXPECT_EQ(formatOf(*document, QStringLiteral("black")).foreground().color(), QColor(0, 0, 0));
}
