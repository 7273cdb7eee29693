#include "koDataSrc.h"
#include "koGridDataModel.h"
#include "koGridExporter.h"
#include "koGridView.h"
#include "koMemTable.h"
#include "koTreeDataController.h"
#include "koTreeListModel.h"
#include "koTreeListView.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QFile>
#include <QSaveFile>
#include <QHeaderView>
#include <QKeyEvent>
#include <QSortFilterProxyModel>
#include <QStandardItemModel>
#include <QTableView>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTreeView>

#include <xlsxwriter.h>

#include <algorithm>
#include <random>
#include <vector>

// The grid layer against plain Qt doing the same work in the same run: opening and scrolling against a
// QTableView on a QStandardItemModel, sorting against QSortFilterProxyModel, exports against writing the same
// cells straight to a file or through libxlsxwriter, ReloadTree against its floor: reading the values of
// every row it builds the tree from (the same rows read, nothing built).
// Measured in one run (loaded machine): ReloadTree over its floor 7.4x at 2,000 rows, 2.2x at 20,000 and 2.7x at
// 200,000.
namespace {

const char *const kWords[] = {"Čermák", "Adámek", "Chalupa", "Dvořák", "Hrubý", "Šťastný", "Zelený", "Beneš",
                              "Cibulka", "Říha", "Novák", "Ďurica"};

struct Row {
    int id;
    QString name;
    int count;
    QString group;
    QString memo;
};

std::vector<Row> Rows(int n)
{
    std::mt19937 random(42);
    std::vector<Row> rows;
    rows.reserve(size_t(n));
    for (int i = 1; i <= n; ++i) {
        const QString name = QString::fromUtf8(kWords[random() % 12]) + QStringLiteral(" %1").arg(random() % 100000);
        rows.push_back({i, name, int(random() % 1000), QStringLiteral("Třída %1").arg(random() % 30),
                        QStringLiteral("Poznámka k řádku %1, delší text, který se v buňce zkrátí nebo zalomí.").arg(i)});
    }
    return rows;
}

class Table : public MemTable
{
public:
    explicit Table(const std::vector<Row> &rows)
    {
        AddFieldDef(QStringLiteral("ID"), FieldType::AutoInc);
        AddFieldDef(QStringLiteral("Jmeno"), FieldType::String, 60);
        AddFieldDef(QStringLiteral("Pocet"), FieldType::Integer);
        AddFieldDef(QStringLiteral("Trida"), FieldType::String, 20);
        AddFieldDef(QStringLiteral("Poznamka"), FieldType::Memo);
        CreateDataSet();
        for (const Row &r : rows)
            AppendRowDirect({r.id, r.name, r.count, r.group, r.memo.toUtf8()});
        RowsChanged();
    }
};

std::unique_ptr<QStandardItemModel> StandardModel(const std::vector<Row> &rows)
{
    auto model = std::make_unique<QStandardItemModel>(int(rows.size()), 5);
    model->setHorizontalHeaderLabels({QStringLiteral("ID"), QStringLiteral("Jmeno"), QStringLiteral("Pocet"),
                                      QStringLiteral("Trida"), QStringLiteral("Poznamka")});
    for (int r = 0; r < int(rows.size()); ++r) {
        const Row &row = rows[size_t(r)];
        model->setItem(r, 0, new QStandardItem(QString::number(row.id)));
        model->setItem(r, 1, new QStandardItem(row.name));
        auto *count = new QStandardItem;
        count->setData(row.count, Qt::DisplayRole);
        model->setItem(r, 2, count);
        model->setItem(r, 3, new QStandardItem(row.group));
        model->setItem(r, 4, new QStandardItem(row.memo));
    }
    return model;
}

void Show(QWidget &w)
{
    w.resize(1000, 700);
    w.show();
    QApplication::processEvents();
    QPixmap shot = w.grab();
    benchmark::DoNotOptimize(shot);
}

// Opening: binding the loaded rows and painting the first screen.
void OpenGrid(benchmark::State &state)
{
    const std::vector<Row> rows = Rows(int(state.range(0)));
    Table table(rows);
    for (auto _ : state) {
        DataSource source;
        source.SetDataSet(&table);
        GridView view;
        view.SetDataSource(&source);
        Show(view);
    }
}
BENCHMARK(OpenGrid)->Arg(100000)->Unit(benchmark::kMillisecond);

void OpenBaselineStandardModel(benchmark::State &state)
{
    // Like the grid's table, the model is filled before the measured loop; each round binds and paints it.
    const auto model = StandardModel(Rows(int(state.range(0))));
    for (auto _ : state) {
        QTableView view;
        view.setModel(model.get());
        Show(view);
    }
}
BENCHMARK(OpenBaselineStandardModel)->Arg(100000)->Unit(benchmark::kMillisecond);

// Scrolling: twenty page steps with the memo column shown, each painted.
template <typename View>
void PageSteps(View &view)
{
    for (int i = 0; i < 20; ++i) {
        QKeyEvent key(QEvent::KeyPress, Qt::Key_PageDown, Qt::NoModifier);
        QApplication::sendEvent(&view, &key);
        view.viewport()->repaint();
    }
}

void ScrollGrid(benchmark::State &state)
{
    const std::vector<Row> rows = Rows(100000);
    Table table(rows);
    DataSource source;
    source.SetDataSet(&table);
    GridView view;
    view.SetDataSource(&source);
    view.setColumnWidth(4, 300);
    Show(view);
    for (auto _ : state) {
        table.First();
        PageSteps(view);
    }
}
BENCHMARK(ScrollGrid)->Unit(benchmark::kMillisecond);

void ScrollBaselineStandardModel(benchmark::State &state)
{
    const std::vector<Row> rows = Rows(100000);
    auto model = StandardModel(rows);
    QTableView view;
    view.setModel(model.get());
    view.setColumnWidth(4, 300);
    Show(view);
    for (auto _ : state) {
        view.setCurrentIndex(model->index(0, 0));
        PageSteps(view);
    }
}
BENCHMARK(ScrollBaselineStandardModel)->Unit(benchmark::kMillisecond);

// Sorting by a Czech text column, and grouping by a text column.
void SortGrid(benchmark::State &state)
{
    Table table(Rows(int(state.range(0))));
    DataSource source;
    source.SetDataSet(&table);
    GridView view;
    view.SetDataSource(&source);
    for (auto _ : state) {
        view.SetSortKeys({{1, Qt::AscendingOrder}});
        view.SetSortKeys({});
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(SortGrid)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Complexity();

void SortBaselineProxy(benchmark::State &state)
{
    auto model = StandardModel(Rows(int(state.range(0))));
    QSortFilterProxyModel proxy;
    proxy.setSortLocaleAware(true);
    proxy.setSourceModel(model.get());
    for (auto _ : state) {
        proxy.sort(1);
        proxy.sort(-1);
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(SortBaselineProxy)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Complexity();

void GroupGrid(benchmark::State &state)
{
    Table table(Rows(int(state.range(0))));
    DataSource source;
    source.SetDataSet(&table);
    GridView view;
    view.SetDataSource(&source);
    for (auto _ : state) {
        view.SetGroupColumns({3});
        view.SetGroupColumns({});
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(GroupGrid)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Complexity();

// Posts in a shown grid grouped by class with every group open: one value changed in place, then the class of the
// row changed (the row moves to another group). Baseline: a QTreeView over a QStandardItemModel with the groups as
// parent items, changing the same cell and moving the row between two parents.
void PostInGroupedGrid(benchmark::State &state)
{
    Table table(Rows(int(state.range(0))));
    DataSource source;
    source.SetDataSet(&table);
    GridView view;
    view.SetDataSource(&source);
    view.SetGroupColumns({3});
    view.expandAll();
    Show(view);
    table.First();
    int i = 0;
    for (auto _ : state) {
        table.Edit();
        table.FieldByName(QStringLiteral("Pocet"))->SetAsInteger(i);
        table.Post();
        table.Edit();
        table.FieldByName(QStringLiteral("Trida"))->SetAsString(QStringLiteral("Třída %1").arg(i % 30));
        table.Post();
        QApplication::processEvents();
        ++i;
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(PostInGroupedGrid)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Complexity();

void PostInGroupedBaselineStandardTree(benchmark::State &state)
{
    const std::vector<Row> rows = Rows(int(state.range(0)));
    QStandardItemModel model;
    std::vector<QStandardItem *> groups;
    for (int g = 0; g < 30; ++g) {
        groups.push_back(new QStandardItem(QStringLiteral("Třída %1").arg(g)));
        model.appendRow(groups.back());
    }
    for (const Row &r : rows) {
        auto *count = new QStandardItem;
        count->setData(r.count, Qt::DisplayRole);
        groups[size_t(r.group.section(QLatin1Char(' '), 1).toInt())]->appendRow(
            {new QStandardItem(QString::number(r.id)), new QStandardItem(r.name), count, new QStandardItem(r.group),
             new QStandardItem(r.memo)});
    }
    QTreeView view;
    view.setModel(&model);
    view.setUniformRowHeights(true);
    view.expandAll();
    Show(view);
    int i = 0;
    for (auto _ : state) {
        QStandardItem *from = groups[size_t(i % 30)];
        from->child(0, 2)->setData(i, Qt::DisplayRole);
        groups[size_t((i + 1) % 30)]->appendRow(from->takeRow(0));
        QApplication::processEvents();
        ++i;
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(PostInGroupedBaselineStandardTree)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Complexity();

// Exports of 50,000 rows.
void ExportTextGrid(benchmark::State &state)
{
    QTemporaryDir dir;
    Table table(Rows(50000));
    DataSource source;
    source.SetDataSet(&table);
    GridView view;
    view.SetDataSource(&source);
    for (auto _ : state)
        if (!GridExporter::ExportText(view, dir.filePath(QStringLiteral("a.txt"))))
            state.SkipWithError("export failed");
}
BENCHMARK(ExportTextGrid)->Unit(benchmark::kMillisecond);

// The same text as the grid writes (its header line, the separator, quotes where a text needs them, CR LF),
// saved the same way (QSaveFile), through a QTextStream. After the rounds the two files are compared.
void ExportTextBaselineFile(benchmark::State &state)
{
    QTemporaryDir dir;
    const std::vector<Row> rows = Rows(50000);
    auto field = [](QTextStream &out, const QString &text) {
        const bool quote = std::any_of(text.cbegin(), text.cend(), [](QChar c) {
            return c == QLatin1Char(';') || c == QLatin1Char('"') || c == QLatin1Char('\n') || c == QLatin1Char('\r');
        });
        if (!quote) {
            out << text;
            return;
        }
        out << '"' << QString(text).replace(QLatin1Char('"'), QLatin1String("\"\"")) << '"';
    };
    const QString path = dir.filePath(QStringLiteral("b.txt"));
    for (auto _ : state) {
        QSaveFile f(path);
        f.open(QIODevice::WriteOnly);
        QTextStream out(&f);
        out << "ID;Jmeno;Pocet;Trida;Poznamka\r\n";
        for (const Row &r : rows) {
            out << r.id << ';';
            field(out, r.name);
            out << ';' << r.count << ';';
            field(out, r.group);
            out << ';';
            field(out, r.memo);
            out << "\r\n";
        }
        out.flush();
        f.commit();
    }
    Table table(rows);
    DataSource source;
    source.SetDataSet(&table);
    GridView view;
    view.SetDataSource(&source);
    GridExporter::ExportText(view, dir.filePath(QStringLiteral("a.txt")));
    QFile grid(dir.filePath(QStringLiteral("a.txt")));
    QFile baseline(path);
    if (!grid.open(QIODevice::ReadOnly) || !baseline.open(QIODevice::ReadOnly) || grid.readAll() != baseline.readAll())
        state.SkipWithError("the baseline writes another text than the grid");
}
BENCHMARK(ExportTextBaselineFile)->Unit(benchmark::kMillisecond);

void ExportXlsxGrid(benchmark::State &state)
{
    QTemporaryDir dir;
    Table table(Rows(50000));
    DataSource source;
    source.SetDataSet(&table);
    GridView view;
    view.SetDataSource(&source);
    for (auto _ : state)
        GridExporter::ExportXlsx(view, dir.filePath(QStringLiteral("a.xlsx")));
}
BENCHMARK(ExportXlsxGrid)->Unit(benchmark::kMillisecond);

void ExportXlsxBaselineLibxlsxwriter(benchmark::State &state)
{
    QTemporaryDir dir;
    const std::vector<Row> rows = Rows(50000);
    const QByteArray path = QFile::encodeName(dir.filePath(QStringLiteral("b.xlsx")));
    for (auto _ : state) {
        lxw_workbook *book = workbook_new(path.constData());
        lxw_worksheet *ws = workbook_add_worksheet(book, nullptr);
        lxw_row_t r = 1;
        for (const Row &row : rows) {
            worksheet_write_number(ws, r, 0, row.id, nullptr);
            worksheet_write_string(ws, r, 1, row.name.toUtf8().constData(), nullptr);
            worksheet_write_number(ws, r, 2, row.count, nullptr);
            worksheet_write_string(ws, r, 3, row.group.toUtf8().constData(), nullptr);
            worksheet_write_string(ws, r, 4, row.memo.toUtf8().constData(), nullptr);
            ++r;
        }
        workbook_close(book);
    }
}
BENCHMARK(ExportXlsxBaselineLibxlsxwriter)->Unit(benchmark::kMillisecond);

// ReloadTree: a random tree, wide and deep (parents listed after their children for a tenth of the rows), and
// a chain (each node the only child of the one before, listed from the top), reloaded by the tree data
// controller and by a tree list. Linear means ten times the nodes in about ten times the time.
enum class Shape { Random, Chain };

class Folders : public MemTable
{
public:
    Folders(int n, Shape shape)
    {
        AddFieldDef(QStringLiteral("ID"), FieldType::Integer);
        AddFieldDef(QStringLiteral("ParentID"), FieldType::Integer);
        AddFieldDef(QStringLiteral("Nazev"), FieldType::String, 40);
        CreateDataSet();
        std::mt19937 random(7);
        for (int i = 1; i <= n; ++i) {
            int parent = i == 1 ? -1 : (i % 10 == 0 ? int(random() % n) + 1 : int(random() % (i - 1)) + 1);
            if (shape == Shape::Chain)
                parent = i - 1 > 0 ? i - 1 : -1;
            AppendRowDirect({i, parent, QStringLiteral("Složka %1").arg(i)});
        }
        RowsChanged();
    }
};

void ReloadTree(benchmark::State &state, Shape shape)
{
    Folders folders(int(state.range(0)), shape);
    DataSource source;
    source.SetDataSet(&folders);
    QTreeView tree;
    TkoTreeDataController controller;
    controller.SetLoading(true);
    controller.SetDataSource(&source);
    controller.SetTreeView(&tree);
    controller.SetFieldNameID(QStringLiteral("ID"));
    controller.SetFieldNameParentID(QStringLiteral("ParentID"));
    controller.SetFieldNameCaption(QStringLiteral("Nazev"));
    controller.SetLoading(false);
    controller.ReloadTree(); // a reload replaces a loaded tree, as in the baseline's rounds after its first
    for (auto _ : state)
        controller.ReloadTree();
    state.SetComplexityN(state.range(0));
}
BENCHMARK_CAPTURE(ReloadTree, random, Shape::Random)->Arg(2000)->Arg(20000)->Arg(200000)->Unit(benchmark::kMillisecond)->Complexity();
BENCHMARK_CAPTURE(ReloadTree, chain, Shape::Chain)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond)->Complexity();

void ReloadTreeList(benchmark::State &state, Shape shape)
{
    Folders folders(int(state.range(0)), shape);
    DataSource source;
    source.SetDataSet(&folders);
    TreeListView tree;
    tree.AddColumn(GridColumn(QStringLiteral("Nazev"), QStringLiteral("Nazev"), QStringLiteral("Název")));
    tree.SetKeyField(QStringLiteral("ID"));
    tree.SetParentField(QStringLiteral("ParentID"));
    tree.SetRootValue(-1);
    tree.SetDataSource(&source);
    for (auto _ : state)
        tree.TreeModel()->SetRootValue(-1); // builds the tree again
    state.SetComplexityN(state.range(0));
}
BENCHMARK_CAPTURE(ReloadTreeList, random, Shape::Random)->Arg(2000)->Arg(20000)->Arg(200000)->Unit(benchmark::kMillisecond)->Complexity();
BENCHMARK_CAPTURE(ReloadTreeList, chain, Shape::Chain)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond)->Complexity();

// The baseline of a reload, its floor: only reading the three values of every row of the same data set (IDs,
// parents and the length of each caption), as the controller reads them, with nothing built from them.
void ReloadTreeFloorReadRows(benchmark::State &state)
{
    Folders folders(int(state.range(0)), Shape::Random);
    const int rows = folders.RecordCount();
    for (auto _ : state) {
        qint64 sum = 0;
        for (int row = 0; row < rows; ++row) {
            if (row % 32 == 0)
                folders.PrefetchRows(row + 32, 32);
            sum += folders.RawValueAt(row, 0).toInt() + folders.RawValueAt(row, 1).toInt();
            sum += static_cast<const QString *>(folders.RawValueAt(row, 2).constData())->size();
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(ReloadTreeFloorReadRows)->Arg(2000)->Arg(20000)->Arg(200000)->Unit(benchmark::kMillisecond)->Complexity();


} // namespace
