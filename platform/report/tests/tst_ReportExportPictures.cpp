#include "ReportExport.h"
#include "ReportLayoutRun.h"
#include "ReportPageCache.h"
#include "ReportPdf.h"

#include "koRichTextObjects.h"
#include "koRtfReader.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QPainter>
#include <QRandomGenerator>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextDocument>
#include <QtMath>
#include <QXmlStreamReader>

#include <poppler-qt6.h>
#include <zip.h>

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <iostream>
#include <map>

// What the XLSX, HTML and RTF exports make of drawn items: one picture for each different drawing, only the
// part of it that lies on the page, frames as cell borders, and a failure (never a missing picture) when a
// drawing cannot be made.

namespace {

ReportItem chartItem(const QRectF &rect, std::vector<std::pair<QString, double>> values)
{
    ReportItem item;
    item.kind = ReportItemKind::Chart;
    item.component = QStringLiteral("chGraf");
    item.rect = rect;
    item.chart = ChartKind::Bar;
    item.chartValues = std::move(values);
    return item;
}

ReportItem textItem(const QRectF &rect, const QString &text)
{
    ReportItem item;
    item.component = QStringLiteral("lblText");
    item.rect = rect;
    item.text = text;
    return item;
}

// Twenty A4 pages, each with a framed header holding a text and one chart that is the same on every page;
// the first page also has a chart that goes on 1.8 m past the page's bottom.
ReportPageCache framedPages()
{
    ReportPageCache cache;
    cache.documentName = QStringLiteral("Rámečky");
    for (int p = 0; p < 20; ++p) {
        ReportPage page;
        page.pageNumber = p + 1;
        page.pageCount = 20;
        ReportItem frame;
        frame.kind = ReportItemKind::Shape;
        frame.component = QStringLiteral("shRamecek");
        frame.rect = QRectF(15, 15, 180, 20);
        frame.penWidth = 0.3;
        page.items.push_back(frame);
        page.items.push_back(textItem(QRectF(20, 17, 100, 5), QStringLiteral("Záhlaví strany %1").arg(p + 1)));
        page.items.push_back(chartItem(QRectF(15, 40, 90, 50), {{"A", 3}, {"B", 5}, {"C", 2}}));
        if (p == 0)
            page.items.push_back(chartItem(QRectF(110, 100, 80, 2000), {{"X", 7}, {"Y", 1}}));
        cache.pages.push_back(std::move(page));
    }
    return cache;
}

QByteArray unzipped(const QString &archive, const QString &entry)
{
    int error = 0;
    zip_t *zip = zip_open(QFile::encodeName(archive).constData(), ZIP_RDONLY, &error);
    if (!zip)
        return {};
    QByteArray result;
    zip_stat_t stat;
    if (zip_stat(zip, entry.toUtf8().constData(), 0, &stat) == 0) {
        zip_file_t *file = zip_fopen(zip, entry.toUtf8().constData(), 0);
        result.resize(qsizetype(stat.size));
        zip_fread(file, result.data(), stat.size);
        zip_fclose(file);
    }
    zip_close(zip);
    return result;
}

QStringList zipped(const QString &archive)
{
    int error = 0;
    zip_t *zip = zip_open(QFile::encodeName(archive).constData(), ZIP_RDONLY, &error);
    QStringList names;
    for (zip_int64_t i = 0; zip && i < zip_get_num_entries(zip, 0); ++i)
        names << QString::fromUtf8(zip_get_name(zip, zip_uint64_t(i), 0));
    if (zip)
        zip_close(zip);
    return names;
}

// The borders of the sheet's cells by reference, as the sides that have one ("t", "b", "l", "r" in that order).
std::map<QString, QString> cellBorders(const QString &file)
{
    std::vector<QString> borders; // by border index
    std::vector<int> formats;     // border index by cell format
    QXmlStreamReader styles(unzipped(file, "xl/styles.xml"));
    bool inBorders = false;
    bool inCellFormats = false;
    while (!styles.atEnd()) {
        const auto token = styles.readNext();
        const QStringView name = styles.name();
        if (token == QXmlStreamReader::EndElement) {
            inBorders = inBorders && name != u"borders";
            inCellFormats = inCellFormats && name != u"cellXfs";
            continue;
        }
        if (token != QXmlStreamReader::StartElement)
            continue;
        if (name == u"borders")
            inBorders = true;
        else if (name == u"cellXfs")
            inCellFormats = true;
        else if (inBorders && name == u"border")
            borders.emplace_back();
        else if (inBorders && !borders.empty() && styles.attributes().hasAttribute("style")
                 && (name == u"top" || name == u"bottom" || name == u"left" || name == u"right"))
            borders.back() += name.at(0);
        else if (inCellFormats && name == u"xf")
            formats.push_back(styles.attributes().value("borderId").toInt());
    }
    std::map<QString, QString> result;
    QXmlStreamReader sheet(unzipped(file, "xl/worksheets/sheet1.xml"));
    while (!sheet.atEnd())
        if (sheet.readNext() == QXmlStreamReader::StartElement && sheet.name() == u"c") {
            const int format = sheet.attributes().value("s").toInt();
            QString sides = size_t(format) < formats.size() && size_t(formats[size_t(format)]) < borders.size()
                              ? borders[size_t(formats[size_t(format)])]
                              : QString();
            std::sort(sides.begin(), sides.end(), [](QChar a, QChar b) { return QStringLiteral("tblr").indexOf(a) < QStringLiteral("tblr").indexOf(b); });
            if (!sides.isEmpty())
                result[sheet.attributes().value("r").toString()] = sides;
        }
    return result;
}

} // namespace

TEST(ReportExportPictures, EqualDrawingsAreOnePictureAndTallOnesAreCutAtThePage)
{
    const ReportPageCache pages = framedPages();
    QTemporaryDir dir;
    QString error;
    const int pageBottom = qCeil((297.0 - 100) / 25.4 * 300) + 2; // the tall chart's part on its page, in pixels

    // XLSX: the sheet holds two pictures, the repeated chart and the cut tall one
    ASSERT_TRUE(reportSaveXlsx(pages, dir.filePath("ramecky.xlsx"), &error)) << error.toStdString();
    const QStringList media = zipped(dir.filePath("ramecky.xlsx")).filter(QRegularExpression("^xl/media/"));
    ASSERT_EQ(media.size(), 2) << media.join(' ').toStdString();
    int tallest = 0;
    for (const QString &entry : media)
        tallest = std::max(tallest, QImage::fromData(unzipped(dir.filePath("ramecky.xlsx"), entry)).height());
    EXPECT_GT(tallest, pageBottom - 10);
    EXPECT_LE(tallest, pageBottom);
    const QByteArray drawing = unzipped(dir.filePath("ramecky.xlsx"), "xl/drawings/drawing1.xml");
    EXPECT_EQ(drawing.count("<xdr:pic>"), 21) << "every chart is shown";

    // HTML: twenty-one pictures of two different sources; the tall one no taller than the rest of its page
    QXmlStreamReader html(reportToHtml(pages, true));
    QStringList sources;
    while (!html.atEnd())
        if (html.readNext() == QXmlStreamReader::StartElement && html.name() == u"img") {
            sources << html.attributes().value("src").toString();
            if (sources.size() == 2) {
                EXPECT_TRUE(html.attributes().value("style").contains(u"height:197.00mm")) << html.attributes().value("style").toString().toStdString();
                EXPECT_EQ(QImage::fromData(QByteArray::fromBase64(sources.back().section(',', 1).toLatin1())).height(), tallest);
            }
        }
    ASSERT_FALSE(html.hasError()) << html.errorString().toStdString();
    EXPECT_EQ(sources.size(), 21);
    // the drawing as drawn: at 300 dpi, transparent around its bars, the bars in their colours
    const QImage chart = QImage::fromData(QByteArray::fromBase64(sources.front().section(',', 1).toLatin1()));
    ASSERT_EQ(chart.size(), QSize(qCeil(90 / 25.4 * 300), qCeil(50 / 25.4 * 300)));
    EXPECT_EQ(chart.dotsPerMeterX(), qRound(300 / 0.0254));
    EXPECT_EQ(qAlpha(chart.pixel(2, 2)), 0);
    QSet<QRgb> colours;
    for (int x = 0; x < chart.width(); x += 4)
        if (qAlpha(chart.pixel(x, chart.height() * 3 / 4)) == 255)
            colours.insert(chart.pixel(x, chart.height() * 3 / 4));
    EXPECT_TRUE(colours.contains(qRgb(0x4e, 0x79, 0xa7)) && colours.contains(qRgb(0xf2, 0x8e, 0x2b))) << colours.size();
    EXPECT_EQ(QSet<QString>(sources.begin(), sources.end()).size(), 2);

    // RTF: the cut tall chart as it is on the page
    QTextDocument back;
    ASSERT_TRUE(TkoRtfReader::Read(reportToRtf(pages), back));
    int pictures = 0;
    for (QTextBlock block = back.begin(); block.isValid(); block = block.next())
        for (auto fragment = block.begin(); !fragment.atEnd(); ++fragment)
            if (fragment.fragment().charFormat().isImageFormat()) {
                const QTextImageFormat format = fragment.fragment().charFormat().toImageFormat();
                EXPECT_LE(format.height(), (297 - 100) * 72 / 25.4 + 1);
                ++pictures;
            }
    EXPECT_EQ(pictures, 21);
}

// A photo goes into the sheet as its JPEG bytes, at its size on the page whatever resolution its file states.
TEST(ReportExportPictures, PhotosKeepTheirSizeInTheSheet)
{
    const struct
    {
        int dpi;
    } cases[] = {{72}, {300}, {0}};
    for (const auto &c : cases) {
        QImage photo(472, 354, QImage::Format_RGB32);
        photo.fill(QColor(200, 30, 30));
        if (c.dpi) {
            photo.setDotsPerMeterX(qRound(c.dpi / 0.0254));
            photo.setDotsPerMeterY(qRound(c.dpi / 0.0254));
        }
        ReportItem item;
        item.kind = ReportItemKind::Image;
        item.component = QStringLiteral("imFoto");
        item.rect = QRectF(15, 15, 40, 30);
        QBuffer buffer(&item.jpeg);
        buffer.open(QIODevice::WriteOnly);
        photo.save(&buffer, "JPEG");
        item.imageSize = photo.size();
        ReportPageCache pages;
        pages.pages.emplace_back();
        pages.pages[0].items.push_back(item);
        QTemporaryDir dir;
        QString error;
        ASSERT_TRUE(reportSaveXlsx(pages, dir.filePath("foto.xlsx"), &error)) << error.toStdString();
        EXPECT_EQ(unzipped(dir.filePath("foto.xlsx"), "xl/media/image1.jpeg"), item.jpeg) << c.dpi;
        const QByteArray drawing = unzipped(dir.filePath("foto.xlsx"), "xl/drawings/drawing1.xml");
        const QRegularExpressionMatch extent = QRegularExpression("<a:ext cx=\"(\\d+)\" cy=\"(\\d+)\"").match(QString::fromUtf8(drawing));
        ASSERT_TRUE(extent.hasMatch()) << drawing.toStdString();
        EXPECT_NEAR(extent.captured(1).toDouble() / 36000, 40, 0.5) << c.dpi << " dpi: millimetres wide";
        EXPECT_NEAR(extent.captured(2).toDouble() / 36000, 30, 0.5) << c.dpi << " dpi: millimetres high";
    }
}

TEST(ReportExportPictures, FramesAreTheBordersOfTheCellsTheyEnclose)
{
    ReportPageCache pages = framedPages();
    pages.pages.resize(2);
    pages.pages[0].items.resize(2); // the frame and its text
    pages.pages[1].items.resize(2);
    // a thick frame around a whole table on the second page
    ReportItem table;
    table.kind = ReportItemKind::Shape;
    table.rect = QRectF(10, 50, 100, 30);
    table.penWidth = 1;
    pages.pages[1].items.push_back(table);
    pages.pages[1].items.push_back(textItem(QRectF(12, 55, 40, 5), "Jméno"));
    pages.pages[1].items.push_back(textItem(QRectF(60, 55, 40, 5), "Body"));
    pages.pages[1].items.push_back(textItem(QRectF(12, 65, 40, 5), "Eva"));
    QTemporaryDir dir;
    QString error;
    ASSERT_TRUE(reportSaveXlsx(pages, dir.filePath("ramecky.xlsx"), &error)) << error.toStdString();
    EXPECT_FALSE(zipped(dir.filePath("ramecky.xlsx")).join(' ').contains("xl/media/")) << "no frame is a picture";
    // rows: 15, 17 and 35 mm of page 1; 15, 17, 35, 50, 55, 65 and 80 mm of page 2; columns: 10, 12, 15, 20, 60,
    // 110 and 195 mm (a frame's bottom and right edges begin the row and the column past it)
    const std::map<QString, QString> expected = {
        {"C1", "tl"}, {"D1", "t"}, {"E1", "t"}, {"F1", "tr"}, {"C2", "bl"}, {"D2", "b"}, {"E2", "b"}, {"F2", "br"},
        {"C4", "tl"}, {"D4", "t"}, {"E4", "t"}, {"F4", "tr"}, {"C5", "bl"}, {"D5", "b"}, {"E5", "b"}, {"F5", "br"},
        {"A7", "tl"}, {"B7", "t"}, {"C7", "t"}, {"D7", "t"}, {"E7", "tr"}, {"A8", "l"}, {"E8", "r"},
        {"A9", "bl"}, {"B9", "b"}, {"C9", "b"}, {"D9", "b"}, {"E9", "br"},
    };
    EXPECT_EQ(cellBorders(dir.filePath("ramecky.xlsx")), expected);
    const QByteArray styles = unzipped(dir.filePath("ramecky.xlsx"), "xl/styles.xml");
    EXPECT_TRUE(styles.contains("style=\"thick\"")) << "a 1 mm outline";
    EXPECT_TRUE(styles.contains("style=\"thin\"")) << "a 0.3 mm outline";
    const QByteArray sheet = unzipped(dir.filePath("ramecky.xlsx"), "xl/worksheets/sheet1.xml");
    EXPECT_TRUE(sheet.contains("<c r=\"B8\" t=\"s\"")) << "the texts stay in their cells";

    // a rectangle thinner than a row is a line drawn as one: it stays a picture
    ReportPageCache thin;
    thin.pages.emplace_back();
    ReportItem line = table;
    line.rect = QRectF(10, 50, 100, 0.6);
    thin.pages[0].items.push_back(line);
    thin.pages[0].items.push_back(textItem(QRectF(12, 55, 40, 5), "Jméno"));
    ASSERT_TRUE(reportSaveXlsx(thin, dir.filePath("cara.xlsx"), &error)) << error.toStdString();
    EXPECT_EQ(zipped(dir.filePath("cara.xlsx")).filter(QRegularExpression("^xl/media/")).size(), 1);
    EXPECT_TRUE(cellBorders(dir.filePath("cara.xlsx")).empty());
}

// A drawing or a report run in a second process (this test binary started again to run only
// ReportCapped.DISABLED_Worker) whose address space is capped: what it cannot draw, or cannot hold, must end
// in a message, never in a missing picture or a crash.
namespace {

constexpr char kCappedTask[] = "KOLMAR_REPORT_CAPPED_TASK";
constexpr char kCappedFile[] = "KOLMAR_REPORT_CAPPED_FILE";

// The process's address space now (bytes).
qint64 addressSpace()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmSize:"))
            return line.mid(7).trimmed().split(' ').value(0).toLongLong() * 1024;
    return 0;
}

void capAddressSpace(qint64 bytes)
{
    rlimit limit;
    getrlimit(RLIMIT_AS, &limit);
    limit.rlim_cur = rlim_t(bytes);
    ASSERT_EQ(setrlimit(RLIMIT_AS, &limit), 0);
}

struct Outcome
{
    bool normalExit = false;
    bool saved = false;
    QString message; // the export's error
    QString output;
};

Outcome runCapped(const QString &task, const QString &file)
{
    QProcess worker;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(kCappedTask), task);
    env.insert(QString::fromLatin1(kCappedFile), file);
    worker.setProcessEnvironment(env);
    worker.start(QCoreApplication::applicationFilePath(),
                 {QStringLiteral("--gtest_filter=ReportCapped.DISABLED_Worker"), QStringLiteral("--gtest_also_run_disabled_tests")});
    EXPECT_TRUE(worker.waitForStarted(10000));
    if (!worker.waitForFinished(600000))
        worker.kill();
    Outcome outcome;
    outcome.output = QString::fromUtf8(worker.readAllStandardOutput() + worker.readAllStandardError());
    outcome.normalExit = worker.exitStatus() == QProcess::NormalExit && worker.exitCode() == 0;
    const QRegularExpressionMatch result = QRegularExpression(QStringLiteral("^outcome: (saved|failed: (.*))$"),
                                                              QRegularExpression::MultilineOption)
                                               .match(outcome.output);
    outcome.saved = result.hasMatch() && result.captured(1) == u"saved";
    outcome.message = result.captured(2);
    return outcome;
}

// Pupils' photos as JPEG (472 x 354 pixels of noise over a gradient, about 60 kB each, as a 40 x 30 mm frame
// needs them at 300 dpi): each different, with the pupil's number drawn on it.
QByteArray pupilPhoto(int number)
{
    static const QImage noise = [] {
        QImage image(472, 354, QImage::Format_RGB32);
        QRandomGenerator random(7);
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const quint32 n = random.generate();
                image.setPixel(x, y, qRgb((x / 2 + (n & 0x7f)) & 0xff, (y / 2 + (n >> 8 & 0x7f)) & 0xff, (x + y) / 4 + (n >> 16 & 0x3f)));
            }
        return image;
    }();
    QImage photo = noise;
    {
        QPainter painter(&photo);
        painter.fillRect(QRect(0, 0, 120, 40), QColor(number % 256, 255 - number % 256, (number / 256) * 30));
        painter.drawText(QRect(0, 0, 120, 40), Qt::AlignCenter, QString::number(number));
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    photo.save(&buffer, "JPEG", 90);
    return bytes;
}

constexpr int kPupils = 2000;

// A directory of 2,000 pupils, each with a photo, made and saved to PDF or HTML in an address space of 1 GB.
void pupilDirectoryTo(const QString &format, const QString &file)
{
    capAddressSpace(qint64(1) << 30);
    LayoutRun run(tpl(R"(<body pipeline="t"><band kind="detail" height="35">
        <dbText name="dtJmeno" field="Jmeno" left="50" width="80" height="5"/>
        <dbImage name="diFoto" field="Foto" width="40" height="30"/></band></body>)"));
    Rows rows;
    for (int i = 1; i <= kPupils; ++i)
        rows.push_back({i, QStringLiteral("Žák %1").arg(i), pupilPhoto(i)});
    run.add("t", table({"ID", "Jmeno", "Foto"}, rows));
    rows.clear();
    run.data.open(run.report, nullptr);
    ReportEngine engine(run.report, run.data);
    QString error;
    bool saved = engine.generate(&error);
    if (saved)
        saved = format == u"pdf" ? reportSavePdf(engine.pages(), file, {}, &error)
                                 : reportSaveHtml(engine.pages(), file, false, &error);
    std::cout << "outcome: " << (saved ? std::string("saved") : "failed: " + error.toStdString()) << std::endl;
}

} // namespace

TEST(ReportCapped, DISABLED_Worker)
{
    const QString task = qEnvironmentVariable(kCappedTask);
    const QString file = qEnvironmentVariable(kCappedFile);
    if (task.isEmpty())
        GTEST_SKIP() << "run only by the tests of capped exports";
    if (task.startsWith(u"pupils-")) {
        pupilDirectoryTo(task.mid(7), file);
        return;
    }
    // a chart over a whole A2 page: 35 million pixels, 140 MB while it is drawn, in an address space that has
    // 64 MB left
    ReportPageCache pages;
    pages.page.width = 420;
    pages.page.height = 594;
    pages.pages.emplace_back();
    pages.pages[0].items.push_back(chartItem(QRectF(0, 0, 420, 594), {{"A", 1}, {"B", 2}}));
    pages.pages[0].items.push_back(textItem(QRectF(10, 10, 100, 5), QStringLiteral("Graf")));
    capAddressSpace(addressSpace() + 64 * 1024 * 1024);
    QString error;
    const bool saved = task == u"xlsx"   ? reportSaveXlsx(pages, file, &error)
                       : task == u"html" ? reportSaveHtml(pages, file, false, &error)
                                         : reportSaveRtf(pages, file, &error);
    std::cout << "outcome: " << (saved ? std::string("saved") : "failed: " + error.toStdString()) << std::endl;
}

TEST(ReportCapped, ADrawingThatCannotBeMadeFailsTheExport)
{
    QTemporaryDir dir;
    for (const char *format : {"xlsx", "html", "rtf"}) {
        const QString file = dir.filePath(QStringLiteral("graf.") + QLatin1String(format));
        const Outcome outcome = runCapped(QLatin1String(format), file);
        EXPECT_TRUE(outcome.normalExit) << format << ": " << outcome.output.toStdString();
        EXPECT_FALSE(outcome.saved) << format;
        EXPECT_EQ(outcome.message, QStringLiteral("Obrázek prvku 'chGraf' na straně 1 nelze vykreslit (nedostatek paměti); výstup sestavy nebyl vytvořen."))
            << format << ": " << outcome.output.toStdString();
        EXPECT_FALSE(QFile::exists(file)) << format;
    }
}

TEST(ReportCapped, TwoThousandPhotosToPdfOrHtmlInOneGigabyteEndInAFileOrAMessage)
{
    QTemporaryDir dir;
    for (const char *format : {"pdf", "html"}) {
        const QString file = dir.filePath(QStringLiteral("zaci.") + QLatin1String(format));
        const Outcome outcome = runCapped(QStringLiteral("pupils-") + QLatin1String(format), file);
        ASSERT_TRUE(outcome.normalExit) << format << ": " << outcome.output.toStdString();
        ASSERT_TRUE(outcome.saved || !outcome.message.isEmpty()) << format << ": " << outcome.output.toStdString();
        if (!outcome.saved) {
            // one of the report's own reasons, not a library's word for running out of memory
            EXPECT_FALSE(outcome.message.contains(u"std::") || outcome.message.contains(u"alloc")) << outcome.message.toStdString();
            EXPECT_FALSE(QFile::exists(file)) << format;
            continue;
        }
        if (QLatin1String(format) == u"pdf") {
            const std::unique_ptr<Poppler::Document> pdf = Poppler::Document::load(file);
            ASSERT_TRUE(pdf);
            EXPECT_EQ(pdf->numPages(), (kPupils + 6) / 7) << "seven pupils a page";
            EXPECT_TRUE(pdf->page(pdf->numPages() - 1)->text(QRectF()).contains(QStringLiteral("Žák %1").arg(kPupils)));
        } else {
            QFile html(file);
            ASSERT_TRUE(html.open(QIODevice::ReadOnly));
            int photos = 0;
            bool last = false;
            while (!html.atEnd()) {
                const QByteArray line = html.readLine();
                photos += line.startsWith("<img class=\"picture\"") && line.contains("src=\"data:image/jpeg;base64,");
                last = last || line.contains(QStringLiteral("Žák %1<").arg(kPupils).toUtf8());
            }
            EXPECT_EQ(photos, kPupils);
            EXPECT_TRUE(last);
        }
        QFile::remove(file);
    }
}

// The PDF file is drawn beside its place and copied there with the document information, or rewritten there
// encrypted: either way a whole file, and no file where none could be written.
TEST(ReportCapped, PdfFilesAreWrittenWholeWithTheirInformation)
{
    ReportPageCache pages = framedPages();
    pages.documentName = QStringLiteral("Rámečky");
    QTemporaryDir dir;
    const struct
    {
        const char *name;
        ReportPdfOptions options;
    } cases[] = {{"plain", {}}, {"owner password", {"tajneHeslo", ""}}, {"user password", {"tajneHeslo", "ctenar"}}};
    for (const auto &c : cases) {
        const QString file = dir.filePath(QStringLiteral("%1.pdf").arg(QLatin1String(c.name)));
        QString error;
        ASSERT_TRUE(reportSavePdf(pages, file, c.options, &error)) << c.name << ": " << error.toStdString();
        const QByteArray user = c.options.userPassword.toUtf8();
        const std::unique_ptr<Poppler::Document> pdf = Poppler::Document::load(file, user, user);
        ASSERT_TRUE(pdf) << c.name;
        EXPECT_FALSE(pdf->isLocked()) << c.name;
        EXPECT_EQ(pdf->isEncrypted(), !c.options.ownerPassword.isEmpty()) << c.name;
        EXPECT_EQ(pdf->numPages(), 20) << c.name;
        EXPECT_EQ(pdf->info(QStringLiteral("Author")), QStringLiteral("Orvenik")) << c.name;
        EXPECT_EQ(pdf->info(QStringLiteral("Producer")), QStringLiteral("Kolmar - Scholix")) << c.name;
        EXPECT_EQ(pdf->info(QStringLiteral("Title")), QStringLiteral("Rámečky")) << c.name;
        EXPECT_TRUE(pdf->page(19)->text(QRectF()).contains(QStringLiteral("Záhlaví strany 20"))) << c.name;
        if (c.options.ownerPassword.isEmpty()) {
            // Qt's own file, its information rewritten where it stands as it was copied
            QFile written(file);
            ASSERT_TRUE(written.open(QIODevice::ReadOnly));
            const QByteArray head = written.read(400);
            EXPECT_TRUE(head.startsWith("%PDF-1.4\n")) << head.toStdString();
            EXPECT_TRUE(head.contains("\n/Title <FEFF005200E1006D0065010D006B0079>\n")) << head.toStdString();
        }
    }
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 3) << "no drawn file is left beside them";
    QString error;
    EXPECT_FALSE(reportSavePdf(pages, dir.filePath(QStringLiteral("neni/x.pdf")), {}, &error));
    EXPECT_TRUE(error.startsWith(QStringLiteral("Výstup sestavy"))) << error.toStdString();
}
