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

// The least a question can score: BodyOdpChyba for a question scored per question (ordering and fill-in always
// are), BodyOdpChyba for every kept answer row (aPocetOdpovedi) of a per-answer choice, picture or matching
// question. It is what the question adds to its variation's MinBodu when the variation is generated, and what a
// question the student never displayed scores, so that skipping a question never beats answering it.
KOVYUKAKEYS_EXPORT int koMinBodyOtazky(const TkoScoringQuestion &aOtazka, int aPocetOdpovedi);

// A scored question of a test: its stored points, whether the student displayed it, and its least points.
struct TkoScoredQuestion
{
    int DosazenoBodu = 0;
    bool Zobrazeno = false;
    int MinBodu = 0; // koMinBodyOtazky of the question
};

struct TkoVysledekTestu
{
    int PocetBodu = 0;        // points of every question of the variation
    int PocetZobrazenych = 0; // questions the student displayed
};

// The totals of a test, the one rule of the examination's evaluation and of the results' recalculation. Every
// question of the variation counts, as the test's minimum and maximum cover all of them: a displayed question
// with its stored points, a question never displayed with its least points (MinBodu). A blank test thus comes
// out exactly at its minimum (0 %), and a question left unseen never scores more than a wrong answer.
KOVYUKAKEYS_EXPORT TkoVysledekTestu koVysledekTestu(const QList<TkoScoredQuestion> &aOtazky);
