#include "koRichTextObjects.h"
#include "koRtfReader.h"
#include "koRtfWriter.h"

#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTextFrame>
#include <QTextList>
#include <QTextTable>

#include <gtest/gtest.h>

// Documents written by other word processors from one Czech document (see tests/data/foreign/README.md):
// text, lists, tables with merged cells, pictures in line and wrapped, links.

namespace {

QByteArray foreign(const char *aName)
{
    QFile file(QStringLiteral(KOLMAR_RICHTEXT_TEST_DATA "/foreign/") + QLatin1String(aName));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << aName;
    return file.readAll();
}

std::unique_ptr<QTextDocument> read(const QByteArray &aRtf)
{
    auto document = std::make_unique<QTextDocument>();
    EXPECT_TRUE(TkoRtfReader::Read(aRtf, *document));
    return document;
}

QString cellText(const QTextTableCell &aCell)
{
    QTextCursor cursor = aCell.firstCursorPosition();
    cursor.setPosition(aCell.lastCursorPosition().position(), QTextCursor::KeepAnchor);
    return cursor.selection().toPlainText();
}

// A table as "rows x columns: text@row,column+rows x columns | ...", each cell once.
QString tableLayout(QTextTable *aTable)
{
    QStringList cells;
    for (int row = 0; row < aTable->rows(); ++row) {
        for (int column = 0; column < aTable->columns(); ++column) {
            const QTextTableCell cell = aTable->cellAt(row, column);
            if (cell.row() == row && cell.column() == column)
                cells.append(QStringLiteral("%1@%2,%3+%4x%5")
                                 .arg(cellText(cell))
                                 .arg(row)
                                 .arg(column)
                                 .arg(cell.rowSpan())
                                 .arg(cell.columnSpan()));
        }
    }
    return QStringLiteral("%1x%2: ").arg(aTable->rows()).arg(aTable->columns()) + cells.join(QLatin1String(" | "));
}

void summariseBlock(const QTextBlock &aBlock, QStringList &aLines)
{
    QString line = QStringLiteral("p ") + aBlock.text();
    if (const QTextList *list = aBlock.textList())
        line += QStringLiteral(" [list %1 level %2]").arg(int(list->format().style())).arg(list->format().indent());
    aLines.append(line);
    for (auto it = aBlock.begin(); !it.atEnd(); ++it) {
        const QTextCharFormat format = it.fragment().charFormat();
        if (format.isImageFormat()) {
            const QTextImageFormat image = format.toImageFormat();
            aLines.append(QStringLiteral("picture %1 %2x%3 pt")
                              .arg(image.stringProperty(koRichText::PictureKind))
                              .arg(qRound(image.width()))
                              .arg(qRound(image.height())));
        } else if (format.isAnchor()) {
            aLines.append(QStringLiteral("link %1 -> %2").arg(it.fragment().text(), format.anchorHref()));
        }
    }
}

// What a reader of the document sees, in document order, one line per paragraph (with its list's style and
// level), table (its grid and cells), picture (kind and shown size) and link (text and address).
QStringList summary(const QTextDocument &aDocument)
{
    QStringList lines;
    for (auto it = aDocument.rootFrame()->begin(); !it.atEnd(); ++it) {
        if (auto *table = qobject_cast<QTextTable *>(it.currentFrame()))
            lines.append(QStringLiteral("table ") + tableLayout(table));
        else if (it.currentBlock().isValid())
            summariseBlock(it.currentBlock(), lines);
    }
    return lines;
}

QByteArray written(const QTextDocument &aDocument)
{
    return TkoRtfWriter::Write(aDocument);
}

std::vector<QTextImageFormat> images(const QTextDocument &aDocument)
{
    std::vector<QTextImageFormat> found;
    for (QTextBlock block = aDocument.begin(); block.isValid(); block = block.next())
        for (auto it = block.begin(); !it.atEnd(); ++it)
            if (it.fragment().charFormat().isImageFormat())
                found.push_back(it.fragment().charFormat().toImageFormat());
    return found;
}

// The same Czech document as both word processors give it, apart from where they differ on their own.
const QString kTable = QStringLiteral("table 3x3: Sloučeno vodorovně@0,0+1x2 | Sloučeno svisle@0,2+2x1 | A2@1,0+1x1 | "
                                      "B2@1,1+1x1 | A3@2,0+1x1 | B3@2,1+1x1 | C3@2,2+1x1");
const QString kBullets = QStringLiteral(" [list %1 level 1]").arg(int(QTextListFormat::ListDisc));
const QString kNumbers = QStringLiteral(" [list %1 level 2]").arg(int(QTextListFormat::ListDecimal));

struct Fixture
{
    const char *file;
    QStringList summary;
};

const Fixture kFixtures[] = {
    {"libreoffice.rtf",
     {"p Pokusný dokument", "p Příliš žluťoučký kůň úpěl ďábelské ódy. Tučně a kurzívou.",
      "p Odkaz na školní web konec.", "link školní web -> https://www.skola.cz/", "p Ovoce" + kBullets,
      "p jablko" + kNumbers, "p hruška" + kNumbers, "p Zelenina" + kBullets, kTable,
      // the wrapped photo stands where its anchor is, at the size of its frame (4 x 3 cm)
      "p \uFFFCFotografie obtékaná textem: text vedle fotografie.", "picture png 113x85 pt",
      "p Schéma v řádku: \uFFFC za schématem.", "picture png 85x57 pt", "p Konec dokumentu."}},
    {"abiword.rtf",
     {"p Pokusný dokument", "p Příliš žluťoučký kůň úpěl ďábelské ódy. Tučně a kurzívou.",
      "p Odkaz na školní web konec.", "link školní web -> https://www.skola.cz/", "p Ovoce " + kBullets,
      "p jablko" + kNumbers, "p hruška" + kNumbers, "p Zelenina" + kBullets, kTable, "p ",
      "p \uFFFCFotografie obtékaná textem, text vedle fotografie.", "picture jpeg 150x112 pt",
      "p Schéma v řádku: \uFFFCza schématem.", "picture png 113x76 pt", "p Konec dokumentu.",
      // AbiWord ends with two empty paragraphs, a section break (which ends no paragraph of its own after
      // them) and another empty paragraph
      "p ", "p "}},
    {"abiword-wrapped-picture.rtf",
     {"p Obtékaný obrázek", "p Příliš žluťoučký kůň úpěl ďábelské ódy. Tučně a kurzívou.",
      "p Fotografie obtékaná textem: text vedle fotografie.\uFFFC", "picture jpeg 113x85 pt",
      "p Konec dokumentu."}},
};

} // namespace

TEST(RtfForeignDocuments, ReadTextListsTablesPicturesAndLinks)
{
    for (const Fixture &fixture : kFixtures) {
        auto document = read(foreign(fixture.file));
        EXPECT_EQ(summary(*document), fixture.summary) << fixture.file;
        // no run has a background: AbiWord's colour table starts with black, not with the automatic colour
        for (QTextBlock block = document->begin(); block.isValid(); block = block.next())
            for (auto it = block.begin(); !it.atEnd(); ++it)
                EXPECT_FALSE(it.fragment().charFormat().hasProperty(QTextFormat::BackgroundBrush))
                    << fixture.file << " " << it.fragment().text().toStdString();
        for (const QTextImageFormat &image : images(*document)) {
            const QImage shown = document->resource(QTextDocument::ImageResource, QUrl(image.name())).value<QImage>();
            EXPECT_GT(shown.width(), 32) << fixture.file; // decoded, not the placeholder
        }
    }
}

TEST(RtfForeignDocuments, KeepThePicturesBytesAsTheyCame)
{
    // AbiWord embeds the JPEG and PNG files of the HTML page unchanged; they stay so through a save.
    const QByteArray photo = foreign("foto.jpg");
    const QByteArray diagram = foreign("schema.png");
    auto document = read(foreign("abiword.rtf"));
    const auto found = images(*document);
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0].property(koRichText::PictureData).toByteArray(), photo);
    EXPECT_EQ(found[1].property(koRichText::PictureData).toByteArray(), diagram);
    const QByteArray rtf = written(*document);
    EXPECT_TRUE(rtf.contains("\\jpegblip\\picw200\\pich150"));
    EXPECT_TRUE(QByteArray(rtf).replace('\n', "").contains(photo.toHex()));
    auto again = read(rtf);
    EXPECT_EQ(images(*again)[0].property(koRichText::PictureData).toByteArray(), photo);

    // LibreOffice's PNG goes back byte for byte too, however it was made.
    auto libreOffice = read(foreign("libreoffice.rtf"));
    const QByteArray png = images(*libreOffice)[0].property(koRichText::PictureData).toByteArray();
    ASSERT_TRUE(png.startsWith("\x89PNG"));
    EXPECT_TRUE(written(*libreOffice).replace('\n', "").contains(png.toHex()));
}

// Written back and read again, each document is the same; the second writing is the first one's fixed point.
TEST(RtfForeignDocuments, WrittenBackAndReadAgainGiveTheSameDocument)
{
    for (const Fixture &fixture : kFixtures) {
        auto document = read(foreign(fixture.file));
        const QByteArray first = written(*document);
        auto again = read(first);
        EXPECT_EQ(summary(*again), summary(*document)) << fixture.file;
        EXPECT_EQ(written(*again).toStdString(), first.toStdString()) << fixture.file;
    }
}

// Drawn as a page would show it, into tests/foreign-*.png of the build folder, to be looked at.
TEST(RtfForeignDocuments, AreDrawnWithTheirTablesAndPictures)
{
    for (const Fixture &fixture : kFixtures) {
        auto document = read(foreign(fixture.file));
        document->setTextWidth(500);
        QImage page(500, int(document->size().height()) + 1, QImage::Format_RGB32);
        page.fill(Qt::white);
        QPainter painter(&page);
        document->drawContents(&painter);
        painter.end();
        EXPECT_TRUE(page.save(QStringLiteral("foreign-%1.png").arg(QString::fromLatin1(fixture.file).section('.', 0, 0))));
        EXPECT_GT(page.height(), 150) << fixture.file;
    }
}
