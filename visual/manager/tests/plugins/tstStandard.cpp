#include "tstEventLog.h"

#include <koApplicationServices.h>
#include <koModulePackage.h>

// A standard module with a required link to tstMain; the version it asks for comes from its definition, so
// one source serves the module that fits (TstStandard, "tstStandard") and the one that asks for a newer main
// module (TstStandardNewer, "tstStandardNewer"). TST_CLASS names the class; the module name is derived from it.
class TST_CLASS : public TstLoggedModule<TkoStandardModule>
{
public:
    TST_CLASS()
        : TstLoggedModule(ModuleName())
    {
    }

    static QString ModuleName()
    {
        const QString className = QString::fromLatin1(QT_STRINGIFY(TST_CLASS));
        return className.left(1).toLower() + className.mid(1);
    }

    static const TkoModuleClass &StaticModuleClass()
    {
        static const TkoModuleClass cls{
            QString::fromLatin1(QT_STRINGIFY(TST_CLASS)), TkoModuleKind::Standard,
            [] { return std::unique_ptr<TkoCustomModule>(std::make_unique<TST_CLASS>()); },
            TkoHandlerTable().Add(QStringLiteral("HelloExecute"), &TST_CLASS::HelloExecute),
            &TkoStandardModule::StaticModuleClass()};
        return cls;
    }

    // Calls the main module by name, as a module reaches another one.
    void HelloExecute(TkoCustomModule *, const TkoArgs &aParams, QString &aResult)
    {
        aResult = koAppServices->CallStringFunction(this, QStringLiteral("tstMain"), QStringLiteral("Echo"), aParams);
    }
};

KOLMAR_MODULE_PACKAGE(TST_CLASS::StaticModuleClass())
