#pragma once

#include "koCompExport.h"
#include "koFieldEditor.h"

#include <QComboBox>

// The combo boxes of the library share the read-only switch: a read-only combo box neither drops down nor
// changes its value by keys or the mouse wheel, and its text cannot be typed over.
class KOCOMP_EXPORT TkoCustomComboBox : public QComboBox, public TkoFieldEditor
{
    Q_OBJECT
    Q_INTERFACES(IkoFieldEditor IkoFieldControl TkoFieldEditor)
    Q_PROPERTY(QString FieldName READ FieldName WRITE SetFieldName)
    Q_PROPERTY(bool ReadOnly READ GetReadOnly WRITE SetReadOnly)
    Q_PROPERTY(TkoNextControl *koNextControl READ koNextControl CONSTANT)

public:
    explicit TkoCustomComboBox(QWidget *aParent = nullptr);

    bool GetReadOnly() const override { return m_readOnly; }
    void SetReadOnly(bool aReadOnly) override;

    void showPopup() override;

protected:
    bool eventFilter(QObject *aWatched, QEvent *aEvent) override;
    void keyPressEvent(QKeyEvent *aEvent) override;
    void wheelEvent(QWheelEvent *aEvent) override;

private:
    bool m_readOnly = false;
};

// An editable combo box of a text field: text := field as string; field := text (empty is null).
class KOCOMP_EXPORT TkoComboBox : public TkoCustomComboBox
{
    Q_OBJECT

public:
    explicit TkoComboBox(QWidget *aParent = nullptr);

    QVariant EditValue() const override;
    void SetEditValue(const QVariant &aValue) override;

protected:
    void LoadField(const Field &aField) override;
    void SaveField(Field &aField) override;
};

// A combo box of pictures with texts. It takes a FieldName but moves no data: the forms that use it set its
// value themselves.
class KOCOMP_EXPORT TkoImageComboBox : public TkoCustomComboBox
{
    Q_OBJECT

public:
    explicit TkoImageComboBox(QWidget *aParent = nullptr);

    QVariant EditValue() const override { return currentData(); }
    void SetEditValue(const QVariant &aValue) override { setCurrentIndex(findData(aValue)); }

    void LoadData(DataSet *aDataSet) override;
    void SaveData(DataSet *aDataSet) override;
};

// An editable combo box that remembers the texts entered last; no data binding.
class KOCOMP_EXPORT TkoMRUEdit : public QComboBox
{
    Q_OBJECT

public:
    explicit TkoMRUEdit(QWidget *aParent = nullptr);

    int MaxItemCount = 10;
    // Puts the text at the top of the list (once), dropping the oldest beyond MaxItemCount.
    void AddToMRU(const QString &aText);
};
