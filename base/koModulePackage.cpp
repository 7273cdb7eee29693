/*
 * Joins module packages to the application. The free functions register and unregister a module
 * class with the application services and turn their exceptions into warnings. TkoModulePackage
 * loads a shared library, resolves its initialize and finalize entry points and calls initialize.
 * It keeps the library and finalize only when all of those steps succeed. Unload, which the
 * destructor also calls, runs finalize before unloading the library.
 */
#include "koModulePackage.h"

#include "koApplicationServices.h"
#include "koException.h"
#include "koModuleClass.h"
#include "koResStrBase.h"

#include <QAbstractItemModel>
#include <QList>
#include <QPersistentModelIndex>
#include <QtGlobal>

bool koRegisterModulePackage(const TkoModuleClass &aModuleClass)
{
    // Without application services the class is only reported, and false is returned.
    if (!koAppServices) {
        qWarning("%s (%s)", _STR_NoAppServices, qPrintable(aModuleClass.ClassName));
        return false;
    }
    // An error from registration is logged and returned as false, so it never reaches the
    // package's entry point.
    try {
        koAppServices->RegisterModuleClass(aModuleClass);
        return true;
    } catch (const std::exception &error) {
        qWarning("%s: %s", qPrintable(aModuleClass.ClassName), error.what());
        return false;
    }
}

void koUnregisterModulePackage(const TkoModuleClass &aModuleClass)
{
    if (!koAppServices)
        return;
    try {
        koAppServices->UnregisterModuleClass(aModuleClass);
    } catch (const std::exception &error) {
        qWarning("%s: %s", qPrintable(aModuleClass.ClassName), error.what());
    }
}

void koRegisterSharedMetaTypes()
{
    // These types are registered before any package code runs.
    qRegisterMetaType<QList<QPersistentModelIndex>>();
    qRegisterMetaType<QAbstractItemModel::LayoutChangeHint>();
}

TkoModulePackage::TkoModulePackage(const QString &aFileName)
    : m_fileName(aFileName)
{
}

TkoModulePackage::~TkoModulePackage()
{
    // Destroying a loaded package runs its finalize and unloads it.
    Unload();
}

void TkoModulePackage::Load()
{
    if (IsLoaded())
        return;
    koRegisterSharedMetaTypes();
    auto library = std::make_unique<QLibrary>(m_fileName);
    // The koException message carries both the file name and Qt's error text.
    if (!library->load())
        throw koException(QString::fromUtf8(_STR_PackageLoad).arg(m_fileName, library->errorString()));
    auto initialize = reinterpret_cast<TkoModuleInitializeProc>(library->resolve(koModuleInitializeName));
    auto finalize = reinterpret_cast<TkoModuleFinalizeProc>(library->resolve(koModuleFinalizeName));
    // Both entry points must exist, and the library is unloaded before throwing so nothing stays
    // half loaded.
    if (!initialize || !finalize) {
        library->unload();
        throw koException(QString::fromUtf8(_STR_PackageEntryPoints).arg(m_fileName));
    }
    if (!initialize()) {
        library->unload();
        throw koException(QString::fromUtf8(_STR_PackageInitialize).arg(m_fileName));
    }
    // The members are set only after every step has succeeded, so a failed Load leaves the package
    // as it was.
    m_library = std::move(library);
    m_finalize = finalize;
}

void TkoModulePackage::Unload()
{
    if (!IsLoaded())
        return;
    // Finalize runs while the library is still mapped, before unload removes its code.
    m_finalize();
    m_finalize = nullptr;
    m_library->unload();
    m_library.reset();
}
