/*
 * Checks RichTextIsEmpty against stored byte values and against documents built in Qt. Stored
 * values are empty when nothing is stored or when plain or compressed RTF holds only paragraph and
 * line breaks, formatting, empty table cells or skipped destinations. Any blank, tab, non-breaking
 * space, letter, picture, metafile, object, link result or shape picture makes a value non-empty.
 * Bytes that are not RTF are never empty, even when they are only whitespace.
 */
#include "koRichTextEmpty.h"
#include "koRtfCompress.h"

#include <QBuffer>
#include <QImage>
#include <QTextCursor>
#include <QTextDocument>

#include <gtest/gtest.h>

namespace {

// Builds a real 2x2 black PNG and hex-encodes it, the form \pict groups carry their bytes in, so
// picture cases hold data that can be decoded.
QByteArray pngHex()
{
    QImage image(2, 2, QImage::Format_RGB32);
    image.fill(Qt::black);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png.toHex();
}

} // namespace

TEST(RichTextEmpty, StoredValues)
{
    // Each case carries its own name so that a failing expectation says which stored value it was.
    struct Case { const char *what; QByteArray stored; bool empty; };
    const Case cases[] = {
        {"nothing stored", QByteArray(), true},
        {"an empty document", "{\\rtf1}", true},
        {"empty paragraphs", "{\\rtf1\\ansi\\ansicpg1250 \\par\\par\\pard\\par}", true},
        {"compressed empty paragraphs", RTFCompress("{\\rtf1 \\par\\par}"), true},
        {"line breaks", "{\\rtf1 \\pard\\line\\line\\par}", true},
        {"a blank", "{\\rtf1 \\pard  \\par}", false},
        {"a tab", "{\\rtf1 \\pard\\tab\\par}", false},
        {"a non-breaking space", "{\\rtf1 \\pard\\~\\par}", false},
        {"formats without text", "{\\rtf1 \\b\\i\\fs40\\cf1 \\par\\b0 }", true},
        {"a table of empty cells", "{\\rtf1 \\trowd\\cellx1000\\cellx2000\\pard\\intbl\\cell\\pard\\intbl\\cell\\row}", true},
        {"only skipped destinations", "{\\rtf1{\\*\\generator Kolmar;}{\\info{\\title Nadpis}}}", true},
        {"one letter", "{\\rtf1 x}", false},
        {"a dot after blank lines", "{\\rtf1 \\par\\par .}", false},
        {"a Czech letter", "{\\rtf1\\ansi\\ansicpg1250 \\'e8}", false},
        {"compressed text", RTFCompress("{\\rtf1 Odpov\\'ec\\'ef}"), false},
        {"text in a table cell", "{\\rtf1 \\trowd\\cellx1000\\pard\\intbl 42\\cell\\row}", false},
        {"a picture alone", "{\\rtf1 {\\pict\\pngblip\\picw2\\pich2 " + pngHex() + "}}", false},
        {"a metafile alone", "{\\rtf1 {\\pict\\wmetafile8\\picw100\\pich100 010009000003030000000000000000000000}}",
         false},
        {"an object alone",
         "{\\rtf1 {\\object\\objemb{\\*\\objclass Equation.3}{\\*\\objdata 0105}{\\result{\\pict\\pngblip "
             + pngHex() + "}}}}",
         false},
        {"a link alone, its result in the ignorable form",
         "{\\rtf1 {\\field{\\*\\fldinst HYPERLINK \"https://www.skola.cz\"}{\\*\\fldrslt odkaz}}}", false},
        {"a picture of a drawing shape alone",
         "{\\rtf1 {\\shp{\\*\\shpinst{\\sp{\\sn pib}{\\sv{\\pict\\pngblip " + pngHex() + "}}}}}}", false},
        {"plain text that is not RTF", "Odpověď", false},
        {"blank bytes that are not RTF", "  \r\n ", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(RichTextIsEmpty(c.stored), c.empty) << c.what;
}

TEST(RichTextEmpty, Documents)
{
    QTextDocument breaks;
    // QTextCursor turns \n into a paragraph break and U+2028 is a line separator, so the document
    // holds only breaks; insertBlock adds one more empty paragraph.
    QTextCursor(&breaks).insertText(QStringLiteral("\u2028\n\u2028"));
    QTextCursor(&breaks).insertBlock();
    EXPECT_TRUE(RichTextIsEmpty(breaks));

    // Each blank gets a fresh document and must count as content, as in the stored cases.
    for (const QString &blank : {QStringLiteral(" "), QStringLiteral("\t"), QStringLiteral("\u00A0")}) {
        QTextDocument document;
        QTextCursor(&document).insertText(blank);
        EXPECT_FALSE(RichTextIsEmpty(document)) << blank.toStdString();
    }

    QTextDocument picture;
    // The image is registered under the name "p" before it is inserted, so the format resolves to
    // real pixels.
    picture.addResource(QTextDocument::ImageResource, QUrl(QStringLiteral("p")), QImage(2, 2, QImage::Format_RGB32));
    QTextImageFormat image;
    image.setName(QStringLiteral("p"));
    QTextCursor(&picture).insertImage(image);
    EXPECT_FALSE(RichTextIsEmpty(picture));

    QTextDocument table;
    // A 2x2 table of empty cells counts as empty, like the stored table.
    QTextCursor(&table).insertTable(2, 2);
    EXPECT_TRUE(RichTextIsEmpty(table));
}
