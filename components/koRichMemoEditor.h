#pragma once

#include "koCompExport.h"

#include <QByteArray>
#include <QDialog>
#include <QObject>
#include <QString>

#include <type_traits>

// The full rich-text editor window that a module registers for every rich memo of the process. The memo
// hands it its text as RTF (not compressed), the caret position and the font of its current attributes,
// shows it modally and, when the window is closed with OK, takes all of them back.
class KOCOMP_EXPORT IkoRichMemoEditor
{
public:
    virtual ~IkoRichMemoEditor() = default;

    virtual int GetCPPosition() const = 0;
    virtual void SetCPPosition(int aPosition) = 0;
    virtual QByteArray GetAsString() const = 0;
    virtual QString GetDefaultFontName() const = 0;
    virtual int GetDefaultFontSize() const = 0;
    virtual void SetAsString(const QByteArray &aRtf) = 0;
    virtual void SetDefaultFontName(const QString &aFontName) = 0;
    virtual void SetDefaultFontSize(int aFontSize) = 0;
};

#define IkoRichMemoEditor_iid "{1C84A955-D8C5-4D16-ACF3-C835F7C1C5AF}"
Q_DECLARE_INTERFACE(IkoRichMemoEditor, IkoRichMemoEditor_iid)

// Makes a new editor window with no owner; the caller owns it.
using TkoRichMemoEditorFactory = QDialog *(*)();

// The one editor window class of the process (none at start). A module registers its window when its plug-in
// is loaded and unregisters it before the plug-in is unloaded, because the factory lives in the plug-in's code.
// Registering replaces an earlier class. Refused (false) without a class or a factory.
KOCOMP_EXPORT bool RegisterRichMemoEditor(const QMetaObject *aFormClass, TkoRichMemoEditorFactory aFactory);
// Clears the registration when aFormClass is the registered one.
KOCOMP_EXPORT void UnregisterRichMemoEditor(const QMetaObject *aFormClass);
// The registered class, or null.
KOCOMP_EXPORT const QMetaObject *GetRichMemoEditorClass();
// Makes an editor window of the registered class; null when none is registered. The caller owns it.
KOCOMP_EXPORT QDialog *CreateRichMemoEditor();

// Registers a window class that is a dialog and implements IkoRichMemoEditor, made with no parent; any other
// class is refused (false) and leaves the registration as it was.
template <class TForm>
bool RegisterRichMemoEditor()
{
    if constexpr (std::is_base_of_v<QDialog, TForm> && std::is_base_of_v<IkoRichMemoEditor, TForm>)
        return RegisterRichMemoEditor(&TForm::staticMetaObject, []() -> QDialog * { return new TForm(nullptr); });
    else
        return false;
}

template <class TForm>
void UnregisterRichMemoEditor()
{
    UnregisterRichMemoEditor(&TForm::staticMetaObject);
}
