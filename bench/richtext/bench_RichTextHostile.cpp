#include <koRtfReader.h>

#include <QByteArray>
#include <QTextDocument>

#include <benchmark/benchmark.h>

// Texts built to make the layout slow, read and laid out, against the reader on plain paragraphs of the same
// size in bytes (the baseline): 100,000 font families, one table row of 100,000 cells, one paragraph of a
// million line breaks, one paragraph of a million letters with no space and of a million accented letters.
// The goal is at most five times the baseline.
namespace {

enum Kind { ManyFonts, WideRow, LineBreaks, LongRun, LongAccentedRun };

QByteArray hostile(Kind aKind)
{
    QByteArray rtf = "{\\rtf1\\ansi\\ansicpg1250";
    switch (aKind) {
    case ManyFonts: {
        QByteArray table = "{\\fonttbl";
        QByteArray text;
        for (int i = 0; i < 100000; ++i) {
            table += "{\\f" + QByteArray::number(i) + " F" + QByteArray::number(i) + ";}";
            text += "\\f" + QByteArray::number(i) + " x";
        }
        rtf += table + "}" + text;
        break;
    }
    case WideRow:
        rtf += "\\trowd\\cellx1000\\intbl ";
        for (int i = 0; i < 100000; ++i)
            rtf += "c\\cell ";
        rtf += "\\row";
        break;
    case LineBreaks:
        for (int i = 0; i < 1000000; ++i)
            rtf += "\\line ";
        break;
    case LongRun:
        rtf += " " + QByteArray(1000000, 'x');
        break;
    case LongAccentedRun:
        for (int i = 0; i < 1000000; ++i)
            rtf += "\\'e8";
        break;
    }
    return rtf + "\\par}";
}

// Paragraphs of words, as long as the hostile text.
QByteArray plain(qsizetype aBytes)
{
    QByteArray rtf = "{\\rtf1\\ansi\\ansicpg1250\\deff0{\\fonttbl{\\f0 Tahoma;}}\\f0\\fs20 ";
    const QByteArray paragraph = "Kolik je dva a dva? Odpov\\'ec je v u\\'e8ebnici na stran\\'ec sedm.\\par\n";
    while (rtf.size() < aBytes)
        rtf += paragraph;
    return rtf + "}";
}

void readAndLayOut(benchmark::State &aState, const QByteArray &aRtf)
{
    for (auto _ : aState) {
        QTextDocument document;
        TkoRtfReader::Read(aRtf, document);
        document.setTextWidth(600);
        benchmark::DoNotOptimize(document.size());
    }
    aState.SetBytesProcessed(int64_t(aState.iterations()) * aRtf.size());
    aState.counters["bytes"] = double(aRtf.size());
}

void BM_ReadHostile(benchmark::State &aState)
{
    readAndLayOut(aState, hostile(Kind(aState.range(0))));
}
BENCHMARK(BM_ReadHostile)->ArgName("kind")->Arg(ManyFonts)->Arg(WideRow)->Arg(LineBreaks)
    ->Arg(LongRun)->Arg(LongAccentedRun)->Unit(benchmark::kMillisecond);

void BM_ReadPlainOfTheSameSize(benchmark::State &aState)
{
    readAndLayOut(aState, plain(hostile(Kind(aState.range(0))).size()));
}
BENCHMARK(BM_ReadPlainOfTheSameSize)->ArgName("kind")->Arg(ManyFonts)->Arg(WideRow)->Arg(LineBreaks)
    ->Arg(LongRun)->Arg(LongAccentedRun)->Unit(benchmark::kMillisecond);

} // namespace
