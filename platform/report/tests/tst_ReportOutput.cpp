#include "ReportData.h"
#include "ReportEngine.h"
#include "ReportExport.h"
#include "ReportModel.h"
#include "ReportPdf.h"
#include "ReportPreview.h"
#include "ReportTemplate.h"

#include "ReportPrint.h"

#include "koMemTable.h"
#include "koRtfReader.h"

#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QSpinBox>
#include <QPrinter>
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

std::shared_ptr<ReportPageCache> studentList(int rows = 120)
{
    Report report;
    QString error;
    EXPECT_TRUE(ReportTemplate::load(R"xml(<report version="1" documentName="Seznam studentů (přihlašovací jména a hesla)">
        <body pipeline="sznStudentu">
        <band kind="title" height="18"><label name="lblNadpis" width="180" height="10" fontSize="16" fontBold="1"><text>Žluťoučký kůň úpěl ďábelské ódy</text></label>
          <richText name="rtfPoznamka" top="11" width="180" height="6" stretch="1"><text>{\rtf1\ansi\deff0{\fonttbl{\f0 Times New Roman;}}\f0\fs20 Pozn\'e1mka \b pod \'e8arou\b0.\par}</text></richText></band>
        <band kind="detail" height="6"><dbText name="dtJmeno" field="Jmeno" width="80" height="5"/><dbText name="dtBody" field="Body" left="120" width="20" height="5" alignment="right"/><line name="Line1" top="5.5" width="180" height="0"/></band>
        <band kind="pageFooter" height="8"><systemVariable name="varStrana" variable="pageSet" left="120" width="60" height="5" alignment="right"/></band>
        </body></report>)xml", report, &error)) << error.toStdString();
    MemTable table;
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
    data.addDataSet("sznStudentu", &table);
    data.open(report, nullptr);
    ReportEngine engine(report, data);
    EXPECT_TRUE(engine.generate(&error)) << error.toStdString();
    return std::shared_ptr<ReportPageCache>(engine.takePages());
}

QByteArray unzipEntry(const QString &archive, const char *entry)
{
    int error = 0;
    zip_t *zip = zip_open(QFile::encodeName(archive).constData(), ZIP_RDONLY, &error);
    if (!zip)
        return {};
    QByteArray result;
    zip_stat_t stat;
    if (zip_stat(zip, entry, 0, &stat) == 0) {
        zip_file_t *file = zip_fopen(zip, entry, 0);
        result.resize(qsizetype(stat.size));
        zip_fread(file, result.data(), stat.size);
        zip_fclose(file);
    }
    zip_close(zip);
    return result;
}

} // namespace

TEST(ReportOutput, PdfKeepsPagesTextsFontsAndDocumentInformation)
{
    const auto pages = studentList();
    ASSERT_EQ(pages->pages.size(), 3u);
    const QByteArray pdf = reportToPdf(*pages);
    std::unique_ptr<Poppler::Document> document = Poppler::Document::loadFromData(pdf);
    ASSERT_TRUE(document);
    EXPECT_FALSE(document->isEncrypted());
    ASSERT_EQ(document->numPages(), 3);
    document->page(0)->renderToImage(100, 100).save("report_pdf_page.png");
    const QString first = document->page(0)->text(QRectF(), Poppler::Page::PhysicalLayout);
    EXPECT_TRUE(first.contains("Žluťoučký kůň úpěl ďábelské ódy")) << first.toStdString();
    EXPECT_TRUE(first.contains("Študent Č. 1")) << first.toStdString();
    EXPECT_TRUE(first.contains("Poznámka pod čarou.")) << "rich text stays text";
    EXPECT_TRUE(first.contains("Strana 1 z 3")) << first.toStdString();
    EXPECT_TRUE(document->page(2)->text(QRectF(), Poppler::Page::PhysicalLayout).contains("Študent Č. 120"));
    EXPECT_EQ(document->info("Title"), pages->documentName);
    EXPECT_EQ(document->info("Author"), QString("Orvenik"));
    EXPECT_EQ(document->info("Producer"), QString("Kolmar - Scholix"));
    const QList<Poppler::FontInfo> fonts = document->fonts();
    ASSERT_FALSE(fonts.isEmpty());
    for (const Poppler::FontInfo &font : fonts)
        EXPECT_TRUE(font.isEmbedded()) << font.name().toStdString();
    const QSizeF size = document->page(0)->pageSizeF(); // points
    EXPECT_NEAR(size.width(), 210 * 72 / 25.4, 1);
    EXPECT_NEAR(size.height(), 297 * 72 / 25.4, 1);
}

TEST(ReportOutput, EncryptedPdfAllowsPrintingAndCopyingAndOpensOnlyWithItsPassword)
{
    const auto pages = studentList(10);
    const QByteArray ownerOnly = reportToPdf(*pages, {"tajneHeslo", ""});
    std::unique_ptr<Poppler::Document> document = Poppler::Document::loadFromData(ownerOnly);
    ASSERT_TRUE(document);
    EXPECT_TRUE(document->isEncrypted());
    EXPECT_FALSE(document->isLocked()) << "an owner password alone protects the permissions, not the reading";
    EXPECT_TRUE(document->okToPrint());
    EXPECT_TRUE(document->okToCopy());
    EXPECT_FALSE(document->okToChange());
    EXPECT_TRUE(document->page(0)->text(QRectF(), Poppler::Page::PhysicalLayout).contains("Študent Č. 1"));

    const QByteArray withUser = reportToPdf(*pages, {"tajneHeslo", "ctenar"});
    document = Poppler::Document::loadFromData(withUser);
    ASSERT_TRUE(document);
    EXPECT_TRUE(document->isLocked());
    document = Poppler::Document::loadFromData(withUser, "spatne", "spatne");
    EXPECT_TRUE(!document || document->isLocked());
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
    ASSERT_TRUE(reportSavePng(*pages, dir.filePath("seznam.png"), 100, &error)) << error.toStdString();
    for (int i = 1; i <= 3; ++i)
        EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("seznam_%1.png").arg(i))));
    const QImage image(dir.filePath("seznam_1.png"));
    EXPECT_EQ(image.width(), qRound(210 / 25.4 * 100));
    int dark = 0;
    for (int y = 0; y < image.height(); y += 2)
        for (int x = 0; x < image.width(); x += 2)
            dark += qGray(image.pixel(x, y)) < 128;
    EXPECT_GT(dark, 500) << "texts and lines were drawn";
    image.save(QStringLiteral("report_page.png"));

    const QString html = reportToHtml(*pages);
    EXPECT_TRUE(html.contains("Študent Č. 120"));
    EXPECT_TRUE(html.contains("<title>Seznam studentů (přihlašovací jména a hesla)</title>"));
    QXmlStreamReader xhtml(reportToHtml(*pages, true));
    int divs = 0;
    while (!xhtml.atEnd())
        if (xhtml.readNext() == QXmlStreamReader::StartElement && xhtml.name() == u"div")
            ++divs;
    EXPECT_FALSE(xhtml.hasError()) << xhtml.errorString().toStdString();
    EXPECT_GT(divs, 240);
    ASSERT_TRUE(reportSaveHtml(*pages, dir.filePath("seznam.html")));

    ASSERT_TRUE(reportSaveXlsx(*pages, dir.filePath("seznam.xlsx"), &error)) << error.toStdString();
    const QByteArray sheet = unzipEntry(dir.filePath("seznam.xlsx"), "xl/worksheets/sheet1.xml");
    const QByteArray strings = unzipEntry(dir.filePath("seznam.xlsx"), "xl/sharedStrings.xml");
    EXPECT_TRUE(QString::fromUtf8(strings).contains("Študent Č. 7"));
    EXPECT_TRUE(QString::fromUtf8(strings).contains("Strana 2 z 3"));
    EXPECT_TRUE(sheet.contains("<c r=\"B3\"><v>3</v></c>")) << "points are numbers in the column right of the names";
    EXPECT_FALSE(reportSaveXlsx(*pages, dir.filePath("neni/seznam.xlsx"), &error));
    EXPECT_FALSE(error.isEmpty());
}

TEST(ReportOutput, PreviewMovesBetweenPagesZoomsAndFinds)
{
    const auto pages = studentList();
    ReportPreview preview;
    preview.resize(900, 700);
    preview.setPages(pages);
    preview.show();
    EXPECT_EQ(preview.statusText(), QString("Strana 1 z 3"));
    auto *next = preview.findChildren<QToolButton *>()[2];
    auto *last = preview.findChildren<QToolButton *>()[3];
    auto *first = preview.findChildren<QToolButton *>()[0];
    QTest::mouseClick(next, Qt::LeftButton);
    EXPECT_EQ(preview.currentPage(), 1);
    QTest::mouseClick(last, Qt::LeftButton);
    EXPECT_EQ(preview.currentPage(), 2);
    EXPECT_FALSE(last->isEnabled());
    QTest::mouseClick(first, Qt::LeftButton);
    EXPECT_EQ(preview.currentPage(), 0);
    auto *spin = preview.findChild<QSpinBox *>();
    spin->setValue(3);
    EXPECT_EQ(preview.currentPage(), 2);
    EXPECT_EQ(preview.statusText(), QString("Strana 3 z 3"));

    auto *zoom = preview.findChild<QComboBox *>();
    zoom->setCurrentText("100 %");
    EXPECT_NEAR(preview.scale(), preview.logicalDpiX() / 25.4, 1e-9);
    zoom->setCurrentText("200 %");
    EXPECT_NEAR(preview.scale(), 2 * preview.logicalDpiX() / 25.4, 1e-9);
    zoom->setCurrentText("Celá stránka");
    const double whole = preview.scale();
    EXPECT_LE(297 * whole, 700);
    zoom->setCurrentText("Šířka stránky");
    EXPECT_GT(preview.scale(), whole);

    auto *search = preview.findChild<QLineEdit *>("");
    ASSERT_TRUE(search);
    search->setText("Študent Č. 60");
    QTest::keyClick(search, Qt::Key_Return);
    EXPECT_EQ(preview.currentPage(), 1);
    EXPECT_FALSE(preview.findText("nic takového"));
    EXPECT_EQ(preview.currentPage(), 1);

    zoom->setCurrentText("Celá stránka");
    preview.grab().save(QStringLiteral("report_preview.png"));
}

TEST(ReportOutput, PrintingToAFileAndRtfCarryThePages)
{
    const auto pages = studentList();
    QTemporaryDir dir;
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(dir.filePath("tisk.pdf"));
    printer.setFromTo(2, 3);
    QString error;
    ASSERT_TRUE(reportPrint(*pages, printer, &error)) << error.toStdString();
    std::unique_ptr<Poppler::Document> document = Poppler::Document::load(dir.filePath("tisk.pdf"));
    ASSERT_TRUE(document);
    ASSERT_EQ(document->numPages(), 2) << "pages 2 to 3 of 3";
    EXPECT_TRUE(document->page(0)->text(QRectF(), Poppler::Page::PhysicalLayout).contains("Strana 2 z 3"));

    const QByteArray rtf = reportToRtf(*pages);
    EXPECT_TRUE(rtf.startsWith("{\\rtf1"));
    EXPECT_EQ(rtf.count("\\page"), 2) << "a page break before pages 2 and 3";
    QTextDocument back;
    ASSERT_TRUE(TkoRtfReader::Read(rtf, back));
    const QString text = back.toPlainText();
    EXPECT_TRUE(text.contains("Žluťoučký kůň úpěl ďábelské ódy"));
    EXPECT_TRUE(text.contains("Poznámka pod čarou."));
    EXPECT_TRUE(text.contains("Študent Č. 120\t360")) << "texts of one line are separated by a tab";
}
