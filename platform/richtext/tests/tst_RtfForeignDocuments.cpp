#include "koRichTextObjects.h"
#include "koRtfReader.h"
#include "koRtfWriter.h"

#include <QFile>
#include <QImage>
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

QString cellText(QTextTable *aTable, const QTextTableCell &aCell)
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
                                 .arg(cellText(aTable, cell))
                                 .arg(row)
                                 .arg(column)
                                 .arg(cell.rowSpan())
                                 .arg(cell.columnSpan()));
        }
    }
    return QStringLiteral("%1x%2: ").arg(aTable->rows()).arg(aTable->columns()) + cells.join(QLatin1String(" | "));
}

// What a reader of the document sees, one line per paragraph, table, picture and link: the text of every
// paragraph outside tables with its list (style and level), each table's grid and cells, each picture's kind
// and shown size, each link's text and address.
QStringList summary(const QTextDocument &aDocument)
{
    QStringList lines;
    for (QTextFrame *frame : aDocument.rootFrame()->childFrames())
        if (auto *table = qobject_cast<QTextTable *>(frame))
            lines.append(QStringLiteral("table ") + tableLayout(table));
    for (QTextBlock block = aDocument.begin(); block.isValid(); block = block.next()) {
        QString line = QStringLiteral("p ") + block.text();
        if (const QTextList *list = block.textList())
            line += QStringLiteral(" [list %1 level %2]").arg(int(list->format().style())).arg(list->format().indent());
        if (!QTextCursor(block).currentTable())
            lines.append(line);
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat format = it.fragment().charFormat();
            if (format.isImageFormat()) {
                const QTextImageFormat image = format.toImageFormat();
                lines.append(QStringLiteral("picture %1 %2x%3 pt")
                                 .arg(image.stringProperty(koRichText::PictureKind))
                                 .arg(qRound(image.width()))
                                 .arg(qRound(image.height())));
            } else if (format.isAnchor()) {
                lines.append(QStringLiteral("link %1 -> %2").arg(it.fragment().text(), format.anchorHref()));
            }
        }
    }
    return lines;
}

} // namespace

TEST(RtfForeignDocuments, Dump)
{
    for (const char *name : {"libreoffice.rtf", "abiword.rtf", "abiword-wrapped-picture.rtf"}) {
        auto document = read(foreign(name));
        std::cout << name << "\n" << summary(*document).join('\n').toStdString() << "\n\n";
    }
}
