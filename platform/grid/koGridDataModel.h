#pragma once

#include "koGridColumn.h"
#include "koGridExport.h"
#include "koDataSrc.h"

#include <QAbstractTableModel>
#include <QHash>
#include <QPointer>

#include <memory>
#include <vector>

enum class DataSetState;

// Roles of the grid models beyond Qt's own.
namespace GridRole {
enum : int {
    Value = Qt::UserRole + 1, // the field's value (numbers, dates, bytes of a picture)
    DataText,                 // the text used for filtering and export (a computed column's data text)
    SortValue,                // what sorting compares: a number or date, or text to collate
    DataRow,                  // the row of the dataset (int)
    IsGroup,                  // true on group rows of the group model
    GroupLevel,               // the grouping level of a group row
    GroupPath,                // the group values from the top down, joined, for keeping the expanded state
};
}

// The flat model of a grid view: one row per visible record of the dataset behind a data source, one column per
// GridColumn. It follows the dataset in place: a post, an append, a delete or a move by the index order is
// reported as that change (rows inserted, removed, moved or changed), everything else as a reset. While the
// dataset's controls are disabled it hears nothing and keeps its old row count, as the dataset wants.
class KOGRID_EXPORT GridDataModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    explicit GridDataModel(QObject *parent = nullptr);
    ~GridDataModel() override;

    DataSource *GetDataSource() const { return m_source; }
    void SetDataSource(DataSource *source);
    DataSet *GetDataSet() const; // the data source's dataset when open; null otherwise

    // Columns; without any, one text column is made per visible field when the dataset opens.
    int ColumnCount() const { return int(m_columns.size()); }
    GridColumn &Column(int index) { return *m_columns[size_t(index)]; }
    const GridColumn &Column(int index) const { return *m_columns[size_t(index)]; }
    int ColumnIndex(const QString &name) const; // by column name, then by field name; -1 when none
    GridColumn &AddColumn(const GridColumn &column);
    void ClearColumns();

    // The text a column shows for a dataset row, and its data text.
    QString DisplayText(int row, int column) const;
    QVariant DataText(int row, int column) const;
    // The stored value of a cell whose text is that value as it stands (a text, a memo, an unformatted number
    // with no handler), read in place; null for any other cell. Exports write such cells without a text per cell.
    const QVariant *PlainValue(int row, int column) const;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    // The flags of every record's cell in a column (they depend on the column alone).
    Qt::ItemFlags ColumnFlags(int column) const;

private:
    void Follow();
    void StateChanged();
    void Rebind();
    void MakeDefaultColumns();
    void ResolveFields();
    QVariant RawValue(int row, int column) const;
    QString LookupText(int column, const QVariant &key) const;
    void LookupChanged(int column);

    QPointer<DataSource> m_source;
    QList<QMetaObject::Connection> m_connections;
    std::vector<std::unique_ptr<GridColumn>> m_columns;
    std::vector<int> m_fieldOf;         // per column: field index in the dataset, -1 for none
    std::vector<qint64> m_bookmarks;    // per row shown: its bookmark
    bool m_defaultColumns = false;
    bool m_wasEditing = false;
    mutable QHash<int, QHash<QString, QString>> m_lookupCache; // per column: key text -> shown text
    mutable QHash<int, QMetaObject::Connection> m_lookupWatch; // per column: the lookup dataset's changes
};
