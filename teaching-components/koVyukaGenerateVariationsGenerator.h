#pragma once

#include "koVyukaGenerateExport.h"

#include <koException.h>
#include <koRecordSink.h>

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <cstdint>
#include <functional>
#include <memory>

class DataSet;
class Field;

// Raised by the generator when it is not wired up (no query handler, no output).
class KOVYUKAGENERATE_EXPORT TkoVariationsGeneratorException : public koException
{
public:
    using koException::koException;
};

// A generated chapter or material could not be made; nothing of it is left in the tables.
inline constexpr int32_t CONST_GENERATE_Chyba = -999;

// Turns a teaching material, or one chapter of it, into a generated variation: draws the open and test
// questions that the chapter's selection rules ask for, shuffles them and their answers and writes them
// with their keys and point ranges into sznGVLists, sznGVItemSeq, sznGVItems, sznGVZad and sznGVOdp.
//
// It has no database connection of its own: every SELECT goes through ExecuteSQLQuery, every row into the
// output sink, and transactions through koAppServices. Each public call runs in one transaction, so that it
// either leaves its whole variation or nothing; a question that cannot be written is left out and the rest
// is kept (the questions of a chapter are written together, and one by one in savepoints of their own when
// that fails), while a chapter that fails fails its whole variation. The material, its rules and the question
// bank are read once per call. Random draws come from koRandom.
class KOVYUKAGENERATE_EXPORT TkoVariationsGenerator
{
public:
    // Runs a SELECT with aParams bound by position to its "?" and returns the open dataset, which the
    // generator then owns.
    using TkoExecuteSQLQueryEvent =
        std::function<std::unique_ptr<DataSet>(const QString &aSQL, const QVariantList &aParams)>;
    using TkoProgressStartEvent = std::function<void(const QString &aCaption, int aMax)>;
    using TkoProgressStepItEvent = std::function<void()>;
    using TkoProgressStopEvent = std::function<void()>;

    TkoVariationsGenerator();
    ~TkoVariationsGenerator();

    void SetExecuteSQLQuery(TkoExecuteSQLQueryEvent aEvent) { m_executeSQLQuery = std::move(aEvent); }
    // A progress phase with aMax steps begins; phases nest (a material's phase holds its chapters' phases).
    void SetOnProgressStart(TkoProgressStartEvent aEvent) { m_progressStart = std::move(aEvent); }
    void SetOnProgressStepIt(TkoProgressStepItEvent aEvent) { m_progressStepIt = std::move(aEvent); }
    // The phase ends, also after an error.
    void SetOnProgressStop(TkoProgressStopEvent aEvent) { m_progressStop = std::move(aEvent); }
    // Receives the rows of the five generated tables; not owned.
    void SetOutput(TkoRecordSink *aOutput) { m_output = aOutput; }
    TkoRecordSink *Output() const { return m_output; }

    // One printed variation of the material aListID: a sznGVLists row numbered after the material's
    // earlier ones, and one generated chapter per chapter. Returns the new sznGVLists.ID, or
    // CONST_GENERATE_Chyba when the material has no chapters, any of them could not be generated (a copy
    // with a chapter missing is never left behind: the whole variation is rolled back) or the variation
    // could not be written. Raises TkoVariationsGeneratorException when not wired up.
    int32_t GenerateVMListVariation(int32_t aListID);
    // aCount printed variations of the material aListID in one transaction: a variation that fails is left out
    // (what it wrote is deleted again, its reason added to aErrors when given) and the others are kept and
    // numbered on. aAfterVariation, when set, is called after each variation made with its new sznGVLists.ID.
    // Returns the IDs of the variations made; none when the transaction as a whole failed (its reason in
    // aErrors). On the embedded database one commit serves the whole run. Raises
    // TkoVariationsGeneratorException when not wired up.
    QList<int32_t> GenerateVMListVariations(int32_t aListID, int aCount,
                                            const std::function<void(int32_t aID)> &aAfterVariation = {},
                                            QStringList *aErrors = nullptr);
    // One variation of the chapter aItemID (aForPrint false: for an examination on screen). Returns the new
    // sznGVItems.ID, or CONST_GENERATE_Chyba when the chapter does not exist, is of no known kind or could
    // not be written. Raises TkoVariationsGeneratorException when not wired up.
    int32_t GenerateVMItemVariation(int32_t aItemID, bool aForPrint);
    // Why the last call returned CONST_GENERATE_Chyba (a Czech sentence); empty after a call that succeeded.
    QString LastError() const { return m_lastError; }

private:
    struct TkoVybranaOtazka;
    struct TkoOdpoved;
    struct TkoSouhrn;
    struct TkoKandidati;
    struct TkoVyberKapitoly;
    // The candidate questions of a set of units, read once per call for all rules on them.
    using TkoPools = QHash<QString, TkoKandidati>;
    struct TkoRadkyOtazky;
    struct TkoPripravenaOtazka;
    struct TkoOtazkaBanky;
    struct TkoNacteno;
    struct TkoZapsano;
    class TkoNactenoScope;
    friend class TkoNactenoScope;
    class TkoProgressPhase;
    friend class TkoProgressPhase;

    void CheckWiring() const;
    std::unique_ptr<DataSet> DoSQLQuery(const QString &aSQL, const QVariantList &aParams = {}) const;
    void ProgressStart(const QString &aCaption, int aMax);
    void ProgressStepIt();
    void ProgressStop();

    // What the call reads of the material and the question bank, read once for all its variations (made for
    // the call by TkoNactenoScope).
    TkoNacteno &Nacteno();
    // The rows of a SELECT read once per call: the same statement with the same values gives the dataset read
    // first (its cursor wherever its last user left it).
    DataSet &CachedSQLQuery(const QString &aSQL, const QVariantList &aParams);
    // The field aName of aDataSet; of a dataset read once per call (CachedSQLQuery) looked up by its name only
    // the first time. Raises like DataSet::FieldByName when there is no such field.
    Field *Pole(DataSet &aDataSet, const char *aName);

    int32_t GenerateListInTransaction(int32_t aListID);
    // Deletes what a failed variation of a run wrote.
    void TakeBack(const TkoZapsano &aZapsano);
    int32_t GenerateItemInTransaction(int32_t aItemID, bool aForPrint);
    int32_t GenerateItem(int32_t aItemID, bool aForPrint);
    // The chapter on the current row of aChapter (read with ChapterSql).
    int32_t GenerateItem(DataSet &aChapter, bool aForPrint);
    int32_t NextCisloVariace(int32_t aListID);
    // The sznGVItems row of the chapter with what its questions add up to (nullptr: a text chapter, no
    // questions); aWithVysledek also stores the key of the whole variation.
    int32_t AppendToOutputGVItems(DataSet &aChapter, bool aForPrint, const TkoSouhrn *aSouhrn, bool aWithVysledek);
    void FinishOutputGVItems(int32_t aGVItemID, const TkoSouhrn &aSouhrn, bool aWithVysledek);

    // Selection (koVyukaGenerateSelection.cpp).
    QList<int32_t> TemCelekIDs(int32_t aTemCelekID, bool aWithDescendants);
    int32_t GeneratePrikladyVariation(DataSet &aChapter, bool aForPrint);
    int32_t GenerateTestVariation(DataSet &aChapter, bool aForPrint);
    // What the rules of one chapter forbid and choose directly, read before any rule draws.
    TkoVyberKapitoly ReadVyberKapitoly(DataSet &aRules, const char *aPrimo, const char *aZakazane);
    QList<int32_t> SelectPriklady(DataSet &aRule, TkoVyberKapitoly &aVyber);
    QList<TkoVybranaOtazka> SelectOtazky(DataSet &aRule, TkoVyberKapitoly &aVyber);

    // Saving (koVyukaGenerateSaving.cpp): the chapter's sznGVItems row and its questions; the new
    // sznGVItems.ID.
    int32_t SaveSelectedPriklady(DataSet &aChapter, bool aForPrint, const QList<int32_t> &aIDs);
    int32_t SaveSelectedOtazky(DataSet &aChapter, bool aForPrint, const QList<TkoVybranaOtazka> &aOtazky);
    QHash<int32_t, QList<TkoOdpoved>> LoadOdpovedi(DataSet &aOtazky);
    // Reads the questions aIDs of the bank with their answers, those the call has not read yet.
    void NactiOtazky(const QList<int32_t> &aIDs);
    static TkoPripravenaOtazka PripravOtazku(const TkoOtazkaBanky &aOtazka, const TkoVybranaOtazka &aVyber);
    bool WriteOtazky(int32_t aGVItemID, QList<TkoPripravenaOtazka> &aOtazky);
    void WriteOtazka(int32_t aGVItemID, TkoPripravenaOtazka &aOtazka, TkoSouhrn &aSouhrn);
    static TkoRadkyOtazky RadkyOtazky(int aTyp, const QList<TkoOdpoved> &aOdpovedi, const QList<int> &aOrder);
    static void Pricti(TkoSouhrn &aSouhrn, const TkoPripravenaOtazka &aOtazka, int aCislo);
    static TkoFieldValues ZadaniRow(int32_t aGVItemID, TkoPripravenaOtazka &aOtazka, int aCislo);
    static void AddOdpovedi(QList<TkoFieldValues> &aRows, int32_t aGVZadID, TkoPripravenaOtazka &aOtazka);

    TkoExecuteSQLQueryEvent m_executeSQLQuery;
    TkoProgressStartEvent m_progressStart;
    TkoProgressStepItEvent m_progressStepIt;
    TkoProgressStopEvent m_progressStop;
    TkoRecordSink *m_output = nullptr;
    QString m_lastError;
    std::unique_ptr<TkoNacteno> m_nacteno;
    // What the variation being made in a run has written (nullptr outside a run).
    TkoZapsano *m_zapsano = nullptr;
};
