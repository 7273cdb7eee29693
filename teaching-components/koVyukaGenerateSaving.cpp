#include "koVyukaGenerateInternal.h"
#include "koVyukaGenerateRes.h"

#include "koVyukaAnswerKey.h"
#include "koVyukaCompConst.h"
#include "koVyukaScoring.h"

#include <koDataSet.h>

#include <QSet>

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

// The designations of the first rows of a question ("A", "B", ... and "1", "2", ...) as aMake makes them, made
// once for each kind: every question shows a few rows, and a shared text costs no allocation per row.
constexpr int KnownOznaceni = 64;

QList<QString> prvniOznaceni(QString (*aMake)(int))
{
    QList<QString> made;
    made.reserve(KnownOznaceni);
    for (int i = 0; i < KnownOznaceni; ++i)
        made << aMake(i);
    return made;
}

QString pismeno(int aIndex)
{
    static const QList<QString> known = prvniOznaceni(koOznaceniPismeno);
    return aIndex >= 0 && aIndex < KnownOznaceni ? known.at(aIndex) : koOznaceniPismeno(aIndex);
}

QString cislo(int aIndex)
{
    static const QList<QString> known = prvniOznaceni(koOznaceniCislo);
    return aIndex >= 0 && aIndex < KnownOznaceni ? known.at(aIndex) : koOznaceniCislo(aIndex);
}

} // namespace

// The sznGVOdp rows of one question (GVZadID first, filled in when it is written) and its key.
struct TkoVariationsGenerator::TkoRadkyOtazky
{
    QList<TkoFieldValues> Radky;
    QString Klic;
};

// A drawn test question made ready to be written: its sznGVZad values (the number and the chapter first, filled
// in when it is written), its answer rows and what it adds to the chapter's points.
struct TkoVariationsGenerator::TkoPripravenaOtazka
{
    int32_t ID = 0;
    TkoFieldValues Zadani;
    TkoRadkyOtazky Radky;
    int MaxBodu = 0;
    int MinBodu = 0;
};

// What a question adds to the chapter as its question number aCislo.
void TkoVariationsGenerator::Pricti(TkoSouhrn &aSouhrn, const TkoPripravenaOtazka &aOtazka, int aCislo)
{
    aSouhrn.Pocet = aCislo;
    aSouhrn.VysledekVariace += koVysledekVariaceCast(aCislo, aOtazka.Radky.Klic);
    aSouhrn.MaxBodu += aOtazka.MaxBodu;
    aSouhrn.MinBodu += aOtazka.MinBodu;
}

// The sznGVZad row of a question numbered aCislo in the chapter aGVItemID: the question's own values with the
// number and the chapter filled in (the row is shared with the question, not copied).
TkoFieldValues TkoVariationsGenerator::ZadaniRow(int32_t aGVItemID, TkoPripravenaOtazka &aOtazka, int aCislo)
{
    aOtazka.Zadani[0].Value = QString::number(aCislo);
    aOtazka.Zadani[1].Value = aGVItemID;
    return aOtazka.Zadani;
}

// The answer rows of a question with its sznGVZad.ID filled in (the rows are shared with the question).
void TkoVariationsGenerator::AddOdpovedi(QList<TkoFieldValues> &aRows, int32_t aGVZadID, TkoPripravenaOtazka &aOtazka)
{
    for (TkoFieldValues &radek : aOtazka.Radky.Radky) {
        radek[0].Value = aGVZadID;
        aRows << radek;
    }
}


int32_t TkoVariationsGenerator::SaveSelectedPriklady(DataSet &aChapter, bool aForPrint, const QList<int32_t> &aIDs)
{
    TkoSouhrn souhrn;
    QList<TkoFieldValues> radky;
    QList<int> body;
    if (!aIDs.isEmpty()) {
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
            body << priklady->FieldByName(QStringLiteral("BodyPriklad"))->AsInteger();
            radky << TkoFieldValues{{QStringLiteral("Oznaceni"), QString::number(radky.size() + 1)},
                                    {QStringLiteral("Zadani"), memo(value("Zadani"))},
                                    {QStringLiteral("Typ"), CONST_GVZAD_TYP_Priklad},
                                    {QStringLiteral("OriginalID"), id},
                                    {QStringLiteral("Navod"), memo(value("Navod"))},
                                    {QStringLiteral("Reseni"), memo(value("Reseni"))},
                                    {QStringLiteral("Vysledek"), memo(value("Vysledek"))},
                                    {QStringLiteral("BodyPriklad"), body.last()},
                                    {QStringLiteral("ZadanaOdpoved"), QStringLiteral("")},
                                    {QStringLiteral("Zobrazeno"), false},
                                    {QStringLiteral("DosazenoBodu"), 0}};
            souhrn.Pocet = int(radky.size());
            souhrn.MaxBodu += body.last();
        }
    }
    const int32_t gvItemID = AppendToOutputGVItems(aChapter, aForPrint, &souhrn, false);
    if (radky.isEmpty())
        return gvItemID;
    for (TkoFieldValues &values : radky)
        values.insert(1, {QStringLiteral("GVItemID"), gvItemID});
    // All questions in one statement, which the engine applies whole or not at all. Should it fail, each is
    // written on its own and one that fails is left out, the others numbered on.
    try {
        m_output->AppendRows(QStringLiteral("sznGVZad"), radky);
        return gvItemID;
    } catch (const koDBConnectionLost &) {
        throw;
    } catch (const std::exception &e) {
        koLogGenerateFailure(_STR_OtazkyPoJedne, gvItemID, e);
    }
    souhrn = {};
    for (qsizetype i = 0; i < radky.size(); ++i) {
        TkoFieldValues values = radky[i];
        values[0].Value = QString::number(souhrn.Pocet + 1);
        try {
            m_output->Append(QStringLiteral("sznGVZad"), values);
        } catch (const std::exception &e) {
            koLogGenerateFailure(_STR_OtazkaVynechana, values[4].Value.toInt(), e);
            continue;
        }
        ++souhrn.Pocet;
        souhrn.MaxBodu += body[i];
    }
    FinishOutputGVItems(gvItemID, souhrn, false);
    return gvItemID;
}

int32_t TkoVariationsGenerator::SaveSelectedOtazky(DataSet &aChapter, bool aForPrint, const QList<TkoVybranaOtazka> &aOtazky)
{
    TkoProgressPhase phase(*this, _STR_UkladaSeVariace, int(aOtazky.size()) + 3);
    QList<int32_t> ids;
    for (const TkoVybranaOtazka &vyber : aOtazky)
        ids << vyber.ID;
    ids = distinct(ids);

    // Every question made ready first; one that cannot be (deleted since the rule was made, a key that does not
    // fit) is left out without touching any row.
    QList<TkoPripravenaOtazka> pripravene;
    pripravene.reserve(aOtazky.size());
    if (ids.isEmpty()) {
        phase.StepIt();
    } else {
        NactiOtazky(ids);
        const QHash<int32_t, TkoOtazkaBanky> &banka = Nacteno().Otazky;
        phase.StepIt();
        for (const TkoVybranaOtazka &vyber : aOtazky) {
            const auto otazka = banka.constFind(vyber.ID);
            if (otazka != banka.constEnd()) {
                try {
                    pripravene << PripravOtazku(*otazka, vyber);
                } catch (const std::exception &e) {
                    koLogGenerateFailure(_STR_OtazkaVynechana, vyber.ID, e);
                }
            }
            phase.StepIt();
        }
    }

    TkoSouhrn souhrn;
    for (qsizetype i = 0; i < pripravene.size(); ++i)
        Pricti(souhrn, pripravene[i], int(i) + 1);
    const int32_t gvItemID = AppendToOutputGVItems(aChapter, aForPrint, &souhrn, true);
    phase.StepIt();
    if (!WriteOtazky(gvItemID, pripravene)) {
        // Each question on its own, in a savepoint of its own: one that cannot be written is left out and the
        // others are numbered on.
        souhrn = {};
        for (TkoPripravenaOtazka &otazka : pripravene) {
            try {
                WriteOtazka(gvItemID, otazka, souhrn);
            } catch (const std::exception &e) {
                koLogGenerateFailure(_STR_OtazkaVynechana, otazka.ID, e);
            }
        }
        FinishOutputGVItems(gvItemID, souhrn, true);
    }
    phase.StepIt();
    return gvItemID;
}

// The questions of the chapter and their answers, two statements; false (nothing written) when they could not
// be written so. What the first wrote is taken back when the second fails, by the chapter's new ID, which no
// other row refers to: cheaper than a savepoint around the two, which costs two round trips to a server and a
// copy of every page they change on the embedded database.
bool TkoVariationsGenerator::WriteOtazky(int32_t aGVItemID, QList<TkoPripravenaOtazka> &aOtazky)
{
    if (aOtazky.isEmpty())
        return true;
    QList<int32_t> gvZadIDs;
    try {
        QList<TkoFieldValues> zadani;
        zadani.reserve(aOtazky.size());
        for (qsizetype i = 0; i < aOtazky.size(); ++i)
            zadani << ZadaniRow(aGVItemID, aOtazky[i], int(i) + 1);
        gvZadIDs = m_output->AppendRows(QStringLiteral("sznGVZad"), zadani, QStringLiteral("Oznaceni"));
        if (m_zapsano)
            m_zapsano->GVZad += gvZadIDs;
        QList<TkoFieldValues> odpovedi;
        qsizetype pocet = 0;
        for (const TkoPripravenaOtazka &otazka : aOtazky)
            pocet += otazka.Radky.Radky.size();
        odpovedi.reserve(pocet);
        for (qsizetype i = 0; i < aOtazky.size(); ++i)
            AddOdpovedi(odpovedi, gvZadIDs.value(i), aOtazky[i]);
        m_output->AppendRows(QStringLiteral("sznGVOdp"), odpovedi);
        return true;
    } catch (const koDBConnectionLost &) {
        throw;
    } catch (const std::exception &e) {
        koLogGenerateFailure(_STR_OtazkyPoJedne, aGVItemID, e);
    }
    // Either statement may have written part of its rows (a long list goes in several statements). A failure
    // here fails the chapter: its variation is then taken back whole by its caller.
    if (!gvZadIDs.isEmpty())
        m_output->DeleteRows(QStringLiteral("sznGVOdp"), QStringLiteral("GVZadID"), gvZadIDs);
    m_output->DeleteRows(QStringLiteral("sznGVZad"), QStringLiteral("GVItemID"), {aGVItemID});
    return false;
}

void TkoVariationsGenerator::WriteOtazka(int32_t aGVItemID, TkoPripravenaOtazka &aOtazka, TkoSouhrn &aSouhrn)
{
    const int cislo = aSouhrn.Pocet + 1;
    TkoGenerateTransaction savepoint;
    const int32_t gvZadID = m_output->Append(QStringLiteral("sznGVZad"), ZadaniRow(aGVItemID, aOtazka, cislo));
    if (m_zapsano)
        m_zapsano->GVZad << gvZadID;
    QList<TkoFieldValues> odpovedi;
    AddOdpovedi(odpovedi, gvZadID, aOtazka);
    for (const TkoFieldValues &values : odpovedi)
        m_output->Append(QStringLiteral("sznGVOdp"), values);
    savepoint.Commit();
    Pricti(aSouhrn, aOtazka, cislo);
}

void TkoVariationsGenerator::NactiOtazky(const QList<int32_t> &aIDs)
{
    TkoNacteno &nacteno = Nacteno();
    QList<int32_t> ids;
    for (int32_t id : aIDs)
        if (!nacteno.Otazky.contains(id) && !nacteno.ChybejiciOtazky.contains(id))
            ids << id;
    if (ids.isEmpty())
        return;
    std::unique_ptr<DataSet> otazky = DoSQLQuery(
        QStringLiteral("SELECT sznOtazky.*, sznTemCelky.BodovaniOtazek, sznTemCelky.BodyOdpChyba, "
                       "sznTemCelky.BodyOdpSpravne FROM sznOtazky "
                       "LEFT OUTER JOIN sznTemCelky ON (sznOtazky.TemCelekID = sznTemCelky.ID) WHERE ")
            + koSQLInCondition(QStringLiteral("sznOtazky.ID"), int(ids.size())),
        koParams(ids));
    QHash<int32_t, QList<TkoOdpoved>> odpovedi = LoadOdpovedi(*otazky);
    auto field = [&otazky](const char *aName) { return otazky->FieldByName(QLatin1String(aName)); };
    Field *id = field("ID");
    Field *typ = field("TypOtazky");
    Field *bodovani = field("BodovaniOtazek");
    Field *spravne = field("BodyOdpSpravne");
    Field *chyba = field("BodyOdpChyba");
    Field *zadani = field("Zadani");
    for (otazky->First(); !otazky->Eof(); otazky->Next()) {
        TkoOtazkaBanky otazka;
        otazka.Typ = typ->AsInteger();
        otazka.Bodovani = bodovani->AsInteger();
        otazka.Spravne = spravne->AsInteger();
        otazka.Chyba = chyba->AsInteger();
        otazka.Zadani = zadani->Value();
        otazka.Odpovedi = odpovedi.take(id->AsInteger());
        nacteno.Otazky.insert(id->AsInteger(), otazka);
    }
    // A question deleted since the rule was made is not looked for again.
    for (int32_t missing : std::as_const(ids))
        if (!nacteno.Otazky.contains(missing))
            nacteno.ChybejiciOtazky.insert(missing);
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

TkoVariationsGenerator::TkoPripravenaOtazka TkoVariationsGenerator::PripravOtazku(const TkoOtazkaBanky &aOtazka,
                                                                                const TkoVybranaOtazka &aVyber)
{
    const int typ = aOtazka.Typ;
    const int bodovani = aOtazka.Bodovani;
    const int spravne = aOtazka.Spravne;
    const int chyba = aOtazka.Chyba;
    const QList<TkoOdpoved> &odpovedi = aOtazka.Odpovedi;

    // The answers shown and their order: limited at random (correct ones are not protected), then shaken. The
    // positions kept come sorted, so they are the kept answers in their order.
    const int limit = limitOf(typ, aVyber.Limity);
    const QList<int> order = limit >= 0 ? koShaken(koKeptPositions(int(odpovedi.size()), limit))
                                        : koShakenPositions(int(odpovedi.size()));
    TkoPripravenaOtazka otazka;
    otazka.ID = aVyber.ID;
    otazka.Radky = RadkyOtazky(typ, odpovedi, order);
    // The answer could never equal a key cut to the field, and a dropped key would score every answer as
    // wrong, so a question whose key does not fit is left out like any question that cannot be saved.
    if (otazka.Radky.Klic.size() > CONST_GVZAD_SpravnaOdpovedSize)
        throw TkoVariationsGeneratorException(QString::fromUtf8(_STR_KlicPrilisDlouhy)
                                                  .arg(aVyber.ID)
                                                  .arg(otazka.Radky.Klic.size())
                                                  .arg(CONST_GVZAD_SpravnaOdpovedSize));
    // The number and the chapter are filled in when the question is written.
    otazka.Zadani = {{QStringLiteral("Oznaceni"), QVariant()},
                     {QStringLiteral("GVItemID"), QVariant()},
                     {QStringLiteral("Zadani"), memo(aOtazka.Zadani)},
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
                     {QStringLiteral("SpravnaOdpoved"), text(otazka.Radky.Klic)},
                     {QStringLiteral("DosazenoBodu"), 0},
                     {QStringLiteral("ZadanaOdpoved"), QStringLiteral("")}};
    const int n = int(order.size());
    const bool zaOtazku = bodovani == CONST_BO_BodyZaOtazku || typ == otSer || typ == otDopl;
    otazka.MaxBodu = zaOtazku ? spravne : spravne * n;
    otazka.MinBodu = koMinBodyOtazky({typ, bodovani, spravne, chyba, QString()}, n);
    return otazka;
}

TkoVariationsGenerator::TkoRadkyOtazky TkoVariationsGenerator::RadkyOtazky(int aTyp, const QList<TkoOdpoved> &aOdpovedi,
                                                                          const QList<int> &aOrder)
{
    const int n = int(aOrder.size());
    // Matching: row i shows the right side of the pair shown in row prirazeni[i]; the partner of row i is
    // therefore shown in the row j with prirazeni[j] = i.
    QList<int> prirazeni;
    QList<int> partner;
    if (aTyp == otPrir) {
        prirazeni = koShakenPositions(n);
        partner.resize(n);
        for (int j = 0; j < n; ++j)
            partner[prirazeni[j]] = j;
    }

    // An empty memo as written, made once for all rows (a copy shares it).
    static const QVariant prazdnyMemo = QByteArray("");
    TkoRadkyOtazky radky;
    radky.Radky.reserve(n);
    QList<TkoKeyRow> keyRows;
    keyRows.reserve(n);
    for (int i = 0; i < n; ++i) {
        const TkoOdpoved &odpoved = aOdpovedi.at(aOrder[i]);
        TkoKeyRow key;
        QVariant odp1 = prazdnyMemo;
        QVariant odp2 = prazdnyMemo;
        QString oznaceni2;
        QVariant obrazek;
        QVariant serOdp;
        switch (aTyp) {
        case otKlas:
        case otObr:
            key.Oznaceni1 = pismeno(i);
            key.Spravne = odpoved.Spravna;
            if (aTyp == otKlas)
                odp1 = memo(odpoved.Data);
            else
                obrazek = odpoved.Data;
            break;
        case otPrir:
            key.Oznaceni1 = cislo(i);
            key.PrirOdpSpr = pismeno(partner[i]);
            odp1 = memo(odpoved.Data);
            odp2 = memo(aOdpovedi.at(aOrder[prirazeni[i]]).Right);
            oznaceni2 = pismeno(i);
            break;
        case otSer:
            key.Oznaceni1 = cislo(i);
            key.SpravnePoradi = aOrder[i];
            odp1 = memo(odpoved.Data);
            serOdp = i;
            break;
        case otDopl:
            key.Odp1 = memoText(odpoved.Data);
            odp1 = memo(odpoved.Data);
            break;
        }
        // Every row names the same fields (the picture and the order of other kinds left empty), so that the
        // answers of a whole chapter go into the table together. The first, the question's sznGVZad.ID, is filled
        // in when the question is written.
        radky.Radky << TkoFieldValues{{QStringLiteral("GVZadID"), QVariant()},
                                      {QStringLiteral("Oznaceni1"), text(key.Oznaceni1)},
                                      {QStringLiteral("Oznaceni2"), text(oznaceni2)},
                                      {QStringLiteral("PrirOdp"), QStringLiteral("")},
                                      {QStringLiteral("PrirOdpSpr"), text(key.PrirOdpSpr)},
                                      {QStringLiteral("DoplOdp"), QStringLiteral("")},
                                      {QStringLiteral("Odp1"), odp1},
                                      {QStringLiteral("Odp2"), odp2},
                                      {QStringLiteral("Spravne"), key.Spravne},
                                      {QStringLiteral("Volba"), false},
                                      {QStringLiteral("Obrazek"), obrazek},
                                      {QStringLiteral("SerOdp"), serOdp}};
        keyRows << std::move(key);
    }
    radky.Klic = koSpravnaOdpoved(aTyp, keyRows);
    return radky;
}
