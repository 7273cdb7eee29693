/*
 * Feeds the RTF reader hostile, malformed, random, truncated and oversized inputs, and checks that
 * it returns and leaves a document that Qt can lay out and flatten to plain text. Small helpers
 * build the inputs, read them into a fresh QTextDocument, collect the image formats in document
 * order and fetch the image stored under each format's name. The picture tests look for a 32 × 32
 * placeholder when a picture's data cannot hold it or when the pixel budget is spent. They also
 * check that the picture's bytes survive writing and rereading. The remaining tests check limits
 * on font families, table columns, run lengths and paragraph lengths without losing any
 * characters.
 */
#include "koRichTextObjects.h"
#include "koRtfReader.h"
#include "koRtfWriter.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QSet>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextTable>
#include <QUrl>

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

// Hostile and broken inputs: the reader must come back, with bounded memory, and leave a document that Qt
// can lay out. No case may crash or hang.

namespace {

QByteArray repeated(const QByteArray &aPart, int aCount)
{
    QByteArray result;
    // Reserving once matters for calls such as one million copies of "{", which would otherwise
    // grow the array many times; a count of zero returns an empty array.
    result.reserve(aPart.size() * aCount);
    for (int i = 0; i < aCount; ++i)
        result += aPart;
    return result;
}

// Each call uses a new document, so no state carries over between inputs; callers pass false for
// inputs too large to lay out within the test's time.
void readAndLayOut(const QByteArray &aRtf, bool aLayOut = true)
{
    QTextDocument document;
    TkoRtfReader::Read(aRtf, document);
    if (aLayOut) {
        // Setting a width and asking for the size forces a full layout, which is where lengths
        // beyond Qt's fixed-point range would never end; toPlainText then walks every block.
        document.setTextWidth(400);
        (void)document.size();
    }
    (void)document.toPlainText();
}

// Pieces of RTF that random documents are made of.
const char *const kTokens[] = {
    "{", "}", "{", "}", "\\par ", "\\pard", "\\plain", "\\b", "\\i0", "\\ul", "\\f0", "\\f1", "\\fs24", "\\cf1",
    "\\'e8", "\\'", "\\'z", "\\u269?", "\\u-3913 ", "\\uc0", "\\uc2", "\\*", "\\bin3 ", "\\bin", "\\tab", "\\line",
    "\\trowd", "\\cellx1000", "\\cellx-5", "\\intbl", "\\cell", "\\row", "\\nestcell", "\\nestrow", "\\itap2",
    "\\ls1", "\\ilvl3", "\\ilvl-1", "\\pn", "\\pnlvlblt", "\\pntxtb", "\\pntext", "\\listtable", "\\list",
    "\\listlevel", "\\levelnfc23", "\\leveltext", "\\listid1", "\\listoverridetable", "\\listoverride", "\\fonttbl",
    "\\colortbl", "\\red255", ";", "\\pict", "\\pngblip", "\\wmetafile8", "\\dibitmap0", "\\wbitmap0",
    "\\picbpp24", "\\picwbpl3", "\\picw9999999", "\\pich5", "\\picwgoal-20", "\\picscalex0", "89504e47",
    "0d0a1a0a", "424d", "d7cdc69a", "ffd8ff", "\\object", "\\objclass", "\\objdata", "\\result", "\\field",
    "\\fldinst", "HYPERLINK \"x\"", "\\fldrslt", "\\shppict", "\\nonshppict", "\\page", "\\sl-240", "\\slmult1",
    "\\tx500", "\\tqr", "\\qc", "\\li999999999", "\\fi-2147483648", "text ", "č", "\\\\", "\\{", "\\~", "\r\n",
    "\\v", "\\highlight2", "\\clcbpat9", "\\clbrdrt", "\\brdrs", "\\sect", "\\deff5", "\\ansicpg0",
    "\\ansicpg932", "\\fcharset128", "\\cpg65001",
};

// Walks every block and every fragment in order, so found[0] is the first picture in the RTF; the
// tests index the results by that order.
std::vector<QTextImageFormat> images(const QTextDocument &aDocument)
{
    std::vector<QTextImageFormat> found;
    for (QTextBlock block = aDocument.begin(); block.isValid(); block = block.next())
        for (auto it = block.begin(); !it.atEnd(); ++it)
            if (it.fragment().charFormat().isImageFormat())
                found.push_back(it.fragment().charFormat().toImageFormat());
    return found;
}

QImage shownImage(const QTextDocument &aDocument, const QTextImageFormat &aFormat)
{
    // value<QImage>() gives a null image when nothing is stored under the name, so its size
    // matches neither a drawn size nor the placeholder.
    return aDocument.resource(QTextDocument::ImageResource, QUrl(aFormat.name())).value<QImage>();
}

QByteArray encoded(const QImage &aImage, const char *aFormat)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // EXPECT rather than ASSERT, so a failed save is reported while the helper still returns
    // whatever bytes were written.
    EXPECT_TRUE(aImage.save(&buffer, aFormat));
    return bytes;
}

QImage oneColour(int aWidth, int aHeight)
{
    QImage image(aWidth, aHeight, QImage::Format_RGB32);
    // The tests read this colour back at pixel (50, 50) after a write and reread.
    image.fill(QColor(20, 140, 60));
    return image;
}

QByteArray pictureGroup(const char *aTag, const QByteArray &aBytes, const QByteArray &aSizes = {})
{
    // Tag "\\pngblip", sizes "\\picwgoal1500" and bytes 0x89 0x50 give
    // "{\\pict\\pngblip\\picwgoal1500 8950}"; the space ends the last control word, so the hex is
    // not read as its parameter.
    return QByteArray("{\\pict") + aTag + aSizes + " " + aBytes.toHex() + "}";
}

} // namespace

TEST(RtfReaderHostile, SurvivesTheCorpusOfHostileInputs)
{
    // The header opens the outer group and never closes it, so entries may leave groups open or
    // close too many, as several do on purpose.
    const QByteArray header = "{\\rtf1\\ansi ";
    const std::vector<QByteArray> corpus = {
        header + repeated("{", 200000) + "x" + repeated("}", 200000) + "}",
        header + repeated("{", 1000000),
        header + repeated("}", 1000) + "after",
        header + repeated("{\\b ", 100000) + repeated("\\par ", 1000),
        header + "{\\pict\\pngblip\\bin2147483647 abc}}",
        header + "{\\pict\\pngblip\\bin99999999999999999999 abc}}",
        header + "\\bin-5 x}",
        header + "\\u99999999999 a\\u-99999999 b\\u0 c\\u65535 d}",
        header + "\\uc2147483647 \\u300 abcdefghijklmnopqrstuvwxyz}",
        header + "a\\'",
        header + "a\\'4",
        header + "a\\'zz\\'4g\\'}",
        header + "\\",
        header + "\\b",
        header + "\\" + repeated("a", 100000) + "1 x}",
        header + "\\fs" + repeated("9", 10000) + " x\\li-" + repeated("9", 50) + " y\\par}",
        header + "\\trowd" + repeated("\\cellx1000", 100000) + "\\intbl a\\cell\\row}",
        header + "\\trowd\\cellx1000" + repeated("\\intbl a\\cell\\row", 3000) + "}",
        header + repeated("\\intbl\\cell", 3000) + "}",
        header + repeated("\\page", 20000) + "}",
        header + repeated("\\tx100", 100000) + " x\\par}",
        header + "{\\*\\listtable" + repeated("{\\list" + repeated("{\\listlevel\\levelnfc23}", 20) + "\\listid1}", 2000)
            + "}{\\*\\listoverridetable" + repeated("{\\listoverride\\listid1\\ls1}", 2000) + "}"
            + repeated("\\ls1\\ilvl9999 a\\par\\ls99999\\ilvl-3 b\\par", 500) + "}",
        header + repeated("{\\*\\pn\\pnlvl99\\pndec{\\pntxta " + repeated(".", 100) + "}}x\\par", 2000) + "}",
        header + repeated("{\\field{\\*\\fldinst HYPERLINK \"a\"}{\\fldrslt ", 5000) + "x}",
        header + repeated("{\\object{\\*\\objdata 00}{\\result ", 5000) + "x}",
        header + "{\\object{\\*\\objdata " + repeated("0", 1000001) + "}",
        header + "{\\pict\\dibitmap0 28000000ffffff7fffffff7f01002000000000000000000000000000000000000000000000}}",
        header + "{\\pict\\wbitmap0\\picw16384\\pich16384\\picbpp32\\picwbpl65536 00}}",
        header + "{\\pict\\pngblip 89504e470d0a1a0a0000000d4948445200007fff00007fff0806000000}}",
        header + "{\\fonttbl" + repeated("{\\f1\\fcharset128 " + repeated("N", 1000) + "}", 200) + "}\\f1\\'82\\'a0}",
        header + "{\\colortbl" + repeated(";", 100000) + "}\\cf99999 x\\cf-1 y}",
        header + repeated("\\'e8", 200000) + "}",
        header + repeated("\\u269?", 200000) + "}",
        // lengths past Qt's fixed-point range, on which its layout never ends
        header + "\\sa201803076 a\\par b\\par}",
        header + "\\sb2147483647\\li-2147483647\\ri2147483647\\fi2147483647\\sl-2147483647 a\\par b\\tx2147483647\\par}",
        header + "\\trowd\\cellx2147483647\\cellx-2147483647\\intbl\\sa99999999 a\\cell b\\cell\\row}",
        header + "{\\pict\\picwgoal2147483647\\pichgoal2147483647\\picscalex100000 00}x\\par y}",
        // shapes whose cost in Qt grows with the square of their size unless the reader guards against it
        header + repeated("\\b a\\b0 b", 100000) + "}",
        header + "\\trowd\\cellx1000" + repeated("\\intbl a\\cell\\row", 30000) + "}",
        header + repeated("\\trowd\\cellx1000\\intbl a\\cell\\row\\pard x\\par ", 5000) + "}",
    };
    // Only inputs under 200,000 bytes are laid out. The nesting entry of 200,000 braces each way
    // is about 400,000 bytes and is only read, while the short \\sa201803076 entry is also laid
    // out.
    for (const QByteArray &input : corpus)
        readAndLayOut(input, input.size() < 200000);
}

TEST(RtfReaderHostile, SurvivesRandomBytesAndRandomTokens)
{
    std::mt19937 random(20240301); // seeded: the same inputs on every run
    std::uniform_int_distribution<int> byte(0, 255);
    // The distribution's range is closed, so the bounds are 0 and the last index of kTokens.
    std::uniform_int_distribution<int> token(0, int(std::size(kTokens)) - 1);
    // 300 rounds of two documents each: 2,000 random bytes and 400 tokens. Both are far below
    // 200,000 bytes, so both are laid out.
    for (int round = 0; round < 300; ++round) {
        QByteArray bytes("{\\rtf1 ");
        for (int i = 0; i < 2000; ++i)
            bytes.append(char(byte(random)));
        readAndLayOut(bytes);

        QByteArray tokens("{\\rtf1 ");
        // Tokens are joined with no separator, so digits can run into a parameter; for example
        // "\\fs24" followed by "424d" gives the parameter 24424.
        for (int i = 0; i < 400; ++i)
            tokens.append(kTokens[token(random)]);
        readAndLayOut(tokens);
    }
}

TEST(RtfReaderHostile, SurvivesMutatedAndTruncatedDocuments)
{
    std::mt19937 random(7);
    const QDir data(QStringLiteral(KOLMAR_RICHTEXT_TEST_DATA));
    for (const QString &name : data.entryList({QStringLiteral("reader-*.rtf")})) {
        QFile file(data.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray original = file.readAll();
        // Cuts start at 0 (an empty input) and step by 97; a 300-byte file is read at 0, 97, 194
        // and 291 bytes.
        for (qsizetype cut = 0; cut < original.size(); cut += 97)
            readAndLayOut(original.left(cut));
        std::uniform_int_distribution<qsizetype> position(0, original.size() - 1);
        std::uniform_int_distribution<int> byte(0, 255);
        for (int round = 0; round < 100; ++round) {
            QByteArray mutated = original;
            // Ten overwrites per round, possibly at the same position twice; each round starts
            // again from the unchanged file.
            for (int i = 0; i < 10; ++i)
                mutated[position(random)] = char(byte(random));
            readAndLayOut(mutated);
        }
    }
}

// Each row of a device bitmap must hold its width at its depth, and the data all its rows.
TEST(RtfReaderHostile, WindowsBitmapsAreDrawnOnlyWhenTheirDataHoldsThem)
{
    // sizes holds the \\picw, \\pich, \\picbpp and \\picwbpl words; dataBytes zero bytes follow as
    // hex.
    const struct {
        const char *what;
        const char *sizes;
        int dataBytes;
        QSize drawn; // empty: the placeholder
    } cases[] = {
        {"rows too short for the width", "\\picw16384\\pich16384\\picbpp32\\picwbpl1", 16 * 1024, {}},
        {"data shorter than the rows", "\\picw100\\pich2\\picbpp24\\picwbpl300", 300, {}},
        {"a row one byte short", "\\picw100\\pich2\\picbpp24\\picwbpl299", 600, {}},
        {"a side past the largest", "\\picw20000\\pich1\\picbpp1\\picwbpl2500", 2500, {}},
        {"true colour, rows padded", "\\picw100\\pich2\\picbpp24\\picwbpl300", 600, {100, 2}},
        {"one bit a pixel", "\\picw100\\pich2\\picbpp1\\picwbpl14", 28, {100, 2}},
    };
    // At 24 bits, 100 pixels need 300 bytes a row, so \\picwbpl299 is one short and 300 bytes of
    // data hold only one of the two rows. At 1 bit, 100 pixels need 13 bytes, so 14 bytes a row
    // and 28 bytes for two rows suffice.
    for (const auto &c : cases) {
        QTextDocument document;
        TkoRtfReader::Read("{\\rtf1 {\\pict\\wbitmap0" + QByteArray(c.sizes) + " " + QByteArray(c.dataBytes, '\0').toHex()
                               + "}}",
                           document);
        const auto found = images(document);
        ASSERT_EQ(found.size(), 1u) << c.what;
        const QImage shown = shownImage(document, found[0]);
        // An empty expected size means the reader must show its 32 × 32 placeholder instead.
        if (c.drawn.isEmpty())
            EXPECT_EQ(shown.size(), QSize(32, 32)) << c.what;
        else
            EXPECT_EQ(shown.size(), c.drawn) << c.what;
        // 4 × dataBytes + 4096 is room for two hex copies of the data plus 4 KB; the written RTF
        // cannot carry pixels at the declared size, such as 16384 × 16384 at 32 bits.
        EXPECT_LT(TkoRtfWriter::Write(document).size(), 4 * c.dataBytes + 4096) << c.what;
    }
}

TEST(RtfReaderHostile, PicturesPastThePixelBudgetKeepTheirBytesAndShowAPlaceholder)
{
    const QByteArray png = encoded(oneColour(100, 100), "PNG");
    const QByteArray bmp = encoded(oneColour(90, 90), "BMP");
    // mid(14) drops the 14-byte BMP file header, leaving the header and pixels of the
    // device-independent bitmap that \\dibitmap0 carries.
    const QByteArray rtf = "{\\rtf1 " + pictureGroup("\\pngblip", png) + pictureGroup("\\pngblip", png)
                           + pictureGroup("\\pngblip", png) + pictureGroup("\\dibitmap0", bmp.mid(14)) + "}";
    QTextDocument document;
    // With 25,000 pixels, the first two PNGs use 20,000; the third would need 10,000 more and the
    // 90 × 90 BMP 8,100 more, so both exceed the budget.
    TkoRtfReader::Read(rtf, document, nullptr, 25000); // two pictures of 100 x 100 pixels and a half
    const auto found = images(document);
    ASSERT_EQ(found.size(), 4u);
    EXPECT_EQ(shownImage(document, found[0]).size(), QSize(100, 100));
    EXPECT_EQ(shownImage(document, found[1]).size(), QSize(100, 100));
    for (int i = 2; i < 4; ++i)
        EXPECT_EQ(shownImage(document, found[i]).size(), QSize(32, 32)) << i;
    // A placeholder still keeps the PNG's exact bytes, so nothing is lost on writing.
    EXPECT_EQ(found[2].property(koRichText::PictureData).toByteArray(), png);
    EXPECT_EQ(found[3].stringProperty(koRichText::PictureKind), QStringLiteral("image"));
    EXPECT_FALSE(found[3].property(koRichText::PictureData).toByteArray().isEmpty());
    // nothing is lost on writing: the undecoded PNG goes back as it came, the other picture as its pixels
    const QByteArray written = TkoRtfWriter::Write(document);
    // The first 120 hex characters (60 bytes) of the PNG appear once for each of the three PNGs,
    // whether decoded or not, and not for the BMP.
    EXPECT_EQ(written.count(png.toHex().left(120)), 3);
    QTextDocument again;
    // The reread uses the default budget, so the BMP written from its pixels now decodes at 90 ×
    // 90 with its colour intact.
    TkoRtfReader::Read(written, again);
    const auto reread = images(again);
    ASSERT_EQ(reread.size(), 4u);
    EXPECT_EQ(shownImage(again, reread[3]).size(), QSize(90, 90));
    EXPECT_EQ(shownImage(again, reread[3]).pixelColor(50, 50), QColor(20, 140, 60));
}

TEST(RtfReaderHostile, PicturesAreDecodedAtTheirShownSize)
{
    const QByteArray png = encoded(oneColour(2000, 1000), "PNG");
    const QByteArray jpeg = encoded(oneColour(2000, 1000), "JPEG");
    // 75 points wide: 100 pixels at 96 per inch, decoded at twice that
    for (const QByteArray &picture : {pictureGroup("\\pngblip", png, "\\picwgoal1500\\pichgoal750"),
                                      pictureGroup("\\jpegblip", jpeg, "\\picwgoal1500\\pichgoal750")}) {
        QTextDocument document;
        // a JPEG is decoded at the smaller size directly, so it costs less than its full size
        TkoRtfReader::Read("{\\rtf1 " + picture + "}", document, nullptr,
                           picture.contains("jpeg") ? 200 * 100 * 4 : 2000 * 1000);
        const auto found = images(document);
        ASSERT_EQ(found.size(), 1u);
        EXPECT_EQ(shownImage(document, found[0]).size(), QSize(200, 100)) << picture.left(20).toStdString();
        // The format's width is in points, not in decoded pixels.
        EXPECT_DOUBLE_EQ(found[0].width(), 75);
    }
}

// A few kilobytes of single-colour pictures of 5,600 x 5,600 pixels: at most the default budget is decoded.
TEST(RtfReaderHostile, LargePicturesThatCompressWellStayWithinTheDefaultBudget)
{
    const QByteArray png = encoded(oneColour(5600, 5600), "PNG");
    // A single colour compresses well, so 31,360,000 pixels fit in under 200 KB of PNG.
    ASSERT_LT(png.size(), 200 * 1024);
    QByteArray rtf = "{\\rtf1 ";
    for (int i = 0; i < 4; ++i)
        rtf += pictureGroup("\\pngblip", png);
    rtf += "}";
    QTextDocument document;
    TkoRtfReader::Read(rtf, document);
    const auto found = images(document);
    ASSERT_EQ(found.size(), 4u);
    qint64 decoded = 0;
    int placeholders = 0;
    for (const QTextImageFormat &format : found) {
        const QImage shown = shownImage(document, format);
        // Each picture that was decoded counts its full 5,600 × 5,600 source pixels; placeholders
        // are taken back out.
        decoded += 5600LL * 5600;
        if (shown.size() == QSize(32, 32)) {
            ++placeholders;
            decoded -= 5600LL * 5600;
        }
        // shown at 22 inches at most, so decoded at no more than twice that in pixels
        EXPECT_LE(shown.width(), 2 * 96 * 22);
        // Every picture, placeholder or not, keeps the PNG's bytes unchanged.
        EXPECT_EQ(format.property(koRichText::PictureData).toByteArray(), png);
    }
    // Exactly two of the four pictures are decoded: 62,720,000 source pixels, which must stay
    // within the budget.
    EXPECT_EQ(placeholders, 2);
    EXPECT_LE(decoded, TkoRtfReader::kPixelBudget);
}

// Layouts whose cost would grow faster than their size are bounded: the text's fonts, a row's cells and the
// length of a paragraph.
TEST(RtfReaderHostile, FontsCellsAndParagraphsAreBounded)
{
    QByteArray fonts = "{\\rtf1\\ansi{\\fonttbl";
    QByteArray runs;
    for (int i = 0; i < 3000; ++i) {
        // 3,000 distinct fonts, each used by one run of a single "x".
        fonts += "{\\f" + QByteArray::number(i) + " Rodina" + QByteArray::number(i) + ";}";
        runs += "{\\f" + QByteArray::number(i) + " x}";
    }
    QTextDocument manyFonts;
    ASSERT_TRUE(TkoRtfReader::Read(fonts + "}" + runs + "}", manyFonts));
    QSet<QString> families;
    // Only the first block's fragments are walked; the 3,000 letters stay in one block, separated
    // only by line breaks.
    for (auto it = manyFonts.begin().begin(); !it.atEnd(); ++it) {
        for (const QString &family : it.fragment().charFormat().fontFamilies().toStringList())
            families.insert(family);
    }
    // The families are capped at no more than 64, but at least 60 distinct ones must remain.
    EXPECT_LE(families.size(), 64);
    EXPECT_GE(families.size(), 60);
    // The one long word gets a line break every 1024 letters (plain text shows it as a new line), and loses none.
    QString letters = manyFonts.toPlainText();
    // 3,000 letters broken every 1,024 give runs of 1,024, 1,024 and 952, and so two breaks.
    EXPECT_EQ(letters.count(QLatin1Char('\n')), 2);
    EXPECT_EQ(letters.remove(QLatin1Char('\n')), QString(3000, QLatin1Char('x')));

    QTextDocument wideRow;
    // One \\cellx defines a single cell, but the row holds 5,000 \\cell marks.
    ASSERT_TRUE(TkoRtfReader::Read("{\\rtf1\\trowd\\cellx500\\intbl " + repeated("c\\cell ", 5000) + "\\row}", wideRow));
    QTextCursor cursor(&wideRow);
    // The table follows the document's first block, so the cursor moves one block on to be inside
    // it.
    cursor.movePosition(QTextCursor::NextBlock);
    const QTextTable *table = cursor.currentTable();
    ASSERT_TRUE(table);
    EXPECT_LE(table->columns(), 64);
    EXPECT_EQ(wideRow.toPlainText().count(QLatin1Char('c')), 5000);
    // the cells past the last column go on in it, after a space
    const QTextTableCell last = table->cellAt(0, table->columns() - 1);
    EXPECT_TRUE(last.firstCursorPosition().block().text().startsWith(QStringLiteral("c c c ")));
    // The merged cells stay within a few blocks of the last column's cell, instead of one block
    // per cell.
    EXPECT_LT(last.lastCursorPosition().block().blockNumber() - last.firstCursorPosition().block().blockNumber(), 10);

    QTextDocument lines;
    // 200,000 line breaks in one paragraph: blocks are held to 17,408 characters and fewer than
    // 1,000 breaks each, and every "ab" must remain.
    ASSERT_TRUE(TkoRtfReader::Read("{\\rtf1 " + repeated("ab\\line ", 200000) + "\\par}", lines));
    int longest = 0;
    qsizetype mostLines = 0;
    for (QTextBlock block = lines.begin(); block.isValid(); block = block.next()) {
        longest = std::max(longest, block.length());
        mostLines = std::max(mostLines, block.text().count(QChar::LineSeparator));
    }
    EXPECT_LE(longest, 17 * 1024);
    EXPECT_LT(mostLines, 1000);
    EXPECT_EQ(lines.toPlainText().count(QLatin1String("ab")), 200000);

    QTextDocument emptyLines;
    ASSERT_TRUE(TkoRtfReader::Read("{\\rtf1 " + repeated("\\line ", 100000) + "\\par}", emptyLines));
    // 100,000 empty lines at fewer than 1,000 a block need at least 100 blocks, so the split
    // happens even with no text between the breaks.
    EXPECT_GE(emptyLines.blockCount(), 100);
}

TEST(RtfReaderHostile, RunsWithoutAPlaceToBreakAreBrokenWithoutLosingACharacter)
{
    struct Case
    {
        const char *name;
        QByteArray rtf;
        QString text; // what the run holds
    };
    const Case cases[] = {
        {"a megabyte of one letter", "{\\rtf1\\ansi " + repeated("x", 1 << 20) + "\\par}", QString(1 << 20, u'x')},
        {"accented letters in code page 1250", "{\\rtf1\\ansi\\ansicpg1250 " + repeated("\\'e8", 200000) + "\\par}",
         QString(200000, QChar(0x010D))},
        {"accented letters as Unicode", "{\\rtf1\\ansi\\uc1 " + repeated("\\u345?", 200000) + "\\par}",
         QString(200000, QChar(0x0159))},
        {"a run split by formatting", "{\\rtf1\\ansi " + repeated("{\\b xx}{\\i yy}", 50000) + "\\par}",
         QString::fromLatin1(repeated("xxyy", 50000))},
    };
    for (const Case &c : cases) {
        QTextDocument document;
        ASSERT_TRUE(TkoRtfReader::Read(c.rtf, document)) << c.name;
        QString joined;
        int longestRun = 0;
        int longestBlock = 0;
        // Each block is split at its line separators and the pieces are joined with no separator,
        // so breaks may add separators but must not drop or change a character.
        for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
            longestBlock = std::max(longestBlock, block.length());
            for (const QString &line : block.text().split(QChar::LineSeparator)) {
                longestRun = std::max(longestRun, int(line.size()));
                joined += line;
            }
        }
        EXPECT_LE(longestRun, 1024) << c.name;
        EXPECT_LE(longestBlock, 17 * 1024) << c.name;
        EXPECT_EQ(joined, c.text) << c.name;
    }
    // Words and their spaces are left as they are.
    QTextDocument words;
    // Five-letter words never reach 1,024 characters, so no break is added. Only the ends are
    // trimmed, so any break inserted among the 100,000 words fails the comparison.
    ASSERT_TRUE(TkoRtfReader::Read("{\\rtf1\\ansi " + repeated("slovo ", 100000) + "\\par}", words));
    EXPECT_EQ(words.toPlainText().trimmed(), QString::fromLatin1(repeated("slovo ", 100000)).trimmed());
}
