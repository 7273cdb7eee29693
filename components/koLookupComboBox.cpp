/*
 * Shows the records of a list source through a DataSetModel behind a Czech-sorting proxy, with a
 * header-less tree view as the drop-down. m_value holds only the key: ShowValue finds the proxy
 * row with that key and selects it, so the shown text follows the value. Rebind points the model
 * at the source's current data set and lays out the columns. Choosing a row, typing, or Delete
 * changes m_value and emits EditValueChanged.
 */
#include "koLookupComboBox.h"

#include "koDataField.h"
#include "koDataSetModel.h"
#include "koDataSrc.h"
#include "koDataValue.h"

#include <QApplication>
#include <QCollator>
#include <QHeaderView>
#include <QKeyEvent>
#include <QScrollBar>
#include <QSortFilterProxyModel>
#include <QTreeView>

namespace {

// Sorts texts in Czech order, other values by their natural order.
class CzechSortModel : public QSortFilterProxyModel
{
public:
    using QSortFilterProxyModel::QSortFilterProxyModel;

protected:
    bool lessThan(const QModelIndex &aLeft, const QModelIndex &aRight) const override
    {
        const QVariant left = aLeft.data(Qt::EditRole);
        const QVariant right = aRight.data(Qt::EditRole);
        // Invalid values (nulls in the list) sort before all valid ones, and two invalid values
        // count as equal.
        if (!left.isValid() || !right.isValid())
            return !left.isValid() && right.isValid();
        // Once one side is text, both are compared as strings with the index collator, so a number
        // against a text still gets an order.
        if (left.typeId() == QMetaType::QString || right.typeId() == QMetaType::QString)
            return DataValue::IndexCollator(true).compare(left.toString(), right.toString()) < 0;
        return QVariant::compare(left, right) == QPartialOrdering::Less;
    }
};

bool isTextType(FieldType aType)
{
    return aType == FieldType::String || aType == FieldType::Char || aType == FieldType::Memo;
}

} // namespace

TkoLookupComboBox::TkoLookupComboBox(QWidget *aParent)
    : TkoCustomComboBox(aParent)
    , m_sourceModel(new DataSetModel(nullptr, this))
    , m_sortModel(new CzechSortModel(this))
    , m_view(new QTreeView(this))
{
    m_sortModel->setSourceModel(m_sourceModel);
    m_sortModel->setDynamicSortFilter(true);
    m_view->setHeaderHidden(true);
    m_view->setRootIsDecorated(false);
    m_view->setAllColumnsShowFocus(true);
    m_view->setUniformRowHeights(true);
    m_view->setItemsExpandable(false);
    m_view->setSelectionBehavior(QAbstractItemView::SelectRows);
    setModel(m_sortModel);
    setView(m_view);
    setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    connect(m_sourceModel, &QAbstractItemModel::modelReset, this, &TkoLookupComboBox::ShowValue);
    // The activated row is a proxy row, so the key is read from the proxy; without an active list
    // or key field the value stays.
    connect(this, &QComboBox::activated, this, [this](int aRow) {
        const int keyColumn = SourceColumn(KeyFieldNames);
        if (keyColumn < 0)
            return;
        m_value = m_sortModel->index(aRow, keyColumn).data(Qt::EditRole);
        emit EditValueChanged();
    });
}

TkoLookupComboBox::~TkoLookupComboBox()
{
    for (const QMetaObject::Connection &connection : std::as_const(m_sourceConnections))
        disconnect(connection);
}

// The old source's connection is dropped first, so only the current source's DataSetChanged
// rebinds; a null source leaves the model without a data set.
void TkoLookupComboBox::SetListSource(DataSource *aSource)
{
    for (const QMetaObject::Connection &connection : std::as_const(m_sourceConnections))
        disconnect(connection);
    m_sourceConnections.clear();
    m_listSource = aSource;
    if (aSource)
        m_sourceConnections.append(connect(aSource, &DataSource::DataSetChanged, this, &TkoLookupComboBox::Rebind));
    Rebind();
}

int TkoLookupComboBox::SourceColumn(const QString &aFieldName) const
{
    DataSet *dataSet = m_sourceModel->GetDataSet();
    return dataSet && dataSet->Active() ? dataSet->FieldIndex(aFieldName) : -1;
}

void TkoLookupComboBox::Rebind()
{
    DataSet *dataSet = m_listSource ? m_listSource->GetDataSet() : nullptr;
    if (m_sourceModel->GetDataSet() != dataSet)
        m_sourceModel->SetDataSet(dataSet);
    const QStringList listFields = DataValue::SplitNames(ListFieldNames);
    // With "Prijmeni;Jmeno;Trida" and ListFieldIndex 1 the closed box shows and sorts by Jmeno; an
    // index past the names gives an empty name and no column.
    const int shown = SourceColumn(listFields.value(ListFieldIndex));
    if (shown >= 0) {
        setModelColumn(shown);
        m_sortModel->sort(shown, Qt::AscendingOrder);
    }
    // The drop-down shows the list fields in their order and nothing else.
    QHeaderView *header = m_view->header();
    // All columns are hidden first, then each list field is shown and moved to its name's
    // position, so Trida becomes the third visible column wherever the data set holds it.
    for (int column = 0; column < m_sortModel->columnCount(); ++column)
        m_view->setColumnHidden(column, true);
    for (int i = 0; i < listFields.size(); ++i) {
        const int column = SourceColumn(listFields[i]);
        if (column < 0)
            continue;
        m_view->setColumnHidden(column, false);
        header->moveSection(header->visualIndex(column), i);
    }
    ShowValue();
}

void TkoLookupComboBox::ShowValue()
{
    const int keyColumn = SourceColumn(KeyFieldNames);
    int row = -1;
    if (keyColumn >= 0 && m_value.isValid()) {
        const bool text = TextKey();
        for (int r = 0; r < m_sortModel->rowCount(); ++r) {
            const QVariant key = m_sortModel->index(r, keyColumn).data(Qt::EditRole);
            // Text keys match as strings, other keys through toLongLong, so an integer 5 finds a
            // key held as 5 in any numeric type.
            if (text ? key.toString() == m_value.toString() : key.toLongLong() == m_value.toLongLong()) {
                row = r;
                break;
            }
        }
    }
    setCurrentIndex(row);
}

// The list's key field decides while the list is active; otherwise the type of the field last
// loaded does.
bool TkoLookupComboBox::TextKey() const
{
    DataSet *dataSet = m_sourceModel->GetDataSet();
    if (dataSet && dataSet->Active()) {
        if (const Field *key = dataSet->FindField(KeyFieldNames))
            return isTextType(key->DataType());
    }
    return m_textKeyFromField;
}

void TkoLookupComboBox::SetEditValue(const QVariant &aValue)
{
    // A null is kept as an invalid QVariant, which ShowValue and SaveField treat as no value.
    m_value = aValue.isNull() ? QVariant() : aValue;
    if (m_listSource && m_sourceModel->GetDataSet() != m_listSource->GetDataSet())
        Rebind();
    else
        ShowValue();
}

void TkoLookupComboBox::showPopup()
{
    if (GetReadOnly())
        return;
    if (m_listSource && m_sourceModel->GetDataSet() != m_listSource->GetDataSet())
        Rebind();
    // Wide enough for every column of the list.
    int width = 0;
    // Each visible column gets its content width plus 12: columns of 80 and 40 sum to 144, plus
    // the scroll bar's width and 4, never below the box's width.
    for (int column = 0; column < m_sortModel->columnCount(); ++column) {
        if (m_view->isColumnHidden(column))
            continue;
        m_view->resizeColumnToContents(column);
        // A little air between the columns.
        m_view->setColumnWidth(column, m_view->columnWidth(column) + 12);
        width += m_view->columnWidth(column);
    }
    m_view->setMinimumWidth(std::max(width + m_view->verticalScrollBar()->sizeHint().width() + 4, this->width()));
    TkoCustomComboBox::showPopup();
}

void TkoLookupComboBox::keyPressEvent(QKeyEvent *aEvent)
{
    if ((aEvent->key() == Qt::Key_Delete || aEvent->key() == Qt::Key_Backspace) && !GetReadOnly()) {
        SetEditValue(QVariant());
        emit EditValueChanged();
        aEvent->accept();
        return;
    }
    if (!(aEvent->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) && SearchTyped(aEvent->text())) {
        aEvent->accept();
        return;
    }
    TkoCustomComboBox::keyPressEvent(aEvent);
}

bool TkoLookupComboBox::SearchTyped(const QString &aText)
{
    if (GetReadOnly() || aText.isEmpty() || !aText.at(0).isPrint())
        return false;
    // A pause longer than the keyboard input interval starts a new search; N then o typed quickly
    // searches for "No".
    if (!m_searchTime.isValid() || m_searchTime.elapsed() > QApplication::keyboardInputInterval())
        m_search.clear();
    m_search += aText;
    m_searchTime.start();
    const int keyColumn = SourceColumn(KeyFieldNames);
    for (int row = 0; row < m_sortModel->rowCount(); ++row) {
        if (!m_sortModel->index(row, modelColumn()).data().toString().startsWith(m_search, Qt::CaseInsensitive))
            continue;
        // A match that is already current, or a list without a key column, changes nothing and
        // emits no signal.
        if (row != currentIndex() && keyColumn >= 0) {
            setCurrentIndex(row);
            m_value = m_sortModel->index(row, keyColumn).data(Qt::EditRole);
            emit EditValueChanged();
        }
        break;
    }
    // True even without a match, so a typed letter never reaches the base class.
    return true;
}

void TkoLookupComboBox::LoadField(const Field &aField)
{
    // Set before TextKey is asked, so the field's type decides while the list is inactive.
    m_textKeyFromField = isTextType(aField.DataType());
    if (TextKey())
        SetEditValue(aField.AsString());
    else
        SetEditValue(aField.IsNull() ? 0 : aField.AsInteger());
}

void TkoLookupComboBox::SaveField(Field &aField)
{
    CommitTyping();
    // Empty writes -1; otherwise the type held in m_value, not the list's key type, chooses string
    // or integer.
    if (!m_value.isValid())
        aField.SetAsInteger(-1);
    else if (m_value.typeId() == QMetaType::QString)
        aField.SetAsString(m_value.toString());
    else
        aField.SetAsInteger(m_value.toInt());
}
