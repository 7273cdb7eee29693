#include "koRtfTableBuilder.h"

#include <QTextDocument>

namespace {

// Hostile rows with thousands of cells would make a table that no layout survives.
constexpr int kMaxColumns = 64;
// Qt's cost of adding a row grows with the rows there are; a longer table goes on as a new one.
constexpr int kMaxRows = 500;
constexpr qint64 kMaxCellTwips = 31680;

} // namespace

TkoRtfTableBuilder::TkoRtfTableBuilder(QTextCursor &aCursor)
    : mCursor(aCursor)
{
}

void TkoRtfTableBuilder::BeginRowDefinition()
{
    mRow.clear();
    mPendingCell = {};
    mBorders = false;
}

void TkoRtfTableBuilder::SetGap(int aTwips)
{
    mGapTwips = std::clamp(aTwips, 0, 1440);
}

void TkoRtfTableBuilder::SetRowAlignment(Qt::Alignment aAlignment)
{
    mAlignment = aAlignment;
}

void TkoRtfTableBuilder::SetCellBorder()
{
    mBorders = true;
}

void TkoRtfTableBuilder::SetCellBackground(const QColor &aColor)
{
    mPendingCell.background = aColor;
}

void TkoRtfTableBuilder::SetCellVerticalAlignment(QTextCharFormat::VerticalAlignment aAlignment)
{
    mPendingCell.verticalAlignment = aAlignment;
}

void TkoRtfTableBuilder::SetCellHorizontalMerge(Merge aMerge)
{
    mPendingCell.horizontalMerge = aMerge;
}

void TkoRtfTableBuilder::SetCellVerticalMerge(Merge aMerge)
{
    mPendingCell.verticalMerge = aMerge;
}

void TkoRtfTableBuilder::EndCellDefinition(int aRightTwips)
{
    if (int(mRow.size()) >= kMaxColumns)
        return;
    mPendingCell.rightTwips = aRightTwips;
    mRow.push_back(mPendingCell);
    mPendingCell = {};
}

void TkoRtfTableBuilder::EnterCell()
{
    if (mInCell)
        return;
    if (mTable && mRowEnded && mRowIndex + 1 >= kMaxRows)
        Leave();
    if (!mTable) {
        CreateTable();
    } else if (mRowEnded) {
        mTable->appendRows(1);
        ++mRowIndex;
        mColumn = 0;
    }
    mRowEnded = false;
    const int column = std::min(mColumn, kMaxColumns - 1);
    if (column >= mTable->columns())
        mTable->appendColumns(column - mTable->columns() + 1);
    QTextTableCell cell = mTable->cellAt(mRowIndex, column);
    FormatCell(cell);
    mCursor = cell.firstCursorPosition();
    mInCell = true;
}

void TkoRtfTableBuilder::EndCell()
{
    EnterCell();
    mInCell = false;
    if (mColumn < kMaxColumns - 1)
        ++mColumn;
}

void TkoRtfTableBuilder::EndRow()
{
    if (!mTable)
        return;
    if (!mRowEnded)
        MergeRow();
    mInCell = false;
    mRowEnded = true;
}

void TkoRtfTableBuilder::MergeRow()
{
    // Merged-away cells come as cells of their own, mostly empty; Qt joins their text to the first cell.
    const int columns = std::min<int>(mTable->columns(), int(mRow.size()));
    for (int column = 0; column < columns; ++column) {
        if (mRow[column].horizontalMerge != Merge::First)
            continue;
        int span = 1;
        while (column + span < columns && mRow[column + span].horizontalMerge == Merge::Next)
            ++span;
        if (span > 1)
            mTable->mergeCells(mRowIndex, column, 1, span);
    }
    mVerticalMergeStart.resize(kMaxColumns, -1);
    for (int column = 0; column < kMaxColumns; ++column) {
        const Merge merge = column < columns ? mRow[column].verticalMerge : Merge::None;
        if (merge == Merge::First) {
            mVerticalMergeStart[column] = mRowIndex;
        } else if (merge == Merge::Next && mVerticalMergeStart[column] >= 0) {
            const int first = mVerticalMergeStart[column];
            mTable->mergeCells(first, column, mRowIndex - first + 1, 1);
        } else {
            mVerticalMergeStart[column] = -1;
        }
    }
}

void TkoRtfTableBuilder::Leave()
{
    if (!mTable)
        return;
    mCursor = mTable->lastCursorPosition();
    mCursor.movePosition(QTextCursor::NextBlock);
    mTable = nullptr;
    mInCell = false;
    mRowEnded = false;
    mRowIndex = 0;
    mColumn = 0;
}

void TkoRtfTableBuilder::CreateTable()
{
    // The paragraph mark before a table only separates it from the text above; Qt keeps a paragraph of its
    // own before every table, so an empty one left by that mark is dropped.
    if (mCursor.block().length() == 1 && mCursor.block().previous().isValid()) {
        QTextCursor previous(mCursor.block().previous());
        if (previous.currentFrame() == mCursor.currentFrame() && !previous.currentTable())
            mCursor.deletePreviousChar();
    }
    const int columns = std::clamp(int(mRow.size()), 1, kMaxColumns);
    QTextTableFormat format;
    format.setCellSpacing(0);
    format.setCellPadding(mGapTwips / 20.0);
    format.setBorder(mBorders ? 1 : 0);
    format.setBorderStyle(mBorders ? QTextFrameFormat::BorderStyle_Solid : QTextFrameFormat::BorderStyle_None);
    format.setAlignment(mAlignment);
    QList<QTextLength> widths;
    int left = 0;
    for (const CellDefinition &cell : mRow) {
        // A cell is as wide as a page can be at most; hostile edges don't overflow the layout.
        const qint64 width = std::clamp<qint64>(qint64(cell.rightTwips) - left, 0, kMaxCellTwips);
        widths.append(QTextLength(QTextLength::FixedLength, width / 20.0));
        left = cell.rightTwips;
    }
    if (!widths.isEmpty())
        format.setColumnWidthConstraints(widths);
    mTable = mCursor.insertTable(1, columns, format);
    mVerticalMergeStart.assign(kMaxColumns, -1);
    mRowIndex = 0;
    mColumn = 0;
}

void TkoRtfTableBuilder::FormatCell(QTextTableCell &aCell) const
{
    if (mColumn >= int(mRow.size()))
        return;
    const CellDefinition &definition = mRow[mColumn];
    QTextTableCellFormat format = aCell.format().toTableCellFormat();
    if (definition.background.isValid())
        format.setBackground(definition.background);
    if (definition.verticalAlignment != QTextCharFormat::AlignTop)
        format.setVerticalAlignment(definition.verticalAlignment);
    aCell.setFormat(format);
}
