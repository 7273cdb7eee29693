#pragma once

#include "koCompExport.h"

#include <QObject>
#include <QString>

#include <functional>

class QWidget;
class TkoCustomModule;

using TkoGetModuleEvent = std::function<void(QObject *aSender, TkoCustomModule *&aModule)>;
using TkoGetApplicationEvent = std::function<void(QObject *aSender, QString &aAppName, QString &aVersion)>;

// Computes the per-user settings key of a form, under which the form and the components that point to this
// saver keep their state. The key depends on who owns the form: a module (kind, name and version) or a shell
// program (name and version). Components that point to a saver connect to Destroying to save their state
// before it goes.
class KOCOMP_EXPORT TkoFormSaver : public QObject
{
    Q_OBJECT

public:
    // The form is the owner; raises koException when it is not a window.
    explicit TkoFormSaver(QWidget *aForm);
    ~TkoFormSaver() override;

    QWidget *Form() const;

    // "Software\Orvenik\Kolmar\<kind>\<module>\<version>\<form>\" or
    // "Software\Orvenik\Kolmar\<program>\<version>\<form>\" (a program wins over a module); empty when
    // neither event names an owner, and then nothing of the form is read or written.
    QString RegKey() const;

    QString RegValueName = QStringLiteral("FormState");
    TkoGetModuleEvent OnGetModule;
    TkoGetApplicationEvent OnGetApplication;

signals:
    // Sent at the start of destruction, while the key can still be computed.
    void Destroying(TkoFormSaver *aSender);
};
