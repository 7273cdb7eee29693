#include "ReportData.h"
#include "ReportEngine.h"
#include "ReportExport.h"
#include "ReportModel.h"
#include "ReportPdf.h"
#include "ReportTemplate.h"

#include "koMemTable.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QPainter>
#include <QPdfWriter>
#include <QPicture>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <xlsxwriter.h>

#include <benchmark/benchmark.h>

#include <sys/resource.h>

// The report engine against plain Qt in the same run: a list of 1,000 pages to the page cache and to PDF,
// against drawing the same texts with QPainter straight onto QPdfWriter; a four-level master-detail chain
// over 1,000 masters; and the memory a cached page takes, against the same page recorded in a QPicture.
// Exports: the list's page cache to XLSX against libxlsxwriter writing the same cells; forty 12-megapixel
// photos to PDF against decoding them at the drawn size and drawing them with QPainter onto QPdfWriter.
// A hundred pages whose page header stands in a frame, to XLSX against the same pages to PDF (goal: at most
// 5x): 27 ms against 88 ms, 0.3x (the frames drawn as a picture on every page took 1,756 ms, 13x). Thirty
// charts two metres tall to XLSX, HTML and RTF: 4.2, 6.5 and 5.9 s against 13 ms to PDF on a loaded machine
// (each a picture of its part on the page, about 7 megapixels at 300 dpi, most of the time compressing it;
// written by Qt's own PNG writer the same cut charts took 9.5, 10.2 and 12.2 s).
namespace {

constexpr int Pages = 1000;
constexpr int RowsPerPage = 49; // 297 mm - 2 x 15 mm margins - 10 mm header - 10 mm footer, 5 mm rows
constexpr int Rows = Pages * RowsPerPage;

const char kList[] = R"(<report version="1" documentName="Seznam">
  <body pipeline="sznStudentu">
    <band kind="pageHeader" height="10"><label name="lblHlavicka" width="100" height="6" fontBold="1"><text>Seznam studentů</text></label></band>
    <band kind="detail" height="5"><dbText name="dtJmeno" field="Jmeno" width="80" height="5"/><dbText name="dtLogin" field="Login" left="90" width="60" height="5"/></band>
    <band kind="pageFooter" height="10"><systemVariable name="varStrana" variable="pageSet" left="120" width="60" height="5" alignment="right"/></band>
  </body></report>)";

std::unique_ptr<MemTable> students()
{
    auto table = std::make_unique<MemTable>();
    table->AddFieldDef("Jmeno", FieldType::String, 60);
    table->AddFieldDef("Login", FieldType::String, 20);
    table->CreateDataSet();
    for (int i = 1; i <= Rows; ++i) {
        table->Append();
        table->Fields(0)->SetValue(QStringLiteral("Študent Příjmení %1").arg(i));
        table->Fields(1)->SetValue(QStringLiteral("stud%1").arg(i));
        table->Post();
    }
    return table;
}

MemTable &studentTable()
{
    static std::unique_ptr<MemTable> table = students();
    return *table;
}

std::unique_ptr<ReportPageCache> listReport(const QByteArray &xml = kList)
{
    Report report;
    ReportTemplate::load(xml, report);
    ReportData data;
    data.addDataSet("sznStudentu", &studentTable());
    data.open(report, nullptr);
    ReportEngine engine(report, data);
    engine.generate();
    return engine.takePages();
}

void BM_ListToPageCache(benchmark::State &state)
{
    studentTable();
    size_t pages = 0;
    for (auto _ : state)
        pages = listReport()->pages.size();
    state.counters["pages"] = double(pages);
    state.counters["pages/s"] = benchmark::Counter(double(pages) * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ListToPageCache)->Unit(benchmark::kMillisecond)->Iterations(3);

// The same list with each login as a Code 128 barcode (libzint encodes 49,000 symbols), against the list above.
void BM_BarcodeListToPageCache(benchmark::State &state)
{
    studentTable();
    QByteArray xml = kList;
    xml.replace("version=\"1\"", "version=\"2\"");
    xml.replace("<dbText name=\"dtLogin\"", "<dbBarcode name=\"bcLogin\"");
    size_t pages = 0;
    for (auto _ : state)
        pages = listReport(xml)->pages.size();
    state.counters["pages"] = double(pages);
    state.counters["pages/s"] = benchmark::Counter(double(pages) * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_BarcodeListToPageCache)->Unit(benchmark::kMillisecond)->Iterations(1);

// The minor page faults of this process so far: memory first touched costs the kernel's work, which the
// PDF benchmarks count beside their times.
long minorFaults()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

void BM_ListToPdf(benchmark::State &state)
{
    studentTable();
    size_t pages = 0;
    qsizetype bytes = 0;
    const long faults = minorFaults();
    for (auto _ : state) {
        const auto cache = listReport();
        pages = cache->pages.size();
        bytes = reportToPdf(*cache).size();
    }
    state.counters["pages/s"] = benchmark::Counter(double(pages) * double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["kB"] = double(bytes) / 1024;
    state.counters["faults"] = double(minorFaults() - faults) / double(state.iterations());
}
BENCHMARK(BM_ListToPdf)->Unit(benchmark::kMillisecond)->Iterations(1);

// The baselines' PDF: A4 without margins at 600 dpi, as the report's own output.
void setUpA4(QPdfWriter &writer)
{
    writer.setResolution(600);
    writer.setPageSize(QPageSize(QPageSize::A4));
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
}

// Baseline: the same texts drawn by hand, no layout, no cache; in the same fonts as the report's (outlines without
// hinting), with the same document title and creator.
void BM_QPainterOnQPdfWriter(benchmark::State &state)
{
    studentTable();
    qsizetype bytes = 0;
    const long faults = minorFaults();
    for (auto _ : state) {
        QByteArray pdf;
        QBuffer buffer(&pdf);
        buffer.open(QIODevice::WriteOnly);
        QPdfWriter writer(&buffer);
        writer.setTitle(QStringLiteral("Seznam"));
        writer.setCreator(QStringLiteral("Kolmar - Scholix"));
        setUpA4(writer);
        QPainter painter(&writer);
        const double mm = 600 / 25.4;
        QFont font("Liberation Sans");
        font.setPointSizeF(10);
        font.setHintingPreference(QFont::PreferNoHinting);
        font.setStyleStrategy(QFont::StyleStrategy(QFont::ForceOutline | QFont::PreferQuality));
        QFont bold = font;
        bold.setBold(true);
        for (int page = 0; page < Pages; ++page) {
            if (page > 0)
                writer.newPage();
            painter.setFont(bold);
            painter.drawText(QRectF(15 * mm, 15 * mm, 100 * mm, 6 * mm), Qt::AlignLeft, QStringLiteral("Seznam studentů"));
            painter.setFont(font);
            for (int row = 0; row < RowsPerPage; ++row) {
                const int index = page * RowsPerPage + row;
                const double y = (25 + row * 5) * mm;
                painter.drawText(QRectF(15 * mm, y, 80 * mm, 5 * mm), Qt::AlignLeft, studentTable().ValueAt(index, 0).toString());
                painter.drawText(QRectF(105 * mm, y, 60 * mm, 5 * mm), Qt::AlignLeft, studentTable().ValueAt(index, 1).toString());
            }
            painter.drawText(QRectF(135 * mm, 272 * mm, 60 * mm, 5 * mm), Qt::AlignRight,
                             QStringLiteral("Strana %1 z %2").arg(page + 1).arg(Pages));
        }
        painter.end();
        bytes = pdf.size();
    }
    state.counters["pages/s"] = benchmark::Counter(double(Pages) * double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["kB"] = double(bytes) / 1024;
    state.counters["faults"] = double(minorFaults() - faults) / double(state.iterations());
}
BENCHMARK(BM_QPainterOnQPdfWriter)->Unit(benchmark::kMillisecond)->Iterations(1);

// A memory figure of this process in KiB from /proc/self/status ("VmRSS", "VmHWM"); 0 when it is not there.
long statusKb(const QByteArray &aKey)
{
    QFile status("/proc/self/status");
    status.open(QIODevice::ReadOnly);
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith(aKey + ':'))
            return line.mid(aKey.size() + 1).trimmed().split(' ').first().toLong();
    return 0;
}

long residentKb()
{
    return statusKb("VmRSS");
}

void BM_MemoryPerCachedPage(benchmark::State &state)
{
    studentTable();
    double perPage = 0;
    double counted = 0;
    for (auto _ : state) {
        const long before = residentKb();
        const auto cache = listReport();
        perPage = double(residentKb() - before) * 1024 / double(cache->pages.size());
        // what the cache holds, counted: the items and their texts
        double bytes = 0;
        for (const ReportPage &page : cache->pages) {
            bytes += double(sizeof(ReportPage) + page.items.capacity() * sizeof(ReportItem));
            for (const ReportItem &item : page.items)
                bytes += double(item.text.capacity() * 2 + item.component.capacity() * 2 + item.font.family.capacity() * 2);
        }
        counted = bytes / double(cache->pages.size());
    }
    state.counters["rss bytes/page"] = perPage;
    state.counters["counted bytes/page"] = counted;
}
BENCHMARK(BM_MemoryPerCachedPage)->Unit(benchmark::kMillisecond)->Iterations(1);

// Baseline: the list's pages recorded as QPictures (Qt's own replayable page).
void BM_MemoryPerQPicturePage(benchmark::State &state)
{
    studentTable();
    double perPage = 0;
    double counted = 0;
    for (auto _ : state) {
        const long before = residentKb();
        std::vector<QPicture> pictures(Pages);
        QFont font("Liberation Sans");
        font.setPointSizeF(10);
        for (int page = 0; page < Pages; ++page) {
            QPainter painter(&pictures[size_t(page)]);
            painter.setFont(font);
            painter.drawText(QRectF(15, 15, 100, 6), Qt::AlignLeft, QStringLiteral("Seznam studentů"));
            for (int row = 0; row < RowsPerPage; ++row) {
                const int index = page * RowsPerPage + row;
                painter.drawText(QRectF(15, 25 + row * 5, 80, 5), Qt::AlignLeft, studentTable().ValueAt(index, 0).toString());
                painter.drawText(QRectF(105, 25 + row * 5, 60, 5), Qt::AlignLeft, studentTable().ValueAt(index, 1).toString());
            }
            painter.drawText(QRectF(135, 272, 60, 5), Qt::AlignRight, QStringLiteral("Strana %1 z %2").arg(page + 1).arg(Pages));
        }
        perPage = double(residentKb() - before) * 1024 / Pages;
        double bytes = 0;
        for (const QPicture &picture : pictures)
            bytes += double(picture.size());
        counted = bytes / Pages;
        benchmark::DoNotOptimize(pictures);
    }
    state.counters["rss bytes/page"] = perPage;
    state.counters["counted bytes/page"] = counted;
}
BENCHMARK(BM_MemoryPerQPicturePage)->Unit(benchmark::kMillisecond)->Iterations(1);

std::unique_ptr<MemTable> linked(const QString &link, int count, int perMaster)
{
    auto table = std::make_unique<MemTable>();
    table->AddFieldDef("ID", FieldType::Integer);
    if (!link.isEmpty())
        table->AddFieldDef(link, FieldType::Integer);
    table->AddFieldDef("Text", FieldType::String, 40);
    table->CreateDataSet();
    for (int i = 1; i <= count; ++i) {
        table->Append();
        table->Fields(0)->SetValue(i);
        if (!link.isEmpty())
            table->Fields(1)->SetValue((i - 1) / perMaster + 1);
        table->FieldByName("Text")->SetValue(QStringLiteral("Řádek %1").arg(i));
        table->Post();
    }
    return table;
}

// 1,000 variations, 2 chapters each, 3 questions per chapter, 3 answers per question.
void BM_FourLevelMasterDetail(benchmark::State &state)
{
    const auto lists = linked({}, 1000, 1);
    const auto items = linked("GVListID", 2000, 2);
    const auto questions = linked("GVItemID", 6000, 3);
    const auto answers = linked("GVZadID", 18000, 3);
    const char xml[] = R"(<report version="1">
      <view name="a" pipeline="sznGVItemSeq" master="sznGVLists" masterFields="ID" detailFields="GVListID"><sql>SELECT 1</sql></view>
      <view name="b" pipeline="sznGVZad" master="sznGVItemSeq" masterFields="ID" detailFields="GVItemID"><sql>SELECT 1</sql></view>
      <view name="c" pipeline="sznGVOdp" master="sznGVZad" masterFields="ID" detailFields="GVZadID"><sql>SELECT 1</sql></view>
      <body pipeline="sznGVLists"><band kind="detail" height="10"><dbText name="d1" field="Text" width="60" height="5"/>
        <subreport name="s1" top="5" width="180" height="5" pipeline="sznGVItemSeq"><band kind="detail" height="5"><dbText name="d2" field="Text" width="60" height="5"/>
          <subreport name="s2" top="5" width="180" height="0" pipeline="sznGVZad"><band kind="detail" height="5"><dbText name="d3" field="Text" width="60" height="5"/>
            <subreport name="s3" top="5" width="180" height="0" pipeline="sznGVOdp"><band kind="detail" height="5"><dbText name="d4" field="Text" width="60" height="5"/></band></subreport>
          </band></subreport>
        </band></subreport>
      </band></body></report>)";
    size_t pages = 0;
    for (auto _ : state) {
        Report report;
        ReportTemplate::load(xml, report);
        ReportData data;
        data.addDataSet("sznGVLists", lists.get());
        data.addDataSet("sznGVItemSeq", items.get());
        data.addDataSet("sznGVZad", questions.get());
        data.addDataSet("sznGVOdp", answers.get());
        data.open(report, nullptr);
        ReportEngine engine(report, data);
        engine.generate();
        pages = engine.pages().pages.size();
    }
    state.counters["pages"] = double(pages);
    state.counters["masters/s"] = benchmark::Counter(1000.0 * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_FourLevelMasterDetail)->Unit(benchmark::kMillisecond)->Iterations(3);

// --- exports ---

const ReportPageCache &listPages()
{
    static std::unique_ptr<ReportPageCache> pages = listReport();
    return *pages;
}

// The PDF output alone, from the cached pages (the baseline has no layout either).
void BM_ListPagesToPdf(benchmark::State &state)
{
    const ReportPageCache &pages = listPages();
    qsizetype bytes = 0;
    const long faults = minorFaults();
    for (auto _ : state)
        bytes = reportToPdf(pages).size();
    state.counters["pages/s"] = benchmark::Counter(double(pages.pages.size()) * double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["kB"] = double(bytes) / 1024;
    state.counters["faults"] = double(minorFaults() - faults) / double(state.iterations());
}
BENCHMARK(BM_ListPagesToPdf)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_ListToXlsx(benchmark::State &state)
{
    const ReportPageCache &pages = listPages();
    QTemporaryDir dir;
    for (auto _ : state)
        reportSaveXlsx(pages, dir.filePath("seznam.xlsx"));
    state.counters["pages/s"] = benchmark::Counter(double(pages.pages.size()) * double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["kB"] = double(QFile(dir.filePath("seznam.xlsx")).size()) / 1024;
}
BENCHMARK(BM_ListToXlsx)->Unit(benchmark::kMillisecond)->Iterations(1);

// Baseline: the same cells (header, two columns of rows, footer on each page) written straight by libxlsxwriter.
void BM_LibxlsxwriterSameCells(benchmark::State &state)
{
    studentTable();
    QTemporaryDir dir;
    const QByteArray name = QFile::encodeName(dir.filePath("seznam.xlsx"));
    for (auto _ : state) {
        lxw_workbook *workbook = workbook_new(name.constData());
        lxw_worksheet *sheet = workbook_add_worksheet(workbook, nullptr);
        lxw_row_t row = 0;
        for (int page = 0; page < Pages; ++page) {
            worksheet_write_string(sheet, row++, 0, "Seznam studentů", nullptr);
            for (int line = 0; line < RowsPerPage; ++line, ++row) {
                const int index = page * RowsPerPage + line;
                worksheet_write_string(sheet, row, 0, studentTable().ValueAt(index, 0).toString().toUtf8().constData(), nullptr);
                worksheet_write_string(sheet, row, 1, studentTable().ValueAt(index, 1).toString().toUtf8().constData(), nullptr);
            }
            worksheet_write_string(sheet, row++, 2, QStringLiteral("Strana %1 z %2").arg(page + 1).arg(Pages).toUtf8().constData(), nullptr);
        }
        workbook_close(workbook);
    }
    state.counters["pages/s"] = benchmark::Counter(double(Pages) * double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["kB"] = double(QFile(dir.filePath("seznam.xlsx")).size()) / 1024;
}
BENCHMARK(BM_LibxlsxwriterSameCells)->Unit(benchmark::kMillisecond)->Iterations(1);

constexpr int Photos = 40;
const QSize PhotoSize(4000, 3000); // 12 megapixels

// Four different 12-megapixel JPEG photos (noise over a gradient, so they compress like photos do).
const std::vector<QByteArray> &photos()
{
    static const std::vector<QByteArray> result = [] {
        std::vector<QByteArray> bytes;
        QRandomGenerator random(42);
        for (int p = 0; p < 4; ++p) {
            QImage image(PhotoSize, QImage::Format_RGB32);
            for (int y = 0; y < image.height(); ++y) {
                auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
                for (int x = 0; x < image.width(); ++x) {
                    const int noise = int(random.bounded(48));
                    line[x] = qRgb((x / 16 + noise + p * 40) & 0xff, (y / 12 + noise) & 0xff, (x + y) / 28 & 0xff);
                }
            }
            QByteArray jpeg;
            QBuffer buffer(&jpeg);
            buffer.open(QIODevice::WriteOnly);
            image.save(&buffer, "JPEG", 90);
            bytes.push_back(jpeg);
        }
        return bytes;
    }();
    return result;
}

// The peak resident memory since the last reset, and the reset (Linux: writing 5 to clear_refs).
long peakKb()
{
    return statusKb("VmHWM");
}

void resetPeak()
{
    QFile refs("/proc/self/clear_refs");
    if (refs.open(QIODevice::WriteOnly))
        refs.write("5");
}

// Forty photos, one a row in 80 x 60 mm frames, from a blob field to PDF.
void BM_FortyPhotosToPdf(benchmark::State &state)
{
    MemTable table;
    table.AddFieldDef("ID", FieldType::Integer);
    table.AddFieldDef("Foto", FieldType::Blob);
    table.CreateDataSet();
    for (int i = 0; i < Photos; ++i) {
        table.Append();
        table.Fields(0)->SetValue(i + 1);
        table.Fields(1)->SetValue(photos()[size_t(i) % photos().size()]);
        table.Post();
    }
    const char xml[] = R"(<report version="1" documentName="Fotografie"><body pipeline="sznFoto">
        <band kind="detail" height="65"><dbText name="dtCislo" field="ID" width="20" height="5"/><dbImage name="diFoto" field="Foto" left="30" width="80" height="60"/></band>
        </body></report>)";
    qsizetype bytes = 0;
    long input = 0;
    long peak = 0;
    for (auto _ : state) {
        resetPeak();
        input = residentKb();
        Report report;
        ReportTemplate::load(xml, report);
        ReportData data;
        data.addDataSet("sznFoto", &table);
        data.open(report, nullptr);
        ReportEngine engine(report, data);
        engine.generate();
        bytes = reportToPdf(engine.pages()).size();
        peak = peakKb();
    }
    state.counters["PDF MB"] = double(bytes) / 1024 / 1024;
    state.counters["peak MB"] = double(peak) / 1024;
    state.counters["above input MB"] = double(peak - input) / 1024;
}
BENCHMARK(BM_FortyPhotosToPdf)->Unit(benchmark::kMillisecond)->Iterations(1);

// Baseline: the same photos decoded by Qt at the drawn size (300 dpi) and drawn onto QPdfWriter by hand.
void BM_FortyPhotosQPainterOnQPdfWriter(benchmark::State &state)
{
    photos();
    qsizetype bytes = 0;
    long input = 0;
    long peak = 0;
    for (auto _ : state) {
        resetPeak();
        input = residentKb();
        QByteArray pdf;
        QBuffer out(&pdf);
        out.open(QIODevice::WriteOnly);
        QPdfWriter writer(&out);
        setUpA4(writer);
        QPainter painter(&writer);
        const double mm = 600 / 25.4;
        const QSize drawn(qRound(80 / 25.4 * 300), qRound(60 / 25.4 * 300));
        for (int i = 0; i < Photos; ++i) {
            if (i > 0 && i % 4 == 0)
                writer.newPage();
            QBuffer in;
            in.setData(photos()[size_t(i) % photos().size()]);
            in.open(QIODevice::ReadOnly);
            QImageReader reader(&in);
            reader.setScaledSize(drawn);
            painter.drawText(QRectF(15 * mm, (15 + (i % 4) * 65) * mm, 20 * mm, 5 * mm), Qt::AlignLeft, QString::number(i + 1));
            painter.drawImage(QRectF(45 * mm, (15 + (i % 4) * 65) * mm, 80 * mm, 60 * mm), reader.read());
        }
        painter.end();
        bytes = pdf.size();
        peak = peakKb();
    }
    state.counters["PDF MB"] = double(bytes) / 1024 / 1024;
    state.counters["peak MB"] = double(peak) / 1024;
    state.counters["above input MB"] = double(peak - input) / 1024;
}
BENCHMARK(BM_FortyPhotosQPainterOnQPdfWriter)->Unit(benchmark::kMillisecond)->Iterations(1);

// A list of a hundred pages whose page header stands in a frame (a rectangle of 180 x 12 mm that is only an
// outline): its page cache to XLSX, where the frames become cell borders, against the same pages to PDF.
const ReportPageCache &framedPages()
{
    static const std::unique_ptr<ReportPageCache> pages = [] {
        MemTable table;
        table.AddFieldDef("Jmeno", FieldType::String, 60);
        table.AddFieldDef("Login", FieldType::String, 20);
        table.CreateDataSet();
        for (int i = 1; i <= 100 * (RowsPerPage - 1) - 1; ++i) {
            table.Append();
            table.Fields(0)->SetValue(QStringLiteral("Študent Příjmení %1").arg(i));
            table.Fields(1)->SetValue(QStringLiteral("stud%1").arg(i));
            table.Post();
        }
        QByteArray xml = kList;
        xml.replace("version=\"1\"", "version=\"2\"");
        xml.replace("<band kind=\"pageHeader\" height=\"10\">",
                    "<band kind=\"pageHeader\" height=\"15\"><shape name=\"shRamecek\" width=\"180\" height=\"12\" penWidth=\"0.3\"/>");
        Report report;
        ReportTemplate::load(xml, report);
        ReportData data;
        data.addDataSet("sznStudentu", &table);
        data.open(report, nullptr);
        ReportEngine engine(report, data);
        engine.generate();
        return engine.takePages();
    }();
    return *pages;
}

void BM_FramedListToXlsx(benchmark::State &state)
{
    const ReportPageCache &pages = framedPages();
    QTemporaryDir dir;
    for (auto _ : state)
        reportSaveXlsx(pages, dir.filePath("ramecky.xlsx"));
    state.counters["pages"] = double(pages.pages.size());
    state.counters["kB"] = double(QFile(dir.filePath("ramecky.xlsx")).size()) / 1024;
}
BENCHMARK(BM_FramedListToXlsx)->Unit(benchmark::kMillisecond)->Iterations(3);

// Baseline: the same pages to PDF.
void BM_FramedListToPdf(benchmark::State &state)
{
    const ReportPageCache &pages = framedPages();
    QTemporaryDir dir;
    for (auto _ : state)
        reportSavePdf(pages, dir.filePath("ramecky.pdf"));
    state.counters["pages"] = double(pages.pages.size());
    state.counters["kB"] = double(QFile(dir.filePath("ramecky.pdf")).size()) / 1024;
}
BENCHMARK(BM_FramedListToPdf)->Unit(benchmark::kMillisecond)->Iterations(3);

// Thirty pages, each with a different bar chart that goes on two metres past the page's bottom: to XLSX, HTML
// and RTF, which draw the part of each chart on its page as a picture, against the same pages to PDF.
const ReportPageCache &tallChartPages()
{
    static const ReportPageCache pages = [] {
        ReportPageCache cache;
        for (int p = 0; p < 30; ++p) {
            ReportItem chart;
            chart.kind = ReportItemKind::Chart;
            chart.component = QStringLiteral("chGraf");
            chart.rect = QRectF(15, 20, 180, 2000);
            chart.chartValues = {{QStringLiteral("A"), 3.0 + p}, {QStringLiteral("B"), 5}, {QStringLiteral("C"), 2}};
            ReportPage page;
            page.items.push_back(std::move(chart));
            cache.pages.push_back(std::move(page));
        }
        return cache;
    }();
    return pages;
}

void BM_TallChartsToXlsx(benchmark::State &state)
{
    QTemporaryDir dir;
    for (auto _ : state)
        reportSaveXlsx(tallChartPages(), dir.filePath("grafy.xlsx"));
    state.counters["MB"] = double(QFile(dir.filePath("grafy.xlsx")).size()) / 1024 / 1024;
}
BENCHMARK(BM_TallChartsToXlsx)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_TallChartsToHtml(benchmark::State &state)
{
    QTemporaryDir dir;
    for (auto _ : state)
        reportSaveHtml(tallChartPages(), dir.filePath("grafy.html"));
    state.counters["MB"] = double(QFile(dir.filePath("grafy.html")).size()) / 1024 / 1024;
}
BENCHMARK(BM_TallChartsToHtml)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_TallChartsToRtf(benchmark::State &state)
{
    QTemporaryDir dir;
    for (auto _ : state)
        reportSaveRtf(tallChartPages(), dir.filePath("grafy.rtf"));
    state.counters["MB"] = double(QFile(dir.filePath("grafy.rtf")).size()) / 1024 / 1024;
}
BENCHMARK(BM_TallChartsToRtf)->Unit(benchmark::kMillisecond)->Iterations(1);

// Baseline: the same pages to PDF.
void BM_TallChartsToPdf(benchmark::State &state)
{
    QTemporaryDir dir;
    for (auto _ : state)
        reportSavePdf(tallChartPages(), dir.filePath("grafy.pdf"));
    state.counters["MB"] = double(QFile(dir.filePath("grafy.pdf")).size()) / 1024 / 1024;
}
BENCHMARK(BM_TallChartsToPdf)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
