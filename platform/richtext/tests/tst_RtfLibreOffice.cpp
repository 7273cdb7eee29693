/*
 * Checks that LibreOffice reads the RTF our writer saves the same way as the RTF it was made from.
 * Each sample in texts() is read by TkoRtfReader into a QTextDocument and saved again by
 * TkoRtfWriter. Both the original and the saved bytes go into a temporary folder, and a single
 * headless soffice run converts every file to HTML. structure() then boils each HTML file down to
 * a list of text runs and tags, and the saved file's list must equal the original's. All files
 * must be written and closed before the conversion starts, and every HTML file is read only after
 * the process has ended.
 */
#include "koRtfReader.h"
#include "koRtfWriter.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QUrl>

#include <utility>
#include <vector>

#include <gtest/gtest.h>

// What LibreOffice makes of our saves: the same text and structure as of the texts they were read from. It
// needs LibreOffice Writer (soffice, Debian's libreoffice-writer-nogui, which scripts/deps.sh installs): it
// runs headless with a profile of its own in the test's temporary folder, all files in one conversion.
namespace {

// One sample. Its name becomes the stem of both RTF file names and of the HTML names LibreOffice
// derives from them, so each name must be unique and usable as a file name.
struct Text
{
    const char *name;
    QByteArray rtf;
};

// Builds a list table and an override table. Override ls1 points to listid1, whose only level
// starts at the number given by aStartAt. Override ls2 points to listid2, which starts at 3. For
// example, passing "\\levelstartat5" makes the first ls1 paragraph show "5.".
QByteArray listTable(const QByteArray &aStartAt)
{
    return "{\\*\\listtable{\\list{\\listlevel\\levelnfc0" + aStartAt + "{\\leveltext\\'02\\'00.;}{\\levelnumbers\\'01;}"
           "\\fi-360\\li720}\\listid1}{\\list{\\listlevel\\levelnfc0\\levelstartat3{\\leveltext\\'02\\'00.;}"
           "{\\levelnumbers\\'01;}\\fi-360\\li720}\\listid2}}{\\*\\listoverridetable{\\listoverride\\listid1\\ls1}"
           "{\\listoverride\\listid2\\ls2}}";
}

// Returns the samples in a fixed order. The test calls this twice, once to write the files and
// once to find their HTML, and relies on both calls giving the same names.
std::vector<Text> texts()
{
    QByteArray longList = "{\\rtf1\\ansi\\ansicpg1250" + listTable("\\levelstartat1");
    // 1200 items under ls1, numbered 1 to 1200. The reader test expects a list of 2500 items to be
    // split every 1000 items, so this sample crosses such a split and checks that LibreOffice
    // still sees one continuous numbering.
    for (int i = 1; i <= 1200; ++i)
        longList += "\\pard\\fi-360\\li720\\ls1 polo\\'9eka " + QByteArray::number(i) + "\\par\n";
    // Footnotes with \chftn marks, a list starting at 5, a list interrupted by a plain paragraph
    // and continued under ls2, the long list, and a table whose rows have 2, 4 and 1 cells.
    return {
        {"footnotes",
         "{\\rtf1\\ansi\\ansicpg1250 Text s pozn\\'e1mkou{\\super\\chftn}{\\footnote\\pard\\plain{\\super\\chftn} "
         "Prvn\\'ed pozn\\'e1mka.} a dal\\'9a\\'ed{\\super\\chftn}{\\footnote\\pard\\plain{\\super\\chftn} Druh\\'e1.}."
         "\\par Konec.\\par}"},
        {"started-list",
         "{\\rtf1\\ansi\\ansicpg1250" + listTable("\\levelstartat5") + "\\pard\\fi-360\\li720\\ls1 p\\'e1t\\par"
         "\\pard\\fi-360\\li720\\ls1 \\'9aest\\par\\pard Za seznamem.\\par}"},
        {"interrupted-list",
         "{\\rtf1\\ansi\\ansicpg1250" + listTable("\\levelstartat1") + "\\pard\\fi-360\\li720\\ls1 jedna\\par"
         "\\pard\\fi-360\\li720\\ls1 dva\\par\\pard Mezi t\\'edm.\\par\\pard\\fi-360\\li720\\ls2 t\\'f8i\\par}"},
        {"long-list", longList + "}"},
        {"ragged-table",
         "{\\rtf1\\ansi\\trowd\\cellx2000\\cellx4000\\intbl a\\cell b\\cell\\row"
         "\\trowd\\cellx2000\\cellx4000\\cellx6000\\cellx8000\\intbl c\\cell d\\cell e\\cell f\\cell\\row"
         "\\trowd\\cellx3000\\intbl g\\cell\\row\\pard Konec.\\par}"},
    };
}

// The text and the structure of LibreOffice's HTML: paragraphs' text, table rows and cells, list items with
// their numbering, footnote marks and notes.
QStringList structure(const QString &aHtml)
{
    // Drops everything before the body, so the title and style text in the head never turn into
    // text runs.
    QString body = aHtml.mid(aHtml.indexOf(QLatin1String("<body")));
    // Each match is one of two things. It is either a tag, with group 1 holding the slash of a
    // closing tag, group 2 the name and group 3 the attributes, or it is a run of text up to the
    // next '<', held in group 4.
    static const QRegularExpression token(QStringLiteral("<(/?)(\\w+)([^>]*)>|([^<]+)"));
    // Matches the start attribute of <ol>, with or without quotes, and captures only its digits.
    static const QRegularExpression start(QStringLiteral("start=\"?(\\d+)"));
    static const QRegularExpression spaces(QStringLiteral("\\s+"));
    QStringList parts;
    for (auto it = token.globalMatch(body); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        const QString tag = match.captured(2).toLower();
        if (!match.captured(4).isEmpty()) {
            // Turns non-breaking spaces into spaces and collapses whitespace, so differences in
            // HTML line wrapping and indentation do not make the two lists differ. Runs that
            // become empty are dropped.
            const QString text = match.captured(4).replace(QLatin1String("&nbsp;"), QLatin1String(" "))
                                     .replace(spaces, QStringLiteral(" ")).trimmed();
            if (!text.isEmpty())
                parts.append(text);
        } else if (match.captured(1).isEmpty() && (tag == QLatin1String("tr") || tag == QLatin1String("td")
                                                   || tag == QLatin1String("li"))) {
            parts.append(QLatin1Char('<') + tag + QLatin1Char('>'));
        } else if (match.captured(1).isEmpty() && tag == QLatin1String("ol")) {
            // An <ol> without a start attribute counts as starting at 1. For example, <ol
            // start="5"> becomes "<ol 5>" and a plain <ol> becomes "<ol 1>".
            const QRegularExpressionMatch number = start.match(match.captured(3));
            parts.append(QStringLiteral("<ol %1>").arg(number.hasMatch() ? number.captured(1) : QStringLiteral("1")));
        } else if (match.captured(3).contains(QLatin1String("sdfootnote"))) {
            parts.append(QStringLiteral("<footnote>"));
        }
    }
    return parts;
}

} // namespace

TEST(RtfLibreOffice, OpensOurSavesWithTheSameTextAndStructure)
{
    // Searches PATH for the executable. An empty result means LibreOffice is not installed, and
    // the test stops with that message.
    const QString office = QStandardPaths::findExecutable(QStringLiteral("soffice"));
    ASSERT_FALSE(office.isEmpty()) << "LibreOffice Writer (soffice) is not installed: scripts/deps.sh installs "
                                      "libreoffice-writer-nogui";
    // Holds the RTF files, the LibreOffice profile and the html output folder. The whole folder is
    // removed when the test ends.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QStringList files;
    for (const Text &text : texts()) {
        QTextDocument document;
        // The reader must accept every sample. Otherwise there is no saved version to compare.
        ASSERT_TRUE(TkoRtfReader::Read(text.rtf, document));
        // Writes two files per sample: name.rtf holding the original bytes and name-saved.rtf
        // holding the writer's output. The comparison is then between LibreOffice's readings of
        // both, not between LibreOffice and our reader.
        for (const auto &[suffix, bytes] : {std::pair{"", text.rtf}, std::pair{"-saved", TkoRtfWriter::Write(document)}}) {
            // The QFile is destroyed at the end of each pass, which closes and flushes the file
            // before soffice runs.
            QFile file(dir.filePath(QLatin1String(text.name) + QLatin1String(suffix) + QLatin1String(".rtf")));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(bytes);
            files.append(file.fileName());
        }
    }
    QProcess process;
    // Merges stderr into stdout, so the failure message for a non-zero exit code shows everything
    // LibreOffice printed.
    process.setProcessChannelMode(QProcess::MergedChannels);
    // A profile inside the temporary folder, given as a file URL, keeps this run apart from any
    // other LibreOffice profile. All files are passed to one conversion, so LibreOffice starts
    // only once.
    process.start(office, QStringList{QStringLiteral("-env:UserInstallation=") + QUrl::fromLocalFile(dir.filePath(QStringLiteral("profile"))).toString(),
                                      QStringLiteral("--headless"), QStringLiteral("--convert-to"), QStringLiteral("html"),
                                      QStringLiteral("--outdir"), dir.filePath(QStringLiteral("html"))}
                              + files);
    // Waits at most 300000 ms, which is five minutes, for the whole batch.
    ASSERT_TRUE(process.waitForFinished(300000)) << "LibreOffice did not end";
    ASSERT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), 0) << process.readAll().toStdString();
    for (const Text &text : texts()) {
        SCOPED_TRACE(text.name);
        // Index 0 holds the structure of the original file's HTML and index 1 that of the saved
        // file's HTML.
        QStringList shown[2];
        for (int saved = 0; saved < 2; ++saved) {
            // LibreOffice names each output after its input's stem with the .html suffix, so
            // "long-list-saved.rtf" becomes "html/long-list-saved.html".
            QFile html(dir.filePath(QStringLiteral("html/%1%2.html").arg(QLatin1String(text.name),
                                                                         saved ? QStringLiteral("-saved") : QString())));
            ASSERT_TRUE(html.open(QIODevice::ReadOnly)) << html.fileName().toStdString();
            shown[saved] = structure(QString::fromUtf8(html.readAll()));
        }
        // Without this check, two conversions that both produced nothing would compare equal and
        // pass.
        EXPECT_FALSE(shown[0].isEmpty());
        // Joins each list with '|' so that a failure prints both structures as single strings that
        // can be compared side by side.
        EXPECT_EQ(shown[1].join(QLatin1Char('|')).toStdString(), shown[0].join(QLatin1Char('|')).toStdString());
    }
}
