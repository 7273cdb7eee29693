#pragma once

#include "koDataExport.h"
#include "koDataSet.h"

#include <QObject>
#include <QPointer>

// Links bound controls, grids and detail datasets to a dataset: it forwards the dataset's notices while
// Enabled and survives the dataset being replaced or destroyed.
class KODATA_EXPORT DataSource : public QObject
{
    Q_OBJECT

public:
    explicit DataSource(QObject *parent = nullptr);
    ~DataSource() override;

    DataSet *GetDataSet() const { return m_dataSet; }
    void SetDataSet(DataSet *dataSet);

    bool Enabled() const { return m_enabled; }
    void SetEnabled(bool enabled);
    bool AutoEdit() const { return m_autoEdit; }
    void SetAutoEdit(bool autoEdit) { m_autoEdit = autoEdit; }
    // The dataset's state; Inactive without a dataset.
    DataSetState State() const;

signals:
    void DataSetChanged();
    void Scrolled();
    void StateChanged();
    void RecordChanged(Field *field);

private:
    void Connect();
    void Disconnect();

    QPointer<DataSet> m_dataSet;
    QList<QMetaObject::Connection> m_connections;
    bool m_enabled = true;
    bool m_autoEdit = true;
};
