/*
 * Builds a plug-in package that exports its own initialize and finalize functions instead of using
 * KOLMAR_MODULE_PACKAGE. Initialize registers two extender classes one after the other, and
 * finalize unregisters them in reverse order. Each class logs its life under its own name.
 */
#include "tstEventLog.h"

#include <koModulePackage.h>

// A package that tries to register two module classes; only the first may be accepted.
class TstTwiceFirst : public TstLoggedModule<TkoExtenderModule>
{
public:
    TstTwiceFirst()
        : TstLoggedModule(QStringLiteral("tstTwiceFirst"))
    {
    }

    static const TkoModuleClass &StaticModuleClass()
    {
        static const TkoModuleClass cls{
            QStringLiteral("TstTwiceFirst"), TkoModuleKind::Extender,
            [] { return std::unique_ptr<TkoCustomModule>(std::make_unique<TstTwiceFirst>()); }, TkoHandlerTable(),
            &TkoExtenderModule::StaticModuleClass()};
        return cls;
    }
};

class TstTwiceSecond : public TstLoggedModule<TkoExtenderModule>
{
public:
    TstTwiceSecond()
        : TstLoggedModule(QStringLiteral("tstTwiceSecond"))
    {
    }

    static const TkoModuleClass &StaticModuleClass()
    {
        static const TkoModuleClass cls{
            QStringLiteral("TstTwiceSecond"), TkoModuleKind::Extender,
            [] { return std::unique_ptr<TkoCustomModule>(std::make_unique<TstTwiceSecond>()); }, TkoHandlerTable(),
            &TkoExtenderModule::StaticModuleClass()};
        return cls;
    }
};

extern "C" Q_DECL_EXPORT bool koModuleInitialize()
{
    // With && the second registration is attempted only if the first returns true; if either
    // fails, initialize returns false.
    return koRegisterModulePackage(TstTwiceFirst::StaticModuleClass()) &&
           koRegisterModulePackage(TstTwiceSecond::StaticModuleClass());
}

extern "C" Q_DECL_EXPORT void koModuleFinalize()
{
    // Unregisters in the reverse of the registration order, so the second class goes first.
    koUnregisterModulePackage(TstTwiceSecond::StaticModuleClass());
    koUnregisterModulePackage(TstTwiceFirst::StaticModuleClass());
}
