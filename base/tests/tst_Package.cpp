/*
 * Tests module packages, which are shared libraries loaded through TkoModulePackage against fake
 * application services installed by TkoServicesScope. Loading a package registers its module
 * classes with the services and unloading unregisters them; a registered class can then be created
 * and its handlers run. A second group scans the source tree for definition files. It reads a
 * manifest that maps each file to the package embedding it, loads that package and checks that
 * every stored handler name resolves in the class it registers.
 */
#include "koFakeServices.h"

#include <koApplicationServices.h>
#include <koDefinitionFile.h>
#include <koException.h>
#include <koFunctions.h>
#include <koModuleKinds.h>
#include <koModulePackage.h>
#include <koPersistent.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QHash>

#include <gtest/gtest.h>

namespace {

const QString kTestPlugin = QStringLiteral(KOLMAR_TEST_PLUGIN);

// Creates the registered class, runs its Mark procedure and returns who marked the object.
QString runMark(const TkoModuleClass &aClass)
{
    // A missing Mark procedure returns a sentinel text instead of failing, so the caller's
    // comparison shows what went wrong. The handler is expected to set the markedBy property on
    // the object argument; if it does not, the invalid property converts to an empty string.
    std::unique_ptr<TkoCustomModule> module = TkoCustomModule::CreateWithApplication(aClass);
    auto *mark = dynamic_cast<TkoProcedure *>(module->koFunctionDefinitions()->Find("Mark"));
    if (!mark)
        return QStringLiteral("no Mark");
    QObject target;
    mark->Execute(nullptr, {TkoArg::object(&target)});
    return target.property("markedBy").toString();
}

// Files *.kodef.json below the source tree, leaving out build and hidden folders.
void findDefinitionFiles(const QDir &aDir, QStringList &aFiles)
{
    // Recursion skips folders starting with '.' or "build". Files are stored as canonical paths so
    // they match the manifest keys, which are canonicalised the same way.
    for (const QFileInfo &entry : aDir.entryInfoList(QDir::Dirs | QDir::Files | QDir::NoDotAndDotDot)) {
        if (entry.isDir()) {
            if (!entry.fileName().startsWith(u'.') && !entry.fileName().startsWith(QLatin1String("build")))
                findDefinitionFiles(QDir(entry.filePath()), aFiles);
        } else if (entry.fileName().endsWith(QLatin1String(".kodef.json"))) {
            aFiles.append(entry.canonicalFilePath());
        }
    }
}

// Definition file -> module package, from the manifest that kolmar_module_definition leaves.
QHash<QString, QString> readManifest()
{
    QHash<QString, QString> packages;
    // Each manifest .txt file gives the definition path on its first line and the package path on
    // its second. Unreadable files and files with fewer than two lines are skipped. A definition
    // path that does not exist canonicalises to an empty key.
    QDirIterator it(QStringLiteral(KOLMAR_MANIFEST_DIR), {QStringLiteral("*.txt")}, QDir::Files);
    while (it.hasNext()) {
        QFile file(it.next());
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n');
        if (lines.size() >= 2)
            packages.insert(QFileInfo(lines.at(0)).canonicalFilePath(), lines.at(1));
    }
    return packages;
}

// Stored handler names that the module class does not publish with the event's shape.
QStringList unresolvedNames(const QString &aDefinitionFile, const TkoModuleClass &aClass)
{
    QStringList unresolved;
    // The file is loaded without a module class, so its events keep their stored names without
    // being bound and can be checked against aClass one by one.
    const std::unique_ptr<TkoCustomModule> module = TkoDefinitionFile::LoadFile(aDefinitionFile);
    for (TkoEventBase *event : module->DefinitionEvents()) {
        if (event->MethodName().isEmpty())
            continue;
        const TkoHandlerTable::Entry *entry = aClass.FindHandler(event->MethodName());
        // A name fails if the class and its parents do not publish it, or if the published
        // method's event type differs from the event it is stored on.
        if (!entry || *entry->EventType != event->EventType())
            unresolved.append(event->MethodName());
    }
    return unresolved;
}

// Every handler name stored in a module's definition.
QStringList handlerNames(const TkoCustomModule &aModule)
{
    QStringList names;
    for (TkoEventBase *event : aModule.DefinitionEvents()) {
        if (!event->MethodName().isEmpty())
            names.append(event->MethodName());
    }
    return names;
}

} // namespace

TEST(ModulePackage, LoadRegisterCreateUnloadAndLoadAgain)
{
    TkoFakeServices services;
    TkoServicesScope scope(&services);

    // Two rounds show that unloading really releases the classes and that a package can be loaded
    // and register again; the event log must show register and unregister strictly alternating.
    for (int round = 1; round <= 2; ++round) {
        // The package is built inside the loop, so each round starts from a fresh object.
        TkoModulePackage package(kTestPlugin);
        package.Load();
        const TkoModuleClass *cls = services.Find("TkoTestPlugin");
        ASSERT_NE(cls, nullptr) << "round " << round;
        EXPECT_EQ(runMark(*cls), "koTestPlugin") << "round " << round;
        package.Unload();
        EXPECT_EQ(services.Find("TkoTestPlugin"), nullptr) << "round " << round;
    }
    EXPECT_EQ(services.Events, QStringList({"register:TkoTestPlugin", "unregister:TkoTestPlugin",
                                            "register:TkoTestPlugin", "unregister:TkoTestPlugin"}));
}

TEST(ModulePackage, ABoundIntegerFunctionAndTableHandlerRun)
{
    TkoFakeServices services;
    TkoServicesScope scope(&services);
    TkoModulePackage package(kTestPlugin);
    package.Load();
    std::unique_ptr<TkoCustomModule> module = TkoCustomModule::CreateWithApplication(*services.Find("TkoTestPlugin"));
    EXPECT_EQ(module->Version().AsString(), "1.1");
    int32_t result = -1;
    // Double receives 21 as its integer argument and is expected to write twice it into the
    // out-parameter.
    static_cast<TkoIntegerFunction *>(module->koFunctionDefinitions()->Find("Double"))->Execute(nullptr, {TkoArg::integer(21)}, result);
    EXPECT_EQ(result, 42);
    module.reset(); // the module's code lives in the package: free it before unloading
}

TEST(ModulePackage, WithoutServicesOrEntryPointsLoadingFails)
{
    // With no services scope installed, Load throws and the package stays unloaded.
    TkoModulePackage withoutServices(kTestPlugin);
    EXPECT_THROW(withoutServices.Load(), koException);
    EXPECT_FALSE(withoutServices.IsLoaded());

    TkoFakeServices services;
    TkoServicesScope scope(&services);
    // An existing shared library that is not a module package, and a path that does not exist,
    // both make Load throw.
    TkoModulePackage notAPackage(QStringLiteral(KOLMAR_BIN_DIR_PATH "/libKolmarBase.so"));
    EXPECT_THROW(notAPackage.Load(), koException);
    TkoModulePackage missing(QStringLiteral("/nonexistent/koNothing.so"));
    EXPECT_THROW(missing.Load(), koException);
}

TEST(ModuleDefinitions, EveryStoredHandlerNameResolvesInItsModuleClass)
{
    QStringList files;
    findDefinitionFiles(QDir(QStringLiteral(KOLMAR_SOURCE_DIR)), files);
    ASSERT_FALSE(files.isEmpty());
    const QHash<QString, QString> packages = readManifest();

    TkoFakeServices services;
    TkoServicesScope scope(&services);
    for (const QString &file : files) {
        SCOPED_TRACE(file.toStdString());
        // A file missing from the manifest has no class to check against, so it only has to load
        // and name no handler.
        if (!packages.contains(file)) {
            // A definition no module target embeds yet has no class to resolve names in: it must load and
            // name no handler at all.
            std::unique_ptr<TkoCustomModule> module;
            ASSERT_NO_THROW(module = TkoDefinitionFile::LoadFile(file));
            EXPECT_EQ(handlerNames(*module), QStringList()) << "no module target embeds this definition";
            continue;
        }
        QString className;
        // This first load only reads the class name stored in the file; the name is then looked up
        // among the classes the package registers.
        TkoDefinitionFile::LoadFile(file, &className);
        TkoModulePackage package(packages.value(file));
        // ASSERT stops the test at the first package that fails to load, since every later check
        // would depend on it.
        ASSERT_NO_THROW(package.Load());
        const TkoModuleClass *cls = services.Find(className);
        ASSERT_NE(cls, nullptr) << "the package does not register " << className.toStdString();
        EXPECT_EQ(unresolvedNames(file, *cls), QStringList());
        package.Unload();
    }
}

TEST(ModuleDefinitions, TheHandlerCheckReportsWrongNamesAndShapes)
{
    TkoFakeServices services;
    TkoServicesScope scope(&services);
    TkoModulePackage package(kTestPlugin);
    package.Load();
    const QString bad = QStringLiteral(KOLMAR_TEST_DATA_DIR "/TkoTestPlugin-bad.json");
    // The bad fixture names one handler stored on an event of the wrong shape and one name the
    // class lacks, listed in stored order.
    EXPECT_EQ(unresolvedNames(bad, *services.Find("TkoTestPlugin")), QStringList({"DoubleExecute", "Gone"}));
}
