#pragma once

#include "KolmarBaseExport.h"

#include <QLibrary>
#include <QString>

#include <memory>

struct TkoModuleClass;

// The binary interface of a module package (a shared library in Modules/). It exports two C entry points
// that play unit initialization and finalization:
//
//     extern "C" bool koModuleInitialize();  // registers the module class with koAppServices
//     extern "C" void koModuleFinalize();    // unregisters it
//
// The loader calls the first right after loading and the second before unloading. They are explicit calls
// because a library that stays mapped across an unload does not run its static initializers again.
// A package declares them with one line in one of its sources:
//
//     KOLMAR_MODULE_PACKAGE(TkoProgress::StaticModuleClass())
//
// koModuleInitialize returns false (and logs why) when koAppServices is not set or registration raised.

inline constexpr char koModuleInitializeName[] = "koModuleInitialize";
inline constexpr char koModuleFinalizeName[] = "koModuleFinalize";
using TkoModuleInitializeProc = bool (*)();
using TkoModuleFinalizeProc = void (*)();

// Registers, from this library, the meta types that Qt's item models name in their signals. A type is
// registered by the first library that asks for it, with a description that lives in that library: were a
// module package the first, unloading it would leave the type's description pointing into unmapped memory,
// and the next model connected by signal name would fail or crash. Called before a package is loaded.
KOLMARBASE_EXPORT void koRegisterSharedMetaTypes();

// Register / unregister with koAppServices; used by the macro.
KOLMARBASE_EXPORT bool koRegisterModulePackage(const TkoModuleClass &aModuleClass);
KOLMARBASE_EXPORT void koUnregisterModulePackage(const TkoModuleClass &aModuleClass);

#define KOLMAR_MODULE_PACKAGE(moduleClassExpr)                                                            \
    extern "C" Q_DECL_EXPORT bool koModuleInitialize() { return koRegisterModulePackage(moduleClassExpr); } \
    extern "C" Q_DECL_EXPORT void koModuleFinalize() { koUnregisterModulePackage(moduleClassExpr); }

// A small loader for one package: load, resolve both entry points and initialize; finalize and unload.
// The module manager builds its own life cycle on the same calls; tests use this directly.
class KOLMARBASE_EXPORT TkoModulePackage
{
public:
    explicit TkoModulePackage(const QString &aFileName);
    ~TkoModulePackage(); // unloads when still loaded

    // Raises koException (Czech message) when the library cannot be loaded, lacks an entry point or its
    // initialization fails; the library is unloaded again then.
    void Load();
    void Unload();
    bool IsLoaded() const { return m_finalize != nullptr; }
    const QString &FileName() const { return m_fileName; }

private:
    QString m_fileName;
    std::unique_ptr<QLibrary> m_library;
    TkoModuleFinalizeProc m_finalize = nullptr;
};
