#include "koRtfTableBuilder.h"

#include "koRichTextObjects.h"

#include <QTextDocument>

#include <algorithm>
#include <cstdlib>
#include <limits>

namespace {

// Hostile rows with thousands of cells would make a table that no layout survives.
constexpr int kMaxColumns = 64;
// Qt's cost of adding a row grows with the rows there are; a longer table goes on as a new one.
constexpr int kMaxRows = 500;
constexpr qint64 kMaxCellTwips = 31680;
// Edges of rows that lie this close are one edge of the grid (rounding in the writing program).
constexpr int kSnapTwips = 10;
// The longest paragraph that the cells past the most columns make in the last cell.
constexpr int kMaxJoinedLength = 4096;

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
        PlaceRow();
    } else if (mRowEnded) {
        for (const int edge : RowEdges())
            AddGridEdge(edge);
        mTable->appendRows(1);
        ++mRowIndex;
        mColumn = 0;
        PlaceRow();
    }
    mRowEnded = false;
    const int column = ColumnOfCell(mColumn);
    mRowLastColumn[mRowIndex] = std::max(mRowLastColumn[mRowIndex], column);
    QTextTableCell cell = mTable->cellAt(mRowIndex, column);
    if (mOverflow) {
        // A cell past the most columns: its content goes on in the last cell after a space, in paragraphs of
        // bounded length (a paragraph per cell would make a row of bytes a layout of thousands of paragraphs).
        mCursor = cell.lastCursorPosition();
        if (mCursor.block().length() > kMaxJoinedLength)
            mCursor.insertBlock();
        else if (mCursor.block().length() > 1)
            mCursor.insertText(QStringLiteral(" "));
    } else {
        FormatCell(cell);
        mCursor = cell.firstCursorPosition();
    }
    mInCell = true;
}

void TkoRtfTableBuilder::EndCell()
{
    EnterCell();
    mInCell = false;
    if (mColumn < kMaxColumns - 1)
        ++mColumn;
    else
        mOverflow = true;
}

void TkoRtfTableBuilder::EndRow()
{
    if (!mTable)
        return;
    if (!mRowEnded)
        MergeRow();
    mInCell = false;
    mRowEnded = true;
    mOverflow = false;
}

// The right edges of the row's cells, each right of the one before and no wider than a page.
std::vector<int> TkoRtfTableBuilder::RowEdges() const
{
    std::vector<int> edges;
    qint64 left = 0;
    for (const CellDefinition &cell : mRow) {
        const qint64 edge = std::clamp<qint64>(cell.rightTwips, left + 1, left + kMaxCellTwips);
        edges.push_back(int(edge));
        left = edge;
    }
    return edges;
}

// Makes the edge one of the grid's. A new edge inside a column splits it: the cells of the rows read so far
// span both halves. Past the most columns a table may have, an edge is taken as the nearest of the grid.
void TkoRtfTableBuilder::AddGridEdge(int aEdge)
{
    const int nearest = GridColumnOf(aEdge);
    if (nearest >= 0 && std::abs(mEdges[nearest] - aEdge) <= kSnapTwips)
        return;
    if (mTable->columns() >= kMaxColumns && int(mEdges.size()) >= mTable->columns())
        return;
    const auto after = std::upper_bound(mEdges.begin(), mEdges.end(), aEdge);
    const int column = int(after - mEdges.begin());
    if (after == mEdges.end()) {
        // Right of the grid: a column that extra cells made without an edge takes it, or a new one.
        if (mTable->columns() <= int(mEdges.size()))
            mTable->appendColumns(1);
        mEdges.push_back(aEdge);
        SetColumnWidths();
        return;
    }
    mVerticalMergeStart.resize(mTable->columns(), -1);
    mTable->insertColumns(column + 1, 1);
    for (int &last : mRowLastColumn) {
        if (last > column)
            ++last;
    }
    for (int row = 0; row < mTable->rows(); ++row) {
        const QTextTableCell cell = mTable->cellAt(row, column);
        // Qt widened the cells that already spanned past the column; the others take in the new one.
        if (cell.row() == row && cell.column() + cell.columnSpan() - 1 == column)
            mTable->mergeCells(row, cell.column(), cell.rowSpan(), cell.columnSpan() + 1);
    }
    mEdges.insert(after, aEdge);
    mVerticalMergeStart.insert(mVerticalMergeStart.begin() + column + 1, mVerticalMergeStart[column]);
    SetColumnWidths();
}

// The grid column whose edge is nearest to the edge given; -1 while the grid has none.
int TkoRtfTableBuilder::GridColumnOf(int aEdge) const
{
    if (mEdges.empty())
        return -1;
    const auto after = std::lower_bound(mEdges.begin(), mEdges.end(), aEdge);
    if (after == mEdges.end())
        return int(mEdges.size()) - 1;
    if (after != mEdges.begin() && aEdge - *(after - 1) < *after - aEdge)
        return int(after - mEdges.begin()) - 1;
    return int(after - mEdges.begin());
}

// One width per column, always: Qt copies a neighbour's width when it inserts a column and writes past the end
// of a shorter list. Columns that extra cells made, without an edge, take the width left to them.
void TkoRtfTableBuilder::SetColumnWidths()
{
    QList<QTextLength> widths;
    int left = 0;
    for (const int edge : mEdges) {
        widths.append(QTextLength(QTextLength::FixedLength, (edge - left) / 20.0));
        left = edge;
    }
    while (widths.size() < mTable->columns())
        widths.append(QTextLength(QTextLength::VariableLength, 0));
    QTextTableFormat format = mTable->format();
    format.setColumnWidthConstraints(widths);
    mTable->setFormat(format);
}

// Places the row's cells on the grid, each from the column after the cell before it to the column of its
// own edge, and joins the columns of a cell that spans more than one, so its content goes into one cell.
void TkoRtfTableBuilder::PlaceRow()
{
    mPlacements.clear();
    mOverflow = false;
    mRowRight.resize(mRowIndex + 1);
    mRowLastColumn.resize(mRowIndex + 1);
    mRowRight[mRowIndex] = mRow.empty() ? std::numeric_limits<int>::max() : RowEdges().back();
    mRowLastColumn[mRowIndex] = -1;
    int next = 0;
    for (const int edge : RowEdges()) {
        const int last = std::max(GridColumnOf(edge), next);
        if (next >= mTable->columns())
            break;
        const int span = std::min(last, mTable->columns() - 1) - next + 1;
        mPlacements.push_back({next, span});
        if (span > 1)
            mTable->mergeCells(mRowIndex, next, 1, span);
        next = last + 1;
    }
}

// The grid column of a cell of the row; cells beyond the row's definitions go on to the right.
int TkoRtfTableBuilder::ColumnOfCell(int aCell)
{
    int column = 0;
    if (aCell < int(mPlacements.size())) {
        column = mPlacements[aCell].column;
    } else {
        const int after = mPlacements.empty() ? 0 : mPlacements.back().column + mPlacements.back().span;
        column = std::min(after + aCell - int(mPlacements.size()), kMaxColumns - 1);
    }
    if (column >= mTable->columns()) {
        mTable->appendColumns(column - mTable->columns() + 1);
        mVerticalMergeStart.resize(mTable->columns(), -1);
        SetColumnWidths();
    }
    return column;
}

void TkoRtfTableBuilder::MergeRow()
{
    // Merged-away cells come as cells of their own, mostly empty; Qt joins their text to the first cell.
    const int cells = int(mPlacements.size());
    for (int cell = 0; cell < cells; ++cell) {
        if (mRow[cell].horizontalMerge != Merge::First)
            continue;
        int last = cell;
        while (last + 1 < cells && mRow[last + 1].horizontalMerge == Merge::Next)
            ++last;
        const int column = mPlacements[cell].column;
        const int span = mPlacements[last].column + mPlacements[last].span - column;
        if (span > mPlacements[cell].span)
            mTable->mergeCells(mRowIndex, column, 1, span);
    }
    mVerticalMergeStart.resize(std::max<int>(mTable->columns(), int(mVerticalMergeStart.size())), -1);
    std::vector<bool> continued(mVerticalMergeStart.size(), false);
    for (int cell = 0; cell < cells; ++cell) {
        const Placement &place = mPlacements[cell];
        const Merge merge = mRow[cell].verticalMerge;
        if (merge == Merge::First) {
            mVerticalMergeStart[place.column] = mRowIndex;
            continued[place.column] = true;
        } else if (merge == Merge::Next && mVerticalMergeStart[place.column] >= 0) {
            const int first = mVerticalMergeStart[place.column];
            mTable->mergeCells(first, place.column, mRowIndex - first + 1, place.span);
            continued[place.column] = true;
        }
    }
    for (size_t column = 0; column < continued.size(); ++column) {
        if (!continued[column])
            mVerticalMergeStart[column] = -1;
    }
}

void TkoRtfTableBuilder::Leave()
{
    if (!mTable)
        return;
    mCursor = mTable->lastCursorPosition();
    mCursor.movePosition(QTextCursor::NextBlock);
    Close();
}

void TkoRtfTableBuilder::Close()
{
    if (!mTable)
        return;
    MarkFillers();
    mTable = nullptr;
    mOverflow = false;
    mInCell = false;
    mRowEnded = false;
    mRowIndex = 0;
    mColumn = 0;
}

// A cell is a filler of its row when the row's own cells end left of it and nothing went into it.
void TkoRtfTableBuilder::MarkFillers()
{
    const int rows = std::min<int>(mTable->rows(), int(mRowRight.size()));
    for (int row = 0; row < rows; ++row) {
        for (int column = mRowLastColumn[row] + 1; column < mTable->columns(); ++column) {
            QTextTableCell cell = mTable->cellAt(row, column);
            if (cell.row() != row || cell.column() != column)
                continue;
            const qint64 left = column == 0 ? 0
                                : column - 1 < int(mEdges.size()) ? mEdges[column - 1]
                                                                  : std::numeric_limits<int>::max();
            if (left + kSnapTwips < mRowRight[row] || cell.firstPosition() != cell.lastPosition())
                continue;
            QTextTableCellFormat format = cell.format().toTableCellFormat();
            format.setProperty(koRichText::FillerCell, true);
            cell.setFormat(format);
        }
    }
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
    mEdges = RowEdges();
    const int columns = std::clamp(int(mEdges.size()), 1, kMaxColumns);
    QTextTableFormat format;
    format.setCellSpacing(0);
    format.setCellPadding(mGapTwips / 20.0);
    format.setBorder(mBorders ? 1 : 0);
    format.setBorderStyle(mBorders ? QTextFrameFormat::BorderStyle_Solid : QTextFrameFormat::BorderStyle_None);
    format.setAlignment(mAlignment);
    mTable = mCursor.insertTable(1, columns, format);
    SetColumnWidths();
    mVerticalMergeStart.assign(columns, -1);
    mRowRight.clear();
    mRowLastColumn.clear();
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
