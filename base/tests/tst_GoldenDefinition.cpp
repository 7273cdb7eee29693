// The definition section of a main module that uses every record kind, with values that all differ
// (data/golden.json), against the bytes the stream layout fixes for it (data/golden.hex): the compiler must
// write exactly these bytes and the reader must give every value back. Two fields exchanged in both the writer
// and the reader would still read back what was written; here they change the bytes or the values.
#include <koDefinitionFile.h>
#include <koFunctions.h>
#include <koGroups.h>
#include <koLinks.h>
#include <koModuleKinds.h>
#include <koTableDefs.h>

#include <QFile>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace {

// KOLMAR_TEST_DATA_DIR is a string literal fixed at build time, joined here by literal
// concatenation.
QString dataFile(const char *aName) { return QStringLiteral(KOLMAR_TEST_DATA_DIR "/") + QLatin1String(aName); }

// Expected texts with diacritics are decoded from UTF-8 explicitly, so the comparison does not
// depend on an implicit conversion.
QString u8(const char *aText) { return QString::fromUtf8(aText); }

// The bytes of a hex fixture: pairs of hex digits separated by blanks; '#' starts a note.
QByteArray hexFixture(const char *aName)
{
    // Text mode normalises line endings before the lines are checked.
    QFile file(dataFile(aName));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        ADD_FAILURE() << "cannot read " << aName;
        return {};
    }
    // Matches only lowercase hex pairs separated by whitespace, or a blank line. Uppercase digits
    // or an odd number of digits fail the line. The pattern is compiled once for all calls.
    static const QRegularExpression pairs(QStringLiteral("^\\s*([0-9a-f]{2}\\s+)*([0-9a-f]{2})?\\s*$"));
    QByteArray bytes;
    int lineNumber = 0;
    while (!file.atEnd()) {
        ++lineNumber;
        // section(..., 0, 0) keeps the text before the first '#', so a note can follow data on the
        // same line.
        const QString line = QString::fromUtf8(file.readLine()).section(QLatin1Char('#'), 0, 0);
        // Returning an empty array here also makes the later size check fail, so a broken fixture
        // cannot pass.
        if (!pairs.match(line).hasMatch()) {
            ADD_FAILURE() << aName << " line " << lineNumber << " is not hex pairs: " << qPrintable(line);
            return {};
        }
        // fromHex skips the blanks between the pairs.
        bytes += QByteArray::fromHex(line.toLatin1());
    }
    return bytes;
}

// -1 when equal, else the first offset at which the two differ (or the end of the shorter one).
qsizetype firstDifference(const QByteArray &aA, const QByteArray &aB)
{
    // "abc" against "abd" gives 2. "ab" against "abc" finds no difference in the common part and
    // gives 2 as the end of the shorter array.
    const qsizetype common = qMin(aA.size(), aB.size());
    for (qsizetype i = 0; i < common; ++i) {
        if (aA.at(i) != aB.at(i))
            return i;
    }
    return aA.size() == aB.size() ? -1 : common;
}

void expectHeader(const TkoVersionPersistent &aItem, int32_t aMajor, int32_t aMinor, const QString &aWhat)
{
    // In this fixture every header has the second version 1.0, so only the created-in version
    // varies from item to item.
    EXPECT_EQ(aItem.CreatedInVersion().Major(), aMajor) << qPrintable(aWhat);
    EXPECT_EQ(aItem.CreatedInVersion().Minor(), aMinor) << qPrintable(aWhat);
    EXPECT_EQ(aItem.SecondVersion().Major(), 1) << qPrintable(aWhat);
    EXPECT_EQ(aItem.SecondVersion().Minor(), 0) << qPrintable(aWhat);
}

// An expected created-in version, major first.
struct Header
{
    int32_t Major;
    int32_t Minor;
};

// One expected field definition; Size and Decimals are compared with FieldSize and DecimalSize.
struct FieldCase
{
    const char *Name;
    TkoFieldType Type;
    int32_t Size;
    int32_t Decimals;
    const char *DisplayName;
    bool Required;
    Header CreatedIn;
};

struct IndexCase
{
    const char *Name;
    const char *Fields;
    const char *Description;
    bool Ascending;
    bool CaseSensitive;
    bool Primary;
    bool Unique;
    Header CreatedIn;
};

// One expected table with its fields and indexes in order; the three event entries are compared by
// method name.
struct TableCase
{
    const char *Name;
    const char *Description;
    const char *BeforeCreate;
    const char *AfterCreate;
    const char *OnTableRowEvent;
    Header CreatedIn;
    std::vector<FieldCase> Fields;
    std::vector<IndexCase> Indexes;
};

struct ParamCase
{
    const char *Name;
    const char *Type;
    const char *Description;
    Header CreatedIn;
};

struct FunctionCase
{
    const char *Name;
    const char *ClassName;
    const char *Parent; // none for a root
    const char *Caption;
    const char *Category;
    const char *Description;
    const char *DeveloperDescription;
    bool Rights;
    int Visible; // -1: not a procedure
    const char *Handler;
    Header CreatedIn;
    std::vector<ParamCase> Params;
    std::vector<const char *> Children;
};

void expectTable(const TkoTableDef &aTable, const TableCase &aCase)
{
    const QString what = QString::fromLatin1(aCase.Name);
    expectHeader(aTable, aCase.CreatedIn.Major, aCase.CreatedIn.Minor, what);
    EXPECT_EQ(aTable.TableName(), aCase.Name);
    EXPECT_EQ(aTable.TableDescription(), u8(aCase.Description));
    EXPECT_EQ(aTable.BeforeCreate.MethodName(), aCase.BeforeCreate);
    EXPECT_EQ(aTable.AfterCreate.MethodName(), aCase.AfterCreate);
    EXPECT_EQ(aTable.OnTableRowEvent.MethodName(), aCase.OnTableRowEvent);
    // ASSERT returns from the helper on a wrong count, so the loop never indexes past the case
    // list.
    ASSERT_EQ(aTable.GetFieldCount(), int(aCase.Fields.size())) << qPrintable(what);
    for (int i = 0; i < aTable.GetFieldCount(); ++i) {
        const TkoField &field = *aTable.GetFields(i);
        const FieldCase &c = aCase.Fields.at(i);
        const QString where = what + QLatin1Char('.') + QLatin1String(c.Name);
        expectHeader(field, c.CreatedIn.Major, c.CreatedIn.Minor, where);
        EXPECT_EQ(field.FieldName(), c.Name) << qPrintable(where);
        EXPECT_EQ(field.FieldType(), c.Type) << qPrintable(where);
        EXPECT_EQ(field.FieldSize(), c.Size) << qPrintable(where);
        EXPECT_EQ(field.DecimalSize(), c.Decimals) << qPrintable(where);
        EXPECT_EQ(field.DisplayName(), u8(c.DisplayName)) << qPrintable(where);
        EXPECT_EQ(field.Required(), c.Required) << qPrintable(where);
    }
    // The index count is checked the same way before its loop.
    ASSERT_EQ(aTable.GetIndexCount(), int(aCase.Indexes.size())) << qPrintable(what);
    for (int i = 0; i < aTable.GetIndexCount(); ++i) {
        const TkoIndex &index = *aTable.GetIndexes(i);
        const IndexCase &c = aCase.Indexes.at(i);
        const QString where = what + QLatin1Char('.') + QLatin1String(c.Name);
        expectHeader(index, c.CreatedIn.Major, c.CreatedIn.Minor, where);
        EXPECT_EQ(index.IndexName(), c.Name) << qPrintable(where);
        EXPECT_EQ(index.Fields(), c.Fields) << qPrintable(where);
        EXPECT_EQ(index.IndexDescription(), u8(c.Description)) << qPrintable(where);
        EXPECT_EQ(index.Ascending(), c.Ascending) << qPrintable(where);
        EXPECT_EQ(index.CaseSensitive(), c.CaseSensitive) << qPrintable(where);
        EXPECT_EQ(index.Primary(), c.Primary) << qPrintable(where);
        EXPECT_EQ(index.Unique(), c.Unique) << qPrintable(where);
    }
}

void expectFunction(const TkoFunctionDefinitions &aFunctions, const FunctionCase &aCase)
{
    const QString what = QString::fromLatin1(aCase.Name);
    // Functions are found by name anywhere in the tree, so the case list does not have to follow
    // tree order.
    const TkoCustomFunction *function = aFunctions.Find(what);
    ASSERT_NE(function, nullptr) << aCase.Name;
    expectHeader(*function, aCase.CreatedIn.Major, aCase.CreatedIn.Minor, what);
    EXPECT_EQ(function->ClassName(), aCase.ClassName) << aCase.Name;
    // A root has no parent and is compared with an empty name.
    EXPECT_EQ(function->Parent() ? function->Parent()->Name() : QString(), aCase.Parent) << aCase.Name;
    EXPECT_EQ(function->Caption(), u8(aCase.Caption)) << aCase.Name;
    EXPECT_EQ(function->Category(), u8(aCase.Category)) << aCase.Name;
    EXPECT_EQ(function->Description(), u8(aCase.Description)) << aCase.Name;
    EXPECT_EQ(function->DeveloperDescription(), u8(aCase.DeveloperDescription)) << aCase.Name;
    EXPECT_EQ(function->Rights(), aCase.Rights) << aCase.Name;
    // Visible is checked only for cases marked 0 or 1, and those must be procedures.
    if (aCase.Visible >= 0) {
        const auto *procedure = dynamic_cast<const TkoProcedure *>(function);
        ASSERT_NE(procedure, nullptr) << aCase.Name;
        EXPECT_EQ(procedure->Visible(), aCase.Visible == 1) << aCase.Name;
    }
    // FindEvent is not const, hence the const_cast; the handler is compared by its method name
    // only.
    const TkoEventBase *execute = const_cast<TkoCustomFunction *>(function)->FindEvent(QStringLiteral("OnExecute"));
    ASSERT_NE(execute, nullptr) << aCase.Name;
    EXPECT_EQ(execute->MethodName(), aCase.Handler) << aCase.Name;

    // The parameter list has its own header, taken from its function.
    expectHeader(*function->Params(), aCase.CreatedIn.Major, aCase.CreatedIn.Minor, what + QStringLiteral(" params"));
    // Parameters are compared by position, so their order in the stream matters.
    ASSERT_EQ(function->Params()->Count(), int(aCase.Params.size())) << aCase.Name;
    for (int i = 0; i < function->Params()->Count(); ++i) {
        const TkoParam &param = *function->Params()->Items(i);
        const ParamCase &c = aCase.Params.at(i);
        const QString where = what + QLatin1Char('.') + QLatin1String(c.Name);
        expectHeader(param, c.CreatedIn.Major, c.CreatedIn.Minor, where);
        EXPECT_EQ(param.Name(), c.Name) << qPrintable(where);
        EXPECT_EQ(param.ParamType(), c.Type) << qPrintable(where);
        EXPECT_EQ(param.Description(), u8(c.Description)) << qPrintable(where);
    }
    // Children are compared as an ordered list of names.
    QStringList children;
    for (int i = 0; i < function->GetChildFunctionCount(); ++i)
        children.append(function->GetChildFunctions(i)->Name());
    QStringList expectedChildren;
    for (const char *child : aCase.Children)
        expectedChildren.append(QString::fromLatin1(child));
    EXPECT_EQ(children, expectedChildren) << aCase.Name;
}

} // namespace

TEST(GoldenDefinition, TheCompilerWritesTheGoldenBytes)
{
    const QByteArray golden = hexFixture("golden.hex");
    // Checking the size first makes a truncated or altered fixture fail clearly before the byte
    // comparison.
    ASSERT_EQ(golden.size(), 3314);

    const QByteArray compiled = TkoDefinitionFile::CompileFile(dataFile("golden.json"));

    // On a mismatch the message shows 16 bytes of each side from the first differing offset.
    const qsizetype difference = firstDifference(compiled, golden);
    EXPECT_EQ(difference, -1) << "first difference at byte " << difference << ": compiled "
                              << compiled.mid(difference, 16).toHex(' ').constData() << ", golden "
                              << golden.mid(difference, 16).toHex(' ').constData();
}

TEST(GoldenDefinition, ReadingTheGoldenBytesGivesEveryValueBack)
{
    const QByteArray golden = hexFixture("golden.hex");
    TkoMainModule module;
    module.ReadDefinition(golden);

    // 2.0 is the SDK version recorded in the definition; 9.4 is the module's own version.
    EXPECT_EQ(module.CreatedInSDKVersion().Major(), 2);
    EXPECT_EQ(module.CreatedInSDKVersion().Minor(), 0);
    EXPECT_EQ(module.Version().Major(), 9);
    EXPECT_EQ(module.Version().Minor(), 4);

    // One field of each of thirteen field types. Sizes 200 to 213, decimals 40 to 53 and the
    // created-in versions all differ, so any two values read into each other's place show up as a
    // mismatch.
    const TableCase tables[] = {
        {"tblZlaty", "Popis zlaté tabulky", "ZlatyPredVytvorenim", "ZlatyPoVytvoreni", "ZlatyRadek", {2, 3},
         {
             {"ID", koftAutoInc, 202, 42, "Číslo záznamu", true, {3, 5}},
             {"Pocet", koftInteger, 200, 40, "Počet kusů", false, {4, 6}},
             {"Nazev", koftString, 201, 41, "Název položky", true, {5, 7}},
             {"Pravda", koftBoolean, 203, 43, "Platí", false, {6, 8}},
             {"Bajty", koftBinary, 204, 44, "Binární data", true, {7, 9}},
             {"Poznamka", koftMemo, 205, 45, "Poznámka k položce", false, {8, 2}},
             {"Slovo", koftWord, 206, 46, "Kladné číslo", true, {2, 9}},
             {"Znak", koftChar, 207, 47, "Jeden znak", false, {3, 8}},
             {"Castka", koftCurrency, 208, 48, "Částka v Kč", true, {4, 7}},
             {"Realne", koftReal, 209, 49, "Reálné číslo", false, {5, 6}},
             {"Presne", koftDouble, 210, 50, "Přesné číslo", true, {6, 5}},
             {"Kdy", koftDateTime, 211, 51, "Datum a čas", false, {7, 4}},
             {"Obrazek", koftGraphics, 212, 52, "Obrázek položky", true, {8, 3}},
         },
         {
             {"FF$PRIMARY", "ID", "Primární klíč", true, false, true, true, {2, 7}},
             {"IX_Nazev", "Nazev;Kdy", "Podle názvu a data", false, true, false, true, {3, 9}},
             {"IX_Pocet", "Pocet", "Podle počtu", true, true, false, false, {4, 2}},
         }},
        {"tblStribrny", "Popis stříbrné tabulky", "StribrnyPredVytvorenim", "StribrnyPoVytvoreni", "StribrnyRadek", {5, 3},
         {{"ID", koftAutoInc, 213, 53, "Klíč stříbrné", true, {6, 2}}},
         {{"FF$PRIMARY", "ID", "Klíč stříbrné tabulky", true, false, true, true, {7, 3}}}},
    };
    // The table order in the module must match the case order.
    const TkoTableDefinitions &tableDefs = *module.koTableDefinitions();
    ASSERT_EQ(tableDefs.GetDefCount(), 2);
    for (int i = 0; i < 2; ++i)
        expectTable(*tableDefs.GetDefs(i), tables[i]);
    // For hooks only their headers are checked, in stream order.
    const Header hooks[] = {{8, 5}, {2, 4}, {3, 2}};
    ASSERT_EQ(tableDefs.GetHookCount(), 3);
    for (int i = 0; i < 3; ++i)
        expectHeader(*tableDefs.GetHooks(i), hooks[i].Major, hooks[i].Minor, QStringLiteral("hook %1").arg(i));

    // The tree is Zobrazit with the children LzeUpravit, Formular and Skryty, where LzeUpravit
    // holds Hodnota; Text and PocetPolozek are further roots. Every function under Zobrazit
    // carries its rights and the category Přehledy, while the two roots without rights have an
    // empty category.
    const FunctionCase functions[] = {
        {"Zobrazit", "TkoProcedure", "", "Zobrazit přehled", "Přehledy", "Otevře přehled položek",
         "Volá formulář přehledu", true, 0, "ZobrazitSpustit", {4, 3},
         {{"aNazev", "string", "Název přehledu", {5, 4}}, {"aPocet", "integer", "Počet řádků", {6, 7}}},
         {"LzeUpravit", "Formular", "Skryty"}},
        {"LzeUpravit", "TkoBooleanFunction", "Zobrazit", "Lze upravit", "Přehledy", "Smí uživatel upravovat",
         "Vrací oprávnění k úpravě", true, -1, "LzeUpravitSpustit", {7, 2},
         {{"aUzivatel", "TkoUzivatel", "Kdo se ptá", {8, 4}}}, {"Hodnota"}},
        {"Hodnota", "TkoVariantFunction", "LzeUpravit", "Hodnota nastavení", "Přehledy", "Čte hodnotu",
         "Vrací variantní hodnotu", true, -1, "HodnotaSpustit", {2, 6}, {{"aKlic", "klic", "Klíč hodnoty", {3, 4}}}, {}},
        {"Formular", "TkoObjectFunction", "Zobrazit", "Formulář", "Přehledy", "Vytvoří formulář",
         "Vrací objekt formuláře", true, -1, "FormularSpustit", {4, 5}, {}, {}},
        {"Skryty", "TkoProcedure", "Zobrazit", "Skrytý krok", "Přehledy", "Nezobrazuje se", "Pomocná procedura", true,
         1, "SkrytySpustit", {5, 8}, {}, {}},
        {"Text", "TkoStringFunction", "", "Text položky", "", "Vrací text", "Textová funkce", false, -1,
         "TextSpustit", {6, 4}, {{"aOddelovac", "char", "Oddělovač řádků", {7, 5}}}, {}},
        {"PocetPolozek", "TkoIntegerFunction", "", "Počet položek", "", "Vrací počet", "Celočíselná funkce", false,
         -1, "PocetSpustit", {8, 6}, {}, {}},
    };
    const TkoFunctionDefinitions &functionDefs = *module.koFunctionDefinitions();
    QStringList roots;
    for (int i = 0; i < functionDefs.GetRootFunctionCount(); ++i)
        roots.append(functionDefs.GetRootFunctions(i)->Name());
    // Root order must be kept as written.
    EXPECT_EQ(roots, (QStringList{"Zobrazit", "Text", "PocetPolozek"}));
    for (const FunctionCase &c : functions)
        expectFunction(functionDefs, c);

    // One link of each link class; only the standard link is optional.
    const struct
    {
        const char *ClassName;
        const char *Name;
        const char *Module;
        int32_t Major;
        int32_t Minor;
        bool Required;
        Header CreatedIn;
    } links[] = {
        {"TkoExtenderLink", "odkazRozsireni", "koPrubeh", 3, 14, true, {2, 8}},
        {"TkoMainLink", "odkazHlavni", "koEvidence", 5, 27, true, {3, 6}},
        {"TkoStandardLink", "odkazStandard", "koVyukaOdkaz", 6, 31, false, {4, 9}},
    };
    const TkoModuleLinks &linkDefs = *module.koModuleLinks();
    ASSERT_EQ(linkDefs.GetLinkCount(), 3);
    for (int i = 0; i < 3; ++i) {
        const TkoCustomLink &link = *linkDefs.GetLinks(i);
        // Links are compared by position, so the stream order of links matters.
        expectHeader(link, links[i].CreatedIn.Major, links[i].CreatedIn.Minor, QString::fromLatin1(links[i].Name));
        EXPECT_EQ(link.ClassName(), links[i].ClassName);
        EXPECT_EQ(link.LinkName(), links[i].Name);
        EXPECT_EQ(link.ModuleName(), links[i].Module);
        EXPECT_EQ(link.ModuleVersionMajor(), links[i].Major) << links[i].Name;
        EXPECT_EQ(link.ModuleVersionMinor(), links[i].Minor) << links[i].Name;
        EXPECT_EQ(link.Required(), links[i].Required) << links[i].Name;
    }

    // DefaultAllowedFunctions holds function names joined by ';'.
    const struct
    {
        const char *Name;
        const char *Caption;
        const char *DefaultAllowedFunctions;
        Header CreatedIn;
    } groups[] = {
        {"Ucitele", "Učitelé školy", "Zobrazit;LzeUpravit", {5, 2}},
        {"Zaci", "Žáci tříd", "Text", {6, 9}},
    };
    const TkoGroupDefinitions &groupDefs = *module.koGroupDefinitions();
    ASSERT_EQ(groupDefs.GetGroupCount(), 2);
    for (int i = 0; i < 2; ++i) {
        const TkoGroup &group = *groupDefs.GetGroups(i);
        expectHeader(group, groups[i].CreatedIn.Major, groups[i].CreatedIn.Minor, QString::fromLatin1(groups[i].Name));
        EXPECT_EQ(group.GroupName(), groups[i].Name);
        EXPECT_EQ(group.Caption(), u8(groups[i].Caption));
        // After this check the module is written again and must give the golden bytes back.
        EXPECT_EQ(group.DefaultAllowedFunctions(), groups[i].DefaultAllowedFunctions);
    }

    // Nothing read is lost: writing the module gives the golden bytes again.
    EXPECT_EQ(firstDifference(module.WriteDefinition(), golden), -1);
}
