/*
 * Keeps an ordered, duplicate-free list of registrable sheet frame classes; registration refuses
 * non-sheet frames, null fields and repeats.
 */
#include "koSheetCollection.h"

TkoSheetCollection::TkoSheetCollection(QObject *aParent)
    : QObject(aParent)
{
}

bool TkoSheetCollection::RegisterSheetFrameClass(const TkoSheetFrameClass &aClass)
{
    if (!aClass.isSheetFrame || !aClass.metaObject || !aClass.create)
        return false;
    for (const TkoSheetFrameClass &sheet : std::as_const(m_sheets)) {
        if (sheet.metaObject == aClass.metaObject)
            return false;
    }
    m_sheets.append(aClass);
    return true;
}

void TkoSheetCollection::UnregisterSheetFrameClass(const QMetaObject *aClass)
{
    // Removes every entry with that meta-object; an unknown class changes nothing.
    m_sheets.removeIf([aClass](const TkoSheetFrameClass &aSheet) { return aSheet.metaObject == aClass; });
}
