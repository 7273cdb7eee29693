/*
 * Keeps a top-level form's window state in the settings store and puts it back. The state is
 * maximized, minimized or normal bounds. Restoring happens when loading ends and saving when the
 * saver is destroyed. The key comes from the application or module callbacks; if neither gives
 * one, nothing is read or written. koPlaceForm separately fits a form to its screen and centres it
 * unless its state was restored.
 */
#include "koFormSaver.h"

#include "koCustomModule.h"
#include "koException.h"
#include "koFormState.h"
#include "koResStrComp.h"
#include "koSettingsStore.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QtDebug>

#include <algorithm>

namespace {

const QString KeyRoot = QStringLiteral("Software\\Orvenik\\Kolmar\\");

// Gives the word for one level of the module key; a kind not listed yields an empty string.
QString kindWord(TkoModuleKind aKind)
{
    switch (aKind) {
    case TkoModuleKind::Extender:
        return QStringLiteral("koExtenderModule");
    case TkoModuleKind::Main:
        return QStringLiteral("koMainModule");
    case TkoModuleKind::Standard:
        return QStringLiteral("koStandardModule");
    }
    return QString();
}

// Called in the initializer list before QObject is built, so a saver can only be parented to a
// window; anything else throws.
QWidget *checkedForm(QWidget *aForm)
{
    if (!aForm || !aForm->isWindow())
        throw koException(QString::fromUtf8(_STR_FormSaverOwnerNotForm));
    return aForm;
}

} // namespace

TkoFormSaver::TkoFormSaver(QWidget *aForm)
    : QObject(checkedForm(aForm))
{
}

// A destructor must not throw, so save errors are only logged; Destroying is emitted whether or
// not saving worked.
TkoFormSaver::~TkoFormSaver()
{
    try {
        SaveFormState();
    } catch (const std::exception &e) {
        qWarning() << "The window state of" << (Form() ? Form()->objectName() : QString()) << "was not saved:"
                   << e.what();
    }
    emit Destroying(this);
}

// Looks only among direct children of the control's window, so a saver parented anywhere else is
// not found.
TkoFormSaver *TkoFormSaver::FindFor(const QWidget *aControl)
{
    if (!aControl)
        return nullptr;
    return aControl->window()->findChild<TkoFormSaver *>(QString(), Qt::FindDirectChildrenOnly);
}

void TkoFormSaver::Loaded()
{
    RestoreFormState();
}

// Without a key, a stored value or a parseable state this leaves the form as it is. m_restored is
// set for every parsed state, maximized and minimized included, and those two return without
// touching geometry.
void TkoFormSaver::RestoreFormState()
{
    QWidget *form = Form();
    const QString key = RegKey();
    if (!form || key.isEmpty())
        return;
    std::optional<TkoFormState> state;
    try {
        TkoSettingsStore store;
        if (!store.ValueExists(key, RegValueName))
            return;
        state = TkoFormState::FromBytes(store.ReadBinary(key, RegValueName));
    } catch (const std::exception &e) {
        qWarning() << "The window state of" << form->objectName() << "was not read:" << e.what();
        return;
    }
    if (!state)
        return;
    m_restored = true;
    switch (state->mode) {
    case TkoFormState::Mode::Maximized:
        form->setWindowState((form->windowState() & ~Qt::WindowMinimized) | Qt::WindowMaximized);
        return;
    case TkoFormState::Mode::Minimized:
        form->setWindowState((form->windowState() & ~Qt::WindowMaximized) | Qt::WindowMinimized);
        return;
    case TkoFormState::Mode::Normal:
        break;
    }
    QList<QRect> screens;
    for (const QScreen *screen : QGuiApplication::screens())
        screens.append(screen->availableGeometry());
    const QRect bounds = koFitToScreens(state->bounds, screens);
    form->setWindowState(form->windowState() & ~(Qt::WindowMaximized | Qt::WindowMinimized));
    // An explicit move also keeps a dialog from being centred over its parent when it is shown.
    form->move(bounds.topLeft());
    form->resize(bounds.size());
}

// Only the normal state records position and size; write errors from the store propagate to the
// caller.
void TkoFormSaver::SaveFormState()
{
    QWidget *form = Form();
    const QString key = RegKey();
    if (!form || key.isEmpty())
        return;
    TkoFormState state;
    if (form->isMinimized())
        state.mode = TkoFormState::Mode::Minimized;
    else if (form->isMaximized())
        state.mode = TkoFormState::Mode::Maximized;
    else
        state.bounds = QRect(form->pos(), form->size());
    TkoSettingsStore store;
    store.WriteBinary(key, RegValueName, state.ToBytes());
}

QWidget *TkoFormSaver::Form() const
{
    return static_cast<QWidget *>(parent());
}

// The application callback wins when it gives a non-empty name, giving root, name, version and
// form name. Otherwise the module's kind word, name and version replace it. The form's object name
// is always the last level.
QString TkoFormSaver::RegKey() const
{
    const QString formName = Form() ? Form()->objectName() : QString();
    if (OnGetApplication) {
        QString appName;
        QString version;
        OnGetApplication(const_cast<TkoFormSaver *>(this), appName, version);
        if (!appName.isEmpty())
            return KeyRoot + appName + u'\\' + version + u'\\' + formName + u'\\';
    }
    if (OnGetModule) {
        TkoCustomModule *module = nullptr;
        OnGetModule(const_cast<TkoFormSaver *>(this), module);
        if (module)
            return KeyRoot + kindWord(module->Kind()) + u'\\' + module->objectName() + u'\\'
                + module->Version().AsString() + u'\\' + formName + u'\\';
    }
    return QString();
}

namespace {

// Room for the window manager's frame and title bar, which are not known before the window is shown.
constexpr int FrameWidth = 16;
constexpr int FrameHeight = 48;

} // namespace

// Skips maximized and minimized forms. Example: available 1920×1040 gives room 1904×992, so a
// 2000×800 form is shrunk to 1904×800.
void koPlaceForm(QWidget *aForm, const TkoFormSaver *aSaver)
{
    if (!aForm || (aForm->windowState() & (Qt::WindowMaximized | Qt::WindowMinimized)))
        return;
    const QScreen *screen = aForm->screen() ? aForm->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect available = screen->availableGeometry();
    // The floor of 1 keeps the room positive on a screen smaller than the frame allowance.
    const QSize room(std::max(1, available.width() - FrameWidth), std::max(1, available.height() - FrameHeight));
    // The minimum size is honoured only up to the room, so it can never push the form past the
    // screen.
    const QSize size = aForm->size().boundedTo(room).expandedTo(aForm->minimumSize().boundedTo(room));
    if (size != aForm->size())
        aForm->resize(size);
    QRect bounds(aForm->pos(), QSize(size.width() + FrameWidth, size.height() + FrameHeight));
    // A restored position is kept; otherwise the framed bounds are centred on the available area.
    if (!aSaver || !aSaver->Restored())
        bounds.moveCenter(available.center());
    // Inside the available area, the top left corner (the title bar) first.
    bounds.moveRight(std::min(bounds.right(), available.right()));
    // Right and bottom are clamped before left and top, so a form larger than the area still keeps
    // its title bar visible.
    bounds.moveBottom(std::min(bounds.bottom(), available.bottom()));
    bounds.moveLeft(std::max(bounds.left(), available.left()));
    bounds.moveTop(std::max(bounds.top(), available.top()));
    aForm->move(bounds.topLeft());
}
