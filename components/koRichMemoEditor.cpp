/*
 * Holds the process's one editor window registration in a function-local static and hands it out:
 * the registered class's meta-object, or a new window made by its factory.
 */
#include "koRichMemoEditor.h"

namespace {

struct Registration
{
    const QMetaObject *formClass = nullptr;
    TkoRichMemoEditorFactory factory = nullptr;
};

Registration &registration()
{
    static Registration current;
    return current;
}

} // namespace

bool RegisterRichMemoEditor(const QMetaObject *aFormClass, TkoRichMemoEditorFactory aFactory)
{
    if (!aFormClass || !aFactory)
        return false;
    registration() = {aFormClass, aFactory};
    return true;
}

void UnregisterRichMemoEditor(const QMetaObject *aFormClass)
{
    // Only the registered class can clear it, so unregistering a class already replaced leaves the
    // newer registration in place.
    if (aFormClass && registration().formClass == aFormClass)
        registration() = {};
}

const QMetaObject *GetRichMemoEditorClass()
{
    return registration().formClass;
}

QDialog *CreateRichMemoEditor()
{
    return registration().factory ? registration().factory() : nullptr;
}
