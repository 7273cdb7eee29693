#pragma once

#include "koVyukaKeysExport.h"

#include <QList>
#include <QString>

// Scoring of a test taken on screen, without any data access: the examination window scores each question
// when the student leaves it, sums the test at its evaluation, and the results browser's recalculation sums
// the stored points by the same rules.

// One answer row of a generated question (sznGVOdp) as stored after the student's last answer.
struct TkoScoringRow
{
    bool Spravne = false; // choice kinds: the row is correct
    bool Volba = false;   // choice kinds: the row is ticked
    QString PrirOdpSpr;   // matching: the correct letter
    QString PrirOdp;      // matching: the chosen letter
    QString Odp1;         // fill-in: an accepted text (plain)
};

// The scoring fields of a generated question (sznGVZad).
struct TkoScoringQuestion
{
    int Typ = -1;
    int BodovaniOtazek = 0; // 0 per question, any other value per answer row
    int BodyOdpSpravne = 0;
    int BodyOdpChyba = 0;
    QString SpravnaOdpoved;
};

// The points of one question for the given answer aZadana and its rows in ID order. Every comparison is exact
// (case and blanks count). Ordering and fill-in are always scored per question; fill-in compares the given
// answer with the accepted texts; an open question (or any unknown kind) scores 0.
KOVYUKAKEYS_EXPORT int koBodyOtazky(const TkoScoringQuestion &aOtazka, const QString &aZadana,
                                    const QList<TkoScoringRow> &aRows);

// A scored question of a test: its stored points and whether the student displayed it.
struct TkoScoredQuestion
{
    int DosazenoBodu = 0;
    bool Zobrazeno = false;
};

struct TkoVysledekTestu
{
    int PocetBodu = 0;        // points of every question of the variation
    int PocetZobrazenych = 0; // questions the student displayed
};

// The totals of a test. Every question of the variation counts in the points, whether it was displayed or not:
// the test's minimum and maximum cover all its questions, so a question left out of the sum would lift a blank
// test above its minimum (an unanswered test of wrong-scored questions would reach 50 %).
KOVYUKAKEYS_EXPORT TkoVysledekTestu koVysledekTestu(const QList<TkoScoredQuestion> &aOtazky);
