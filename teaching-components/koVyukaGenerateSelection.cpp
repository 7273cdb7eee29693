#include "koVyukaGenerateInternal.h"
#include "koVyukaGenerateRes.h"

#include <koDataSet.h>

#include <QSet>

#include <koRandom.h>

#include <algorithm>

namespace {

// The values of an integer field of every row, read in place (no moves of the cursor).
QList<int32_t> integersOf(DataSet &aDataSet, const QString &aField)
{
    QList<int32_t> values;
    const int rows = aDataSet.RecordCount();
    values.reserve(rows);
    const int field = aDataSet.FieldByName(aField)->Index();
    for (int row = 0; row < rows; ++row)
        values << aDataSet.RawValueAt(row, field).toInt();
    return values;
}

QList<int32_t> idsOf(DataSet &aDataSet)
{
    return integersOf(aDataSet, QStringLiteral("ID"));
}

// The candidates of one selection line as one list without copying them: lists one after another.
class TkoSeznam
{
public:
    void Add(const QList<int32_t> *aPart)
    {
        if (aPart && !aPart->isEmpty()) {
            m_parts << aPart;
            m_size += aPart->size();
        }
    }
    qsizetype Size() const { return m_size; }
    int32_t At(qsizetype aIndex) const
    {
        for (const QList<int32_t> *part : m_parts) {
            if (aIndex < part->size())
                return part->at(aIndex);
            aIndex -= part->size();
        }
        return 0;
    }

private:
    QList<const QList<int32_t> *> m_parts;
    qsizetype m_size = 0;
};

// The random part of a rule: aCount of the candidates drawn at random, leaving out what the chapter forbids,
// what its rules choose directly and what it already holds; the drawn questions join what it holds, and come
// back in the order of the candidates. Every allowed subset of aCount is equally likely: the candidates are
// visited in the order of a random permutation (a Fisher-Yates shuffle that keeps only the places it moved)
// and the first aCount allowed ones are taken, so a draw costs in proportion to what it visits, not to the
// size of a large bank.
QList<int32_t> drawn(const TkoSeznam &aCandidates, QSet<int32_t> &aVybrane, const QSet<int32_t> &aPrimo,
                     const QSet<int32_t> &aZakazane, int aCount)
{
    const qsizetype n = aCandidates.Size();
    QList<qsizetype> picked;
    if (aCount <= 0 || n == 0)
        return {};
    picked.reserve(std::min<qsizetype>(aCount, n));
    QHash<qsizetype, qsizetype> moved; // place -> the candidate the shuffle put there (the place's own when absent)
    for (qsizetype i = 0; i < n && picked.size() < aCount; ++i) {
        const qsizetype j = koRandom(int32_t(i), int32_t(n));
        const qsizetype atJ = moved.value(j, j);
        if (j != i)
            moved.insert(j, moved.value(i, i));
        const int32_t id = aCandidates.At(atJ);
        if (aZakazane.contains(id) || aPrimo.contains(id) || aVybrane.contains(id))
            continue;
        picked << atJ;
    }
    std::sort(picked.begin(), picked.end());
    QList<int32_t> ids;
    ids.reserve(picked.size());
    for (qsizetype position : picked) {
        const int32_t id = aCandidates.At(position);
        aVybrane.insert(id);
        ids << id;
    }
    return ids;
}

// The direct choices of a rule that the chapter does not forbid and does not hold yet, each once.
QList<int32_t> primoVybrane(const QList<int32_t> &aPrimo, QSet<int32_t> &aVybrane, const QSet<int32_t> &aZakazane)
{
    QList<int32_t> ids;
    for (int32_t id : aPrimo) {
        if (aZakazane.contains(id) || aVybrane.contains(id))
            continue;
        aVybrane.insert(id);
        ids << id;
    }
    return ids;
}

QString poolKey(const QList<int32_t> &aUnits)
{
    QString key;
    for (int32_t unit : aUnits)
        key += QString::number(unit) + QLatin1Char(';');
    return key;
}

} // namespace

TkoVariationsGenerator::TkoVyberKapitoly TkoVariationsGenerator::ReadVyberKapitoly(DataSet &aRules, const char *aPrimo,
                                                                                 const char *aZakazane)
{
    TkoVyberKapitoly vyber;
    Field *primo = Pole(aRules, aPrimo);
    Field *zakazane = Pole(aRules, aZakazane);
    for (aRules.First(); !aRules.Eof(); aRules.Next()) {
        for (int32_t id : koParseIDList(zakazane->AsString()))
            vyber.Zakazane.insert(id);
        for (int32_t id : koParseIDList(primo->AsString()))
            vyber.Primo.insert(id);
    }
    for (int32_t id : vyber.Zakazane)
        vyber.Primo.remove(id);
    return vyber;
}

QList<int32_t> TkoVariationsGenerator::TemCelekIDs(int32_t aTemCelekID, bool aWithDescendants)
{
    QList<int32_t> ids{aTemCelekID};
    if (!aWithDescendants)
        return ids;
    if (const auto known = Nacteno().Celky.constFind(aTemCelekID); known != Nacteno().Celky.constEnd())
        return *known;
    // Level by level; a unit met twice (a damaged tree with a cycle) is taken once, so this always ends.
    QSet<int32_t> known{aTemCelekID};
    QList<int32_t> level = ids;
    while (!level.isEmpty()) {
        std::unique_ptr<DataSet> children = DoSQLQuery(
            QStringLiteral("SELECT ID FROM sznTemCelky WHERE ") + koSQLInCondition(QStringLiteral("ParentID"), int(level.size()))
                + QStringLiteral(" ORDER BY ID"),
            koParams(level));
        level.clear();
        for (int32_t id : idsOf(*children)) {
            if (known.contains(id))
                continue;
            known.insert(id);
            ids << id;
            level << id;
        }
    }
    Nacteno().Celky.insert(aTemCelekID, ids);
    return ids;
}

int32_t TkoVariationsGenerator::GeneratePrikladyVariation(DataSet &aChapter, bool aForPrint)
{
    DataSet *rules = &CachedSQLQuery(QStringLiteral("SELECT * FROM sznVMItemPrk WHERE ItemsID = ? ORDER BY OrderNr, ID"),
                                     {Pole(aChapter, "ID")->AsInteger()});
    QList<int32_t> priklady;
    TkoVyberKapitoly vyber = ReadVyberKapitoly(*rules, "PrimoVybranePriklady", "ZakazanePriklady");
    {
        TkoProgressPhase phase(*this, _STR_VyberOtevrenychOtazek, rules->RecordCount());
        phase.StepIt();
        for (rules->First(); !rules->Eof(); rules->Next()) {
            priklady += SelectPriklady(*rules, vyber);
            phase.StepIt();
        }
    }
    if (!Pole(aChapter, "PRKTSTMixSeparate")->AsBoolean())
        priklady = koShaken(priklady);
    return SaveSelectedPriklady(aChapter, aForPrint, priklady);
}

int32_t TkoVariationsGenerator::GenerateTestVariation(DataSet &aChapter, bool aForPrint)
{
    DataSet *rules = &CachedSQLQuery(QStringLiteral("SELECT * FROM sznVMItemTst WHERE ItemsID = ? ORDER BY OrderNr, ID"),
                                     {Pole(aChapter, "ID")->AsInteger()});
    QList<TkoVybranaOtazka> otazky;
    TkoVyberKapitoly vyber = ReadVyberKapitoly(*rules, "PrimoVybraneOtazky", "ZakazaneOtazky");
    {
        TkoProgressPhase phase(*this, _STR_VyberTestovychOtazek, rules->RecordCount());
        phase.StepIt();
        for (rules->First(); !rules->Eof(); rules->Next()) {
            otazky += SelectOtazky(*rules, vyber);
            phase.StepIt();
        }
    }
    if (!Pole(aChapter, "PRKTSTMixSeparate")->AsBoolean())
        otazky = koShaken(otazky);
    return SaveSelectedOtazky(aChapter, aForPrint, otazky);
}

QList<int32_t> TkoVariationsGenerator::SelectPriklady(DataSet &aRule, TkoVyberKapitoly &aVyber)
{
    auto field = [this, &aRule](const char *aName) { return Pole(aRule, aName); };
    const QList<int32_t> primo = koParseIDList(field("PrimoVybranePriklady")->AsString());
    QList<int32_t> priklady;
    const int count = field("AutoPocPrikladu")->AsInteger();
    if (count > 0) {
        const QList<int32_t> units = TemCelekIDs(field("TemCelekID")->AsInteger(), field("AutoUseSubTemCelky")->AsBoolean());
        const QString key = poolKey(units);
        auto known = Nacteno().Priklady.constFind(key);
        if (known == Nacteno().Priklady.constEnd()) {
            std::unique_ptr<DataSet> candidates = DoSQLQuery(
                QStringLiteral("SELECT ID FROM sznPriklady WHERE ") + koSQLInCondition(QStringLiteral("TemCelekID"), int(units.size()))
                    + QStringLiteral(" ORDER BY ID"),
                koParams(units));
            known = Nacteno().Priklady.insert(key, idsOf(*candidates));
        }
        const QList<int32_t> &ids = *known;
        TkoSeznam seznam;
        seznam.Add(&ids);
        priklady = drawn(seznam, aVyber.Vybrane, aVyber.Primo, aVyber.Zakazane, count);
    }
    priklady += primoVybrane(primo, aVyber.Vybrane, aVyber.Zakazane);
    return koShaken(priklady);
}

QList<TkoVariationsGenerator::TkoVybranaOtazka> TkoVariationsGenerator::SelectOtazky(DataSet &aRule, TkoVyberKapitoly &aVyber)
{
    TkoPools &pools = Nacteno().Pools;
    auto field = [this, &aRule](const char *aName) { return Pole(aRule, aName); };
    static const char *const pocty[5] = {"AutoPocOt1", "AutoPocOt2", "AutoPocOt3", "AutoPocOt4", "AutoPocOt5"};
    static const char *const masky[5] = {"AutoMask1", "AutoMask2", "AutoMask3", "AutoMask4", "AutoMask5"};
    const QList<int32_t> primo = koParseIDList(field("PrimoVybraneOtazky")->AsString());
    QList<int32_t> ids;
    // The units' questions (their IDs and kinds only) are read once for all rules of the call on the same units
    // and sorted by kind once; each of the five selection lines takes the kinds its mask marks.
    const TkoKandidati *pool = nullptr;
    for (int line = 1; line <= 5; ++line) {
        const int count = field(pocty[line - 1])->AsInteger();
        if (count <= 0)
            continue;
        if (!pool) {
            const QList<int32_t> units =
                TemCelekIDs(field("TemCelekID")->AsInteger(), field("AutoUseSubTemCelky")->AsBoolean());
            const QString key = poolKey(units);
            auto known = pools.constFind(key);
            if (known == pools.constEnd()) {
                std::unique_ptr<DataSet> candidates = DoSQLQuery(
                    QStringLiteral("SELECT ID, TypOtazky FROM sznOtazky WHERE ")
                        + koSQLInCondition(QStringLiteral("TemCelekID"), int(units.size())) + QStringLiteral(" ORDER BY ID"),
                    koParams(units));
                const QList<int32_t> ids = idsOf(*candidates);
                const QList<int32_t> typy = integersOf(*candidates, QStringLiteral("TypOtazky"));
                TkoKandidati read;
                for (qsizetype i = 0; i < ids.size(); ++i)
                    read.PodleTypu[typy[i]] << ids[i];
                known = pools.insert(key, read);
            }
            pool = &*known;
        }
        // The candidates of the line: for each kind the mask marks with "T", in kind order, the questions of
        // that kind in ID order.
        const QString mask = field(masky[line - 1])->AsString();
        TkoSeznam seznam;
        for (int typ = 0; typ < mask.size(); ++typ)
            if (mask.at(typ) == QLatin1Char('T')) {
                const auto kind = pool->PodleTypu.constFind(typ);
                if (kind != pool->PodleTypu.constEnd())
                    seznam.Add(&*kind);
            }
        ids += drawn(seznam, aVyber.Vybrane, aVyber.Primo, aVyber.Zakazane, count);
    }
    ids += primoVybrane(primo, aVyber.Vybrane, aVyber.Zakazane);
    ids = koShaken(ids);

    auto limit = [&field](const char *aOmezit, const char *aPocet) {
        return field(aOmezit)->AsBoolean() ? field(aPocet)->AsInteger() : -1;
    };
    const int32_t limity[3] = {limit("OmezitOdpKlas", "PocetOdpKlas"), limit("OmezitOdpObr", "PocetOdpObr"),
                               limit("OmezitOdpPrir", "PocetOdpPrir")};
    QList<TkoVybranaOtazka> otazky;
    otazky.reserve(ids.size());
    for (int32_t id : ids)
        otazky << TkoVybranaOtazka{id, {limity[0], limity[1], limity[2]}};
    return otazky;
}
