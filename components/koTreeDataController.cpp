#include "koTreeDataController.h"

#include "koTreeDataModel.h"

#include <koDataSet.h>
#include <koDataSrc.h>

#include <QItemSelectionModel>

#include <limits>

namespace {

// The ID a raw integer value holds, as the field would give it (NULL reads as 0); false for a value that needs
// the field's own conversion or does not fit.
bool IntegerOf(const QVariant &aValue, int32_t &aOut)
{
    qint64 value;
    switch (aValue.data_ptr().typeId()) {
    case QMetaType::UnknownType:
        value = 0;
        break;
    case QMetaType::Int:
        value = *static_cast<const int *>(aValue.constData());
        break;
    case QMetaType::UInt:
        value = *static_cast<const uint *>(aValue.constData());
        break;
    case QMetaType::LongLong:
        value = *static_cast<const qlonglong *>(aValue.constData());
        break;
    default:
        return false;
    }
    if (value < std::numeric_limits<int32_t>::min() || value > std::numeric_limits<int32_t>::max())
        return false;
    aOut = int32_t(value);
    return true;
}

// The text a caption value holds, or nothing for a NULL; false for a value that needs the field's conversion.
bool TextOf(const QVariant &aValue, QStringView &aOut)
{
    if (aValue.data_ptr().typeId() == QMetaType::QString)
        aOut = *static_cast<const QString *>(aValue.constData());
    else if (aValue.isValid())
        return false;
    else
        aOut = {};
    return true;
}

// The records read straight from the rows, without moving the cursor row by row, where the fields hold what a
// tree's fields usually hold: integer IDs and a text caption; rows are asked for from memory a batch ahead. False
// where a value needs the field's own conversion (or would not fit); the caller then reads through the fields.
bool ReadRecordsDirect(DataSet *aDs, const Field *aID, const Field *aParentID, const Field *aCaption,
                       TkoTreeDataModel::Records &aRecords)
{
    const FieldType captionType = aCaption->DataType();
    if (captionType != FieldType::String && captionType != FieldType::Char)
        return false;
    constexpr int Batch = 32;
    const int rows = aDs->RecordCount();
    aRecords.ids.reserve(size_t(rows));
    aRecords.parentIDs.reserve(size_t(rows));
    aRecords.captionEnd.reserve(size_t(rows));
    for (int row = 0; row < rows; ++row) {
        if (row % Batch == 0)
            aDs->PrefetchRows(row + Batch, Batch);
        int32_t id, parentID;
        QStringView caption;
        if (!IntegerOf(aDs->RawValueAt(row, aID->Index()), id)
            || !IntegerOf(aDs->RawValueAt(row, aParentID->Index()), parentID)
            || !TextOf(aDs->RawValueAt(row, aCaption->Index()), caption))
            return false;
        aRecords.ids.push_back(id);
        aRecords.parentIDs.push_back(parentID);
        aRecords.AddCaption(caption);
    }
    return true;
}

// The records read through the fields, row by row.
void ReadRecordsThroughFields(DataSet *aDs, const Field *aID, const Field *aParentID, const Field *aCaption,
                              TkoTreeDataModel::Records &aRecords)
{
    aRecords.Clear();
    aRecords.ids.reserve(size_t(aDs->RecordCount()));
    aRecords.parentIDs.reserve(size_t(aDs->RecordCount()));
    aRecords.captionEnd.reserve(size_t(aDs->RecordCount()));
    aDs->First();
    while (!aDs->Eof()) {
        aRecords.ids.push_back(aID->AsInteger());
        aRecords.parentIDs.push_back(aParentID->AsInteger());
        aRecords.AddCaption(aCaption->AsString());
        aDs->Next();
    }
}

} // namespace

TkoTreeDataController::TkoTreeDataController(QObject *aParent)
    : QObject(aParent), m_model(new TkoTreeDataModel(this))
{
}

TkoTreeDataController::~TkoTreeDataController()
{
    disconnect(m_selectionConnection);
}

void TkoTreeDataController::SetDataSource(DataSource *aSource)
{
    m_dataSource = aSource;
    ReloadTree();
}

void TkoTreeDataController::SetTreeView(QTreeView *aTreeView)
{
    disconnect(m_selectionConnection);
    if (m_treeView && m_treeView != aTreeView && m_treeView->model() == m_model)
        m_treeView->setModel(nullptr);
    m_treeView = aTreeView;
    if (aTreeView) {
        if (aTreeView->model() != m_model)
            aTreeView->setModel(m_model);
        m_selectionConnection = connect(aTreeView->selectionModel(), &QItemSelectionModel::currentChanged, this,
                                        [this](const QModelIndex &current) { SelectionChanged(current); });
    }
    ReloadTree();
}

void TkoTreeDataController::SetFieldNameID(const QString &aName)
{
    m_fieldNameID = aName;
    ReloadTree();
}

void TkoTreeDataController::SetFieldNameParentID(const QString &aName)
{
    m_fieldNameParentID = aName;
    ReloadTree();
}

void TkoTreeDataController::SetFieldNameCaption(const QString &aName)
{
    m_fieldNameCaption = aName;
    ReloadTree();
}

QAbstractItemModel *TkoTreeDataController::Model() const
{
    return m_model;
}

TkoTreeNodeRecord TkoTreeDataController::RecordOf(const QModelIndex &aNode)
{
    const auto *model = dynamic_cast<const TkoTreeDataModel *>(aNode.model());
    const int node = model ? model->NodeOf(aNode) : -1;
    if (node < 0)
        return {};
    return {model->IDOf(node), model->ParentIDOf(node), model->CaptionOf(node)};
}

void TkoTreeDataController::ReloadTree()
{
    if (m_loading || !m_treeView || !m_dataSource)
        return;
    DataSet *ds = m_dataSource->GetDataSet();
    if (!ds || !ds->Active())
        return;
    Field *idField = ds->FindField(m_fieldNameID);
    Field *parentField = ds->FindField(m_fieldNameParentID);
    Field *captionField = ds->FindField(m_fieldNameCaption);
    if (!idField || !parentField || !captionField)
        return;

    // The records in row order. Either way the data set ends after its last row, as a walk through the rows
    // leaves it.
    TkoTreeDataModel::Records records = m_model->TakeSpare();
    ds->DisableControls();
    try {
        if (ReadRecordsDirect(ds, idField, parentField, captionField, records)) {
            ds->Last();
            ds->Next();
        } else {
            ReadRecordsThroughFields(ds, idField, parentField, captionField, records);
        }
    } catch (...) {
        ds->EnableControls();
        throw;
    }
    ds->EnableControls();
    m_model->Load(std::move(records));
}

QModelIndex TkoTreeDataController::FindNodeByID(int32_t aID) const
{
    if (aID == -1)
        return {};
    return m_model->IndexOfNode(m_model->FirstNodeWithID(aID));
}

int32_t TkoTreeDataController::GetSelectedNodeID() const
{
    return m_treeView ? RecordOf(m_treeView->currentIndex()).ID : -1;
}

void TkoTreeDataController::SetSelectedNodeID(int32_t aID)
{
    if (const QModelIndex node = FindNodeByID(aID); node.isValid() && m_treeView)
        m_treeView->setCurrentIndex(node);
}

void TkoTreeDataController::SelectionChanged(const QModelIndex &aCurrent)
{
    if (m_model->NodeOf(aCurrent) >= 0 && m_dataSource && m_dataSource->GetDataSet()) {
        try {
            m_dataSource->GetDataSet()->Locate(m_fieldNameID, RecordOf(aCurrent).ID);
        } catch (const std::exception &e) {
            qWarning("TkoTreeDataController: %s", e.what());
        }
    }
    TriggerOnChangeSelectedNode(aCurrent);
}

void TkoTreeDataController::TriggerOnChangeSelectedNode(const QModelIndex &aNode)
{
    if (OnChangeSelectedNode)
        OnChangeSelectedNode(this, aNode);
}
