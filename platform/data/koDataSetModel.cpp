/*
 * Presents a dataset's visible rows as a Qt table, one column per field. Row and column counts are
 * cached by Reset, which runs on DataSetChanged and when the dataset is destroyed. Record and
 * state notices refresh only the current row unless the row count changed. Cells are read by row
 * position without moving the cursor. An edit instead moves the cursor, edits, assigns and posts,
 * and cancels when anything fails.
 */
#include "koDataSetModel.h"

#include "koDataSet.h"
#include "koDataValue.h"

#include <QDebug>

DataSetModel::DataSetModel(DataSet *dataSet, QObject *parent) : QAbstractTableModel(parent)
{
    SetDataSet(dataSet);
}

void DataSetModel::SetDataSet(DataSet *dataSet)
{
    // Dropping the old connections keeps notices of a previously set dataset from reaching this
    // model.
    for (const QMetaObject::Connection &c : std::as_const(m_connections))
        disconnect(c);
    m_connections.clear();
    m_dataSet = dataSet;
    if (dataSet) {
        m_connections << connect(dataSet, &DataSet::DataSetChanged, this, &DataSetModel::Reset);
        m_connections << connect(dataSet, &DataSet::RecordChanged, this, &DataSetModel::RecordChanged);
        m_connections << connect(dataSet, &DataSet::StateChanged, this, &DataSetModel::RecordChanged);
        m_connections << connect(dataSet, &DataSet::Scrolled, this,
                                 [this] { emit CurrentRowChanged(m_dataSet ? m_dataSet->CurrentRow() : -1); });
        // Once the dataset is destroyed the QPointer reads null, so Reset leaves zero rows and
        // columns.
        m_connections << connect(dataSet, &QObject::destroyed, this, &DataSetModel::Reset);
    }
    Reset();
}

void DataSetModel::Reset()
{
    beginResetModel();
    const bool active = m_dataSet && m_dataSet->Active();
    // A closed dataset shows no rows, though its columns remain.
    m_rows = active ? m_dataSet->RecordCount() : 0;
    m_columns = m_dataSet ? m_dataSet->FieldCount() : 0;
    endResetModel();
}

void DataSetModel::RecordChanged()
{
    // Inserts and deletes change the count and need a full reset. Otherwise only the current row's
    // cells are reported.
    if (!m_dataSet || m_dataSet->RecordCount() != m_rows) {
        Reset();
        return;
    }
    const int row = m_dataSet->CurrentRow();
    if (row >= 0 && m_columns > 0)
        emit dataChanged(index(row, 0), index(row, m_columns - 1));
}

int DataSetModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_rows;
}

int DataSetModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_columns;
}

QVariant DataSetModel::data(const QModelIndex &index, int role) const
{
    // Rows beyond the cached count are refused, since the view may have shrunk before the next
    // reset.
    if (!m_dataSet || !index.isValid() || index.row() >= m_rows || (role != Qt::DisplayRole && role != Qt::EditRole))
        return QVariant();
    try {
        if (role == Qt::EditRole)
            return m_dataSet->ValueAt(index.row(), index.column());
        const FieldType type = m_dataSet->FieldDefs().at(index.column()).type;
        // Blob and graphic fields have no display text.
        if (type == FieldType::Blob || type == FieldType::Graphic)
            return QVariant();
        return DataValue::ToText(type, m_dataSet->RawValueAt(index.row(), index.column()));
    } catch (const std::exception &e) {
        // A lazy value that cannot be fetched shows as empty; painting must not throw.
        qWarning() << "DataSetModel:" << e.what();
        return QVariant();
    }
}

bool DataSetModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!m_dataSet || !index.isValid() || role != Qt::EditRole || index.row() >= m_rows)
        return false;
    m_lastError.clear();
    DataSet &ds = *m_dataSet;
    try {
        ds.SetRecNo(index.row() + 1);
        // SetRecNo swallows aborts, so a handler may have kept the cursor on another row; the edit
        // is then refused.
        if (ds.RecNo() != index.row() + 1)
            return false;
        ds.Edit();
        ds.Fields(index.column())->SetValue(value);
        ds.Post();
        return true;
    } catch (const std::exception &e) {
        // The system's errors (koException) give their message as what(), so all read alike.
        m_lastError = QString::fromUtf8(e.what());
    }
    // Cancelling keeps a failed assignment or post from leaving the dataset in edit state.
    if (ds.IsEditing())
        ds.Cancel();
    qWarning().noquote() << "DataSetModel:" << m_lastError;
    return false;
}

Qt::ItemFlags DataSetModel::flags(const QModelIndex &index) const
{
    Qt::ItemFlags flags = QAbstractTableModel::flags(index);
    // A cell is editable only when the dataset can be modified and its field is neither read-only
    // nor a blob.
    if (!m_dataSet || !index.isValid() || !m_dataSet->CanModify())
        return flags;
    const Field *field = m_dataSet->Fields(index.column());
    if (field && !field->ReadOnly() && !field->IsBlob())
        flags |= Qt::ItemIsEditable;
    return flags;
}

QVariant DataSetModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole || orientation != Qt::Horizontal || !m_dataSet)
        return QAbstractTableModel::headerData(section, orientation, role);
    const Field *field = m_dataSet->Fields(section);
    return field ? QVariant(field->DisplayLabel()) : QVariant();
}
