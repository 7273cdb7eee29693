#pragma once

#include "koGridExport.h"
#include "koGridSortFilterModel.h"

#include <QDialog>
#include <QPointer>

#include <vector>

class GridView;
class QComboBox;
class QGridLayout;
class QLabel;
class QLineEdit;
class QPushButton;

// The filter builder of a grid view: the view's filter as a list of conditions (column, operator, value) that a
// person adds, changes and removes with the mouse or the keyboard alone. Conditions on one column are
// alternatives, conditions on different columns must all hold, as in the view. OK checks every value (numbers,
// dates, Ano/Ne) and applies the filter; a bad value keeps the dialog open with a message under the conditions
// and the focus in that value. An "in list" condition set by code is kept as it is (it can only be removed).
class KOGRID_EXPORT GridFilterDialog : public QDialog
{
    Q_OBJECT

public:
    explicit GridFilterDialog(GridView *view, QWidget *parent = nullptr);
    ~GridFilterDialog() override;

    // The operators a condition row offers: the view's own, plus "contains" (a Like with % around the text).
    enum RowOperator { Equal, NotEqual, Less, LessEqual, Greater, GreaterEqual, Contains, Like, IsNull, NotNull };

    void AddCondition(int column = -1, RowOperator op = Equal, const QString &value = QString());
    void RemoveCondition(int index);
    void ClearConditions();
    int ConditionCount() const { return int(m_rows.size()); }
    // The widgets of a condition row, for keyboard focus and tests.
    QComboBox *ColumnBox(int index) const { return m_rows[size_t(index)].column; }
    QComboBox *OperatorBox(int index) const { return m_rows[size_t(index)].op; }
    QLineEdit *ValueEdit(int index) const { return m_rows[size_t(index)].value; }
    QPushButton *RemoveButton(int index) const { return m_rows[size_t(index)].remove; }
    QPushButton *AddButton() const { return m_add; }
    QString ErrorText() const;

    // The conditions as entered; false (with the message shown and the focus on the value) when a value is bad.
    bool ReadConditions(QList<GridFilterCondition> &conditions);

public slots:
    void accept() override;

private:
    struct Row {
        QComboBox *column = nullptr;
        QComboBox *op = nullptr;
        QLineEdit *value = nullptr;
        QLabel *fixedText = nullptr; // an "in list" condition instead of operator and value
        QPushButton *remove = nullptr;
        GridFilterCondition fixed;
    };
    void AddRow(Row row);
    void Relayout();
    void LoadCondition(const GridFilterCondition &condition);
    bool ParseValue(int column, const QString &text, QVariant &value, QString &error) const;
    QString ValueText(int column, const QVariant &value) const;
    void ShowError(const QString &message, QWidget *focus);

    QPointer<GridView> m_view;
    std::vector<Row> m_rows;
    QWidget *m_rowsWidget = nullptr;
    QGridLayout *m_grid = nullptr;
    QLabel *m_none = nullptr;
    QLabel *m_error = nullptr;
    QPushButton *m_add = nullptr;
    QPushButton *m_clear = nullptr;
};
