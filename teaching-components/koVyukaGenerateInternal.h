#pragma once

// What the three units of the variation generator share; not part of its interface.

#include "koVyukaGenerateVariationsGenerator.h"

#include "koVyukaGenerateLists.h"

#include <QHash>
#include <QSet>

#include <koDataSet.h>

#include <map>
#include <memory>

// Size of sznGVZad.SpravnaOdpoved: a longer key is never cut (the answer could never match it).
inline constexpr int CONST_GVZAD_SpravnaOdpovedSize = 250;

// One drawn test question with the answer limits of its rule (choice, picture choice, matching; -1 for
// none).
struct TkoVariationsGenerator::TkoVybranaOtazka
{
    int32_t ID = 0;
    int32_t Limity[3] = {-1, -1, -1};
};

// One answer of a test question as read from its kind's table: the answer text, picture, matching left
// side or ordering item in Data, the matching right side in Right.
struct TkoVariationsGenerator::TkoOdpoved
{
    QVariant Data;
    QVariant Right;
    bool Spravna = false;
};

// The candidates of the test rules on one set of units: the units' questions by kind, each kind in ID order.
struct TkoVariationsGenerator::TkoKandidati
{
    QHash<int, QList<int32_t>> PodleTypu;
};

// The draw of one chapter, shared by all its rules. A chapter draws without replacement: a question is in
// it at most once, whatever rules, selection lines or sub-units overlap. A question forbidden by any rule of
// the chapter is never in it, also when a rule chooses it directly; the direct choices of every rule are
// kept out of the random draws, so that a random line never takes a question another rule brings anyway.
struct TkoVariationsGenerator::TkoVyberKapitoly
{
    QSet<int32_t> Zakazane;
    QSet<int32_t> Primo;
    QSet<int32_t> Vybrane;
};

// What the saved questions of a chapter add up to.
struct TkoVariationsGenerator::TkoSouhrn
{
    int Pocet = 0;
    int MaxBodu = 0;
    int MinBodu = 0;
    QString VysledekVariace;
};

// A question of the bank as its generated rows need it, with its answers in their order.
struct TkoVariationsGenerator::TkoOtazkaBanky
{
    int Typ = 0;
    int Bodovani = 0;
    int Spravne = 0;
    int Chyba = 0;
    QVariant Zadani;
    QList<TkoOdpoved> Odpovedi;
};

// What one call of the generator reads of the material and the question bank. Its variations draw from the
// same bank in the same transaction: the bank is read once, not once per variation. The next variation
// number of each material is known after the first reading until a variation fails.
struct TkoVariationsGenerator::TkoNacteno
{
    std::map<QString, std::unique_ptr<DataSet>> Dotazy;
    // The fields of the datasets in Dotazy by name, looked up once (an entry made as the dataset is kept): a
    // look-up by name goes through the names of all the dataset's fields, and the generator reads the same few
    // fields of every chapter and rule.
    std::map<const DataSet *, QHash<QLatin1String, Field *>> Pole;
    QHash<int32_t, QList<int32_t>> Celky; // a unit with all units under it
    TkoPools Pools;
    QHash<QString, QList<int32_t>> Priklady;
    QHash<int32_t, TkoOtazkaBanky> Otazky;
    QSet<int32_t> ChybejiciOtazky;
    QHash<int32_t, int32_t> DalsiCislo;
    // Materials locked for the whole transaction of the call.
    QSet<int32_t> Zamcene;
};

// The rows a variation of a run has written so far, for taking them back when it fails: a run writes its
// variations without savepoints, which cost two round trips each to a server and a copy of every page a
// variation changes on the embedded database.
struct TkoVariationsGenerator::TkoZapsano
{
    int32_t GVListID = 0;
    QList<int32_t> GVItems;
    QList<int32_t> GVZad;
    bool Poradi = false; // sznGVItemSeq rows may have been written
};

// The readings of one public call: made when the call begins, dropped when it ends (also by an error).
// A call made inside another gets readings of its own, and what it writes is kept apart from the other's.
class TkoVariationsGenerator::TkoNactenoScope
{
public:
    explicit TkoNactenoScope(TkoVariationsGenerator &aGenerator);
    ~TkoNactenoScope();
    TkoNactenoScope(const TkoNactenoScope &) = delete;
    TkoNactenoScope &operator=(const TkoNactenoScope &) = delete;

private:
    TkoVariationsGenerator &m_generator;
    std::unique_ptr<TkoNacteno> m_outer;
    TkoZapsano *m_zapsano;
};

// A progress phase that ends when it goes out of scope, also on an error.
class TkoVariationsGenerator::TkoProgressPhase
{
public:
    TkoProgressPhase(TkoVariationsGenerator &aGenerator, const char *aCaption, int aMax);
    ~TkoProgressPhase();
    void StepIt() { m_generator.ProgressStepIt(); }

private:
    TkoVariationsGenerator &m_generator;
};

// A transaction (a savepoint when one is open) through koAppServices that is rolled back when it goes out
// of scope uncommitted.
class TkoGenerateTransaction
{
public:
    TkoGenerateTransaction();
    ~TkoGenerateTransaction();
    TkoGenerateTransaction(const TkoGenerateTransaction &) = delete;
    TkoGenerateTransaction &operator=(const TkoGenerateTransaction &) = delete;
    void Commit();

private:
    bool m_open = true;
};

// The row number (for DataSet::SetRecNo) of every ID in aDataSet's field "ID".
QHash<int32_t, int> koRowsByID(DataSet &aDataSet);
// aValues as query parameters.
QVariantList koParams(const QList<int32_t> &aValues);
// Writes a log line that a step of the generation failed and why.
void koLogGenerateFailure(const char *aFormat, int32_t aID, const std::exception &aError);

// aList in the order of aPositions (positions into aList).
template <typename T>
QList<T> koPicked(const QList<T> &aList, const QList<int> &aPositions)
{
    QList<T> picked;
    picked.reserve(aPositions.size());
    for (int position : aPositions)
        picked << aList.at(position);
    return picked;
}

// aList shaken (koShakenPositions).
template <typename T>
QList<T> koShaken(const QList<T> &aList)
{
    return koPicked(aList, koShakenPositions(int(aList.size())));
}
