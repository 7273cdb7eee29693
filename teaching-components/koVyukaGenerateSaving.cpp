#include "koVyukaGenerateInternal.h"
#include "koVyukaGenerateRes.h"

#include "koVyukaAnswerKey.h"
#include "koVyukaCompConst.h"

#include <koDataSet.h>

#include <QSet>

#include <numeric>

namespace {

QList<int32_t> distinct(const QList<int32_t> &aIDs)
{
    QList<int32_t> ids;
    QSet<int32_t> seen;
    for (int32_t id : aIDs)
        if (!seen.contains(id)) {
            seen.insert(id);
            ids << id;
        }
    return ids;
}

// A memo value as written: a missing one as empty text.
QVariant memo(const QVariant &aValue)
{
    return aValue.isValid() ? aValue : QVariant(QByteArray(""));
}

QString memoText(const QVariant &aValue)
{
    return aValue.typeId() == QMetaType::QByteArray ? QString::fromUtf8(aValue.toByteArray()) : aValue.toString();
}

// The answer limit of a question kind from its rule's limits (choice, picture choice, matching); ordering
// and fill-in are never limited.
int limitOf(int aTyp, const int32_t (&aLimity)[3])
{
    switch (aTyp) {
    case otKlas: return aLimity[0];
    case otObr: return aLimity[1];
    case otPrir: return aLimity[2];
    }
    return -1;
}

// A text as written: a missing one as empty text.
QString text(const QString &aText)
{
    return aText.isNull() ? QStringLiteral("") : aText;
}

} // namespace

// The sznGVOdp rows of one question (without GVZadID) and its key.
struct TkoVariationsGenerator::TkoRadkyOtazky
{
    QList<TkoFieldValues> Radky;
    QString Klic;
};

TkoVariationsGenerator::TkoSouhrn TkoVariationsGenerator::SaveSelectedPriklady(int32_t aGVItemID, const QList<int32_t> &aIDs)
{
    TkoSouhrn souhrn;
    if (aIDs.isEmpty())
        return souhrn;
    const QList<int32_t> ids = distinct(aIDs);
    std::unique_ptr<DataSet> priklady = DoSQLQuery(
        QStringLiteral("SELECT sznPriklady.*, sznTemCelky.BodyPriklad FROM sznPriklady "
                       "LEFT OUTER JOIN sznTemCelky ON (sznPriklady.TemCelekID = sznTemCelky.ID) WHERE ")
            + koSQLInCondition(QStringLiteral("sznPriklady.ID"), int(ids.size())),
        koParams(ids));
    const QHash<int32_t, int> rows = koRowsByID(*priklady);
    auto value = [&priklady](const char *aName) { return priklady->FieldByName(QLatin1String(aName))->Value(); };
    for (int32_t id : aIDs) {
        // A question deleted since the rule was made is left out; the others keep consecutive numbers.
        const auto row = rows.constFind(id);
        if (row == rows.constEnd())
            continue;
        priklady->SetRecNo(*row);
        const int body = priklady->FieldByName(QStringLiteral("BodyPriklad"))->AsInteger();
        // One statement per open question, which the engine applies whole or not at all: no savepoint needed.
        try {
            m_output->Append(QStringLiteral("sznGVZad"),
                             {{QStringLiteral("Oznaceni"), QString::number(souhrn.Pocet + 1)},
                              {QStringLiteral("GVItemID"), aGVItemID},
                              {QStringLiteral("Zadani"), memo(value("Zadani"))},
                              {QStringLiteral("Typ"), CONST_GVZAD_TYP_Priklad},
                              {QStringLiteral("OriginalID"), id},
                              {QStringLiteral("Navod"), memo(value("Navod"))},
                              {QStringLiteral("Reseni"), memo(value("Reseni"))},
                              {QStringLiteral("Vysledek"), memo(value("Vysledek"))},
                              {QStringLiteral("BodyPriklad"), body},
                              {QStringLiteral("ZadanaOdpoved"), QStringLiteral("")},
                              {QStringLiteral("Zobrazeno"), false},
                              {QStringLiteral("DosazenoBodu"), 0}});
        } catch (const std::exception &e) {
            koLogGenerateFailure(_STR_OtazkaVynechana, id, e);
            continue;
        }
        ++souhrn.Pocet;
        souhrn.MaxBodu += body;
    }
    return souhrn;
}

TkoVariationsGenerator::TkoSouhrn TkoVariationsGenerator::SaveSelectedOtazky(int32_t aGVItemID,
                                                                            const QList<TkoVybranaOtazka> &aOtazky)
{
    TkoProgressPhase phase(*this, _STR_UkladaSeVariace, int(aOtazky.size()) + 3);
    TkoSouhrn souhrn;
    QList<int32_t> ids;
    for (const TkoVybranaOtazka &vyber : aOtazky)
        ids << vyber.ID;
    ids = distinct(ids);
    if (ids.isEmpty()) {
        for (int step = 0; step < 3; ++step)
            phase.StepIt();
        return souhrn;
    }

    std::unique_ptr<DataSet> otazky = DoSQLQuery(
        QStringLiteral("SELECT sznOtazky.*, sznTemCelky.BodovaniOtazek, sznTemCelky.BodyOdpChyba, "
                       "sznTemCelky.BodyOdpSpravne FROM sznOtazky "
                       "LEFT OUTER JOIN sznTemCelky ON (sznOtazky.TemCelekID = sznTemCelky.ID) WHERE ")
            + koSQLInCondition(QStringLiteral("sznOtazky.ID"), int(ids.size())),
        koParams(ids));
    const QHash<int32_t, int> rows = koRowsByID(*otazky);
    const QHash<int32_t, QList<TkoOdpoved>> odpovedi = LoadOdpovedi(*otazky);
    phase.StepIt();

    for (const TkoVybranaOtazka &vyber : aOtazky) {
        // A question deleted since the rule was made is left out without touching any other row.
        const auto row = rows.constFind(vyber.ID);
        if (row != rows.constEnd()) {
            otazky->SetRecNo(*row);
            try {
                SaveOtazka(aGVItemID, *otazky, vyber, odpovedi.value(vyber.ID), souhrn);
            } catch (const std::exception &e) {
                koLogGenerateFailure(_STR_OtazkaVynechana, vyber.ID, e);
            }
        }
        phase.StepIt();
    }
    phase.StepIt();
    phase.StepIt();
    return souhrn;
}

QHash<int32_t, QList<TkoVariationsGenerator::TkoOdpoved>> TkoVariationsGenerator::LoadOdpovedi(DataSet &aOtazky)
{
    // One query per kind for all drawn questions of that kind, instead of one per question.
    QList<int32_t> byTyp[5];
    Field *id = aOtazky.FieldByName(QStringLiteral("ID"));
    Field *typOtazky = aOtazky.FieldByName(QStringLiteral("TypOtazky"));
    for (aOtazky.First(); !aOtazky.Eof(); aOtazky.Next())
        if (koIsTypOtazky(typOtazky->AsInteger()))
            byTyp[typOtazky->AsInteger()] << id->AsInteger();

    QHash<int32_t, QList<TkoOdpoved>> odpovedi;
    for (int typ = 0; typ < 5; ++typ) {
        if (byTyp[typ].isEmpty())
            continue;
        std::unique_ptr<DataSet> answers = DoSQLQuery(
            QStringLiteral("SELECT * FROM ") + koOdpovediTableName(typ) + QStringLiteral(" WHERE ")
                + koSQLInCondition(QStringLiteral("OtazkaID"), int(byTyp[typ].size()))
                + QStringLiteral(" ORDER BY OtazkaID, ID"),
            koParams(byTyp[typ]));
        Field *otazkaID = answers->FieldByName(QStringLiteral("OtazkaID"));
        Field *data = answers->FieldByName(typ == otObr ? QStringLiteral("Obrazek")
                                           : typ == otPrir ? QStringLiteral("Left")
                                                           : QStringLiteral("Odpoved"));
        Field *right = typ == otPrir ? answers->FieldByName(QStringLiteral("Right")) : nullptr;
        Field *spravna = typ == otKlas || typ == otObr ? answers->FieldByName(QStringLiteral("Spravna")) : nullptr;
        for (answers->First(); !answers->Eof(); answers->Next()) {
            TkoOdpoved odpoved;
            odpoved.Data = data->Value();
            if (right)
                odpoved.Right = right->Value();
            if (spravna)
                odpoved.Spravna = spravna->AsBoolean();
            odpovedi[otazkaID->AsInteger()] << odpoved;
        }
    }
    return odpovedi;
}

void TkoVariationsGenerator::SaveOtazka(int32_t aGVItemID, DataSet &aOtazka, const TkoVybranaOtazka &aVyber,
                                        const QList<TkoOdpoved> &aOdpovedi, TkoSouhrn &aSouhrn)
{
    const int typ = aOtazka.FieldByName(QStringLiteral("TypOtazky"))->AsInteger();
    const int bodovani = aOtazka.FieldByName(QStringLiteral("BodovaniOtazek"))->AsInteger();
    const int spravne = aOtazka.FieldByName(QStringLiteral("BodyOdpSpravne"))->AsInteger();
    const int chyba = aOtazka.FieldByName(QStringLiteral("BodyOdpChyba"))->AsInteger();

    // The answers shown and their order: limited at random (correct ones are not protected), then shaken.
    QList<int> order(aOdpovedi.size());
    std::iota(order.begin(), order.end(), 0);
    const int limit = limitOf(typ, aVyber.Limity);
    if (limit >= 0)
        order = koPicked(order, koKeptPositions(int(order.size()), limit));
    order = koShaken(order);
    const TkoRadkyOtazky radky = RadkyOtazky(typ, aOdpovedi, order);
    // The answer could never equal a key cut to the field, and a dropped key would score every answer as
    // wrong, so a question whose key does not fit is left out like any question that cannot be saved.
    if (radky.Klic.size() > CONST_GVZAD_SpravnaOdpovedSize)
        throw TkoVariationsGeneratorException(QString::fromUtf8(_STR_KlicPrilisDlouhy)
                                                  .arg(aVyber.ID)
                                                  .arg(radky.Klic.size())
                                                  .arg(CONST_GVZAD_SpravnaOdpovedSize));

    const int cislo = aSouhrn.Pocet + 1;
    TkoGenerateTransaction savepoint;
    const int32_t gvZadID = m_output->Append(
        QStringLiteral("sznGVZad"),
        {{QStringLiteral("Oznaceni"), QString::number(cislo)},
         {QStringLiteral("GVItemID"), aGVItemID},
         {QStringLiteral("Zadani"), memo(aOtazka.FieldByName(QStringLiteral("Zadani"))->Value())},
         {QStringLiteral("Typ"), typ},
         {QStringLiteral("OriginalID"), aVyber.ID},
         {QStringLiteral("Navod"), QByteArray("")},
         {QStringLiteral("Reseni"), QByteArray("")},
         {QStringLiteral("Vysledek"), QByteArray("")},
         {QStringLiteral("BodyPriklad"), 0},
         {QStringLiteral("BodovaniOtazek"), bodovani},
         {QStringLiteral("BodyOdpChyba"), chyba},
         {QStringLiteral("BodyOdpSpravne"), spravne},
         {QStringLiteral("Zobrazeno"), false},
         {QStringLiteral("SpravnaOdpoved"), text(radky.Klic)},
         {QStringLiteral("DosazenoBodu"), 0},
         {QStringLiteral("ZadanaOdpoved"), QStringLiteral("")}});
    for (TkoFieldValues values : radky.Radky) {
        values.prepend({QStringLiteral("GVZadID"), gvZadID});
        m_output->Append(QStringLiteral("sznGVOdp"), values);
    }
    savepoint.Commit();

    const int n = int(order.size());
    const bool zaOtazku = bodovani == CONST_BO_BodyZaOtazku || typ == otSer || typ == otDopl;
    aSouhrn.Pocet = cislo;
    aSouhrn.VysledekVariace += koVysledekVariaceCast(cislo, radky.Klic);
    aSouhrn.MaxBodu += zaOtazku ? spravne : spravne * n;
    aSouhrn.MinBodu += zaOtazku ? chyba : chyba * n;
}

TkoVariationsGenerator::TkoRadkyOtazky TkoVariationsGenerator::RadkyOtazky(int aTyp, const QList<TkoOdpoved> &aOdpovedi,
                                                                          const QList<int> &aOrder)
{
    const int n = int(aOrder.size());
    // Matching: row i shows the right side of the pair shown in row prirazeni[i]; the partner of row i is
    // therefore shown in the row j with prirazeni[j] = i.
    const QList<int> prirazeni = aTyp == otPrir ? koShakenPositions(n) : QList<int>();
    QList<int> partner(n);
    for (int j = 0; j < int(prirazeni.size()); ++j)
        partner[prirazeni[j]] = j;

    TkoRadkyOtazky radky;
    QList<TkoKeyRow> keyRows;
    for (int i = 0; i < n; ++i) {
        const TkoOdpoved &odpoved = aOdpovedi.at(aOrder[i]);
        TkoKeyRow key;
        QVariant odp1 = QByteArray("");
        QVariant odp2 = QByteArray("");
        QString oznaceni2;
        TkoFieldValues extra;
        switch (aTyp) {
        case otKlas:
        case otObr:
            key.Oznaceni1 = koOznaceniPismeno(i);
            key.Spravne = odpoved.Spravna;
            if (aTyp == otKlas)
                odp1 = memo(odpoved.Data);
            else
                extra.append({QStringLiteral("Obrazek"), odpoved.Data});
            break;
        case otPrir:
            key.Oznaceni1 = koOznaceniCislo(i);
            key.PrirOdpSpr = koOznaceniPismeno(partner[i]);
            odp1 = memo(odpoved.Data);
            odp2 = memo(aOdpovedi.at(aOrder[prirazeni[i]]).Right);
            oznaceni2 = koOznaceniPismeno(i);
            break;
        case otSer:
            key.Oznaceni1 = koOznaceniCislo(i);
            key.SpravnePoradi = aOrder[i];
            odp1 = memo(odpoved.Data);
            extra.append({QStringLiteral("SerOdp"), i});
            break;
        case otDopl:
            key.Odp1 = memoText(odpoved.Data);
            odp1 = memo(odpoved.Data);
            break;
        }
        keyRows << key;
        TkoFieldValues values = {{QStringLiteral("Oznaceni1"), text(key.Oznaceni1)},
                                 {QStringLiteral("Oznaceni2"), text(oznaceni2)},
                                 {QStringLiteral("PrirOdp"), QStringLiteral("")},
                                 {QStringLiteral("PrirOdpSpr"), text(key.PrirOdpSpr)},
                                 {QStringLiteral("DoplOdp"), QStringLiteral("")},
                                 {QStringLiteral("Odp1"), odp1},
                                 {QStringLiteral("Odp2"), odp2},
                                 {QStringLiteral("Spravne"), key.Spravne},
                                 {QStringLiteral("Volba"), false}};
        values += extra;
        radky.Radky << values;
    }
    radky.Klic = koSpravnaOdpoved(aTyp, keyRows);
    return radky;
}
