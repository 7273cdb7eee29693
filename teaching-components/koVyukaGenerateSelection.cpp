#include "koVyukaGenerateInternal.h"
#include "koVyukaGenerateRes.h"

#include <koDataSet.h>

#include <QSet>

namespace {

QList<int32_t> idsOf(DataSet &aDataSet)
{
    QList<int32_t> ids;
    ids.reserve(aDataSet.RecordCount());
    Field *id = aDataSet.FieldByName(QStringLiteral("ID"));
    for (aDataSet.First(); !aDataSet.Eof(); aDataSet.Next())
        ids << id->AsInteger();
    return ids;
}

// The random part of a rule: aCount of the candidates drawn at random, leaving out what the chapter forbids,
// what its rules choose directly and what it already holds; the drawn questions join what it holds.
QList<int32_t> drawn(const QList<int32_t> &aCandidates, QSet<int32_t> &aVybrane, const QSet<int32_t> &aPrimo,
                     const QSet<int32_t> &aZakazane, int aCount)
{
    QList<int32_t> pool;
    pool.reserve(aCandidates.size());
    for (int32_t id : aCandidates)
        if (!aZakazane.contains(id) && !aPrimo.contains(id) && !aVybrane.contains(id))
            pool << id;
    const QList<int32_t> picked = koPicked(pool, koKeptPositions(int(pool.size()), aCount));
    for (int32_t id : picked)
        aVybrane.insert(id);
    return picked;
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

// The candidates of a selection line: for each kind the mask marks with "T", in kind order, the questions
// of that kind in ID order.
template <typename Pool>
QList<int32_t> seznamOtazek(const Pool &aPool, const QString &aMask)
{
    QList<int32_t> ids;
    for (int typ = 0; typ < aMask.size(); ++typ) {
        if (aMask.at(typ) != QLatin1Char('T'))
            continue;
        for (const auto &kandidat : aPool)
            if (kandidat.TypOtazky == typ)
                ids << kandidat.ID;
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
    Field *primo = aRules.FieldByName(QLatin1String(aPrimo));
    Field *zakazane = aRules.FieldByName(QLatin1String(aZakazane));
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
    return ids;
}

int32_t TkoVariationsGenerator::GeneratePrikladyVariation(DataSet &aChapter, bool aForPrint)
{
    std::unique_ptr<DataSet> rules = DoSQLQuery(
        QStringLiteral("SELECT * FROM sznVMItemPrk WHERE ItemsID = ? ORDER BY OrderNr, ID"),
        {aChapter.FieldByName(QStringLiteral("ID"))->AsInteger()});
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
    if (!aChapter.FieldByName(QStringLiteral("PRKTSTMixSeparate"))->AsBoolean())
        priklady = koShaken(priklady);
    const int32_t gvItemID = AppendToOutputGVItems(aChapter, aForPrint, int(priklady.size()));
    FinishOutputGVItems(gvItemID, SaveSelectedPriklady(gvItemID, priklady), false);
    return gvItemID;
}

int32_t TkoVariationsGenerator::GenerateTestVariation(DataSet &aChapter, bool aForPrint)
{
    std::unique_ptr<DataSet> rules = DoSQLQuery(
        QStringLiteral("SELECT * FROM sznVMItemTst WHERE ItemsID = ? ORDER BY OrderNr, ID"),
        {aChapter.FieldByName(QStringLiteral("ID"))->AsInteger()});
    QList<TkoVybranaOtazka> otazky;
    TkoVyberKapitoly vyber = ReadVyberKapitoly(*rules, "PrimoVybraneOtazky", "ZakazaneOtazky");
    {
        TkoProgressPhase phase(*this, _STR_VyberTestovychOtazek, rules->RecordCount());
        phase.StepIt();
        TkoPools pools;
        for (rules->First(); !rules->Eof(); rules->Next()) {
            otazky += SelectOtazky(*rules, pools, vyber);
            phase.StepIt();
        }
    }
    if (!aChapter.FieldByName(QStringLiteral("PRKTSTMixSeparate"))->AsBoolean())
        otazky = koShaken(otazky);
    const int32_t gvItemID = AppendToOutputGVItems(aChapter, aForPrint, int(otazky.size()));
    FinishOutputGVItems(gvItemID, SaveSelectedOtazky(gvItemID, otazky), true);
    return gvItemID;
}

QList<int32_t> TkoVariationsGenerator::SelectPriklady(DataSet &aRule, TkoVyberKapitoly &aVyber)
{
    auto field = [&aRule](const char *aName) { return aRule.FieldByName(QLatin1String(aName)); };
    const QList<int32_t> primo = koParseIDList(field("PrimoVybranePriklady")->AsString());
    QList<int32_t> priklady;
    const int count = field("AutoPocPrikladu")->AsInteger();
    if (count > 0) {
        const QList<int32_t> units = TemCelekIDs(field("TemCelekID")->AsInteger(), field("AutoUseSubTemCelky")->AsBoolean());
        std::unique_ptr<DataSet> candidates = DoSQLQuery(
            QStringLiteral("SELECT ID FROM sznPriklady WHERE ") + koSQLInCondition(QStringLiteral("TemCelekID"), int(units.size()))
                + QStringLiteral(" ORDER BY ID"),
            koParams(units));
        priklady = drawn(idsOf(*candidates), aVyber.Vybrane, aVyber.Primo, aVyber.Zakazane, count);
    }
    priklady += primoVybrane(primo, aVyber.Vybrane, aVyber.Zakazane);
    return koShaken(priklady);
}

QList<TkoVariationsGenerator::TkoVybranaOtazka> TkoVariationsGenerator::SelectOtazky(DataSet &aRule, TkoPools &aPools,
                                                                                     TkoVyberKapitoly &aVyber)
{
    auto field = [&aRule](const QString &aName) { return aRule.FieldByName(aName); };
    const QList<int32_t> primo = koParseIDList(field(QStringLiteral("PrimoVybraneOtazky"))->AsString());
    QList<int32_t> ids;
    // The units' questions (their IDs and kinds only) are read once for all rules of the chapter on the same
    // units; each of the five selection lines filters them by kind.
    const QList<TkoKandidat> *pool = nullptr;
    for (int line = 1; line <= 5; ++line) {
        const int count = field(QStringLiteral("AutoPocOt%1").arg(line))->AsInteger();
        if (count <= 0)
            continue;
        if (!pool) {
            const QList<int32_t> units =
                TemCelekIDs(field(QStringLiteral("TemCelekID"))->AsInteger(), field(QStringLiteral("AutoUseSubTemCelky"))->AsBoolean());
            const QString key = poolKey(units);
            auto known = aPools.constFind(key);
            if (known == aPools.constEnd()) {
                std::unique_ptr<DataSet> candidates = DoSQLQuery(
                    QStringLiteral("SELECT ID, TypOtazky FROM sznOtazky WHERE ")
                        + koSQLInCondition(QStringLiteral("TemCelekID"), int(units.size())) + QStringLiteral(" ORDER BY ID"),
                    koParams(units));
                QList<TkoKandidat> read;
                read.reserve(candidates->RecordCount());
                Field *id = candidates->FieldByName(QStringLiteral("ID"));
                Field *typ = candidates->FieldByName(QStringLiteral("TypOtazky"));
                for (candidates->First(); !candidates->Eof(); candidates->Next())
                    read << TkoKandidat{id->AsInteger(), typ->AsInteger()};
                known = aPools.insert(key, read);
            }
            pool = &*known;
        }
        const QString mask = field(QStringLiteral("AutoMask%1").arg(line))->AsString();
        ids += drawn(seznamOtazek(*pool, mask), aVyber.Vybrane, aVyber.Primo, aVyber.Zakazane, count);
    }
    ids += primoVybrane(primo, aVyber.Vybrane, aVyber.Zakazane);
    ids = koShaken(ids);

    auto limit = [&field](const char *aOmezit, const char *aPocet) {
        return field(QLatin1String(aOmezit))->AsBoolean() ? field(QLatin1String(aPocet))->AsInteger() : -1;
    };
    const int32_t limity[3] = {limit("OmezitOdpKlas", "PocetOdpKlas"), limit("OmezitOdpObr", "PocetOdpObr"),
                               limit("OmezitOdpPrir", "PocetOdpPrir")};
    QList<TkoVybranaOtazka> otazky;
    otazky.reserve(ids.size());
    for (int32_t id : ids)
        otazky << TkoVybranaOtazka{id, {limity[0], limity[1], limity[2]}};
    return otazky;
}
