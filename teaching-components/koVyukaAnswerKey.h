#pragma once

#include <QList>
#include <QString>

// The correct-answer key (sznGVZad.SpravnaOdpoved) and the given answer (sznGVZad.ZadanaOdpoved) of a
// generated test question. The generator writes the key, the answer sheet builds the given answer, and a
// question scored per question is correct when the two are equal (case-sensitive), so both sides build
// them here and nowhere else.

// One shown answer row of a generated question, in display order, as the key needs it.
struct TkoKeyRow
{
    QString Oznaceni1;     // the row's designation: a letter (choice kinds) or a number (matching, ordering)
    bool Spravne = false;  // choice kinds: the row's answer is correct
    QString PrirOdpSpr;    // matching: the letter under which the right side belonging to this row is shown
    int SpravnePoradi = -1; // ordering: the position of the row's item in the correct order, from 0
    QString Odp1;          // fill-in: the accepted answer shown in this row
};

// One row of the answer sheet, in the sheet's current order, as the student left it.
struct TkoGivenRow
{
    QString Oznaceni1;   // the row's designation
    bool Volba = false;  // choice kinds: ticked
    QString PrirOdp;     // matching: the chosen letter, empty when none
    QString DoplOdp;     // fill-in: the typed text (first row)
};

// The designation of the row at display position aIndex (from 0): "A", "B", ... continuing with the
// following character codes past "Z"; and "1", "2", ...
QString koOznaceniPismeno(int aIndex);
QString koOznaceniCislo(int aIndex);

// The key of a question of kind aTyp from its rows in display order; empty for a kind that has none.
QString koSpravnaOdpoved(int aTyp, const QList<TkoKeyRow> &aRows);
// The given answer of a question of kind aTyp from the sheet's rows in their current order.
QString koZadanaOdpoved(int aTyp, const QList<TkoGivenRow> &aRows);
// The piece of sznGVItems.VysledekVariace for the aNumber-th question (from 1): "<n>. <key> • ".
QString koVysledekVariaceCast(int aNumber, const QString &aKey);
