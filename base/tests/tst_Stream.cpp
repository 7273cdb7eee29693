/*
 * Tests the binary definition stream. WriteDefinition output is compared with hand-built golden
 * bytes from TestBytes, and fixtures compiled from JSON must survive ReadDefinition followed by
 * WriteDefinition byte for byte. Damaged, cut or foreign input given to ReadDefinition must raise
 * koException and never any other error, and the module must be out of msReading afterwards.
 * Loading JSON through TkoDefinitionFile must refuse whatever the item setters would refuse.
 */
#include "koTestBytes.h"

#include <koDefinitionFile.h>
#include <koException.h>
#include <koFunctions.h>
#include <koGroups.h>
#include <koLinks.h>
#include <koModuleKinds.h>
#include <koTableDefs.h>

#include <gtest/gtest.h>

namespace {

// A version is stored as two Int32 values, major then minor.
QByteArray version(int aMajor, int aMinor) { return TestBytes().i32(aMajor).i32(aMinor); }

// The section of an extender module with the given function definitions content.
QByteArray extenderSection(const QByteArray &aFunctions, const QByteArray &aTables = TestBytes().i32(0).i32(0))
{
    // Properties of an extender section in their stored order. CreatedInSDKVersion must come
    // first, and a reader refuses a section where it does not. The default tables content is two
    // zero Int32s.
    return TestBytes()
        .property("CreatedInSDKVersion", version(2, 0))
        .property("Version", version(1, 0))
        .property("koTableDefinitions", aTables)
        .property("koFunctionDefinitions", aFunctions)
        .property("koModuleLinks", TestBytes().i32(0));
}

// The Close procedure of the progress module: no texts, no parameters, no children, visible.
QByteArray closeProcedure()
{
    // The leading 1 is the record count, and the class name string selects the item type to
    // create; renaming it makes reading fail.
    return TestBytes()
        .i32(1)
        .str("TkoProcedure")
        .header(1, 0)
        .i32(0).i32(0).i32(0).i32(0) // Caption, Category, Description, DeveloperDescription
        .str("Close")
        .i32(0)                 // Rights
        .header(1, 0).i32(0)    // Params: header, no parameters
        .i32(0)                 // no children
        .i32(1)                 // Visible
        .str("koProgressCloseExecute");
}

QString dataFile(const char *aName) { return QStringLiteral(KOLMAR_TEST_DATA_DIR "/") + QLatin1String(aName); }

} // namespace

TEST(DefinitionStream, EmptyExtenderModuleGoldenBytes)
{
    TkoExtenderModule module;
    // Each property is a length byte, the name, one value-type byte, an Int32 content length and
    // the content. Example: "CreatedInSDKVersion" has 19 characters, and its content of two Int32s
    // is 8 bytes; the functions and links contents are one zero Int32 each, so they have length 4.
    const QByteArray expected = TestBytes()
        .u8(19).raw("CreatedInSDKVersion").u8(10).i32(8).i32(2).i32(0)
        .u8(7).raw("Version").u8(10).i32(8).i32(1).i32(0)
        .u8(18).raw("koTableDefinitions").u8(10).i32(8).i32(0).i32(0)
        .u8(21).raw("koFunctionDefinitions").u8(10).i32(4).i32(0)
        .u8(13).raw("koModuleLinks").u8(10).i32(4).i32(0);
    // Comparing hex text with spaces makes a failure show which bytes differ.
    EXPECT_EQ(module.WriteDefinition().toHex(' '), expected.toHex(' '));
}

TEST(DefinitionStream, CloseProcedureGoldenBytes)
{
    TkoExtenderModule module;
    auto *close = module.koFunctionDefinitions()->AddRoot<TkoProcedure>();
    close->SetName("Close");
    // The handler is stored only by name, since the module has no class to bind it to; the JSON
    // loaded below must compile to the same bytes.
    close->OnExecute.SetUnboundMethodName("koProgressCloseExecute");
    EXPECT_EQ(module.WriteDefinition().toHex(' '), extenderSection(closeProcedure()).toHex(' '));

    const QByteArray json = R"({"module": "TkoProgress", "kind": "extender",
        "functions": [{"kind": "procedure", "name": "Close", "handler": "koProgressCloseExecute"}]})";
    EXPECT_EQ(TkoDefinitionFile::Load(json, "close.json")->WriteDefinition().toHex(' '),
              extenderSection(closeProcedure()).toHex(' '));
}

TEST(DefinitionStream, MainModuleStoresGroupsAfterLinks)
{
    TkoMainModule module;
    TkoGroup *group = module.koGroupDefinitions()->AddGroup();
    group->SetGroupName("Ucitele");
    group->SetCaption(QStringLiteral("Učitelé"));
    group->SetDefaultAllowedFunctions("A;B");
    // A main module writes the extender properties with empty functions and then adds
    // koGroupDefinitions after the links.
    const QByteArray expected = TestBytes()
        .raw(extenderSection(TestBytes().i32(0)))
        .property("koGroupDefinitions", TestBytes().i32(1).header(1, 0).str("Ucitele").str("U\xE8itel\xE9").str("A;B"));
    EXPECT_EQ(module.WriteDefinition().toHex(' '), expected.toHex(' '));
}

TEST(DefinitionStream, EveryItemKindRoundTripsByteForByte)
{
    const QByteArray compiled = TkoDefinitionFile::CompileFile(dataFile("everything.json"));
    TkoMainModule module;
    // Reading and writing back must reproduce the compiled bytes exactly, so every item kind in
    // the fixture is read and written symmetrically.
    module.ReadDefinition(compiled);
    EXPECT_EQ(module.WriteDefinition().toHex(' '), compiled.toHex(' '));

    EXPECT_EQ(module.States(), int(msLoad));
    EXPECT_EQ(module.Version().AsString(), "1.35");
    TkoTableDef *osoby = module.koTableDefinitions()->GetDefs(0);
    // Read values bypass the setters: the table was declared in 1.0, so its name is frozen now.
    EXPECT_EQ(osoby->TableName(), "sznOsoby");
    EXPECT_FALSE(osoby->GetCanChange());
    EXPECT_EQ(osoby->TableDescription(), QStringLiteral("Osoby školy – žáci a učitelé"));
    EXPECT_EQ(osoby->GetFieldCount(), 13);
    EXPECT_EQ(osoby->GetFields(0)->FieldName(), "ID");
    EXPECT_EQ(osoby->GetFields(1)->DisplayName(), QStringLiteral("Příjmení"));
    EXPECT_EQ(osoby->GetFields(12)->FieldType(), koftAutoInc);
    EXPECT_EQ(osoby->GetIndexes(1)->Fields(), "Prijmeni;Narozen");
    EXPECT_EQ(osoby->BeforeCreate.MethodName(), "OsobyBeforeCreate");
    // The table definitions hold two hooks besides the table itself.
    EXPECT_EQ(module.koTableDefinitions()->GetHookCount(), 2);
    TkoFunctionDefinitions *functions = module.koFunctionDefinitions();
    auto *show = dynamic_cast<TkoProcedure *>(functions->Find("ShowOsoby"));
    ASSERT_NE(show, nullptr);
    EXPECT_FALSE(show->Visible());
    EXPECT_EQ(show->Params()->AsString(), "aCaption: string; aCount: integer");
    EXPECT_NE(dynamic_cast<TkoVariantFunction *>(functions->Find("Value")), nullptr);
    EXPECT_EQ(functions->Find("Value")->Category(), "Evidence");
    EXPECT_NE(dynamic_cast<TkoObjectFunction *>(functions->Find("Form")), nullptr);
    EXPECT_EQ(module.koModuleLinks()->GetLinkCount(), 3);
    EXPECT_EQ(module.koModuleLinks()->GetLinks(1)->LinkName(), "Hlavni");
    EXPECT_TRUE(module.koModuleLinks()->GetLinks(1)->Required());
    EXPECT_EQ(module.koModuleLinks()->GetLinks(2)->ModuleVersionMinor(), 10);
    EXPECT_EQ(module.koGroupDefinitions()->GetGroups(0)->DefaultAllowedFunctions(), "ShowOsoby;CanEdit");
    EXPECT_EQ(module.koGroupDefinitions()->GetGroups(1)->Caption(), "Zaci");
}

TEST(DefinitionStream, AnEmptySectionKeepsTheDefaults)
{
    TkoExtenderModule module;
    // An empty section is accepted, leaves the defaults and leaves States at 0, while a read with
    // content sets msLoad.
    module.ReadDefinition(QByteArray());
    EXPECT_EQ(module.CreatedInSDKVersion().AsString(), "2.0");
    EXPECT_EQ(module.Version().AsString(), "1.0");
    EXPECT_EQ(module.States(), 0);
    EXPECT_EQ(module.koFunctionDefinitions()->GetRootFunctionCount(), 0);
}

TEST(DefinitionStream, DamagedOrForeignDefinitionsAreRefused)
{
    const QByteArray valid = extenderSection(closeProcedure());
    QByteArray wrongType = valid;
    // Offset 1 + 19 is the value-type byte of the first property, just after its length byte and
    // 19-character name; changing it from 10 to 11 must be refused.
    wrongType[1 + 19] = 11;
    QByteArray unknownClass = closeProcedure();
    // The replacement has the same length, so every count still fits and only the class lookup
    // fails.
    unknownClass.replace("TkoProcedure", "TkoProcedurX");
    // A table record whose one added field is named "a;b"; it is well formed as bytes, but reading
    // refuses it as the setter would.
    const QByteArray badField = TestBytes().i32(1)
        .header().str("T").str("").str("nil").str("nil").str("nil")
        .i32(1).header().i32(0).str("").str("a;b").i32(0).i32(0).i32(0)
        .i32(0)
        .i32(0);
    const struct {
        const char *what;
        QByteArray section;
    } cases[] = {
        {"unknown class name", extenderSection(unknownClass)},
        {"property cut short", valid.left(valid.size() - 3)},
        {"record cut short", extenderSection(closeProcedure().left(40))},
        {"huge count", extenderSection(TestBytes().i32(0x7FFFFFFF))},
        {"negative count", extenderSection(TestBytes().i32(-1))},
        {"format 1.0", TestBytes().property("CreatedInSDKVersion", version(1, 0))},
        {"format 3.0", TestBytes().property("CreatedInSDKVersion", version(3, 0))},
        {"format version not first", TestBytes().property("Version", version(1, 0))},
        {"groups in an extender module",
         TestBytes().raw(valid).property("koGroupDefinitions", TestBytes().i32(0))},
        {"unknown property", TestBytes().raw(valid).property("koSomething", TestBytes().i32(0))},
        {"duplicate property", TestBytes().raw(valid).property("koModuleLinks", TestBytes().i32(0))},
        {"value not binary", wrongType},
        {"bytes left in a property", extenderSection(TestBytes().raw(closeProcedure()).i32(0))},
        {"field name not an identifier", extenderSection(TestBytes().i32(0), badField)},
    };
    for (const auto &c : cases) {
        // A fresh module for each case, because a failed read may leave it partly filled; even
        // after the throw it must be out of msReading.
        TkoExtenderModule module;
        EXPECT_THROW(module.ReadDefinition(c.section), koException) << c.what;
        EXPECT_FALSE(module.HasState(msReading)) << c.what;
    }
}

TEST(DefinitionFile, RefusesWhatTheSettersWouldRefuse)
{
    const struct {
        const char *what;
        QByteArray json;
    } cases[] = {
        {"not JSON", "{"},
        {"unknown key", R"({"module": "TkoX", "kind": "extender", "tabels": []})"},
        {"unknown module kind", R"({"module": "TkoX", "kind": "plugin"})"},
        {"format 1.0", R"({"module": "TkoX", "kind": "extender", "createdInSDKVersion": "1.0"})"},
        {"groups in an extender", R"({"module": "TkoX", "kind": "extender", "groups": []})"},
        {"field type", R"({"module": "TkoX", "kind": "extender", "tables": [{"name": "T", "fields": [{"name": "A", "type": "text"}]}]})"},
        {"field name", R"({"module": "TkoX", "kind": "extender", "tables": [{"name": "T", "fields": [{"name": "A;B"}]}]})"},
        {"duplicate field", R"({"module": "TkoX", "kind": "extender", "tables": [{"name": "T", "fields": [{"name": "A"}, {"name": "A"}]}]})"},
        {"index on a missing field", R"({"module": "TkoX", "kind": "extender", "tables": [{"name": "T", "indexes": [{"name": "I", "fields": ["B"]}]}]})"},
        {"duplicate table", R"({"module": "TkoX", "kind": "extender", "tables": [{"name": "T"}, {"name": "T"}]})"},
        {"rights on a function root", R"({"module": "TkoX", "kind": "extender", "functions": [{"kind": "string", "name": "F", "rights": true}]})"},
        {"child without rights", R"({"module": "TkoX", "kind": "extender", "functions": [{"name": "P", "rights": true, "children": [{"name": "C", "rights": false}]}]})"},
        {"category without rights", R"({"module": "TkoX", "kind": "extender", "functions": [{"name": "P", "category": "X"}]})"},
        {"duplicate function", R"({"module": "TkoX", "kind": "extender", "functions": [{"name": "P", "rights": true, "children": [{"name": "P"}]}]})"},
        {"handler not an identifier", R"({"module": "TkoX", "kind": "extender", "functions": [{"name": "P", "handler": "a b"}]})"},
        {"main link not required", R"({"module": "TkoX", "kind": "standard", "links": [{"kind": "main", "module": "M", "required": false}]})"},
        {"bad version", R"({"module": "TkoX", "kind": "extender", "version": "1"})"},
        {"size beyond Int32", R"({"module": "TkoX", "kind": "extender", "tables": [{"name": "T", "fields": [{"name": "A", "type": "string", "size": 1e20}]}]})"},
        {"fractional size", R"({"module": "TkoX", "kind": "extender", "tables": [{"name": "T", "fields": [{"name": "A", "type": "string", "size": 2.5}]}]})"},
        {"text outside code page 1250", R"({"module": "TkoX", "kind": "extender", "functions": [{"name": "P", "caption": "Další →"}]})"},
    };
    for (const auto &c : cases)
        EXPECT_THROW(TkoDefinitionFile::Load(c.json, c.what), koException) << c.what;
}

namespace {

// Offsets at which a property of the section ends: name length byte, name, value type, Int32 count, content.
QList<qsizetype> propertyEnds(const QByteArray &aSection)
{
    // Walks the properties: 1 length byte, the name, 1 type byte, then a 4-byte little-endian
    // count plus that many content bytes. Example: the first property ends at 1 + 19 + 1 + 4 + 8 =
    // 33.
    QList<qsizetype> ends;
    qsizetype position = 0;
    while (position < aSection.size()) {
        position += 1 + uchar(aSection.at(position)) + 1;
        const auto *count = reinterpret_cast<const uchar *>(aSection.constData() + position);
        position += 4 + (count[0] | count[1] << 8 | count[2] << 16 | count[3] << 24);
        ends.append(position);
    }
    return ends;
}

} // namespace

// A section may leave out its trailing properties, but every cut inside a property of the fixture that holds
// every item kind raises koException (never a crash, a huge allocation or another exception type), and the
// module is left out of its reading state.
TEST(DefinitionStream, EveryCutInsideAPropertyIsRefused)
{
    const QByteArray compiled = TkoDefinitionFile::CompileFile(dataFile("everything.json"));
    const QList<qsizetype> ends = propertyEnds(compiled);
    // A main module stores six properties, five of the extender plus groups, and the last one ends
    // exactly at the end of the data.
    ASSERT_EQ(ends.size(), 6);
    ASSERT_EQ(ends.last(), compiled.size());
    // Every cut length is tried. A cut exactly at the end of a property is a complete, shorter
    // section and must read; any other cut must be refused.
    for (qsizetype length = 1; length < compiled.size(); ++length) {
        TkoMainModule module;
        const bool complete = ends.contains(length);
        try {
            module.ReadDefinition(compiled.left(length));
            EXPECT_TRUE(complete) << "a definition cut after " << length << " of " << compiled.size() << " bytes was read";
        } catch (const koException &) {
            EXPECT_FALSE(complete) << "complete properties up to " << length << " were refused";
        } catch (const std::exception &error) {
            // Any other std::exception is recorded as a failure with its type, and the loop goes
            // on to the next length.
            ADD_FAILURE() << "cut after " << length << " bytes raised " << typeid(error).name() << ": " << error.what();
        }
        EXPECT_FALSE(module.HasState(msReading)) << length;
    }
}

// Damaged bytes anywhere in a stored definition either read as some definition or are refused with
// koException; no other failure may reach the module manager, which counts a koException as a failed load.
TEST(DefinitionStream, DamagedBytesAreReadOrRefusedWithKoException)
{
    const QByteArray compiled = TkoDefinitionFile::CompileFile(dataFile("everything.json"));
    // Each byte is set to three values in turn, and a value the byte already holds is skipped
    // because nothing would change.
    const char replacements[] = {'\x00', '\x7F', '\xFF'};
    for (qsizetype position = 0; position < compiled.size(); ++position) {
        for (const char replacement : replacements) {
            if (compiled.at(position) == replacement)
                continue;
            QByteArray damaged = compiled;
            damaged[position] = replacement;
            TkoMainModule module;
            try {
                // Either outcome passes here, reading some definition or throwing koException;
                // only other exception types are recorded as failures.
                module.ReadDefinition(damaged);
            } catch (const koException &) {
            } catch (const std::exception &error) {
                ADD_FAILURE() << "byte " << position << " set to " << int(uchar(replacement)) << " raised "
                              << typeid(error).name() << ": " << error.what();
            }
            // The reading state must be cleared after every damaged read, whether it succeeded or
            // threw.
            EXPECT_FALSE(module.HasState(msReading)) << position;
        }
    }
}
