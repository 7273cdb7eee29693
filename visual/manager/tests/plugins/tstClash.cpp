/*
 * Builds a plug-in package with one extender module, which logs its life under the name "tstClash"
 * and registers no handlers. KOLMAR_MODULE_PACKAGE exports its module class.
 */
#include "tstEventLog.h"

#include <koModulePackage.h>

// An extender that declares a table of the same name as tstExtender's.
class TstClash : public TstLoggedModule<TkoExtenderModule>
{
public:
    TstClash()
        : TstLoggedModule(QStringLiteral("tstClash"))
    {
    }

    static const TkoModuleClass &StaticModuleClass()
    {
        static const TkoModuleClass cls{
            QStringLiteral("TstClash"), TkoModuleKind::Extender,
            [] { return std::unique_ptr<TkoCustomModule>(std::make_unique<TstClash>()); }, TkoHandlerTable(),
            &TkoExtenderModule::StaticModuleClass()};
        return cls;
    }
};

KOLMAR_MODULE_PACKAGE(TstClash::StaticModuleClass())
