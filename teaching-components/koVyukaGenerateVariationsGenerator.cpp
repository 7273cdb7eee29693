/*
 * Generates variations of a teaching material or of one chapter and writes them through the output
 * sink. Each public call first checks the wiring. It then installs a fresh read cache with
 * TkoNactenoScope and opens a TkoGenerateTransaction, which rolls back unless Commit is reached. A
 * material's variation locks the material row, reads its chapters once, draws the next variation
 * number and appends the sznGVLists row. It then generates every chapter through GenerateItem,
 * which dispatches on the chapter's Typ, and writes the chapter order last. In a multi-variation
 * run, TkoZapsano collects the IDs each variation wrote, so that TakeBack can delete a failed one
 * inside the still-open transaction.
 */
#include "koVyukaGenerateInternal.h"
#include "koVyukaGenerateRes.h"

#include "koVyukaCompConst.h"

#include <koApplicationServices.h>
#include <koDataSet.h>
#include <koResStrBase.h>

#include <QDate>
#include <QDateTime>
#include <QDebug>

// --- shared helpers ---

TkoVariationsGenerator::TkoProgressPhase::TkoProgressPhase(TkoVariationsGenerator &aGenerator, const char *aCaption,
                                                           int aMax)
    : m_generator(aGenerator)
{
    // The phase starts when the object is made and stops in its destructor, so ProgressStop runs
    // on every way out of the scope, including an exception.
    m_generator.ProgressStart(QString::fromUtf8(aCaption), aMax);
}

TkoVariationsGenerator::TkoProgressPhase::~TkoProgressPhase()
{
    // Destructors are noexcept by default, so an exception escaping here would end the program; a
    // failing stop handler is only logged.
    try {
        m_generator.ProgressStop();
    } catch (const std::exception &e) {
        qWarning().noquote() << "Progress stop failed:" << QString::fromUtf8(e.what());
    }
}

TkoGenerateTransaction::TkoGenerateTransaction()
{
    // The transaction begins on construction. Unless Commit ran, the destructor rolls it back,
    // which is how a failed or abandoned variation leaves nothing.
    koAppServices->TransactionStart();
}

TkoGenerateTransaction::~TkoGenerateTransaction()
{
    // After Commit m_open is false and the destructor does nothing.
    if (!m_open)
        return;
    // As in TkoProgressPhase, a rollback failure is logged rather than thrown from a destructor
    // that may be running during unwinding.
    try {
        koAppServices->TransactionRollback();
    } catch (const std::exception &e) {
        qWarning().noquote() << "Rollback of a generated variation failed:" << QString::fromUtf8(e.what());
    }
}

void TkoGenerateTransaction::Commit()
{
    // Cleared before committing, so if TransactionCommit throws, the destructor makes no rollback
    // attempt.
    m_open = false;
    koAppServices->TransactionCommit();
}

// Maps each row's ID to its 1-based position, walking the dataset from First, so its cursor ends
// at Eof. IDs 7, 3, 9 give {7:1, 3:2, 9:3}. A repeated ID keeps the position of its last row,
// because insert overwrites.
QHash<int32_t, int> koRowsByID(DataSet &aDataSet)
{
    QHash<int32_t, int> rows;
    Field *id = aDataSet.FieldByName(QStringLiteral("ID"));
    int row = 1;
    for (aDataSet.First(); !aDataSet.Eof(); aDataSet.Next())
        rows.insert(id->AsInteger(), row++);
    return rows;
}

// Positional bind values in the order of aValues, one per "?" of a query.
QVariantList koParams(const QList<int32_t> &aValues)
{
    QVariantList params;
    params.reserve(aValues.size());
    for (int32_t value : aValues)
        params << value;
    return params;
}

void koLogGenerateFailure(const char *aFormat, int32_t aID, const std::exception &aError)
{
    // aFormat takes the ID as %1 and the exception text as %2.
    qWarning().noquote() << QString::fromUtf8(aFormat).arg(aID).arg(QString::fromUtf8(aError.what()));
}

TkoVariationsGenerator::TkoNactenoScope::TkoNactenoScope(TkoVariationsGenerator &aGenerator)
    : m_generator(aGenerator), m_outer(std::move(aGenerator.m_nacteno)), m_zapsano(aGenerator.m_zapsano)
{
    // A call made while another runs (from the events its progress lets through) reads for itself, leaving the
    // other's datasets where their cursors are, and keeps its rows apart from those of the other's variation.
    m_generator.m_nacteno = std::make_unique<TkoNacteno>();
    // Cleared so the nested call records nothing into the outer run's list of written rows; the
    // destructor restores both members.
    m_generator.m_zapsano = nullptr;
}

TkoVariationsGenerator::TkoNactenoScope::~TkoNactenoScope()
{
    // The other call's next variation numbers are read anew: this one may have taken them.
    if (m_outer)
        m_outer->DalsiCislo.clear();
    // The outer cache comes back intact apart from its numbers. When there was no outer one,
    // m_nacteno becomes null again, and Nacteno makes a new cache on next use.
    m_generator.m_nacteno = std::move(m_outer);
    m_generator.m_zapsano = m_zapsano;
}

// --- the generator ---

TkoVariationsGenerator::TkoVariationsGenerator() = default;
TkoVariationsGenerator::~TkoVariationsGenerator() = default;

// Runs before any scope or transaction is made, so a missing handler, output or koAppServices
// raises to the caller instead of becoming a CONST_GENERATE_Chyba result.
void TkoVariationsGenerator::CheckWiring() const
{
    if (!m_output)
        throw TkoVariationsGeneratorException(QString::fromUtf8(_STR_ChybiOutput));
    if (!m_executeSQLQuery)
        throw TkoVariationsGeneratorException(QString::fromUtf8(_STR_ChybiExecuteSQLQuery));
    if (!koAppServices)
        throw TkoVariationsGeneratorException(QString::fromUtf8(_STR_NoAppServices));
}

std::unique_ptr<DataSet> TkoVariationsGenerator::DoSQLQuery(const QString &aSQL, const QVariantList &aParams) const
{
    if (!m_executeSQLQuery)
        throw TkoVariationsGeneratorException(QString::fromUtf8(_STR_ChybiExecuteSQLQuery));
    std::unique_ptr<DataSet> dataSet = m_executeSQLQuery(aSQL, aParams);
    // A handler that returns no dataset is treated as an error rather than handed on as a null
    // pointer.
    if (!dataSet)
        throw TkoVariationsGeneratorException(QString::fromUtf8(_STR_DotazNevratilData));
    return dataSet;
}

TkoVariationsGenerator::TkoNacteno &TkoVariationsGenerator::Nacteno()
{
    if (!m_nacteno)
        m_nacteno = std::make_unique<TkoNacteno>();
    return *m_nacteno;
}

DataSet &TkoVariationsGenerator::CachedSQLQuery(const QString &aSQL, const QVariantList &aParams)
{
    // The key is the SQL text followed by each value's string form, one per line: the statement
    // with {42} is keyed as its text plus "\n42". Values with equal string forms, such as 1 and
    // "1", therefore share one dataset.
    QString key = aSQL;
    for (const QVariant &param : aParams)
        key += QLatin1Char('\n') + param.toString();
    TkoNacteno &nacteno = Nacteno();
    // operator[] inserts an empty slot for a new key, and the query below fills it. If the query
    // throws, the slot stays null and the next call with this key queries again.
    std::unique_ptr<DataSet> &known = nacteno.Dotazy[key];
    if (!known) {
        known = DoSQLQuery(aSQL, aParams);
        nacteno.Pole[known.get()]; // its fields are looked up by name once, as long as it is kept
    }
    return *known;
}

Field *TkoVariationsGenerator::Pole(DataSet &aDataSet, const char *aName)
{
    const QLatin1String name(aName);
    TkoNacteno &nacteno = Nacteno();
    // Only a dataset the call keeps has a table of its fields (a field is kept only while its dataset is).
    const auto known = nacteno.Pole.find(&aDataSet);
    if (known == nacteno.Pole.end())
        return aDataSet.FieldByName(name);
    // The name's slot is created empty. A FieldByName that raises leaves it null, so the name is
    // looked up again next time.
    Field *&field = known->second[name];
    if (!field)
        field = aDataSet.FieldByName(name);
    return field;
}

void TkoVariationsGenerator::ProgressStart(const QString &aCaption, int aMax)
{
    // Each progress event is optional; an unset one does nothing.
    if (m_progressStart)
        m_progressStart(aCaption, aMax);
}

void TkoVariationsGenerator::ProgressStepIt()
{
    if (m_progressStepIt)
        m_progressStepIt();
}

void TkoVariationsGenerator::ProgressStop()
{
    if (m_progressStop)
        m_progressStop();
}

int32_t TkoVariationsGenerator::GenerateVMListVariation(int32_t aListID)
{
    // Outside the try block, so wiring errors reach the caller as exceptions.
    CheckWiring();
    m_lastError.clear();
    TkoNactenoScope nacteno(*this);
    try {
        TkoGenerateTransaction transaction;
        const int32_t id = GenerateListInTransaction(aListID);
        // A CONST_GENERATE_Chyba returned without an exception (a material with no chapters) skips
        // Commit, so the transaction is rolled back.
        if (id != CONST_GENERATE_Chyba)
            transaction.Commit();
        return id;
    } catch (const std::exception &e) {
        koLogGenerateFailure(_STR_MaterialNevygenerovan, aListID, e);
        m_lastError = QString::fromUtf8(_STR_MaterialNevygenerovan).arg(aListID).arg(QString::fromUtf8(e.what()));
        return CONST_GENERATE_Chyba;
    }
}

QList<int32_t> TkoVariationsGenerator::GenerateVMListVariations(int32_t aListID, int aCount,
                                                                const std::function<void(int32_t aID)> &aAfterVariation,
                                                                QStringList *aErrors)
{
    CheckWiring();
    m_lastError.clear();
    TkoNactenoScope nacteno(*this);
    QList<int32_t> ids;
    QStringList errors;
    try {
        TkoGenerateTransaction transaction;
        // Locked once, as the transaction's first statement, for all its variations.
        m_output->LockForTransaction(QStringLiteral("sznVMList"), aListID);
        // Recorded so that GenerateListInTransaction does not lock again for each variation.
        Nacteno().Zamcene.insert(aListID);
        // With aCount zero or less no variation is made, and the empty transaction is committed.
        for (int i = 0; i < aCount; ++i) {
            m_lastError.clear();
            int32_t id = CONST_GENERATE_Chyba;
            // Each variation records its written IDs in its own TkoZapsano, which lives only for
            // this iteration; m_zapsano is reset on every way out of the inner try.
            TkoZapsano zapsano;
            m_zapsano = &zapsano;
            try {
                id = GenerateListInTransaction(aListID);
            } catch (const koDBConnectionLost &) {
                m_zapsano = nullptr;
                throw;
            } catch (const std::exception &e) {
                koLogGenerateFailure(_STR_MaterialNevygenerovan, aListID, e);
                m_lastError = QString::fromUtf8(_STR_MaterialNevygenerovan).arg(aListID).arg(QString::fromUtf8(e.what()));
            }
            m_zapsano = nullptr;
            if (id == CONST_GENERATE_Chyba) {
                // Nothing of it stays (a failure to delete it fails the whole run); the number it drew is free
                // again: the next variation reads it anew.
                TakeBack(zapsano);
                Nacteno().DalsiCislo.remove(aListID);
                errors << m_lastError;
                continue;
            }
            ids << id;
            if (aAfterVariation)
                aAfterVariation(id);
        }
        transaction.Commit();
    } catch (const std::exception &e) {
        koLogGenerateFailure(_STR_MaterialNevygenerovan, aListID, e);
        errors << QString::fromUtf8(_STR_MaterialNevygenerovan).arg(aListID).arg(QString::fromUtf8(e.what()));
        ids.clear();
    }
    // The run's last error, or empty when there was none: value(-1) on an empty list gives an
    // empty QString.
    m_lastError = errors.value(errors.size() - 1);
    if (aErrors)
        *aErrors = errors;
    return ids;
}

int32_t TkoVariationsGenerator::GenerateVMItemVariation(int32_t aItemID, bool aForPrint)
{
    CheckWiring();
    m_lastError.clear();
    TkoNactenoScope nacteno(*this);
    // A single chapter gets its own transaction in GenerateItemInTransaction;
    // GenerateListInTransaction instead calls GenerateItem inside the material's transaction.
    return GenerateItemInTransaction(aItemID, aForPrint);
}

int32_t TkoVariationsGenerator::GenerateItemInTransaction(int32_t aItemID, bool aForPrint)
{
    try {
        TkoGenerateTransaction transaction;
        const int32_t id = GenerateItem(aItemID, aForPrint);
        if (id != CONST_GENERATE_Chyba)
            transaction.Commit();
        return id;
    } catch (const std::exception &e) {
        koLogGenerateFailure(_STR_KapitolaNevygenerovana, aItemID, e);
        m_lastError = QString::fromUtf8(_STR_KapitolaNevygenerovana).arg(aItemID).arg(QString::fromUtf8(e.what()));
        return CONST_GENERATE_Chyba;
    }
}

namespace {

// A chapter with what its generated row copies from its material.
const QString ChapterSql = QStringLiteral(
    "SELECT sznVMItems.*, sznVMList.ID AS VMListID, sznVMList.Nazev AS VMNazev, sznVMList.Typ AS VMTyp FROM sznVMItems "
    "LEFT OUTER JOIN sznVMList ON (sznVMItems.ListID = sznVMList.ID) ");

} // namespace

int32_t TkoVariationsGenerator::GenerateListInTransaction(int32_t aListID)
{
    // The material's row is locked first, so that a second workstation generating the same material waits
    // here until this variation is committed and then reads the new highest number.
    if (!Nacteno().Zamcene.contains(aListID))
        m_output->LockForTransaction(QStringLiteral("sznVMList"), aListID);

    // All chapters in one reading, in their order.
    DataSet *chapters = &CachedSQLQuery(
        ChapterSql + QStringLiteral("WHERE sznVMItems.ListID = ? ORDER BY sznVMItems.OrderNr, sznVMItems.ID"), {aListID});
    // Returns without raising, so a run counts an empty material as a failed variation of its own.
    if (chapters->IsEmpty()) {
        m_lastError = QString::fromUtf8(_STR_MaterialBezKapitol).arg(aListID);
        return CONST_GENERATE_Chyba;
    }

    TkoProgressPhase phase(*this, _STR_GenerujeSeVariaceVM, chapters->RecordCount() + 1);
    phase.StepIt();
    // The number is drawn only after the chapters are known to exist, so an empty material uses
    // none.
    const int32_t cislo = NextCisloVariace(aListID);
    const int32_t gvListID = m_output->Append(QStringLiteral("sznGVLists"),
                                              {{QStringLiteral("ListID"), aListID}, {QStringLiteral("CisloVariace"), cislo}});
    // Noted at once, so that TakeBack can delete this row if a later chapter fails.
    if (m_zapsano)
        m_zapsano->GVListID = gvListID;
    phase.StepIt();
    // A copy with a chapter missing must never be printed: one chapter that fails fails the whole variation,
    // and the caller's transaction takes back what was written of it (so a chapter needs no savepoint here).
    Field *id = chapters->FieldByName(QStringLiteral("ID"));
    QList<TkoFieldValues> seq;
    for (chapters->First(); !chapters->Eof(); chapters->Next()) {
        const int32_t chapterID = id->AsInteger();
        int32_t gvItemID = CONST_GENERATE_Chyba;
        try {
            // Errors other than a lost connection become m_lastError and are then raised below as
            // a TkoVariationsGeneratorException, failing the whole variation.
            gvItemID = GenerateItem(*chapters, true);
        } catch (const koDBConnectionLost &) {
            throw;
        } catch (const std::exception &e) {
            koLogGenerateFailure(_STR_KapitolaNevygenerovana, chapterID, e);
            m_lastError = QString::fromUtf8(_STR_KapitolaNevygenerovana).arg(chapterID).arg(QString::fromUtf8(e.what()));
        }
        // When GenerateItem returned CONST_GENERATE_Chyba without setting a reason, the message is
        // built with an empty second argument.
        if (gvItemID == CONST_GENERATE_Chyba)
            throw TkoVariationsGeneratorException(m_lastError.isEmpty()
                                                      ? QString::fromUtf8(_STR_KapitolaNevygenerovana).arg(chapterID).arg(QString())
                                                      : m_lastError);
        // Order rows are only collected here and written together once every chapter has
        // succeeded.
        seq << TkoFieldValues{{QStringLiteral("GVListID"), gvListID}, {QStringLiteral("GVItemsID"), gvItemID}};
        phase.StepIt();
    }
    // Set before AppendRows, so that TakeBack also deletes sequence rows if the append fails
    // part-way through a run.
    if (m_zapsano)
        m_zapsano->Poradi = true;
    m_output->AppendRows(QStringLiteral("sznGVItemSeq"), seq);
    return gvListID;
}

void TkoVariationsGenerator::TakeBack(const TkoZapsano &aZapsano)
{
    // Children before their parents; questions by their chapters, which no other variation's rows refer to.
    if (!aZapsano.GVZad.isEmpty())
        m_output->DeleteRows(QStringLiteral("sznGVOdp"), QStringLiteral("GVZadID"), aZapsano.GVZad);
    if (!aZapsano.GVItems.isEmpty())
        m_output->DeleteRows(QStringLiteral("sznGVZad"), QStringLiteral("GVItemID"), aZapsano.GVItems);
    if (aZapsano.Poradi)
        m_output->DeleteRows(QStringLiteral("sznGVItemSeq"), QStringLiteral("GVListID"), {aZapsano.GVListID});
    if (!aZapsano.GVItems.isEmpty())
        m_output->DeleteRows(QStringLiteral("sznGVItems"), QStringLiteral("ID"), aZapsano.GVItems);
    // A GVListID of 0 means no sznGVLists row was noted.
    if (aZapsano.GVListID != 0)
        m_output->DeleteRows(QStringLiteral("sznGVLists"), QStringLiteral("ID"), {aZapsano.GVListID});
}

int32_t TkoVariationsGenerator::NextCisloVariace(int32_t aListID)
{
    // The material stays locked by the transaction: the next variation of the call takes the next number,
    // unless this one fails or a call made meanwhile took it (both forget it).
    int32_t cislo = Nacteno().DalsiCislo.value(aListID, 0);
    if (cislo == 0) {
        std::unique_ptr<DataSet> max = DoSQLQuery(
            QStringLiteral("SELECT MAX(CisloVariace) AS MaxCisloVariace FROM sznGVLists WHERE ListID = ?"), {aListID});
        // One past the highest stored number: with 4 the highest, this returns 5 and keeps 6 for
        // the next variation. An empty result starts at 1.
        cislo = max->IsEmpty() ? 1 : max->FieldByName(QStringLiteral("MaxCisloVariace"))->AsInteger() + 1;
    }
    Nacteno().DalsiCislo.insert(aListID, cislo + 1);
    return cislo;
}

int32_t TkoVariationsGenerator::GenerateItem(int32_t aItemID, bool aForPrint)
{
    // Read directly rather than through CachedSQLQuery, so this dataset has no field table and
    // Pole looks up its fields by name every time.
    std::unique_ptr<DataSet> chapter = DoSQLQuery(ChapterSql + QStringLiteral("WHERE sznVMItems.ID = ?"), {aItemID});
    if (chapter->IsEmpty()) {
        m_lastError = QString::fromUtf8(_STR_KapitolaNeexistuje).arg(aItemID);
        return CONST_GENERATE_Chyba;
    }
    return GenerateItem(*chapter, aForPrint);
}

int32_t TkoVariationsGenerator::GenerateItem(DataSet &aChapter, bool aForPrint)
{
    const int typ = Pole(aChapter, "Typ")->AsInteger();
    switch (typ) {
    case CONST_VMITEM_TYP_Text:
        return AppendToOutputGVItems(aChapter, aForPrint, nullptr, false);
    case CONST_VMITEM_TYP_Priklady:
        return GeneratePrikladyVariation(aChapter, aForPrint);
    case CONST_VMITEM_TYP_Test:
        return GenerateTestVariation(aChapter, aForPrint);
    }
    // The message carries the chapter's ID and the Typ that matched no case.
    m_lastError = QString::fromUtf8(_STR_KapitolaNeznamehoTypu).arg(Pole(aChapter, "ID")->AsInteger()).arg(typ);
    return CONST_GENERATE_Chyba;
}

int32_t TkoVariationsGenerator::AppendToOutputGVItems(DataSet &aChapter, bool aForPrint, const TkoSouhrn *aSouhrn,
                                                      bool aWithVysledek)
{
    auto value = [this, &aChapter](const char *aName) { return Pole(aChapter, aName)->Value(); };
    auto flag = [this, &aChapter](const char *aName) { return Pole(aChapter, aName)->AsBoolean(); };
    // Date is today at midnight. Pocet is 0 without a summary, and MaxBodu, MinBodu and
    // VysledekVariace are added only with one; VysledekVariace is stored as UTF-8 bytes.
    TkoFieldValues values = {{QStringLiteral("ForPrint"), aForPrint},
                             {QStringLiteral("ItemID"), value("ID")},
                             {QStringLiteral("Nazev"), value("ALLNazev")},
                             {QStringLiteral("Typ"), value("Typ")},
                             {QStringLiteral("VMNazev"), value("VMNazev")},
                             {QStringLiteral("VMTyp"), value("VMTyp")},
                             {QStringLiteral("VMListID"), value("VMListID")},
                             {QStringLiteral("Pocet"), aSouhrn ? aSouhrn->Pocet : 0},
                             {QStringLiteral("HasTimeLimit"), flag("TSTHasTimeLimit")},
                             {QStringLiteral("TimeLimit"), value("TSTTimeLimit")},
                             {QStringLiteral("Date"), QDateTime(QDate::currentDate(), QTime(0, 0))},
                             {QStringLiteral("Vyhodnoceno"), false}};
    if (aSouhrn) {
        values.append({QStringLiteral("MaxBodu"), aSouhrn->MaxBodu});
        values.append({QStringLiteral("MinBodu"), aSouhrn->MinBodu});
        if (aWithVysledek)
            values.append({QStringLiteral("VysledekVariace"), aSouhrn->VysledekVariace.toUtf8()});
    }
    const int32_t gvItemID = m_output->Append(QStringLiteral("sznGVItems"), values);
    // The ID is noted for TakeBack only while a run is making a variation.
    if (m_zapsano)
        m_zapsano->GVItems << gvItemID;
    return gvItemID;
}

void TkoVariationsGenerator::FinishOutputGVItems(int32_t aGVItemID, const TkoSouhrn &aSouhrn, bool aWithVysledek)
{
    TkoFieldValues values = {{QStringLiteral("Pocet"), aSouhrn.Pocet},
                             {QStringLiteral("MaxBodu"), aSouhrn.MaxBodu},
                             {QStringLiteral("MinBodu"), aSouhrn.MinBodu}};
    if (aWithVysledek)
        values.append({QStringLiteral("VysledekVariace"), aSouhrn.VysledekVariace.toUtf8()});
    m_output->Update(QStringLiteral("sznGVItems"), aGVItemID, values);
}
