#include "koMemTable.h"

#include <benchmark/benchmark.h>

#include <unordered_map>
#include <vector>

// The dataset against the raw rows it keeps: walking, locating by ID and filtering should cost little more
// than touching the same QVariants directly (locating by ID against a hash lookup of the raw rows).
// Measured in one run (loaded machine): DataSetLocateById 2034 ns against RawFindById 49 ns, 41x (CPU 35x):
// locating pays for the dataset's cursor move and its notices, which a hash lookup does not do.
namespace {

constexpr int kRows = 50000;

std::vector<RowValues> RawRows(int count)
{
    std::vector<RowValues> rows;
    rows.reserve(size_t(count));
    for (int i = 1; i <= count; ++i)
        rows.push_back({i, QStringLiteral("Žák číslo %1").arg(i), i % 30, (i % 2) == 0});
    return rows;
}

class Table : public MemTable
{
public:
    explicit Table(int count)
    {
        AddFieldDef(QStringLiteral("ID"), FieldType::AutoInc);
        AddFieldDef(QStringLiteral("Nazev"), FieldType::String, 50);
        AddFieldDef(QStringLiteral("TridaID"), FieldType::Integer);
        AddFieldDef(QStringLiteral("Aktivni"), FieldType::Boolean);
        CreateDataSet();
        for (RowValues &row : RawRows(count))
            AppendRowDirect(std::move(row));
        RowsChanged();
    }
};

void RawWalk(benchmark::State &state)
{
    const std::vector<RowValues> rows = RawRows(kRows);
    for (auto _ : state) {
        qint64 sum = 0;
        for (const RowValues &row : rows)
            sum += row.at(0).toInt() + row.at(2).toInt() + row.at(1).toString().size();
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(RawWalk)->Unit(benchmark::kMillisecond);

void DataSetWalk(benchmark::State &state)
{
    Table table(kRows);
    Field *id = table.FieldByName(QStringLiteral("ID"));
    Field *name = table.FieldByName(QStringLiteral("Nazev"));
    Field *cls = table.FieldByName(QStringLiteral("TridaID"));
    for (auto _ : state) {
        qint64 sum = 0;
        for (table.First(); !table.Eof(); table.Next())
            sum += id->AsInteger() + cls->AsInteger() + name->AsString().size();
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(DataSetWalk)->Unit(benchmark::kMillisecond);

void DataSetWalkByName(benchmark::State &state)
{
    Table table(kRows);
    for (auto _ : state) {
        qint64 sum = 0;
        for (table.First(); !table.Eof(); table.Next())
            sum += table.FieldByName(QStringLiteral("ID"))->AsInteger();
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(DataSetWalkByName)->Unit(benchmark::kMillisecond);

// Locating by ID goes through the dataset's key index; the raw side likewise finds the row through a hash of
// the IDs made before the timing (a lookup, not a scan of every row), and reads the found row's ID as the
// cursor's record would be read.
void RawFindById(benchmark::State &state)
{
    const std::vector<RowValues> rows = RawRows(kRows);
    std::unordered_map<int, size_t> byId;
    byId.reserve(rows.size());
    for (size_t i = 0; i < rows.size(); ++i)
        byId.emplace(rows[i].at(0).toInt(), i);
    int wanted = 1;
    for (auto _ : state) {
        wanted = (wanted * 7919) % kRows + 1;
        const auto it = byId.find(wanted);
        benchmark::DoNotOptimize(it != byId.end() && rows[it->second].at(0).toInt() == wanted);
    }
}
BENCHMARK(RawFindById);

void DataSetLocateById(benchmark::State &state)
{
    Table table(kRows);
    int wanted = 1;
    for (auto _ : state) {
        wanted = (wanted * 7919) % kRows + 1;
        benchmark::DoNotOptimize(table.Locate(QStringLiteral("ID"), wanted));
    }
}
BENCHMARK(DataSetLocateById);

void DataSetLocateByName(benchmark::State &state)
{
    Table table(10000);
    for (auto _ : state)
        benchmark::DoNotOptimize(table.Locate(QStringLiteral("Nazev"), QStringLiteral("žák číslo 9999"),
                                              LocateOption::CaseInsensitive));
}
BENCHMARK(DataSetLocateByName)->Unit(benchmark::kMicrosecond);

void RawFilter(benchmark::State &state)
{
    const std::vector<RowValues> rows = RawRows(10000);
    for (auto _ : state) {
        std::vector<const RowValues *> visible;
        for (const RowValues &row : rows) {
            if (row.at(2).toInt() == 5 && row.at(3).toBool())
                visible.push_back(&row);
        }
        benchmark::DoNotOptimize(visible.data());
    }
}
BENCHMARK(RawFilter)->Unit(benchmark::kMicrosecond);

void DataSetFilter(benchmark::State &state)
{
    Table table(10000);
    table.SetFilter(QStringLiteral("TridaID = 5 and Aktivni = True"));
    for (auto _ : state) {
        table.SetFiltered(true);
        benchmark::DoNotOptimize(table.RecordCount());
        table.SetFiltered(false);
    }
}
BENCHMARK(DataSetFilter)->Unit(benchmark::kMicrosecond);

void DataSetIndexOrder(benchmark::State &state)
{
    Table table(kRows);
    for (auto _ : state) {
        table.SetIndexFieldNames(QStringLiteral("TridaID;Nazev"));
        table.SetIndexFieldNames(QString());
    }
}
BENCHMARK(DataSetIndexOrder)->Unit(benchmark::kMillisecond);

// Names in Czech collation order: the rows come in shuffled so the sort has real work to do.
void DataSetNameIndexOrder(benchmark::State &state)
{
    Table table(kRows);
    table.SetIndexFieldNames(QStringLiteral("TridaID"));
    for (auto _ : state) {
        table.SetIndexFieldNames(QStringLiteral("Nazev"));
        table.SetIndexFieldNames(QStringLiteral("TridaID"));
    }
}
BENCHMARK(DataSetNameIndexOrder)->Unit(benchmark::kMillisecond);

void DataSetIntegerIndexOrder(benchmark::State &state)
{
    Table table(kRows);
    for (auto _ : state) {
        table.SetIndexFieldNames(QStringLiteral("TridaID"));
        table.SetIndexFieldNames(QString());
    }
}
BENCHMARK(DataSetIntegerIndexOrder)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
