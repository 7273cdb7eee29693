#include "koRtfReader.h"

#include <QDir>
#include <QFile>
#include <QTextDocument>

#include <gtest/gtest.h>

#include <random>

// Hostile and broken inputs: the reader must come back, with bounded memory, and leave a document that Qt
// can lay out. No case may crash or hang.

namespace {

QByteArray repeated(const QByteArray &aPart, int aCount)
{
    QByteArray result;
    result.reserve(aPart.size() * aCount);
    for (int i = 0; i < aCount; ++i)
        result += aPart;
    return result;
}

void readAndLayOut(const QByteArray &aRtf, bool aLayOut = true)
{
    QTextDocument document;
    TkoRtfReader::Read(aRtf, document);
    if (aLayOut) {
        document.setTextWidth(400);
        (void)document.size();
    }
    (void)document.toPlainText();
}

// Pieces of RTF that random documents are made of.
const char *const kTokens[] = {
    "{", "}", "{", "}", "\\par ", "\\pard", "\\plain", "\\b", "\\i0", "\\ul", "\\f0", "\\f1", "\\fs24", "\\cf1",
    "\\'e8", "\\'", "\\'z", "\\u269?", "\\u-3913 ", "\\uc0", "\\uc2", "\\*", "\\bin3 ", "\\bin", "\\tab", "\\line",
    "\\trowd", "\\cellx1000", "\\cellx-5", "\\intbl", "\\cell", "\\row", "\\nestcell", "\\nestrow", "\\itap2",
    "\\ls1", "\\ilvl3", "\\ilvl-1", "\\pn", "\\pnlvlblt", "\\pntxtb", "\\pntext", "\\listtable", "\\list",
    "\\listlevel", "\\levelnfc23", "\\leveltext", "\\listid1", "\\listoverridetable", "\\listoverride", "\\fonttbl",
    "\\colortbl", "\\red255", ";", "\\pict", "\\pngblip", "\\wmetafile8", "\\dibitmap0", "\\wbitmap0",
    "\\picbpp24", "\\picwbpl3", "\\picw9999999", "\\pich5", "\\picwgoal-20", "\\picscalex0", "89504e47",
    "0d0a1a0a", "424d", "d7cdc69a", "ffd8ff", "\\object", "\\objclass", "\\objdata", "\\result", "\\field",
    "\\fldinst", "HYPERLINK \"x\"", "\\fldrslt", "\\shppict", "\\nonshppict", "\\page", "\\sl-240", "\\slmult1",
    "\\tx500", "\\tqr", "\\qc", "\\li999999999", "\\fi-2147483648", "text ", "č", "\\\\", "\\{", "\\~", "\r\n",
    "\\v", "\\highlight2", "\\clcbpat9", "\\clbrdrt", "\\brdrs", "\\sect", "\\deff5", "\\ansicpg0",
    "\\ansicpg932", "\\fcharset128", "\\cpg65001",
};

} // namespace

TEST(RtfReaderHostile, SurvivesTheCorpusOfHostileInputs)
{
    const QByteArray header = "{\\rtf1\\ansi ";
    const std::vector<QByteArray> corpus = {
        header + repeated("{", 200000) + "x" + repeated("}", 200000) + "}",
        header + repeated("{", 1000000),
        header + repeated("}", 1000) + "after",
        header + repeated("{\\b ", 100000) + repeated("\\par ", 1000),
        header + "{\\pict\\pngblip\\bin2147483647 abc}}",
        header + "{\\pict\\pngblip\\bin99999999999999999999 abc}}",
        header + "\\bin-5 x}",
        header + "\\u99999999999 a\\u-99999999 b\\u0 c\\u65535 d}",
        header + "\\uc2147483647 \\u300 abcdefghijklmnopqrstuvwxyz}",
        header + "a\\'",
        header + "a\\'4",
        header + "a\\'zz\\'4g\\'}",
        header + "\\",
        header + "\\b",
        header + "\\" + repeated("a", 100000) + "1 x}",
        header + "\\fs" + repeated("9", 10000) + " x\\li-" + repeated("9", 50) + " y\\par}",
        header + "\\trowd" + repeated("\\cellx1000", 100000) + "\\intbl a\\cell\\row}",
        header + "\\trowd\\cellx1000" + repeated("\\intbl a\\cell\\row", 3000) + "}",
        header + repeated("\\intbl\\cell", 3000) + "}",
        header + repeated("\\page", 20000) + "}",
        header + repeated("\\tx100", 100000) + " x\\par}",
        header + "{\\*\\listtable" + repeated("{\\list" + repeated("{\\listlevel\\levelnfc23}", 20) + "\\listid1}", 2000)
            + "}{\\*\\listoverridetable" + repeated("{\\listoverride\\listid1\\ls1}", 2000) + "}"
            + repeated("\\ls1\\ilvl9999 a\\par\\ls99999\\ilvl-3 b\\par", 500) + "}",
        header + repeated("{\\*\\pn\\pnlvl99\\pndec{\\pntxta " + repeated(".", 100) + "}}x\\par", 2000) + "}",
        header + repeated("{\\field{\\*\\fldinst HYPERLINK \"a\"}{\\fldrslt ", 5000) + "x}",
        header + repeated("{\\object{\\*\\objdata 00}{\\result ", 5000) + "x}",
        header + "{\\object{\\*\\objdata " + repeated("0", 1000001) + "}",
        header + "{\\pict\\dibitmap0 28000000ffffff7fffffff7f01002000000000000000000000000000000000000000000000}}",
        header + "{\\pict\\wbitmap0\\picw16384\\pich16384\\picbpp32\\picwbpl65536 00}}",
        header + "{\\pict\\pngblip 89504e470d0a1a0a0000000d4948445200007fff00007fff0806000000}}",
        header + "{\\fonttbl" + repeated("{\\f1\\fcharset128 " + repeated("N", 1000) + "}", 200) + "}\\f1\\'82\\'a0}",
        header + "{\\colortbl" + repeated(";", 100000) + "}\\cf99999 x\\cf-1 y}",
        header + repeated("\\'e8", 200000) + "}",
        header + repeated("\\u269?", 200000) + "}",
        // lengths past Qt's fixed-point range, on which its layout never ends
        header + "\\sa201803076 a\\par b\\par}",
        header + "\\sb2147483647\\li-2147483647\\ri2147483647\\fi2147483647\\sl-2147483647 a\\par b\\tx2147483647\\par}",
        header + "\\trowd\\cellx2147483647\\cellx-2147483647\\intbl\\sa99999999 a\\cell b\\cell\\row}",
        header + "{\\pict\\picwgoal2147483647\\pichgoal2147483647\\picscalex100000 00}x\\par y}",
        // shapes whose cost in Qt grows with the square of their size unless the reader guards against it
        header + repeated("\\b a\\b0 b", 100000) + "}",
        header + "\\trowd\\cellx1000" + repeated("\\intbl a\\cell\\row", 30000) + "}",
        header + repeated("\\trowd\\cellx1000\\intbl a\\cell\\row\\pard x\\par ", 5000) + "}",
    };
    for (const QByteArray &input : corpus)
        readAndLayOut(input, input.size() < 200000);
}

TEST(RtfReaderHostile, SurvivesRandomBytesAndRandomTokens)
{
    std::mt19937 random(20240301); // seeded: the same inputs on every run
    std::uniform_int_distribution<int> byte(0, 255);
    std::uniform_int_distribution<int> token(0, int(std::size(kTokens)) - 1);
    for (int round = 0; round < 300; ++round) {
        QByteArray bytes("{\\rtf1 ");
        for (int i = 0; i < 2000; ++i)
            bytes.append(char(byte(random)));
        readAndLayOut(bytes);

        QByteArray tokens("{\\rtf1 ");
        for (int i = 0; i < 400; ++i)
            tokens.append(kTokens[token(random)]);
        readAndLayOut(tokens);
    }
}

TEST(RtfReaderHostile, SurvivesMutatedAndTruncatedDocuments)
{
    std::mt19937 random(7);
    const QDir data(QStringLiteral(KOLMAR_RICHTEXT_TEST_DATA));
    for (const QString &name : data.entryList({QStringLiteral("reader-*.rtf")})) {
        QFile file(data.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray original = file.readAll();
        for (qsizetype cut = 0; cut < original.size(); cut += 97)
            readAndLayOut(original.left(cut));
        std::uniform_int_distribution<qsizetype> position(0, original.size() - 1);
        std::uniform_int_distribution<int> byte(0, 255);
        for (int round = 0; round < 100; ++round) {
            QByteArray mutated = original;
            for (int i = 0; i < 10; ++i)
                mutated[position(random)] = char(byte(random));
            readAndLayOut(mutated);
        }
    }
}
