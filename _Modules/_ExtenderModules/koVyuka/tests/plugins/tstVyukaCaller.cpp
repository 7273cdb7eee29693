#include <koVyukaIntfUnit.h>

#include <koDataSet.h>
#include <koModuleKinds.h>
#include <koModulePackage.h>

// A module package that uses the teaching module as the link module does: it links the teaching package and
// calls it through the interface object with itself as the caller.
class TtstVyukaCaller : public TkoExtenderModule
{
public:
    TtstVyukaCaller() { setObjectName(QStringLiteral("tstVyukaCaller")); }

    static const TkoModuleClass &StaticModuleClass()
    {
        static const TkoModuleClass cls{
            QStringLiteral("TtstVyukaCaller"), TkoModuleKind::Extender,
            [] { return std::unique_ptr<TkoCustomModule>(std::make_unique<TtstVyukaCaller>()); },
            TkoHandlerTable()
                .Add(QStringLiteral("DeleteExecute"), &TtstVyukaCaller::DeleteExecute)
                .Add(QStringLiteral("CountUnitsExecute"), &TtstVyukaCaller::CountUnitsExecute),
            &TkoExtenderModule::StaticModuleClass()};
        return cls;
    }

    void DeleteExecute(TkoCustomModule *, const TkoArgs &aParams)
    {
        if (aParams.size() == 2)
            koVyukaIntf->DeleteRecords(this, aParams.at(0).asText(), aParams.at(1).asText());
    }

    void CountUnitsExecute(TkoCustomModule *, const TkoArgs &, int32_t &aResult)
    {
        const std::unique_ptr<DataSet> units = koVyukaIntf->OpensznTemCelky(this);
        aResult = units ? units->RecordCount() : -1;
    }
};

KOLMAR_MODULE_PACKAGE(TtstVyukaCaller::StaticModuleClass())
