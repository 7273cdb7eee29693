#include "koRichTextObjects.h"
#include "koRtfReader.h"
#include "koRtfWriter.h"

#include <QBuffer>
#include <QImage>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextList>
#include <QTextTable>

#include <gtest/gtest.h>

namespace {

// A document whose default font is the writer's starting point (12 pt), so that only real differences show.
std::unique_ptr<QTextDocument> newDocument()
{
    auto document = std::make_unique<QTextDocument>();
    // Tahoma at 12 pt becomes font 0 and \fs24, the writer's starting state, so text in this font
    // needs no font or size control words.
    document->setDefaultFont(QFont(QStringLiteral("Tahoma"), 12));
    return document;
}

// The RTF after the header groups: the paragraphs alone, as a string that failure messages show as text.
std::string bodyOf(const QByteArray &rtf)
{
    // Everything from the first \pard on, minus the last byte, which is the closing brace of the
    // document group; output with no \pard gives an empty string.
    qsizetype start = rtf.indexOf("\\pard");
    return start < 0 ? std::string() : rtf.mid(start, rtf.size() - start - 1).toStdString();
}

QTextCharFormat boldFormat(bool bold)
{
    QTextCharFormat format;
    format.setFontWeight(bold ? QFont::Bold : QFont::Normal);
    return format;
}

// Encodes the image as PNG in memory, the bytes expected for a picture that has no kept data of
// its own.
QByteArray pngOf(const QImage &image)
{
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png;
}

// Hex digits in lines of 128 (64 bytes), each preceded by a newline, so a 100-byte input gives a
// line of 128 digits and then one of 72.
QByteArray hexOf(const QByteArray &bytes)
{
    QByteArray hex = bytes.toHex();
    QByteArray lines;
    for (qsizetype i = 0; i < hex.size(); i += 128)
        lines += '\n' + hex.mid(i, 128);
    return lines;
}

QImage testImage()
{
    // 4 by 3 pixels, so the expected \picw4\pich3; the one blue pixel keeps the image from being a
    // single flat colour.
    QImage image(4, 3, QImage::Format_RGB32);
    image.fill(Qt::red);
    image.setPixel(1, 1, qRgb(0, 0, 255));
    return image;
}

void insertImage(QTextDocument &document, const QString &name, const QImage &image, qreal widthPoints,
                 qreal heightPoints)
{
    // The picture is found through the resource registered under the same name the format refers
    // to.
    document.addResource(QTextDocument::ImageResource, QUrl(name), image);
    QTextImageFormat format;
    format.setName(name);
    // Width and height are in points; the writer turns them into goal sizes in twips.
    format.setWidth(widthPoints);
    format.setHeight(heightPoints);
    QTextCursor(&document).insertImage(format);
}

} // namespace

TEST(RtfWriter, StartsWithTheStoredHeaderAndDeclaresFontsInCodePage1250)
{
    auto document = newDocument();
    QTextCursor cursor(document.get());
    cursor.insertText(QStringLiteral("a"));
    QTextCharFormat arial;
    arial.setFontFamilies({QStringLiteral("Arial")});
    cursor.insertText(QStringLiteral("b"), arial);
    const QByteArray rtf = TkoRtfWriter::Write(*document);
    // \ansicpg1250 declares the code page, and each font carries \fcharset238, the charset of that
    // code page. Fonts are numbered in the order they are first met, default font first.
    EXPECT_TRUE(rtf.startsWith("{\\rtf1\\ansi\\ansicpg1250")) << rtf.constData();
    EXPECT_TRUE(rtf.contains("{\\fonttbl{\\f0\\fnil\\fcharset238 Tahoma;}{\\f1\\fnil\\fcharset238 Arial;}}"));
    // 'a' in the default font needs no \f0; the switch to Arial goes as \f1 right before 'b', and
    // the body ends with \par and the closing brace.
    EXPECT_TRUE(rtf.endsWith("a\\f1 b\\par\n}"));
}

TEST(RtfWriter, CharacterFormatsAreWrittenAsDifferencesFromTheRunBefore)
{
    auto document = newDocument();
    QTextCursor cursor(document.get());
    cursor.insertText(QStringLiteral("plain "));
    cursor.insertText(QStringLiteral("bold "), boldFormat(true));
    QTextCharFormat boldItalic = boldFormat(true);
    boldItalic.setFontItalic(true);
    boldItalic.setFontPointSize(14);
    cursor.insertText(QStringLiteral("both "), boldItalic);
    QTextCharFormat marked;
    marked.setUnderlineStyle(QTextCharFormat::SingleUnderline);
    marked.setFontStrikeOut(true);
    marked.setForeground(QColor(255, 0, 0));
    marked.setBackground(QColor(255, 255, 0));
    cursor.insertText(QStringLiteral("marked "), marked);
    QTextCharFormat superscript;
    superscript.setVerticalAlignment(QTextCharFormat::AlignSuperScript);
    cursor.insertText(QStringLiteral("2"), superscript);
    QTextCharFormat subscript;
    subscript.setVerticalAlignment(QTextCharFormat::AlignSubScript);
    cursor.insertText(QStringLiteral("i"), subscript);
    cursor.insertText(QStringLiteral(" end"), QTextCharFormat());

    const QByteArray rtf = TkoRtfWriter::Write(*document);
    // Colour 0 is the empty auto entry before the first semicolon, so red and yellow get indices 1
    // and 2 in order of first use.
    EXPECT_TRUE(rtf.contains("{\\colortbl;\\red255\\green0\\blue0;\\red255\\green255\\blue0;}"));
    // Each run lists only what changed. 14 pt is \fs28 in half-points, bold stays on into 'both'
    // so it is not repeated, and going back to 12 pt gives \fs24. \nosupersub is followed by its
    // delimiting space and then the text's own space, hence two spaces.
    EXPECT_EQ(bodyOf(rtf), "\\pard plain \\b bold \\fs28\\i both \\fs24\\b0\\i0\\ul\\strike\\cf1\\highlight2 marked "
                           "\\ulnone\\strike0\\super\\cf0\\highlight0 2\\sub i\\nosupersub  end\\par\n");
}

TEST(RtfWriter, CharactersOutsideAsciiGoAsUnicodeWithTheirCodePage1250Fallback)
{
    struct Case { QString text; QByteArray rtf; };
    const Case cases[] = {
        {QStringLiteral("Příliš žluťoučký kůň úpěl ďábelské ódy"),
         "P\\u345\\'f8\\u237\\'edli\\u353\\'9a \\u382\\'9elu\\u357\\'9dou\\u269\\'e8k\\u253\\'fd k\\u367\\'f9\\u328\\'f2 \\u250\\'fap\\u283\\'ecl \\u271\\'ef\\u225\\'e1belsk\\u233\\'e9 \\u243\\'f3dy"},
        {QStringLiteral("ŘÍZENÍ – „uvozovky“ €"), "\\u344\\'d8\\u205\\'cdZEN\\u205\\'cd \\u8211\\'96 \\u8222\\'84uvozovky\\u8220\\'93 \\u8364\\'80"},
        {QStringLiteral("α ≤ β"), "\\u945? \\u8804? \\u946?"},
        {QString::fromUtf8("\xF0\x9F\x98\x80"), "\\u-10179?\\u-8704?"},
        {QStringLiteral("a\\b{c}d"), "a\\\\b\\{c\\}d"},
        {QStringLiteral("x\ty\u00A0z\u00ADw\u2028v"), "x\\tab y\\~z\\-w\\line v"},
    };
    for (const Case &c : cases) {
        auto document = newDocument();
        QTextCursor(document.get()).insertText(c.text);
        // A fresh document per case keeps each body to one paragraph, and the failure message
        // names the input text.
        EXPECT_EQ(bodyOf(TkoRtfWriter::Write(*document)), ("\\pard " + c.rtf + "\\par\n").toStdString()) << c.text.toStdString();
    }
}

TEST(RtfWriter, ParagraphFormatsFollowEachPard)
{
    auto document = newDocument();
    QTextCursor cursor(document.get());
    QTextBlockFormat centred;
    centred.setAlignment(Qt::AlignHCenter);
    // 6 and 3 points become \sb120 and \sa60.
    centred.setTopMargin(6);
    centred.setBottomMargin(3);
    cursor.setBlockFormat(centred);
    cursor.insertText(QStringLiteral("Nadpis"));
    QTextBlockFormat indented;
    indented.setAlignment(Qt::AlignJustify);
    // 36, 18 and -9 points give \li720, \ri360 and \fi-180.
    indented.setLeftMargin(36);
    indented.setRightMargin(18);
    indented.setTextIndent(-9);
    // 150 percent of single spacing is \sl360\slmult1: 240 times 1.5.
    indented.setLineHeight(150, QTextBlockFormat::ProportionalHeight);
    // Tabs at 72, 144 and 216 points give \tx1440, \tx2880 and \tx4320. A left tab has no kind
    // word; right and centre tabs put \tqr and \tqc before their position.
    indented.setTabPositions({QTextOption::Tab(72, QTextOption::LeftTab), QTextOption::Tab(144, QTextOption::RightTab),
                              QTextOption::Tab(216, QTextOption::CenterTab)});
    cursor.insertBlock(indented);
    cursor.insertText(QStringLiteral("Text"));
    QTextBlockFormat right;
    right.setAlignment(Qt::AlignRight);
    // A fixed 14 pt line gives the negative \sl-280 with \slmult0. This last paragraph is empty,
    // so only \par follows the space.
    right.setLineHeight(14, QTextBlockFormat::FixedHeight);
    cursor.insertBlock(right);

    EXPECT_EQ(bodyOf(TkoRtfWriter::Write(*document)),
              "\\pard\\qc\\sb120\\sa60 Nadpis\\par\n"
              "\\pard\\qj\\li720\\ri360\\fi-180\\sl360\\slmult1\\tx1440\\tqr\\tx2880\\tqc\\tx4320 Text\\par\n"
              "\\pard\\qr\\sl-280\\slmult0 \\par\n");
}

TEST(RtfWriter, ListsGoAsListTablesWithPlainTextNumbersBeside)
{
    auto document = newDocument();
    QTextCursor cursor(document.get());
    cursor.insertText(QStringLiteral("Úvod"));
    cursor.insertBlock();
    QTextListFormat numbered;
    numbered.setStyle(QTextListFormat::ListDecimal);
    numbered.setNumberSuffix(QStringLiteral(")"));
    // Creating the list makes the current block its first item, and the block inserted next stays
    // in the list.
    cursor.createList(numbered);
    cursor.insertText(QStringLiteral("první"));
    cursor.insertBlock();
    cursor.insertText(QStringLiteral("druhý"));
    // A block with a fresh block format leaves the numbered list, so the bullet list below becomes
    // a separate list.
    cursor.insertBlock(QTextBlockFormat());
    QTextListFormat bullets;
    bullets.setStyle(QTextListFormat::ListDisc);
    // Indent 2 comes out as \ilvl1, one less than the indent.
    bullets.setIndent(2);
    cursor.createList(bullets);
    cursor.insertText(QStringLiteral("bod"));

    const QByteArray rtf = TkoRtfWriter::Write(*document);
    // Decimal numbering is \levelnfc0. The level text is length-prefixed: \'02 characters, the
    // \'00 placeholder for the level-0 number, then the ')' suffix. \levelnumbers gives position
    // 1, where that number sits. Each level hangs by 360 twips.
    EXPECT_TRUE(rtf.contains("{\\listlevel\\levelnfc0\\levelnfcn0\\leveljc0\\leveljcn0\\levelfollow0\\levelstartat1"
                             "\\levelspace0\\levelindent0{\\leveltext\\'02\\'00);}{\\levelnumbers\\'01;}\\fi-360\\li360}"))
        << rtf.constData();
    EXPECT_TRUE(rtf.contains("{\\leveltext\\'01\\u8226\\'95;}{\\levelnumbers;}"));
    EXPECT_TRUE(rtf.contains("{\\listname ;}\\listid1}"));
    // Each list gets its own id and an override \lsN that its paragraphs refer to, numbered from 1
    // in order of first use.
    EXPECT_TRUE(rtf.contains("{\\*\\listoverridetable{\\listoverride\\listid1\\listoverridecount0\\ls1}"
                             "{\\listoverride\\listid2\\listoverridecount0\\ls2}}"));
    // Each list paragraph also carries its number or bullet as plain text in a \pntext group, for
    // readers that do not know list tables; the paragraph outside any list has none.
    EXPECT_EQ(bodyOf(rtf), "\\pard \\u218\\'davod\\par\n"
                           "\\pard\\ls1\\ilvl0 {\\pntext 1)\\tab}prvn\\u237\\'ed\\par\n"
                           "\\pard\\ls1\\ilvl0 {\\pntext 2)\\tab}druh\\u253\\'fd\\par\n"
                           "\\pard\\ls2\\ilvl1 {\\pntext \\u8226\\'95\\tab}bod\\par\n");
}

TEST(RtfWriter, TablesGoRowByRowWithMergedCells)
{
    auto document = newDocument();
    QTextCursor cursor(document.get());
    cursor.insertText(QStringLiteral("Před"));
    QTextTableFormat format;
    // A 1 pt border is \brdrw20 on all four sides of each cell, and 2 pt padding is \trgaph40.
    format.setBorder(1);
    format.setCellPadding(2);
    // Fixed widths of 72 and 144 points give cell right edges \cellx1440 and \cellx4320, running
    // sums from the left.
    format.setColumnWidthConstraints({QTextLength(QTextLength::FixedLength, 72),
                                      QTextLength(QTextLength::FixedLength, 144)});
    QTextTable *table = cursor.insertTable(2, 2, format);
    table->cellAt(0, 0).firstCursorPosition().insertText(QStringLiteral("A"));
    table->cellAt(0, 1).firstCursorPosition().insertText(QStringLiteral("B"));
    table->cellAt(1, 0).firstCursorPosition().insertText(QStringLiteral("C"));
    QTextCursor inCell = table->cellAt(1, 1).firstCursorPosition();
    inCell.insertText(QStringLiteral("D1"));
    inCell.insertBlock();
    inCell.insertText(QStringLiteral("D2"));
    // The position after the last cell, moved one character on, lies in the block after the table.
    QTextCursor after = table->lastCursorPosition();
    after.movePosition(QTextCursor::NextCharacter);
    after.insertText(QStringLiteral("Za"));

    const QByteArray border = "\\clbrdrt\\brdrs\\brdrw20\\clbrdrl\\brdrs\\brdrw20\\clbrdrb\\brdrs\\brdrw20"
                              "\\clbrdrr\\brdrs\\brdrw20";
    // Every row repeats its full definition before its cells.
    const QByteArray row = "\\trowd\\trgaph40" + border + "\\cellx1440" + border + "\\cellx4320\n";
    // Each paragraph in a cell carries \intbl. All but the last end with \par and the last with
    // \cell, so D1 and D2 share one cell; \row closes the row.
    EXPECT_EQ(bodyOf(TkoRtfWriter::Write(*document)),
              ("\\pard P\\u345\\'f8ed\\par\n" + row +
              "\\pard\\intbl A\\cell\n\\pard\\intbl B\\cell\n\\row\n" + row +
              "\\pard\\intbl C\\cell\n\\pard\\intbl D1\\par\n\\pard\\intbl D2\\cell\n\\row\n"
              "\\pard Za\\par\n").toStdString());

    // Merging the first row's two cells marks the first with \clmgf and the covered one with
    // \clmrg. The covered cell's text then follows A inside the merged cell.
    table->mergeCells(0, 0, 1, 2);
    const QByteArray merged = TkoRtfWriter::Write(*document);
    EXPECT_TRUE(merged.contains("\\trowd\\trgaph40\\clmgf" + border + "\\cellx1440\\clmrg" + border + "\\cellx4320\n"
                                "\\pard\\intbl A")) << merged.constData();
    // The covered cell is still written, empty, so the row keeps one \cell for each \cellx.
    EXPECT_TRUE(merged.contains("B\\cell\n\\pard\\intbl \\cell\n\\row\n")) << merged.constData();
}

TEST(RtfWriter, ATableInsideACellIsWrittenAsParagraphsOfThatCell)
{
    auto document = newDocument();
    QTextTableFormat plain;
    plain.setBorder(0);
    // Inserted at the document's start, the table gets an empty paragraph before it and one after
    // it in the expected body.
    QTextTable *outer = QTextCursor(document.get()).insertTable(1, 1, plain);
    QTextCursor cell = outer->cellAt(0, 0).firstCursorPosition();
    cell.insertText(QStringLiteral("v"));
    cell.insertBlock();
    QTextTable *inner = cell.insertTable(1, 2, plain);
    inner->cellAt(0, 0).firstCursorPosition().insertText(QStringLiteral("x"));
    inner->cellAt(0, 1).firstCursorPosition().insertText(QStringLiteral("y"));
    // Only the outer table becomes RTF rows. The inner table's cells come out as \intbl paragraphs
    // of the outer cell, in order, and the empty paragraph after the inner table ends that cell
    // with \cell. Border 0 leaves out every \clbrdr word.
    EXPECT_EQ(bodyOf(TkoRtfWriter::Write(*document)),
              "\\pard \\par\n\\trowd\\trgaph0\\cellx9638\n"
              "\\pard\\intbl v\\par\n\\pard\\intbl \\par\n\\pard\\intbl x\\par\n\\pard\\intbl y\\par\n"
              "\\pard\\intbl \\cell\n\\row\n\\pard \\par\n");
}

TEST(RtfWriter, HyperlinksAreFieldsAndTheirFormatsEndWithThem)
{
    auto document = newDocument();
    QTextCursor cursor(document.get());
    cursor.insertText(QStringLiteral("viz "));
    QTextCharFormat link = boldFormat(true);
    link.setAnchor(true);
    // A quote in the target is written as %22, since the target itself sits between quotes in the
    // field instruction.
    link.setAnchorHref(QStringLiteral("https://example.org/a\"b"));
    cursor.insertText(QStringLiteral("web"), link);
    // The link's bold lives only inside the \fldrslt group, so the text after the field needs no
    // \b0.
    cursor.insertText(QStringLiteral(" dál "), QTextCharFormat());
    QTextCharFormat file;
    file.setAnchor(true);
    file.setAnchorHref(QStringLiteral("C:\\Úlohy\\a.doc"));
    cursor.insertText(QStringLiteral("soubor"), file);
    EXPECT_EQ(bodyOf(TkoRtfWriter::Write(*document)),
              "\\pard viz {\\field{\\*\\fldinst{HYPERLINK \"https://example.org/a%22b\"}}{\\fldrslt{\\b web}}}"
              " d\\u225\\'e1l {\\field{\\*\\fldinst{HYPERLINK \"C:\\\\\\\\\\u218\\'dalohy\\\\\\\\a.doc\"}}{\\fldrslt{soubor}}}\\par\n");
}

TEST(RtfWriter, PicturesGoAsPngWithTheirPixelAndShownSizes)
{
    auto document = newDocument();
    insertImage(*document, QStringLiteral("obrazek1"), testImage(), 30, 22.5);
    const QByteArray rtf = TkoRtfWriter::Write(*document);
    // A picture with no kept bytes is written as PNG of its resource. \picw and \pich are pixels
    // and the goals are twips, so 30 and 22.5 points give 600 and 450; the hex lines follow.
    EXPECT_EQ(bodyOf(rtf), ("\\pard {\\pict\\pngblip\\picw4\\pich3\\picwgoal600\\pichgoal450" + hexOf(pngOf(testImage())) +
                               "}\\par\n").toStdString());
}

TEST(RtfWriter, PictureSizesComeFromTheShownSizeTheKeptGoalOrThePixels)
{
    struct Case { const char *what; qreal width; qreal height; int goalWidth; int goalHeight; const char *sizes; };
    // A shown size wins over kept goal twips, and with no shown size the kept goal is used. With
    // only the width shown, the height follows the pixel aspect: 60 pt times 3/4 is 45 pt, 900
    // twips. With neither, the pixels count at 96 dpi: 4/96 inch times 1440 is 60, and 3 pixels
    // give 45.
    const Case cases[] = {
        {"shown size", 30, 22.5, 0, 0, "\\picwgoal600\\pichgoal450"},
        {"shown size over a kept goal", 30, 22.5, 900, 700, "\\picwgoal600\\pichgoal450"},
        {"kept goal", 0, 0, 900, 700, "\\picwgoal900\\pichgoal700"},
        {"only the width shown", 60, 0, 0, 0, "\\picwgoal1200\\pichgoal900"},
        {"pixels at 96 dpi", 0, 0, 0, 0, "\\picwgoal60\\pichgoal45"},
    };
    for (const Case &c : cases) {
        auto document = newDocument();
        document->addResource(QTextDocument::ImageResource, QUrl(QStringLiteral("p")), testImage());
        QTextImageFormat format;
        format.setName(QStringLiteral("p"));
        if (c.width > 0)
            format.setWidth(c.width);
        if (c.height > 0)
            format.setHeight(c.height);
        if (c.goalWidth > 0) {
            // Goal sizes kept on the format as properties, in twips.
            format.setProperty(koRichText::GoalWidthTwips, c.goalWidth);
            format.setProperty(koRichText::GoalHeightTwips, c.goalHeight);
        }
        QTextCursor(document.get()).insertImage(format);
        EXPECT_TRUE(TkoRtfWriter::Write(*document).contains(QByteArray("\\pict\\pngblip\\picw4\\pich3") + c.sizes))
            << c.what;
    }
}

TEST(RtfWriter, APictureThatCannotBeFoundIsLeftOut)
{
    auto document = newDocument();
    QTextCursor cursor(document.get());
    cursor.insertText(QStringLiteral("a"));
    QTextImageFormat missing;
    missing.setName(QStringLiteral("nowhere:missing"));
    cursor.insertImage(missing);
    cursor.insertText(QStringLiteral("b"));
    // No resource exists under that name, so the picture leaves nothing between a and b.
    EXPECT_EQ(bodyOf(TkoRtfWriter::Write(*document)), "\\pard ab\\par\n");
}

TEST(RtfWriter, KeptMetafilesAndOleObjectsGoOutWithTheirOwnBytes)
{
    // Arbitrary bytes with embedded zeros, so the explicit lengths keep them whole. The expected
    // body shows these bytes, not a PNG of the image resource.
    const QByteArray metafile("\xd7\xcd\xc6\x9a\x00\x00metafile bytes\x00\x01\x02", 23);
    const QByteArray oleData("\x01\x05\x00\x00\x02\x00\x00\x00ole stream\xff\x00", 20);
    auto document = newDocument();
    document->addResource(QTextDocument::ImageResource, QUrl(QStringLiteral("ole1")), testImage());
    QTextImageFormat object;
    object.setName(QStringLiteral("ole1"));
    object.setWidth(72);
    object.setHeight(36);
    // The OLE image class turns the image into an \object carrying the OLE class name and data,
    // with the kept picture as its \result.
    object.setProperty(koRichText::ObjectClass, QString::fromLatin1(koRichText::kOleImageClass));
    object.setProperty(koRichText::OleClassName, QStringLiteral("Equation.3"));
    object.setProperty(koRichText::OleData, oleData);
    object.setProperty(koRichText::PictureData, metafile);
    object.setProperty(koRichText::PictureKind, QStringLiteral("wmf"));
    QTextCursor cursor(document.get());
    cursor.insertImage(object);
    // The same format with the plain picture class and the emf kind goes as a bare \emfblip
    // picture with the same bytes.
    QTextImageFormat picture = object;
    picture.setProperty(koRichText::ObjectClass, QString::fromLatin1(koRichText::kWPImageClass));
    picture.setProperty(koRichText::PictureKind, QStringLiteral("emf"));
    cursor.insertImage(picture);

    // 72 by 36 points is \objw1440\objh720 in twips. The metafile's \picw and \pich are in
    // hundredths of a millimetre, an inch being 2540, while its goals stay in twips. The object
    // data closes with an extra newline before its brace.
    EXPECT_EQ(bodyOf(TkoRtfWriter::Write(*document)),
              ("\\pard {\\object\\objemb{\\*\\objclass Equation.3}\\objw1440\\objh720{\\*\\objdata" + hexOf(oleData) +
              "\n}{\\result{\\pict\\wmetafile8\\picw2540\\pich1270\\picwgoal1440\\pichgoal720" + hexOf(metafile) + "}}}"
              "{\\pict\\emfblip\\picw2540\\pich1270\\picwgoal1440\\pichgoal720" + hexOf(metafile) + "}\\par\n").toStdString());
}

// Readers that ignore \ansicpg (and the fonts' charsets) read the \uN; readers that know no \u read the
// code page 1250 fallback. Both get the Czech text.
TEST(RtfWriter, CzechTextIsReadRightWithAndWithoutUnicodeSupport)
{
    const QString text = QStringLiteral("Příliš žluťoučký kůň úpěl ďábelské ódy – „ŘÍZENÍ“ €");
    auto document = newDocument();
    QTextCursor(document.get()).insertText(text);
    const QByteArray rtf = TkoRtfWriter::Write(*document);

    QByteArray withoutCodePage = rtf;
    withoutCodePage.replace("\\ansicpg1250", "\\ansicpg1252").replace("\\fcharset238", "\\fcharset0");
    QByteArray withoutUnicode = rtf;
    // every \uN taken out, \uc1 left
    for (qsizetype at = 0; (at = withoutUnicode.indexOf("\\u", at)) >= 0;) {
        qsizetype end = at + 2;
        while (end < withoutUnicode.size() && (isdigit(uchar(withoutUnicode[end])) || withoutUnicode[end] == '-'))
            ++end;
        if (end == at + 2)
            at = end;
        else
            withoutUnicode.remove(at, end - at);
    }
    ASSERT_TRUE(withoutUnicode.contains("\\'f8"));
    ASSERT_FALSE(withoutUnicode.contains("\\u345"));
    // The original and both variants must read back to exactly the same text.
    for (const QByteArray &variant : {rtf, withoutCodePage, withoutUnicode}) {
        QTextDocument read;
        ASSERT_TRUE(TkoRtfReader::Read(variant, read));
        EXPECT_EQ(read.toPlainText(), text) << variant.toStdString();
    }
}
