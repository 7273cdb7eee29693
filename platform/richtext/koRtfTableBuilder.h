#pragma once

#include <QColor>
#include <QPointer>
#include <QTextCursor>
#include <QTextTable>

#include <vector>

// Builds QTextTables from RTF rows (\trowd ... \cellx ... text \cell ... \row). Rows of one table follow each
// other. The table's columns are its grid: the right edges (\cellx) of all its rows, so a cell whose edges
// pass over an edge of another row spans the columns between its own edges. Word processors write merged
// cells that way as often as with \clmgf/\clmrg, which are read too, as are vertical merges
// (\clvmgf/\clvmrg). Cells a row has beyond its definitions go on to the right; past the most columns a table
// may have, they go on in the last cell, separated by spaces. Nested tables are not built: their cells become
// paragraphs of the outer cell. The empty cells that fill a row shorter than its table, right of its last
// cell, are marked as fillers (koRichText::FillerCell) when the table ends.
class TkoRtfTableBuilder
{
public:
    explicit TkoRtfTableBuilder(QTextCursor &aCursor);

    // Row definition.
    void BeginRowDefinition(); // \trowd
    void SetGap(int aTwips);   // \trgaph
    void SetRowAlignment(Qt::Alignment aAlignment);
    void SetCellBorder();      // any \clbrdr...
    void SetCellBackground(const QColor &aColor);
    void SetCellVerticalAlignment(QTextCharFormat::VerticalAlignment aAlignment);
    enum class Merge { None, First, Next };
    void SetCellHorizontalMerge(Merge aMerge); // \clmgf, \clmrg
    void SetCellVerticalMerge(Merge aMerge);   // \clvmgf, \clvmrg
    void EndCellDefinition(int aRightTwips); // \cellx

    bool InTable() const { return mTable; }
    // Puts the cursor into the cell that the next content belongs to, creating the table, row or column.
    void EnterCell();
    void EndCell(); // \cell
    void EndRow();  // \row
    // Content outside the table: the cursor moves to the paragraph after the table.
    void Leave();
    // The end of the text: the table is done with where the cursor stands.
    void Close();

private:
    struct CellDefinition
    {
        int rightTwips = 0;
        QColor background;
        QTextCharFormat::VerticalAlignment verticalAlignment = QTextCharFormat::AlignTop;
        Merge horizontalMerge = Merge::None;
        Merge verticalMerge = Merge::None;
    };

    struct Placement
    {
        int column = 0; // the first grid column of a cell
        int span = 1;
    };

    void CreateTable();
    std::vector<int> RowEdges() const;
    void AddGridEdge(int aEdge);
    int GridColumnOf(int aEdge) const;
    void SetColumnWidths();
    void PlaceRow();
    int ColumnOfCell(int aCell);
    void FormatCell(QTextTableCell &aCell) const;
    void MergeRow();
    void MarkFillers();

    QTextCursor &mCursor;
    QPointer<QTextTable> mTable;
    std::vector<CellDefinition> mRow;
    CellDefinition mPendingCell;
    int mGapTwips = 0;
    bool mBorders = false;
    Qt::Alignment mAlignment = Qt::AlignLeft;
    int mRowIndex = 0;
    int mColumn = 0; // the cell of the row that content goes to, by its place among the row's definitions
    std::vector<int> mEdges;            // the grid: right edges of the table's columns, ascending
    std::vector<Placement> mPlacements; // per cell definition of the row: where it stands on the grid
    bool mInCell = false;
    bool mRowEnded = false;
    std::vector<int> mVerticalMergeStart; // per grid column: the row where a vertical merge began, or -1
    // Per row: the right edge of its last defined cell, and the last grid column that content went to.
    std::vector<int> mRowRight;
    std::vector<int> mRowLastColumn;
    bool mOverflow = false; // the cursor is in the last cell, past the most columns
};
