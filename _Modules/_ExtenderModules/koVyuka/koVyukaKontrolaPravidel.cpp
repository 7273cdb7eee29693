/*
 * Checks whether the question selection rules of a teaching material's chapters can be met, and
 * formats the findings for the teacher. koVyukaNedostatkyPravidel collects the list's
 * open-question and test chapters in their order, and checkChapter reads each chapter's rules from
 * sznVMItemPrk or sznVMItemTst. For each rule it counts the questions a random draw could take
 * from the rule's unit, and optionally that unit's descendants, then compares the count with what
 * the rule asks. It also confirms that directly chosen questions still exist. Every query runs
 * through koAppServices->QueryOpen on the koVyuka connection.
 */
#include "koVyukaKontrolaPravidel.h"

#include "koVyukaUnit.h"
#include "koVyukaUtils.h"
#include "koVyukaVariaceRes.h"

#include <koApplicationServices.h>
#include <koDataField.h>
#include <koDataSet.h>
#include <koVyukaCompConst.h>
#include <koVyukaGenerateLists.h>

#include <QHash>
#include <QSet>

namespace {

// A lines shown at most in one message; the rest are counted.
constexpr int ZpravaRadku = 15;

QString inList(const QList<int32_t> &aIDs)
{
    // Joins IDs into the text of an SQL IN list, e.g. {3, 7} gives "3,7"; every caller here passes
    // a non-empty list.
    QStringList ids;
    for (int32_t id : aIDs)
        ids << QString::number(id);
    return ids.join(QLatin1Char(','));
}

// The unit and, when asked, all units under it (a unit met twice is taken once, so a damaged tree ends).
QList<int32_t> units(int32_t aUnit, bool aWithDescendants)
{
    // Walks the tree breadth first, one query per level: a unit 1 with children 2 and 3, and 2
    // with child 4, gives [1, 2, 3, 4] (order within a level as the query returns it).
    QList<int32_t> all{aUnit};
    if (!aWithDescendants)
        return all;
    QSet<int32_t> known{aUnit};
    QList<int32_t> level = all;
    while (!level.isEmpty()) {
        const auto children = koAppServices->QueryOpen(
            koVyuka, QStringLiteral("SELECT ID FROM sznTemCelky WHERE ParentID IN (%1)").arg(inList(level)));
        level.clear();
        for (children->First(); !children->Eof(); children->Next()) {
            const int32_t id = koVyukaFieldNumber(*children, "ID");
            // A unit already collected is neither added again nor queried as a parent again, so a
            // ParentID loop stops the walk.
            if (known.contains(id))
                continue;
            known.insert(id);
            all << id;
            level << id;
        }
    }
    return all;
}

struct Kapitola
{
    int32_t ID = -1;
    QString Nazev;
    bool Test = false;
};

void checkChapter(const Kapitola &aKapitola, QStringList &aNedostatky)
{
    // The chapter kind picks the rule table, question table and ID-list fields: test chapters draw
    // from sznOtazky, other chapters from sznPriklady.
    const QString rulesTable = aKapitola.Test ? QStringLiteral("sznVMItemTst") : QStringLiteral("sznVMItemPrk");
    const QString questions = aKapitola.Test ? QStringLiteral("sznOtazky") : QStringLiteral("sznPriklady");
    const char *primoField = aKapitola.Test ? "PrimoVybraneOtazky" : "PrimoVybranePriklady";
    const char *zakazaneField = aKapitola.Test ? "ZakazaneOtazky" : "ZakazanePriklady";
    const auto rules = koAppServices->QueryOpen(
        koVyuka, QStringLiteral("SELECT * FROM %1 WHERE ItemsID = ? ORDER BY OrderNr, ID").arg(rulesTable),
        QVariantList{aKapitola.ID});
    // What the chapter forbids or chooses directly is never drawn at random.
    QSet<int32_t> excluded;
    // The exclusions are gathered over all of the chapter's rules before any rule is checked, so a
    // question forbidden or chosen directly by one rule also leaves the pool of every other rule
    // in that chapter.
    for (rules->First(); !rules->Eof(); rules->Next()) {
        for (int32_t id : koParseIDList(koVyukaFieldText(*rules, zakazaneField)))
            excluded.insert(id);
        for (int32_t id : koParseIDList(koVyukaFieldText(*rules, primoField)))
            excluded.insert(id);
    }
    const auto say = [&](const char *aFormat) {
        return QString::fromUtf8(aFormat).arg(aKapitola.Nazev);
    };
    // Second pass over the same result set, rewound with First().
    for (rules->First(); !rules->Eof(); rules->Next()) {
        const int32_t unit = koVyukaFieldNumber(*rules, "TemCelekID");
        const auto unitRow = koAppServices->QueryOpen(koVyuka, QStringLiteral("SELECT Nazev FROM sznTemCelky WHERE ID = ?"),
                                                      QVariantList{unit});
        const bool unitExists = !unitRow->IsEmpty();
        const QString unitName = unitExists ? koVyukaFieldText(*unitRow, "Nazev") : QString();
        const QList<int32_t> primo = koParseIDList(koVyukaFieldText(*rules, primoField));
        // The random lines: the written test has one of all its kinds, a test up to five, each of the kinds marked.
        QList<std::pair<int, QString>> lines;
        // A test rule has five lines, each a count (AutoPocOtN) and a kind mask (AutoMaskN); any
        // other rule has one line, AutoPocPrikladu, with no mask.
        if (aKapitola.Test) {
            for (int line = 1; line <= 5; ++line)
                lines.append({koVyukaFieldNumber(*rules, QStringLiteral("AutoPocOt%1").arg(line).toLatin1().constData()),
                              koVyukaFieldText(*rules, QStringLiteral("AutoMask%1").arg(line).toLatin1().constData())});
        } else {
            lines.append({koVyukaFieldNumber(*rules, "AutoPocPrikladu"), QString()});
        }
        int asked = 0;
        // A negative count is taken as zero.
        for (const auto &line : lines)
            asked += std::max(line.first, 0);
        // A rule asking for nothing and choosing nothing is reported once, naming the unit, or its
        // ID when the unit is gone, and nothing else is checked for it.
        if (asked == 0 && primo.isEmpty()) {
            aNedostatky << say(_STR_VAR_PravidloNula).arg(unitExists ? unitName : QString::number(unit));
            continue;
        }
        // A missing unit with a positive count is reported with its ID and count; the directly
        // chosen IDs are still checked below.
        if (!unitExists && asked > 0) {
            aNedostatky << say(_STR_VAR_CelekNeexistuje).arg(unit).arg(asked);
        } else if (asked > 0) {
            // The questions the draw can take: those of the unit(s), of the kinds the lines with a count mark, not
            // forbidden and not chosen directly.
            const QList<int32_t> all = units(unit, koVyukaFieldNumber(*rules, "AutoUseSubTemCelky") != 0);
            // Test pools also fetch TypOtazky so that questions can be counted by kind;
            // open-question pools are all counted under kind 0.
            const auto pool = koAppServices->QueryOpen(
                koVyuka, QStringLiteral("SELECT ID%1 FROM %2 WHERE TemCelekID IN (%3)")
                             .arg(aKapitola.Test ? QStringLiteral(", TypOtazky") : QString(), questions, inList(all)));
            QHash<int, int> byKind;
            int any = 0;
            for (pool->First(); !pool->Eof(); pool->Next()) {
                if (excluded.contains(koVyukaFieldNumber(*pool, "ID")))
                    continue;
                ++byKind[aKapitola.Test ? koVyukaFieldNumber(*pool, "TypOtazky") : 0];
                ++any;
            }
            // Each line alone, and all lines together from the kinds any of them marks.
            int offered = 0;
            QSet<int> marked;
            int shortLine = 0;
            // Per line, the pool is the sum over the kinds whose mask character at that kind's
            // index is 'T'; a mask shorter than five leaves the remaining kinds unmarked.
            // shortLine adds up how far each line falls short of its own pool.
            for (const auto &[count, mask] : lines) {
                if (count <= 0)
                    continue;
                int ofLine = 0;
                for (int kind = 0; kind < 5; ++kind)
                    if (!aKapitola.Test || (kind < mask.size() && mask.at(kind) == QLatin1Char('T'))) {
                        ofLine += byKind.value(kind);
                        marked.insert(kind);
                    }
                shortLine += std::max(count - ofLine, 0);
            }
            // The union of all marked kinds, each counted once, is what the lines share, since
            // overlapping masks draw from the same questions.
            for (int kind : marked)
                offered += byKind.value(kind);
            if (!aKapitola.Test)
                offered = any;
            const int gets = std::min(asked - shortLine, offered);
            if (gets < asked)
                aNedostatky << say(_STR_VAR_MaloOtazek).arg(unitName).arg(asked).arg(std::max(gets, 0));
        }
        // Each directly chosen ID that is missing from the question table is reported once per
        // occurrence in the rule's list.
        if (!primo.isEmpty()) {
            const auto existing = koAppServices->QueryOpen(
                koVyuka, QStringLiteral("SELECT ID FROM %1 WHERE ID IN (%2)").arg(questions, inList(primo)));
            QSet<int32_t> found;
            for (existing->First(); !existing->Eof(); existing->Next())
                found.insert(koVyukaFieldNumber(*existing, "ID"));
            for (int32_t id : primo)
                if (!found.contains(id))
                    aNedostatky << say(_STR_VAR_OtazkaNeexistuje).arg(id);
        }
    }
}

} // namespace

QStringList koVyukaNedostatkyPravidel(int32_t aVMListID)
{
    QStringList nedostatky;
    // Only chapters of the open-question and test types are checked, in OrderNr and then ID order,
    // which fixes the order of the findings.
    const auto chapters = koAppServices->QueryOpen(
        koVyuka, QStringLiteral("SELECT ID, Typ, ALLNazev FROM sznVMItems WHERE ListID = ? AND Typ IN (?, ?) ORDER BY OrderNr, ID"),
        QVariantList{aVMListID, CONST_VMITEM_TYP_Priklady, CONST_VMITEM_TYP_Test});
    QList<Kapitola> kapitoly;
    for (chapters->First(); !chapters->Eof(); chapters->Next())
        kapitoly.append({koVyukaFieldNumber(*chapters, "ID"), koVyukaFieldText(*chapters, "ALLNazev"),
                         koVyukaFieldNumber(*chapters, "Typ") == CONST_VMITEM_TYP_Test});
    for (const Kapitola &kapitola : kapitoly)
        checkChapter(kapitola, nedostatky);
    return nedostatky;
}

// At most ZpravaRadku findings are listed; the rest become one counted line, e.g. 20 findings give
// 15 lines plus "5 more".
QString koVyukaNedostatkyZprava(const QStringList &aNedostatky)
{
    if (aNedostatky.isEmpty())
        return {};
    QStringList lines = aNedostatky.mid(0, ZpravaRadku);
    if (aNedostatky.size() > ZpravaRadku)
        lines << QString::fromUtf8(_STR_VAR_ADalsi).arg(aNedostatky.size() - ZpravaRadku);
    return QString::fromUtf8(_STR_VAR_Nedostatky).arg(lines.join(QStringLiteral("\n")));
}
