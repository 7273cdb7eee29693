#pragma once

#include "koDataExport.h"
#include "koDataSet.h"

#include <QAbstractTableModel>
#include <QPointer>

// A table model over the visible records of a dataset, one column per field, for grids. Display role: the
// field's text; edit role: its value. Editing a cell moves the dataset to the row, edits, assigns and posts.
// The model resets on every DataSetChanged notice (also the one sent when controls are enabled again) and
// reports changes of the current record.
class KODATA_EXPORT DataSetModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    explicit DataSetModel(DataSet *dataSet = nullptr, QObject *parent = nullptr);

    DataSet *GetDataSet() const { return m_dataSet; }
    void SetDataSet(DataSet *dataSet);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // The last error of setData, for the grid to show; empty after a successful edit.
    QString LastError() const { return m_lastError; }

signals:
    void CurrentRowChanged(int row);

private:
    void Reset();
    void RecordChanged();

    QPointer<DataSet> m_dataSet;
    QList<QMetaObject::Connection> m_connections;
    int m_rows = 0;
    int m_columns = 0;
    QString m_lastError;
};
