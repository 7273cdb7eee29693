#pragma once

#include "koVyukaIntfUnit.h"

#include <QList>
#include <QString>
#include <QVariantList>

#include <cstdint>
#include <functional>

class SqlDialect;
class TkoApplicationServices;
enum class SqlRowLock;

// Every delete of teaching data: the records and everything that depends on them, since the database
// does not keep the relations of the teaching tables. One call is one transaction; each level of the
// cascade runs in a savepoint of its own, and any failure rolls the whole call back and is reported, so a
// failing lower level never leaves orphans behind a level that was already deleted. IDs are parsed as
// integers before they become part of a statement; ID lists stored in rules and chapters are cleaned of the
// deleted IDs.
class KOVYUKA_INTF TdmVyukaDelete
{
public:
    using IdList = QList<int32_t>;

    // Deletes through aServices, whose data connection speaks aDialect; by default through the services current
    // at each call and their database server's data connection.
    explicit TdmVyukaDelete(TkoApplicationServices *aServices = nullptr, const SqlDialect *aDialect = nullptr)
        : m_services(aServices), m_dialect(aDialect)
    {
    }

    // aTableName (compared exactly) selects the operation, aIDs is the ";"-list of its IDs; entries that are
    // not integers are left out. An unknown name or an empty list deletes nothing. Errors are shown, not raised.
    void DeleteRecords(const QString &aTableName, const QString &aIDs);

    void DeleteGVItems(const IdList &aIDs);
    void DeleteGVLists(const IdList &aIDs);
    void DeleteGVListsByListID(const IdList &aIDs);
    void DeleteVMItemPrk(const IdList &aIDs);
    void DeleteVMItemTst(const IdList &aIDs);
    void DeleteVMItems(const IdList &aIDs);
    void DeleteVMList(const IdList &aIDs);
    void DeletePriklady(const IdList &aIDs);
    void DeleteOtazky(const IdList &aIDs);
    void DeleteTemFile(const IdList &aIDs);
    // The units with everything in them. Their rows are locked first, so that a transaction still writing into
    // them (an import on another workstation) ends before anything of them is read. A unit that has sub-units
    // not among aIDs (given to it meanwhile) is not deleted: koException, and nothing is deleted.
    void DeleteTemCelky(const IdList &aIDs);

    // The integers of a ";"-list, in order; the SQL list of IDs ("1,2,3").
    static IdList StrToIdList(const QString &aIDs);
    static QString WhereIn(const IdList &aIDs);
    // aList (";"-separated) without one entry for each of aDeleted (the first occurrence, compared as text).
    static QString RemoveIDs(const QString &aList, const IdList &aDeleted);

    // Statements run since the data module was made (for measurements).
    int StatementCount() const { return m_statements; }

private:
    TkoApplicationServices *Services() const;
    QString RowLock(SqlRowLock aLock) const;
    void Level(const IdList &aIDs, const std::function<void()> &aSteps);
    IdList Collect(const QString &aSQL, const IdList &aIDs, const QVariantList &aParams = {});
    void Exec(const QString &aSQL, const IdList &aIDs);
    void CleanLists(const QString &aSelect, const IdList &aIDs, const QStringList &aFields, const QString &aTable);

    TkoApplicationServices *m_services;
    const SqlDialect *m_dialect;
    int m_statements = 0;
};

// The data module, made on first use; freed by the module object when it goes.
KOVYUKA_INTF TdmVyukaDelete *dmVyukaDelete();
void dmVyukaDeleteDestroy();
