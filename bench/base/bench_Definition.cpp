/*
 * Builds one serialised module definition and times three operations on it: reading it into a
 * fresh module, writing a loaded module back out, and looking up one function by name.
 */
#include <koFunctions.h>
#include <koModuleKinds.h>
#include <koTableDefs.h>

#include <benchmark/benchmark.h>


// Reading and writing the definition of a large module (40 tables of 20 fields, 300 functions): the cost
// paid once per module when the shell starts.
namespace {

// Each of the 30 root procedures gets 9 string-function children with one parameter each, so there
// are 30 + 270 = 300 functions. Each table gets 20 named fields and one two-field index.
QByteArray largeDefinition()
{
    TkoMainModule module;
    for (int t = 0; t < 40; ++t) {
        TkoTableDef *def = module.koTableDefinitions()->AddDef();
        for (int f = 0; f < 20; ++f)
            def->AddField()->SetDisplayName(QStringLiteral("Pole číslo %1").arg(f));
        def->AddIndex()->SetFields(QStringLiteral("koField1;koField2"));
    }
    for (int r = 0; r < 30; ++r) {
        TkoCustomFunction *root = module.koFunctionDefinitions()->AddRoot("TkoProcedure");
        root->SetRights(true);
        root->SetCategory(QStringLiteral("Kategorie"));
        for (int c = 0; c < 9; ++c)
            root->AddChild("TkoStringFunction")->Params()->Add();
    }
    return module.WriteDefinition();
}

void BM_ReadDefinition(benchmark::State &aState)
{
    // The section is built once, outside the timed loop, so only building a module and reading
    // into it are measured; throughput counts the section's size for each iteration.
    const QByteArray section = largeDefinition();
    for (auto _ : aState) {
        TkoMainModule module;
        module.ReadDefinition(section);
        benchmark::DoNotOptimize(module.koFunctionDefinitions()->GetRootFunctionCount());
    }
    aState.SetBytesProcessed(int64_t(aState.iterations()) * section.size());
}
BENCHMARK(BM_ReadDefinition);

void BM_WriteDefinition(benchmark::State &aState)
{
    TkoMainModule module;
    // The write and lookup benchmarks use a module loaded from bytes, so they work on what reading
    // produced.
    module.ReadDefinition(largeDefinition());
    for (auto _ : aState)
        benchmark::DoNotOptimize(module.WriteDefinition());
}
BENCHMARK(BM_WriteDefinition);

void BM_FindLastFunction(benchmark::State &aState)
{
    TkoMainModule module;
    module.ReadDefinition(largeDefinition());
    const QString name = QStringLiteral("koStringFunction270");
    for (auto _ : aState)
        benchmark::DoNotOptimize(module.koFunctionDefinitions()->Find(name));
}
BENCHMARK(BM_FindLastFunction);

} // namespace
