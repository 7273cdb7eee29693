#pragma once

#include "KolmarBaseExport.h"
#include "koHandlerTable.h"

#include <QString>

#include <functional>
#include <memory>

class TkoCustomModule;

enum class TkoModuleKind { Main, Extender, Standard };

// Describes a module class to the framework: what RegisterModuleClass receives. A module package keeps one
// descriptor (usually a function-local static) and hands it over from its entry points.
//
//     const TkoModuleClass &TkoProgress::StaticModuleClass()
//     {
//         static const TkoModuleClass cls{"TkoProgress", TkoModuleKind::Extender,
//             [] { return std::make_unique<TkoProgress>(); },
//             TkoHandlerTable().Add("koProgressCloseExecute", &TkoProgress::koProgressCloseExecute),
//             &TkoExtenderModule::StaticModuleClass()};
//         return cls;
//     }
struct KOLMARBASE_EXPORT TkoModuleClass
{
    QString ClassName;                                        // e.g. "TkoProgress"; names its definition resource
    TkoModuleKind Kind;
    std::function<std::unique_ptr<TkoCustomModule>()> Factory; // constructs only; the definition is read after
    TkoHandlerTable Handlers;                                 // this class's own published handlers
    const TkoModuleClass *Parent = nullptr;                   // base class; its handlers are inherited

    // The handler of that name in this class or a base class (the nearest class wins), or none.
    const TkoHandlerTable::Entry *FindHandler(const QString &aName) const;
    // The Qt resource path of the compiled definition: ":/koModules/<ClassName>".
    QString ResourcePath() const;
};
