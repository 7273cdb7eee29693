/*
 * Deletes teaching records named by a table name and a semicolon-separated ID list, removing
 * dependent rows in other tables before the rows themselves. DeleteRecords looks the table up,
 * shows a progress caption, parses the IDs and runs the matching Delete method inside a
 * transaction, turning any exception into a message. Each Delete method wraps its steps in Level,
 * which gives every step its own transaction. Inside a Level, Collect selects dependent IDs that
 * feed the next method down, Exec runs a statement with the IDs spliced in, and CleanLists strips
 * deleted IDs out of list columns of rows that point at them. Every statement issued through these
 * three adds to m_statements.
 */
#include "dmVyukaDeleteUnit.h"

#include "koVyukaResourcesUnit.h"
#include "koVyukaUnit.h"
#include "koVyukaUtils.h"

#include <koApplicationServices.h>
#include <koDataField.h>
#include <koDataSet.h>
#include <koErrorDialog.h>
#include <koException.h>
#include <koProgressIntfUnit.h>
#include <koUtils.h>

#include <QHash>
#include <QSet>

#include <SqlDialect.h>

#include <memory>

namespace {

// One instance for the process, held in a function-local static: dmVyukaDelete creates it and
// dmVyukaDeleteDestroy releases it.
std::unique_ptr<TdmVyukaDelete> &instance()
{
    static std::unique_ptr<TdmVyukaDelete> dm;
    return dm;
}

// CleanLists writes list columns back as UTF-8 bytes, so a column can be read back as a byte
// array; those bytes are decoded as UTF-8, and every other value goes through toString.
QString textOf(const QVariant &aValue)
{
    return aValue.typeId() == QMetaType::QByteArray ? QString::fromUtf8(aValue.toByteArray()) : aValue.toString();
}

} // namespace

// Created lazily on the first call; after dmVyukaDeleteDestroy the next call builds a fresh
// instance.
TdmVyukaDelete *dmVyukaDelete()
{
    if (!instance())
        instance() = std::make_unique<TdmVyukaDelete>();
    return instance().get();
}

void dmVyukaDeleteDestroy()
{
    instance().reset();
}

// Items are trimmed and those that do not parse are dropped. For example, " 3; x;;7 " splits into
// "3", " x" and "7 " (the empty item is skipped), "x" fails to parse, and the result is {3, 7}.
// Empty input gives an empty list.
TdmVyukaDelete::IdList TdmVyukaDelete::StrToIdList(const QString &aIDs)
{
    IdList ids;
    for (const QString &item : aIDs.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        bool ok = false;
        const int32_t id = item.trimmed().toInt(&ok);
        if (ok)
            ids << id;
    }
    return ids;
}

// Builds the text placed into the "IN (%1)" of every statement, e.g. {3, 7} gives "3,7". Callers
// reach it only through Level, which returns before any step when the list is empty.
QString TdmVyukaDelete::WhereIn(const IdList &aIDs)
{
    QStringList items;
    items.reserve(aIDs.size());
    for (int32_t id : aIDs)
        items << QString::number(id);
    return items.join(QLatin1Char(','));
}

// Each deleted ID removes as many entries as it occurs in aDeleted, not every match. For example,
// with entries 3, 5, 3 and aDeleted {3}, only the first 3 goes and 5, 3 remain. When nothing is
// removed the input string is returned untouched, so CleanLists sees no change and writes nothing.
QString TdmVyukaDelete::RemoveIDs(const QString &aList, const IdList &aDeleted)
{
    QHash<QString, int> toRemove;
    for (int32_t id : aDeleted)
        ++toRemove[QString::number(id)];
    QStringList kept;
    bool removed = false;
    for (const QString &entry : StringToList(aList)) {
        auto found = toRemove.find(entry);
        if (found != toRemove.end() && found.value() > 0) {
            --found.value();
            removed = true;
            continue;
        }
        kept << entry;
    }
    return removed ? ListToString(kept) : aList;
}

// A table without an operation, an ID list with no valid number, or missing services deletes
// nothing. The progress window is still opened, with the generic caption when the table is
// unknown, and then closed.
void TdmVyukaDelete::DeleteRecords(const QString &aTableName, const QString &aIDs)
{
    struct Operation
    {
        const char *caption;
        void (TdmVyukaDelete::*run)(const IdList &);
    };
    static const QHash<QString, Operation> operations{
        {QStringLiteral("sznTemCelky"), {_STR_WAIT_DeletingTemCelky, &TdmVyukaDelete::DeleteTemCelky}},
        {QStringLiteral("sznTemFiles"), {_STR_WAIT_DeletingTemFile, &TdmVyukaDelete::DeleteTemFile}},
        {QStringLiteral("sznOtazky"), {_STR_WAIT_DeletingOtazky, &TdmVyukaDelete::DeleteOtazky}},
        {QStringLiteral("sznPriklady"), {_STR_WAIT_DeletingPriklady, &TdmVyukaDelete::DeletePriklady}},
        {QStringLiteral("sznVMList"), {_STR_WAIT_DeletingVMList, &TdmVyukaDelete::DeleteVMList}},
        {QStringLiteral("sznVMItems"), {_STR_WAIT_DeletingVMItems, &TdmVyukaDelete::DeleteVMItems}},
        {QStringLiteral("sznVMItemTst"), {_STR_WAIT_DeletingVMItemTst, &TdmVyukaDelete::DeleteVMItemTst}},
        {QStringLiteral("sznVMItemPrk"), {_STR_WAIT_DeletingVMItemPrk, &TdmVyukaDelete::DeleteVMItemPrk}},
        {QStringLiteral("sznGVListsByListID"), {_STR_WAIT_DeletingGVListsByListID, &TdmVyukaDelete::DeleteGVListsByListID}},
        {QStringLiteral("sznGVLists"), {_STR_WAIT_DeletingGVLists, &TdmVyukaDelete::DeleteGVLists}},
        {QStringLiteral("sznGVItems"), {_STR_WAIT_DeletingGVItems, &TdmVyukaDelete::DeleteGVItems}}};
    const auto found = operations.constFind(aTableName);
    const char *caption = found == operations.constEnd() ? _STR_WAIT_Deleting : found->caption;
    if (koProgressIntf)
        koProgressIntf->New(koVyuka, QString::fromUtf8(caption), 0);
    const IdList ids = StrToIdList(aIDs);
    TkoApplicationServices *services = Services();
    if (found != operations.constEnd() && !ids.isEmpty() && services) {
        try {
            // The outer transaction spans the whole cascade: the transactions that Level starts
            // are opened and closed inside this one.
            services->TransactionStart();
            try {
                (this->*found->run)(ids);
            } catch (...) {
                // Rolled back before the rethrow, so by the time the message below is shown the
                // partial deletion is already undone.
                services->TransactionRollback();
                throw;
            }
            services->TransactionCommit();
        } catch (const std::exception &error) {
            ShowMsg(koApplicationTitle(), QString::fromUtf8(error.what()));
        } catch (...) {
            ShowMsg(koApplicationTitle(), QString::fromUtf8(_STR_DeleteFailed));
        }
    }
    if (koProgressIntf)
        koProgressIntf->Close(koVyuka);
}

// Falls back to the global application services whenever no services object was set on this
// instance.
TkoApplicationServices *TdmVyukaDelete::Services() const
{
    return m_services ? m_services : koAppServices;
}

// Uses the dialect's row-lock clause when a dialect is set, and otherwise the module's own helper
// for the same lock.
QString TdmVyukaDelete::RowLock(SqlRowLock aLock) const
{
    return m_dialect ? m_dialect->rowLockClause(aLock) : koVyukaRowLockClause(aLock);
}

// Returning on an empty list ends the cascade where a Collect found no rows. It also keeps WhereIn
// from producing "IN ()".
void TdmVyukaDelete::Level(const IdList &aIDs, const std::function<void()> &aSteps)
{
    if (aIDs.isEmpty())
        return;
    TkoApplicationServices *services = Services();
    services->TransactionStart();
    try {
        aSteps();
    } catch (...) {
        services->TransactionRollback();
        throw;
    }
    services->TransactionCommit();
}

// The query must name its wanted column UseID; rows where it is null are skipped. The ID list
// replaces %1 before any parameters are bound, so aParams only fill "?" placeholders.
TdmVyukaDelete::IdList TdmVyukaDelete::Collect(const QString &aSQL, const IdList &aIDs, const QVariantList &aParams)
{
    ++m_statements;
    const auto rows = aParams.isEmpty() ? Services()->QueryOpen(koVyuka, aSQL.arg(WhereIn(aIDs)))
                                        : Services()->QueryOpen(koVyuka, aSQL.arg(WhereIn(aIDs)), aParams);
    IdList ids;
    ids.reserve(rows->RecordCount());
    Field *useID = rows->FieldByName(QStringLiteral("UseID"));
    for (rows->First(); !rows->Eof(); rows->Next())
        if (!useID->Value().isNull())
            ids << useID->AsInteger();
    return ids;
}

void TdmVyukaDelete::Exec(const QString &aSQL, const IdList &aIDs)
{
    ++m_statements;
    Services()->QueryExec(koVyuka, aSQL.arg(WhereIn(aIDs)));
}

// aSelect must return ID and every field in aFields. For the fields {A, B} the update reads
// "UPDATE T SET A = ?, B = ? WHERE ID = ?", with the values bound in that order and the ID last.
// Every field of a changed row is written, even those that kept their value, and rows with no
// change issue no update.
void TdmVyukaDelete::CleanLists(const QString &aSelect, const IdList &aIDs, const QStringList &aFields,
                                const QString &aTable)
{
    ++m_statements;
    const auto rows = Services()->QueryOpen(koVyuka, aSelect.arg(WhereIn(aIDs)));
    QStringList assignments;
    for (const QString &field : aFields)
        assignments << field + QStringLiteral(" = ?");
    const QString update = QStringLiteral("UPDATE %1 SET %2 WHERE ID = ?").arg(aTable, assignments.join(QStringLiteral(", ")));
    for (rows->First(); !rows->Eof(); rows->Next()) {
        QVariantList values;
        bool changed = false;
        for (const QString &field : aFields) {
            const QString before = textOf(rows->FieldByName(field)->Value());
            const QString after = RemoveIDs(before, aIDs);
            changed = changed || after != before;
            values << after.toUtf8();
        }
        if (!changed)
            continue;
        values << rows->FieldByName(QStringLiteral("ID"))->AsInteger();
        ++m_statements;
        Services()->QueryExec(koVyuka, update, values);
    }
}

// Children go first: the answers whose task belongs to one of the items, then those tasks, then
// the items.
void TdmVyukaDelete::DeleteGVItems(const IdList &aIDs)
{
    Level(aIDs, [&] {
        Exec(QStringLiteral("DELETE FROM sznGVOdp WHERE ID IN (SELECT sznGVOdp.ID FROM sznGVOdp "
                            "LEFT OUTER JOIN sznGVZad ON (sznGVZad.ID = sznGVOdp.GVZadID) "
                            "LEFT OUTER JOIN sznGVItems ON (sznGVItems.ID = sznGVZad.GVItemID) "
                            "WHERE sznGVItems.ID IN (%1))"),
             aIDs);
        Exec(QStringLiteral("DELETE FROM sznGVZad WHERE ID IN (SELECT sznGVZad.ID FROM sznGVZad "
                            "LEFT OUTER JOIN sznGVItems ON (sznGVItems.ID = sznGVZad.GVItemID) "
                            "WHERE sznGVItems.ID IN (%1))"),
             aIDs);
        Exec(QStringLiteral("DELETE FROM sznGVItems WHERE ID IN (%1)"), aIDs);
    });
}

// The item IDs are collected through the sequence table before its rows are deleted, because
// afterwards nothing would link the items to these lists.
void TdmVyukaDelete::DeleteGVLists(const IdList &aIDs)
{
    Level(aIDs, [&] {
        DeleteGVItems(Collect(QStringLiteral("SELECT sznGVItemSeq.GVItemsID UseID FROM sznGVItemSeq "
                                             "WHERE sznGVItemSeq.GVListID IN (%1)"),
                              aIDs));
        Exec(QStringLiteral("DELETE FROM sznGVItemSeq WHERE sznGVItemSeq.GVListID IN (%1)"), aIDs);
        Exec(QStringLiteral("DELETE FROM sznGVLists WHERE sznGVLists.ID IN (%1)"), aIDs);
    });
}

// aIDs are IDs of material lists here. The lists that refer to them through ListID are collected
// and deleted, and the two tables keyed by VMListID are cleared directly.
void TdmVyukaDelete::DeleteGVListsByListID(const IdList &aIDs)
{
    Level(aIDs, [&] {
        DeleteGVLists(Collect(QStringLiteral("SELECT sznGVLists.ID UseID FROM sznGVLists "
                                             "WHERE sznGVLists.ListID IN (%1)"),
                              aIDs));
        Exec(QStringLiteral("DELETE FROM sznGVVyhPrOt WHERE VMListID IN (%1)"), aIDs);
        Exec(QStringLiteral("DELETE FROM sznGVVyhTab WHERE VMListID IN (%1)"), aIDs);
    });
}

void TdmVyukaDelete::DeleteVMItemPrk(const IdList &aIDs)
{
    Level(aIDs, [&] { Exec(QStringLiteral("DELETE FROM sznVMItemPrk WHERE sznVMItemPrk.ID IN (%1)"), aIDs); });
}

void TdmVyukaDelete::DeleteVMItemTst(const IdList &aIDs)
{
    Level(aIDs, [&] { Exec(QStringLiteral("DELETE FROM sznVMItemTst WHERE sznVMItemTst.ID IN (%1)"), aIDs); });
}

// The item's printing and on-screen parts are selected by ItemsID, and the generated items by
// ItemID.
void TdmVyukaDelete::DeleteVMItems(const IdList &aIDs)
{
    Level(aIDs, [&] {
        DeleteVMItemPrk(Collect(QStringLiteral("SELECT sznVMItemPrk.ID UseID FROM sznVMItemPrk "
                                               "WHERE sznVMItemPrk.ItemsID IN (%1)"),
                                aIDs));
        DeleteVMItemTst(Collect(QStringLiteral("SELECT sznVMItemTst.ID UseID FROM sznVMItemTst "
                                               "WHERE sznVMItemTst.ItemsID IN (%1)"),
                                aIDs));
        // Printed variations go with their chapters. Evaluated on-screen examinations are results of people,
        // whatever the kind of material; so are the unfinished examinations of tests: they all stay.
        DeleteGVItems(Collect(QStringLiteral("SELECT sznGVItems.ID UseID FROM sznGVItems "
                                             "WHERE (sznGVItems.ItemID IN (%1)) AND "
                                             "((COALESCE(sznGVItems.ForPrint, ?) = ?) OR "
                                             "((COALESCE(sznGVItems.Vyhodnoceno, ?) = ?) AND (COALESCE(sznGVItems.VMTyp, 0) <> 2)))"),
                              aIDs, QVariantList{false, true, false, false}));
        Exec(QStringLiteral("DELETE FROM sznVMItems WHERE ID IN (%1)"), aIDs);
    });
}

// Generated lists go first, then the list's items, then the lists themselves.
void TdmVyukaDelete::DeleteVMList(const IdList &aIDs)
{
    Level(aIDs, [&] {
        DeleteGVListsByListID(aIDs);
        DeleteVMItems(Collect(QStringLiteral("SELECT sznVMItems.ID UseID FROM sznVMItems "
                                             "WHERE sznVMItems.ListID IN (%1)"),
                              aIDs));
        Exec(QStringLiteral("DELETE FROM sznVMList WHERE ID IN (%1)"), aIDs);
    });
}

// Before the examples are deleted, their IDs are removed from the chosen and excluded lists of
// every printing part under the same thematic unit.
void TdmVyukaDelete::DeletePriklady(const IdList &aIDs)
{
    Level(aIDs, [&] {
        CleanLists(QStringLiteral("SELECT ID, PrimoVybranePriklady, ZakazanePriklady FROM sznVMItemPrk "
                                  "WHERE TemCelekID IN (SELECT sznPriklady.TemCelekID FROM sznPriklady WHERE ID IN (%1))"),
                   aIDs, {QStringLiteral("PrimoVybranePriklady"), QStringLiteral("ZakazanePriklady")},
                   QStringLiteral("sznVMItemPrk"));
        Exec(QStringLiteral("DELETE FROM sznPriklady WHERE ID IN (%1)"), aIDs);
    });
}

void TdmVyukaDelete::DeleteOtazky(const IdList &aIDs)
{
    Level(aIDs, [&] {
        CleanLists(QStringLiteral("SELECT ID, PrimoVybraneOtazky, ZakazaneOtazky FROM sznVMItemTst "
                                  "WHERE TemCelekID IN (SELECT sznOtazky.TemCelekID FROM sznOtazky "
                                  "WHERE sznOtazky.ID IN (%1))"),
                   aIDs, {QStringLiteral("PrimoVybraneOtazky"), QStringLiteral("ZakazaneOtazky")},
                   QStringLiteral("sznVMItemTst"));
        // The inner arg puts the table name in %1 and the literal text "%1" in %2, so that Exec's
        // own arg can still put the ID list there.
        for (const char *answers : {"sznOdpKlas", "sznOdpObr", "sznOdpPrir", "sznOdpSer", "sznOdpDopl"})
            Exec(QStringLiteral("DELETE FROM %1 WHERE OtazkaID IN (%2)").arg(QLatin1String(answers), QStringLiteral("%1")),
                 aIDs);
        Exec(QStringLiteral("DELETE FROM sznOtazky WHERE ID IN (%1)"), aIDs);
    });
}

// Deleted file IDs are first removed from TXTShowFiles of every item pointing at the same thematic
// unit.
void TdmVyukaDelete::DeleteTemFile(const IdList &aIDs)
{
    Level(aIDs, [&] {
        CleanLists(QStringLiteral("SELECT ID, TXTShowFiles FROM sznVMItems WHERE TXTTemCelekID IN "
                                  "(SELECT sznTemFiles.TemCelekID FROM sznTemFiles WHERE ID IN (%1))"),
                   aIDs, {QStringLiteral("TXTShowFiles")}, QStringLiteral("sznVMItems"));
        Exec(QStringLiteral("DELETE FROM sznTemFiles WHERE ID IN (%1)"), aIDs);
    });
}

// The lock, the child check and every dependent deletion run in a single Level. A throw here rolls
// all of it back, and DeleteRecords then shows the message.
void TdmVyukaDelete::DeleteTemCelky(const IdList &aIDs)
{
    Level(aIDs, [&] {
        // Locked before anything is read: an import writing under one of them commits first (its new rows are
        // then seen below), and one that comes later waits for this delete and then finds its destination gone.
        Collect(QStringLiteral("SELECT ID UseID FROM sznTemCelky WHERE ID IN (%1)") + RowLock(SqlRowLock::Update), aIDs);
        // A sub-unit the caller did not see (its tree was read before the sub-unit came) would be left under a
        // missing parent, shown by no window.
        const QSet<int32_t> deleted(aIDs.cbegin(), aIDs.cend());
        // Counts children outside the deleted set. For example, deleting {4, 9} when units 9 and
        // 12 have parent 4 collects 9 and 12; 9 is in the set and 12 is not, so added is 1 and the
        // delete is refused.
        int added = 0;
        for (int32_t child : Collect(QStringLiteral("SELECT ID UseID FROM sznTemCelky WHERE ParentID IN (%1)"), aIDs))
            added += deleted.contains(child) ? 0 : 1;
        if (added > 0)
            throw koException(QString::fromUtf8(_STR_TemCelkyGotChildren).arg(added));
        // Parts, items, examples, questions and files of the units are removed before the units,
        // each through its own method so that their dependents go too.
        DeleteVMItemPrk(Collect(QStringLiteral("SELECT ID UseID FROM sznVMItemPrk WHERE TemCelekID IN (%1)"), aIDs));
        DeleteVMItemTst(Collect(QStringLiteral("SELECT ID UseID FROM sznVMItemTst WHERE TemCelekID IN (%1)"), aIDs));
        DeleteVMItems(Collect(QStringLiteral("SELECT ID UseID FROM sznVMItems WHERE TXTTemCelekID IN (%1)"), aIDs));
        DeletePriklady(Collect(QStringLiteral("SELECT ID UseID FROM sznPriklady WHERE TemCelekID IN (%1)"), aIDs));
        DeleteOtazky(Collect(QStringLiteral("SELECT ID UseID FROM sznOtazky WHERE TemCelekID IN (%1)"), aIDs));
        DeleteTemFile(Collect(QStringLiteral("SELECT ID UseID FROM sznTemFiles WHERE TemCelekID IN (%1)"), aIDs));
        Exec(QStringLiteral("DELETE FROM sznTemCelky WHERE ID IN (%1)"), aIDs);
    });
}
