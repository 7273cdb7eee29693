/*
 * Tests the function tree, parameter lists, module links and the AssignedMethod helper on bare
 * module objects. Every item is created through a module's definition collections, which generate
 * default names and keep ownership. The rules checked are these: rights and category set on a root
 * govern its whole subtree; among the six function kinds only a procedure root accepts rights;
 * Find searches depth first in root order; and loading a link fills it from a module interface
 * line, clears it when the line does not fit, and keeps it when the file is missing.
 */
#include <koFunctions.h>
#include <koLinks.h>
#include <koModuleKinds.h>
#include <koTableDefs.h>
#include <koUtils.h>

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

TEST(Function, ChildrenAreUnderRightsAndShareTheRootCategory)
{
    TkoExtenderModule module;
    // The template form adds a root of that type and returns it already typed.
    auto *root = module.koFunctionDefinitions()->AddRoot<TkoProcedure>();
    root->SetRights(true);
    root->SetCategory("Evidence");
    // Children are created by class name, so a procedure root can hold functions of other kinds.
    TkoCustomFunction *child = root->AddChild("TkoStringFunction");
    TkoCustomFunction *grandChild = child->AddChild("TkoProcedure");
    EXPECT_TRUE(child->Rights());
    EXPECT_EQ(child->Category(), "Evidence");

    // A child's own setters have no effect, because both rights and category are taken from the
    // root.
    child->SetRights(false);
    EXPECT_TRUE(child->Rights());
    child->SetCategory("Jina");
    EXPECT_EQ(child->Category(), "Evidence");

    // A change of the root's category shows at once on every level below it, the grandchild
    // included.
    root->SetCategory("Vyuka");
    EXPECT_EQ(child->Category(), "Vyuka");
    EXPECT_EQ(grandChild->Category(), "Vyuka");
    root->SetRights(false);
    EXPECT_TRUE(root->Rights()) << "a root with children stays under rights";
}

TEST(Function, RightsAndCategoryMatrix)
{
    // rightsTrueTaken tells whether SetRights(true) takes effect on a root of that class.
    const struct {
        const char *className;
        bool rightsTrueTaken;
    } cases[] = {
        {"TkoProcedure", true},         {"TkoBooleanFunction", false}, {"TkoIntegerFunction", false},
        {"TkoStringFunction", false},   {"TkoVariantFunction", false}, {"TkoObjectFunction", false},
    };
    for (const auto &c : cases) {
        TkoExtenderModule module;
        TkoCustomFunction *root = module.koFunctionDefinitions()->AddRoot(c.className);
        ASSERT_NE(root, nullptr) << c.className;
        EXPECT_FALSE(root->Rights());
        EXPECT_EQ(root->Category(), "");
        // A category set while rights are off is dropped, which leaves an empty string.
        root->SetCategory("Bez prav");
        EXPECT_EQ(root->Category(), "") << "a category needs rights";
        root->SetRights(true);
        EXPECT_EQ(root->Rights(), c.rightsTrueTaken) << c.className;
        root->SetCategory("S pravy");
        // A kind that refused rights also keeps an empty category after SetCategory.
        EXPECT_EQ(root->Category(), c.rightsTrueTaken ? "S pravy" : "") << c.className;
        if (c.rightsTrueTaken) {
            root->SetRights(false);
            EXPECT_FALSE(root->Rights()) << "a root without children may leave rights";
        }
    }
}

TEST(FunctionDefinitions, FindWalksRootsInOrderAndEachSubtreeDepthFirst)
{
    TkoExtenderModule module;
    TkoFunctionDefinitions *defs = module.koFunctionDefinitions();
    // The tree is A{Child{deep "Dup"}, sibling "Dup"} followed by the root "Dup". The depth-first
    // walk visits A, Child, deep, sibling and then the second root, so deep is the first "Dup" it
    // meets.
    TkoCustomFunction *first = defs->AddRoot("TkoProcedure");
    TkoCustomFunction *second = defs->AddRoot("TkoProcedure");
    first->SetName("A");
    second->SetName("Dup");
    TkoCustomFunction *child = first->AddChild("TkoProcedure");
    child->SetName("Child");
    TkoCustomFunction *deep = child->AddChild("TkoIntegerFunction");
    deep->SetName("Dup");
    TkoCustomFunction *sibling = first->AddChild("TkoProcedure");
    sibling->SetName("Dup");

    EXPECT_EQ(defs->Find("Dup"), deep) << "a child of an earlier root wins over a later root";
    EXPECT_EQ(defs->Find("A"), first);
    EXPECT_EQ(defs->Find("Child"), child);
    EXPECT_EQ(defs->Find("missing"), nullptr);
    // With Child renamed, the walk reaches Child before its own child deep.
    child->SetName("Dup");
    EXPECT_EQ(defs->Find("Dup"), child) << "a function wins over its own children";
    // The examples show the name built from the class name without its leading T, plus a number;
    // no function is named koProcedure1 yet, so the number is 1.
    EXPECT_EQ(defs->GenerateFunctionName("TkoProcedure"), "koProcedure1");
    EXPECT_EQ(defs->AddRoot("TkoStringFunction")->Name(), "koStringFunction1");
    // An unknown class name gives null instead of a function.
    EXPECT_EQ(defs->AddRoot("TkoUnknown"), nullptr);
}

TEST(FunctionDefinitions, DeleteRemovesChildrenAndRoots)
{
    TkoExtenderModule module;
    TkoFunctionDefinitions *defs = module.koFunctionDefinitions();
    TkoCustomFunction *root = defs->AddRoot("TkoProcedure");
    root->AddChild("TkoProcedure")->SetName("Child");
    // Delete finds the name anywhere in the tree, so a child is removed from its parent.
    defs->Delete("Child");
    EXPECT_EQ(root->GetChildFunctionCount(), 0);
    defs->Delete(root->Name());
    EXPECT_EQ(defs->GetRootFunctionCount(), 0);
}

TEST(Function, ExecuteRunsTheHandlerOnACopyAndKeepsThePresetWithoutOne)
{
    TkoExtenderModule module;
    auto *function = module.koFunctionDefinitions()->AddRoot<TkoIntegerFunction>();
    int32_t result = -1;
    // Without a handler, Execute leaves the result as passed in (-1) and CanExecute stays false.
    function->Execute(nullptr, {TkoArg::integer(5)}, result);
    EXPECT_EQ(result, -1);
    EXPECT_FALSE(function->CanExecute());

    const TkoArgs *seen = nullptr;
    function->OnExecute.Set([&seen](TkoCustomModule *, const TkoArgs &aParams, int32_t &aResult) {
        seen = &aParams;
        // value(0, default) falls back to 0 when there is no first argument; 21 gives 42.
        aResult = aParams.value(0, TkoArg::integer(0)).asInteger() * 2;
    });
    const TkoArgs args{TkoArg::integer(21)};
    function->Execute(&module, args, result);
    EXPECT_EQ(result, 42);
    EXPECT_NE(seen, &args) << "the handler gets a copy";
    EXPECT_TRUE(function->CanExecute());
}

TEST(Params, ListsNamesAndTypes)
{
    TkoExtenderModule module;
    // The list belongs to the function, starts empty and gives an empty string.
    TkoParams *params = module.koFunctionDefinitions()->AddRoot("TkoProcedure")->Params();
    EXPECT_EQ(params->AsString(), "");
    TkoParam *caption = params->Add();
    caption->SetName("aCaption");
    caption->SetParamType("string");
    // A parameter whose type is never set is listed as integer.
    params->Add()->SetName("aMaxValue");
    EXPECT_EQ(params->AsString(), "aCaption: string; aMaxValue: integer");
    EXPECT_EQ(params->AsNoTypeString(), "aCaption, aMaxValue");
    // Move(1, 0) brings the second parameter to the front.
    params->Move(1, 0);
    EXPECT_EQ(params->AsNoTypeString(), "aMaxValue, aCaption");
}

TEST(Links, AMainLinkIsAlwaysRequired)
{
    TkoStandardModule module;
    // Both first links get the number 1, so the numbering runs separately for each class.
    TkoCustomLink *main = module.koModuleLinks()->AddLink("TkoMainLink");
    TkoCustomLink *extender = module.koModuleLinks()->AddLink("TkoExtenderLink");
    EXPECT_EQ(main->LinkName(), "koMainLink1");
    EXPECT_EQ(extender->LinkName(), "koExtenderLink1");
    // A main link cannot be made optional, while other links accept either value.
    main->SetRequired(false);
    EXPECT_TRUE(main->Required());
    extender->SetRequired(true);
    EXPECT_TRUE(extender->Required());
    extender->SetRequired(false);
    EXPECT_FALSE(extender->Required());
    EXPECT_TRUE(module.HasLinkToMainModule());
}

TEST(Links, LoadModuleIntfFillsOrClearsTheLink)
{
    QTemporaryDir dir;
    // Writes one fixture file per call and returns its path; the static counter is shared by every
    // call, so each file gets a new name.
    const auto file = [&dir](const QByteArray &aLine) {
        static int n = 0;
        const QString path = dir.filePath(QString::number(++n));
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(aLine);
        return path;
    };
    // A line is read as ';'-separated items: a first item, the module name, major, minor and the
    // module class. For "fits" only the first line counts, giving koProgress 1.35. A wrong class,
    // a non-numeric version, fewer than five items or an empty file name clear the link to an
    // empty name and -1.-1, while a missing file keeps what was loaded before.
    const struct {
        const char *what;
        QString fileName;
        QString moduleName;
        int major, minor;
    } cases[] = {
        {"fits", file("x;koProgress;1;35;TkoExtenderModule\nrest"), "koProgress", 1, 35},
        {"other module kind", file("x;koEvidence;2;0;TkoMainModule"), "", -1, -1},
        {"bad number", file("x;koProgress;a;0;TkoExtenderModule"), "", -1, -1},
        {"too few items", file("x;koProgress;1"), "", -1, -1},
        {"empty file name", QString(), "", -1, -1},
        {"missing file", dir.filePath("missing"), "Kept", 3, 4},
    };
    for (const auto &c : cases) {
        TkoExtenderModule module;
        TkoCustomLink *link = module.koModuleLinks()->AddLink("TkoExtenderLink");
        // Every link is first filled from a valid line (Kept 3.4) and made required, so a cleared
        // link can be told apart from a kept one.
        link->LoadModuleIntf(file("x;Kept;3;4;TkoExtenderModule"));
        link->SetRequired(true);
        link->LoadModuleIntf(c.fileName);
        EXPECT_EQ(link->ModuleName(), c.moduleName) << c.what;
        EXPECT_EQ(link->ModuleVersionMajor(), c.major) << c.what;
        EXPECT_EQ(link->ModuleVersionMinor(), c.minor) << c.what;
        // Clearing a link also removes Required.
        if (c.major == -1) {
            EXPECT_FALSE(link->Required()) << c.what;
        }
    }
}

TEST(Links, ReparseAcceptsOnlyTheLinkedModuleKind)
{
    TkoExtenderModule module;
    // Only the exact class name of the matching module kind is accepted, and case matters.
    EXPECT_TRUE(TkoExtenderLink(&module).ReparseCustomIntf("TkoExtenderModule"));
    EXPECT_FALSE(TkoExtenderLink(&module).ReparseCustomIntf("TkoMainModule"));
    EXPECT_TRUE(TkoMainLink(&module).ReparseCustomIntf("TkoMainModule"));
    EXPECT_TRUE(TkoStandardLink(&module).ReparseCustomIntf("TkoStandardModule"));
    EXPECT_FALSE(TkoStandardLink(&module).ReparseCustomIntf("tkostandardmodule"));
}

TEST(AssignedMethod, TellsWhetherTheItemsEventOfThatExactNameHasAHandler)
{
    TkoExtenderModule module;
    auto *withHandler = module.koFunctionDefinitions()->AddRoot<TkoProcedure>();
    withHandler->OnExecute.Set([](TkoCustomModule *, const TkoArgs &) {});
    auto *without = module.koFunctionDefinitions()->AddRoot<TkoProcedure>();
    TkoTableDef *table = module.koTableDefinitions()->AddDef();
    table->AfterCreate.Set([](TkoTableDef *) {});

    const struct {
        const char *what;
        TkoPersistent *item;
        const char *event;
        bool assigned;
    } cases[] = {
        {"assigned handler", withHandler, "OnExecute", true},
        {"names are exact", withHandler, "onexecute", false},
        {"event the item lacks", withHandler, "AfterCreate", false},
        {"unassigned handler", without, "OnExecute", false},
        {"assigned table event", table, "AfterCreate", true},
        {"unassigned table event", table, "BeforeCreate", false},
        {"no item", nullptr, "OnExecute", false},
    };
    // The event is looked up on the item by its exact name; a null item, an event the item lacks
    // or an unset handler all give false.
    for (const auto &c : cases)
        EXPECT_EQ(AssignedMethod(c.item, QString::fromLatin1(c.event)), c.assigned) << c.what;
}
