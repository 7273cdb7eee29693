/*
 * Resolves handlers by walking from this class through its Parent chain, so the nearest class's
 * entry hides a base class's.
 */
#include "koModuleClass.h"

const TkoHandlerTable::Entry *TkoModuleClass::FindHandler(const QString &aName) const
{
    for (const TkoModuleClass *cls = this; cls; cls = cls->Parent) {
        if (const TkoHandlerTable::Entry *entry = cls->Handlers.Find(aName))
            return entry;
    }
    return nullptr;
}

QString TkoModuleClass::ResourcePath() const
{
    return QStringLiteral(":/koModules/") + ClassName;
}
