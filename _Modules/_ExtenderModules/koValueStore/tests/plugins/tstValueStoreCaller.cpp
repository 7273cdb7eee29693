#include <koValueStoreIntfUnit.h>

#include <koModuleKinds.h>
#include <koModulePackage.h>

// A module package that uses the value store as other modules do: it links the store's package and calls it
// through the interface object with itself as the caller.
class TtstValueStoreCaller : public TkoExtenderModule
{
public:
    TtstValueStoreCaller() { setObjectName(QStringLiteral("tstValueStoreCaller")); }

    static const TkoModuleClass &StaticModuleClass()
    {
        static const TkoModuleClass cls{
            QStringLiteral("TtstValueStoreCaller"), TkoModuleKind::Extender,
            [] { return std::unique_ptr<TkoCustomModule>(std::make_unique<TtstValueStoreCaller>()); },
            TkoHandlerTable()
                .Add(QStringLiteral("RememberExecute"), &TtstValueStoreCaller::RememberExecute)
                .Add(QStringLiteral("RecallExecute"), &TtstValueStoreCaller::RecallExecute),
            &TkoExtenderModule::StaticModuleClass()};
        return cls;
    }

    void RememberExecute(TkoCustomModule *, const TkoArgs &aParams)
    {
        if (aParams.size() == 2)
            koValueStoreIntf->SaveInteger(this, aParams.at(0).asText(), aParams.at(1).asInteger());
    }

    void RecallExecute(TkoCustomModule *, const TkoArgs &aParams, int32_t &aResult)
    {
        if (aParams.size() == 1)
            aResult = koValueStoreIntf->LoadInteger(this, aParams.at(0).asText());
    }
};

KOLMAR_MODULE_PACKAGE(TtstValueStoreCaller::StaticModuleClass())
