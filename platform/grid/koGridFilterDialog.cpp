/*
 * Edits a grid view's filter as a list of rows, each holding a column combo, an operator combo, a
 * value edit and a remove button; a condition the dialog cannot edit is shown as a disabled column
 * combo with a fixed label instead. The constructor turns each of the view's conditions into a row
 * through LoadCondition, which maps stored operators onto the rows' operators (a "%text%" Like
 * pattern becomes Contains). Every added or removed row passes through Relayout, which places the
 * rows again, renumbers their accessible names and rebuilds the tab order. On accept,
 * ReadConditions turns the rows back into conditions and stops at the first invalid row with a
 * message in the error label; the view receives the conditions only when every row reads.
 */
#include "koGridFilterDialog.h"

#include "koGridFormat.h"
#include "koGridResStr.h"
#include "koGridView.h"

#include <QComboBox>
#include <QDateTime>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

QString Tr(const char *text)
{
    // The resource strings are UTF-8 literals; no translation lookup happens here.
    return QString::fromUtf8(text);
}

const QLocale &Czech()
{
    // Built once and shared; numbers are formatted and parsed with its decimal comma.
    static const QLocale locale(QLocale::Czech, QLocale::CzechRepublic);
    return locale;
}

bool NeedsValue(int op)
{
    // Takes an operator combo index; only the two null tests need no value text.
    return op != GridFilterDialog::IsNull && op != GridFilterDialog::NotNull;
}

// Columns whose values can be compared: every column but pictures and buttons, hidden ones too.
bool Filterable(const GridColumn &c)
{
    return c.kind != GridCellKind::Picture && c.kind != GridCellKind::Button;
}

} // namespace

GridFilterDialog::GridFilterDialog(GridView *view, QWidget *parent) : QDialog(parent), m_view(view)
{
    setWindowTitle(Tr(_STR_GridFilterDialogCaption));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(Tr(_STR_GridFilterDialogIntro), this));

    m_rowsWidget = new QWidget;
    m_grid = new QGridLayout(m_rowsWidget);
    m_grid->setContentsMargins(0, 0, 0, 0);
    m_grid->setColumnStretch(2, 1);
    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setWidget(m_rowsWidget);
    scroll->setFrameShape(QFrame::NoFrame);
    // Leaves room for about four condition rows before the list scrolls.
    scroll->setMinimumHeight(4 * fontMetrics().height() + 40);
    layout->addWidget(scroll, 1);
    // Stands in for the rows while there are none; Relayout places it and shows or hides it.
    m_none = new QLabel(Tr(_STR_GridFilterDialogNone), m_rowsWidget);
    m_none->setEnabled(false);

    auto *rule = new QLabel(Tr(_STR_GridFilterDialogRule), this);
    rule->setWordWrap(true);
    layout->addWidget(rule);
    m_error = new QLabel(this);
    m_error->setWordWrap(true);
    QPalette errorPalette = m_error->palette();
    errorPalette.setColor(QPalette::WindowText, QColor(0xb0, 0x00, 0x20));
    m_error->setPalette(errorPalette);
    m_error->hide();
    layout->addWidget(m_error);

    // The list's own commands on the left, the dialog's on the right.
    auto *bottom = new QHBoxLayout;
    m_add = new QPushButton(Tr(_STR_GridFilterAdd), this);
    m_clear = new QPushButton(Tr(_STR_GridFilterClearAll), this);
    bottom->addWidget(m_add);
    bottom->addWidget(m_clear);
    bottom->addStretch(1);
    auto *buttons = new QDialogButtonBox(this);
    bottom->addWidget(buttons);
    QPushButton *ok = buttons->addButton(Tr(_STR_GridFilterOk), QDialogButtonBox::AcceptRole);
    buttons->addButton(Tr(_STR_GridFilterCancel), QDialogButtonBox::RejectRole);
    // Add and Clear must not take the Enter key, so that Enter presses OK.
    for (QPushButton *b : {m_add, m_clear})
        b->setAutoDefault(false);
    ok->setDefault(true);
    connect(m_add, &QPushButton::clicked, this, [this] { AddCondition(); });
    connect(m_clear, &QPushButton::clicked, this, [this] {
        ClearConditions();
        m_add->setFocus();
    });
    connect(buttons, &QDialogButtonBox::accepted, this, &GridFilterDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addLayout(bottom);

    // Conditions on a column index the view does not have are dropped by LoadCondition.
    if (m_view)
        for (const GridFilterCondition &c : m_view->FilterConditions())
            LoadCondition(c);
    Relayout();
    if (m_rows.empty())
        m_add->setFocus();
    else
        m_rows.front().column->setFocus();
    resize(qMax(560, sizeHint().width()), sizeHint().height());
}

GridFilterDialog::~GridFilterDialog() = default;

QString GridFilterDialog::ErrorText() const
{
    // Empty until a failed accept has shown a message.
    return m_error->isHidden() ? QString() : m_error->text();
}

void GridFilterDialog::AddCondition(int column, RowOperator op, const QString &value)
{
    Row row;
    row.column = new QComboBox(m_rowsWidget);
    if (m_view)
        for (int c = 0; c < m_view->ColumnCount(); ++c)
            if (Filterable(m_view->Column(c)))
                row.column->addItem(m_view->Column(c).caption.isEmpty() ? m_view->Column(c).name
                                                                        : m_view->Column(c).caption,
                                    c);
    // A column below zero means no preset, so the focused cell's column is taken instead; the
    // combo's item data is the view's column index, not the item position, and a column the combo
    // does not list falls back to its first item.
    if (column < 0 && m_view && m_view->currentIndex().isValid())
        column = m_view->currentIndex().column(); // a new condition starts on the focused column
    const int at = row.column->findData(column);
    row.column->setCurrentIndex(at >= 0 ? at : 0);
    row.op = new QComboBox(m_rowsWidget);
    // The operator names come from one string split at "|"; an item's position is its RowOperator
    // value, so the names must stay in the enum's order.
    row.op->addItems(Tr(_STR_GridFilterOperators).split(QLatin1Char('|')));
    row.op->setCurrentIndex(op);
    row.value = new QLineEdit(value, m_rowsWidget);
    AddRow(row);
    m_rows.back().column->setFocus();
}

void GridFilterDialog::AddRow(Row row)
{
    row.remove = new QPushButton(Tr(_STR_GridFilterRemove), m_rowsWidget);
    row.remove->setAutoDefault(false);
    QPushButton *remove = row.remove;
    // The row is looked up by its button on each click because the rows' indices shift as rows
    // above are removed.
    connect(remove, &QPushButton::clicked, this, [this, remove] {
        for (size_t i = 0; i < m_rows.size(); ++i)
            if (m_rows[i].remove == remove) {
                RemoveCondition(int(i));
                return;
            }
    });
    if (row.op) {
        // The value is entered only for operators that compare with one.
        QComboBox *op = row.op;
        QLineEdit *value = row.value;
        // Runs once at once and again on each operator change, so a null test starts with a
        // disabled value edit.
        const auto enableValue = [op, value] { value->setEnabled(NeedsValue(op->currentIndex())); };
        connect(op, &QComboBox::currentIndexChanged, this, enableValue);
        enableValue();
    }
    m_rows.push_back(row);
    Relayout();
}

void GridFilterDialog::RemoveCondition(int index)
{
    if (index < 0 || index >= ConditionCount())
        return;
    // The row is copied before the erase; deleteLater lets the clicked remove button finish its
    // own signal before it is deleted.
    Row row = m_rows[size_t(index)];
    m_rows.erase(m_rows.begin() + index);
    for (QWidget *w : std::initializer_list<QWidget *>{row.column, row.op, row.value, row.fixedText, row.remove})
        if (w)
            w->deleteLater();
    Relayout();
    // The focus stays in the list: on the row that took this one's place, else the one above, else "add".
    if (m_rows.empty())
        m_add->setFocus();
    else
        m_rows[size_t(qMin(index, ConditionCount() - 1))].column->setFocus();
}

void GridFilterDialog::ClearConditions()
{
    // Removing from the end keeps the indices of the remaining rows unchanged; each removal
    // relayouts and moves the focus.
    while (!m_rows.empty())
        RemoveCondition(ConditionCount() - 1);
}

// Rows in the grid in their order; the tab order follows them, then the buttons.
void GridFilterDialog::Relayout()
{
    // Row i goes to grid row i; a fixed row's label spans the operator and value columns 1 and 2,
    // and the remove button is always in column 3.
    for (int i = 0; i < ConditionCount(); ++i) {
        const Row &row = m_rows[size_t(i)];
        const QString number = QString::number(i + 1);
        m_grid->addWidget(row.column, i, 0);
        row.column->setAccessibleName(Tr(_STR_GridFilterColumn).arg(number));
        if (row.fixedText) {
            m_grid->addWidget(row.fixedText, i, 1, 1, 2);
        } else {
            m_grid->addWidget(row.op, i, 1);
            m_grid->addWidget(row.value, i, 2);
            row.op->setAccessibleName(Tr(_STR_GridFilterOperator).arg(number));
            row.value->setAccessibleName(Tr(_STR_GridFilterValue).arg(number));
        }
        m_grid->addWidget(row.remove, i, 3);
        row.remove->setAccessibleName(Tr(_STR_GridFilterRemoveName).arg(number));
    }
    // Widgets added to a shown dialog show on their own only later; they must take the focus at once.
    for (const Row &row : m_rows)
        for (QWidget *w : std::initializer_list<QWidget *>{row.column, row.op, row.value, row.fixedText, row.remove})
            if (w)
                w->show();
    // The placeholder sits under the last row, and the stretch row below it keeps the rows packed
    // at the top.
    m_grid->addWidget(m_none, ConditionCount(), 0, 1, 4);
    m_none->setVisible(m_rows.empty());
    m_grid->setRowStretch(ConditionCount() + 1, 1);
    // The chain leaves out the fixed labels and the absent operator and value widgets of fixed
    // rows.
    QWidget *previous = nullptr;
    for (const Row &row : m_rows)
        for (QWidget *w : std::initializer_list<QWidget *>{row.column, row.op, row.value, row.remove})
            if (w) {
                if (previous)
                    setTabOrder(previous, w);
                previous = w;
            }
    if (previous)
        setTabOrder(previous, m_add);
    setTabOrder(m_add, m_clear);
    m_clear->setEnabled(!m_rows.empty());
}

void GridFilterDialog::LoadCondition(const GridFilterCondition &c)
{
    if (!m_view || c.column < 0 || c.column >= m_view->ColumnCount())
        return;
    // InList conditions and conditions on picture or button columns cannot be edited here: the
    // condition is kept whole in row.fixed and ReadConditions returns it unchanged.
    if (c.op == GridFilterCondition::InList || !Filterable(m_view->Column(c.column))) {
        Row row;
        row.fixed = c;
        row.column = new QComboBox(m_rowsWidget);
        row.column->addItem(m_view->Column(c.column).caption, c.column);
        row.column->setEnabled(false);
        QStringList ids;
        for (qint64 id : c.ids)
            ids << QString::number(id);
        // The label shows the condition's display text, else its ids, e.g. ids 4 and 9 give "4,
        // 9".
        row.fixedText = new QLabel(Tr(_STR_GridFilterInList).arg(c.displayText.isEmpty() ? ids.join(QStringLiteral(", "))
                                                                                         : c.displayText),
                                   m_rowsWidget);
        AddRow(row);
        return;
    }
    // Operators up to GreaterEqual share their numbers with RowOperator; the rest start as Equal
    // and the switch below sets them.
    RowOperator op = RowOperator(c.op <= GridFilterCondition::GreaterEqual ? int(c.op) : Equal);
    QString value = ValueText(c.column, c.value);
    switch (c.op) {
    case GridFilterCondition::Like: {
        const QString pattern = c.value.toString();
        // For "%abc%" inner is "abc" with no further "%" or "_", so the row shows Contains "abc";
        // "%a_c%" stays a Like row with the whole pattern.
        const QString inner = pattern.mid(1, pattern.size() - 2);
        const bool contains = pattern.size() >= 2 && pattern.startsWith(QLatin1Char('%'))
                              && pattern.endsWith(QLatin1Char('%')) && !inner.contains(QLatin1Char('%'))
                              && !inner.contains(QLatin1Char('_'));
        op = contains ? Contains : Like;
        value = contains ? inner : pattern;
        break;
    }
    case GridFilterCondition::IsNull: op = IsNull; value.clear(); break;
    case GridFilterCondition::NotNull: op = NotNull; value.clear(); break;
    default: break;
    }
    AddCondition(c.column, op, value);
}

QString GridFilterDialog::ValueText(int column, const QVariant &value) const
{
    // An invalid or null value gives empty text, so the value edit starts empty.
    if (!m_view || !value.isValid() || value.isNull())
        return {};
    const GridColumn &c = m_view->Column(column);
    switch (c.kind) {
    case GridCellKind::CheckBox:
        return value.toBool() ? Tr(_STR_GridTrue) : Tr(_STR_GridFalse);
    case GridCellKind::Number:
    case GridCellKind::ProgressBar:
        // A string is kept as typed; other numbers get up to 15 significant digits in Czech form
        // with the non-breaking group separators removed, e.g. 1234.5 gives "1234,5", which
        // ParseValue reads back.
        return value.typeId() == QMetaType::QString ? value.toString()
                                                    : Czech().toString(value.toDouble(), 'g', 15).remove(QChar(0xa0));
    case GridCellKind::Date:
    case GridCellKind::DateTime:
    case GridCellKind::Time:
    case GridCellKind::Duration:
        return GridFormat::Text(c.kind, value, QString());
    default:
        return value.toString();
    }
}

bool GridFilterDialog::ParseValue(int column, const QString &text, QVariant &value, QString &error) const
{
    const GridColumn &c = m_view->Column(column);
    const QString t = text.trimmed();
    switch (c.kind) {
    case GridCellKind::Number:
    case GridCellKind::ProgressBar: {
        bool ok = false;
        // Czech parsing with spaces removed comes first and the C locale second, so "1,5" and
        // "1.5" both give 1.5.
        double number = Czech().toDouble(QString(t).remove(QLatin1Char(' ')), &ok);
        if (!ok)
            number = t.toDouble(&ok);
        if (!ok) {
            error = Tr(_STR_GridFilterNoNumber);
            return false;
        }
        value = number;
        return true;
    }
    case GridCellKind::Date: {
        // Day, month and year separated by dots, without leading zeros being required.
        const QDate date = QDate::fromString(t, QStringLiteral("d.M.yyyy"));
        if (!date.isValid()) {
            error = Tr(_STR_GridFilterNoDate);
            return false;
        }
        value = date;
        return true;
    }
    case GridCellKind::DateTime: {
        // Tries hours with minutes, then with seconds, then a bare date taken at the start of its
        // day.
        QDateTime at = QDateTime::fromString(t, QStringLiteral("d.M.yyyy H:mm"));
        if (!at.isValid())
            at = QDateTime::fromString(t, QStringLiteral("d.M.yyyy H:mm:ss"));
        if (!at.isValid())
            at = QDate::fromString(t, QStringLiteral("d.M.yyyy")).startOfDay();
        if (!at.isValid()) {
            error = Tr(_STR_GridFilterNoDateTime);
            return false;
        }
        value = at;
        return true;
    }
    case GridCellKind::Time: {
        QTime time = QTime::fromString(t, QStringLiteral("H:mm:ss"));
        if (!time.isValid())
            time = QTime::fromString(t, QStringLiteral("H:mm"));
        if (!time.isValid()) {
            error = Tr(_STR_GridFilterNoTime);
            return false;
        }
        value = time;
        return true;
    }
    case GridCellKind::Duration: {
        // Up to three colon-separated non-negative parts folded in base 60: "1:30" gives 90
        // seconds and "2:00:05" gives 7205; empty text or more than three parts fail.
        const QStringList parts = t.split(QLatin1Char(':'));
        qint64 seconds = 0;
        bool ok = !t.isEmpty() && parts.size() <= 3;
        for (const QString &p : parts) {
            bool partOk = false;
            const int n = p.toInt(&partOk);
            ok = ok && partOk && n >= 0;
            seconds = seconds * 60 + n;
        }
        if (!ok) {
            error = Tr(_STR_GridFilterNoDuration);
            return false;
        }
        value = seconds;
        return true;
    }
    case GridCellKind::CheckBox:
        // Compared case-insensitively with the same true and false texts that ValueText writes.
        if (t.compare(Tr(_STR_GridTrue), Qt::CaseInsensitive) == 0) {
            value = true;
            return true;
        }
        if (t.compare(Tr(_STR_GridFalse), Qt::CaseInsensitive) == 0) {
            value = false;
            return true;
        }
        error = Tr(_STR_GridFilterNoBoolean);
        return false;
    default:
        // Other kinds keep the text untrimmed as a string.
        value = text;
        return true;
    }
}

void GridFilterDialog::ShowError(const QString &message, QWidget *focus)
{
    m_error->setText(message);
    m_error->show();
    if (focus) {
        focus->setFocus();
        // Selecting the whole text lets the user type over the rejected value.
        if (auto *edit = qobject_cast<QLineEdit *>(focus))
            edit->selectAll();
    }
}

bool GridFilterDialog::ReadConditions(QList<GridFilterCondition> &conditions)
{
    conditions.clear();
    if (!m_view)
        return true;
    for (int i = 0; i < ConditionCount(); ++i) {
        const Row &row = m_rows[size_t(i)];
        if (row.fixedText) {
            conditions << row.fixed;
            continue;
        }
        GridFilterCondition c;
        // The item data is the view's column index.
        c.column = row.column->currentData().toInt();
        const int op = row.op->currentIndex();
        const QString number = QString::number(i + 1);
        const QString text = row.value->text();
        // A blank value fails before parsing, naming the row by its 1-based number.
        if (NeedsValue(op) && text.trimmed().isEmpty()) {
            ShowError(Tr(_STR_GridFilterNoValue).arg(number), row.value);
            return false;
        }
        switch (op) {
        case Contains:
            c.op = GridFilterCondition::Like;
            // The text is wrapped as typed; a text holding "%" or "_" therefore loads back as a
            // Like row, not as Contains.
            c.value = QStringLiteral("%") + text + QStringLiteral("%");
            c.displayText = QStringLiteral("'%1'").arg(c.value.toString());
            break;
        case Like:
            c.op = GridFilterCondition::Like;
            c.value = text;
            c.displayText = QStringLiteral("'%1'").arg(text);
            break;
        case IsNull: c.op = GridFilterCondition::IsNull; break;
        case NotNull: c.op = GridFilterCondition::NotNull; break;
        default: {
            c.op = GridFilterCondition::Operator(op);
            QString error;
            if (!ParseValue(c.column, text, c.value, error)) {
                // ParseValue's message takes the row number and the trimmed text as its two
                // arguments.
                ShowError(error.arg(number, text.trimmed()), row.value);
                return false;
            }
            // String values are shown quoted as typed; other values in the same form ValueText
            // gives the edit.
            c.displayText = c.value.typeId() == QMetaType::QString ? QStringLiteral("'%1'").arg(text)
                                                                    : ValueText(c.column, c.value);
        }
        }
        conditions << c;
    }
    return true;
}

void GridFilterDialog::accept()
{
    QList<GridFilterCondition> conditions;
    // On a failed row the dialog stays open with the message shown and the focus on that row's
    // value.
    if (!ReadConditions(conditions))
        return;
    if (m_view)
        m_view->SetFilterConditions(conditions);
    QDialog::accept();
}
