/*
 * Implements the multi-check combo box on a QStandardItemModel of its own. Each row keeps its
 * text, a check state and an integer tag under TagRole. Event filters on the popup's view and
 * viewport turn clicks and Space into toggles. CheckedTags and SetCheckedTags translate between
 * the check states and the semicolon text the field stores. paintEvent draws the checked texts in
 * place of the current item.
 */
#include "koCheckComboBox.h"

#include "koDataField.h"
#include "koUtils.h"

#include <QAbstractItemView>
#include <QMouseEvent>
#include <QStandardItemModel>
#include <QStylePainter>

namespace {

// The role that stores each item's integer tag next to its display text.
constexpr int TagRole = Qt::UserRole + 1;

} // namespace

TkoCheckComboBox::TkoCheckComboBox(QWidget *aParent)
    : TkoCustomComboBox(aParent)
    , m_model(new QStandardItemModel(this))
{
    // One filter goes on the viewport, which receives the mouse events, and one on the view, which
    // receives the keys.
    setModel(m_model);
    view()->viewport()->installEventFilter(this);
    view()->installEventFilter(this);
}

void TkoCheckComboBox::AddCheckItem(const QString &aText, int aTag, bool aChecked)
{
    auto *item = new QStandardItem(aText);
    // Items are enabled and checkable but not selectable.
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
    item->setData(aTag, TagRole);
    item->setCheckState(aChecked ? Qt::Checked : Qt::Unchecked);
    m_model->appendRow(item);
    update();
}

void TkoCheckComboBox::ClearItems()
{
    m_model->clear();
    update();
}

int TkoCheckComboBox::ItemTag(int aIndex) const
{
    // aIndex must be an existing row; QStandardItemModel::item returns null for any other.
    return m_model->item(aIndex)->data(TagRole).toInt();
}

bool TkoCheckComboBox::ItemChecked(int aIndex) const
{
    return m_model->item(aIndex)->checkState() == Qt::Checked;
}

void TkoCheckComboBox::SetItemChecked(int aIndex, bool aChecked)
{
    m_model->item(aIndex)->setCheckState(aChecked ? Qt::Checked : Qt::Unchecked);
    update();
    // Only this path emits CheckedChanged; SetCheckedTags sets the states directly and emits
    // nothing.
    emit CheckedChanged();
}

QString TkoCheckComboBox::CheckedTags() const
{
    QStringList tags;
    for (int i = 0; i < m_model->rowCount(); ++i) {
        if (ItemChecked(i))
            tags.append(QString::number(ItemTag(i)));
    }
    return tags.join(u';');
}

void TkoCheckComboBox::SetCheckedTags(const QString &aTags)
{
    // Each item's tag is turned into decimal text and looked up in the list. Example: items tagged
    // 1, 3 and 7 with a list holding "3" and "7" check the last two and uncheck the first. Entries
    // that match no item are ignored.
    const QStringList tags = StringToList(aTags);
    for (int i = 0; i < m_model->rowCount(); ++i)
        m_model->item(i)->setCheckState(tags.contains(QString::number(ItemTag(i))) ? Qt::Checked : Qt::Unchecked);
    update();
}

QString TkoCheckComboBox::CheckedText() const
{
    QStringList texts;
    for (int i = 0; i < m_model->rowCount(); ++i) {
        if (ItemChecked(i))
            texts.append(m_model->item(i)->text());
    }
    return texts.join(QStringLiteral(", "));
}

QVariant TkoCheckComboBox::EditValue() const
{
    const QString tags = CheckedTags();
    // With nothing checked the value is an invalid QVariant, which stands for null.
    return tags.isEmpty() ? QVariant() : QVariant(tags);
}

void TkoCheckComboBox::SetEditValue(const QVariant &aValue)
{
    // An invalid value gives an empty list, so every item is unchecked.
    SetCheckedTags(aValue.isValid() ? aValue.toString() : QString());
}

void TkoCheckComboBox::TriggerBeforeLoadData()
{
    if (OnBeforeLoadData)
        OnBeforeLoadData(this);
}

void TkoCheckComboBox::LoadField(const Field &aField)
{
    // The order matters. The items are cleared and refilled by the handler before the field's tags
    // are applied; otherwise the checks would land on items that are then removed.
    ClearItems();
    TriggerBeforeLoadData();
    SetCheckedTags(koFieldText(aField));
}

void TkoCheckComboBox::SaveField(Field &aField)
{
    koSetFieldText(aField, CheckedTags());
}

void TkoCheckComboBox::paintEvent(QPaintEvent *)
{
    QStylePainter painter(this);
    QStyleOptionComboBox option;
    initStyleOption(&option);
    // The label is replaced by the checked texts and any item icon is dropped; the frame is drawn
    // first and the label over it.
    option.currentText = CheckedText();
    option.currentIcon = QIcon();
    painter.drawComplexControl(QStyle::CC_ComboBox, option);
    painter.drawControl(QStyle::CE_ComboBoxLabel, option);
}

bool TkoCheckComboBox::eventFilter(QObject *aWatched, QEvent *aEvent)
{
    // A click in the list toggles the item and leaves the list open, so several items can be checked.
    if (aWatched == view()->viewport() && aEvent->type() == QEvent::MouseButtonRelease) {
        // The release position is in viewport coordinates, which indexAt expects.
        const QModelIndex index = view()->indexAt(static_cast<QMouseEvent *>(aEvent)->position().toPoint());
        if (index.isValid() && !GetReadOnly()) {
            SetItemChecked(index.row(), !ItemChecked(index.row()));
        }
        // True is returned for every release, even one off any item or on a read-only box, so no
        // later handler sees it.
        return true;
    }
    if (aWatched == view() && aEvent->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(aEvent)->key();
        // Space toggles the current row; every other key goes on to the base filter.
        if (key == Qt::Key_Space) {
            const QModelIndex index = view()->currentIndex();
            if (index.isValid() && !GetReadOnly())
                SetItemChecked(index.row(), !ItemChecked(index.row()));
            return true;
        }
    }
    return TkoCustomComboBox::eventFilter(aWatched, aEvent);
}
