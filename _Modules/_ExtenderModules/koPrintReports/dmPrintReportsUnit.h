#pragma once

#include <koDataSrc.h>
#include <koMemTable.h>

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>

#include <optional>

class TkoReport;

// The data of the report window: the tree of original reports and user copies (memtblOriginalReports) and
// the copies of one report key in the table prSznCustRep, read, written and deleted by their ID.
//
// Tree rows: two roots (ParentID -1, their Category texts), then the originals under the first root (Data:
// the template) and the copies under the second (Data: the copy's ID as decimal text).
class TdmPrintReports : public QObject
{
    Q_OBJECT

public:
    explicit TdmPrintReports(QObject *aParent = nullptr);
    ~TdmPrintReports() override;

    MemTable &memtblOriginalReports() { return m_tree; }
    DataSource &srcOriginalReports() { return m_treeSource; }
    int OriginalReportsRootID() const { return m_originalRootID; }
    int CustomReportsRootID() const { return m_customRootID; }

    // Reads the copies whose OriginalReportName equals the key, compared as one bound value.
    void FilterDataSet(const QString &aKey);
    // The copies FilterDataSet read, in the table's order (ID, caption).
    struct Copy
    {
        int ID = -1;
        QString Caption;
    };
    const QList<Copy> &Copies() const { return m_copies; }
    // Fills the tree: the roots, an original row per report in list order, a copy row per copy read.
    void LoadOriginalReports(const QList<TkoReport *> &aReports);

    // Adds the tree row of a new copy under the second root and makes it the current row.
    void AppendCopyRow(int aID, const QString &aCaption);

    // The copy's template; none when the row does not exist.
    std::optional<QByteArray> ReadCopy(int aID) const;
    // Writes a new copy and gives its ID.
    int InsertCopy(const QString &aKey, const QString &aCaption, const QByteArray &aData) const;
    // Writes the copy's caption and template / deletes it; raises koException unless exactly one row changed.
    void UpdateCopy(int aID, const QString &aCaption, const QByteArray &aData) const;
    void DeleteCopy(int aID) const;

private:
    void AppendRow(const QString &aCategory, const QString &aName, const QByteArray &aData, bool aIsOriginal,
                   int aParentID);

    MemTable m_tree;
    DataSource m_treeSource;
    QList<Copy> m_copies;
    int m_originalRootID = -1;
    int m_customRootID = -1;
};

// The data module while a report window exists.
extern TdmPrintReports *dmPrintReports;
