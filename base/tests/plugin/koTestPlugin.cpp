/*
 * Builds a small extender module package for the loader tests. One function-local static module
 * class gives the type name, the extender kind, a factory and a table of three named handlers, and
 * the package macro exports that class. Each handler leaves a mark a test can check: a property
 * set on an object, a doubled integer, or a refused table creation.
 */
#include <koModuleKinds.h>
#include <koModulePackage.h>
#include <koTableDefs.h>

// A throw-away module package for the loader tests.
class TkoTestPlugin : public TkoExtenderModule
{
    Q_OBJECT

public:
    TkoTestPlugin() { setObjectName(QStringLiteral("koTestPlugin")); }

    static const TkoModuleClass &StaticModuleClass()
    {
        // Built once on the first call and kept until program end, so the reference given to the
        // package macro stays valid; the last argument links this class to the extender base
        // class.
        static const TkoModuleClass cls{
            QStringLiteral("TkoTestPlugin"), TkoModuleKind::Extender,
            [] { return std::unique_ptr<TkoCustomModule>(std::make_unique<TkoTestPlugin>()); },
            TkoHandlerTable()
                .Add(QStringLiteral("MarkExecute"), &TkoTestPlugin::MarkExecute)
                .Add(QStringLiteral("DoubleExecute"), &TkoTestPlugin::DoubleExecute)
                .Add(QStringLiteral("PokusBeforeCreate"), &TkoTestPlugin::PokusBeforeCreate),
            &TkoExtenderModule::StaticModuleClass()};
        return cls;
    }

    void MarkExecute(TkoCustomModule *, const TkoArgs &aParams)
    {
        // Does nothing unless the first argument is a non-null object.
        if (!aParams.isEmpty() && aParams.at(0).kind() == TkoArgKind::Object && aParams.at(0).asObject())
            aParams.at(0).asObject()->setProperty("markedBy", objectName());
    }

    void DoubleExecute(TkoCustomModule *, const TkoArgs &aParams, int32_t &aResult)
    {
        // A missing or non-integer first argument leaves aResult unchanged; an argument of 7 gives
        // 14.
        if (!aParams.isEmpty() && aParams.at(0).kind() == TkoArgKind::Integer)
            aResult = aParams.at(0).asInteger() * 2;
    }

    // Refuses the creation for every table definition.
    void PokusBeforeCreate(TkoTableDef *, bool &aAllow) { aAllow = false; }
};

KOLMAR_MODULE_PACKAGE(TkoTestPlugin::StaticModuleClass())

#include "koTestPlugin.moc"
