/*
 * Checks each output of a generated report page cache (PDF, encrypted PDF, PNG, HTML and XHTML,
 * XLSX, RTF, printing and the preview widget) by reading it back with Poppler, libzip,
 * QXmlStreamReader or the RTF reader. Most PDF tests draw the same items a second time with a
 * plain QPainter on a QPdfWriter set up like the report's own. Both first pages are then rendered
 * at one resolution and compared strip by strip, pixel for pixel, or glyph box by glyph box within
 * a tolerance. Two helpers supply the fixtures: studentList generates a three-page list from an
 * inline template and a MemTable, and mixedPage generates a page with a photo, a barcode, a check
 * box and a line. The anonymous-namespace helpers are used only by the TEST bodies.
 */
#include "ReportData.h"
#include "ReportEngine.h"
#include "ReportExport.h"
#include "ReportModel.h"
#include "ReportPdf.h"
#include "ReportPreview.h"
#include "ReportTemplate.h"

#include "ReportPrint.h"
#include "ReportLayoutRun.h"
#include "ReportMeasure.h"
#include "ReportPainter.h"

#include "koMemTable.h"
#include "koRichTextObjects.h"
#include "koRtfReader.h"

#include <QAbstractTextDocumentLayout>
#include <QBuffer>
#include <QPainter>
#include <QPdfWriter>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QSpinBox>
#include <QPrinter>
#include <QRegularExpression>
#include <QTextBlock>
#include <QtMath>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QTest>
#include <QToolButton>
#include <QXmlStreamReader>

#include <poppler-qt6.h>
#include <zip.h>

#include <gtest/gtest.h>

// Every output replays the same page cache; each is read back and compared with what the cache holds.

namespace {

// A PDF writer on an A4 page without margins at 600 dpi, as the report's own PDFs are written: the pages the
// tests draw themselves to compare with.
void setUpA4(QPdfWriter &writer)
{
    // At 600 dpi one millimetre is 600 / 25.4 ≈ 23.62 device units, the unitsPerMm value the tests
    // pass to drawLaidOut and reportPaintItem for this writer.
    writer.setResolution(600);
    writer.setPageSize(QPageSize(QSizeF(210, 297), QPageSize::Millimeter));
    // With no margins the device origin is the page's corner, so an item's millimetre coordinates
    // scale straight to device units without any offset.
    writer.setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
}

// A text item as QPainter lays it out in its frame, in device units of `unitsPerMm`, its font sized for the
// device: what a report page must show for it.
void drawLaidOut(QPainter &painter, const ReportItem &item, double unitsPerMm)
{
    QFont device = reportQFont(item.font);
    // Rescales the size so its points come out at unitsPerMm device units a millimetre, whatever
    // dpi the device reports. On the 600 dpi PDF writer the factor is 600 / 600, so a 10 pt font
    // stays 10 pt. On an image at 8 dots a millimetre, 8 × 25.4 = 203.2 is divided by the image's
    // own dpi instead.
    device.setPointSizeF(item.font.size * unitsPerMm * 25.4 / painter.device()->logicalDpiY());
    painter.setFont(device);
    painter.setPen(Qt::black);
    // Only Right and Center are mapped; any other alignment value is drawn left-aligned.
    const int align = item.alignment == TextAlignment::Right    ? Qt::AlignRight
                      : item.alignment == TextAlignment::Center ? Qt::AlignHCenter
                                                                : Qt::AlignLeft;
    const QRectF &r = item.rect;
    // The frame is converted from millimetres to device units, and the text is always aligned to
    // the frame's top, whatever the frame's height. No word-wrap flag is passed, so a text wider
    // than its frame is not broken into lines here.
    painter.drawText(QRectF(r.left() * unitsPerMm, r.top() * unitsPerMm, r.width() * unitsPerMm, r.height() * unitsPerMm),
                     Qt::AlignTop | align, item.text);
}

// The dark pixels of an image within a strip, in every `step`-th column.
int inkIn(const QImage &image, const QRect &strip, int step = 1)
{
    // Counts pixels whose grey level is below 128. Rows run from strip.top() to strip.bottom() -
    // 1. Columns span the whole image width whatever the strip's left and right, so with step 2
    // only about half the ink is seen, and the tests' thresholds are set against that.
    int ink = 0;
    for (int y = strip.top(); y < strip.bottom(); ++y)
        for (int x = 0; x < image.width(); x += step)
            ink += qGray(image.pixel(x, y)) < 128;
    return ink;
}

// Generates a report from an inline template: a title band with a label and a stretching rich
// text, a detail band with two data texts and a line, and a page footer showing the page-set
// variable. With the default 120 rows the tests expect exactly three pages. Row i holds the name
// with number i and i × 3 points, so row 120 carries 360.
std::shared_ptr<ReportPageCache> studentList(int rows = 120)
{
    Report report;
    QString error;
    // EXPECT and not ASSERT because gtest's ASSERT macros can only be used in functions returning
    // void, and this one returns the cache.
    EXPECT_TRUE(ReportTemplate::load(R"xml(<report version="1" documentName="Seznam studentů (přihlašovací jména a hesla)">
        <body pipeline="sznStudentu">
        <band kind="title" height="18"><label name="lblNadpis" width="180" height="10" fontSize="16" fontBold="1"><text>Žluťoučký kůň úpěl ďábelské ódy</text></label>
          <richText name="rtfPoznamka" top="11" width="180" height="6" stretch="1"><text>{\rtf1\ansi\deff0{\fonttbl{\f0 Times New Roman;}}\f0\fs20 Pozn\'e1mka \b pod \'e8arou\b0.\par}</text></richText></band>
        <band kind="detail" height="6"><dbText name="dtJmeno" field="Jmeno" width="80" height="5"/><dbText name="dtBody" field="Body" left="120" width="20" height="5" alignment="right"/><line name="Line1" top="5.5" width="180" height="0"/></band>
        <band kind="pageFooter" height="8"><systemVariable name="varStrana" variable="pageSet" left="120" width="60" height="5" alignment="right"/></band>
        </body></report>)xml", report, &error)) << error.toStdString();
    MemTable table;
    // The fields are defined before CreateDataSet, and rows are appended only after it. Each row
    // is an Append, its field values, then a Post.
    table.AddFieldDef("Jmeno", FieldType::String, 40);
    table.AddFieldDef("Body", FieldType::Integer);
    table.CreateDataSet();
    for (int i = 1; i <= rows; ++i) {
        table.Append();
        table.FieldByName("Jmeno")->SetValue(QStringLiteral("Študent Č. %1").arg(i));
        table.FieldByName("Body")->SetValue(i * 3);
        table.Post();
    }
    ReportData data;
    // Registered under the name the template's body pipeline refers to, so the detail band
    // iterates this table.
    data.addDataSet("sznStudentu", &table);
    // Opening the data for the report comes before building the engine on report and data.
    data.open(report, nullptr);
    ReportEngine engine(report, data);
    EXPECT_TRUE(engine.generate(&error)) << error.toStdString();
    // takePages hands the generated cache over. Wrapping it in a shared_ptr lets the cache outlive
    // the local table, data and engine, and lets the preview test share it through setPages.
    return std::shared_ptr<ReportPageCache>(engine.takePages());
}

// Builds a ReportFont from a family in UTF-8, a size in points and the style flags. Every other
// field of ReportFont keeps its default.
ReportFont reportFont(const char *family, double size, bool bold = false, bool italic = false, bool underline = false)
{
    ReportFont result;
    result.family = QString::fromUtf8(family);
    result.size = size;
    result.bold = bold;
    result.italic = italic;
    result.underline = underline;
    return result;
}

// The PDF the cache writes and the reference PDF, with their first pages drawn at the resolution (empty
// pictures for a PDF that does not load).
struct WrittenAndMeant
{
    std::unique_ptr<Poppler::Document> written;
    std::unique_ptr<Poppler::Document> reference;
    // The written and reference first pages as rendered images. Both stay null images when either
    // PDF fails to load.
    QImage shown;
    QImage meant;
};

WrittenAndMeant writtenAndMeant(const ReportPageCache &cache, const QByteArray &expected, double dpi)
{
    // The written PDF comes from reportToPdf on the cache; the reference is the tests' own bytes.
    WrittenAndMeant result{Poppler::Document::loadFromData(reportToPdf(cache)), Poppler::Document::loadFromData(expected), {}, {}};
    // Renders only when both documents load, so callers assert on written and reference before
    // touching any pixels.
    if (result.written && result.reference) {
        // The Poppler documents are kept in the result because the tests later read text boxes
        // from their pages.
        result.shown = result.written->page(0)->renderToImage(dpi, dpi);
        result.meant = result.reference->page(0)->renderToImage(dpi, dpi);
    }
    return result;
}

// Reads one archive entry into memory. An archive that does not open, or an entry that is not in
// it, gives an empty array.
QByteArray unzipEntry(const QString &archive, const char *entry)
{
    int error = 0;
    zip_t *zip = zip_open(QFile::encodeName(archive).constData(), ZIP_RDONLY, &error);
    if (!zip)
        return {};
    QByteArray result;
    zip_stat_t stat;
    // zip_stat gives the uncompressed size, which sizes the buffer before the single read.
    if (zip_stat(zip, entry, 0, &stat) == 0) {
        zip_file_t *file = zip_fopen(zip, entry, 0);
        result.resize(qsizetype(stat.size));
        zip_fread(file, result.data(), stat.size);
        zip_fclose(file);
    }
    // The archive is closed whether or not the entry was found.
    zip_close(zip);
    return result;
}

} // namespace

TEST(ReportOutput, PdfKeepsPagesTextsFontsAndDocumentInformation)
{
    // Default 120 rows. The next line asserts three pages, so the indices 0 to 2 used below are
    // valid.
    const auto pages = studentList();
    ASSERT_EQ(pages->pages.size(), 3u);
    const QByteArray pdf = reportToPdf(*pages);
    std::unique_ptr<Poppler::Document> document = Poppler::Document::loadFromData(pdf);
    ASSERT_TRUE(document);
    // reportToPdf without passwords must write an unencrypted file.
    EXPECT_FALSE(document->isEncrypted());
    ASSERT_EQ(document->numPages(), 3);
    // Saves a render of the first page to the working directory for a look by eye; nothing is
    // asserted on it.
    document->page(0)->renderToImage(100, 100).save("report_pdf_page.png");
    // Physical layout extracts the text in page order. The checks cover Czech letters with
    // diacritics, the rich text kept as text, and the footer's page set as "Strana 1 z 3".
    const QString first = document->page(0)->text(QRectF(), Poppler::Page::PhysicalLayout);
    EXPECT_TRUE(first.contains("Žluťoučký kůň úpěl ďábelské ódy")) << first.toStdString();
    EXPECT_TRUE(first.contains("Študent Č. 1")) << first.toStdString();
    EXPECT_TRUE(first.contains("Poznámka pod čarou.")) << "rich text stays text";
    EXPECT_TRUE(first.contains("Strana 1 z 3")) << first.toStdString();
    // The 120th row must fall on the third page.
    EXPECT_TRUE(document->page(2)->text(QRectF(), Poppler::Page::PhysicalLayout).contains("Študent Č. 120"));
    // The title comes from the cache's document name, which the template's documentName attribute
    // set.
    EXPECT_EQ(document->info("Title"), pages->documentName);
    EXPECT_EQ(document->info("Author"), QString("Orvenik"));
    EXPECT_EQ(document->info("Producer"), QString("Kolmar - Scholix"));
    const QList<Poppler::FontInfo> fonts = document->fonts();
    ASSERT_FALSE(fonts.isEmpty());
    // Each font the document lists, and there must be at least one, has to be embedded.
    for (const Poppler::FontInfo &font : fonts)
        EXPECT_TRUE(font.isEmbedded()) << font.name().toStdString();
    // A4 in points: 210 × 72 / 25.4 ≈ 595.3 wide and 297 × 72 / 25.4 ≈ 841.9 high, within one
    // point.
    const QSizeF size = document->page(0)->pageSizeF(); // points
    EXPECT_NEAR(size.width(), 210 * 72 / 25.4, 1);
    EXPECT_NEAR(size.height(), 297 * 72 / 25.4, 1);

    // the document information is written into the file where it stands: every entry of the cross-reference
    // table still points at its object, and the trailer names the file
    const qsizetype xref = pdf.mid(pdf.lastIndexOf("startxref") + 9).trimmed().split('\n').value(0).toLongLong();
    // The number after the last "startxref" is the byte offset of the cross-reference table. It
    // must start a table whose single subsection begins at object 0.
    ASSERT_TRUE(pdf.mid(xref).startsWith("xref\n0 "));
    const QList<QByteArray> lines = pdf.mid(xref).split('\n');
    // The table's second line reads "0 N", and N is the entry count; for example, "0 25" gives 25
    // entries, objects 0 to 24.
    const int count = lines.value(1).split(' ').value(1).toInt();
    ASSERT_GT(count, 10);
    for (int i = 1; i < count; ++i) {
        const QByteArray &entry = lines.value(2 + i);
        if (entry.endsWith("n ")) {
            EXPECT_TRUE(pdf.mid(entry.left(10).toLongLong()).startsWith(QByteArray::number(i) + " 0 obj")) << i;
        }
    }
    // The trailer carries a file identifier.
    EXPECT_TRUE(pdf.mid(xref).contains("/ID [<"));
    // Exactly one Producer entry may appear in the whole file.
    EXPECT_EQ(pdf.count("/Producer"), 1) << "Qt's own producer is replaced, not left behind";
}

// Texts of one line that fit their frames are drawn without laying them out as paragraphs: the PDF must show
// them exactly as QPainter lays them out in their frames, and the others (too wide, too low, other characters,
// alignments, underlines, line breaks) as before, clipped to their frames where they overflow.
TEST(ReportOutput, PdfTextsComeOutAsQPainterLaysThemOutInTheirFrames)
{
    // One item per row. Width and height are the frame in millimetres; the font and alignment are
    // what drawLaidOut and the PDF export both read.
    const struct
    {
        const char *text;
        ReportFont font;
        double width; // mm
        double height;
        TextAlignment alignment;
    } cases[] = {
        {"Študent Příjmení 49000", reportFont("Arial", 10), 80, 5, TextAlignment::Left},
        {"  mezery na začátku i na konci  ", reportFont("Arial", 10), 80, 5, TextAlignment::Left},
        {"Žluťoučký kůň úpěl ďábelské ódy", reportFont("Arial", 16, true), 180, 10, TextAlignment::Left},
        {"Kurzíva 123, AVAWAV Ty Te Yo", reportFont("Times New Roman", 11, false, true), 90, 6, TextAlignment::Left},
        {"Pevná šířka & znaky {}[]", reportFont("Courier New", 9), 90, 5, TextAlignment::Left},
        {"Velmi dlouhý text, který se nevejde do rámečku", reportFont("Arial", 10), 30, 5, TextAlignment::Left},
        {"Nízký rámeček", reportFont("Arial", 10), 60, 2, TextAlignment::Left},
        {"Cena 100 € a 5 µm", reportFont("Arial", 10), 60, 5, TextAlignment::Left},
        {"Vpravo", reportFont("Arial", 10), 60, 5, TextAlignment::Right},
        {"Uprostřed", reportFont("Arial", 10), 60, 5, TextAlignment::Center},
        {"Podtržený", reportFont("Arial", 10, false, false, true), 60, 5, TextAlignment::Left},
        {"První řádek\ndruhý řádek", reportFont("Arial", 10), 60, 10, TextAlignment::Left},
        {"Tabulátor\tuprostřed", reportFont("Arial", 10), 60, 5, TextAlignment::Left},
        // right-aligned and centred texts start where the layout starts them, kerning and odd widths included
        {"Kurzíva AVAWAV Ty Te Yo", reportFont("Times New Roman", 11, false, true), 87.3, 6, TextAlignment::Right},
        {"Žluťoučký kůň 49 000", reportFont("Arial", 8, true, true), 55.7, 4, TextAlignment::Right},
        {"1234567", reportFont("Arial", 8, true, true), 180, 4, TextAlignment::Right},
        {"Variace č.", reportFont("Arial", 8, true, true), 22, 4.5, TextAlignment::Right},
        {"Tučně uprostřed ďábelské ódy", reportFont("Arial", 13, true), 61.1, 6, TextAlignment::Center},
        {"VARIACE", reportFont("Arial", 16, true), 60, 8, TextAlignment::Center},
        {"Mezera na konci ", reportFont("Arial", 10), 60, 5, TextAlignment::Right},
        {" mezera na začátku", reportFont("Arial", 10), 60, 5, TextAlignment::Center},
        {"Příliš dlouhý text vpravo v úzkém rámečku", reportFont("Arial", 10), 20, 5, TextAlignment::Right},
        // short labels in frames just wide enough, and just too narrow
        {"A)", reportFont("Arial", 10, true), 7, 5, TextAlignment::Left},
        {"WW)", reportFont("Arial", 10, true), 7.2, 5, TextAlignment::Left},
        {"WW)", reportFont("Arial", 10, true), 6.6, 5, TextAlignment::Left},
        {"12.", reportFont("Arial", 8, true), 5, 5, TextAlignment::Right},
    };
    // The cache is built by hand, one page, with no template or engine involved.
    ReportPageCache cache;
    cache.documentName = "Texty";
    cache.pages.emplace_back();
    QByteArray expected;
    {
        // The block's end destroys the painter before the writer and the buffer (reverse order of
        // declaration). That ends the PDF and leaves its complete bytes in `expected` before they
        // are read.
        QBuffer buffer(&expected);
        buffer.open(QIODevice::WriteOnly);
        QPdfWriter writer(&buffer);
        setUpA4(writer);
        QPainter painter(&writer);
        // 600 / 25.4 ≈ 23.62, matching the resolution setUpA4 gives the writer.
        const double unitsPerMm = 600 / 25.4;
        double top = 10;
        for (const auto &c : cases) {
            ReportItem item;
            item.text = QString::fromUtf8(c.text);
            item.font = c.font;
            item.rect = QRectF(10, top, c.width, c.height);
            item.alignment = c.alignment;
            // The very item that goes into the cache is the one drawn into the reference, so both
            // sides work from identical data.
            cache.pages.front().items.push_back(item);
            drawLaidOut(painter, item, unitsPerMm);
            // Cases stand 10.5 mm apart. The 26 frames run from 10 mm to a last top of 10 + 25 ×
            // 10.5 = 272.5 mm, and the page ends at 297 mm.
            top += 10.5;
        }
    }
    const double dpi = 300;
    const auto [written, reference, shown, meant] = writtenAndMeant(cache, expected, dpi);
    ASSERT_TRUE(written && reference);
    // Equal page sizes are required before strips at the same place can be compared.
    ASSERT_EQ(shown.size(), meant.size());
    double top = 10;
    for (const auto &c : cases) {
        // each case's strip, with room around its frame
        const QRect strip = QRectF(0, (top - 3) * dpi / 25.4, shown.width(), 15 * dpi / 25.4).toRect();
        // QImage equality compares every pixel, so the written text must match the reference
        // exactly, not just closely.
        EXPECT_TRUE(shown.copy(strip) == meant.copy(strip)) << c.text;
        // A strip blank on both sides would pass the equality, so some ink is required too: more
        // than 20 dark pixels in every second column.
        EXPECT_GT(inkIn(shown, strip, 2), 20) << c.text;
        top += 10.5;
    }
    // Plain text extraction must find the first case's text.
    EXPECT_TRUE(written->page(0)->text(QRectF()).contains("Študent Příjmení 49000"));

    // the preview and the PNG pages draw on images the same way
    const double dotsPerMm = 8;
    // 8 dots a millimetre gives a 1680 × 2376 pixel page.
    QImage painted(QSize(int(210 * dotsPerMm), int(297 * dotsPerMm)), QImage::Format_RGB32);
    painted.fill(Qt::white);
    // drawn starts as a copy of the same white image; painting on either one gives it its own
    // pixels.
    QImage drawn = painted;
    {
        // The painter lives in its own block so it has finished on `painted` before the
        // comparison.
        QPainter painter(&painted);
        reportPaintPage(painter, cache.pages.front(), dotsPerMm);
    }
    QPainter painter(&drawn);
    painter.setRenderHint(QPainter::Antialiasing);
    for (const ReportItem &item : cache.pages.front().items)
        drawLaidOut(painter, item, dotsPerMm);
    // Ending the painter before reading `drawn` ensures all drawing has reached the image.
    painter.end();
    for (const ReportItem &item : cache.pages.front().items) {
        // The same 3 mm margin above the frame and 15 mm height as in the PDF comparison, here at
        // 8 dots a millimetre.
        const QRect strip = QRectF(0, (item.rect.top() - 3) * dotsPerMm, painted.width(), 15 * dotsPerMm).toRect();
        EXPECT_TRUE(painted.copy(strip) == drawn.copy(strip)) << item.text.toStdString();
    }
}

// Rich texts shown whole are drawn without a clip of their own; they must come out as a clipped drawing does,
// and so must the parts of one broken across pages and one cut by its frame, which keep their clip. A text after each checks that the state a rich text leaves does not change the next item.
// Whole texts of paragraphs alone are drawn paragraph by paragraph at their place: their glyphs stand where the
// clipped drawing puts them to within 1/64 point, and the same ink shows (a glyph may fall on the next pixel);
// a list keeps its bullets and is drawn as before.
TEST(ReportOutput, PdfRichTextsComeOutAsClippedToTheirFrames)
{
    // Rich texts use Arial 10. The bold 8 pt copy is the font of the short text placed after each
    // of them.
    ReportFont font;
    font.family = QStringLiteral("Arial");
    font.size = 10;
    ReportFont bold = font;
    bold.bold = true;
    bold.size = 8;
    const struct
    {
        const char *text;
        double width; // mm
        double frame; // the frame's height in mm (0: as tall as the text)
        double top;   // the part shown starts this many points into the text
        bool placed;  // drawn paragraph by paragraph at its place
        // The list case is HTML, so its document's content is replaced by the markup after it is
        // built.
        bool html = false;
    } cases[] = {
        {"K0", 165, 0, 0, true},
        {"Žluťoučký kůň úpěl ďábelské ódy", 60, 0, 0, true},
        {"První řádek\ndruhý řádek\ntřetí řádek", 80, 0, 0, true},
        {"První řádek\ndruhý řádek\ntřetí řádek", 80, 5, 0, false},                   // cut by its frame
        {"První řádek\ndruhý řádek\ntřetí řádek", 80, 0, 11, false},                  // the part after a page break
        {"Nerozdělitelnéslovodelšínežrámečekkterýhodrží", 20, 0, 0, true},            // as wide as its frame
        {"<ul><li>Odrážka jedna</li><li>Odrážka dvě</li></ul>", 80, 0, 0, false, true}, // a list
    };
    ReportPageCache cache;
    cache.documentName = "Texty";
    cache.pages.emplace_back();
    QByteArray expected;
    {
        QBuffer buffer(&expected);
        buffer.open(QIODevice::WriteOnly);
        QPdfWriter writer(&buffer);
        setUpA4(writer);
        QPainter painter(&writer);
        painter.setRenderHint(QPainter::Antialiasing);
        const double unitsPerMm = 600 / 25.4;
        double top = 10;
        for (const auto &c : cases) {
            ReportItem item;
            item.kind = ReportItemKind::Document;
            // The case text becomes a document at the frame's width in millimetres.
            item.document = reportDocument(QByteArray(c.text), false, font, c.width);
            if (c.html) {
                item.document->setHtml(QString::fromUtf8(c.text));
                // setHtml discards the earlier layout width, so the width is set again, in points.
                item.document->setTextWidth(c.width * PointsPerMm);
            }
            // The whole document's height in points, the unit the document is laid out in.
            const double whole = item.document->size().height();
            item.documentTop = c.top;
            // A frame height in millimetres is turned into points, cutting the text; otherwise the
            // part runs from documentTop to the end. For example, the 5 mm frame gives 5 × 72 /
            // 25.4 ≈ 14.17 points of the three-line text, and the page-break case shows everything
            // below its first 11 points.
            item.documentHeight = c.frame > 0 ? c.frame * PointsPerMm : whole - c.top;
            // The frame's height goes back from points to millimetres for the item's rect.
            item.rect = QRectF(10, top, c.width, item.documentHeight / PointsPerMm);
            cache.pages.front().items.push_back(item);
            // as every rich text was drawn: in points, translated to its part and clipped to it
            painter.save();
            // Device units per point: (600 / 25.4) / (72 / 25.4) = 600 / 72 ≈ 8.33.
            painter.scale(unitsPerMm / PointsPerMm, unitsPerMm / PointsPerMm);
            // Document y = documentTop lands on the frame's top, so a part taken after a page
            // break starts at its frame.
            painter.translate(item.rect.left() * PointsPerMm, item.rect.top() * PointsPerMm - item.documentTop);
            // The clip is in document coordinates: documentHeight points from documentTop, and as
            // wide as the frame.
            const QRectF clip(0, item.documentTop, item.rect.width() * PointsPerMm, item.documentHeight);
            painter.setClipRect(clip, Qt::IntersectClip);
            QAbstractTextDocumentLayout::PaintContext context;
            // The paint context gets the same clip, so the layout draws only what falls inside it.
            context.clip = clip;
            // The palette's text colour sets the ink for characters without a colour of their own.
            context.palette.setColor(QPalette::Text, Qt::black);
            item.document->documentLayout()->draw(&painter, context);
            // Restoring drops the transform and clip, so the text after is drawn without them. The
            // export has to leave the same clean state after each rich text for the strips to
            // match.
            painter.restore();
            ReportItem after;
            after.text = QStringLiteral("B)");
            after.font = bold;
            // The "B)" text stands 16 mm below the rich text's top, in a 7 mm frame that only just
            // holds it.
            after.rect = QRectF(10, top + 16, 7, 5);
            cache.pages.front().items.push_back(after);
            drawLaidOut(painter, after, unitsPerMm);
            // Cases stand 24 mm apart; the seventh starts at 10 + 6 × 24 = 154 mm.
            top += 24;
        }
    }
    const double dpi = 300;
    const auto [written, reference, shown, meant] = writtenAndMeant(cache, expected, dpi);
    ASSERT_TRUE(written && reference);
    ASSERT_EQ(shown.size(), meant.size());
    double top = 10;
    for (const auto &c : cases) {
        // From 2 mm above the case for 24 mm, so the strip covers the rich text and its "B)" text.
        const QRect strip = QRectF(0, (top - 2) * dpi / 25.4, shown.width(), 24 * dpi / 25.4).toRect();
        const int ink = inkIn(shown, strip);
        const int meantInk = inkIn(meant, strip);
        // Placed cases may move a glyph by a pixel, so only the ink count must agree, within 1%.
        // The integer division gives a tolerance of 40 for 4000 dark pixels and none below 100.
        if (c.placed)
            EXPECT_NEAR(ink, meantInk, meantInk / 100) << c.text;
        else
            EXPECT_TRUE(shown.copy(strip) == meant.copy(strip)) << c.text << " at " << c.top;
        // More than 40 dark pixels, so a case missing from both renders still fails.
        EXPECT_GT(ink, 40) << c.text;
        top += 24;
    }
    // every glyph where the clipped drawing has it
    const auto shownBoxes = written->page(0)->textList();
    const auto meantBoxes = reference->page(0)->textList();
    ASSERT_EQ(shownBoxes.size(), meantBoxes.size());
    for (size_t i = 0; i < shownBoxes.size(); ++i) {
        EXPECT_EQ(shownBoxes[i]->text(), meantBoxes[i]->text());
        // ASSERT on equal lengths so that charBoundingBox(k) is valid for both boxes in the loop.
        ASSERT_EQ(shownBoxes[i]->text().size(), meantBoxes[i]->text().size());
        for (int k = 0; k < shownBoxes[i]->text().size(); ++k) {
            const QRectF shownChar = shownBoxes[i]->charBoundingBox(k);
            const QRectF meantChar = meantBoxes[i]->charBoundingBox(k);
            // Positions may differ by 1/64 point; widths by only 0.001 point, since each glyph is
            // the same.
            EXPECT_NEAR(shownChar.left(), meantChar.left(), 1.0 / 64) << shownBoxes[i]->text().toStdString() << " " << k;
            EXPECT_NEAR(shownChar.top(), meantChar.top(), 1.0 / 64) << shownBoxes[i]->text().toStdString() << " " << k;
            EXPECT_NEAR(shownChar.width(), meantChar.width(), 0.001) << shownBoxes[i]->text().toStdString() << " " << k;
        }
    }
    const QString text = written->page(0)->text(QRectF());
    EXPECT_TRUE(text.contains(QStringLiteral("Žluťoučký kůň"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Odrážka dvě"))) << text.toStdString();
}

// Lines are drawn in the device's units like the texts beside them; they must come out as lines drawn in points
// with a pen as wide in points (at least 0.1 mm), across and down, and the text after each keeps its own look.
TEST(ReportOutput, PdfLinesComeOutAsDrawnInPoints)
{
    const struct
    {
        // Frame size in millimetres. The line runs across when the width is at least the height,
        // and down otherwise.
        double width;  // mm
        double height; // mm (0: a line across)
        double pen;    // mm
    } cases[] = {
        {180, 0, 0.3}, {140, 0, 0.5}, {180, 0, 0.1}, {100, 0, 0.02}, {1.5, 7, 1.2}, {0, 20, 0.3}, {73.3, 0.4, 0.6},
    };
    ReportFont font;
    font.family = QStringLiteral("Arial");
    font.size = 8;
    ReportPageCache cache;
    cache.documentName = "Čáry";
    cache.pages.emplace_back();
    QByteArray expected;
    {
        QBuffer buffer(&expected);
        buffer.open(QIODevice::WriteOnly);
        QPdfWriter writer(&buffer);
        setUpA4(writer);
        QPainter painter(&writer);
        painter.setRenderHint(QPainter::Antialiasing);
        const double unitsPerMm = 600 / 25.4;
        double top = 10;
        for (const auto &c : cases) {
            ReportItem line;
            line.kind = ReportItemKind::Line;
            line.rect = QRectF(15, top, c.width, c.height);
            line.penWidth = c.pen;
            cache.pages.front().items.push_back(line);
            painter.save();
            // The reference draws in points, at 600 / 72 device units each.
            painter.scale(unitsPerMm / PointsPerMm, unitsPerMm / PointsPerMm);
            QPen pen(Qt::black);
            // The pen has a floor of 0.1 mm: 0.02 mm becomes 0.1 × 72 / 25.4 ≈ 0.283 points, while
            // 0.3 mm gives ≈ 0.85 points.
            pen.setWidthF(std::max(c.pen, 0.1) * PointsPerMm);
            painter.setPen(pen);
            const QRectF r(line.rect.left() * PointsPerMm, line.rect.top() * PointsPerMm, line.rect.width() * PointsPerMm,
                           line.rect.height() * PointsPerMm);
            // Across along the top edge, or down along the left one: 1.5 × 7 mm is drawn from (15,
            // top) to (15, top + 7).
            painter.drawLine(r.topLeft(), r.width() >= r.height() ? r.topRight() : r.bottomLeft());
            // Restoring resets the pen and scale before the text after the line is drawn.
            painter.restore();
            ReportItem after;
            after.text = QStringLiteral("Kolmar - Scholix");
            after.font = font;
            // The text's frame starts 2 mm under the line's top. A pen width left behind by the
            // line would change how the text looks in the strip.
            after.rect = QRectF(20, top + 2, 80, 5);
            cache.pages.front().items.push_back(after);
            drawLaidOut(painter, after, unitsPerMm);
            // 25 mm apart; the seven lines start at 10, 35, …, 160 mm.
            top += 25;
        }
    }
    const double dpi = 300;
    const auto [written, reference, shown, meant] = writtenAndMeant(cache, expected, dpi);
    ASSERT_TRUE(written && reference);
    ASSERT_EQ(shown.size(), meant.size());
    double top = 10;
    for (const auto &c : cases) {
        const QRect strip = QRectF(0, (top - 2) * dpi / 25.4, shown.width(), 24 * dpi / 25.4).toRect();
        // Each line and its text must render pixel for pixel as in the reference.
        EXPECT_TRUE(shown.copy(strip) == meant.copy(strip)) << c.width << " x " << c.height << ", pen " << c.pen;
        // More than 100 dark pixels, so a line that vanished from both renders still fails.
        EXPECT_GT(inkIn(shown, strip), 100) << c.width << " x " << c.height;
        top += 25;
    }
}

// A page draws its black rich texts after the texts and lines around them; it must look as its items drawn one
// by one in their order: a shape drawn over a rich text covers it, a text drawn over a rich text with a
// background stays on top, and texts, lines and black rich texts side by side show as they are.
TEST(ReportOutput, PdfPageLooksAsItsItemsDrawnInTheirOrder)
{
    ReportFont font;
    font.family = QStringLiteral("Arial");
    font.size = 10;
    // Documents are measured on the report's measuring device, with no margin, in the report font,
    // and laid out at the frame's width in points, as the report lays out its rich texts.
    const auto document = [&](const QString &html, double width) {
        auto result = std::make_shared<QTextDocument>();
        result->documentLayout()->setPaintDevice(reportMeasureDevice());
        result->setDocumentMargin(0);
        result->setDefaultFont(reportQFont(font));
        result->setHtml(html);
        result->setTextWidth(width * PointsPerMm);
        return result;
    };
    const auto richText = [&](const std::shared_ptr<QTextDocument> &aDocument, double left, double top, double width) {
        ReportItem item;
        item.kind = ReportItemKind::Document;
        item.document = aDocument;
        // The item shows the whole document: documentTop keeps its default and the height is the
        // document's own.
        item.documentHeight = aDocument->size().height();
        item.rect = QRectF(left, top, width, item.documentHeight / PointsPerMm);
        return item;
    };
    const auto text = [&](const QString &aText, double left, double top, double width) {
        ReportItem item;
        item.text = aText;
        item.font = font;
        // Text frames are 5 mm tall.
        item.rect = QRectF(left, top, width, 5);
        return item;
    };
    const auto shape = [](const QRectF &rect, const QString &fill) {
        ReportItem item;
        item.kind = ReportItemKind::Shape;
        item.rect = rect;
        // The fill is a colour string, as QColor(item.fillColor) reads it in the later test.
        item.fillColor = fill;
        return item;
    };
    const auto line = [](double left, double top, double width) {
        ReportItem item;
        item.kind = ReportItemKind::Line;
        // A 0.3 mm tall rect with a 0.3 mm pen, drawn across because it is wider than tall.
        item.rect = QRectF(left, top, width, 0.3);
        item.penWidth = 0.3;
        return item;
    };
    // One document drawn by five items: the four answers and the last one at 70 mm.
    const auto black = document(QStringLiteral("Černý text odpovědi"), 80);
    ReportPageCache cache;
    cache.documentName = "Pořadí";
    cache.pages.emplace_back();
    std::vector<ReportItem> &items = cache.pages.front().items;
    // answers: a label and its black rich text side by side, a line under them
    for (int i = 0; i < 4; ++i) {
        // Labels "A)" to "D)" at 10, 16, 22 and 28 mm. Each has its rich text beside it, from 17
        // mm.
        items.push_back(text(QStringLiteral("%1)").arg(QChar(u'A' + i)), 10, 10 + i * 6, 7));
        items.push_back(richText(black, 17, 10 + i * 6, 80));
    }
    items.push_back(line(10, 35, 100));
    // a black rich text covered by a grey box drawn after it, then a text on the box
    items.push_back(richText(document(QStringLiteral("Zakrytý text"), 60), 10, 45, 60));
    // The box spans 8–78 × 43–53 mm and comes after the rich text at 45 mm, so it must hide that
    // text.
    items.push_back(shape(QRectF(8, 43, 70, 10), QStringLiteral("#e6e6e6")));
    items.push_back(text(QStringLiteral("Pole"), 50, 46, 25));
    // a rich text with a yellow background and red letters, a black text drawn over it
    items.push_back(richText(document(QStringLiteral("<span style=\"background-color:#ffff00; color:#ff0000\">Žlutý podklad s červeným písmem</span>"), 80), 10, 60, 80));
    items.push_back(text(QStringLiteral("Přes podklad"), 14, 60, 50));
    items.push_back(richText(black, 17, 70, 80));

    QByteArray expected;
    {
        QBuffer buffer(&expected);
        buffer.open(QIODevice::WriteOnly);
        QPdfWriter writer(&buffer);
        setUpA4(writer);
        QPainter painter(&writer);
        // The reference is the per-item routine applied to each item in list order, at 600 / 25.4
        // units per millimetre. The page export must match that however it groups its drawing.
        for (const ReportItem &item : items)
            reportPaintItem(painter, item, 600 / 25.4);
    }
    const double dpi = 200;
    const auto [written, reference, shown, meant] = writtenAndMeant(cache, expected, dpi);
    ASSERT_TRUE(written && reference);
    ASSERT_EQ(shown.size(), meant.size());
    // The top-left 120 × 90 mm, which holds every item: about 945 × 709 pixels at 200 dpi.
    const QRect area = QRectF(0, 0, 120 * dpi / 25.4, 90 * dpi / 25.4).toRect();
    EXPECT_TRUE(shown.copy(area) == meant.copy(area));
    // the covered text does not show through the box; the text over the yellow background does
    const auto dark = [&](const QRectF &mm) {
        int count = 0;
        // Converts millimetres to pixels at 200 dpi. The count uses a grey level under 60,
        // stricter than inkIn.
        const QRect r = QRectF(mm.left() * dpi / 25.4, mm.top() * dpi / 25.4, mm.width() * dpi / 25.4, mm.height() * dpi / 25.4).toRect();
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x)
                count += qGray(shown.pixel(x, y)) < 60;
        return count;
    };
    // The probe, 8–48 mm across, covers where the hidden text starts at 10 mm and stops before the
    // "Pole" text at 50 mm.
    EXPECT_EQ(dark(QRectF(8, 43, 40, 10)), 0) << "the covered text shows through the box";
    EXPECT_GT(dark(QRectF(50, 46, 25, 5)), 20);
    // The black text at 14 mm must show dark over the yellow background, not under it.
    EXPECT_GT(dark(QRectF(14, 60, 30, 5)), 20) << "the black text over the background";
    EXPECT_TRUE(written->page(0)->text(QRectF()).contains(QStringLiteral("Černý text odpovědi")));
}

TEST(ReportOutput, EncryptedPdfAllowsPrintingAndCopyingAndOpensOnlyWithItsPassword)
{
    // Ten rows are enough for the first row on the first page.
    const auto pages = studentList(10);
    // The pair is owner then user password. An empty user password lets anyone open the file,
    // while the permissions stay under the owner password.
    const QByteArray ownerOnly = reportToPdf(*pages, {"tajneHeslo", ""});
    std::unique_ptr<Poppler::Document> document = Poppler::Document::loadFromData(ownerOnly);
    ASSERT_TRUE(document);
    EXPECT_TRUE(document->isEncrypted());
    EXPECT_FALSE(document->isLocked()) << "an owner password alone protects the permissions, not the reading";
    // Printing and copying are granted; changing is not.
    EXPECT_TRUE(document->okToPrint());
    EXPECT_TRUE(document->okToCopy());
    EXPECT_FALSE(document->okToChange());
    EXPECT_TRUE(document->page(0)->text(QRectF(), Poppler::Page::PhysicalLayout).contains("Študent Č. 1"));

    const QByteArray withUser = reportToPdf(*pages, {"tajneHeslo", "ctenar"});
    document = Poppler::Document::loadFromData(withUser);
    ASSERT_TRUE(document);
    EXPECT_TRUE(document->isLocked());
    // Wrong passwords must either fail to load or leave the document locked.
    document = Poppler::Document::loadFromData(withUser, "spatne", "spatne");
    EXPECT_TRUE(!document || document->isLocked());
    // The user password opens it; it is passed as both the owner and the user password.
    document = Poppler::Document::loadFromData(withUser, "ctenar", "ctenar");
    ASSERT_TRUE(document);
    EXPECT_FALSE(document->isLocked());
    EXPECT_TRUE(document->page(0)->text(QRectF(), Poppler::Page::PhysicalLayout).contains("Študent Č. 1"));
}

TEST(ReportOutput, PngHtmlAndXlsxCarryThePages)
{
    const auto pages = studentList();
    QTemporaryDir dir;
    QString error;
    // The name given is a base. Each page is written as seznam_1.png, seznam_2.png and so on, at
    // 100 dpi.
    ASSERT_TRUE(reportSavePng(*pages, dir.filePath("seznam.png"), 100, &error)) << error.toStdString();
    for (int i = 1; i <= 3; ++i)
        EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("seznam_%1.png").arg(i))));
    const QImage image(dir.filePath("seznam_1.png"));
    // 210 / 25.4 × 100 ≈ 826.8, rounded to 827 pixels wide.
    EXPECT_EQ(image.width(), qRound(210 / 25.4 * 100));
    int dark = 0;
    // Every second row and column, so the 500 threshold is checked against a quarter of the
    // pixels.
    for (int y = 0; y < image.height(); y += 2)
        for (int x = 0; x < image.width(); x += 2)
            dark += qGray(image.pixel(x, y)) < 128;
    EXPECT_GT(dark, 500) << "texts and lines were drawn";

    const QString html = reportToHtml(*pages);
    EXPECT_TRUE(html.contains("Študent Č. 120"));
    // The document name is written into the title element.
    EXPECT_TRUE(html.contains("<title>Seznam studentů (přihlašovací jména a hesla)</title>"));
    // With true the HTML is written as XHTML, so an XML reader must get through it without an
    // error.
    QXmlStreamReader xhtml(reportToHtml(*pages, true));
    int divs = 0;
    while (!xhtml.atEnd())
        if (xhtml.readNext() == QXmlStreamReader::StartElement && xhtml.name() == u"div")
            ++divs;
    EXPECT_FALSE(xhtml.hasError()) << xhtml.errorString().toStdString();
    // There must be more divs than the 240 texts of the 120 detail rows.
    EXPECT_GT(divs, 240);
    ASSERT_TRUE(reportSaveHtml(*pages, dir.filePath("seznam.html")));

    ASSERT_TRUE(reportSaveXlsx(*pages, dir.filePath("seznam.xlsx"), &error)) << error.toStdString();
    const QByteArray sheet = unzipEntry(dir.filePath("seznam.xlsx"), "xl/worksheets/sheet1.xml");
    const QByteArray strings = unzipEntry(dir.filePath("seznam.xlsx"), "xl/sharedStrings.xml");
    EXPECT_TRUE(QString::fromUtf8(strings).contains("Študent Č. 7"));
    EXPECT_TRUE(QString::fromUtf8(strings).contains("Strana 2 z 3"));
    // Row 1 has 1 × 3 = 3 points, written as a number cell B3 beside the names.
    EXPECT_TRUE(sheet.contains("<c r=\"B3\"><v>3</v></c>")) << "points are numbers in the column right of the names";
    // The "neni" directory does not exist in the temporary directory, so saving fails and must set
    // an error message.
    EXPECT_FALSE(reportSaveXlsx(*pages, dir.filePath("neni/seznam.xlsx"), &error));
    EXPECT_FALSE(error.isEmpty());
}

TEST(ReportOutput, PreviewMovesBetweenPagesZoomsAndFinds)
{
    const auto pages = studentList();
    ReportPreview preview;
    // A 700 pixel high viewport, against which the whole-page zoom is checked.
    preview.resize(900, 700);
    preview.setPages(pages);
    preview.show();
    EXPECT_EQ(preview.statusText(), QString("Strana 1 z 3"));
    // Buttons are picked by their order among the preview's tool buttons: 0 goes to the first
    // page, 2 to the next, 3 to the last.
    auto *next = preview.findChildren<QToolButton *>()[2];
    auto *last = preview.findChildren<QToolButton *>()[3];
    auto *first = preview.findChildren<QToolButton *>()[0];
    QTest::mouseClick(next, Qt::LeftButton);
    // currentPage counts from 0, while the status text and spin box count from 1.
    EXPECT_EQ(preview.currentPage(), 1);
    QTest::mouseClick(last, Qt::LeftButton);
    EXPECT_EQ(preview.currentPage(), 2);
    // On the last page the "last" button is disabled.
    EXPECT_FALSE(last->isEnabled());
    QTest::mouseClick(first, Qt::LeftButton);
    EXPECT_EQ(preview.currentPage(), 0);
    auto *spin = preview.findChild<QSpinBox *>();
    // The spin box is 1-based: 3 selects page index 2.
    spin->setValue(3);
    EXPECT_EQ(preview.currentPage(), 2);
    EXPECT_EQ(preview.statusText(), QString("Strana 3 z 3"));

    auto *zoom = preview.findChild<QComboBox *>();
    zoom->setCurrentText("100 %");
    // Scale is pixels per millimetre; at 100% that is logicalDpiX / 25.4, for example 96 / 25.4 ≈
    // 3.78.
    EXPECT_NEAR(preview.scale(), preview.logicalDpiX() / 25.4, 1e-9);
    zoom->setCurrentText("200 %");
    EXPECT_NEAR(preview.scale(), 2 * preview.logicalDpiX() / 25.4, 1e-9);
    zoom->setCurrentText("Celá stránka");
    const double whole = preview.scale();
    // The whole page's 297 mm must fit in the widget's 700 pixel height.
    EXPECT_LE(297 * whole, 700);
    zoom->setCurrentText("Šířka stránky");
    // Fitting the 210 mm width into the 900 pixel wide widget must zoom in further than fitting
    // the whole page.
    EXPECT_GT(preview.scale(), whole);

    // An empty name matches any QLineEdit, so this is the first one found, taken as the search
    // box.
    auto *search = preview.findChild<QLineEdit *>("");
    ASSERT_TRUE(search);
    search->setText("Študent Č. 60");
    // Return starts the search. Row 60 stands on the second page, index 1.
    QTest::keyClick(search, Qt::Key_Return);
    EXPECT_EQ(preview.currentPage(), 1);
    // A text that is nowhere returns false and leaves the current page as it was.
    EXPECT_FALSE(preview.findText("nic takového"));
    EXPECT_EQ(preview.currentPage(), 1);

    zoom->setCurrentText("Celá stránka");
    preview.grab().save(QStringLiteral("report_preview.png"));
}

TEST(ReportOutput, PrintingToAFileAndRtfCarryThePages)
{
    const auto pages = studentList();
    QTemporaryDir dir;
    // The printer writes a PDF file, limited to pages 2 to 3.
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(dir.filePath("tisk.pdf"));
    printer.setFromTo(2, 3);
    QString error;
    ASSERT_TRUE(reportPrint(*pages, printer, &error)) << error.toStdString();
    std::unique_ptr<Poppler::Document> document = Poppler::Document::load(dir.filePath("tisk.pdf"));
    ASSERT_TRUE(document);
    // Only the requested range is printed: two of the three pages.
    ASSERT_EQ(document->numPages(), 2) << "pages 2 to 3 of 3";
    // The first printed page is the report's second page.
    EXPECT_TRUE(document->page(0)->text(QRectF(), Poppler::Page::PhysicalLayout).contains("Strana 2 z 3"));

    const QByteArray rtf = reportToRtf(*pages);
    EXPECT_TRUE(rtf.startsWith("{\\rtf1"));
    // Pages are separated, not ended, by \page: three pages give two.
    EXPECT_EQ(rtf.count("\\page"), 2) << "a page break before pages 2 and 3";
    QTextDocument back;
    // The output is read back into a QTextDocument by the RTF reader.
    ASSERT_TRUE(TkoRtfReader::Read(rtf, back));
    const QString text = back.toPlainText();
    EXPECT_TRUE(text.contains("Žluťoučký kůň úpěl ďábelské ódy"));
    EXPECT_TRUE(text.contains("Poznámka pod čarou."));
    // Row 120's name and its 360 points, separated by a tab.
    EXPECT_TRUE(text.contains("Študent Č. 120\t360")) << "texts of one line are separated by a tab";
}

namespace {

// Encodes a single-colour image as JPEG at quality 90, giving the bytes of a photo for an image
// component.
QByteArray jpegPhoto(QSize size, QColor colour)
{
    QImage photo(size, QImage::Format_RGB32);
    photo.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    photo.save(&buffer, "JPEG", 90);
    return bytes;
}

// A page with a photo, a barcode, a check box and a line over a list whose texts look like numbers but are
// not, beside counts that are.
std::unique_ptr<LayoutRun> mixedPage()
{
    // 2400 × 1800 pixels in a 40 × 30 mm frame, base64-encoded to sit as the image's text in the
    // template.
    const QByteArray photo = jpegPhoto(QSize(2400, 1800), QColor(200, 30, 30)).toBase64();
    auto run = std::make_unique<LayoutRun>(QByteArray(R"(<report version="2" documentName="Test"><body pipeline="t">
        <band kind="title" height="40">
          <image name="imFoto" width="40" height="30"><text>)") + photo + R"(</text></image>
          <barcode name="bcKod" left="50" width="60" height="20"><text>KOLMAR-42</text></barcode>
          <checkBox name="cbHotovo" left="120" width="5" height="5"><text>True</text></checkBox>
          <line name="lnPod" top="35" width="180" height="0" penWidth="0.5"/>
        </band>
        <band kind="detail" height="6"><dbText name="dtJmeno" field="Jmeno" width="60" height="5"/><dbText name="dtTelefon" field="Telefon" left="70" width="50" height="5"/><dbText name="dtPocet" field="Pocet" left="140" width="30" height="5" alignment="right"/></band>
        </body></report>)");
    // Rows are given as ID, Jmeno, Telefon and Pocet. Names such as "Nan" and "007", and the phone
    // and "1.000", look numeric but are texts; 7 and 12 are counts. The data set is registered
    // under "t", the template's pipeline.
    run->add("t", table({"ID", "Jmeno", "Telefon", "Pocet"}, {{1, "Nan", "+420 777 123 456", 7}, {2, "007", "1.000", 12}}));
    // Generates before any caller reads run->engine's pages.
    run->generate();
    return run;
}

// The cells of the first sheet by reference: shared or inline strings as texts, numbers as doubles.
std::map<QString, QVariant> xlsxCells(const QString &file)
{
    // Shared strings are indexed by position, in the order their t elements come.
    QStringList shared;
    QXmlStreamReader strings(unzipEntry(file, "xl/sharedStrings.xml"));
    while (!strings.atEnd())
        if (strings.readNext() == QXmlStreamReader::StartElement && strings.name() == u"t")
            shared << strings.readElementText();
    std::map<QString, QVariant> cells;
    QXmlStreamReader sheet(unzipEntry(file, "xl/worksheets/sheet1.xml"));
    QString reference;
    QString type;
    while (!sheet.atEnd()) {
        if (sheet.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (sheet.name() == u"c") {
            reference = sheet.attributes().value("r").toString();
            type = sheet.attributes().value("t").toString();
        } else if (sheet.name() == u"v") {
            const QString value = sheet.readElementText();
            // A cell whose t attribute is "s" holds a shared string index; otherwise the value is
            // read as a number. For example, <c r="A5" t="s"><v>2</v></c> maps "A5" to the third
            // shared string.
            cells[reference] = type == u"s" ? QVariant(shared.value(value.toInt())) : QVariant(value.toDouble());
        }
    }
    // EXPECT rather than ASSERT because this function returns a value.
    EXPECT_FALSE(sheet.hasError()) << sheet.errorString().toStdString();
    return cells;
}

QStringList zipEntries(const QString &archive)
{
    int error = 0;
    zip_t *zip = zip_open(QFile::encodeName(archive).constData(), ZIP_RDONLY, &error);
    QStringList names;
    // An archive that does not open gives an empty list, and nothing needs closing.
    for (zip_int64_t i = 0; zip && i < zip_get_num_entries(zip, 0); ++i)
        names << QString::fromUtf8(zip_get_name(zip, zip_uint64_t(i), 0));
    if (zip)
        zip_close(zip);
    return names;
}

} // namespace

TEST(ReportOutput, XlsxWritesNumbersOnlyWhereTheComponentHoldsOne)
{
    const auto run = mixedPage();
    QTemporaryDir dir;
    QString error;
    ASSERT_TRUE(reportSaveXlsx(run->engine->pages(), dir.filePath("seznam.xlsx"), &error)) << error.toStdString();
    const std::map<QString, QVariant> cells = xlsxCells(dir.filePath("seznam.xlsx"));
    std::map<QString, QVariant> values;
    for (const auto &[reference, value] : cells)
        values[value.toString()] = value;
    const struct
    {
        const char *shown;
        QMetaType::Type type;
    } cases[] = {{"Nan", QMetaType::QString}, {"+420 777 123 456", QMetaType::QString}, {"007", QMetaType::QString},
                 {"1.000", QMetaType::QString}, {"7", QMetaType::Double}, {"12", QMetaType::Double},
                 {"\u2612", QMetaType::QString}};
    for (const auto &c : cases) {
        ASSERT_TRUE(values.count(QString::fromUtf8(c.shown))) << c.shown;
        EXPECT_EQ(values[QString::fromUtf8(c.shown)].typeId(), c.type) << c.shown;
    }
}

TEST(ReportOutput, EveryExportCarriesPicturesBarcodesLinesAndCheckBoxes)
{
    const auto run = mixedPage();
    const ReportPageCache &pages = run->engine->pages();
    QTemporaryDir dir;
    QString error;

    // PDF: what is drawn where it stands, and the photo no larger than the page needs
    const QByteArray pdf = reportToPdf(pages);
    std::unique_ptr<Poppler::Document> document = Poppler::Document::loadFromData(pdf);
    ASSERT_TRUE(document);
    // 254 dpi is 10 pixels a millimetre, so at() takes page millimetres.
    const QImage page = document->page(0)->renderToImage(254, 254); // 10 pixels a millimetre
    const auto at = [&](double x, double y) { return page.pixelColor(qRound(x * 10), qRound(y * 10)); };
    // The 15 mm added to each coordinate is where the band's origin lands on the page, as these
    // probes assume. 20 and 15 mm is the middle of the photo, which must stay red after JPEG
    // compression.
    EXPECT_GT(at(15 + 20, 15 + 15).red(), 150) << "the photo";
    EXPECT_LT(at(15 + 20, 15 + 15).green(), 80);
    int dark = 0;
    // 600 samples, 0.1 mm apart, across the barcode's 60 mm (50 to 110 mm in the band), 5 mm below
    // its top.
    for (double x = 65; x < 125; x += 0.1)
        dark += qGray(at(x, 15 + 5).rgb()) < 100;
    EXPECT_GT(dark, 150) << "the bars";
    // The line lies 35 mm down the band, probed at 100 mm across.
    EXPECT_LT(qGray(at(100, 15 + 35).rgb()), 100) << "the line";
    // 0.1 mm into the check box's top edge, at 120 mm in the band.
    EXPECT_LT(qGray(at(135, 15 + 0.1).rgb()), 100) << "the check box's frame";
    EXPECT_TRUE(document->page(0)->text(QRectF()).contains("KOLMAR-42"));
    // 40 mm at 300 dpi is 40 / 25.4 × 300 ≈ 472 pixels, so the 2400 pixel photo has to be scaled
    // down to stay under 200 KiB.
    EXPECT_LT(pdf.size(), 200 * 1024) << "a 2400 x 1800 photo in 40 mm needs no more than 300 dpi";

    // XLSX: the photo as JPEG, the barcode and the line as pictures, the check box as a mark
    ASSERT_TRUE(reportSaveXlsx(pages, dir.filePath("seznam.xlsx"), &error)) << error.toStdString();
    const QStringList entries = zipEntries(dir.filePath("seznam.xlsx"));
    // Exactly one JPEG for the photo and two PNGs for the barcode and the line.
    EXPECT_EQ(entries.filter(QRegularExpression("^xl/media/image\\d+\\.jpeg$")).size(), 1) << entries.join(' ').toStdString();
    EXPECT_EQ(entries.filter(QRegularExpression("^xl/media/image\\d+\\.png$")).size(), 2) << entries.join(' ').toStdString();

    // HTML: parsed as XHTML
    QXmlStreamReader html(reportToHtml(pages, true));
    QStringList found;
    while (!html.atEnd()) {
        if (html.readNext() != QXmlStreamReader::StartElement)
            continue;
        const QXmlStreamAttributes attributes = html.attributes();
        if (html.name() == u"img") {
            found << attributes.value("class").toString();
            const QString source = attributes.value("src").toString();
            if (attributes.value("class") == u"picture") {
                EXPECT_TRUE(source.startsWith("data:image/jpeg;base64,")) << "JPEG stays JPEG";
                const QImage shown = QImage::fromData(QByteArray::fromBase64(source.section(',', 1).toLatin1()));
                // The photo's width must lie between 300 pixels and ⌈472.4⌉ = 473 pixels, the most
                // 300 dpi needs for 40 mm.
                EXPECT_LE(shown.width(), qCeil(40 / 25.4 * 300));
                EXPECT_GE(shown.width(), 300);
            }
        } else if (html.name() == u"div" && attributes.value("class") == u"line") {
            found << "line";
            // The 0.5 mm pen becomes a top border written with two decimals.
            EXPECT_TRUE(attributes.value("style").contains(u"border-top:0.50mm solid"));
        } else if (html.name() == u"input" && attributes.value("type") == u"checkbox") {
            // The check box's text is True, so the input must carry a checked attribute.
            found << (attributes.hasAttribute("checked") ? "checked" : "unchecked");
        }
    }
    EXPECT_FALSE(html.hasError()) << html.errorString().toStdString();
    found.sort();
    // Sorted, the list must hold exactly one of each: the barcode and photo images, the checked
    // box and the line.
    EXPECT_EQ(found, QStringList({"barcode", "checked", "line", "picture"}));

    // RTF: read back with the system's reader
    QTextDocument back;
    ASSERT_TRUE(TkoRtfReader::Read(reportToRtf(pages), back));
    QStringList kinds;
    // Collects the picture kind of every image fragment in document order.
    for (QTextBlock block = back.begin(); block.isValid(); block = block.next())
        for (auto fragment = block.begin(); !fragment.atEnd(); ++fragment)
            if (fragment.fragment().charFormat().isImageFormat())
                kinds << fragment.fragment().charFormat().stringProperty(koRichText::PictureKind);
    // The photo stays JPEG; the barcode and the line come as PNG, in page order.
    EXPECT_EQ(kinds, QStringList({"jpeg", "png", "png"})) << "the photo, the barcode, the line";
    EXPECT_TRUE(back.toPlainText().contains(u'\u2612'));
    QFile rtfFile(dir.filePath("seznam.rtf"));
    // The QFile only supplies the file name to save to.
    ASSERT_TRUE(reportSaveRtf(pages, rtfFile.fileName(), &error)) << error.toStdString();
}

TEST(ReportOutput, RtfPutsTextsOfALineAtTabStopsWhereTheyStand)
{
    const auto run = mixedPage();
    QTextDocument back;
    ASSERT_TRUE(TkoRtfReader::Read(reportToRtf(run->engine->pages()), back));
    QTextBlock row;
    for (QTextBlock block = back.begin(); block.isValid(); block = block.next())
        if (block.text().startsWith("Nan"))
            row = block;
    ASSERT_TRUE(row.isValid());
    // The three texts of the row are joined by tabs, in their order across the page.
    EXPECT_EQ(row.text(), QString("Nan\t+420 777 123 456\t7"));
    const QList<QTextOption::Tab> tabs = row.blockFormat().tabPositions();
    ASSERT_EQ(tabs.size(), 2);
    EXPECT_EQ(tabs[0].type, QTextOption::LeftTab);
    // The phone number starts 70 mm in: 70 × 72 / 25.4 ≈ 198.43 points, a left tab.
    EXPECT_NEAR(tabs[0].position, 70 * 72 / 25.4, 0.1) << "where the phone number begins";
    EXPECT_EQ(tabs[1].type, QTextOption::RightTab);
    // The count's frame runs from 140 to 170 mm, so its right tab lies at 170 × 72 / 25.4 ≈ 481.89
    // points.
    EXPECT_NEAR(tabs[1].position, 170 * 72 / 25.4, 0.1) << "where the right-aligned count ends";
}

TEST(ReportOutput, BarcodeTextIsPrintedInTheComponentsFont)
{
    const auto run = mixedPage();
    std::unique_ptr<Poppler::Document> document = Poppler::Document::loadFromData(reportToPdf(run->engine->pages()));
    ASSERT_TRUE(document);
    double height = 0;
    for (const auto &box : document->page(0)->textList())
        if (box->text() == u"KOLMAR-42")
            height = box->boundingBox().height();
    // the component's 10 pt font, which fits below bars 20 mm high
    EXPECT_GT(height, 8.0) << "points";
    EXPECT_LT(height, 14.0) << "points";
}

// Texts and rich texts are drawn from glyphs shaped once for their font and text, and texts of one font that
// follow one another are drawn together: the same text in other fonts, sizes, widths and alignments, a text
// that changes from one item to the next, the same texts again on the next page, rich texts of several fonts,
// underlined or coloured, and things drawn between them must all come out as each item drawn alone, in the PDF
// and on the pictures of the preview.
TEST(ReportOutput, RepeatedTextsComeOutAsEachDrawnAlone)
{
    const struct
    {
        const char *text;
        ReportFont font;
        double width; // mm
        TextAlignment alignment = TextAlignment::Left;
        // When rich is set, text holds RTF, and the font and width are used to build the document.
        bool rich = false; // RTF, else a text item
    } cases[] = {
        {"K0", reportFont("Arial", 10), 20},
        {"K0", reportFont("Arial", 10, true), 20},                       // the same text in another face
        {"K0", reportFont("Arial", 12), 20},                             // and in another size
        {"K0", reportFont("Arial", 10), 30, TextAlignment::Right},       // the same font, another width and alignment
        {"K0", reportFont("Arial", 10), 41.3, TextAlignment::Center},
        {"K1", reportFont("Arial", 10), 20},                             // another text at once after it
        {"K0", reportFont("Times New Roman", 10), 20},
        {R"({\rtf1\ansi\deff0{\fonttbl{\f0 Arial;}}\f0\fs20 K0\par})", reportFont("Arial", 10), 165, TextAlignment::Left, true},
        {R"({\rtf1\ansi\deff0{\fonttbl{\f0 Arial;}}\f0\fs20 K0\par})", reportFont("Arial", 10), 30, TextAlignment::Left, true},
        {R"({\rtf1\ansi\deff0{\fonttbl{\f0 Times New Roman;}}\f0\fs24 K0\par})", reportFont("Arial", 10), 30, TextAlignment::Left, true},
        {R"({\rtf1\ansi\deff0{\fonttbl{\f0 Arial;}}\f0\fs20 Tu\b\'e8n\'e9\b0  a K0 \'9elu\'9dou\'e8k\'fd\par})", reportFont("Arial", 10), 60, TextAlignment::Left, true},
        {R"({\rtf1\ansi\deff0{\fonttbl{\f0 Arial;}}\f0\fs20 Prvn\'ed odstavec\par Druh\'fd odstavec K0\par})", reportFont("Arial", 10), 50, TextAlignment::Left, true},
        {R"({\rtf1\ansi\deff0{\fonttbl{\f0 Arial;}}\f0\fs20 \ul K0 podtr\'9een\'e9\ul0\par})", reportFont("Arial", 10), 40, TextAlignment::Left, true},
        {R"({\rtf1\ansi\deff0{\fonttbl{\f0 Arial;}}{\colortbl;\red255\green0\blue0;}\f0\fs20 \cf1 K0 \'e8erven\'e9\cf0\par})", reportFont("Arial", 10), 40, TextAlignment::Left, true},
        {"A)", reportFont("Arial", 10, true), 7},
        {R"({\rtf1\ansi\deff0{\fonttbl{\f0 Arial;}}\f0\fs20 K0\par})", reportFont("Arial", 10), 165, TextAlignment::Left, true},
    };
    const double unitsPerMm = 600 / 25.4;
    ReportPageCache cache;
    cache.documentName = "Opakované texty";
    std::vector<std::shared_ptr<QTextDocument>> documents;
    // Each rich document is built once and reused by both pages, so the second page draws the very
    // same documents again. Text cases get a null pointer.
    for (const auto &c : cases)
        documents.push_back(c.rich ? reportDocument(QByteArray(c.text), true, c.font, c.width) : nullptr);
    // each page: the cases in their order, a grey box and a line beside the first; on the second page
    // the first text is another one at the same place
    for (int p = 0; p < 2; ++p) {
        ReportPage &page = cache.pages.emplace_back();
        double top = 10;
        for (size_t i = 0; i < std::size(cases); ++i) {
            ReportItem item;
            // Before the second case, a grey box and a wide line are drawn between the first two
            // texts.
            if (i == 1) {
                ReportItem box;
                box.kind = ReportItemKind::Shape;
                // The box spans 120–150 × 8–18 mm, right of the first text's 10–30 mm frame and so
                // outside the strips' pixels of interest only across, not down.
                box.rect = QRectF(120, 8, 30, 10);
                box.fillColor = QStringLiteral("#c0c0c0");
                page.items.push_back(box);
                // and a line with a wide pen, after which the texts keep their own look
                ReportItem line;
                line.kind = ReportItemKind::Line;
                line.rect = QRectF(120, 19, 30, 0);
                line.penWidth = 0.8;
                page.items.push_back(line);
            }
            if (cases[i].rich) {
                item.kind = ReportItemKind::Document;
                item.document = documents[i];
                item.documentHeight = item.document->size().height();
                // Rich frames are as tall as the whole document.
                item.rect = QRectF(10, top, cases[i].width, item.documentHeight / PointsPerMm);
            } else {
                // On the second page the first text is K2 instead of K0, in the same place.
                item.text = QString::fromUtf8(p == 1 && i == 0 ? "K2" : cases[i].text);
                item.font = cases[i].font;
                item.alignment = cases[i].alignment;
                item.rect = QRectF(10, top, cases[i].width, 6);
            }
            page.items.push_back(item);
            // 12 mm apart: the 16 cases start at 10 to 190 mm, and the empty rich text at 202 mm.
            top += 12;
        }
        // and a rich text with nothing in it, which draws nothing
        ReportItem empty;
        empty.kind = ReportItemKind::Document;
        // An RTF that holds only an empty paragraph.
        empty.document = reportDocument(QByteArray(R"({\rtf1\ansi\par})"), true, reportFont("Arial", 10), 50);
        empty.documentHeight = empty.document->size().height();
        empty.rect = QRectF(10, top, 50, empty.documentHeight / PointsPerMm);
        page.items.push_back(empty);
    }
    // each item alone as it was always drawn: a text laid out in its frame, a rich text's paragraphs at its place
    // in points, the box and the line in the order they come
    const auto drawAlone = [](QPainter &painter, const ReportPage &page, double unitsPerMm) {
        painter.setRenderHint(QPainter::Antialiasing);
        for (const ReportItem &item : page.items) {
            // Each item is drawn between save and restore, so no pen, transform or brush carries
            // over to the next.
            painter.save();
            if (item.kind == ReportItemKind::Text) {
                drawLaidOut(painter, item, unitsPerMm);
            } else if (item.kind == ReportItemKind::Line) {
                QPen pen(Qt::black);
                // The line's pen is in millimetres times the device's units, with no 0.1 mm floor
                // here.
                pen.setWidthF(item.penWidth * unitsPerMm);
                painter.setPen(pen);
                // Only lines across occur in this test, so the line runs from the top-left to the
                // top-right corner.
                painter.drawLine(item.rect.topLeft() * unitsPerMm, item.rect.topRight() * unitsPerMm);
            } else {
                painter.scale(unitsPerMm / PointsPerMm, unitsPerMm / PointsPerMm);
                const QPointF place = item.rect.topLeft() * PointsPerMm;
                if (item.kind == ReportItemKind::Shape) {
                    painter.setPen(Qt::NoPen);
                    painter.setBrush(QColor(item.fillColor));
                    painter.drawRect(QRectF(place, item.rect.size() * PointsPerMm));
                } else {
                    for (QTextBlock block = item.document->begin(); block.isValid(); block = block.next()) {
                        painter.setPen(Qt::black);
                        // Each block's layout carries its own position within the document, so
                        // drawing every block at the item's corner puts the paragraphs where the
                        // document lays them out, with no clip.
                        block.layout()->draw(&painter, place);
                    }
                }
            }
            painter.restore();
        }
    };
    QByteArray expected;
    {
        QBuffer buffer(&expected);
        buffer.open(QIODevice::WriteOnly);
        QPdfWriter writer(&buffer);
        setUpA4(writer);
        QPainter painter(&writer);
        for (size_t p = 0; p < cache.pages.size(); ++p) {
            // A new page goes between pages, never before the first.
            if (p > 0)
                writer.newPage();
            drawAlone(painter, cache.pages[p], unitsPerMm);
        }
    }
    const std::unique_ptr<Poppler::Document> written = Poppler::Document::loadFromData(reportToPdf(cache));
    const std::unique_ptr<Poppler::Document> reference = Poppler::Document::loadFromData(expected);
    ASSERT_TRUE(written && reference);
    ASSERT_EQ(written->numPages(), 2);
    const double dpi = 300;
    for (int p = 0; p < 2; ++p) {
        const QImage shown = written->page(p)->renderToImage(dpi, dpi);
        const QImage meant = reference->page(p)->renderToImage(dpi, dpi);
        ASSERT_EQ(shown.size(), meant.size());
        double top = 10;
        for (const auto &c : cases) {
            // 2 mm above each case and 12 mm tall, which equals the spacing, so neighbouring
            // strips do not overlap.
            const QRect strip = QRectF(0, (top - 2) * dpi / 25.4, shown.width(), 12 * dpi / 25.4).toRect();
            EXPECT_TRUE(shown.copy(strip) == meant.copy(strip)) << "page " << p + 1 << ": " << c.text;
            // Every second column, more than 10 dark pixels: enough for a two-letter text like K0.
            EXPECT_GT(inkIn(shown, strip, 2), 10) << "page " << p + 1 << ": " << c.text;
            top += 12;
        }
        // every glyph where the item alone puts it (to the rounding of a PDF's numbers), as the same character
        const auto shownBoxes = written->page(p)->textList();
        const auto meantBoxes = reference->page(p)->textList();
        ASSERT_EQ(shownBoxes.size(), meantBoxes.size()) << "page " << p + 1;
        for (size_t i = 0; i < shownBoxes.size(); ++i) {
            ASSERT_EQ(shownBoxes[i]->text(), meantBoxes[i]->text()) << "page " << p + 1;
            for (int k = 0; k < shownBoxes[i]->text().size(); ++k) {
                const QRectF shownChar = shownBoxes[i]->charBoundingBox(k);
                const QRectF meantChar = meantBoxes[i]->charBoundingBox(k);
                // Glyph boxes must agree to 0.0001 point, which is only the rounding of the
                // numbers written into a PDF.
                EXPECT_NEAR(shownChar.left(), meantChar.left(), 0.0001) << shownBoxes[i]->text().toStdString() << " " << k;
                EXPECT_NEAR(shownChar.top(), meantChar.top(), 0.0001) << shownBoxes[i]->text().toStdString() << " " << k;
                EXPECT_NEAR(shownChar.width(), meantChar.width(), 0.0001) << shownBoxes[i]->text().toStdString() << " " << k;
            }
        }
    }
    const QString second = written->page(1)->text(QRectF(), Poppler::Page::PhysicalLayout);
    EXPECT_TRUE(second.contains(QStringLiteral("K2"))) << second.toStdString();
    // The RTF case with bold and Czech letters must come out as this text on the second page.
    EXPECT_TRUE(second.contains(QStringLiteral("Tučné a K0 žluťoučký"))) << second.toStdString();
    EXPECT_TRUE(second.contains(QStringLiteral("Druhý odstavec K0"))) << second.toStdString();

    // the preview's pictures of the pages, drawn by one page painter for both
    const double dotsPerMm = 8;
    QImage blank(QSize(int(210 * dotsPerMm), int(297 * dotsPerMm)), QImage::Format_RGB32);
    blank.fill(Qt::white);
    // Two pages each for the page painter's pictures and for the reference pictures, all starting
    // white.
    std::vector<QImage> painted(2, blank);
    std::vector<QImage> drawn(2, blank);
    {
        std::vector<std::unique_ptr<QPainter>> painters;
        for (QImage &image : painted)
            painters.push_back(std::make_unique<QPainter>(&image));
        // A named page painter draws the first picture and a temporary one the second, while both
        // QPainters are open. At the block's end the named page painter goes before the QPainters
        // it uses, and the images are complete before the comparison.
        ReportPagePainter pagePainter(*painters.front(), dotsPerMm);
        pagePainter.paintPage(cache.pages[0]);
        ReportPagePainter(*painters.back(), dotsPerMm).paintPage(cache.pages[1]);
    }
    for (int p = 0; p < 2; ++p) {
        QPainter painter(&drawn[size_t(p)]);
        // The reference pictures draw each item alone, at 8 dots a millimetre.
        drawAlone(painter, cache.pages[size_t(p)], dotsPerMm);
    }
    for (int p = 0; p < 2; ++p) {
        double top = 10;
        for (const auto &c : cases) {
            // The same strips as in the PDF comparison, in 8 dots a millimetre.
            const QRect strip = QRectF(0, (top - 2) * dotsPerMm, blank.width(), 12 * dotsPerMm).toRect();
            EXPECT_TRUE(painted[size_t(p)].copy(strip) == drawn[size_t(p)].copy(strip)) << "picture " << p + 1 << ": " << c.text;
            top += 12;
        }
    }
}
