#pragma once

#include "koVyukaIntfUnit.h"

#include <QList>
#include <QString>

#include <cstdint>

// The evaluation table of a teaching material: for every chapter a block of fixed-pitch rows whose columns
// are the printed variations and whose rows are the question positions. Two strings per row are printed one
// over the other: Text holds the answer cells, Lines the row numbers, the variation numbers and the column
// separators.

// One generated question of a printed variation: its kind (-1 open question, 0 to 4 the test kinds), the
// question it was copied from and its answer key.
struct TkoVyhTabOtazka
{
    int Typ = 0;
    int32_t OriginalID = 0;
    QString SpravnaOdpoved;
};

// One printed variation of a chapter with its questions in their order.
struct TkoVyhTabVariace
{
    int CisloVariace = 0;
    QList<TkoVyhTabOtazka> Otazky;
};

// One stored row of the table.
struct TkoVyhTabRadek
{
    int Strana = 1;
    QString Text;
    QString Lines;

    bool operator==(const TkoVyhTabRadek &) const = default;
};

struct TkoVyhTabKapitola
{
    QList<TkoVyhTabRadek> Radky;   // page by page, each page rows 0 (header) to n
    QList<int32_t> OriginalIDs;    // the open and fill-in questions, in order of first appearance
};

// Width of the label column and the longest line of a page (fixed-pitch characters).
inline constexpr int VyhTabLabelWidth = 5;
inline constexpr int VyhTabPageWidth = 85;
// A variation column never gets wider than what fits beside the label column; a longer key is cut and
// ends with "~", so that the table still fits its page and the rebuild ends.
inline constexpr int VyhTabMaxColumnWidth = VyhTabPageWidth - VyhTabLabelWidth;

// aText padded with the fewest spaces for which text, padding and aSuffix have at least aWidth characters;
// padding after the text when aLeftAlign, else before it. A text already too long is not cut.
KOVYUKA_INTF QString UpdateStringWidth(const QString &aText, int aWidth, const QString &aSuffix, bool aLeftAlign);
// The column width of one variation: 1 + the longest of its number, its open and fill-in questions' IDs with
// the asterisk and its answer keys (at most VyhTabMaxColumnWidth).
KOVYUKA_INTF int CalcVariationsWidth(const TkoVyhTabVariace &aVariace);
// The whole table of one chapter. The rows are as many as the longest variation has questions (a shorter one
// gets empty cells); a line longer than VyhTabPageWidth is split into pages at column boundaries, each page
// repeating the label column.
KOVYUKA_INTF TkoVyhTabKapitola BuildVyhTab(const QList<TkoVyhTabVariace> &aVariace);

// Rebuilds the stored table of the material (sznGVVyhTab and sznGVVyhPrOt) from its printed variations, in
// one transaction: the rows of the material are replaced as a whole, also when two rebuilds meet; rows of
// other materials are left alone. Raises koException on a database error (nothing is changed then).
KOVYUKA_INTF void PrepareVyhTab(int32_t aVMListID);
