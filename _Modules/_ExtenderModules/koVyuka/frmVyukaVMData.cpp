/*
 * Maps a teaching material between its database rows (sznVMList, sznVMItems and the rule tables
 * sznVMItemPrk and sznVMItemTst) and the in-memory TkoVMMaterial, TkoVMChapter and TkoVMRule. Load
 * reads the material row, then its chapters in OrderNr order, then each rule table in turn,
 * attaching each rule by ItemsID to a chapter of the matching Typ. Save writes a copy inside one
 * transaction: the list row first so new chapters get its ID, then deletes dropped chapters, then
 * writes each chapter followed by its rules, renumbering OrderNr from 1. An update that finds no
 * row raises RowGone. Save then rolls back, and markNew turns the lost rows of the caller's
 * material into new ones before the exception is rethrown.
 */
#include "frmVyukaVMData.h"

#include "dmVyukaDeleteUnit.h"
#include "frmVyukaVMRes.h"
#include "koVyukaUnit.h"

#include <koApplicationServices.h>
#include <koDataField.h>
#include <koDataSet.h>
#include <koException.h>
#include <koUtils.h>

#include <QHash>
#include <QSet>

namespace {

// Gives the text of a field value. A QByteArray is decoded as UTF-8 and anything else goes through
// QVariant::toString, so text stored as bytes and text stored as strings read the same.
QString textOf(const QVariant &aValue)
{
    return aValue.typeId() == QMetaType::QByteArray ? QString::fromUtf8(aValue.toByteArray()) : aValue.toString();
}

// Typed reads of the current row that give the default for NULL (older rows leave many fields empty).
class Row
{
public:
    // Keeps a reference, not a copy of a row. Every call reads the dataset's current row, so one
    // Row built before a First/Next loop follows the cursor. The dataset must outlive the Row.
    explicit Row(DataSet &aDataSet) : m_ds(aDataSet) {}
    int Int(const char *aField, int aDefault = 0) const
    {
        const Field *field = m_ds.FieldByName(QLatin1String(aField));
        // NULL gives aDefault. For example, Int("ID", -1) on a NULL ID gives -1, the value the
        // structs use for a row that was never saved.
        return field->IsNull() ? aDefault : field->AsInteger();
    }
    bool Bool(const char *aField, bool aDefault = false) const
    {
        const Field *field = m_ds.FieldByName(QLatin1String(aField));
        return field->IsNull() ? aDefault : field->AsBoolean();
    }
    QString Text(const char *aField) const
    {
        const Field *field = m_ds.FieldByName(QLatin1String(aField));
        // A NULL text reads as an empty QString; there is no default parameter for text.
        return field->IsNull() ? QString() : textOf(field->Value());
    }
    QByteArray Bytes(const char *aField) const
    {
        const Field *field = m_ds.FieldByName(QLatin1String(aField));
        if (field->IsNull())
            return QByteArray();
        const QVariant value = field->Value();
        // Works the opposite way to textOf: a value that is not bytes is turned into its UTF-8
        // bytes, so rich text stored either way comes back as a QByteArray.
        return value.typeId() == QMetaType::QByteArray ? value.toByteArray() : value.toString().toUtf8();
    }

private:
    DataSet &m_ds;
};

// Fills a rule from the current row of a rule query. aTest picks the column set: false reads the
// sznVMItemPrk columns, true the sznVMItemTst ones, and the fields of the other kind keep their
// struct defaults. TemCelekNazev comes from the LEFT OUTER JOIN in Load, so it reads empty when
// the unit row is missing.
TkoVMRule readRule(const Row &aRow, bool aTest)
{
    TkoVMRule rule;
    rule.ID = aRow.Int("ID", -1);
    rule.TemCelekID = aRow.Int("TemCelekID", -1);
    rule.TemCelekNazev = aRow.Text("TemCelekNazev");
    rule.AutoUseSubTemCelky = aRow.Bool("AutoUseSubTemCelky");
    if (!aTest) {
        rule.AutoPocPrikladu = aRow.Int("AutoPocPrikladu");
        // These lists are stored as text that StringToList splits. listBytes writes them back
        // through ListToString, the counterpart used on save.
        rule.Primo = StringToList(aRow.Text("PrimoVybranePriklady"));
        rule.Zakazane = StringToList(aRow.Text("ZakazanePriklady"));
        return rule;
    }
    // The five counts and five masks are read by line index 0..4 into the matching array slots;
    // writeRules writes them back in the same order.
    static const char *const counts[5] = {"AutoPocOt1", "AutoPocOt2", "AutoPocOt3", "AutoPocOt4", "AutoPocOt5"};
    static const char *const masks[5] = {"AutoMask1", "AutoMask2", "AutoMask3", "AutoMask4", "AutoMask5"};
    for (int line = 0; line < 5; ++line) {
        rule.AutoPocOt[line] = aRow.Int(counts[line]);
        const QString mask = aRow.Text(masks[line]);
        // A mask of any length other than five is replaced by "FFFFF". A stored three-character
        // mask becomes "FFFFF", and so does a NULL mask on the first line, which does not fall
        // back to the struct's "TTTTT".
        rule.AutoMask[line] = mask.size() == 5 ? mask : QStringLiteral("FFFFF");
    }
    rule.Primo = StringToList(aRow.Text("PrimoVybraneOtazky"));
    rule.Zakazane = StringToList(aRow.Text("ZakazaneOtazky"));
    // Index 0, 1 and 2 name the same kind in OmezitOdp and PocetOdp, and writeRules writes them
    // back in that order.
    static const char *const omezit[3] = {"OmezitOdpKlas", "OmezitOdpObr", "OmezitOdpPrir"};
    static const char *const pocet[3] = {"PocetOdpKlas", "PocetOdpObr", "PocetOdpPrir"};
    for (int kind = 0; kind < 3; ++kind) {
        rule.OmezitOdp[kind] = aRow.Bool(omezit[kind]);
        rule.PocetOdp[kind] = aRow.Int(pocet[kind]);
    }
    return rule;
}

// Reads every stored chapter column. Rules stay empty here and Load appends them later. A NULL
// FontSize gives 9, the struct default, but a NULL FontBold gives false although a new chapter
// defaults to true.
TkoVMChapter readChapter(const Row &aRow)
{
    TkoVMChapter chapter;
    chapter.ID = aRow.Int("ID", -1);
    chapter.Typ = aRow.Int("Typ");
    chapter.ALLNazev = aRow.Text("ALLNazev");
    chapter.ALLPoznamka = aRow.Bytes("ALLPoznamka");
    chapter.FontSize = aRow.Int("FontSize", 9);
    chapter.FontBold = aRow.Bool("FontBold");
    chapter.FontItalic = aRow.Bool("FontItalic");
    chapter.FontUnderline = aRow.Bool("FontUnderline");
    chapter.PrintOnNewPage = aRow.Bool("PrintOnNewPage");
    chapter.TXTTemCelekID = aRow.Int("TXTTemCelekID", -1);
    static const char *const show[4] = {"TXTPRKShowText1", "TXTPRKShowText2", "TXTPRKShowText3", "TXTPRKShowText4"};
    for (int i = 0; i < 4; ++i)
        chapter.ShowText[i] = aRow.Bool(show[i]);
    chapter.TXTShowFiles = aRow.Text("TXTShowFiles");
    chapter.MixSeparate = aRow.Bool("PRKTSTMixSeparate");
    // Read as stored; writeChapter recomputes this count before every write.
    chapter.PRKTSTPocet = aRow.Int("PRKTSTPocet");
    chapter.TSTOrderByDifficulty = aRow.Bool("TSTOrderByDifficulty");
    chapter.TSTHasTimeLimit = aRow.Bool("TSTHasTimeLimit");
    chapter.TSTTimeLimit = aRow.Int("TSTTimeLimit");
    chapter.TSTAllowMoving = aRow.Bool("TSTAllowMoving");
    chapter.TSTShowResults = aRow.Bool("TSTShowResults");
    return chapter;
}

// Inserts one row and gives its new ID; the statement names its fields, the values are bound.
int32_t insertRow(const QString &aTable, const QStringList &aFields, const QVariantList &aValues)
{
    // Builds one "?" per field, so with three fields the statement ends "VALUES (?, ?, ?)".
    // aValues must hold the values in the same order as aFields.
    QStringList marks;
    for (int i = 0; i < aFields.size(); ++i)
        marks << QStringLiteral("?");
    const auto rows = koAppServices->QueryOpen(koVyuka,
                                               QStringLiteral("INSERT INTO %1 (%2) VALUES (%3) RETURNING ID")
                                                   .arg(aTable, aFields.join(QStringLiteral(", ")), marks.join(QStringLiteral(", "))),
                                               aValues);
    // RETURNING ID hands back the generated key in the same round trip as the insert.
    return rows->FieldByName(QStringLiteral("ID"))->AsInteger();
}

// What a row of the table is called in the message about a row another user deleted.
QString rowKind(const QString &aTable)
{
    // Any table other than the list and chapter tables, meaning either rule table, gets the rule
    // wording.
    if (aTable == QLatin1String("sznVMList"))
        return QString::fromUtf8(_STR_VM_GoneList);
    if (aTable == QLatin1String("sznVMItems"))
        return QString::fromUtf8(_STR_VM_GoneChapter);
    return QString::fromUtf8(_STR_VM_GoneRule);
}

// A row of the material that another user deleted since the material was read.
class RowGone : public koException
{
public:
    // The message is _STR_VM_RowGone filled with rowKind's text. Table and ID are kept so that
    // markNew can tell which row of the edit was lost.
    RowGone(const QString &aTable, int32_t aID)
        : koException(QString::fromUtf8(_STR_VM_RowGone).arg(rowKind(aTable))), Table(aTable), ID(aID)
    {
    }
    QString Table;
    int32_t ID;
};

// Updates the row; a row that is no longer there raises, so that the save is rolled back and the edit stays
// open instead of vanishing unnoticed.
void updateRow(const QString &aTable, int32_t aID, const QStringList &aFields, QVariantList aValues)
{
    QStringList assignments;
    for (const QString &field : aFields)
        assignments << field + QStringLiteral(" = ?");
    // aValues is taken by value, so appending the ID leaves the caller's list untouched. The ID
    // goes last so that it binds to WHERE ID = ? after all the SET values.
    aValues << aID;
    const auto hit = koAppServices->QueryOpen(
        koVyuka,
        QStringLiteral("UPDATE %1 SET %2 WHERE ID = ? RETURNING ID").arg(aTable, assignments.join(QStringLiteral(", "))),
        aValues);
    // RETURNING ID yields one row per updated row, so an empty result means no row with that ID
    // exists any more.
    if (!hit || hit->IsEmpty())
        throw RowGone(aTable, aID);
}

// A negative ID marks a row that was never saved: it is inserted and its new ID returned.
// Otherwise the row is updated and keeps aID.
int32_t writeRow(const QString &aTable, int32_t aID, const QStringList &aFields, const QVariantList &aValues)
{
    if (aID < 0)
        return insertRow(aTable, aFields, aValues);
    updateRow(aTable, aID, aFields, aValues);
    return aID;
}

// Stores a list as the UTF-8 bytes of ListToString; readRule reads it back with StringToList.
QByteArray listBytes(const QStringList &aList)
{
    return ListToString(aList).toUtf8();
}

void writeRules(TkoVMChapter &aChapter, const TkoVMChapter *aBefore)
{
    const bool test = aChapter.Typ == 2;
    if (aChapter.Typ != 1 && !test)
        return;
    // Rules that had a saved ID in aBefore but are no longer in the edit are collected for
    // deletion. When aBefore is null, as for a chapter new to this save, nothing is deleted.
    QSet<int32_t> kept;
    for (const TkoVMRule &rule : aChapter.Rules)
        kept.insert(rule.ID);
    TdmVyukaDelete::IdList gone;
    if (aBefore)
        for (const TkoVMRule &rule : aBefore->Rules)
            if (rule.ID >= 0 && !kept.contains(rule.ID))
                gone << rule.ID;
    // The deletes run before the writes, through the delete call for the chapter's own rule table.
    if (test)
        dmVyukaDelete()->DeleteVMItemTst(gone);
    else
        dmVyukaDelete()->DeleteVMItemPrk(gone);
    // OrderNr is the list position plus one, so the rules are renumbered 1, 2, 3 on every save
    // whatever their old numbers. Each rule's ID is taken from writeRow, so new rules carry their
    // keys afterwards.
    for (int i = 0; i < aChapter.Rules.size(); ++i) {
        TkoVMRule &rule = aChapter.Rules[i];
        if (!test) {
            rule.ID = writeRow(QStringLiteral("sznVMItemPrk"), rule.ID,
                               {"ItemsID", "TemCelekID", "OrderNr", "AutoPocPrikladu", "AutoUseSubTemCelky",
                                "PrimoVybranePriklady", "ZakazanePriklady"},
                               {aChapter.ID, rule.TemCelekID, i + 1, rule.AutoPocPrikladu, rule.AutoUseSubTemCelky,
                                listBytes(rule.Primo), listBytes(rule.Zakazane)});
            continue;
        }
        // Field names and values are two parallel lists. A field added to one must be added at the
        // same position in the other.
        rule.ID = writeRow(QStringLiteral("sznVMItemTst"), rule.ID,
                           {"ItemsID", "TemCelekID", "OrderNr", "AutoUseSubTemCelky", "AutoPocOt1", "AutoPocOt2",
                            "AutoPocOt3", "AutoPocOt4", "AutoPocOt5", "AutoMask1", "AutoMask2", "AutoMask3", "AutoMask4",
                            "AutoMask5", "PrimoVybraneOtazky", "ZakazaneOtazky", "OmezitOdpKlas", "OmezitOdpObr",
                            "OmezitOdpPrir", "PocetOdpKlas", "PocetOdpObr", "PocetOdpPrir"},
                           {aChapter.ID, rule.TemCelekID, i + 1, rule.AutoUseSubTemCelky, rule.AutoPocOt[0],
                            rule.AutoPocOt[1], rule.AutoPocOt[2], rule.AutoPocOt[3], rule.AutoPocOt[4], rule.AutoMask[0],
                            rule.AutoMask[1], rule.AutoMask[2], rule.AutoMask[3], rule.AutoMask[4], listBytes(rule.Primo),
                            listBytes(rule.Zakazane), rule.OmezitOdp[0], rule.OmezitOdp[1], rule.OmezitOdp[2],
                            rule.PocetOdp[0], rule.PocetOdp[1], rule.PocetOdp[2]});
    }
}

// Writes one chapter row and then its rules. aBefore is the loaded state of the chapter with the
// same ID, or null.
void writeChapter(TkoVMChapter &aChapter, int32_t aListID, int aOrderNr, const TkoVMChapter *aBefore)
{
    // The stored count is derived: a written-test chapter stores PocetPrikladu of its rules, and
    // every other kind stores 0.
    if (aChapter.Typ == 1)
        aChapter.PRKTSTPocet = TkoVMStore::PocetPrikladu(aChapter);
    else
        aChapter.PRKTSTPocet = 0;
    aChapter.ID = writeRow(
        QStringLiteral("sznVMItems"), aChapter.ID,
        {"ListID", "OrderNr", "Typ", "ALLNazev", "ALLPoznamka", "FontSize", "FontBold", "FontItalic", "FontUnderline",
         "PrintOnNewPage", "TXTTemCelekID", "TXTPRKShowText1", "TXTPRKShowText2", "TXTPRKShowText3", "TXTPRKShowText4",
         "TXTShowFiles", "PRKTSTMixSeparate", "PRKTSTPocet", "TSTOrderByDifficulty", "TSTHasTimeLimit", "TSTTimeLimit",
         "TSTAllowMoving", "TSTShowResults"},
        {aListID, aOrderNr, aChapter.Typ, aChapter.ALLNazev, aChapter.ALLPoznamka, aChapter.FontSize, aChapter.FontBold,
         aChapter.FontItalic, aChapter.FontUnderline, aChapter.PrintOnNewPage, aChapter.TXTTemCelekID,
         aChapter.ShowText[0], aChapter.ShowText[1], aChapter.ShowText[2], aChapter.ShowText[3],
         aChapter.TXTShowFiles.toUtf8(), aChapter.MixSeparate, aChapter.PRKTSTPocet, aChapter.TSTOrderByDifficulty,
         aChapter.TSTHasTimeLimit, aChapter.TSTTimeLimit, aChapter.TSTAllowMoving, aChapter.TSTShowResults});
    // The rules come after the chapter row because a new chapter gets its ID only from the
    // writeRow above.
    writeRules(aChapter, aBefore);
}

// True only when a sznTemCelky row with that ID exists; a failed query counts as no unit.
bool unitExists(int32_t aID)
{
    const auto rows = koAppServices->QueryOpen(koVyuka, QStringLiteral("SELECT ID FROM sznTemCelky WHERE ID = ?"), {aID});
    return rows && !rows->IsEmpty();
}

// The deleted row of the edit and what hangs below it become new rows, which the next save writes anew; a
// rule whose unit is gone as well (deleting a unit deletes its rules) has nothing left to draw from and goes.
void markNew(TkoVMMaterial &aMaterial, const RowGone &aGone)
{
    // When the material row is the one lost, the material, every chapter and every rule become
    // new.
    const bool list = aGone.Table == QLatin1String("sznVMList");
    if (list)
        aMaterial.ID = -1;
    for (TkoVMChapter &chapter : aMaterial.Chapters) {
        // A chapter becomes new when the whole list was lost or when it is the lost chapter row
        // itself.
        const bool chapterGone = list || (aGone.Table == QLatin1String("sznVMItems") && chapter.ID == aGone.ID);
        if (chapterGone)
            chapter.ID = -1;
        // A rule matches the lost row only in the table of its chapter's kind, so an equal ID from
        // the other rule table is not taken for it.
        const QLatin1String ruleTable(chapter.Typ == 2 ? "sznVMItemTst" : "sznVMItemPrk");
        // Walks backwards, so removeAt does not shift the rules still to be visited.
        for (qsizetype i = chapter.Rules.size() - 1; i >= 0; --i) {
            TkoVMRule &rule = chapter.Rules[i];
            // Rules that are not affected keep their IDs and are updated on the next save.
            if (!chapterGone && !(aGone.Table == ruleTable && rule.ID == aGone.ID))
                continue;
            rule.ID = -1;
            // A rule without a unit (-1) stays. A rule whose unit no longer exists is removed.
            if (rule.TemCelekID >= 0 && !unitExists(rule.TemCelekID))
                chapter.Rules.removeAt(i);
        }
    }
}

} // namespace

// TemCelekNazev is left out because it is display text from the join. ID does count, so a saved
// rule and the same rule marked new are unequal.
bool TkoVMRule::operator==(const TkoVMRule &aOther) const
{
    return ID == aOther.ID && TemCelekID == aOther.TemCelekID && AutoUseSubTemCelky == aOther.AutoUseSubTemCelky
           && AutoPocPrikladu == aOther.AutoPocPrikladu && AutoPocOt == aOther.AutoPocOt && AutoMask == aOther.AutoMask
           && Primo == aOther.Primo && Zakazane == aOther.Zakazane && OmezitOdp == aOther.OmezitOdp
           && PocetOdp == aOther.PocetOdp;
}

// PRKTSTPocet is left out because writeChapter derives it. Rules compare element by element in
// their order.
bool TkoVMChapter::operator==(const TkoVMChapter &aOther) const
{
    return ID == aOther.ID && Typ == aOther.Typ && ALLNazev == aOther.ALLNazev && ALLPoznamka == aOther.ALLPoznamka
           && FontSize == aOther.FontSize && FontBold == aOther.FontBold && FontItalic == aOther.FontItalic
           && FontUnderline == aOther.FontUnderline && PrintOnNewPage == aOther.PrintOnNewPage
           && TXTTemCelekID == aOther.TXTTemCelekID && ShowText == aOther.ShowText && TXTShowFiles == aOther.TXTShowFiles
           && MixSeparate == aOther.MixSeparate && TSTOrderByDifficulty == aOther.TSTOrderByDifficulty
           && TSTHasTimeLimit == aOther.TSTHasTimeLimit && TSTTimeLimit == aOther.TSTTimeLimit
           && TSTAllowMoving == aOther.TSTAllowMoving && TSTShowResults == aOther.TSTShowResults && Rules == aOther.Rules;
}

namespace TkoVMStore {

// An unknown ID or a failed query returns a default material with ID -1 and no chapters.
TkoVMMaterial Load(int32_t aListID)
{
    TkoVMMaterial material;
    auto list = koAppServices->QueryOpen(koVyuka, QStringLiteral("SELECT * FROM sznVMList WHERE ID = ?"), {aListID});
    if (!list || list->IsEmpty())
        return material;
    const Row row(*list);
    material.ID = aListID;
    material.FolderID = row.Int("FolderID", -1);
    material.Nazev = row.Text("Nazev");
    material.Poznamka = row.Bytes("Poznamka");
    material.Publikovat = row.Bool("Publikovat");
    material.Typ = row.Int("Typ");
    material.UserID = row.Int("UserID", -1);

    // Chapters come in OrderNr order, with ties broken by ID. chapterOf maps each chapter ID to
    // its index in Chapters so rules can be attached.
    auto items = koAppServices->QueryOpen(koVyuka, QStringLiteral("SELECT * FROM sznVMItems WHERE ListID = ? ORDER BY OrderNr, ID"),
                                          {aListID});
    QHash<int32_t, int> chapterOf;
    const Row itemRow(*items);
    for (items->First(); !items->Eof(); items->Next()) {
        material.Chapters << readChapter(itemRow);
        chapterOf.insert(material.Chapters.last().ID, int(material.Chapters.size()) - 1);
    }
    // Two passes, written-test rules first and then test rules. Each query is limited to this
    // material's chapters and sorted so that rules are appended in OrderNr order.
    for (const bool test : {false, true}) {
        auto rules = koAppServices->QueryOpen(
            koVyuka,
            QStringLiteral("SELECT r.*, t.Nazev AS TemCelekNazev FROM %1 r LEFT OUTER JOIN sznTemCelky t ON t.ID = r.TemCelekID "
                           "WHERE r.ItemsID IN (SELECT ID FROM sznVMItems WHERE ListID = ?) ORDER BY r.ItemsID, r.OrderNr, r.ID")
                .arg(test ? QStringLiteral("sznVMItemTst") : QStringLiteral("sznVMItemPrk")),
            {aListID});
        const Row ruleRow(*rules);
        for (rules->First(); !rules->Eof(); rules->Next()) {
            const auto chapter = chapterOf.constFind(ruleRow.Int("ItemsID", -1));
            // A rule is skipped when its chapter is not in this material, or when its table does
            // not match the chapter's Typ (1 for sznVMItemPrk, 2 for sznVMItemTst).
            if (chapter == chapterOf.constEnd() || material.Chapters[*chapter].Typ != (test ? 2 : 1))
                continue;
            material.Chapters[*chapter].Rules << readRule(ruleRow, test);
        }
    }
    return material;
}

// Compares by position, so swapping two chapters counts as a change even though the set is the
// same. Rules are compared with operator==, which includes their IDs.
bool ChaptersChanged(const TkoVMMaterial &aBefore, const TkoVMMaterial &aAfter)
{
    // What a printed variation was drawn from: the chapters in their order, their kinds, the text chapters' units
    // and every rule. Names, notes, fonts and print settings are read afresh when printing.
    if (aBefore.Chapters.size() != aAfter.Chapters.size())
        return true;
    for (int i = 0; i < aBefore.Chapters.size(); ++i) {
        const TkoVMChapter &before = aBefore.Chapters[i];
        const TkoVMChapter &after = aAfter.Chapters[i];
        if (before.ID != after.ID || before.Typ != after.Typ || before.TXTTemCelekID != after.TXTTemCelekID
            || before.MixSeparate != after.MixSeparate || !(before.Rules == after.Rules))
            return true;
    }
    return false;
}

// A negative ID, meaning an unsaved material, returns 0 without a query.
int PrintedVariations(int32_t aListID)
{
    if (aListID < 0)
        return 0;
    auto rows = koAppServices->QueryOpen(koVyuka, QStringLiteral("SELECT Count(ID) AS Pocet FROM sznGVLists WHERE ListID = ?"),
                                         {aListID});
    // Count(ID) yields one row; the empty check covers a failed query.
    return rows && !rows->IsEmpty() ? rows->FieldByName(QStringLiteral("Pocet"))->AsInteger() : 0;
}

void Save(TkoVMMaterial &aMaterial, const TkoVMMaterial &aBefore, bool aDeleteVariations)
{
    // Written on a copy: after a rollback the new rows' IDs would point at nothing.
    TkoVMMaterial saved = aMaterial;
    // Maps each loaded chapter ID to its loaded state so that writeRules can find the rules to
    // delete. The pointers point into aBefore and are valid only for this call.
    QHash<int32_t, const TkoVMChapter *> before;
    for (const TkoVMChapter &chapter : aBefore.Chapters)
        before.insert(chapter.ID, &chapter);
    koAppServices->TransactionStart();
    try {
        // Printed variations are deleted first, in the same transaction, and only for a material
        // that already exists.
        if (aDeleteVariations && saved.ID >= 0)
            dmVyukaDelete()->DeleteGVListsByListID({saved.ID});
        // The list row is written before any chapter so that a new material's ID is available for
        // ListID.
        saved.ID = writeRow(QStringLiteral("sznVMList"), saved.ID,
                            {"FolderID", "Nazev", "Poznamka", "Publikovat", "Typ", "UserID"},
                            {saved.FolderID, saved.Nazev, saved.Poznamka, saved.Publikovat, saved.Typ, saved.UserID});
        // Chapters that were loaded but are no longer in the edit are deleted before the remaining
        // chapters are written.
        QSet<int32_t> kept;
        for (const TkoVMChapter &chapter : saved.Chapters)
            kept.insert(chapter.ID);
        TdmVyukaDelete::IdList gone;
        for (const TkoVMChapter &chapter : aBefore.Chapters)
            if (chapter.ID >= 0 && !kept.contains(chapter.ID))
                gone << chapter.ID;
        dmVyukaDelete()->DeleteVMItems(gone);
        for (int i = 0; i < saved.Chapters.size(); ++i)
            writeChapter(saved.Chapters[i], saved.ID, i + 1, before.value(saved.Chapters[i].ID, nullptr));
        koAppServices->TransactionCommit();
    } catch (const RowGone &e) {
        koAppServices->TransactionRollback();
        // Rolls back first, then applies markNew to aMaterial rather than to saved, so the edit
        // comes back with the lost rows marked new and without the IDs of rows the rollback undid.
        // The exception is rethrown so the caller can show it.
        markNew(aMaterial, e);
        throw;
    } catch (...) {
        koAppServices->TransactionRollback();
        throw;
    }
    // Only a committed save replaces aMaterial, and the replacement carries the new IDs.
    aMaterial = saved;
}

int PocetPrikladu(const TkoVMChapter &aChapter)
{
    // A direct choice counts once and not at all when it is forbidden as well: the generator leaves it out.
    int total = 0;
    for (const TkoVMRule &rule : aChapter.Rules) {
        // Example: AutoPocPrikladu 5, Primo {a, b, b, c} and Zakazane {c} give the set {a, b}, so
        // the rule adds 7. A duplicate in Primo counts once.
        const QSet<QString> zakazane(rule.Zakazane.begin(), rule.Zakazane.end());
        QSet<QString> primo;
        for (const QString &id : rule.Primo)
            if (!zakazane.contains(id))
                primo.insert(id);
        total += rule.AutoPocPrikladu + int(primo.size());
    }
    return total;
}

// Only Typ is set; everything else keeps the struct defaults, including ID -1, so the chapter is
// inserted on save.
TkoVMChapter NewChapter(int aTyp)
{
    TkoVMChapter chapter;
    chapter.Typ = aTyp;
    return chapter;
}

QList<TkoVMChapter> InitialChapters(int aTyp)
{
    // Typ 0 and any unknown type start with no chapters.
    switch (aTyp) {
    case 1: return {NewChapter(1)};
    case 2: return {NewChapter(2)};
    case 3: return {NewChapter(1), NewChapter(2)};
    default: return {};
    }
}

} // namespace TkoVMStore
