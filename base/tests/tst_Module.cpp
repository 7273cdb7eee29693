/*
 * Tests how module objects are created from a module class. CreateWithApplication builds the
 * object with the class factory, reads its compiled definition and binds each stored handler name
 * to a method of the same shape. The search goes through the handler table of the class and then
 * its parent classes. TkoShapesBase publishes one handler and has no factory; TkoShapes publishes
 * three handlers of different shapes and can be created. Names with no match, or a match of the
 * wrong shape, stay unbound, are listed by UnresolvedHandlers and make their events do nothing.
 */
#include <koException.h>
#include <koFunctions.h>
#include <koGroups.h>
#include <koModuleKinds.h>
#include <koTableDefs.h>

#include <gtest/gtest.h>

namespace {

// A base module class that publishes one handler, and a derived class whose compiled definition
// (data/TkoShapes.json, embedded as ":/koModules/TkoShapes") names handlers of right and wrong shapes.
class TkoShapesBase : public TkoMainModule
{
public:
    // The class record holds the name, kind, factory (nullptr here, so the class cannot be created
    // on its own), handler table and parent class. The function-local static is built once and
    // returned by reference, so record addresses can be compared.
    static const TkoModuleClass &StaticModuleClass()
    {
        static const TkoModuleClass cls{QStringLiteral("TkoShapesBase"), TkoModuleKind::Main, nullptr,
                                        TkoHandlerTable().Add(QStringLiteral("BaseIntExecute"), &TkoShapesBase::BaseIntExecute),
                                        &TkoMainModule::StaticModuleClass()};
        return cls;
    }
    // This is the integer-function shape (caller, arguments, integer out-parameter); it sets 7,
    // which the test then uses to recognise the inherited handler.
    void BaseIntExecute(TkoCustomModule *, const TkoArgs &, int32_t &aResult) { aResult = 7; }
};

class TkoShapes : public TkoShapesBase
{
public:
    TkoShapes() { setObjectName(QStringLiteral("koShapes")); }
    static const TkoModuleClass &StaticModuleClass()
    {
        // The factory converts the derived pointer to TkoCustomModule ownership. The three
        // handlers have three shapes: procedure, integer function, and a table event that takes
        // the TkoTableDef.
        static const TkoModuleClass cls{
            QStringLiteral("TkoShapes"), TkoModuleKind::Main,
            [] { return std::unique_ptr<TkoCustomModule>(std::make_unique<TkoShapes>()); },
            TkoHandlerTable()
                .Add(QStringLiteral("ProcExecute"), &TkoShapes::ProcExecute)
                .Add(QStringLiteral("IntExecute"), &TkoShapes::IntExecute)
                .Add(QStringLiteral("TableCreated"), &TkoShapes::TableCreated),
            &TkoShapesBase::StaticModuleClass()};
        return cls;
    }
    void ProcExecute(TkoCustomModule *aCaller, const TkoArgs &) { lastCaller = aCaller; ++procCalls; }
    void IntExecute(TkoCustomModule *, const TkoArgs &, int32_t &aResult) { aResult = 1; }
    void TableCreated(TkoTableDef *aDef) { createdTable = aDef->TableName(); }

    TkoCustomModule *lastCaller = nullptr;
    int procCalls = 0;
    QString createdTable;
};

} // namespace

TEST(ModuleObject, CreationReadsTheDefinitionAndBindsHandlersByName)
{
    QObject application;
    std::unique_ptr<TkoCustomModule> created = TkoCustomModule::CreateWithApplication(TkoShapes::StaticModuleClass(), &application);
    auto *module = qobject_cast<TkoMainModule *>(created.get());
    ASSERT_NE(module, nullptr);
    auto *shapes = static_cast<TkoShapes *>(module);
    EXPECT_EQ(module->HostApplication(), &application);
    EXPECT_EQ(module->ModuleClass(), &TkoShapes::StaticModuleClass());
    // Right after creation the state is exactly msLoad, set by reading the definition.
    EXPECT_EQ(module->States(), int(msLoad));
    ASSERT_EQ(module->koGroupDefinitions()->GetGroupCount(), 1) << "the main module's group container is read too";
    EXPECT_EQ(module->koGroupDefinitions()->GetGroups(0)->Caption(), QStringLiteral("Učitelé"));

    TkoFunctionDefinitions *functions = module->koFunctionDefinitions();
    auto *good = static_cast<TkoProcedure *>(functions->Find("Good"));
    // Execute passes its first argument on as the caller, so the handler records the module
    // itself.
    good->Execute(module, {});
    EXPECT_EQ(shapes->procCalls, 1);
    EXPECT_EQ(shapes->lastCaller, module);

    int32_t inherited = -1;
    // Only BaseIntExecute sets 7, so the result shows that the name was found through the parent
    // class record.
    static_cast<TkoIntegerFunction *>(functions->Find("Inherited"))->Execute(nullptr, {}, inherited);
    EXPECT_EQ(inherited, 7) << "handlers of the base class are inherited";

    TkoTableDef *table = module->koTableDefinitions()->GetDefs(0);
    // The table event handler gets the definition it fired for and records its name.
    table->TriggerAfterCreate(table);
    EXPECT_EQ(shapes->createdTable, "T");
}

TEST(ModuleObject, NamesOfTheWrongShapeOrMissingStayUnassigned)
{
    std::unique_ptr<TkoCustomModule> module = TkoCustomModule::CreateWithApplication(TkoShapes::StaticModuleClass());
    // The list follows the stored order. ProcExecute and IntExecute are published but stored on
    // events of another shape, and NoSuchMethod is not published at all. A name can be bound at
    // one event and unresolved at another.
    EXPECT_EQ(module->UnresolvedHandlers(), QStringList({"ProcExecute", "IntExecute", "NoSuchMethod"}));

    TkoFunctionDefinitions *functions = module->koFunctionDefinitions();
    auto *wrongShape = static_cast<TkoProcedure *>(functions->Find("WrongShape"));
    // A procedure with no bound handler reports that it cannot execute, and Execute then returns
    // without calling anything, so procCalls stays 0.
    EXPECT_FALSE(wrongShape->CanExecute());
    wrongShape->Execute(nullptr, {});
    QString text = "preset";
    // An unbound string function leaves the out-parameter as it was, so the preset text survives.
    static_cast<TkoStringFunction *>(functions->Find("Missing"))->Execute(nullptr, {}, text);
    EXPECT_EQ(text, "preset");
    EXPECT_FALSE(module->koTableDefinitions()->GetDefs(0)->OnTableRowEvent.IsAssigned());
    EXPECT_EQ(static_cast<TkoShapes *>(module.get())->procCalls, 0);

    // Written back, an unresolved handler is "nil" and a bound one keeps its name.
    TkoExtenderModule reread;
    const QByteArray written = module->WriteDefinition();
    // ProcExecute is still written because it is bound at another event.
    EXPECT_TRUE(written.contains("ProcExecute"));
    EXPECT_FALSE(written.contains("NoSuchMethod"));
}

TEST(ModuleObject, AClassWithoutDefinitionResourceOrFactoryIsRefused)
{
    // Creation throws koException when the class cannot be made into a working module;
    // TkoShapesBase has no factory.
    EXPECT_THROW(TkoCustomModule::CreateWithApplication(TkoExtenderModule::StaticModuleClass()), koException);
    EXPECT_THROW(TkoCustomModule::CreateWithApplication(TkoShapesBase::StaticModuleClass()), koException);
    // This record has a working factory that builds a main-module object but declares the Extender
    // kind, and creation refuses it.
    const TkoModuleClass wrongKind{QStringLiteral("TkoShapes"), TkoModuleKind::Extender,
                                   [] { return std::unique_ptr<TkoCustomModule>(std::make_unique<TkoShapes>()); },
                                   TkoHandlerTable(), nullptr};
    EXPECT_THROW(TkoCustomModule::CreateWithApplication(wrongKind), koException);
}
