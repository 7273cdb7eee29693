#pragma once

#include "koCompExport.h"
#include "koLoadable.h"

#include <QObject>
#include <QString>

#include <functional>

class QWidget;
class TkoFormSaver;

// The placement of a form at its loaded moment, after its saver ran: a form the saver put where it was stays
// there, any other is centred on its screen (the designed position); either way a normal window is made to fit
// the available area of its screen, smaller when it is larger than that. Forms call it right after
// koFormLoaded instead of centring themselves, which would undo what the saver restored.
KOCOMP_EXPORT void koPlaceForm(QWidget *aForm, const TkoFormSaver *aSaver);
class TkoCustomModule;

using TkoGetModuleEvent = std::function<void(QObject *aSender, TkoCustomModule *&aModule)>;
using TkoGetApplicationEvent = std::function<void(QObject *aSender, QString &aAppName, QString &aVersion)>;

// Computes the per-user settings key of a form, under which the form and the components that point to this
// saver keep their state. The key depends on who owns the form: a module (kind, name and version) or a shell
// program (name and version). Components that point to a saver connect to Destroying to save their state
// before it goes.
// The saver keeps the form's window state (TkoFormState) in the value RegValueName: it restores it at the
// form's loaded moment, which comes before the form is shown, and saves it when it is destroyed with the form.
class KOCOMP_EXPORT TkoFormSaver : public QObject, public TkoLoadable
{
    Q_OBJECT
    Q_INTERFACES(TkoLoadable)

public:
    // The form is the owner; raises koException when it is not a window.
    explicit TkoFormSaver(QWidget *aForm);
    ~TkoFormSaver() override;

    QWidget *Form() const;

    // "Software\Orvenik\Kolmar\<kind>\<module>\<version>\<form>\" or
    // "Software\Orvenik\Kolmar\<program>\<version>\<form>\" (a program wins over a module); empty when
    // neither event names an owner, and then nothing of the form is read or written.
    QString RegKey() const;

    // The form saver of the form that holds aControl (the first one placed directly on that window), or null.
    static TkoFormSaver *FindFor(const QWidget *aControl);

    // Restores the window state: maximized or minimized, or the stored bounds of a normal window, moved onto a
    // screen when they lie off every screen. Nothing without a key or a stored value; a damaged value and
    // settings errors are ignored and the form keeps its designed state.
    void RestoreFormState();
    // Writes the window state under the key (nothing without a key).
    void SaveFormState();

    // The loaded step: RestoreFormState.
    void Loaded() override;
    // Whether the loaded step put the window where it was (a stored state was found and applied).
    bool Restored() const { return m_restored; }

    QString RegValueName = QStringLiteral("FormState");
    TkoGetModuleEvent OnGetModule;
    TkoGetApplicationEvent OnGetApplication;

signals:
    // Sent at the start of destruction, while the key can still be computed.
    void Destroying(TkoFormSaver *aSender);

private:
    bool m_restored = false;
};
