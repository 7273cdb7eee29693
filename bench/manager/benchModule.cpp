#include <koCallArgs.h>
#include <koModuleKinds.h>
#include <koModulePackage.h>

#include <QString>

// One of the twelve packages of the manager benchmarks; BENCH_CLASS names its class, the module name is
// the class name without the leading T.
class BENCH_CLASS : public TkoExtenderModule
{
public:
    BENCH_CLASS() { setObjectName(QString::fromLatin1(QT_STRINGIFY(BENCH_CLASS)).mid(1)); }

    static const TkoModuleClass &StaticModuleClass()
    {
        static const TkoModuleClass cls{
            QString::fromLatin1(QT_STRINGIFY(BENCH_CLASS)), TkoModuleKind::Extender,
            [] { return std::unique_ptr<TkoCustomModule>(std::make_unique<BENCH_CLASS>()); },
            TkoHandlerTable().Add(QStringLiteral("BenchExecute"), &BENCH_CLASS::BenchExecute),
            &TkoExtenderModule::StaticModuleClass()};
        return cls;
    }

    void BenchExecute(TkoCustomModule *, const TkoArgs &aParams) { m_calls += aParams.size(); }

private:
    qsizetype m_calls = 0;
};

KOLMAR_MODULE_PACKAGE(BENCH_CLASS::StaticModuleClass())
