/*
 * Edits the report's views, which are named SQL queries that each feed a pipeline and can be
 * linked to a master pipeline by field lists. The constructor builds a view list, an edit form, a
 * table and column tree and a row preview. Picking a list row loads that view into the form. Apply
 * checks the form and writes it back through the document's change, Remove deletes the selected
 * view, and Show rows runs the SQL through the report data layer with a row limit. m_current is
 * the view the form edits (-1 means a new one), and m_loading keeps the list's own rebuilding from
 * reloading the form. refresh is tied to the document's changed signal and waits while the page is
 * hidden, using m_stale, until showEvent.
 */
#include "ReportDesignerDataPage.h"

#include "ReportData.h"
#include "ReportDesignerDocument.h"
#include "ReportDesignerRegistry.h"
#include "ReportError.h"
#include "ReportModel.h"
#include "ReportSqlCheck.h"
#include "SqlConnection.h"
#include "koReportDesignerResStr.h"

#include <QBoxLayout>
#include <QShowEvent>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QTableWidget>
#include <QTreeWidget>

namespace {

// Decodes a UTF-8 literal such as the _STR_ texts; it does no translation lookup of its own.
QString tr8(const char *text)
{
    return QString::fromUtf8(text);
}

QPushButton *button(const char *text, const char *name, QWidget *parent)
{
    auto *result = new QPushButton(tr8(text), parent);
    result->setObjectName(QString::fromLatin1(name));
    return result;
}

} // namespace

ReportDesignerDataPage::ReportDesignerDataPage(ReportDesignerDocument *document, SqlConnection *connection, QWidget *parent)
    : QWidget(parent), m_document(document), m_connection(connection)
{
    // The settings are read once here: the database name and whether SQL may be edited. Later
    // changes to them are not seen by this page.
    const ReportDesignerDataSettings settings = ReportDesignerRegistry::dataSettings();
    m_database = new QLabel(this);
    m_database->setObjectName(QStringLiteral("databaseLabel"));
    // An empty database name shows the no-name text; with no connection the next line replaces the
    // whole label.
    m_database->setText(tr8(_STR_DataDatabase).arg(settings.databaseName.isEmpty() ? tr8(_STR_DataNoName) : settings.databaseName));
    if (!connection)
        m_database->setText(tr8(_STR_DataNoConnection));

    m_views = new QListWidget(this);
    m_views->setObjectName(QStringLiteral("viewList"));
    auto *add = button(_STR_DataAdd, "btnAddView", this);
    auto *remove = button(_STR_DataRemove, "btnRemoveView", this);
    auto *viewBox = new QGroupBox(tr8(_STR_DataViews), this);
    auto *viewLayout = new QVBoxLayout(viewBox);
    viewLayout->addWidget(m_views);
    auto *viewButtons = new QHBoxLayout;
    viewButtons->addWidget(add);
    viewButtons->addWidget(remove);
    viewLayout->addLayout(viewButtons);

    m_name = new QLineEdit(this);
    m_name->setObjectName(QStringLiteral("viewName"));
    m_pipeline = new QLineEdit(this);
    m_pipeline->setObjectName(QStringLiteral("viewPipeline"));
    m_sql = new QPlainTextEdit(this);
    m_sql->setObjectName(QStringLiteral("viewSql"));
    // Tab moves focus to the next field instead of typing a tab character into the SQL.
    m_sql->setTabChangesFocus(true);
    QFont mono(QStringLiteral("DejaVu Sans Mono"));
    mono.setStyleHint(QFont::Monospace);
    m_sql->setFont(mono);
    // When editing is not allowed the SQL is shown read-only, and insertName then refuses to
    // insert names.
    m_sql->setReadOnly(!settings.allowEditSql);
    m_master = new QComboBox(this);
    m_master->setObjectName(QStringLiteral("viewMaster"));
    m_masterFields = new QLineEdit(this);
    m_masterFields->setObjectName(QStringLiteral("viewMasterFields"));
    m_detailFields = new QLineEdit(this);
    m_detailFields->setObjectName(QStringLiteral("viewDetailFields"));
    m_keyField = new QLineEdit(this);
    m_keyField->setObjectName(QStringLiteral("viewKeyField"));
    auto *editBox = new QGroupBox(tr8(_STR_DataView), this);
    auto *form = new QFormLayout;
    form->addRow(tr8(_STR_DataName), m_name);
    form->addRow(tr8(_STR_DataPipeline), m_pipeline);
    form->addRow(tr8(_STR_DataSql), m_sql);
    form->addRow(tr8(_STR_DataMaster), m_master);
    form->addRow(tr8(_STR_DataMasterFields), m_masterFields);
    form->addRow(tr8(_STR_DataDetailFields), m_detailFields);
    form->addRow(tr8(_STR_DataKeyField), m_keyField);
    auto *applyButton = button(_STR_DataApply, "btnApplyView", this);
    auto *rowsButton = button(_STR_DataShowRows, "btnShowRows", this);
    m_message = new QLabel(this);
    m_message->setObjectName(QStringLiteral("dataMessage"));
    m_message->setWordWrap(true);
    m_message->setTextFormat(Qt::PlainText);
    auto *editButtons = new QHBoxLayout;
    editButtons->addWidget(applyButton);
    editButtons->addWidget(rowsButton);
    editButtons->addStretch();
    auto *editLayout = new QVBoxLayout(editBox);
    editLayout->addLayout(form);
    editLayout->addLayout(editButtons);
    editLayout->addWidget(m_message);

    m_tables = new QTreeWidget(this);
    m_tables->setObjectName(QStringLiteral("tableTree"));
    m_tables->setHeaderLabels({tr8(_STR_DataTables)});
    m_fields = new QListWidget(this);
    m_fields->setObjectName(QStringLiteral("fieldList"));
    auto *fieldBox = new QGroupBox(tr8(_STR_DataFields), this);
    auto *fieldLayout = new QVBoxLayout(fieldBox);
    fieldLayout->addWidget(m_fields);
    auto *sideSplitter = new QSplitter(Qt::Vertical, this);
    sideSplitter->addWidget(m_tables);
    sideSplitter->addWidget(fieldBox);

    m_rows = new QTableWidget(this);
    m_rows->setObjectName(QStringLiteral("rowPreview"));
    m_rows->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Preview rows are as tall as one line of the font plus 6 pixels.
    m_rows->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);

    auto *top = new QSplitter(Qt::Horizontal, this);
    top->addWidget(viewBox);
    top->addWidget(editBox);
    top->addWidget(sideSplitter);
    // The view list, the editor and the side tree share the width 1:3:1; below, the row preview
    // gets a quarter of the height.
    top->setStretchFactor(0, 1);
    top->setStretchFactor(1, 3);
    top->setStretchFactor(2, 1);
    auto *vertical = new QSplitter(Qt::Vertical, this);
    vertical->addWidget(top);
    vertical->addWidget(m_rows);
    vertical->setStretchFactor(0, 3);
    vertical->setStretchFactor(1, 1);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_database);
    layout->addWidget(vertical);

    // refresh and newView rebuild or clear the list, which emits currentRowChanged; without the
    // m_loading check those emissions would load a view over the form in the middle of the
    // rebuild.
    connect(m_views, &QListWidget::currentRowChanged, this, [this](int row) {
        if (!m_loading)
            loadView(row);
    });
    connect(add, &QPushButton::clicked, this, &ReportDesignerDataPage::newView);
    connect(remove, &QPushButton::clicked, this, &ReportDesignerDataPage::removeView);
    connect(applyButton, &QPushButton::clicked, this, &ReportDesignerDataPage::apply);
    connect(rowsButton, &QPushButton::clicked, this, &ReportDesignerDataPage::showRows);
    connect(m_tables, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem *item) { insertName(item->text(0)); });
    connect(m_fields, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem *item) { insertName(item->text()); });
    connect(document, &ReportDesignerDocument::changed, this, &ReportDesignerDataPage::refresh);
    // Tables are filled once; only the view list follows document changes.
    fillTables();
    refresh();
}

QString ReportDesignerDataPage::messageText() const
{
    return m_message->text();
}

// Errors are shown in red, and a normal message resets the style so an earlier error colour does
// not stay.
void ReportDesignerDataPage::setMessage(const QString &text, bool error)
{
    m_message->setText(text);
    m_message->setStyleSheet(error ? QStringLiteral("color: #a00000") : QString());
}

// Each table becomes a top-level item, sorted case-insensitively, with its column names as
// children; column types are ignored. Any std::exception from the connection stops the filling,
// keeps the items added so far and reports the error.
void ReportDesignerDataPage::fillTables()
{
    m_tables->clear();
    if (!m_connection)
        return;
    try {
        QStringList tables = m_connection->tableNames();
        tables.sort(Qt::CaseInsensitive);
        for (const QString &table : tables) {
            auto *item = new QTreeWidgetItem(m_tables, {table});
            for (const auto &[column, type] : m_connection->columns(table))
                new QTreeWidgetItem(item, {column});
        }
    } catch (const std::exception &error) {
        setMessage(tr8(_STR_DataTablesFailed).arg(QString::fromUtf8(error.what())), true);
    }
}

// While hidden, refresh only marks the page stale, and showEvent repeats it later.
void ReportDesignerDataPage::refresh()
{
    if (!isVisible()) {
        m_stale = true;
        return;
    }
    m_stale = false;
    m_loading = true;
    const auto &views = m_document->report().views;
    m_views->clear();
    for (const ReportView &view : views)
        m_views->addItem(view.name + QStringLiteral(" (") + view.pipeline + u')');
    m_master->clear();
    // The empty first entry means no master; loadView falls back to it when a view's master is not
    // found.
    m_master->addItem(QString());
    for (const ReportView &view : views)
        m_master->addItem(view.pipeline);
    m_loading = false;
    // The edited view can be gone, for example after an undo: with 2 views left, m_current 2
    // becomes -1.
    if (m_current >= int(views.size()))
        m_current = -1;
    // m_loading is already false here, so selecting the row reloads the form from the document.
    // When nothing is selected, the first view is loaded only if the form is empty, so a new view
    // being typed is not overwritten.
    if (m_current >= 0) {
        m_views->setCurrentRow(m_current);
    } else if (!views.empty() && m_name->text().isEmpty() && m_sql->toPlainText().isEmpty()) {
        m_views->setCurrentRow(0);
    }
}

void ReportDesignerDataPage::loadView(int index)
{
    const auto &views = m_document->report().views;
    // Out-of-range rows, including the -1 of an empty or cleared list, leave the form as it is.
    if (index < 0 || index >= int(views.size()))
        return;
    m_current = index;
    const ReportView &view = views[size_t(index)];
    m_name->setText(view.name);
    m_pipeline->setText(view.pipeline);
    m_sql->setPlainText(view.sql);
    // findText with MatchFixedString ignores case; a master not found gives -1, which max turns
    // into 0, the empty entry.
    m_master->setCurrentIndex(std::max(0, m_master->findText(view.master, Qt::MatchFixedString)));
    m_masterFields->setText(view.masterFields);
    m_detailFields->setText(view.detailFields);
    m_keyField->setText(view.keyField);
    setMessage(QString(), false);
}

void ReportDesignerDataPage::newView()
{
    // A negative m_current makes the next apply add a view instead of replacing one.
    m_current = -1;
    m_loading = true;
    m_views->clearSelection();
    m_views->setCurrentRow(-1);
    m_loading = false;
    // Picks the lowest number for which neither "Query_n" nor "Pipelinen" matches any view's name
    // or pipeline, ignoring case. Example: with views Query_1/Pipeline1 and Query_2/Pipeline5,
    // numbers 1 and 2 are taken and 3 is used.
    int number = 1;
    auto taken = [&](const QString &name) {
        for (const ReportView &view : m_document->report().views)
            if (view.name.compare(name, Qt::CaseInsensitive) == 0 || view.pipeline.compare(name, Qt::CaseInsensitive) == 0)
                return true;
        return false;
    };
    while (taken(QStringLiteral("Query_%1").arg(number)) || taken(QStringLiteral("Pipeline%1").arg(number)))
        ++number;
    m_name->setText(QStringLiteral("Query_%1").arg(number));
    m_pipeline->setText(QStringLiteral("Pipeline%1").arg(number));
    // The SQL starts as "SELECT " with the cursor at its end, so typing carries on from there.
    m_sql->setPlainText(QStringLiteral("SELECT "));
    m_master->setCurrentIndex(0);
    m_masterFields->clear();
    m_detailFields->clear();
    m_keyField->clear();
    m_fields->clear();
    m_rows->clear();
    m_rows->setRowCount(0);
    m_rows->setColumnCount(0);
    setMessage(tr8(_STR_DataNewView), false);
    m_sql->setFocus();
    m_sql->moveCursor(QTextCursor::End);
}

// All fields are trimmed, then the first failing check gives the refusal. The checks are: name and
// pipeline present, SQL accepted by reportSqlProblem, master not the view's own pipeline, and,
// with a master, equal counts of ';'-separated link fields that are not empty. For example, "a;b"
// against "c" is 2 against 1 and is refused. Two empty lists split into 1 part each, so only the
// last check catches them.
bool ReportDesignerDataPage::apply()
{
    ReportView view;
    view.name = m_name->text().trimmed();
    view.pipeline = m_pipeline->text().trimmed();
    view.sql = m_sql->toPlainText().trimmed();
    view.master = m_master->currentText().trimmed();
    view.masterFields = m_masterFields->text().trimmed();
    view.detailFields = m_detailFields->text().trimmed();
    view.keyField = m_keyField->text().trimmed();
    QString refusal;
    if (view.name.isEmpty() || view.pipeline.isEmpty())
        refusal = tr8(_STR_DataNameMissing);
    else if (const QString problem = reportSqlProblem(view.sql); !problem.isEmpty())
        refusal = tr8(_STR_DataBadSql).arg(problem);
    else if (view.master.compare(view.pipeline, Qt::CaseInsensitive) == 0)
        refusal = tr8(_STR_DataSelfMaster);
    else if (!view.master.isEmpty() && view.masterFields.split(u';').size() != view.detailFields.split(u';').size())
        refusal = tr8(_STR_DataLinkFields);
    else if (!view.master.isEmpty() && (view.masterFields.isEmpty() || view.detailFields.isEmpty()))
        refusal = tr8(_STR_DataLinkFields);
    const auto &views = m_document->report().views;
    // Name and pipeline must be unique ignoring case, apart from the view being edited itself.
    for (int i = 0; i < int(views.size()) && refusal.isEmpty(); ++i)
        if (i != m_current && (views[size_t(i)].name.compare(view.name, Qt::CaseInsensitive) == 0
                               || views[size_t(i)].pipeline.compare(view.pipeline, Qt::CaseInsensitive) == 0))
            refusal = tr8(_STR_DataNameTaken).arg(view.name, view.pipeline);
    if (!refusal.isEmpty()) {
        setMessage(refusal, true);
        return false;
    }
    const int index = m_current;
    const bool added = index < 0;
    // The undo text names the view and tells adding apart from editing.
    m_document->change(tr8(added ? _STR_UndoAddView : _STR_UndoView).arg(view.name), [&](Report &report) {
        if (added) {
            report.views.push_back(view);
            return;
        }
        // A renamed pipeline is carried into other views' masters, the body and every designed
        // component of every band. The match ignores case, but the test before it does not, so a
        // change of case alone is also carried. Example: renaming Pipeline1 to Orders turns a
        // detail's master "pipeline1" into "Orders".
        const QString oldPipeline = report.views[size_t(index)].pipeline;
        report.views[size_t(index)] = view;
        // details, the body and components that named the old pipeline follow the new name
        if (oldPipeline == view.pipeline)
            return;
        auto follow = [&](QString &name) {
            if (name.compare(oldPipeline, Qt::CaseInsensitive) == 0)
                name = view.pipeline;
        };
        for (ReportView &other : report.views)
            follow(other.master);
        follow(report.body.pipeline);
        for (const ReportDesignerBand &band : m_document->bands())
            for (ReportComponent *component : ReportDesignerDocument::designedComponents(*band.band))
                follow(component->pipeline);
    });
    // An added view is the last one, so it becomes current; refresh then selects it and reloads
    // the form from the document.
    m_current = added ? int(m_document->report().views.size()) - 1 : index;
    refresh();
    setMessage(tr8(_STR_DataApplied).arg(view.name), false);
    return true;
}

void ReportDesignerDataPage::removeView()
{
    // The view removed is the list's selected row, which can differ from the one being edited.
    const int index = m_views->currentRow();
    const auto &views = m_document->report().views;
    if (index < 0 || index >= int(views.size()))
        return;
    const QString name = views[size_t(index)].name;
    const QString pipeline = views[size_t(index)].pipeline;
    m_document->change(tr8(_STR_UndoRemoveView).arg(name), [&](Report &report) {
        // Details of the removed pipeline lose their master and both link field lists.
        report.views.erase(report.views.begin() + index);
        // a detail of the removed view stands alone from now on
        for (ReportView &other : report.views)
            if (other.master.compare(pipeline, Qt::CaseInsensitive) == 0) {
                other.master.clear();
                other.masterFields.clear();
                other.detailFields.clear();
            }
    });
    m_current = -1;
    // With m_current -1 and an empty name and SQL, refresh selects and loads the first remaining
    // view.
    m_name->clear();
    m_sql->clear();
    refresh();
}

bool ReportDesignerDataPage::showRows()
{
    // Fields and preview are emptied first, so every failure leaves them empty.
    m_fields->clear();
    m_rows->clear();
    m_rows->setRowCount(0);
    m_rows->setColumnCount(0);
    if (!m_connection) {
        setMessage(tr8(_STR_DataNoConnection), true);
        return false;
    }
    // The query runs in a separate one-view report under the pipeline "Probe", not in the
    // document's report.
    Report probe;
    ReportView view;
    view.name = m_name->text().trimmed().isEmpty() ? QStringLiteral("Query") : m_name->text().trimmed();
    view.pipeline = QStringLiteral("Probe");
    view.sql = m_sql->toPlainText().trimmed();
    if (const QString problem = reportSqlProblem(view.sql); !problem.isEmpty()) {
        setMessage(tr8(_STR_DataBadSql).arg(problem), true);
        return false;
    }
    // only the first rows are read: a view over a large table shows at once
    QString statement = view.sql;
    // Trailing semicolons would break the subquery the statement is wrapped in.
    while (statement.endsWith(u';'))
        statement.chop(1);
    // One row more than PreviewRows is read so that recordCount can tell whether further rows
    // exist.
    view.sql = QStringLiteral("SELECT * FROM (\n%1\n) designer_rows LIMIT %2").arg(statement).arg(PreviewRows + 1);
    probe.views.push_back(view);
    // the engine's data layer reads the view: one SELECT inside a transaction that is rolled back
    ReportData data;
    try {
        data.open(probe, m_connection);
    } catch (const std::exception &error) {
        setMessage(QString::fromUtf8(error.what()), true);
        return false;
    }
    ReportPipeline *pipeline = data.pipeline(view.pipeline);
    if (!pipeline) {
        setMessage(tr8(_STR_DataNoRows), true);
        return false;
    }
    m_fields->addItems(pipeline->fieldNames());
    // Field names are recorded for the pipeline typed in the form, not for "Probe", and only when
    // that name is not empty.
    if (!m_pipeline->text().trimmed().isEmpty())
        m_document->setKnownFields(m_pipeline->text().trimmed(), pipeline->fieldNames());
    m_rows->setColumnCount(int(pipeline->fieldNames().size()));
    m_rows->setHorizontalHeaderLabels(pipeline->fieldNames());
    int row = 0;
    // At most PreviewRows rows are shown even when the extra row was read.
    for (pipeline->first(); !pipeline->eof() && row < PreviewRows; pipeline->next(), ++row) {
        m_rows->insertRow(row);
        for (int column = 0; column < pipeline->fieldNames().size(); ++column)
            m_rows->setItem(row, column, new QTableWidgetItem(reportValueText(pipeline->value(column))));
    }
    // recordCount is at most PreviewRows + 1 here; reaching that value means the query has more
    // rows than are shown.
    if (pipeline->recordCount() > PreviewRows)
        setMessage(tr8(_STR_DataRowsMore).arg(PreviewRows), false);
    else
        setMessage(tr8(_STR_DataRowsShown).arg(pipeline->recordCount()), false);
    data.close();
    return true;
}

// Inserts a double-clicked table or column name at the SQL cursor; nothing happens while the SQL
// is read-only.
void ReportDesignerDataPage::insertName(const QString &name)
{
    if (m_sql->isReadOnly())
        return;
    m_sql->insertPlainText(name);
    m_sql->setFocus();
}

void ReportDesignerDataPage::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Catches up on document changes that came while the page was hidden.
    if (m_stale)
        refresh();
}
