/*
 * Editing commands for a Qt rich-text document, working on a QTextCursor or on a document
 * position. The table commands find their cells with rangeOf, change the table, restore equal
 * column widths where columns changed, and put the cursor back with placeIn; each returns false
 * when the cursor is not in a table. The picture commands find an image at a position, move it
 * into a left-floating frame of its own or back inline, and return the picture's new position, or
 * -1 when nothing changed.
 */
#include "koRichEditorCommands.h"

#include <QTextBlock>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>

namespace koRichEditorCommands {
namespace {

// The cell range a cursor covers: its selected cells, or the one cell it stands in.
struct CellRange
{
    QTextTable *table = nullptr;
    int firstRow = 0;
    int rows = 0;
    int firstColumn = 0;
    int columns = 0;
};

// A complex selection covers whole cells, and selectedTableCells fills all four fields. Otherwise
// the cursor's one cell counts with its spans; for example, a cell merged over 2×2 at (1, 0) gives
// firstRow 1, rows 2, firstColumn 0 and columns 2.
CellRange rangeOf(const QTextCursor &aCursor)
{
    CellRange range;
    range.table = aCursor.currentTable();
    if (!range.table)
        return range;
    if (aCursor.hasComplexSelection()) {
        aCursor.selectedTableCells(&range.firstRow, &range.rows, &range.firstColumn, &range.columns);
        return range;
    }
    const QTextTableCell cell = range.table->cellAt(aCursor);
    range.firstRow = cell.row();
    range.rows = cell.rowSpan();
    range.firstColumn = cell.column();
    range.columns = cell.columnSpan();
    return range;
}

// Cursor positions that stay within the table after it changed: the start of a cell near the old one.
void placeIn(QTextCursor &aCursor, QTextTable *aTable, int aRow, int aColumn)
{
    // An empty table has no cell to stand in, so the cursor is left as it is.
    if (aTable->rows() == 0 || aTable->columns() == 0)
        return;
    // Indexes are clamped into the table. For example, after the last of 3 rows is deleted, row 2
    // becomes row 1.
    const QTextTableCell cell = aTable->cellAt(qBound(0, aRow, aTable->rows() - 1),
                                               qBound(0, aColumn, aTable->columns() - 1));
    aCursor = cell.firstCursorPosition();
}

// Sets one equal percentage per column, such as 25% each for 4 columns. This keeps the width list
// the same length as the column count after columns are added or removed.
void shareColumnWidths(QTextTable *aTable)
{
    QTextTableFormat format = aTable->format();
    QList<QTextLength> widths;
    for (int c = 0; c < aTable->columns(); ++c)
        widths.append(QTextLength(QTextLength::PercentageLength, 100.0 / aTable->columns()));
    format.setColumnWidthConstraints(widths);
    aTable->setFormat(format);
}

void removeTable(QTextCursor &aCursor, QTextTable *aTable)
{
    // The table's frame takes one position before firstPosition and one after lastPosition, so the
    // selection spans the whole table. The cursor ends where the table stood.
    QTextCursor all(aCursor.document());
    all.setPosition(aTable->firstPosition() - 1);
    all.setPosition(aTable->lastPosition() + 1, QTextCursor::KeepAnchor);
    all.removeSelectedText();
    aCursor = all;
}

// The frame a picture floats in: a frame of its own holding nothing but that picture.
QTextFrame *floatingFrame(const QTextDocument &aDocument, int aPicturePosition)
{
    QTextCursor cursor(const_cast<QTextDocument *>(&aDocument));
    cursor.setPosition(aPicturePosition);
    QTextFrame *frame = cursor.currentFrame();
    // Tables are frames too, so they are excluded, along with the root frame and frames that stay
    // in the flow.
    if (!frame || frame == aDocument.rootFrame() || qobject_cast<QTextTable *>(frame))
        return nullptr;
    if (frame->frameFormat().position() == QTextFrameFormat::InFlow)
        return nullptr;
    return frame;
}

QTextImageFormat imageAt(const QTextDocument &aDocument, int aPosition)
{
    QTextCursor cursor(const_cast<QTextDocument *>(&aDocument));
    cursor.setPosition(aPosition);
    // The selection ends just after the character, and charFormat reads the character before the
    // cursor position, which is the one at aPosition. toImageFormat gives an invalid format for
    // anything that is not an image.
    cursor.setPosition(aPosition + 1, QTextCursor::KeepAnchor);
    return cursor.charFormat().toImageFormat();
}

} // namespace

QTextTable *InsertTable(QTextCursor &aCursor, int aRows, int aColumns)
{
    QTextTableFormat format;
    format.setBorder(1);
    format.setBorderStyle(QTextFrameFormat::BorderStyle_Solid);
    format.setBorderCollapse(true);
    format.setCellPadding(2);
    format.setCellSpacing(0);
    QList<QTextLength> widths;
    // Counts below 1 are raised to 1. For example, aColumns 0 makes one column 100% wide.
    const int columns = qMax(1, aColumns);
    for (int c = 0; c < columns; ++c)
        widths.append(QTextLength(QTextLength::PercentageLength, 100.0 / columns));
    format.setColumnWidthConstraints(widths);
    return aCursor.insertTable(qMax(1, aRows), columns, format);
}

bool InsertColumn(QTextCursor &aCursor)
{
    const CellRange range = rangeOf(aCursor);
    if (!range.table)
        return false;
    // The new column goes in before the current one, so placeIn at the same indexes puts the
    // cursor in the new column. InsertRow likewise lands in the new row above.
    range.table->insertColumns(range.firstColumn, 1);
    shareColumnWidths(range.table);
    placeIn(aCursor, range.table, range.firstRow, range.firstColumn);
    return true;
}

bool InsertRow(QTextCursor &aCursor)
{
    const CellRange range = rangeOf(aCursor);
    if (!range.table)
        return false;
    range.table->insertRows(range.firstRow, 1);
    placeIn(aCursor, range.table, range.firstRow, range.firstColumn);
    return true;
}

bool DeleteColumn(QTextCursor &aCursor)
{
    const CellRange range = rangeOf(aCursor);
    if (!range.table)
        return false;
    // When the range covers every column, the whole table is removed instead of leaving a table
    // with no columns. DeleteRow does the same for rows.
    if (range.columns >= range.table->columns()) {
        removeTable(aCursor, range.table);
        return true;
    }
    range.table->removeColumns(range.firstColumn, range.columns);
    shareColumnWidths(range.table);
    placeIn(aCursor, range.table, range.firstRow, range.firstColumn);
    return true;
}

bool DeleteRow(QTextCursor &aCursor)
{
    const CellRange range = rangeOf(aCursor);
    if (!range.table)
        return false;
    if (range.rows >= range.table->rows()) {
        removeTable(aCursor, range.table);
        return true;
    }
    range.table->removeRows(range.firstRow, range.rows);
    placeIn(aCursor, range.table, range.firstRow, range.firstColumn);
    return true;
}

bool SelectColumn(QTextCursor &aCursor)
{
    const CellRange range = rangeOf(aCursor);
    if (!range.table)
        return false;
    // Selects from the first position of the range's top-left cell to the last position of its
    // bottom-right cell, which makes a cell selection spanning the full height. SelectRow does the
    // same across the full width.
    const QTextTableCell top = range.table->cellAt(0, range.firstColumn);
    const QTextTableCell bottom = range.table->cellAt(range.table->rows() - 1, range.firstColumn + range.columns - 1);
    aCursor.setPosition(top.firstCursorPosition().position());
    aCursor.setPosition(bottom.lastCursorPosition().position(), QTextCursor::KeepAnchor);
    return true;
}

bool SelectRow(QTextCursor &aCursor)
{
    const CellRange range = rangeOf(aCursor);
    if (!range.table)
        return false;
    const QTextTableCell first = range.table->cellAt(range.firstRow, 0);
    const QTextTableCell last = range.table->cellAt(range.firstRow + range.rows - 1, range.table->columns() - 1);
    aCursor.setPosition(first.firstCursorPosition().position());
    aCursor.setPosition(last.lastCursorPosition().position(), QTextCursor::KeepAnchor);
    return true;
}

bool MergeCells(QTextCursor &aCursor)
{
    const CellRange range = rangeOf(aCursor);
    // Needs a cell selection of at least two cells. A cursor inside a single spanned cell is not
    // enough, even though its range covers several cells.
    if (!range.table || !aCursor.hasComplexSelection() || range.rows * range.columns < 2)
        return false;
    range.table->mergeCells(range.firstRow, range.firstColumn, range.rows, range.columns);
    placeIn(aCursor, range.table, range.firstRow, range.firstColumn);
    return true;
}

bool SplitCells(QTextCursor &aCursor)
{
    QTextTable *table = aCursor.currentTable();
    if (!table)
        return false;
    const QTextTableCell cell = table->cellAt(aCursor);
    // A plain 1×1 cell has nothing to split. A spanned cell is split back into cells of one row
    // and one column.
    if (cell.rowSpan() == 1 && cell.columnSpan() == 1)
        return false;
    const int row = cell.row();
    const int column = cell.column();
    table->splitCell(row, column, 1, 1);
    placeIn(aCursor, table, row, column);
    return true;
}

bool SetTableBorders(QTextCursor &aCursor, bool aShown)
{
    QTextTable *table = aCursor.currentTable();
    if (!table)
        return false;
    QTextTableFormat format = table->format();
    // Showing borders gives a solid border 1 wide, and hiding them gives width 0 with no style.
    // Collapsed borders are kept either way.
    format.setBorder(aShown ? 1 : 0);
    format.setBorderStyle(aShown ? QTextFrameFormat::BorderStyle_Solid : QTextFrameFormat::BorderStyle_None);
    format.setBorderCollapse(true);
    table->setFormat(format);
    return true;
}

bool PictureAt(const QTextDocument &aDocument, int aPosition, int &aPicturePosition)
{
    // Tries the character at aPosition first and then the one before it, so a cursor just after a
    // picture also finds it. For example, for a picture at 5, a cursor at 6 checks 6 and then 5.
    // The upper bound leaves out the document's final paragraph separator.
    for (const int position : {aPosition, aPosition - 1}) {
        if (position < 0 || position >= aDocument.characterCount() - 1)
            continue;
        if (aDocument.characterAt(position) == QChar::ObjectReplacementCharacter
            && imageAt(aDocument, position).isValid()) {
            aPicturePosition = position;
            return true;
        }
    }
    return false;
}

bool IsFloating(const QTextDocument &aDocument, int aPicturePosition)
{
    return floatingFrame(aDocument, aPicturePosition) != nullptr;
}

int MakeFloating(QTextDocument &aDocument, int aPicturePosition)
{
    const QTextImageFormat image = imageAt(aDocument, aPicturePosition);
    // Returns -1 when there is no image at the position or the image is already floating.
    if (!image.isValid() || IsFloating(aDocument, aPicturePosition))
        return -1;
    QTextCursor cursor(&aDocument);
    // The edit block makes removing the picture and inserting the frame one undo step. The image
    // format is read before removal, so the same picture is inserted into the frame.
    cursor.beginEditBlock();
    cursor.setPosition(aPicturePosition);
    cursor.setPosition(aPicturePosition + 1, QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
    QTextFrameFormat frame;
    frame.setPosition(QTextFrameFormat::FloatLeft);
    frame.setMargin(0);
    frame.setRightMargin(6);
    frame.setBorder(0);
    // Without a width of its own the frame would take the whole line and leave no room for the text beside it.
    frame.setWidth(QTextLength(QTextLength::FixedLength, image.width()));
    QTextFrame *inserted = cursor.insertFrame(frame);
    QTextCursor inside = inserted->firstCursorPosition();
    const int position = inside.position();
    inside.insertImage(image);
    cursor.endEditBlock();
    // The returned position is inside the new frame, where the picture now stands.
    return position;
}

int MakeInline(QTextDocument &aDocument, int aPicturePosition)
{
    QTextFrame *frame = floatingFrame(aDocument, aPicturePosition);
    if (!frame)
        return -1;
    // The image is read while the frame still exists, because the removal below deletes it.
    const QTextImageFormat image = imageAt(aDocument, aPicturePosition);
    QTextCursor cursor(&aDocument);
    cursor.beginEditBlock();
    // The frame and its content go; the picture comes back where the frame stood, in the paragraph after it.
    cursor.setPosition(frame->firstPosition() - 1);
    cursor.setPosition(frame->lastPosition() + 1, QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
    const int position = cursor.position();
    cursor.insertImage(image);
    cursor.endEditBlock();
    return position;
}

} // namespace koRichEditorCommands
