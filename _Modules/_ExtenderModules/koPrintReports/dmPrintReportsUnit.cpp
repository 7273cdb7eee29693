/*
 * Holds the in-memory tree the report window lists and the SQL access to user copies in
 * prSznCustRep. FilterDataSet reads the ID and caption of each copy of one report key into
 * m_copies, and LoadOriginalReports rebuilds the whole tree from that list and the reports it is
 * given, so FilterDataSet has to run first for the copies to appear. Reading, inserting, updating
 * and deleting a copy go through the connection from koPrintReportsDataConnection and throw
 * koException when there is none. The global dmPrintReports points at the live instance from
 * construction to destruction.
 */
#include "dmPrintReportsUnit.h"

#include "koPrintReportsResUnit.h"
#include "koPrintReportsRoutines.h"
#include "koPrintReportsUnit.h"

#include <koApplicationServices.h>
#include <koException.h>
#include <koReport.h>

#include <ReportTemplate.h>
#include <SqlConnection.h>

// Set by the constructor and cleared by the destructor only while it still points at that
// instance.
TdmPrintReports *dmPrintReports = nullptr;

namespace {

const QString FieldID = QStringLiteral("ID");
const QString FieldNazev = QStringLiteral("Nazev");
const QString FieldData = QStringLiteral("Data");
const QString FieldIsOriginal = QStringLiteral("IsOriginal");
const QString FieldParentID = QStringLiteral("ParentID");
const QString FieldCategory = QStringLiteral("Category");

SqlConnection &dataConnection()
{
    // A missing connection becomes a koException, so callers can use the reference without a null
    // check.
    SqlConnection *connection = koPrintReportsDataConnection();
    if (!connection)
        throw koException(QString::fromUtf8(_STR_PR_NoDatabase));
    return *connection;
}

// aChanged is the row count reported by exec: 0 means the row is gone, more than 1 means the ID is
// not unique. Both counts are put into the message.
void requireOneRow(int aChanged, int aID)
{
    if (aChanged != 1)
        throw koException(QString::fromUtf8(_STR_PR_CopyNotChanged).arg(aID).arg(aChanged));
}

} // namespace

TdmPrintReports::TdmPrintReports(QObject *aParent)
    : QObject(aParent)
{
    m_tree.setObjectName(QStringLiteral("memtblOriginalReports"));
    // The name comes first: the tree list draws its nodes in the first column.
    m_tree.AddFieldDef(FieldNazev, FieldType::String, 150);
    // AutoInc gives each appended row a new key. LoadOriginalReports reads it back right after
    // appending to learn the root IDs.
    m_tree.AddFieldDef(FieldID, FieldType::AutoInc);
    m_tree.AddFieldDef(FieldData, FieldType::Blob);
    m_tree.AddFieldDef(FieldIsOriginal, FieldType::Boolean);
    // A ParentID of -1 marks a root. The window also tests for -1 to tell roots from report rows.
    m_tree.AddFieldDef(FieldParentID, FieldType::Integer);
    m_tree.AddFieldDef(FieldCategory, FieldType::String, 100);
    m_tree.CreateDataSet();
    m_treeSource.SetDataSet(&m_tree);
    m_treeSource.setObjectName(QStringLiteral("srcOriginalReports"));
    dmPrintReports = this;
}

TdmPrintReports::~TdmPrintReports()
{
    m_treeSource.SetDataSet(nullptr);
    m_tree.EmptyTable();
    if (dmPrintReports == this)
        dmPrintReports = nullptr;
}

void TdmPrintReports::FilterDataSet(const QString &aKey)
{
    // The list is cleared first, so a query that returns nothing leaves no copies of the previous
    // key behind.
    m_copies.clear();
    const auto rows = koAppServices->QueryOpen(
        koPrintReports,
        QStringLiteral("SELECT ID, NewReportCaption FROM prSznCustRep WHERE OriginalReportName = ? ORDER BY ID"),
        QVariantList{aKey.left(150)});
    if (!rows)
        return;
    for (rows->First(); !rows->Eof(); rows->Next())
        m_copies.append({rows->Fields(0)->AsInteger(), rows->Fields(1)->AsString()});
}

void TdmPrintReports::AppendRow(const QString &aCategory, const QString &aName, const QByteArray &aData,
                                bool aIsOriginal, int aParentID)
{
    m_tree.Append();
    m_tree.FieldByName(FieldCategory)->SetAsString(aCategory);
    m_tree.FieldByName(FieldNazev)->SetAsString(aName);
    // Rows without data (the roots) leave Data unset.
    if (!aData.isEmpty())
        m_tree.FieldByName(FieldData)->SetAsBytes(aData);
    m_tree.FieldByName(FieldIsOriginal)->SetAsBoolean(aIsOriginal);
    m_tree.FieldByName(FieldParentID)->SetAsInteger(aParentID);
    m_tree.Post();
}

void TdmPrintReports::LoadOriginalReports(const QList<TkoReport *> &aReports)
{
    TkoPrintReportsProgress progress(QString::fromUtf8(_STR_WAIT_LoadingOriginalReports),
                                     int(m_copies.size() + aReports.size()));
    m_tree.DisableControls();
    const auto enable = qScopeGuard([this] { m_tree.EnableControls(); });
    m_tree.EmptyTable();
    m_tree.Open();
    // The first root is flagged as original and the second is not. Both have an empty name,
    // because the tree shows their Category text instead.
    AppendRow(QString::fromUtf8(_STR_OriginalReports), QString(), {}, true, -1);
    // The row just posted is still current, so this reads the ID that AutoInc gave the root.
    m_originalRootID = m_tree.FieldByName(FieldID)->AsInteger();
    AppendRow(QString::fromUtf8(_STR_CustomReports), QString(), {}, false, -1);
    m_customRootID = m_tree.FieldByName(FieldID)->AsInteger();
    for (TkoReport *report : aReports) {
        // An original row carries its whole saved template in Data.
        AppendRow(QString(), report->Template().documentName, ReportTemplate::save(report->Template()), true,
                  m_originalRootID);
        progress.StepIt();
    }
    for (const Copy &copy : std::as_const(m_copies)) {
        // A copy row carries only its ID as decimal text (ID 42 is stored as "42"). Its template
        // is read from the table when the row is opened.
        AppendRow(QString(), copy.Caption, QByteArray::number(copy.ID), false, m_customRootID);
        progress.StepIt();
    }
    // Ends on the first row, the originals root.
    m_tree.First();
}

void TdmPrintReports::AppendCopyRow(int aID, const QString &aCaption)
{
    // Uses the root ID from the last LoadOriginalReports. m_copies is not extended.
    AppendRow(QString(), aCaption, QByteArray::number(aID), false, m_customRootID);
}

std::optional<QByteArray> TdmPrintReports::ReadCopy(int aID) const
{
    const QVariant data =
        dataConnection().selectValue(QStringLiteral("SELECT ReportData FROM prSznCustRep WHERE ID = ?"), {aID});
    // No row gives an invalid QVariant, reported as nullopt.
    if (!data.isValid())
        return std::nullopt;
    return data.toByteArray();
}

int TdmPrintReports::InsertCopy(const QString &aKey, const QString &aCaption, const QByteArray &aData) const
{
    SqlConnection &connection = dataConnection();
    // The dialect adds the clause that returns the new ID, and insertReturningKey hands that key
    // back.
    const QString sql = QStringLiteral("INSERT INTO prSznCustRep (OriginalReportName, ReportData, NewReportCaption) "
                                       "VALUES (?, ?, ?)")
                        + connection.dialect().insertReturning(FieldID);
    return connection.insertReturningKey(sql, {aKey.left(150), aData, aCaption.left(200)}).toInt();
}

void TdmPrintReports::UpdateCopy(int aID, const QString &aCaption, const QByteArray &aData) const
{
    // The caption is cut to 200 characters, as on insert.
    requireOneRow(dataConnection().exec(
                      QStringLiteral("UPDATE prSznCustRep SET NewReportCaption = ?, ReportData = ? WHERE ID = ?"),
                      {aCaption.left(200), aData, aID}),
                  aID);
}

void TdmPrintReports::DeleteCopy(int aID) const
{
    requireOneRow(dataConnection().exec(QStringLiteral("DELETE FROM prSznCustRep WHERE ID = ?"), {aID}), aID);
}
