#pragma once

#include <QAbstractItemModel>
#include <QHash>
#include <QString>

#include <cstdint>
#include <vector>

// The nodes of a tree data controller: one node per row read, each with its record (ID, parent ID, caption) held
// by the model, so the nodes keep what they show when the rows change, until the next load. The tree lies in flat
// arrays indexed by the row a node came from; a model index carries that row. The captions are copied one after
// another into one text. Loading many nodes allocates a handful of blocks and no object per node, and dropping
// them frees those blocks; the view asks only for the nodes it shows.
class TkoTreeDataModel : public QAbstractItemModel
{
public:
    struct Records {
        std::vector<int32_t> ids;
        std::vector<int32_t> parentIDs;
        // Record r's caption is captionText[captionEnd[r - 1] .. captionEnd[r]) (from 0 for the first).
        QString captionText;
        std::vector<qsizetype> captionEnd;
        void AddCaption(QStringView aCaption)
        {
            captionText.append(aCaption);
            captionEnd.push_back(captionText.size());
        }
        // No records, the memory kept.
        void Clear();
    };

    explicit TkoTreeDataModel(QObject *aParent = nullptr);

    // Replaces every node: a node per record in record order, each under the first node with its parent ID,
    // unless that would put it below itself (a cycle, cut where it closes); unknown parents leave a node at the top.
    void Load(Records aRecords);
    void Clear();
    // Empty records in the memory of the records loaded before the last load, for the next load to read into:
    // a reload of a large tree then asks the system for no new memory.
    Records TakeSpare();

    int NodeCount() const { return int(m_records.ids.size()); }
    int NodeOf(const QModelIndex &aIndex) const;
    QModelIndex IndexOfNode(int aNode) const;
    int32_t IDOf(int aNode) const { return m_records.ids[size_t(aNode)]; }
    int32_t ParentIDOf(int aNode) const { return m_records.parentIDs[size_t(aNode)]; }
    QString CaptionOf(int aNode) const;
    // The first node in tree order (depth first, as shown) with the ID, or -1.
    int FirstNodeWithID(int32_t aID) const;

    QModelIndex index(int row, int column, const QModelIndex &parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    bool hasChildren(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    // A node's caption can be changed (a renamed node); its record shows the new caption.
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

private:
    Records m_records;
    Records m_spare;
    QHash<int, QString> m_renamed;
    // Node n's parent (-1 at the top) and its place among its parent's children; the children of node n are
    // m_children[m_childStart[n] .. m_childStart[n + 1]).
    std::vector<int> m_parent;
    std::vector<int> m_position;
    std::vector<int> m_childStart;
    std::vector<int> m_children;
    std::vector<int> m_top;
};
