#pragma once

#include "koVyukaKeysExport.h"

#include <QList>
#include <QString>

// The correct-answer key (sznGVZad.SpravnaOdpoved) and the given answer (sznGVZad.ZadanaOdpoved) of a
// generated test question. The generator writes the key, the answer sheet builds the given answer, and a
// question scored per question is correct when the two are equal (case-sensitive), so both sides build
// them here and nowhere else.
//
// Forms, over the rows in display order (i = 0, 1, ...; designations "A", "B", ... or "1", "2", ...):
// - choice and picture choice: the designation of every correct row ("BD"); the given answer the
//   designation of every ticked row. No correct row and nothing ticked both give "".
// - matching: every row's number followed by the letter of its partner ("1C2A3B"); the given answer the
//   number followed by the chosen letter, or by one blank when none is chosen ("1C2 3B"). The letters are
//   single characters with codes from 65 up, never "0".."9" nor a blank, so "number, one letter" reads
//   back one way only, for any number of rows.
// - ordering: the numbers of the rows taken in the correct order; the given answer the numbers of the
//   rows in the order the student arranged them. Below CONST_SER_PocetSOddelovacem rows the numbers are
//   one digit each and are written without separator ("231"); from that many rows on they are joined by
//   "," ("3,10,1,...,2"), because plain concatenation would read "1" "12" and "11" "2" alike and let a
//   wrong arrangement score as correct.
// - fill-in: every accepted answer followed by "; " ("Praze; Praha; "); the given answer is the typed
//   text unchanged. Scoring compares the typed text with the accepted texts (sznGVOdp.Odp1), not with
//   this key, which only shows the accepted answers on print-outs and in the variation summary.
// Nothing is cut to the 250 characters of the stored fields here; the caller decides about longer keys.

// From this number of rows on an ordering key and its given answer separate the numbers with ",".
inline constexpr int CONST_SER_PocetSOddelovacem = 10;

// One shown answer row of a generated question, in display order, as the key needs it.
struct TkoKeyRow
{
    QString Oznaceni1;      // the row's designation: a letter (choice kinds) or a number (matching, ordering)
    bool Spravne = false;   // choice kinds: the row's answer is correct
    QString PrirOdpSpr;     // matching: the letter under which the right side belonging to this row is shown
    int SpravnePoradi = -1; // ordering: the position of the row's item in the correct order, from 0
    QString Odp1;           // fill-in: the accepted answer shown in this row
};

// One row of the answer sheet, in the sheet's current order, as the student left it.
struct TkoGivenRow
{
    QString Oznaceni1;  // the row's designation (its whole Oznaceni1 text, so "10" stays "10")
    bool Volba = false; // choice kinds: ticked
    QString PrirOdp;    // matching: the chosen letter, empty when none
    QString DoplOdp;    // fill-in: the typed text (first row; further rows are not shown and are ignored)
};

// The designation of the row at display position aIndex (from 0): "A", "B", ... continuing with the
// following character codes past "Z" ("[", "\", ..., "a" from the 33rd row); and "1", "2", ... Empty letter
// for a negative index. Every letter is one UTF-16 code unit as long as 65 + aIndex stays below the
// surrogate range (0xD800), far beyond the rows a question can show.
KOVYUKAKEYS_EXPORT QString koOznaceniPismeno(int aIndex);
KOVYUKAKEYS_EXPORT QString koOznaceniCislo(int aIndex);

// The key of a question of kind aTyp from its rows in display order; empty for a kind that has none
// (an open question). Ordering rows are taken by ascending SpravnePoradi (stable for equal values).
KOVYUKAKEYS_EXPORT QString koSpravnaOdpoved(int aTyp, const QList<TkoKeyRow> &aRows);
// The given answer of a question of kind aTyp from the sheet's rows in their current order.
KOVYUKAKEYS_EXPORT QString koZadanaOdpoved(int aTyp, const QList<TkoGivenRow> &aRows);
// The piece of sznGVItems.VysledekVariace for the aNumber-th question (from 1): "<n>. <key> • " with the
// bullet U+2022 (0x95 in code page 1250).
KOVYUKAKEYS_EXPORT QString koVysledekVariaceCast(int aNumber, const QString &aKey);
