/*
 * Writes teaching content through a record sink: each Append puts one row in a table, and each
 * method returns the ID of its main row. The IDs link the rows: a unit's ID goes to its examples
 * and questions, a question's ID to its answers, a material's ID to its chapters and a chapter's
 * ID to its rules, so a caller creates parents before children. MaterialTest chains these steps
 * into a whole one-chapter test.
 */
#include "koVyukaGenerateBank.h"

#include "koVyukaCompConst.h"

#include <QStringList>

int32_t TkoVyukaBank::TemCelek(int32_t aParentID, int aBodovani, int aSpravne, int aChyba, int aBodyPriklad)
{
    // Every unit is named "Celek"; the scoring settings are stored exactly as passed in.
    return m_sink.Append(QStringLiteral("sznTemCelky"), {{"ParentID", aParentID},
                                                         {"Nazev", QStringLiteral("Celek")},
                                                         {"BodovaniOtazek", aBodovani},
                                                         {"BodyOdpSpravne", aSpravne},
                                                         {"BodyOdpChyba", aChyba},
                                                         {"BodyPriklad", aBodyPriklad}});
}

int32_t TkoVyukaBank::Priklad(int32_t aTemCelekID)
{
    // The example texts are fixed byte strings, so examples differ only by their ID and unit.
    return m_sink.Append(QStringLiteral("sznPriklady"), {{"TemCelekID", aTemCelekID},
                                                         {"Zadani", QByteArray("zadani")},
                                                         {"Navod", QByteArray("navod")},
                                                         {"Reseni", QByteArray("reseni")},
                                                         {"Vysledek", QByteArray("vysledek")}});
}

int32_t TkoVyukaBank::Otazka(int32_t aTemCelekID, int aTyp, int aCount, const QList<int> &aCorrect)
{
    // The question row comes first because each answer row needs its ID. Its text is whatever
    // SetZadani set at the time of the call.
    const int32_t id = m_sink.Append(QStringLiteral("sznOtazky"), {{"TemCelekID", aTemCelekID},
                                                                   {"TypOtazky", aTyp},
                                                                   {"Zadani", m_zadani}});
    // Each question kind keeps its answers in a table of its own, named by koOdpovediTableName.
    const QString table = koOdpovediTableName(aTyp);
    // Answer k is named by a kind letter plus k; for example, otPrir with aCount 2 gives rows
    // L0/R0 and L1/R1. For the two choice kinds, Spravna is whether k is in aCorrect, so the
    // default {0} marks only the first answer right. A kind outside the five cases gets rows
    // holding only OtazkaID.
    for (int k = 0; k < aCount; ++k) {
        const QByteArray n = QByteArray::number(k);
        TkoFieldValues values = {{"OtazkaID", id}};
        switch (aTyp) {
        case otKlas: values << TkoFieldValue{"Odpoved", "K" + n} << TkoFieldValue{"Spravna", aCorrect.contains(k)}; break;
        case otObr: values << TkoFieldValue{"Obrazek", "O" + n} << TkoFieldValue{"Spravna", aCorrect.contains(k)}; break;
        case otPrir: values << TkoFieldValue{"Left", "L" + n} << TkoFieldValue{"Right", "R" + n}; break;
        case otSer: values << TkoFieldValue{"Odpoved", "S" + n}; break;
        case otDopl: values << TkoFieldValue{"Odpoved", "D" + n}; break;
        }
        // Each answer is one Append, so a question costs 1 + aCount writes through a counting
        // sink.
        m_sink.Append(table, values);
    }
    return id;
}

QList<int32_t> TkoVyukaBank::Otazky(int32_t aTemCelekID, int aTyp, int aCount, int aAnswers)
{
    QList<int32_t> ids;
    // Each question gets the default correct list {0}.
    for (int i = 0; i < aCount; ++i)
        ids << Otazka(aTemCelekID, aTyp, aAnswers);
    return ids;
}

int32_t TkoVyukaBank::Material(int aTyp, const QString &aNazev)
{
    // FolderID -1 and Publikovat true are fixed for every material made here.
    return m_sink.Append(QStringLiteral("sznVMList"),
                         {{"FolderID", -1}, {"Nazev", aNazev}, {"Typ", aTyp}, {"Publikovat", true}});
}

int32_t TkoVyukaBank::Kapitola(int32_t aListID, int aTyp, int aOrderNr, bool aMixSeparate)
{
    // The title comes from the order, so OrderNr 2 gives "Kapitola 2". Every chapter made here has
    // TSTHasTimeLimit on and TSTTimeLimit 15.
    return m_sink.Append(QStringLiteral("sznVMItems"), {{"ListID", aListID},
                                                        {"Typ", aTyp},
                                                        {"OrderNr", aOrderNr},
                                                        {"ALLNazev", QStringLiteral("Kapitola %1").arg(aOrderNr)},
                                                        {"PRKTSTMixSeparate", aMixSeparate},
                                                        {"TSTHasTimeLimit", true},
                                                        {"TSTTimeLimit", 15}});
}

int32_t TkoVyukaBank::PravidloTst(int32_t aItemID, const TstRule &aRule)
{
    // Each Limit* value becomes two fields: an Omezit* flag that is true for 0 and above, and the
    // number itself. So the default -1 stores false and -1.
    TkoFieldValues values = {{"ItemsID", aItemID},
                             {"OrderNr", aRule.OrderNr},
                             {"TemCelekID", aRule.TemCelekID},
                             {"PrimoVybraneOtazky", aRule.Primo.toUtf8()},
                             {"ZakazaneOtazky", aRule.Zakazane.toUtf8()},
                             {"AutoUseSubTemCelky", aRule.SubTemCelky},
                             {"OmezitOdpKlas", aRule.LimitKlas >= 0},
                             {"PocetOdpKlas", aRule.LimitKlas},
                             {"OmezitOdpObr", aRule.LimitObr >= 0},
                             {"PocetOdpObr", aRule.LimitObr},
                             {"OmezitOdpPrir", aRule.LimitPrir >= 0},
                             {"PocetOdpPrir", aRule.LimitPrir}};
    // All five numbered pairs, AutoPocOt1..5 and AutoMask1..5, are always written; value() fills
    // entries missing from a shorter list with 0 or an empty string.
    for (int line = 0; line < 5; ++line) {
        values << TkoFieldValue{QStringLiteral("AutoPocOt%1").arg(line + 1), aRule.Pocty.value(line)}
               << TkoFieldValue{QStringLiteral("AutoMask%1").arg(line + 1), aRule.Masky.value(line)};
    }
    return m_sink.Append(QStringLiteral("sznVMItemTst"), values);
}

int32_t TkoVyukaBank::PravidloPrk(int32_t aItemID, const PrkRule &aRule)
{
    return m_sink.Append(QStringLiteral("sznVMItemPrk"), {{"ItemsID", aItemID},
                                                          {"OrderNr", aRule.OrderNr},
                                                          {"TemCelekID", aRule.TemCelekID},
                                                          {"AutoPocPrikladu", aRule.Pocet},
                                                          {"PrimoVybranePriklady", aRule.Primo.toUtf8()},
                                                          {"ZakazanePriklady", aRule.Zakazane.toUtf8()},
                                                          {"AutoUseSubTemCelky", aRule.SubTemCelky}});
}

int32_t TkoVyukaBank::MaterialTest(int aPocet, int aOdpovedi)
{
    // A fresh unit that scores 1 for a right answer and 0 for a wrong one holds only these
    // questions. The rule lists them all directly by ID, so the test draws exactly these
    // questions.
    const int32_t unit = TemCelek(-1, 0, 1, 0);
    const QList<int32_t> ids = Otazky(unit, otKlas, aPocet, aOdpovedi);
    const int32_t list = Material(CONST_VMLIST_TYP_Test, QStringLiteral("Test"));
    // Appended directly rather than through Kapitola, because this chapter needs TSTHasTimeLimit
    // false and TSTAllowMoving set.
    const int32_t item = m_sink.Append(QStringLiteral("sznVMItems"), {{"ListID", list},
                                                                      {"Typ", CONST_VMITEM_TYP_Test},
                                                                      {"OrderNr", 1},
                                                                      {"ALLNazev", QStringLiteral("Kapitola 1")},
                                                                      {"PRKTSTMixSeparate", true},
                                                                      {"TSTHasTimeLimit", false},
                                                                      {"TSTTimeLimit", 15},
                                                                      {"TSTAllowMoving", true}});
    // The rest of the rule keeps its defaults: all line counts are 0, and there are no limits and
    // no forbidden questions.
    TstRule rule;
    rule.TemCelekID = unit;
    rule.Primo = List(ids);
    PravidloTst(item, rule);
    return list;
}

// For example, IDs 3, 7 and 12 give "3;7;12"; an empty list gives an empty string.
QString TkoVyukaBank::List(const QList<int32_t> &aIDs)
{
    QStringList texts;
    for (int32_t id : aIDs)
        texts << QString::number(id);
    return texts.join(QLatin1Char(';'));
}
