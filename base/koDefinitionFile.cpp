/*
 * Builds a module from a JSON definition instead of the binary resource. It parses the text, picks
 * the module kind from "kind", checks the format version, and reads tables with hooks, functions,
 * links and, for a main module, groups, all with msReading set. The module is then marked as
 * loaded. CompileFile turns such a file into the binary property section through WriteDefinition.
 */
#include "koDefinitionFile.h"

#include "koDefinitionJson.h"
#include "koException.h"
#include "koFunctions.h"
#include "koGroups.h"
#include "koLinks.h"
#include "koModuleKinds.h"
#include "koResStrBase.h"
#include "koTableDefs.h"

#include <QFile>
#include <QJsonDocument>

namespace {

// Only the three kind names are accepted; any other value ends in BadValue with that value.
std::unique_ptr<TkoCustomModule> createKind(TkoJsonObject &aRoot)
{
    const QString kind = aRoot.String(QStringLiteral("kind"));
    if (kind == QLatin1String("main"))
        return std::make_unique<TkoMainModule>();
    if (kind == QLatin1String("extender"))
        return std::make_unique<TkoExtenderModule>();
    if (kind == QLatin1String("standard"))
        return std::make_unique<TkoStandardModule>();
    aRoot.BadValue(QStringLiteral("kind"), kind);
}

} // namespace

std::unique_ptr<TkoCustomModule> TkoDefinitionFile::Load(const QByteArray &aJson, const QString &aFileName,
                                                         QString *aModuleClass)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(aJson, &error);
    // A syntax error and a root that is not an object both raise with the file name and the
    // parser's message.
    if (error.error != QJsonParseError::NoError || !document.isObject())
        throw koException(QString::fromUtf8(_STR_DefFileSyntax).arg(aFileName, error.errorString()));

    TkoJsonObject root(document.object(), aFileName);
    // The module identifier defaults to empty and reaches the caller only after every section has
    // been read.
    const QString moduleClass = root.Ident(QStringLiteral("module"), QString());
    std::unique_ptr<TkoCustomModule> module = createKind(root);
    // A missing format version defaults to koSDKVersion and so passes the check.
    const TkoVersion format = root.Version(QStringLiteral("createdInSDKVersion"), koSDKVersion);
    if (!format.IsSameAs(koSDKVersion))
        throw koException(QString::fromUtf8(_STR_UnsupportedFormat).arg(format.AsString(), koSDKVersion.AsString()));
    module->SetStoredCreatedInSDKVersion(format);
    module->SetStoredVersion(root.Version(QStringLiteral("version"), TkoVersion(1, 0)));
    {
        TkoReadingGuard reading(*module);
        module->koTableDefinitions()->ReadJson(root.Array(QStringLiteral("tables")), root.Array(QStringLiteral("hooks")));
        module->koFunctionDefinitions()->ReadJson(root.Array(QStringLiteral("functions")));
        module->koModuleLinks()->ReadJson(root.Array(QStringLiteral("links")));
        if (auto *mainModule = qobject_cast<TkoMainModule *>(module.get()))
            mainModule->koGroupDefinitions()->ReadJson(root.Array(QStringLiteral("groups")));
    }
    // Unlike the binary path, a JSON load always gets msLoad, and never msReadOnly.
    module->AddState(msLoad);
    root.Finish();
    if (aModuleClass)
        *aModuleClass = moduleClass;
    return module;
}

std::unique_ptr<TkoCustomModule> TkoDefinitionFile::LoadFile(const QString &aFileName, QString *aModuleClass)
{
    QFile file(aFileName);
    if (!file.open(QIODevice::ReadOnly))
        throw koException(QString::fromUtf8(_STR_DefFileOpen).arg(aFileName));
    return Load(file.readAll(), aFileName, aModuleClass);
}

QByteArray TkoDefinitionFile::CompileFile(const QString &aFileName, QString *aModuleClass)
{
    // The temporary module has no msReadOnly, so the written format version is koSDKVersion; the
    // module is destroyed once its bytes are returned.
    return LoadFile(aFileName, aModuleClass)->WriteDefinition();
}
