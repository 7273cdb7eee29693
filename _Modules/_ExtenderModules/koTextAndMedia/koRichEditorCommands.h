#pragma once

#include <QTextCursor>

class QTextDocument;
class QTextTable;

// The editing commands of the rich-text editor window that work on a cursor of its document: tables, their
// borders, and pictures floating or in line. Each does nothing (false) where it has nothing to act on, so that
// a command of a menu is never an error.
namespace koRichEditorCommands {

// Inserts a table of aRows x aColumns (at least 1 x 1) at the cursor, with borders, columns sharing the width.
QTextTable *InsertTable(QTextCursor &aCursor, int aRows, int aColumns);

// Insert a column before the cursor's column, a row above the cursor's row.
bool InsertColumn(QTextCursor &aCursor);
bool InsertRow(QTextCursor &aCursor);
// Delete the columns or rows the cursor's cells span (the whole table when none would remain).
bool DeleteColumn(QTextCursor &aCursor);
bool DeleteRow(QTextCursor &aCursor);
// Select the cursor's whole column or row (a cell selection).
bool SelectColumn(QTextCursor &aCursor);
bool SelectRow(QTextCursor &aCursor);
// Merges the selected cells into one; splits the merged cell at the cursor back into single cells.
bool MergeCells(QTextCursor &aCursor);
bool SplitCells(QTextCursor &aCursor);

// The borders a table can have in the stored text: all lines of its grid or none.
bool SetTableBorders(QTextCursor &aCursor, bool aShown);

// The picture at or right before the cursor (an image character), with its position; false when there is none.
bool PictureAt(const QTextDocument &aDocument, int aPosition, int &aPicturePosition);
// Whether the picture at aPicturePosition floats (stands in a frame of its own with text flowing on its right).
bool IsFloating(const QTextDocument &aDocument, int aPicturePosition);
// Makes the picture float on the left with text flowing on its right, or puts it back in the text line.
// Both return the picture's new position, or -1 when nothing changed.
int MakeFloating(QTextDocument &aDocument, int aPicturePosition);
int MakeInline(QTextDocument &aDocument, int aPicturePosition);

} // namespace koRichEditorCommands
