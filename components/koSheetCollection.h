#pragma once

#include "koCompExport.h"
#include "koSheetUtils.h"

#include <QList>
#include <QObject>
#include <QWidget>

#include <functional>
#include <type_traits>

// A frame class that can be registered: its identity, whether it is a sheet frame, and how to make one.
struct KOCOMP_EXPORT TkoSheetFrameClass
{
    const QMetaObject *metaObject = nullptr;
    bool isSheetFrame = false;
    std::function<QWidget *(QWidget *aParent)> create;

    // The class T (a widget; a sheet frame when it implements IkoSheetFrame), made with T(QWidget *aParent).
    template <typename T>
    static TkoSheetFrameClass Of()
    {
        static_assert(std::is_base_of_v<QWidget, T>, "a sheet frame is a widget");
        return {&T::staticMetaObject, std::is_base_of_v<IkoSheetFrame, T>,
                [](QWidget *aParent) -> QWidget * { return new T(aParent); }};
    }
};

// The ordered list of sheet frame classes that modules register for a list form of another module. Page
// controls loaded afterwards add one sheet per class; sheets made earlier are not changed.
class KOCOMP_EXPORT TkoSheetCollection : public QObject
{
    Q_OBJECT

public:
    explicit TkoSheetCollection(QObject *aParent = nullptr);

    // Adds the class at the end when it is a sheet frame and not in the list yet; true when it was added.
    bool RegisterSheetFrameClass(const TkoSheetFrameClass &aClass);
    template <typename T>
    bool RegisterSheetFrameClass() { return RegisterSheetFrameClass(TkoSheetFrameClass::Of<T>()); }
    void UnregisterSheetFrameClass(const QMetaObject *aClass);

    int SheetCount() const { return int(m_sheets.size()); }
    const TkoSheetFrameClass &Sheets(int aIndex) const { return m_sheets.at(aIndex); }

private:
    QList<TkoSheetFrameClass> m_sheets;
};
