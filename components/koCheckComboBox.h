#pragma once

#include "koCompExport.h"
#include "koComboBox.h"

#include <functional>

class QStandardItemModel;

// A combo box whose items (a text and an integer tag each) are checked in its drop-down list; the field holds
// the tags of the checked items as a semicolon list ("3;7").
// Load: the items are cleared and OnBeforeLoadData is fired so that the owner fills them again; then each item
// is checked exactly when its tag is in the field's list. Save: the tags of the checked items in item order;
// nothing checked gives an empty (null) field. The closed combo box shows the checked texts.
class KOCOMP_EXPORT TkoCheckComboBox : public TkoCustomComboBox
{
    Q_OBJECT

public:
    explicit TkoCheckComboBox(QWidget *aParent = nullptr);

    std::function<void(QObject *aSender)> OnBeforeLoadData;

    void AddCheckItem(const QString &aText, int aTag, bool aChecked = false);
    void ClearItems();
    int ItemTag(int aIndex) const;
    bool ItemChecked(int aIndex) const;
    void SetItemChecked(int aIndex, bool aChecked);

    // "3;7": the checked tags in item order.
    QString CheckedTags() const;
    void SetCheckedTags(const QString &aTags);
    // The checked texts as the closed combo box shows them.
    QString CheckedText() const;

    QVariant EditValue() const override;
    void SetEditValue(const QVariant &aValue) override;

signals:
    void CheckedChanged();

protected:
    virtual void TriggerBeforeLoadData();
    void LoadField(const Field &aField) override;
    void SaveField(Field &aField) override;
    void paintEvent(QPaintEvent *aEvent) override;
    bool eventFilter(QObject *aWatched, QEvent *aEvent) override;

private:
    QStandardItemModel *m_model;
};
