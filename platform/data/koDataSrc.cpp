/*
 * Forwards the dataset's change, scroll, state and record notices through the source's own signals
 * while enabled, and keeps every connection it makes so that replacing the dataset or destroying
 * the source cuts them. Switching Enabled either way emits DataSetChanged so followers can resync.
 */
#include "koDataSrc.h"

DataSource::DataSource(QObject *parent) : QObject(parent) {}

DataSource::~DataSource()
{
    Disconnect();
}

void DataSource::SetDataSet(DataSet *dataSet)
{
    if (dataSet == m_dataSet)
        return;
    // Old links are cut before the pointer changes, so no notice from the previous dataset reaches
    // followers after the switch; setting the same dataset again does nothing and emits nothing.
    Disconnect();
    m_dataSet = dataSet;
    Connect();
    if (m_enabled)
        emit DataSetChanged();
}

void DataSource::SetEnabled(bool enabled)
{
    if (enabled == m_enabled)
        return;
    m_enabled = enabled;
    emit DataSetChanged();
}

DataSetState DataSource::State() const
{
    return m_dataSet ? m_dataSet->State() : DataSetState::Inactive;
}

void DataSource::Connect()
{
    if (!m_dataSet)
        return;
    DataSet *ds = m_dataSet;
    m_connections << connect(ds, &DataSet::DataSetChanged, this, [this] {
        if (m_enabled)
            emit DataSetChanged();
    });
    m_connections << connect(ds, &DataSet::Scrolled, this, [this] {
        if (m_enabled)
            emit Scrolled();
    });
    m_connections << connect(ds, &DataSet::StateChanged, this, [this] {
        if (m_enabled)
            emit StateChanged();
    });
    m_connections << connect(ds, &DataSet::RecordChanged, this, [this](Field *field) {
        if (m_enabled)
            emit RecordChanged(field);
    });
    // A dataset destroyed under the source leaves it without data; its followers must hear of it.
    m_connections << connect(ds, &QObject::destroyed, this, [this] {
        m_connections.clear();
        emit DataSetChanged();
    });
}

void DataSource::Disconnect()
{
    for (const QMetaObject::Connection &c : std::as_const(m_connections))
        disconnect(c);
    m_connections.clear();
}
