// The interface units written from module definitions: shape, order and argument packing.
#include <koIntfGenerator.h>

#include <koCustomModule.h>
#include <koDefinitionFile.h>
#include <koException.h>
#include <koFunctions.h>
#include <koTableDefs.h>

#include <gtest/gtest.h>

#include <QRegularExpression>

namespace {

// One extender module with two tables and seven functions, one of each return kind from procedure
// to object, whose parameters cover string, integer, boolean, TBitmap, TDateTime, TStream and
// TFormClass; the tests below expect the wrappers in exactly this order.
const char *const kDefinition = R"({
    "module": "TkoUkazka",
    "kind": "extender",
    "tables": [
        {"name": "ukzSznPrvni", "fields": [{"name": "Nazev", "type": "string", "size": 20}]},
        {"name": "ukzSznDruha", "fields": [{"name": "Data", "type": "binary"}]}
    ],
    "functions": [
        {"kind": "procedure", "name": "Close", "handler": "h1"},
        {"kind": "procedure", "name": "New", "handler": "h2",
         "params": [{"name": "aCaption", "type": "string"}, {"name": "aMaxValue", "type": "integer"}]},
        {"kind": "boolean", "name": "Pick", "handler": "h3", "params": [{"name": "aBitmap", "type": "TBitmap"}]},
        {"kind": "integer", "name": "Count", "handler": "h4", "params": [{"name": "aDone", "type": "boolean"}]},
        {"kind": "string", "name": "DateEdit", "handler": "h5",
         "params": [{"name": "aCaption", "type": "string"}, {"name": "aDate", "type": "TDateTime"}]},
        {"kind": "variant", "name": "Load", "handler": "h6", "params": [{"name": "aValue", "type": "TStream"}]},
        {"kind": "object", "name": "Make", "handler": "h7", "params": [{"name": "aFormClass", "type": "TFormClass"}]}
    ]
})";

// Loads the definition under a fixed file name, which the generated header repeats on its first
// line, and hands the module class that Load fills in to the generator; any koException from
// either step reaches the caller, which the refusal test relies on.
TkoIntfUnit generate(const QByteArray &aJson)
{
    QString moduleClass;
    const auto module = TkoDefinitionFile::Load(aJson, QStringLiteral("ukazka.kodef.json"), &moduleClass);
    return koGenerateIntfUnit(*module, moduleClass, QStringLiteral("ukazka.kodef.json"), QString());
}

// The method declarations of the class, in order.
QStringList declarations(const QString &aHeader)
{
    QStringList lines;
    // The text from "public:" to the next "};" is taken as the class body, so the header is
    // expected to hold a single class with one declaration per line; only lines indented by four
    // spaces count, and blank lines or access labels are dropped.
    const int start = aHeader.indexOf(QStringLiteral("public:\n"));
    const int end = aHeader.indexOf(QStringLiteral("};"), start);
    for (const QString &line : aHeader.mid(start, end - start).split(QLatin1Char('\n'))) {
        if (line.startsWith(QStringLiteral("    ")))
            lines.append(line.trimmed());
    }
    return lines;
}

// The call each wrapper makes, by method name.
QString callOf(const QString &aSource, const QString &aMethod)
{
    // Finds "::Method(" and lazily skips to a line that is only "{", capturing the body up to the
    // first line that is only "}"; DotMatchesEverything lets the pattern cross line ends, and the
    // lazy parts keep it from running into the next function.
    const QRegularExpression body(QStringLiteral("::%1\\(.*?\\n\\{\\n(.*?)\\n\\}").arg(aMethod),
                                  QRegularExpression::DotMatchesEverythingOption);
    const QString text = body.match(aSource).captured(1);
    const QRegularExpression call(QStringLiteral("koAppServices->(\\w+\\(.*\\));"));
    // Only the body's last line is searched, and the greedy group runs to the last ");" on it;
    // when that line is not a koAppServices call, as for GetVersionMinor, the result is an empty
    // string.
    return call.match(text.split(QLatin1Char('\n')).last()).captured(1);
}

} // namespace

// The module name drops the leading "T" of "TkoUkazka", the export macro is that name upper-cased
// plus "_INTF", and the type mapping shows TBitmap as QObject *, TDateTime as double, TStream as
// QIODevice * and TFormClass as const QMetaObject *; every method is const and all but the four
// information methods take the caller first.
TEST(IntfGenerator, ClassHasInfoMethodsThenTablesThenFunctionsInDeclarationOrder)
{
    const TkoIntfUnit unit = generate(kDefinition);
    EXPECT_EQ(unit.ModuleName, QStringLiteral("koUkazka"));
    EXPECT_EQ(declarations(unit.Header),
              (QStringList{
                  "void ShowModuleInfo() const;",
                  "bool IsInstalled() const;",
                  "int32_t GetVersionMajor() const;",
                  "int32_t GetVersionMinor() const;",
                  "std::unique_ptr<DataSet> OpenukzSznPrvni(TkoCustomModule *aCaller) const;",
                  "std::unique_ptr<DataSet> OpenukzSznDruha(TkoCustomModule *aCaller) const;",
                  "void Close(TkoCustomModule *aCaller) const;",
                  "void New(TkoCustomModule *aCaller, const QString &aCaption, int32_t aMaxValue) const;",
                  "bool Pick(TkoCustomModule *aCaller, QObject *aBitmap) const;",
                  "int32_t Count(TkoCustomModule *aCaller, bool aDone) const;",
                  "QString DateEdit(TkoCustomModule *aCaller, const QString &aCaption, double aDate) const;",
                  "QVariant Load(TkoCustomModule *aCaller, QIODevice *aValue) const;",
                  "QObject *Make(TkoCustomModule *aCaller, const QMetaObject *aFormClass) const;",
              }));
    EXPECT_TRUE(unit.Header.contains(QStringLiteral("class KOUKAZKA_INTF TkoUkazkaIntf\n")));
    EXPECT_TRUE(unit.Header.contains(QStringLiteral("extern KOUKAZKA_INTF TkoUkazkaIntf *koUkazkaIntf;")));
    EXPECT_TRUE(unit.Header.startsWith(QStringLiteral("// Written by koIntfGen from ukazka.kodef.json")));
}

TEST(IntfGenerator, EveryParameterIsPackedAsOneTaggedItemInOrder)
{
    const TkoIntfUnit unit = generate(kDefinition);
    // The module name as it appears, quoted in a QStringLiteral, inside every generated call.
    const QString m = QStringLiteral("QStringLiteral(\"koUkazka\")");
    const struct
    {
        const char *Method;
        QString Call;
    } cases[] = {
        // A function without parameters sends an empty list, not a list with one empty item.
        {"Close", QStringLiteral("CallProcedure(aCaller, %1, QStringLiteral(\"Close\"), TkoArgs{})").arg(m)},
        {"New", QStringLiteral("CallProcedure(aCaller, %1, QStringLiteral(\"New\"), "
                               "TkoArgs{TkoArg::string(aCaption), TkoArg::integer(aMaxValue)})").arg(m)},
        {"Pick", QStringLiteral("CallBooleanFunction(aCaller, %1, QStringLiteral(\"Pick\"), "
                                "TkoArgs{TkoArg::object(aBitmap)})").arg(m)},
        {"Count", QStringLiteral("CallIntegerFunction(aCaller, %1, QStringLiteral(\"Count\"), "
                                 "TkoArgs{TkoArg::boolean(aDone)})").arg(m)},
        {"DateEdit", QStringLiteral("CallStringFunction(aCaller, %1, QStringLiteral(\"DateEdit\"), "
                                    "TkoArgs{TkoArg::string(aCaption), TkoArg::extended(aDate)})").arg(m)},
        {"Load", QStringLiteral("CallVariantFunction(aCaller, %1, QStringLiteral(\"Load\"), "
                                "TkoArgs{TkoArg::object(aValue)})").arg(m)},
        {"Make", QStringLiteral("CallObjectFunction(aCaller, %1, QStringLiteral(\"Make\"), "
                                "TkoArgs{TkoArg::classRef(aFormClass)})").arg(m)},
        {"OpenukzSznDruha", QStringLiteral("TableOpen(aCaller, %1, QStringLiteral(\"ukzSznDruha\"))").arg(m)},
        {"IsInstalled", QStringLiteral("ModuleIsInstalled(%1)").arg(m)},
        {"GetVersionMinor", QString()}, // returns the variable, the call is on the line before
    };
    // Streaming the method name labels whichever case fails, so one mismatch does not hide the
    // others.
    for (const auto &c : cases)
        EXPECT_EQ(callOf(unit.Source, QString::fromLatin1(c.Method)), c.Call) << c.Method;
    // Both version getters share this call with two local out variables, which is why
    // GetVersionMinor's last body line returns a variable instead of calling.
    EXPECT_TRUE(unit.Source.contains(QStringLiteral("koAppServices->ModuleGetVersion(%1, major, minor);").arg(m)));
}

// Each definition must be refused with a koException whose message contains the given reason text;
// a conflicting name is one equal to a generated method, for example the table "Tab" yields the
// opener "OpenTab".
TEST(IntfGenerator, DefinitionsThatCannotMakeAnInterfaceAreRefusedWithAReason)
{
    const struct
    {
        const char *Title;
        const char *Json;
        const char *Reason;
    } cases[] = {
        {"unknown parameter type",
         R"({"module": "TkoX", "kind": "extender", "functions": [{"kind": "procedure", "name": "P",
             "params": [{"name": "a", "type": "currency"}]}]})",
         "neznámý typ parametru \"currency\""},
        {"function named like an information method",
         R"({"module": "TkoX", "kind": "extender", "functions": [{"kind": "boolean", "name": "IsInstalled"}]})",
         "dvě metody \"IsInstalled\""},
        {"function named like a table opener",
         R"({"module": "TkoX", "kind": "extender", "tables": [{"name": "Tab", "fields": []}],
             "functions": [{"kind": "procedure", "name": "OpenTab"}]})",
         "dvě metody \"OpenTab\""},
        {"function named with a C++ keyword",
         R"({"module": "TkoX", "kind": "extender", "functions": [{"kind": "procedure", "name": "delete"}]})",
         "název \"delete\" nelze v C++ použít"},
        {"parameter named with a C++ keyword",
         R"({"module": "TkoX", "kind": "extender", "functions": [{"kind": "procedure", "name": "P",
             "params": [{"name": "new", "type": "integer"}]}]})",
         "název \"new\" nelze v C++ použít"},
        {"parameter named like the caller",
         R"({"module": "TkoX", "kind": "extender", "functions": [{"kind": "procedure", "name": "P",
             "params": [{"name": "aCaller", "type": "integer"}]}]})",
         "nesmí jmenovat \"aCaller\""},
        {"module class not named after the module",
         R"({"module": "Modul", "kind": "extender"})", "se nejmenuje T<název modulu>"},
    };
    // An accepted definition is a failure of that case only; an exception of another type would
    // escape the loop and fail the whole test.
    for (const auto &c : cases) {
        try {
            generate(QByteArray(c.Json));
            ADD_FAILURE() << c.Title << ": accepted";
        } catch (const koException &error) {
            EXPECT_TRUE(QString::fromUtf8(error.what()).contains(QString::fromUtf8(c.Reason)))
                << c.Title << ": " << error.what();
        }
    }
}

// Checks every definition file listed in KOLMAR_SERVICE_DEFINITIONS: the declared names must be
// the four information methods, then one opener per table, then the root functions, all in the
// definition's own order.
TEST(IntfGenerator, ServiceModuleInterfacesFollowTheirDefinitions)
{
    for (const char *file : {KOLMAR_SERVICE_DEFINITIONS}) {
        QString moduleClass;
        const auto module = TkoDefinitionFile::LoadFile(QString::fromUtf8(file), &moduleClass);
        const TkoIntfUnit unit = koGenerateIntfUnit(*module, moduleClass, QStringLiteral("x"), QString());
        QStringList expected{"ShowModuleInfo", "IsInstalled", "GetVersionMajor", "GetVersionMinor"};
        const TkoTableDefinitions *tables = module->koTableDefinitions();
        // A module without tables or functions returns null for that list, which the loop
        // condition turns into no entries.
        for (int i = 0; tables && i < tables->GetDefCount(); ++i)
            expected.append(QStringLiteral("Open") + tables->GetDefs(i)->TableName());
        const TkoFunctionDefinitions *functions = module->koFunctionDefinitions();
        for (int i = 0; functions && i < functions->GetRootFunctionCount(); ++i)
            expected.append(functions->GetRootFunctions(i)->Name());
        QStringList names;
        for (const QString &declaration : declarations(unit.Header))
            names.append(declaration.section(QLatin1Char('('), 0, 0).section(QLatin1Char(' '), -1));
        EXPECT_EQ(names, expected) << file;
    }
}
