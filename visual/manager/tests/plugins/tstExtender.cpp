/*
 * Builds a plug-in package with one extender module, "tstExtender", which logs its life events.
 * Its handler table maps "MarkExecute" to a method that writes "tstExtender:Mark" to the event
 * log, so a test can see that the manager called it.
 */
#include "tstEventLog.h"

#include <koModulePackage.h>

// An extender module with a declared table.
class TstExtender : public TstLoggedModule<TkoExtenderModule>
{
public:
    TstExtender()
        : TstLoggedModule(QStringLiteral("tstExtender"))
    {
    }

    static const TkoModuleClass &StaticModuleClass()
    {
        static const TkoModuleClass cls{
            QStringLiteral("TstExtender"), TkoModuleKind::Extender,
            [] { return std::unique_ptr<TkoCustomModule>(std::make_unique<TstExtender>()); },
            TkoHandlerTable().Add(QStringLiteral("MarkExecute"), &TstExtender::MarkExecute),
            &TkoExtenderModule::StaticModuleClass()};
        return cls;
    }

    void MarkExecute(TkoCustomModule *, const TkoArgs &) { Log(QStringLiteral("Mark")); }
};

KOLMAR_MODULE_PACKAGE(TstExtender::StaticModuleClass())
