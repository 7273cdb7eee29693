#pragma once

#include "koRecordSink.h"

#include <QList>
#include <QString>

#include <cstdint>

// Builds teaching content for the generator's tests and benchmarks through a record sink: thematic units,
// questions with answers named after their place, materials, chapters and selection rules.
//
// Answers of a test question with k answers, in ID order (the order the author entered them):
//   choice "K0".."K<k-1>" (Spravna where aCorrect says), picture choice pictures "O0".. (bytes),
//   matching pairs "L0"/"R0" .., ordering items "S0".. (so item "Sj" belongs at position j), fill-in "D0"..
class TkoVyukaBank
{
public:
    explicit TkoVyukaBank(TkoRecordSink &aSink) : m_sink(aSink) {}

    int32_t TemCelek(int32_t aParentID = -1, int aBodovani = 0, int aSpravne = 1, int aChyba = 0, int aBodyPriklad = 2);
    int32_t Priklad(int32_t aTemCelekID);
    // A test question of kind aTyp with aCount answers; for the choice kinds the answers at aCorrect are
    // correct.
    int32_t Otazka(int32_t aTemCelekID, int aTyp, int aCount, const QList<int> &aCorrect = {0});
    // aCount questions of kind aTyp with aAnswers answers each; their IDs.
    QList<int32_t> Otazky(int32_t aTemCelekID, int aTyp, int aCount, int aAnswers = 3);

    int32_t Material(int aTyp = 2, const QString &aNazev = QStringLiteral("Materiál"));
    int32_t Kapitola(int32_t aListID, int aTyp, int aOrderNr = 1, bool aMixSeparate = true);

    struct TstRule
    {
        int32_t TemCelekID = -1;
        QList<int> Pocty = {0, 0, 0, 0, 0};
        QStringList Masky = {"TTTTT", "TTTTT", "TTTTT", "TTTTT", "TTTTT"};
        QString Primo;
        QString Zakazane;
        bool SubTemCelky = false;
        int LimitKlas = -1; // -1: not limited
        int LimitObr = -1;
        int LimitPrir = -1;
        int OrderNr = 1;
    };
    int32_t PravidloTst(int32_t aItemID, const TstRule &aRule);

    struct PrkRule
    {
        int32_t TemCelekID = -1;
        int Pocet = 0;
        QString Primo;
        QString Zakazane;
        bool SubTemCelky = false;
        int OrderNr = 1;
    };
    int32_t PravidloPrk(int32_t aItemID, const PrkRule &aRule);

    // A published test ("Test") of one chapter that draws exactly aPocet choice questions of aOdpovedi answers
    // (the first correct) from a unit of their own (1 point right, 0 wrong), with no time limit and moving back
    // allowed: what the examination benchmarks examine. The material's ID.
    int32_t MaterialTest(int aPocet, int aOdpovedi = 4);

    // The text of the questions made from now on ("otazka" at first).
    void SetZadani(const QByteArray &aZadani) { m_zadani = aZadani; }

    // A ";"-list of the IDs.
    static QString List(const QList<int32_t> &aIDs);

private:
    TkoRecordSink &m_sink;
    QByteArray m_zadani = "otazka";
};
