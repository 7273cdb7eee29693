/*
 * Implements the text and media extender module. The constructor publishes the object through the
 * global koTextAndMedia and registers the rich-text editor factory, and the destructor undoes
 * both. The class record maps the handler names other modules call to member functions. Each edit
 * handler reads its arguments by position, puts a default in the result, runs a modal form owned
 * by a unique_ptr and overwrites the result only when the form is accepted. koIsPlainEscape is the
 * shared Esc test of the editor windows.
 */
#include "koTextAndMediaUnit.h"

#include "frmTextAndMediaImages.h"
#include "frmTextAndMediaRichEditor.h"
#include "frmTextAndMediaValueEdit.h"
#include "koTextAndMediaIntfUnit.h"
#include "koTextAndMediaResUnit.h"

#include <koApplicationServices.h>
#include <koDateEdit.h>
#include <koFormHeader.h>
#include <koModulePackage.h>
#include <koOpenArrayUtils.h>
#include <koProgressIntfUnit.h>
#include <koThumbnailCache.h>
#include <koRichMemoEditor.h>
#include <koSpinEdit.h>
#include <koTextEdit.h>

#include <QKeyEvent>
#include <QLocale>

#include <koException.h>

#include <memory>

// Set by the constructor; the destructor clears it only while it still points at that instance.
TkoTextAndMedia *koTextAndMedia = nullptr;

TkoTextAndMedia::TkoTextAndMedia()
    : m_thumbnails(std::make_unique<ThumbnailCache>())
{
    setObjectName(QStringLiteral("koTextAndMedia"));
    SetModuleCaption(QString::fromUtf8(_STR_TAM_ModuleCaption));
    SetModuleDescription(QString::fromUtf8(_STR_TAM_ModuleDescription));
    koTextAndMedia = this;
    // After this, the rich memo editor factory builds TfrmTextAndMediaRichEditor, which is what
    // the library test gets from CreateRichMemoEditor.
    RegisterRichMemoEditor<TfrmTextAndMediaRichEditor>();
}

TkoTextAndMedia::~TkoTextAndMedia()
{
    // The editor's factory lives in this package's code, which may be unloaded after the module goes.
    UnregisterRichMemoEditor<TfrmTextAndMediaRichEditor>();
    // Forms of this package ask for the module through the global; it must not point at a freed module.
    if (koTextAndMedia == this)
        koTextAndMedia = nullptr;
}

const TkoModuleClass &TkoTextAndMedia::StaticModuleClass()
{
    // A function-local static, built once on first use. The lambda makes a fresh module for the
    // loader, each Add binds a name callers use to a member handler, and the last argument links
    // the extender's class record as the parent.
    static const TkoModuleClass cls{
        QStringLiteral("TkoTextAndMedia"), TkoModuleKind::Extender,
        [] { return std::unique_ptr<TkoCustomModule>(std::make_unique<TkoTextAndMedia>()); },
        TkoHandlerTable()
            .Add(QStringLiteral("koTextAndMediaShowImageLibraryExecute"),
                 &TkoTextAndMedia::koTextAndMediaShowImageLibraryExecute)
            .Add(QStringLiteral("koTextAndMediaEditTextExecute"), &TkoTextAndMedia::koTextAndMediaEditTextExecute)
            .Add(QStringLiteral("koTextAndMediaDateEditExecute"), &TkoTextAndMedia::koTextAndMediaDateEditExecute)
            .Add(QStringLiteral("koTextAndMediaIntegerEditExecute"),
                 &TkoTextAndMedia::koTextAndMediaIntegerEditExecute)
            .Add(QStringLiteral("koTextAndMediaLoadBitmapFromAlbumExecute"),
                 &TkoTextAndMedia::koTextAndMediaLoadBitmapFromAlbumExecute),
        &TkoExtenderModule::StaticModuleClass()};
    return cls;
}

namespace {

QString shortDate(const QDate &aDate)
{
    // An invalid date (koDayNumberToDate gives one for a non-finite or out-of-range day number)
    // becomes an empty string instead of being passed to the locale.
    return aDate.isValid() ? QLocale().toString(aDate, QLocale::ShortFormat) : QString();
}

} // namespace

void TkoTextAndMedia::koTextAndMediaShowImageLibraryExecute(TkoCustomModule *, const TkoArgs &)
{
    // Kept true only while ShowForm runs. The catch clears it before rethrowing, so a failing open
    // never leaves the flag set.
    LibraryProgressOpen = true;
    try {
        ShowForm(this, &TfrmTextAndMediaImages::staticMetaObject, QString::fromUtf8(_STR_WAIT_NacteniKnihovnyObrazku), 3);
    } catch (...) {
        LibraryProgressOpen = false;
        throw;
    }
    LibraryProgressOpen = false;
}

void TkoTextAndMedia::koTextAndMediaEditTextExecute(TkoCustomModule *, const TkoArgs &aParams, QString &aResult)
{
    // Cleared first, so a wrong argument list gives an empty text.
    aResult.clear();
    QString caption;
    QString text;
    // Only a text item is a text here: an integer given as the text shows nothing.
    if (!ExtractString(aParams, 0, caption) || !ExtractString(aParams, 1, text))
        return;
    // The given text is the answer unless the form is accepted, so a cancel returns it unchanged.
    aResult = text;
    const auto form = std::make_unique<TfrmTextAndMediaTextEdit>();
    form->dtText()->setText(text);
    form->Header()->SetHeaderCaption(caption);
    if (form->exec() == QDialog::Accepted)
        aResult = form->dtText()->text();
}

void TkoTextAndMedia::koTextAndMediaDateEditExecute(TkoCustomModule *, const TkoArgs &aParams, QString &aResult)
{
    aResult.clear();
    QString caption;
    double dayNumber = 0.0;
    if (!ExtractString(aParams, 0, caption) || !ExtractDateTime(aParams, 1, dayNumber))
        return;
    // The fraction of the day number is dropped by the truncation: 45000.75 becomes whole day
    // 45000.
    const QDate date = koDayNumberToDate(dayNumber);
    // The result is the date as locale short-format text, not a day number; a cancelled form
    // returns the date that was passed in.
    aResult = shortDate(date);
    const auto form = std::make_unique<TfrmTextAndMediaDateEdit>();
    form->dtDate()->SetEditValue(date);
    form->Header()->SetHeaderCaption(caption);
    if (form->exec() == QDialog::Accepted)
        aResult = shortDate(form->dtDate()->EditValue().toDate());
}

void TkoTextAndMedia::koTextAndMediaIntegerEditExecute(TkoCustomModule *, const TkoArgs &aParams, int32_t &aResult)
{
    // Stays -1 when the caption is not a string or the value is not an integer.
    aResult = -1;
    QString caption;
    int32_t value = 0;
    if (!ExtractString(aParams, 0, caption) || !ExtractInteger(aParams, 1, value))
        return;
    aResult = value;
    const auto form = std::make_unique<TfrmTextAndMediaIntegerEdit>();
    form->dtInteger()->SetEditValue(value);
    form->Header()->SetHeaderCaption(caption);
    if (form->exec() == QDialog::Accepted)
        aResult = form->dtInteger()->EditValue().toInt();
}

void TkoTextAndMedia::koTextAndMediaLoadBitmapFromAlbumExecute(TkoCustomModule *, const TkoArgs &aParams,
                                                               bool &aResult)
{
    // False unless the bitmap was replaced: a missing argument, an object of another class, a
    // cancelled library or no selected picture all return early.
    aResult = false;
    QObject *object = nullptr;
    if (!ExtractObject(aParams, 0, object))
        return;
    // qobject_cast gives null for an object that is not a TkoBitmap.
    auto *bitmap = qobject_cast<TkoBitmap *>(object);
    if (!bitmap)
        return;
    try {
        const auto library = std::make_unique<TfrmTextAndMediaImages>();
        // Selection mode shows the panel with the OK button; the test checks that the panel is
        // visible and that OK is the default button.
        library->ActivateSelectionMode();
        if (library->exec() != QDialog::Accepted)
            return;
        QImage picture;
        if (!library->AssignSelectedTo(picture))
            return;
        // The caller's bitmap is touched only on success, so after a cancel it keeps what it held.
        bitmap->SetBitmap(picture);
        aResult = true;
    } catch (const koException &error) {
        // A koException is logged and swallowed, leaving the result false; exceptions of other
        // types propagate to the caller.
        qWarning("LoadBitmapFromAlbum: %s", error.what());
    }
}

KOLMAR_MODULE_PACKAGE(TkoTextAndMedia::StaticModuleClass())

bool koIsPlainEscape(const QKeyEvent &aEvent)
{
    // Keypad and other modifier bits are masked out, so an Esc that carries only them still counts
    // as plain.
    const Qt::KeyboardModifiers held =
        aEvent.modifiers() & (Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier | Qt::MetaModifier);
    return aEvent.key() == Qt::Key_Escape && held == Qt::NoModifier;
}
