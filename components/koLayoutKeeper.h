#pragma once

#include "koCompExport.h"

#include <QByteArray>
#include <QList>
#include <QMetaObject>
#include <QPointer>
#include <QString>

#include <functional>

class QObject;
class QWidget;
class TkoFormSaver;

// What a grid and a data-bound tree list do alike with the form saver: bind to it (also to the one of their window
// at the form's loaded moment), restore their layouts when bound and at the loaded moment, and store them when
// they are destroyed or, when the form saver goes first, while its key still exists. Each layout is one binary
// value "Layout" under a key the component names. A damaged layout is ignored with a log line; a failure to store
// is logged, never raised (storing happens in destructors).
class KOCOMP_EXPORT TkoLayoutKeeper
{
public:
    struct Layout {
        QString key; // empty: nothing to keep
        std::function<QByteArray()> save;
        std::function<bool(const QByteArray &)> restore;
    };

    // aOwner is the component (the context of the form saver's notice); aAutoLoadSave its switch, read when used;
    // aLayouts lists its layouts with the keys under the current form saver.
    TkoLayoutKeeper(QObject *aOwner, const bool *aAutoLoadSave, std::function<QList<Layout>()> aLayouts);
    ~TkoLayoutKeeper();
    TkoLayoutKeeper(const TkoLayoutKeeper &) = delete;
    TkoLayoutKeeper &operator=(const TkoLayoutKeeper &) = delete;

    TkoFormSaver *FormSaver() const { return m_formSaver; }
    // Binds the form saver and restores at once unless restored already.
    void SetFormSaver(TkoFormSaver *aFormSaver);
    // The form's loaded moment: finds the window's form saver when none is bound, then restores.
    void Loaded(const QWidget *aComponent);
    void Restore();
    void Store();
    // The component goes: stores once when the switch is on.
    void ComponentDestroying();
    // "<form key>" of the bound form saver; empty without one or without a key.
    QString FormKey() const;

private:
    void FormSaverDestroying();

    QObject *m_owner;
    const bool *m_autoLoadSave;
    std::function<QList<Layout>()> m_layouts;
    QPointer<TkoFormSaver> m_formSaver;
    QMetaObject::Connection m_connection;
    bool m_restored = false;
    bool m_stored = false;
};
