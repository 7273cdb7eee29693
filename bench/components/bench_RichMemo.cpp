// Run by hand: build/bench/bench_RichMemo.
//
// An answer sheet of 30 rows loads 30 rich memos from their stored (compressed) texts; a learning text of about
// 200 KB is loaded into one memo and saved again. The baseline does the same with plain QTextEdits and the RTF
// reader and writer directly: the difference is what the memo adds (its own document per load, the height
// that follows the text, the stored form).
//
// Three 12-megapixel phone photos inserted from their files (each scaled down once to what a page needs and
// kept as JPEG), then the text saved and loaded through the memo. The baselines: for saving, the same stored form
// written in plain code (an RTF text holding the kept JPEG bytes as hex, compressed by zlib at level 9); for
// loading, inflating the JPEG bytes plus decoding the three JPEGs at their shown size.
// Measured in one run (loaded machine): saving 218 ms against the plain stored form 179 ms, 1.22x (stored
// 596 KB against 598 KB).
#include "koRichMemo.h"
#include "koRichMemoObjects.h"

#include <koRichTextObjects.h>

#include <koRtfCompress.h>
#include <koRtfReader.h>
#include <koRtfWriter.h>
#include <koTestPictures.h>

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QVBoxLayout>

#include <benchmark/benchmark.h>

#include <vector>

#include <zlib.h>

namespace {

constexpr int SheetRows = 30;

QByteArray header()
{
    return "{\\rtf1\\ansi\\ansicpg1250\\deff0{\\fonttbl{\\f0\\fnil\\fcharset238 Tahoma;}{\\f1\\froman\\fcharset238 "
           "Times New Roman;}}{\\colortbl ;\\red0\\green0\\blue0;\\red200\\green0\\blue0;}\\viewkind4\\uc1\\pard\\f0\\fs16 ";
}

QByteArray pngPicture(int aWidth, int aHeight)
{
    QImage image(aWidth, aHeight, QImage::Format_RGB32);
    image.fill(QColor(90, 140, 200));
    for (int y = 0; y < aHeight; y += 4) {
        for (int x = 0; x < aWidth; ++x)
            image.setPixelColor(x, y, QColor((x * 7) % 255, (y * 5) % 255, 120));
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return "{\\pict\\pngblip\\picw" + QByteArray::number(aWidth) + "\\pich" + QByteArray::number(aHeight) + "\n"
        + bytes.toHex() + "\n}";
}

// A question as teachers write them: a sentence or three with bold, italic, an index and a power, Czech letters,
// and in every fifth a small picture. About 1 to 3 KB of RTF.
QByteArray question(int aNumber)
{
    QByteArray body = header();
    body += "{\\b Ot\\'e1zka " + QByteArray::number(aNumber) + ".} Ur\\'e8ete, kolik gram\\'f9 l\\'e1tky H{\\sub 2}O "
            "vznikne sho\\'f8en\\'edm {\\i 4 g} vod\\'edku, jestli\\'9ee reakce prob\\'edh\\'e1 podle rovnice "
            "2H{\\sub 2} + O{\\sub 2} \\u8594? 2H{\\sub 2}O. V\\'fdsledek zaokrouhlete na cel\\'e1 \\'e8\\'edsla a "
            "uve\\'efte postup, jednotky a {\\cf2 p\\'f8\\'edpadn\\'e9 p\\'f8edpoklady}.\\par ";
    if (aNumber % 5 == 0)
        body += pngPicture(60, 40) + "\\par ";
    body += "Plat\\'ed: 10{\\super 3} g = 1 kg.\\par }";
    return body;
}

std::vector<QByteArray> storedQuestions()
{
    std::vector<QByteArray> stored;
    for (int i = 0; i < SheetRows; ++i)
        stored.push_back(RTFCompress(question(i + 1)));
    return stored;
}

// About 200 KB of RTF: chapters of formatted paragraphs, a table and pictures here and there.
QByteArray learningText()
{
    QByteArray body = header();
    int chapter = 0;
    while (body.size() < 200 * 1024) {
        ++chapter;
        body += "\\pard\\sb120\\sa60{\\b\\fs24 Kapitola " + QByteArray::number(chapter) + "}\\par\\pard ";
        for (int p = 0; p < 6; ++p) {
            body += "Fotosynt\\'e9za je proces, p\\'f8i kter\\'e9m {\\i zelen\\'e9 rostliny} p\\'f8em\\'ec\\'f2uj\\'ed "
                    "sv\\'ectelnou energii na chemickou. Z oxidu uhli\\'e8it\\'e9ho CO{\\sub 2} a vody vznik\\'e1 "
                    "gluk\\'f3za C{\\sub 6}H{\\sub 12}O{\\sub 6} a kysl\\'edk. {\\b D\\'f9le\\'9eit\\'e9:} "
                    "prob\\'edh\\'e1 v chloroplastech.\\par ";
        }
        if (chapter % 4 == 0) {
            body += "\\trowd\\cellx2000\\cellx4000\\cellx6000\\intbl L\\'e1tka\\cell\\intbl Vzorec\\cell\\intbl "
                    "Mol. hmotnost\\cell\\row\\trowd\\cellx2000\\cellx4000\\cellx6000\\intbl Voda\\cell\\intbl "
                    "H{\\sub 2}O\\cell\\intbl 18\\cell\\row\\pard ";
        }
        if (chapter % 6 == 0)
            body += pngPicture(120, 80) + "\\par ";
    }
    return body + "}";
}

// A panel of an answer sheet: memos stacked in a column, shown (offscreen) as on a form.
struct MemoSheet
{
    MemoSheet()
    {
        panel.resize(640, 4000);
        auto *column = new QVBoxLayout(&panel);
        for (int i = 0; i < SheetRows; ++i) {
            memos.push_back(new TkoRichMemo(&panel));
            column->addWidget(memos.back());
        }
        panel.show();
    }
    QWidget panel;
    std::vector<TkoRichMemo *> memos;
};

struct EditSheet
{
    EditSheet()
    {
        panel.resize(640, 4000);
        auto *column = new QVBoxLayout(&panel);
        for (int i = 0; i < SheetRows; ++i) {
            edits.push_back(new QTextEdit(&panel));
            column->addWidget(edits.back());
        }
        panel.show();
    }
    QWidget panel;
    std::vector<QTextEdit *> edits;
};

void BM_Sheet30Memos_RichMemo(benchmark::State &state)
{
    const std::vector<QByteArray> stored = storedQuestions();
    MemoSheet sheet;
    for (auto _ : state) {
        for (int i = 0; i < SheetRows; ++i)
            sheet.memos[i]->SetEditValue(stored[i]);
        benchmark::DoNotOptimize(sheet.memos.back()->height());
    }
    state.counters["memo_height"] = sheet.memos.front()->height();
}
BENCHMARK(BM_Sheet30Memos_RichMemo)->Unit(benchmark::kMillisecond);

void BM_Sheet30Memos_BaselineQTextEdit(benchmark::State &state)
{
    const std::vector<QByteArray> stored = storedQuestions();
    EditSheet sheet;
    for (auto _ : state) {
        for (int i = 0; i < SheetRows; ++i) {
            QTextDocument *document = sheet.edits[i]->document();
            TkoRtfReader::Read(RTFDecompress(stored[i]), *document, nullptr);
            // The height a form would give the edit to show all of its text.
            benchmark::DoNotOptimize(document->size().height());
        }
    }
}
BENCHMARK(BM_Sheet30Memos_BaselineQTextEdit)->Unit(benchmark::kMillisecond);

// The sheet made anew each time: the memos' construction is part of opening a form.
void BM_Sheet30Memos_CreateAndLoad(benchmark::State &state)
{
    const std::vector<QByteArray> stored = storedQuestions();
    for (auto _ : state) {
        MemoSheet sheet;
        for (int i = 0; i < SheetRows; ++i)
            sheet.memos[i]->SetEditValue(stored[i]);
        benchmark::DoNotOptimize(sheet.memos.back()->height());
    }
}
BENCHMARK(BM_Sheet30Memos_CreateAndLoad)->Unit(benchmark::kMillisecond);

void BM_LearningText_RichMemoLoadSave(benchmark::State &state)
{
    const QByteArray stored = RTFCompress(learningText());
    QWidget panel;
    panel.resize(700, 400);
    auto *memo = new TkoRichMemo(&panel);
    memo->setGeometry(0, 0, 680, 100);
    panel.show();
    for (auto _ : state) {
        memo->SetEditValue(stored);
        const QByteArray saved = memo->EditValue().toByteArray();
        benchmark::DoNotOptimize(saved.data());
    }
    state.counters["rtf_bytes"] = double(learningText().size());
    state.counters["memo_height"] = memo->height();
}
BENCHMARK(BM_LearningText_RichMemoLoadSave)->Unit(benchmark::kMillisecond);

void BM_LearningText_BaselineQTextEdit(benchmark::State &state)
{
    const QByteArray stored = RTFCompress(learningText());
    QTextEdit edit;
    edit.resize(680, 400);
    edit.show();
    for (auto _ : state) {
        TkoRtfReader::Read(RTFDecompress(stored), *edit.document(), nullptr);
        benchmark::DoNotOptimize(edit.document()->size().height());
        const QByteArray saved = RTFCompress(TkoRtfWriter::Write(*edit.document()));
        benchmark::DoNotOptimize(saved.data());
    }
}
BENCHMARK(BM_LearningText_BaselineQTextEdit)->Unit(benchmark::kMillisecond);

const std::vector<QByteArray> &phonePhotos()
{
    static const std::vector<QByteArray> photos{koTestPhonePhoto(0), koTestPhonePhoto(1), koTestPhonePhoto(2)};
    return photos;
}

// The memo's text with the three photos inserted as the editor inserts a picture file.
void insertPhotos(TkoRichMemo &aMemo)
{
    QTextCursor cursor(aMemo.InnerRichMemo()->document());
    cursor.insertText(QStringLiteral("Fotografie z exkurze:"));
    for (const QByteArray &photo : phonePhotos()) {
        cursor.insertBlock();
        TkoWPImage::InsertFile(cursor, photo);
    }
}

QByteArray keptJpegs(const TkoRichMemo &aMemo)
{
    QByteArray all;
    for (const QTextImageFormat &picture : koDocumentObjects(*aMemo.InnerRichMemo()->document()))
        all += picture.property(koRichText::PictureData).toByteArray();
    return all;
}

QByteArray zlibCompress(const QByteArray &aBytes)
{
    uLongf size = compressBound(uLong(aBytes.size()));
    QByteArray out(qsizetype(size), Qt::Uninitialized);
    compress2(reinterpret_cast<Bytef *>(out.data()), &size, reinterpret_cast<const Bytef *>(aBytes.constData()),
              uLong(aBytes.size()), Z_BEST_COMPRESSION);
    out.truncate(qsizetype(size));
    return out;
}

void BM_ThreePhotos_InsertFromFiles(benchmark::State &state)
{
    phonePhotos(); // made before the clock runs
    for (auto _ : state) {
        QTextDocument document;
        QTextCursor cursor(&document);
        for (const QByteArray &photo : phonePhotos())
            benchmark::DoNotOptimize(TkoWPImage::InsertFile(cursor, photo).Stored.width());
    }
}
BENCHMARK(BM_ThreePhotos_InsertFromFiles)->Unit(benchmark::kMillisecond);

// What inserting costs at the least: decoding the three photos.
void BM_ThreePhotos_BaselineDecode(benchmark::State &state)
{
    phonePhotos();
    for (auto _ : state) {
        for (const QByteArray &photo : phonePhotos())
            benchmark::DoNotOptimize(QImage::fromData(photo).width());
    }
}
BENCHMARK(BM_ThreePhotos_BaselineDecode)->Unit(benchmark::kMillisecond);

void BM_ThreePhotos_RichMemoSave(benchmark::State &state)
{
    QWidget panel;
    auto *memo = new TkoRichMemo(&panel);
    memo->setGeometry(0, 0, 680, 100);
    insertPhotos(*memo);
    QByteArray stored;
    for (auto _ : state) {
        stored = memo->EditValue().toByteArray();
        benchmark::DoNotOptimize(stored.data());
    }
    state.counters["stored_bytes"] = double(stored.size());
    state.counters["jpeg_bytes"] = double(keptJpegs(*memo).size());
}
BENCHMARK(BM_ThreePhotos_RichMemoSave)->Unit(benchmark::kMillisecond);

// Saving's baseline does the work the stored form takes: an RTF text with the kept JPEG bytes of each picture as
// hex in lines of 128 characters inside its picture group, written with QByteArray and compressed whole by
// zlib (level 9).
QByteArray plainRtfWithPictures(const QList<QTextImageFormat> &aPictures)
{
    QByteArray rtf("{\\rtf1\\ansi\\ansicpg1250\\deff0{\\fonttbl{\\f0\\fswiss Tahoma;}}\r\n\\pard\\plain\\f0\\fs20 ");
    for (const QTextImageFormat &picture : aPictures) {
        const QByteArray jpeg = picture.property(koRichText::PictureData).toByteArray();
        rtf += "{\\pict\\jpegblip\\picw" + QByteArray::number(int(picture.width())) + "\\pich"
               + QByteArray::number(int(picture.height())) + "\\picwgoal" + QByteArray::number(int(picture.width() * 15))
               + "\\pichgoal" + QByteArray::number(int(picture.height() * 15)) + "\r\n";
        const QByteArray hex = jpeg.toHex();
        for (qsizetype at = 0; at < hex.size(); at += 128)
            rtf += hex.mid(at, 128) + "\r\n";
        rtf += "}\\par\r\n";
    }
    rtf += "}";
    return rtf;
}

void BM_ThreePhotos_BaselineRtfHexZlib(benchmark::State &state)
{
    QWidget panel;
    auto *memo = new TkoRichMemo(&panel);
    insertPhotos(*memo);
    const QList<QTextImageFormat> pictures = koDocumentObjects(*memo->InnerRichMemo()->document());
    QByteArray stored;
    for (auto _ : state) {
        stored = zlibCompress(plainRtfWithPictures(pictures));
        benchmark::DoNotOptimize(stored.data());
    }
    state.counters["stored_bytes"] = double(stored.size());
    state.counters["jpeg_bytes"] = double(keptJpegs(*memo).size());
}
BENCHMARK(BM_ThreePhotos_BaselineRtfHexZlib)->Unit(benchmark::kMillisecond);

void BM_ThreePhotos_RichMemoLoad(benchmark::State &state)
{
    QWidget panel;
    panel.resize(700, 400);
    auto *memo = new TkoRichMemo(&panel);
    memo->setGeometry(0, 0, 680, 100);
    insertPhotos(*memo);
    const QByteArray stored = memo->EditValue().toByteArray();
    panel.show();
    for (auto _ : state) {
        memo->SetEditValue(stored);
        benchmark::DoNotOptimize(memo->height());
    }
    state.counters["memo_height"] = memo->height();
}
BENCHMARK(BM_ThreePhotos_RichMemoLoad)->Unit(benchmark::kMillisecond);

// Inflating the JPEG bytes and decoding each at the size the memo decodes it (twice its shown size at 96 dpi).
void BM_ThreePhotos_BaselineInflateAndDecode(benchmark::State &state)
{
    QWidget panel;
    auto *memo = new TkoRichMemo(&panel);
    insertPhotos(*memo);
    const QList<QTextImageFormat> pictures = koDocumentObjects(*memo->InnerRichMemo()->document());
    QByteArray jpegs = keptJpegs(*memo);
    const QByteArray stored = zlibCompress(jpegs);
    for (auto _ : state) {
        uLongf size = uLongf(jpegs.size());
        uncompress(reinterpret_cast<Bytef *>(jpegs.data()), &size, reinterpret_cast<const Bytef *>(stored.constData()),
                   uLong(stored.size()));
        qsizetype offset = 0;
        for (const QTextImageFormat &picture : pictures) {
            const qsizetype length = picture.property(koRichText::PictureData).toByteArray().size();
            QByteArray bytes = jpegs.mid(offset, length);
            offset += length;
            QBuffer buffer(&bytes);
            buffer.open(QIODevice::ReadOnly);
            QImageReader reader(&buffer);
            reader.setScaledSize(QSize(int(picture.width() * 8 / 3), int(picture.height() * 8 / 3)));
            benchmark::DoNotOptimize(reader.read().width());
        }
    }
}
BENCHMARK(BM_ThreePhotos_BaselineInflateAndDecode)->Unit(benchmark::kMillisecond);

} // namespace
