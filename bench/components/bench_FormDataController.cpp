/*
 * Times stepping through one SQLite table a record at a time, with and without a shown form around
 * it. Shared() fills the database once on its first call, and each benchmark then opens its own
 * SqlTable over that shared connection. MoveWithController parents the grid, a panel of editors
 * and the controller to one window and wires them before the timed loop. MoveBareDataSet steps the
 * table alone, so the difference between the two is the work of the form.
 */
#include "koDataSource.h"
#include "koFormDataController.h"
#include "koGrid.h"
#include "koLoadable.h"
#include "koPanel.h"
#include "koTextEdit.h"

#include <SqlConnection.h>
#include <SqlStructure.h>
#include <SqlTable.h>

#include <benchmark/benchmark.h>

#include <QTemporaryDir>
#include <QVBoxLayout>

// Moving through a list form of 10,000 records one record at a time: the grid's move with the form data
// controller refreshing the buttons, counters and a detail panel of 15 editors, against the bare move of the
// same SQLite table's data set.
namespace {

// The number of rows inserted, and the number of string fields Pole1..Pole15, each bound to one
// editor.
constexpr int kRecords = 10000;
constexpr int kEditors = 15;

// The same schema both creates the table and opens each SqlTable, so the two always agree on the
// fields.
TableSchema Schema()
{
    TableSchema schema;
    schema.name = QStringLiteral("sznZaci");
    schema.fields.append(SqlFieldSchema(QStringLiteral("ID"), SqlFieldType::AutoInc, 0, true));
    for (int i = 1; i <= kEditors; ++i)
        schema.fields.append(SqlFieldSchema(QStringLiteral("Pole%1").arg(i), SqlFieldType::String, 40));
    SqlIndexSchema primary;
    primary.name = QStringLiteral("FF$PRIMARY");
    primary.fields = QStringList{QStringLiteral("ID")};
    primary.primary = true;
    primary.unique = true;
    schema.indexes.append(primary);
    return schema;
}

// dir is declared before connection, so the connection is destroyed first and the SQLite file is
// closed before the temporary directory is removed.
struct Database {
    QTemporaryDir dir;
    std::unique_ptr<SqlConnection> connection;
    Database()
    {
        connection = SqlConnection::openSqlite(dir.filePath(QStringLiteral("bench.sqlite")));
        SqlStructure::createOrUpdate(*connection, Schema());
        QStringList names, marks;
        for (int i = 1; i <= kEditors; ++i) {
            names << QStringLiteral("Pole%1").arg(i);
            marks << QStringLiteral("?");
        }
        const QString insert =
            QStringLiteral("INSERT INTO sznZaci (%1) VALUES (%2)").arg(names.join(u','), marks.join(u','));
        // One transaction wraps all 10,000 inserts, so they commit together.
        connection->transactionStart();
        for (int r = 0; r < kRecords; ++r) {
            QVariantList values;
            for (int i = 1; i <= kEditors; ++i)
                values << QStringLiteral("Žák %1, údaj %2").arg(r).arg(i);
            connection->exec(insert, values);
        }
        connection->transactionCommit();
    }
    // Each call opens a new data set over the shared connection, and the caller owns it.
    std::unique_ptr<DataSet> Table()
    {
        auto table = std::make_unique<SqlTable>(connection.get(), Schema());
        table->Open();
        return table;
    }
};

Database &Shared()
{
    // The database is built on the first call only, so the fill runs outside every timed loop and
    // both benchmarks read the same rows.
    static Database database;
    return database;
}

void MoveWithController(benchmark::State &state)
{
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *grid = new TkoGrid(&window);
    grid->AutoLoadSaveLayout = false;
    layout->addWidget(grid);
    GridView *view = grid->View();
    TkoDataSource source;
    source.TakeDataSet(Shared().Table());
    // The grid shows three columns, while the panel holds editors for all fifteen fields.
    for (int i = 1; i <= 3; ++i)
        view->AddColumn(GridColumn(QStringLiteral("Pole%1").arg(i), QStringLiteral("Pole%1").arg(i)));
    view->SetDataSource(&source);
    auto *panel = new TkoPanel(&window);
    auto *panelLayout = new QVBoxLayout(panel);
    for (int i = 1; i <= kEditors; ++i) {
        auto *editor = new TkoTextEdit(panel);
        editor->SetFieldName(QStringLiteral("Pole%1").arg(i));
        panelLayout->addWidget(editor);
    }
    layout->addWidget(panel);
    QAction buttons[TkoFormDataController::bkCount];
    auto *controller = new TkoFormDataController(&window);
    for (int k = 0; k < TkoFormDataController::bkCount; ++k)
        controller->SetButton(TkoFormDataController::ButtonKind(k), &buttons[k]);
    controller->SetGridDBTableView(view);
    controller->SetDetailPanel(panel);
    controller->SetAllowF8Selection(true);
    koFormLoaded(&window);
    view->First();
    controller->UpdateAfterMove();
    for (auto _ : state) {
        // At the last record the loop jumps back to First, so it never runs off the end; every
        // 10,000th iteration is a jump to the top.
        if (view->IsLast())
            view->First();
        else
            view->Next();
    }
    // Each iteration counts as one move.
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(MoveWithController)->Unit(benchmark::kMicrosecond);

void MoveBareDataSet(benchmark::State &state)
{
    std::unique_ptr<DataSet> table = Shared().Table();
    table->First();
    for (auto _ : state) {
        // Here the end is found after Next sets Eof, so the iteration that steps past the last
        // record also runs First.
        table->Next();
        if (table->Eof())
            table->First();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(MoveBareDataSet)->Unit(benchmark::kMicrosecond);

} // namespace
