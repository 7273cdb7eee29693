/*
 * Builds a plug-in package whose only module's constructor logs "tstThrows:constructing" and then
 * throws koException. A test can use it to check how the manager survives a failing factory. The
 * module does not derive from TstLoggedModule, so it never logs "created" or "destroyed".
 */
#include "tstEventLog.h"

#include <koException.h>
#include <koModulePackage.h>

// A module whose constructor fails.
class TstThrows : public TkoExtenderModule
{
public:
    TstThrows()
    {
        tstLog(QStringLiteral("tstThrows:constructing"));
        throw koException(QStringLiteral("Modul tstThrows nelze vytvořit."));
    }

    static const TkoModuleClass &StaticModuleClass()
    {
        static const TkoModuleClass cls{
            QStringLiteral("TstThrows"), TkoModuleKind::Extender,
            [] { return std::unique_ptr<TkoCustomModule>(std::make_unique<TstThrows>()); }, TkoHandlerTable(),
            &TkoExtenderModule::StaticModuleClass()};
        return cls;
    }
};

KOLMAR_MODULE_PACKAGE(TstThrows::StaticModuleClass())
