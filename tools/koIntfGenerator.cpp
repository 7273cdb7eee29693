/*
 * Turns a loaded module definition into the C++ text of its interface unit. That unit is a wrapper
 * class whose methods call the module by name through koAppServices, plus one global instance.
 * koGenerateIntfUnit checks the module class name and then feeds UnitWriter in a fixed order: four
 * info methods, one opener per table, and one method per root function. UnitWriter rejects
 * duplicate names and keeps each method's declaration and definition together, and the two are
 * emitted in the same order into header and source.
 */
#include "koIntfGenerator.h"

#include <koCustomModule.h>
#include <koException.h>
#include <koFunctions.h>
#include <koParams.h>
#include <koTableDefs.h>

#include <QSet>
#include <QStringList>

namespace {

// Names the definition accepts (Pascal identifiers) that C++ would not take as a method or parameter name.
bool isCppKeyword(const QString &aName)
{
    // The lookup is case-sensitive, so a Pascal name such as "Class" or "Int" passes; only the
    // exact lower-case keyword is refused.
    static const QSet<QString> keywords{
        "alignas", "alignof", "and", "and_eq", "asm", "auto", "bitand", "bitor", "bool", "break", "case", "catch",
        "char", "char8_t", "char16_t", "char32_t", "class", "compl", "concept", "const", "consteval", "constexpr",
        "constinit", "const_cast", "continue", "co_await", "co_return", "co_yield", "decltype", "default", "delete",
        "do", "double", "dynamic_cast", "else", "enum", "explicit", "export", "extern", "false", "float", "for",
        "friend", "goto", "if", "inline", "int", "long", "mutable", "namespace", "new", "noexcept", "not", "not_eq",
        "nullptr", "operator", "or", "or_eq", "private", "protected", "public", "register", "reinterpret_cast",
        "requires", "return", "short", "signed", "sizeof", "static", "static_assert", "static_cast", "struct",
        "switch", "template", "this", "thread_local", "throw", "true", "try", "typedef", "typeid", "typename",
        "union", "unsigned", "using", "virtual", "void", "volatile", "wchar_t", "while", "xor", "xor_eq"};
    return keywords.contains(aName);
}

void checkCppName(const QString &aName, const QString &aWhere)
{
    if (isCppKeyword(aName))
        throw koException(QStringLiteral("%1: název \"%2\" nelze v C++ použít.").arg(aWhere, aName));
}

// CppType is spelled so that the parameter name can follow directly (it ends in a space, "&" or
// "*"), and Packing names the TkoArg factory that wraps that argument in the call.
struct ParamShape
{
    QString CppType; // type of the wrapper's parameter
    QString Packing; // TkoArg factory
};

// Specific type names match case-insensitively after trimming. For example, " Integer " gives
// "int32_t " with TkoArg::integer, and TDateTime is passed as a double packed with
// TkoArg::extended.
ParamShape paramShape(const QString &aType, const QString &aWhere)
{
    const QString type = aType.trimmed();
    const QString lower = type.toLower();
    if (lower == u"string")
        return {QStringLiteral("const QString &"), QStringLiteral("TkoArg::string")};
    if (lower == u"integer")
        return {QStringLiteral("int32_t "), QStringLiteral("TkoArg::integer")};
    if (lower == u"boolean")
        return {QStringLiteral("bool "), QStringLiteral("TkoArg::boolean")};
    if (lower == u"tdatetime")
        return {QStringLiteral("double "), QStringLiteral("TkoArg::extended")};
    if (lower == u"tclass" || lower == u"tformclass")
        return {QStringLiteral("const QMetaObject *"), QStringLiteral("TkoArg::classRef")};
    if (lower == u"tstream")
        return {QStringLiteral("QIODevice *"), QStringLiteral("TkoArg::object")};
    // This fallback runs last, so the specific T types above win. A name such as "TStrings"
    // becomes QObject * with TkoArg::object, while a lower-case first letter or a lone "T" falls
    // through to the throw.
    if (type.size() > 1 && type.at(0) == u'T' && koIsValidIdent(type))
        return {QStringLiteral("QObject *"), QStringLiteral("TkoArg::object")};
    throw koException(QStringLiteral("%1: neznámý typ parametru \"%2\".").arg(aWhere, aType));
}

// CppType is the wrapper's return type and Call is the koAppServices member it invokes; an empty
// None marks a void wrapper.
struct ResultShape
{
    QString CppType;
    QString Call;
    QString None; // what the wrapper returns when there are no application services
};

// Compares the exact class name of the function definition with each known function class. For
// example, a TkoIntegerFunction yields int32_t, CallIntegerFunction and a fallback of 0; any other
// class throws.
ResultShape resultShape(const QString &aClassName, const QString &aWhere)
{
    if (aClassName == TkoProcedure::StaticClassName())
        return {QStringLiteral("void"), QStringLiteral("CallProcedure"), QString()};
    if (aClassName == TkoBooleanFunction::StaticClassName())
        return {QStringLiteral("bool"), QStringLiteral("CallBooleanFunction"), QStringLiteral("false")};
    if (aClassName == TkoIntegerFunction::StaticClassName())
        return {QStringLiteral("int32_t"), QStringLiteral("CallIntegerFunction"), QStringLiteral("0")};
    if (aClassName == TkoStringFunction::StaticClassName())
        return {QStringLiteral("QString"), QStringLiteral("CallStringFunction"), QStringLiteral("QString()")};
    if (aClassName == TkoVariantFunction::StaticClassName())
        return {QStringLiteral("QVariant"), QStringLiteral("CallVariantFunction"), QStringLiteral("QVariant()")};
    if (aClassName == TkoObjectFunction::StaticClassName())
        return {QStringLiteral("QObject *"), QStringLiteral("CallObjectFunction"), QStringLiteral("nullptr")};
    throw koException(QStringLiteral("%1: neznámý druh funkce \"%2\".").arg(aWhere, aClassName));
}

// Both strings come from one Add call. Declaration goes into the class body of the header and
// Definition into the source.
struct Method
{
    QString Declaration; // "bool IsInstalled() const"
    QString Definition;  // the whole definition
};

class UnitWriter
{
public:
    // The class name drops the first two characters of the module name, so "koProgress" gives
    // TkoProgressIntf. m_where prefixes every error message.
    UnitWriter(const QString &aModuleName, const QString &aDefinitionName)
        : m_module(aModuleName)
        , m_className(QStringLiteral("Tko") + aModuleName.mid(2) + QStringLiteral("Intf"))
        , m_where(aDefinitionName)
    {
    }

    const QString &ClassName() const { return m_className; }

    // Info methods, table openers and functions share one set of names, so overloads are never
    // produced. For example, a table "Data" and a function "OpenData" would both yield OpenData,
    // and the second Add throws.
    void Add(const QString &aName, const QString &aResult, const QString &aParams, const QString &aBody)
    {
        if (m_names.contains(aName))
            throw koException(QStringLiteral("%1: rozhraní by mělo dvě metody \"%2\".").arg(m_where, aName));
        m_names.insert(aName);
        // "QObject *Make", "bool Pick"
        const QString result = aResult.endsWith(u'*') ? aResult : aResult + QLatin1Char(' ');
        const QString declaration = QStringLiteral("%1%2(%3) const").arg(result, aName, aParams);
        const QString definition = QStringLiteral("%1%2::%3(%4) const\n{\n%5}\n")
                                       .arg(result, m_className, aName, aParams, aBody);
        m_methods.append({declaration, definition});
    }

    const QList<Method> &Methods() const { return m_methods; }
    // Produces the module-name argument that every generated koAppServices call passes.
    QString Literal() const { return QStringLiteral("QStringLiteral(\"%1\")").arg(m_module); }

private:
    QString m_module;
    QString m_className;
    QString m_where;
    QSet<QString> m_names;
    QList<Method> m_methods;
};

// Generates four methods that query the host about this module; each yields nothing, false or 0
// when koAppServices is null. The two version methods share one body template and differ only in
// which out-parameter they return.
void addInfoMethods(UnitWriter &aWriter)
{
    const QString name = aWriter.Literal();
    aWriter.Add(QStringLiteral("ShowModuleInfo"), QStringLiteral("void"), QString(),
                QStringLiteral("    if (koAppServices)\n        koAppServices->ModuleShowInfo(%1);\n").arg(name));
    aWriter.Add(QStringLiteral("IsInstalled"), QStringLiteral("bool"), QString(),
                QStringLiteral("    return koAppServices && koAppServices->ModuleIsInstalled(%1);\n").arg(name));
    const QString version = QStringLiteral("    int32_t major = 0;\n    int32_t minor = 0;\n"
                                           "    if (koAppServices)\n"
                                           "        koAppServices->ModuleGetVersion(%1, major, minor);\n"
                                           "    return %2;\n");
    aWriter.Add(QStringLiteral("GetVersionMajor"), QStringLiteral("int32_t"), QString(),
                version.arg(name, QStringLiteral("major")));
    aWriter.Add(QStringLiteral("GetVersionMinor"), QStringLiteral("int32_t"), QString(),
                version.arg(name, QStringLiteral("minor")));
}

// Adds one Open<table> method per table definition in index order, and a null table list adds
// none. The generated body returns nullptr without application services.
void addTableOpeners(UnitWriter &aWriter, const TkoTableDefinitions *aTables)
{
    for (int i = 0; aTables && i < aTables->GetDefCount(); ++i) {
        const QString table = aTables->GetDefs(i)->TableName();
        aWriter.Add(QStringLiteral("Open") + table, QStringLiteral("std::unique_ptr<DataSet>"),
                    QStringLiteral("TkoCustomModule *aCaller"),
                    QStringLiteral("    if (!koAppServices)\n        return nullptr;\n"
                                   "    return koAppServices->TableOpen(aCaller, %1, QStringLiteral(\"%2\"));\n")
                        .arg(aWriter.Literal(), table));
    }
}

// The wrapper takes the caller first and then each declared parameter with its C++ type. The call
// passes those parameters as TkoArgs items in declaration order.
void addFunction(UnitWriter &aWriter, const TkoCustomFunction &aFunction, const QString &aWhere)
{
    // The error context "<definition>:<function>" is used by every check below.
    const QString where = aWhere + QLatin1Char(':') + aFunction.Name();
    const ResultShape result = resultShape(aFunction.ClassName(), where);
    checkCppName(aFunction.Name(), where);
    QStringList params{QStringLiteral("TkoCustomModule *aCaller")};
    QStringList items;
    const TkoParams *declared = aFunction.Params();
    for (int i = 0; declared && i < declared->Count(); ++i) {
        const TkoParam *param = declared->Items(i);
        checkCppName(param->Name(), where);
        // The wrapper's first parameter is the caller.
        if (param->Name() == u"aCaller")
            throw koException(QStringLiteral("%1: parametr se nesmí jmenovat \"aCaller\".").arg(where));
        const ParamShape shape = paramShape(param->ParamType(), where);
        params.append(shape.CppType + param->Name());
        items.append(QStringLiteral("%1(%2)").arg(shape.Packing, param->Name()));
    }
    // For example, a TkoBooleanFunction "Pick" with a string parameter "aText" in module
    // koProgress gives "if (!koAppServices) return false;" followed by "return
    // koAppServices->CallBooleanFunction(aCaller, QStringLiteral("koProgress"),
    // QStringLiteral("Pick"), TkoArgs{TkoArg::string(aText)});". A procedure gets a bare "return;"
    // and no "return " before the call.
    const QString none = result.None.isEmpty() ? QStringLiteral("return;") : QStringLiteral("return %1;").arg(result.None);
    const QString call = QStringLiteral("koAppServices->%1(aCaller, %2, QStringLiteral(\"%3\"), TkoArgs{%4})")
                             .arg(result.Call, aWriter.Literal(), aFunction.Name(), items.join(QStringLiteral(", ")));
    const QString body = QStringLiteral("    if (!koAppServices)\n        %1\n    %2%3;\n")
                             .arg(none, result.None.isEmpty() ? QString() : QStringLiteral("return "), call);
    aWriter.Add(aFunction.Name(), result.CppType, params.join(QStringLiteral(", ")), body);
}

} // namespace

// Expects aModuleClass like "TkoProgress": at least four characters, so something follows "Tko".
// Dropping the leading T gives the module name "koProgress".
TkoIntfUnit koGenerateIntfUnit(const TkoCustomModule &aModule, const QString &aModuleClass,
                               const QString &aDefinitionName, const QString &aCustomHeader)
{
    if (aModuleClass.size() < 4 || !aModuleClass.startsWith(QStringLiteral("Tko")))
        throw koException(QStringLiteral("%1: třída modulu \"%2\" se nejmenuje T<název modulu>.")
                              .arg(aDefinitionName, aModuleClass));
    TkoIntfUnit unit;
    unit.ModuleName = aModuleClass.mid(1);
    UnitWriter writer(unit.ModuleName, aDefinitionName);
    addInfoMethods(writer);
    addTableOpeners(writer, aModule.koTableDefinitions());
    const TkoFunctionDefinitions *functions = aModule.koFunctionDefinitions();
    // Only root functions become methods, and a null function list adds none.
    for (int i = 0; functions && i < functions->GetRootFunctionCount(); ++i)
        addFunction(writer, *functions->GetRootFunctions(i), aDefinitionName);

    // For "koProgress" this gives the macro KOPROGRESS_INTF, which exports when
    // KOPROGRESS_BUILDING is defined and imports otherwise, and the global pointer koProgressIntf.
    const QString exportMacro = unit.ModuleName.toUpper() + QStringLiteral("_INTF");
    const QString global = unit.ModuleName + QStringLiteral("Intf");
    const QString notice = QStringLiteral("// Written by koIntfGen from %1 at build time; a change belongs in that "
                                          "definition file.\n").arg(aDefinitionName);
    QString &h = unit.Header;
    h = notice;
    h += QStringLiteral("#pragma once\n\n#include <koCallArgs.h>\n#include <koDataSet.h>\n\n"
                        "#include <QString>\n#include <QVariant>\n#include <QtGlobal>\n\n"
                        "#include <cstdint>\n#include <memory>\n\n"
                        "class QIODevice;\nclass QObject;\nclass TkoCustomModule;\nstruct QMetaObject;\n\n");
    h += QStringLiteral("#if defined(%1_BUILDING)\n#define %2 Q_DECL_EXPORT\n#else\n#define %2 Q_DECL_IMPORT\n#endif\n\n")
             .arg(unit.ModuleName.toUpper(), exportMacro);
    h += QStringLiteral("// Calls of the module \"%1\" by name: one method per declared table and function.\n"
                        "class %2 %3\n{\npublic:\n").arg(unit.ModuleName, exportMacro, writer.ClassName());
    for (const Method &method : writer.Methods())
        h += QStringLiteral("    %1;\n").arg(method.Declaration);
    h += QStringLiteral("};\n\n// Set while the package is loaded.\nextern %1 %2 *%3;\n")
             .arg(exportMacro, writer.ClassName(), global);
    // The custom header comes after the class and its global, so hand-written declarations can
    // refer to both.
    if (!aCustomHeader.isEmpty())
        h += QStringLiteral("\n#include \"%1\"\n").arg(aCustomHeader);

    QString &cpp = unit.Source;
    cpp = notice;
    cpp += QStringLiteral("#include \"%1IntfUnit.h\"\n\n#include <koApplicationServices.h>\n\n"
                          "#include <QIODevice>\n#include <QObject>\n\n").arg(unit.ModuleName);
    cpp += QStringLiteral("// The wrapper has no state: one constant instance serves every load of the package.\n"
                          "static %1 %2Instance;\n%1 *%2 = &%2Instance;\n").arg(writer.ClassName(), global);
    // Definitions follow in the same order as the declarations in the header, each preceded by a
    // blank line.
    for (const Method &method : writer.Methods())
        cpp += QLatin1Char('\n') + method.Definition;
    return unit;
}
