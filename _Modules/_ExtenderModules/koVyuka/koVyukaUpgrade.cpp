#include "koVyukaUpgrade.h"

#include "koVyukaIntfUnit.h"
#include "koVyukaResourcesUnit.h"
#include "koVyukaUtils.h"

#include <koApplicationServices.h>
#include <koDataField.h>
#include <koDataSet.h>
#include <koErrorDialog.h>
#include <koExtUtils.h>
#include <koProgressIntfUnit.h>
#include <koValueStoreIntfUnit.h>

#include <QDateTime>
#include <QHash>

namespace {

// Rows between two batch commits.
constexpr int UnitBatch = 299;
constexpr int RichTextBatch = 10;

const QString IsRTFDataZipped = QStringLiteral("IsRTFDataZipped");
const QString IsOleConverted = QStringLiteral("IsOleConverted");

// A transaction committed in batches: Row() after every row commits and starts again after each batch; the
// end commits what is left, also when an error ends the loop (the error then goes on).
class BatchTransaction
{
public:
    explicit BatchTransaction(int aBatch)
        : m_batch(aBatch)
    {
        koAppServices->TransactionStart();
    }
    // Only reached without Finish while an error unwinds: what the batches wrote is committed as it was,
    // and a failing commit must not replace the error already on its way.
    ~BatchTransaction()
    {
        if (!m_open)
            return;
        try {
            koAppServices->TransactionCommit();
        } catch (...) {
        }
    }
    void Finish()
    {
        m_open = false;
        koAppServices->TransactionCommit();
    }
    void Row()
    {
        if (++m_count % m_batch != 0)
            return;
        koAppServices->TransactionCommit();
        koAppServices->TransactionStart();
    }

private:
    int m_batch;
    int m_count = 0;
    bool m_open = true;
};

QHash<int, int> questionCounts(TkoCustomModule *aModule, const QString &aTable)
{
    QHash<int, int> counts;
    const auto rows = koAppServices->QueryOpen(
        aModule, QStringLiteral("SELECT sznTemCelky.ID, Count(%1.ID) Pocet FROM sznTemCelky "
                                "LEFT OUTER JOIN %1 ON (sznTemCelky.ID = %1.TemCelekID) "
                                "GROUP BY sznTemCelky.ID ORDER BY sznTemCelky.ID").arg(aTable));
    for (rows->First(); !rows->Eof(); rows->Next())
        counts.insert(rows->FieldByName(QStringLiteral("ID"))->AsInteger(),
                      rows->FieldByName(QStringLiteral("Pocet"))->AsInteger());
    return counts;
}

void upgradeUnits(TkoCustomModule *aModule)
{
    const QHash<int, int> open = questionCounts(aModule, QStringLiteral("sznPriklady"));
    const QHash<int, int> test = questionCounts(aModule, QStringLiteral("sznOtazky"));
    const auto units = koAppServices->QueryOpen(
        aModule, QStringLiteral("SELECT ID, GUID, DefaultFontName FROM sznTemCelky ORDER BY ID"));
    BatchTransaction transaction(UnitBatch);
    for (units->First(); !units->Eof(); units->Next()) {
        const int id = units->FieldByName(QStringLiteral("ID"))->AsInteger();
        if (units->FieldByName(QStringLiteral("GUID"))->AsString().isEmpty())
            koAppServices->QueryExec(aModule,
                                     QStringLiteral("UPDATE sznTemCelky SET GUID = ?, DatumPosledniZmeny = ?, "
                                                    "CreatedByUserID = ? WHERE ID = ?"),
                                     QVariantList{CreateNewGUID(), QDateTime::currentDateTime(), -1, id});
        if (units->FieldByName(QStringLiteral("DefaultFontName"))->AsString().isEmpty())
            koAppServices->QueryExec(aModule,
                                     QStringLiteral("UPDATE sznTemCelky SET DefaultFontName = ?, DefaultFontSize = ?, "
                                                    "PocetOtevrenychOtazek = ?, PocetTestovychOtazek = ?, "
                                                    "PocetFiles = ? WHERE ID = ?"),
                                     QVariantList{QStringLiteral("Tahoma"), 8, open.value(id), test.value(id), 0, id});
        transaction.Row();
    }
    transaction.Finish();
}

void regenerateGUIDOtazky(TkoCustomModule *aModule, const QString &aTable)
{
    const auto rows = koAppServices->QueryOpen(
        aModule, QStringLiteral("SELECT ID FROM %1 WHERE GUID IS NULL OR GUID = '' ORDER BY ID").arg(aTable));
    BatchTransaction transaction(UnitBatch);
    for (rows->First(); !rows->Eof(); rows->Next()) {
        koAppServices->QueryExec(aModule, QStringLiteral("UPDATE %1 SET GUID = ?, DatumPosledniZmeny = ? WHERE ID = ?").arg(aTable),
                                 QVariantList{CreateNewGUID(), QDateTime::currentDateTime(),
                                              rows->FieldByName(QStringLiteral("ID"))->AsInteger()});
        transaction.Row();
    }
    transaction.Finish();
}

// GUIDs written in lower case by older versions get the one stored form (upper case), so that every GUID of
// the data reads the same in lists, exports and archives.
void upperCaseGUIDs(TkoCustomModule *aModule)
{
    for (const char *table : {"sznTemCelky", "sznPriklady", "sznOtazky", "sznTemFiles"})
        koAppServices->QueryExec(aModule, QStringLiteral("UPDATE %1 SET GUID = Upper(GUID) WHERE GUID <> Upper(GUID)")
                                              .arg(QString::fromLatin1(table)));
}

struct RichTextFields
{
    const char *table;
    QStringList fields;
};

const QList<RichTextFields> &richTextFields()
{
    static const QList<RichTextFields> list{
        {"sznTemCelky", {"UcebniText", "DPProStudenty", "DPProUcitele", "DPZapis"}},
        {"sznPriklady", {"Zadani", "Navod", "Reseni", "Vysledek"}},
        {"sznOtazky", {"Zadani"}},
        {"sznOdpKlas", {"Odpoved"}},
        {"sznOdpSer", {"Odpoved"}},
        {"sznOdpPrir", {"Left", "Right"}},
        {"sznVMList", {"Poznamka"}},
        {"sznVMItems", {"ALLPoznamka"}},
        {"sznGVZad", {"Zadani", "Navod", "Reseni", "Vysledek"}},
        {"sznGVOdp", {"Odp1", "Odp2"}}};
    return list;
}

QByteArray bytesOf(const QVariant &aValue)
{
    return aValue.typeId() == QMetaType::QString ? aValue.toString().toUtf8() : aValue.toByteArray();
}

QString quoted(const QString &aField)
{
    // "Left" and "Right" are reserved words.
    return QLatin1Char('"') + aField.toLower() + QLatin1Char('"');
}

void compressTableFields(TkoCustomModule *aModule, const RichTextFields &aTable)
{
    const QString table = QString::fromLatin1(aTable.table);
    QStringList columns;
    QStringList assignments;
    for (const QString &field : aTable.fields) {
        columns << quoted(field);
        assignments << quoted(field) + QStringLiteral(" = ?");
    }
    const auto rows = koAppServices->QueryOpen(
        aModule, QStringLiteral("SELECT ID, %1 FROM %2 ORDER BY ID").arg(columns.join(QStringLiteral(", ")), table));
    TkoProgressScope progress(aModule, QString::fromUtf8(_STR_WAIT_UpdatingRecord), rows->RecordCount());
    const QString update =
        QStringLiteral("UPDATE %1 SET %2 WHERE ID = ?").arg(table, assignments.join(QStringLiteral(", ")));
    BatchTransaction transaction(RichTextBatch);
    for (rows->First(); !rows->Eof(); rows->Next()) {
        QVariantList values;
        bool changed = false;
        for (const QString &field : aTable.fields) {
            const QVariant stored = rows->FieldByName(field)->Value();
            if (stored.isNull() || !stored.isValid()) {
                values << QVariant(QMetaType(QMetaType::QByteArray));
                continue;
            }
            const QByteArray before = bytesOf(stored);
            const QByteArray after = RTFCompress(before);
            changed = changed || after != before;
            values << after;
        }
        if (changed) {
            values << rows->FieldByName(QStringLiteral("ID"))->AsInteger();
            koAppServices->QueryExec(aModule, update, values);
        }
        transaction.Row();
        progress.Step();
    }
    transaction.Finish();
}

void zipRTFFields(TkoCustomModule *aModule)
{
    if (koValueStoreIntf->LoadBoolean(aModule, IsRTFDataZipped))
        return;
    {
        TkoProgressScope progress(aModule, QString::fromUtf8(_STR_WAIT_ZippingDatabase), int(richTextFields().size()));
        for (const RichTextFields &table : richTextFields()) {
            compressTableFields(aModule, table);
            progress.Step();
        }
    }
    koValueStoreIntf->SaveBoolean(aModule, IsRTFDataZipped, true);
}

// The conversion needs an outside library for Windows that does not exist here, and no later install would
// find it either: the texts stay as they are (their objects are shown by their pictures), the administrator is
// told once, and the flag records that the step is done, so that no later install says it again.
void convertOleFields(TkoCustomModule *aModule)
{
    if (koValueStoreIntf->LoadBoolean(aModule, IsOleConverted))
        return;
    ShowMsg(koApplicationTitle(), QString::fromUtf8(_STR_OleNotConverted));
    koValueStoreIntf->SaveBoolean(aModule, IsOleConverted, true);
}

} // namespace

void koVyukaUpgradeData(TkoCustomModule *aModule)
{
    if (!koAppServices)
        return;
    TkoProgressScope progress(aModule, QString::fromUtf8(_STR_WAIT_UpdatingDatabase), 6);
    upgradeUnits(aModule);
    // Units of the oldest data have no files column filled; there are no files of theirs yet either.
    koAppServices->QueryExec(aModule, QStringLiteral("UPDATE sznTemCelky SET PocetFiles = ("
                                                     "SELECT Count(sznTemFiles.ID) FROM sznTemFiles "
                                                     "WHERE sznTemFiles.TemCelekID = sznTemCelky.ID) "
                                                     "WHERE PocetFiles IS NULL"));
    progress.Step();
    regenerateGUIDOtazky(aModule, QStringLiteral("sznPriklady"));
    progress.Step();
    regenerateGUIDOtazky(aModule, QStringLiteral("sznOtazky"));
    upperCaseGUIDs(aModule);
    progress.Step();
    koAppServices->QueryExec(aModule, QStringLiteral("UPDATE sznVMItems SET PrintOnNewPage = ? WHERE PrintOnNewPage IS NULL"),
                             QVariantList{false});
    progress.Step();
    zipRTFFields(aModule);
    progress.Step();
    convertOleFields(aModule);
    progress.Step();
}
