/*
 * Generates small templates over tables built in code and checks the items that barcodes,
 * variables, charts and grids leave in the page cache. It also checks the warnings given for bad
 * values or unknown names. Pages are then drawn into an image, a PDF and a preview, to see that
 * the marks land where expected. The pictures are saved into the working folder for inspection.
 * The helpers convert millimetres to pixels at a fixed density.
 */
#include "ReportBarcode.h"
#include "ReportExport.h"
#include "ReportLayoutRun.h"
#include "ReportPainter.h"
#include "ReportPdf.h"
#include "ReportPreview.h"
#include "ReportPipeline.h"

#include <QImage>
#include <QPainter>
#include <QTest>

#include <poppler-qt6.h>

#include <gtest/gtest.h>

// Barcodes, variables and charts: what they put into the page cache, and how they come out on paper.

namespace {

// Wraps a body as a version 2 template, while tpl in ReportLayoutRun.h writes version 1.
QByteArray tpl2(const char *body)
{
    return QByteArray("<report version=\"2\" documentName=\"Test\">") + body + "</report>";
}

// Expects exactly one item of the component. With none, it returns a default item held in a
// static, so the returned reference stays valid and the checks that follow fail instead of
// crashing. With several, it returns the first.
const ReportItem &only(const ReportPageCache &cache, const QString &component)
{
    const auto items = cache.itemsOf(component);
    EXPECT_EQ(items.size(), 1u) << component.toStdString();
    static const ReportItem none;
    return items.empty() ? none : *items.front().second;
}

// The page drawn as the outputs draw it, saved into the build folder to be looked at.
QImage rendered(const ReportPageCache &cache, const QString &fileName, double dotsPerMm = 6)
{
    // The page size is in millimetres. At 6 dots per mm, a page of 210 x 297 mm becomes 1260 x
    // 1782 pixels.
    QImage image(QSize(int(cache.page.width * dotsPerMm), int(cache.page.height * dotsPerMm)), QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        // The painter lives in its own scope so that it has finished drawing before the image is
        // saved.
        QPainter painter(&image);
        reportPaintPage(painter, cache.pages.front(), dotsPerMm);
    }
    image.save(fileName);
    return image;
}

// Whether anything is drawn inside the rectangle (millimetres).
bool inkIn(const QImage &image, const QRectF &mm, double dotsPerMm = 6)
{
    // The rectangle is scaled and rounded to pixels. Pixels outside the image are skipped, and a
    // pixel counts as ink when its grey level is below 200, so near-white pixels do not.
    const QRect area = QRectF(mm.left() * dotsPerMm, mm.top() * dotsPerMm, mm.width() * dotsPerMm, mm.height() * dotsPerMm).toRect();
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (image.valid(x, y) && qGray(image.pixel(x, y)) < 200)
                return true;
    return false;
}

} // namespace

TEST(ReportComponents, BarcodesOfTheCommonSymbologiesEncodeAndBadValuesStayEmptyFrames)
{
    // libzint itself: each symbology gives bars; what it cannot hold gives no bars and a reason
    const struct
    {
        BarcodeKind kind;
        const char *value;
        bool encodes;
    } cases[] = {
        {BarcodeKind::Code128, "KOLMAR-2024", true},
        {BarcodeKind::Ean13, "590123412345", true},       // check digit added
        {BarcodeKind::Ean13, "5901234123457", true},      // with its right check digit
        {BarcodeKind::Ean13, "5901234123450", false},     // wrong check digit
        {BarcodeKind::Ean13, "12ab", false},
        {BarcodeKind::Ean13, "1234567", false},           // EAN-8 input is no EAN-13
        {BarcodeKind::Code39, "ABC-123", true},
        {BarcodeKind::Code39, "ščř", false},
        {BarcodeKind::QrCode, "Žluťoučký kůň úpěl ďábelské ódy", true},
        {BarcodeKind::Code128, "", false},
    };
    // Each case must either encode with an empty error or give no bars with an error text; one
    // outcome without the other fails.
    for (const auto &c : cases) {
        const ReportBarcodeSymbol symbol = reportBarcode(c.kind, QString::fromUtf8(c.value));
        EXPECT_EQ(!symbol.isEmpty(), c.encodes) << c.value;
        EXPECT_EQ(symbol.error.isEmpty(), c.encodes) << c.value << ": " << symbol.error.toStdString();
    }
    EXPECT_EQ(reportBarcode(BarcodeKind::Ean13, "590123412345").texts.size(), 3u) << "the digits under an EAN-13 in three groups";

    LayoutRun run(tpl2(R"(<body pipeline="zbozi">
        <band kind="title" height="60">
          <barcode name="bcKod128" width="60" height="15"><text>KOLMAR-2024</text></barcode>
          <barcode name="bcKod39" left="70" width="60" height="15" barcode="code39"><text>ABC-123</text></barcode>
          <barcode name="bcQr" left="140" width="30" height="30" barcode="qr"><text>Žluťoučký kůň úpěl ďábelské ódy</text></barcode>
        </band>
        <band kind="detail" height="20"><dbText name="dtNazev" field="Nazev" width="50" height="5"/>
          <dbBarcode name="dbEan" field="Kod" left="60" width="50" height="18" barcode="ean13"/></band>
        </body>)"));
    // The second and fourth rows hold values EAN-13 cannot take: a text with letters and an empty
    // text. The first and third rows have twelve digits, so the check digit is added.
    run.add("zbozi", table({"Nazev", "Kod"}, {{"Sešit", "590123412345"}, {"Pero", "12ab"}, {"Guma", "859000000000"}, {"Pravítko", ""}}));
    const ReportPageCache &cache = run.generate();

    ASSERT_EQ(cache.pages.size(), 1u);
    const ReportItem &code128 = only(cache, "bcKod128");
    EXPECT_EQ(code128.kind, ReportItemKind::Barcode);
    // The component sits at 0,0 in the title band, so the 15 mm on both axes comes from where the
    // band is placed on the page.
    EXPECT_EQ(code128.rect, QRectF(15, 15, 60, 15));
    ASSERT_TRUE(code128.barcode);
    EXPECT_FALSE(code128.barcode->isEmpty());
    EXPECT_EQ(code128.text, QString("KOLMAR-2024")) << "the encoded value is the item's text (search, exports)";
    const auto eans = cache.itemsOf("dbEan");
    ASSERT_EQ(eans.size(), 4u) << "a bad value does not drop the component nor stop the report";
    EXPECT_FALSE(eans[0].second->barcode->isEmpty());
    EXPECT_TRUE(eans[1].second->barcode->isEmpty());
    EXPECT_FALSE(eans[2].second->barcode->isEmpty());
    EXPECT_TRUE(eans[3].second->barcode->isEmpty());
    // Detail bands are 20 mm high, so the barcodes of consecutive records are 20 mm apart.
    EXPECT_DOUBLE_EQ(eans[1].second->rect.top() - eans[0].second->rect.top(), 20);
    // Two rows give empty frames, yet one warning is expected, naming the component and the first
    // bad value, '12ab'.
    ASSERT_EQ(cache.warnings.size(), 1) << "reported once per component: " << cache.warnings.join(" | ").toStdString();
    EXPECT_TRUE(cache.warnings[0].contains("dbEan")) << cache.warnings[0].toStdString();
    EXPECT_TRUE(cache.warnings[0].contains("'12ab'")) << cache.warnings[0].toStdString();

    const QImage image = rendered(cache, "report_barcodes.png");
    // At 6 dots per mm, this strip is 300 x 48 pixels inside the Code 128 rectangle at 15,15 sized
    // 60 x 15.
    EXPECT_TRUE(inkIn(image, QRectF(20, 16, 50, 8))) << "Code 128 bars";
    EXPECT_TRUE(inkIn(image, QRectF(160, 20, 20, 20))) << "QR modules";
    const QRectF bad = eans[1].second->rect;
    // This strip is 0.6 mm wide and straddles the left edge of the bad value's frame, starting 5
    // mm below its top, so the frame's outline inks it.
    EXPECT_TRUE(inkIn(image, QRectF(bad.left() - 0.3, bad.top() + 5, 0.6, 5))) << "the empty frame's left edge";
    // Shrinking the frame by 2 mm on every side leaves its inside, which must stay white.
    EXPECT_FALSE(inkIn(image, bad.adjusted(2, 2, -2, -2))) << "nothing inside the frame";

    // PDF: the readable digits stay text (the bars are vector rectangles, not a picture)
    std::unique_ptr<Poppler::Document> pdf = Poppler::Document::loadFromData(reportToPdf(cache));
    ASSERT_TRUE(pdf);
    // "901234" is part of the EAN-13's readable digits, so finding it shows the digits come out as
    // PDF text.
    const QString text = pdf->page(0)->text(QRectF(), Poppler::Page::PhysicalLayout);
    EXPECT_TRUE(text.contains("KOLMAR-2024")) << text.toStdString();
    EXPECT_TRUE(text.contains("901234")) << text.toStdString();
    pdf->page(0)->renderToImage(100, 100).save("report_barcodes_pdf.png");

    // the preview says it above the pages
    ReportPreview preview;
    preview.resize(900, 700);
    preview.setPages(std::make_shared<ReportPageCache>(cache));
    preview.show();
    // The short wait lets the shown preview lay itself out before its scale is read; 297 mm at
    // that scale must cover more than 500 pixels of the 700-pixel-high window.
    QTest::qWait(50);
    EXPECT_GT(preview.scale() * 297, 500) << "the whole page fills the room it got when the preview was shown";
    EXPECT_TRUE(preview.warningText().contains(cache.warnings[0])) << preview.warningText().toStdString();
    preview.grab().save("report_barcodes_preview.png");
    // Setting an empty cache must clear the warning shown for the previous pages.
    preview.setPages(std::make_shared<ReportPageCache>());
    EXPECT_TRUE(preview.warningText().isEmpty());
}

TEST(ReportComponents, VariablesSumCountAverageMinMaxAndResetPerGroupPageOrReport)
{
    // varVyplnene names its reset group in upper case, so group names must match regardless of
    // case. varPreklep and varCizi name a field and a pipeline that are not there.
    LayoutRun run(tpl2(R"(<body pipeline="body">
        <band kind="detail" height="6" beforePrint="RadekPrint"><dbText name="dtPocet" field="Pocet" width="20" height="5"/>
          <variable name="varPrubezne" calc="sum" field="Pocet" left="30" width="20" height="5"/>
          <variable name="varPoradi" left="60" width="20" height="5"/></band>
        <band kind="summary" height="30">
          <variable name="varPocet" calc="count" width="20" height="5"/>
          <variable name="varPrumer" calc="average" field="Pocet" displayFormat="0.00" top="5" width="20" height="5"/>
          <variable name="varMin" calc="min" field="Pocet" top="10" width="20" height="5"/>
          <variable name="varMax" calc="max" field="Pocet" top="15" width="20" height="5"/>
          <variable name="varPrvni" calc="min" field="Jmeno" top="20" width="20" height="5"/>
          <variable name="varCelkem" calc="sum" field="Pocet" top="25" width="20" height="5" onGetText="Celkem"/>
          <variable name="varPreklep" calc="sum" field="Poced" left="30" width="20" height="5"/>
          <variable name="varCizi" calc="count" pipeline="chybi" left="30" top="5" width="20" height="5"/>
        </band>
        <group name="grpSkupina" field="Skupina">
          <footer height="6"><variable name="varSkupina" calc="sum" field="Pocet" reset="group" resetGroup="grpSkupina" width="20" height="5"/>
            <variable name="varVyplnene" calc="count" field="Pocet" reset="group" resetGroup="GRPSKUPINA" left="30" width="20" height="5"/></footer>
        </group>
        </body>)"));
    // Group A holds 1, 2 and 3, and group B holds 10, a null and 20. That gives a sum of 36 over
    // five values, an average of 36 / 5 = 7.2, and a count of Pocet in group B of 2, because the
    // null is not counted.
    run.add("body", table({"Skupina", "Jmeno", "Pocet"}, {{"A", "Olga", 1}, {"A", "Petr", 2}, {"A", "Adam", 3},
                                                          {"B", "Zora", 10}, {"B", "Bára", QVariant()}, {"B", "Ema", 20}}));
    // The handler runs before each detail band prints. It sets varPoradi, which has no calc, to
    // the zero-based record number plus one.
    run.events["RadekPrint"] = [&] { run.report.findComponent("varPoradi")->value = run.data.pipeline("body")->recordNo() + 1; };
    // The text handler named by onGetText gets the formatted total "36" and returns "Celkem 36".
    run.texts["Celkem"] = [](const QString &text) { return "Celkem " + text; };
    const ReportPageCache &cache = run.generate();

    // The running sum per row is 1, then 1+2, 1+2+3, +10, +0 for the null, and +20.
    EXPECT_EQ(textsOf(cache, "varPrubezne"), QStringList({"1", "3", "6", "16", "16", "36"})) << "a running sum; empty values add nothing";
    EXPECT_EQ(textsOf(cache, "varPoradi"), QStringList({"1", "2", "3", "4", "5", "6"})) << "set by an event";
    EXPECT_EQ(textsOf(cache, "varSkupina"), QStringList({"6", "30"})) << "reset at each header of its group";
    EXPECT_EQ(textsOf(cache, "varVyplnene"), QStringList({"3", "2"})) << "count of a field counts its values";
    EXPECT_EQ(textsOf(cache, "varPocet"), QStringList({"6"})) << "count without a field counts the records";
    EXPECT_EQ(textsOf(cache, "varPrumer"), QStringList({reportFormatValue(36.0 / 5, "0.00")}));
    EXPECT_EQ(textsOf(cache, "varMin"), QStringList({"1"}));
    EXPECT_EQ(textsOf(cache, "varMax"), QStringList({"20"}));
    // As texts, "Adam" sorts before "Bára", "Ema", "Olga", "Petr" and "Zora", so min picks it.
    EXPECT_EQ(textsOf(cache, "varPrvni"), QStringList({"Adam"})) << "texts compare as texts";
    EXPECT_EQ(textsOf(cache, "varCelkem"), QStringList({"Celkem 36"}));
    // a field or pipeline that is not there is told once each, and the report goes on
    EXPECT_EQ(textsOf(cache, "varPreklep"), QStringList({"0"}));
    ASSERT_EQ(cache.warnings.size(), 2) << cache.warnings.join(" | ").toStdString();
    EXPECT_TRUE(cache.warnings.filter("varCizi").join("").contains("'chybi'")) << cache.warnings.join(" | ").toStdString();
    EXPECT_TRUE(cache.warnings.filter("varPreklep").join("").contains("'Poced'")) << cache.warnings.join(" | ").toStdString();
}

TEST(ReportComponents, VariableResetPerPageCountsThatPagesRows)
{
    // A 5 mm detail band and a 10 mm page footer spread 120 rows over three pages.
    LayoutRun run(tpl2(R"(<body pipeline="body">
        <band kind="detail" height="5"><dbText name="dtJmeno" field="Jmeno" width="50" height="5"/></band>
        <band kind="pageFooter" height="10"><variable name="varNaStrane" calc="count" reset="page" width="20" height="5"/>
          <variable name="varDosud" calc="count" left="30" width="20" height="5"/></band>
        </body>)"));
    run.add("body", table({"Jmeno"}, numbered(120, [](int i) { return QVariantList{QStringLiteral("Žák %1").arg(i)}; })));
    const ReportPageCache &cache = run.generate();

    ASSERT_EQ(cache.pages.size(), 3u);
    // Counting the dtJmeno items of each page gives that page's rows. The page-reset variable must
    // show this count, and the unreset one the running total.
    int total = 0;
    for (size_t p = 0; p < cache.pages.size(); ++p) {
        int rows = 0;
        for (const ReportItem &item : cache.pages[p].items)
            rows += item.component == "dtJmeno";
        total += rows;
        // textsOf lists the footer texts in page order, so index p is page p's footer.
        EXPECT_EQ(textsOf(cache, "varNaStrane")[qsizetype(p)], QString::number(rows)) << p;
        EXPECT_EQ(textsOf(cache, "varDosud")[qsizetype(p)], QString::number(total)) << p;
    }
}

TEST(ReportComponents, ChartsOfFixedValuesAndOfAPipelinesRows)
{
    // Fixed values come one per line as name=value. The decimal comma in "5,5" must read as 5.5,
    // and "nic" is no number, so that line is dropped.
    LayoutRun run(tpl2(R"(<body pipeline="body">
        <band kind="title" height="70">
          <chart name="chRocniObdobi" width="80" height="60"><text>Jaro=3
Léto=5,5
Podzim=nic
Zima=1</text></chart>
          <dbChart name="chZnamky" chart="pie" field="Pocet" labelField="Znamka" left="90" width="90" height="60"/>
          <dbChart name="chPreklep" field="Poced" top="62" width="20" height="5"/>
        </band>
        <band kind="detail" height="22"><dbText name="dtZnamka" field="Znamka" width="20" height="5"/>
          <dbChart name="chRadek" field="Pocet" left="30" width="40" height="20"/></band>
        </body>)"));
    // The pie labels the three rows by Znamka. chRadek has no labelField, so its values are
    // numbered 1 to 3.
    run.add("body", table({"Znamka", "Pocet"}, {{"výborně", 7}, {"chvalitebně", 12}, {"dobře", 5}}));
    const ReportPageCache &cache = run.generate();

    const ReportItem &fixed = only(cache, "chRocniObdobi");
    EXPECT_EQ(fixed.kind, ReportItemKind::Chart);
    EXPECT_EQ(fixed.chart, ChartKind::Bar);
    const std::vector<std::pair<QString, double>> seasons = {{"Jaro", 3}, {"Léto", 5.5}, {"Zima", 1}};
    EXPECT_EQ(fixed.chartValues, seasons) << "a line without a number is left out";
    const ReportItem &pie = only(cache, "chZnamky");
    EXPECT_EQ(pie.chart, ChartKind::Pie);
    const std::vector<std::pair<QString, double>> marks = {{"výborně", 7}, {"chvalitebně", 12}, {"dobře", 5}};
    EXPECT_EQ(pie.chartValues, marks);
    EXPECT_TRUE(pie.text.contains("chvalitebně 12")) << "labels and values are searchable text";
    // A field the pipeline lacks gives an empty chart and one warning naming that field.
    EXPECT_TRUE(only(cache, "chPreklep").chartValues.empty());
    ASSERT_EQ(cache.warnings.size(), 1);
    EXPECT_TRUE(cache.warnings[0].contains("'Poced'")) << cache.warnings[0].toStdString();
    // a chart over the pipeline its band walks keeps the walk where it was
    EXPECT_EQ(textsOf(cache, "dtZnamka"), QStringList({"výborně", "chvalitebně", "dobře"}));
    const auto rows = cache.itemsOf("chRadek");
    ASSERT_EQ(rows.size(), 3u);
    // Each detail row's chart holds all three rows of the pipeline, not just the current one.
    EXPECT_EQ(rows[2].second->chartValues.size(), 3u);
    const std::vector<std::pair<QString, double>> numbered = {{"1", 7}, {"2", 12}, {"3", 5}};
    EXPECT_EQ(rows[0].second->chartValues, numbered) << "rows are numbered when no label field is given";

    const QImage image = rendered(cache, "report_charts.png");
    const QRectF bar = fixed.rect;
    // the tallest bar (Léto) reaches near the top of the plot; the area right of the pie holds the legend
    EXPECT_TRUE(inkIn(image, QRectF(bar.left() + bar.width() / 2 - 2, bar.top() + 8, 4, 4)));
    EXPECT_TRUE(inkIn(image, QRectF(pie.rect.left() + 10, pie.rect.top() + 20, 20, 20))) << "pie slices";

    std::unique_ptr<Poppler::Document> pdf = Poppler::Document::loadFromData(reportToPdf(cache));
    ASSERT_TRUE(pdf);
    const QString text = pdf->page(0)->text(QRectF(), Poppler::Page::PhysicalLayout);
    // The PDF text joins label and value with a colon, while the item's text checked above uses a
    // space.
    EXPECT_TRUE(text.contains("chvalitebně: 12")) << text.toStdString();
    EXPECT_TRUE(text.contains("Léto")) << text.toStdString();
}

TEST(ReportComponents, GridCellsHoldTextsAndFieldsWithinBorders)
{
    // The grid is 90 x 15 mm in 2 rows and 3 columns, so each cell is 30 x 7.5 mm. Children with
    // no cellRow or cellColumn go to row 0 or column 0.
    LayoutRun run(tpl2(R"(<body pipeline="body">
        <band kind="detail" height="20">
          <grid name="grdZnamky" left="10" width="90" height="15" gridRows="2" gridColumns="3" penWidth="0.3">
            <label name="lblJmeno"><text>Jméno</text></label>
            <label name="lblZnamka" cellColumn="1"><text>Známka</text></label>
            <dbText name="dtJmeno" field="Jmeno" cellRow="1"/>
            <dbText name="dtZnamka" field="Znamka" cellRow="1" cellColumn="1" alignment="center"/>
            <dbCheckBox name="dcProspel" field="Prospel" trueValue="ano" cellRow="1" cellColumn="2"/>
          </grid>
        </band></body>)"));
    // Only the first record's Prospel equals the trueValue "ano", so only its check box is
    // checked.
    run.add("body", table({"Jmeno", "Znamka", "Prospel"}, {{"Šárka Dvořáková", "1", "ano"}, {"Petr Novák", "5", "ne"}}));
    const QByteArray before = ReportTemplate::save(run.report);
    const ReportPageCache &cache = run.generate();
    EXPECT_EQ(ReportTemplate::save(run.report), before) << "printing leaves the cells as they were designed";

    // Texts come grid by grid, row by row: the labels of row 0, then the fields of row 1. The
    // check boxes add no text.
    EXPECT_EQ(cache.pageTexts(0), QStringList({"Jméno", "Známka", "Šárka Dvořáková", "1", "Jméno", "Známka", "Petr Novák", "5"}));
    const auto names = cache.itemsOf("dtJmeno");
    ASSERT_EQ(names.size(), 2u);
    // Left is 15 (page) + 10 (grid left) + 0.5 (inset). Top is 15 + 7.5 (row 1) + 0.5. The 30 x
    // 7.5 cell, shrunk by 0.5 on each side, gives 29 x 6.5.
    EXPECT_EQ(names[0].second->rect, QRectF(15 + 10 + 0.5, 15 + 7.5 + 0.5, 29, 6.5)) << "row 1, column 0 of 30 x 7.5 mm cells";
    EXPECT_EQ(names[1].second->rect.top(), names[0].second->rect.top() + 20) << "the next record's grid";
    // Column 1 starts 30 mm right of the grid's left edge, plus the same 0.5 mm inset.
    EXPECT_EQ(cache.itemsOf("lblZnamka").front().second->rect.left(), 15 + 10 + 30 + 0.5);
    const auto marks = cache.itemsOf("dcProspel");
    ASSERT_EQ(marks.size(), 2u);
    EXPECT_TRUE(marks[0].second->checked);
    EXPECT_FALSE(marks[1].second->checked);
    int borders = 0;
    // The grid's items of kind Line on page 0 are its borders, and each record's grid adds its
    // own.
    for (const auto &[page, item] : cache.itemsOf("grdZnamky"))
        borders += item->kind == ReportItemKind::Line && page == 0;
    // Two rows need 3 horizontal lines and three columns need 4 vertical ones. Two records give 2
    // x 7 = 14.
    EXPECT_EQ(borders, 2 * (3 + 4)) << "three row lines and four column lines per grid";
    const QImage image = rendered(cache, "report_grid.png");
    // This 0.4 mm strip is centred on x = 55 mm, the border between columns 0 and 1, and starts 2
    // mm into the grid.
    EXPECT_TRUE(inkIn(image, QRectF(15 + 10 + 30 - 0.2, 15 + 2, 0.4, 3))) << "a column border";
}
