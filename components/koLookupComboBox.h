#pragma once

#include "koCompExport.h"
#include "koComboBox.h"

#include <QElapsedTimer>
#include <QPointer>

class DataSetModel;
class DataSource;
class QSortFilterProxyModel;
class QTreeView;

// A combo box that picks a record of another list by its key. The list comes from ListSource: KeyFieldNames
// names the key field (usually "ID"), ListFieldNames the fields shown as columns of the drop-down
// ("Prijmeni;Jmeno;Trida"), ListFieldIndex the one shown in the closed box. The drop-down has no header and is
// sorted by that field in Czech order.
//
// The edit value is the key. Load: a text key (the list's key field is text) takes the field as string,
// any other takes it as integer, a null field giving 0. Save: a typed text is resolved first; an empty editor
// writes -1, a text key is written as string, any other as integer. Delete or Backspace empties the editor.
class KOCOMP_EXPORT TkoLookupComboBox : public TkoCustomComboBox
{
    Q_OBJECT
    Q_PROPERTY(QString KeyFieldNames MEMBER KeyFieldNames)
    Q_PROPERTY(QString ListFieldNames MEMBER ListFieldNames)
    Q_PROPERTY(int ListFieldIndex MEMBER ListFieldIndex)

public:
    explicit TkoLookupComboBox(QWidget *aParent = nullptr);
    ~TkoLookupComboBox() override;

    QString KeyFieldNames = QStringLiteral("ID");
    QString ListFieldNames;
    int ListFieldIndex = 0;

    DataSource *ListSource() const { return m_listSource; }
    void SetListSource(DataSource *aSource);

    QVariant EditValue() const override { return m_value; }
    void SetEditValue(const QVariant &aValue) override;

    // The text of the list field shown for the current value; empty when no record has that key.
    QString DisplayText() const { return currentIndex() >= 0 ? currentText() : QString(); }
    // The drop-down list (a tree view without header).
    QTreeView *ListView() const { return m_view; }

    void showPopup() override;

signals:
    void EditValueChanged();

protected:
    void keyPressEvent(QKeyEvent *aEvent) override;
    void LoadField(const Field &aField) override;
    void SaveField(Field &aField) override;

private:
    // Binds the drop-down to the list source's current data set and lays out its columns.
    void Rebind();
    void ShowValue();
    bool TextKey() const;
    int SourceColumn(const QString &aFieldName) const;
    // Typed letters choose the first record whose shown text starts with them (letters typed in quick
    // succession add up), also while nothing is chosen yet.
    bool SearchTyped(const QString &aText);

    QPointer<DataSource> m_listSource;
    QList<QMetaObject::Connection> m_sourceConnections;
    DataSetModel *m_sourceModel;
    QSortFilterProxyModel *m_sortModel;
    QTreeView *m_view;
    QVariant m_value;
    QString m_search;
    QElapsedTimer m_searchTime;
    bool m_textKeyFromField = false;
};
