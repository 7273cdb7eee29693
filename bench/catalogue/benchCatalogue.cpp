// Run by hand: build/bench/bench_catalogue.
#include "visualTestDb.h"

#include <frmKlientMain.h>
#include <koGridView.h>
#include <koCustomModule.h>
#include <koDefinitionFile.h>
#include <koFunctions.h>
#include <koLoginAndRights.h>
#include <koModuleData.h>
#include <koModuleManager.h>

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardItemModel>

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

// Twenty modules of 50 root functions each are built once and shared by every benchmark.
constexpr int ModuleCount = 20;
constexpr int FunctionCount = 50;

// A module of 50 root functions: most are visible procedures under rights spread over ten categories (some
// spelt in other letter case), some are hidden, without rights or not procedures, and some have a child.
std::unique_ptr<TkoCustomModule> makeModule(int aIndex)
{
    QJsonArray functions;
    for (int f = 0; f < FunctionCount; ++f) {
        QJsonObject function;
        const QString name = QStringLiteral("Funkce%1").arg(f);
        function[QStringLiteral("name")] = name;
        function[QStringLiteral("caption")] = QStringLiteral("Funkce číslo %1 modulu %2").arg(f).arg(aIndex);
        function[QStringLiteral("description")] = QStringLiteral("Popis funkce %1, která dělá něco užitečného.").arg(f);
        // Of every ten functions, index 9 is a string function, 8 a procedure without rights, 7 a
        // hidden procedure, and 0 to 6 visible procedures with rights, which makes 35 per module.
        // For example, f = 15 is visible in category "KATEGORIE 1" (upper case because 15 is odd)
        // and gets one child because 15 is divisible by 5.
        if (f % 10 == 9) {
            function[QStringLiteral("kind")] = QStringLiteral("string");
        } else {
            function[QStringLiteral("kind")] = QStringLiteral("procedure");
            if (f % 10 != 8) {
                function[QStringLiteral("rights")] = true;
                const QString category = QStringLiteral("Kategorie %1").arg(f % 7);
                function[QStringLiteral("category")] = f % 2 ? category.toUpper() : category;
                function[QStringLiteral("visible")] = f % 10 != 7;
                if (f % 5 == 0) {
                    QJsonObject child{{QStringLiteral("kind"), QStringLiteral("procedure")},
                                      {QStringLiteral("name"), name + QStringLiteral("Detail")},
                                      {QStringLiteral("rights"), true}};
                    function[QStringLiteral("children")] = QJsonArray{child};
                }
            }
        }
        functions.append(function);
    }
    const QJsonObject definition{{QStringLiteral("module"), QStringLiteral("TkoBenchCatalogue%1").arg(aIndex)},
                                 {QStringLiteral("kind"), QStringLiteral("extender")},
                                 {QStringLiteral("functions"), functions}};
    auto module = TkoDefinitionFile::Load(QJsonDocument(definition).toJson(), QStringLiteral("bench.kodef.json"));
    // The object name koBenchCatalogueN is the module name that the teacher's rights refer to for
    // module 0.
    module->setObjectName(QStringLiteral("koBenchCatalogue%1").arg(aIndex));
    return module;
}

struct Modules
{
    // Owned keeps each module alive, and List holds the same pointers in the same order in the
    // QList form that RefreshModuleData takes.
    Modules()
    {
        for (int i = 0; i < ModuleCount; ++i) {
            Owned.push_back(makeModule(i));
            List.append(Owned.back().get());
        }
    }
    std::vector<std::unique_ptr<TkoCustomModule>> Owned;
    QList<TkoCustomModule *> List;
};

Modules &modules()
{
    // Built on the first call and reused by all benchmarks afterwards.
    static Modules instance;
    return instance;
}

// A login on fresh SQLite databases: the administrator, or a teacher whose rights are read from the database
// for every function.
struct Login
{
    explicit Login(bool aTeacher)
        : Db(TestEngine::Sqlite, QStringLiteral("benchcat"))
    {
        // Each Login gets its own databases, system tables and first administrator; the
        // administrator case logs in and returns at once.
        Rights.SetDatabaseServer(&Db.server());
        Rights.EnsureSystemTables();
        Rights.CreateFirstAdministrator(QStringLiteral("tajne1"));
        if (!aTeacher) {
            Rights.UserLoginStatus(QStringLiteral("admin"), QStringLiteral("tajne1"));
            return;
        }
        QStringList allowed;
        // The teacher's group is allowed only the even-numbered functions, 25 of 50, and only in
        // module koBenchCatalogue0.
        for (int f = 0; f < FunctionCount; f += 2)
            allowed << QStringLiteral("Funkce%1").arg(f);
        Rights.BuildDefaultGroupAndRights(QStringLiteral("koBenchCatalogue0"), {{QStringLiteral("Učitelé"), allowed}});
        Rights.UserAccountCreate(QStringLiteral("ucitel"), QStringLiteral("heslo1"), 2);
        Rights.UserLoginStatus(QStringLiteral("ucitel"), QStringLiteral("heslo1"));
    }
    TestDatabases Db;
    TkoLoginAndRights Rights;
};

void BM_RefreshModuleData_Administrator(benchmark::State &state)
{
    Login login(false);
    TdmModuleData data(nullptr);
    // Each iteration refreshes the same data object over all modules, and the counters after the
    // loop report the records left by the last refresh.
    for (auto _ : state)
        data.RefreshModuleData(modules().List, &login.Rights);
    state.counters["functions"] = data.memSznFunctions->RecordCount();
    state.counters["categories"] = data.memSznCategories->RecordCount();
}
BENCHMARK(BM_RefreshModuleData_Administrator)->Unit(benchmark::kMillisecond);

void BM_RefreshModuleData_Teacher(benchmark::State &state)
{
    Login login(true);
    TdmModuleData data(nullptr);
    for (auto _ : state)
        data.RefreshModuleData(modules().List, &login.Rights);
    state.counters["functions"] = data.memSznFunctions->RecordCount();
}
BENCHMARK(BM_RefreshModuleData_Teacher)->Unit(benchmark::kMillisecond);

// The same refresh with the client window's two views bound to the lists.
void BM_RefreshModuleData_BoundToClientWindow(benchmark::State &state)
{
    Login login(false);
    TdmModuleData data(nullptr);
    // The window is shown and activated before both views are bound to the data's sources, so the
    // timed refresh includes whatever the bound views do in response; First moves the category
    // view back to its first row after every refresh.
    TfrmKlientMain window(nullptr);
    window.SetModuleData(&data);
    window.show();
    window.FormActivate();
    window.tblViewFunctionsCategory()->SetDataSource(data.srcSznCategories);
    window.tblViewFunctionsNames()->SetDataSource(data.srcSznFunctions);
    for (auto _ : state) {
        data.RefreshModuleData(modules().List, &login.Rights);
        window.tblViewFunctionsCategory()->First();
    }
}
BENCHMARK(BM_RefreshModuleData_BoundToClientWindow)->Unit(benchmark::kMillisecond);

// Plain Qt: the same rule (administrator, so no rights query) filling a two-level QStandardItemModel.
void BM_Baseline_QStandardItemModel(benchmark::State &state)
{
    // The picture is decoded and made into an icon once, outside the loop, so only the building of
    // the models is timed.
    const QImage picture = QImage::fromData(TdmModuleData::FunctionPicture(), "PNG");
    const QIcon icon(QPixmap::fromImage(picture));
    int rows = 0;
    for (auto _ : state) {
        // Both models and the category map are rebuilt from scratch in every iteration, as a full
        // refresh would do.
        QStandardItemModel modulesModel;
        QStandardItemModel catalogue;
        QHash<QString, QStandardItem *> categories;
        for (int i = 0; i < modules().List.size(); ++i) {
            const TkoCustomModule *module = modules().List.at(i);
            modulesModel.appendRow({new QStandardItem(module->objectName()),
                                    new QStandardItem(module->Version().AsString()),
                                    new QStandardItem(QStringLiteral("Extender")),
                                    new QStandardItem(QString::number(i))});
            const TkoFunctionDefinitions *functions = module->koFunctionDefinitions();
            for (int f = 0; f < functions->GetRootFunctionCount(); ++f) {
                // Only root functions are visited, and anything that is not a visible procedure
                // with rights is skipped. That leaves 35 per module, or 20 × 35 = 700 rows in all.
                const auto *procedure = dynamic_cast<const TkoProcedure *>(functions->GetRootFunctions(f));
                if (!procedure || !procedure->Rights() || !procedure->Visible())
                    continue;
                // Categories are keyed in lower case, so spellings that differ only in case share
                // one item, shown with the first spelling met. The reference into the hash lets a
                // new item be stored without a second lookup.
                QStandardItem *&category = categories[procedure->Category().toLower()];
                if (!category) {
                    category = new QStandardItem(procedure->Category());
                    catalogue.appendRow(category);
                }
                category->appendRow({new QStandardItem(icon, procedure->Caption()),
                                     new QStandardItem(procedure->Description()),
                                     new QStandardItem(module->objectName()), new QStandardItem(procedure->Name())});
            }
        }
        // rows is reset and then summed over the category items in each iteration, giving the
        // function count reported after the loop.
        rows = 0;
        for (QStandardItem *category : std::as_const(categories))
            rows += category->rowCount();
        benchmark::DoNotOptimize(rows);
    }
    state.counters["functions"] = rows;
}
BENCHMARK(BM_Baseline_QStandardItemModel)->Unit(benchmark::kMillisecond);

} // namespace
