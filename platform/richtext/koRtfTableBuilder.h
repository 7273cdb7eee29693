#pragma once

#include <QColor>
#include <QPointer>
#include <QTextCursor>
#include <QTextTable>

#include <vector>

// Builds QTextTables from RTF rows (\trowd ... \cellx ... text \cell ... \row). Rows of one table follow each
// other; the table gets as many columns as its widest row, each row's cells fill it from the left. Nested
// tables are not built: their cells become paragraphs of the outer cell.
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

private:
    struct CellDefinition
    {
        int rightTwips = 0;
        QColor background;
        QTextCharFormat::VerticalAlignment verticalAlignment = QTextCharFormat::AlignTop;
        Merge horizontalMerge = Merge::None;
        Merge verticalMerge = Merge::None;
    };

    void CreateTable();
    void FormatCell(QTextTableCell &aCell) const;
    void MergeRow();

    QTextCursor &mCursor;
    QPointer<QTextTable> mTable;
    std::vector<CellDefinition> mRow;
    CellDefinition mPendingCell;
    int mGapTwips = 0;
    bool mBorders = false;
    Qt::Alignment mAlignment = Qt::AlignLeft;
    int mRowIndex = 0;
    int mColumn = 0;
    bool mInCell = false;
    bool mRowEnded = false;
    std::vector<int> mVerticalMergeStart; // per column: the row where a vertical merge began, or -1
};
