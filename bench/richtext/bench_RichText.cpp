#include <koRtfCompress.h>
#include <koRtfReader.h>
#include <koRtfWriter.h>
#include <koRtfWriterText.h>

#include <QBuffer>
#include <QImage>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextList>
#include <QTextTable>

#include <benchmark/benchmark.h>
#include <zlib.h>

// Rich text as the teaching module stores it: a long learning text with pictures written and read, and the
// compression of many question-sized values against zlib called directly on the same data; long lists read
// against the same paragraphs read without the list; a text with photos read and written, with its stored
// size before and after a save, the writing against putting the same text together with the photos' hex in
// plain code.
// Measured in one run (loaded machine): ReadList over ReadParagraphs 7.7x at 2,000 items, 4.3x at 8,000 and
// 3.2x at 32,000; WritePhotos 353 ms over PlainHexPhotos 28.8 ms, 12x.
namespace {

const QStringList Words = {
    QStringLiteral("příliš"), QStringLiteral("žluťoučký"), QStringLiteral("kůň"), QStringLiteral("úpěl"),
    QStringLiteral("ďábelské"), QStringLiteral("ódy"), QStringLiteral("rovnice"), QStringLiteral("řešení"),
    QStringLiteral("zlomek"), QStringLiteral("čitatel"), QStringLiteral("jmenovatel"), QStringLiteral("úloha"),
    QStringLiteral("trojúhelník"), QStringLiteral("obvod"), QStringLiteral("a"), QStringLiteral("je"),
};

// A fixed sequence of word choices, so every run measures the same text.
QString sentence(unsigned &seed, int words)
{
    QStringList chosen;
    for (int i = 0; i < words; ++i) {
        seed = seed * 1103515245u + 12345u;
        chosen.append(Words[(seed >> 16) % Words.size()]);
    }
    return chosen.join(QLatin1Char(' ')) + QLatin1Char('.');
}

QImage picture(int index)
{
    QImage image(160, 120, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, qRgb((x * 7 + index * 31) & 0xFF, (y * 5 + x) & 0xFF, ((x ^ y) * 3) & 0xFF));
    }
    return image;
}

// About 200 KB of RTF: formatted paragraphs, a list, a table and ten pictures.
std::unique_ptr<QTextDocument> learningText()
{
    auto document = std::make_unique<QTextDocument>();
    document->setDefaultFont(QFont(QStringLiteral("Tahoma"), 10));
    QTextCursor cursor(document.get());
    unsigned seed = 7;
    QTextCharFormat bold;
    bold.setFontWeight(QFont::Bold);
    for (int p = 0; p < 380; ++p) {
        if (p > 0)
            cursor.insertBlock();
        cursor.insertText(sentence(seed, 8), bold);
        cursor.insertText(QLatin1Char(' ') + sentence(seed, 30), QTextCharFormat());
        if (p % 40 == 0) {
            const QString name = QStringLiteral("picture%1").arg(p);
            document->addResource(QTextDocument::ImageResource, QUrl(name), picture(p));
            QTextImageFormat image;
            image.setName(name);
            image.setWidth(120);
            image.setHeight(90);
            cursor.insertImage(image);
        }
    }
    cursor.insertBlock();
    cursor.createList(QTextListFormat::ListDecimal);
    for (int i = 0; i < 20; ++i) {
        cursor.insertText(sentence(seed, 6));
        cursor.insertBlock();
    }
    QTextTable *table = cursor.insertTable(10, 4);
    for (int r = 0; r < 10; ++r) {
        for (int c = 0; c < 4; ++c)
            table->cellAt(r, c).firstCursorPosition().insertText(sentence(seed, 3));
    }
    return document;
}

void BM_WriteLearningText(benchmark::State &aState)
{
    const auto document = learningText();
    qint64 bytes = 0;
    for (auto _ : aState) {
        const QByteArray rtf = TkoRtfWriter::Write(*document);
        bytes = rtf.size();
        benchmark::DoNotOptimize(rtf.constData());
    }
    aState.counters["rtf_bytes"] = double(bytes);
    aState.SetBytesProcessed(int64_t(aState.iterations()) * bytes);
}
BENCHMARK(BM_WriteLearningText)->Unit(benchmark::kMillisecond);

void BM_ReadLearningText(benchmark::State &aState)
{
    const QByteArray rtf = TkoRtfWriter::Write(*learningText());
    for (auto _ : aState) {
        QTextDocument document;
        TkoRtfReader::Read(rtf, document, nullptr);
        benchmark::DoNotOptimize(document.blockCount());
    }
    aState.counters["rtf_bytes"] = double(rtf.size());
    aState.SetBytesProcessed(int64_t(aState.iterations()) * rtf.size());
}
BENCHMARK(BM_ReadLearningText)->Unit(benchmark::kMillisecond);

void BM_ReadAndWriteLearningText(benchmark::State &aState)
{
    const QByteArray rtf = TkoRtfWriter::Write(*learningText());
    for (auto _ : aState) {
        QTextDocument document;
        TkoRtfReader::Read(rtf, document, nullptr);
        benchmark::DoNotOptimize(TkoRtfWriter::Write(document).constData());
    }
    aState.SetBytesProcessed(int64_t(aState.iterations()) * rtf.size());
}
BENCHMARK(BM_ReadAndWriteLearningText)->Unit(benchmark::kMillisecond);

constexpr int ValueCount = 10000;

// 10,000 question-sized RTF values of about 5 KB each, all different.
const std::vector<QByteArray> &questionValues()
{
    static const std::vector<QByteArray> values = [] {
        std::vector<QByteArray> result;
        result.reserve(ValueCount);
        unsigned seed = 11;
        for (int v = 0; v < ValueCount; ++v) {
            QByteArray rtf("{\\rtf1\\ansi\\ansicpg1250\\deff0\\uc1\n{\\fonttbl{\\f0\\fnil\\fcharset238 Tahoma;}}\n");
            while (rtf.size() < 5000) {
                rtf += "\\pard\\sa60 \\b ";
                koRtfWriterText::AppendText(rtf, sentence(seed, 4));
                rtf += "\\b0  ";
                koRtfWriterText::AppendText(rtf, sentence(seed, 40));
                rtf += "\\par\n";
            }
            rtf += '}';
            result.push_back(rtf);
        }
        return result;
    }();
    return values;
}

qint64 totalSize(const std::vector<QByteArray> &values)
{
    qint64 total = 0;
    for (const QByteArray &value : values)
        total += value.size();
    return total;
}

void BM_RTFCompress(benchmark::State &aState)
{
    const auto &values = questionValues();
    for (auto _ : aState) {
        for (const QByteArray &value : values)
            benchmark::DoNotOptimize(RTFCompress(value).constData());
    }
    aState.SetBytesProcessed(int64_t(aState.iterations()) * totalSize(values));
}
BENCHMARK(BM_RTFCompress)->Unit(benchmark::kMillisecond);

void BM_RawCompress2(benchmark::State &aState)
{
    const auto &values = questionValues();
    std::vector<Bytef> out(compressBound(64 * 1024));
    for (auto _ : aState) {
        for (const QByteArray &value : values) {
            uLongf size = uLongf(out.size());
            compress2(out.data(), &size, reinterpret_cast<const Bytef *>(value.constData()), uLong(value.size()), 9);
            benchmark::DoNotOptimize(size);
        }
    }
    aState.SetBytesProcessed(int64_t(aState.iterations()) * totalSize(values));
}
BENCHMARK(BM_RawCompress2)->Unit(benchmark::kMillisecond);

void BM_RTFDecompress(benchmark::State &aState)
{
    std::vector<QByteArray> stored;
    for (const QByteArray &value : questionValues())
        stored.push_back(RTFCompress(value));
    for (auto _ : aState) {
        for (const QByteArray &value : stored)
            benchmark::DoNotOptimize(RTFDecompress(value).constData());
    }
    aState.SetBytesProcessed(int64_t(aState.iterations()) * totalSize(questionValues()));
}
BENCHMARK(BM_RTFDecompress)->Unit(benchmark::kMillisecond);

// zlib's uncompress is told the output size, which the stored form doesn't record.
void BM_RawUncompress(benchmark::State &aState)
{
    std::vector<QByteArray> stored;
    for (const QByteArray &value : questionValues())
        stored.push_back(RTFCompress(value));
    std::vector<Bytef> out(64 * 1024);
    for (auto _ : aState) {
        for (const QByteArray &value : stored) {
            uLongf size = uLongf(out.size());
            uncompress(out.data(), &size, reinterpret_cast<const Bytef *>(value.constData()), uLong(value.size()));
            benchmark::DoNotOptimize(size);
        }
    }
    aState.SetBytesProcessed(int64_t(aState.iterations()) * totalSize(questionValues()));
}
BENCHMARK(BM_RawUncompress)->Unit(benchmark::kMillisecond);

// A bulleted list of the given number of items as word processors write it (list table, \ls per item).
QByteArray listRtf(int items, bool listed)
{
    QByteArray rtf("{\\rtf1\\ansi\\ansicpg1250\\deff0{\\fonttbl{\\f0\\fnil\\fcharset238 Tahoma;}}"
                   "{\\*\\listtable{\\list{\\listlevel\\levelnfc23{\\leveltext\\'01\\'95;}{\\levelnumbers;}}"
                   "\\listid1}}{\\*\\listoverridetable{\\listoverride\\listid1\\ls1}}\n");
    for (int i = 0; i < items; ++i)
        rtf += (listed ? "\\pard\\ls1 polo\\'9eka " : "\\pard polo\\'9eka ") + QByteArray::number(i) + "\\par\n";
    rtf += '}';
    return rtf;
}

void BM_ReadList(benchmark::State &aState)
{
    const QByteArray rtf = listRtf(int(aState.range(0)), true);
    for (auto _ : aState) {
        QTextDocument document;
        TkoRtfReader::Read(rtf, document, nullptr);
        benchmark::DoNotOptimize(document.blockCount());
    }
    aState.SetItemsProcessed(int64_t(aState.iterations()) * aState.range(0));
    aState.SetComplexityN(aState.range(0));
}
BENCHMARK(BM_ReadList)->Arg(2000)->Arg(8000)->Arg(32000)->Unit(benchmark::kMillisecond)->Complexity();

// Baseline: the same text read by the same reader without its list markup: the same paragraphs and words
// parsed and put into a document. (Qt's own way to a list, a block at a time through QTextList, costs time
// growing with the square of the items, so it is no measure of reading one.)
void BM_ReadParagraphs(benchmark::State &aState)
{
    const QByteArray rtf = listRtf(int(aState.range(0)), false);
    for (auto _ : aState) {
        QTextDocument document;
        TkoRtfReader::Read(rtf, document, nullptr);
        benchmark::DoNotOptimize(document.blockCount());
    }
    aState.SetItemsProcessed(int64_t(aState.iterations()) * aState.range(0));
    aState.SetComplexityN(aState.range(0));
}
BENCHMARK(BM_ReadParagraphs)->Arg(2000)->Arg(8000)->Arg(32000)->Unit(benchmark::kMillisecond)->Complexity();

// A photo of 1600 x 1200 pixels: gradients and grain, so that it compresses as photos do.
QByteArray photoJpeg(int index)
{
    QImage image(1600, 1200, QImage::Format_RGB32);
    unsigned seed = 17u + unsigned(index);
    for (int y = 0; y < image.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            seed = seed * 1103515245u + 12345u;
            const int grain = int((seed >> 16) % 32);
            line[x] = qRgb((x / 7 + index * 40 + grain) & 0xFF, (y / 5 + grain) & 0xFF, ((x + y) / 13 + grain) & 0xFF);
        }
    }
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 90);
    return jpeg;
}

constexpr int PhotoCount = 4;

const std::vector<QByteArray> &photos()
{
    static const std::vector<QByteArray> jpegs = [] {
        std::vector<QByteArray> result;
        for (int i = 0; i < PhotoCount; ++i)
            result.push_back(photoJpeg(i));
        return result;
    }();
    return jpegs;
}

// A question with four photos as a word processor stores them: JPEG, shown 12 cm wide.
const QByteArray &photoRtf()
{
    static const QByteArray rtf = [] {
        QByteArray out("{\\rtf1\\ansi\\ansicpg1250\\deff0{\\fonttbl{\\f0\\fnil\\fcharset238 Tahoma;}}\n");
        for (const QByteArray &jpeg : photos()) {
            out += "\\pard Fotografie:\\par\n\\pard{\\pict\\jpegblip\\picw1600\\pich1200\\picwgoal6803\\pichgoal5102";
            koRtfWriterText::AppendHex(out, jpeg);
            out += "}\\par\n";
        }
        out += '}';
        return out;
    }();
    return rtf;
}

void BM_ReadPhotos(benchmark::State &aState)
{
    const QByteArray &rtf = photoRtf(); // the fixture is made before the measured loop
    for (auto _ : aState) {
        QTextDocument document;
        TkoRtfReader::Read(rtf, document, nullptr);
        benchmark::DoNotOptimize(document.blockCount());
    }
    aState.counters["rtf_bytes"] = double(rtf.size());
}
BENCHMARK(BM_ReadPhotos)->Unit(benchmark::kMillisecond);

// Baseline: plain Qt decoding the same photos whole.
void BM_QtDecodePhotos(benchmark::State &aState)
{
    const std::vector<QByteArray> &jpegs = photos();
    for (auto _ : aState) {
        for (const QByteArray &jpeg : jpegs)
            benchmark::DoNotOptimize(QImage::fromData(jpeg).constBits());
    }
}
BENCHMARK(BM_QtDecodePhotos)->Unit(benchmark::kMillisecond);

// Writing the read text back; the stored sizes (RTFCompress) before and after the save are counters, and
// beside them what a save that wrote the photos as PNG of their pixels would store.
void BM_WritePhotos(benchmark::State &aState)
{
    QTextDocument document;
    TkoRtfReader::Read(photoRtf(), document, nullptr);
    QByteArray rtf;
    for (auto _ : aState) {
        rtf = TkoRtfWriter::Write(document);
        benchmark::DoNotOptimize(rtf.constData());
    }
    QByteArray asPng("{\\rtf1 ");
    for (const QByteArray &jpeg : photos()) {
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        QImage::fromData(jpeg).save(&buffer, "PNG");
        koRtfWriterText::AppendHex(asPng, png);
    }
    asPng += '}';
    aState.counters["stored_before"] = double(RTFCompress(photoRtf()).size());
    aState.counters["stored_after"] = double(RTFCompress(rtf).size());
    aState.counters["stored_as_png"] = double(RTFCompress(asPng).size());
    aState.counters["rtf_after"] = double(rtf.size());
}
BENCHMARK(BM_WritePhotos)->Unit(benchmark::kMillisecond);

// Baseline: the same text written in plain code: its paragraphs and picture groups put together with each
// photo's bytes as hex (QByteArray::toHex, in lines of 128 characters), what the writer does for them.
void BM_PlainHexPhotos(benchmark::State &aState)
{
    const std::vector<QByteArray> &jpegs = photos();
    QByteArray rtf;
    for (auto _ : aState) {
        rtf = "{\\rtf1\\ansi\\ansicpg1250\\deff0{\\fonttbl{\\f0\\fnil\\fcharset238 Tahoma;}}\n";
        for (const QByteArray &jpeg : jpegs) {
            rtf += "\\pard Fotografie:\\par\n\\pard{\\pict\\jpegblip\\picw1600\\pich1200\\picwgoal6803\\pichgoal5102\n";
            const QByteArray hex = jpeg.toHex();
            for (qsizetype at = 0; at < hex.size(); at += 128)
                rtf += hex.mid(at, 128) + '\n';
            rtf += "}\\par\n";
        }
        rtf += '}';
        benchmark::DoNotOptimize(rtf.constData());
    }
    aState.counters["rtf_bytes"] = double(rtf.size());
}
BENCHMARK(BM_PlainHexPhotos)->Unit(benchmark::kMillisecond);

} // namespace
