/*
 * Restores and stores a component's layouts in the settings store, under keys taken from the bound
 * form saver. Restore runs when a form saver is bound or at the loaded moment. Store runs once,
 * either when the component goes or when the form saver is destroyed first. m_stored keeps the two
 * paths from storing twice, and m_restored stops SetFormSaver from restoring again. The layout
 * list is fetched afresh on every call, so its keys follow the current form saver.
 */
#include "koLayoutKeeper.h"

#include "koFormSaver.h"

#include <koSettingsStore.h>

#include <exception>

namespace {
const QString LayoutValue = QStringLiteral("Layout");
}

TkoLayoutKeeper::TkoLayoutKeeper(QObject *aOwner, const bool *aAutoLoadSave, std::function<QList<Layout>()> aLayouts)
    : m_owner(aOwner), m_autoLoadSave(aAutoLoadSave), m_layouts(std::move(aLayouts))
{
}

TkoLayoutKeeper::~TkoLayoutKeeper()
{
    QObject::disconnect(m_connection);
}

QString TkoLayoutKeeper::FormKey() const
{
    return m_formSaver ? m_formSaver->RegKey() : QString();
}

void TkoLayoutKeeper::SetFormSaver(TkoFormSaver *aFormSaver)
{
    if (m_formSaver == aFormSaver)
        return;
    QObject::disconnect(m_connection);
    m_formSaver = aFormSaver;
    if (!aFormSaver)
        return;
    // Direct connection with the owner as context. The layout is stored synchronously while the
    // saver still exists, and the connection ends if the owner is destroyed first.
    m_connection = QObject::connect(aFormSaver, &TkoFormSaver::Destroying, m_owner,
                                    [this] { FormSaverDestroying(); }, Qt::DirectConnection);
    if (!m_restored)
        Restore();
}

// A form saver destroyed before the component would leave the layout unsaved; it is stored while the key exists.
void TkoLayoutKeeper::FormSaverDestroying()
{
    if (*m_autoLoadSave && !m_stored) {
        Store();
        m_stored = true;
    }
    QObject::disconnect(m_connection);
    m_formSaver = nullptr;
}

void TkoLayoutKeeper::Loaded(const QWidget *aComponent)
{
    if (!m_formSaver)
        SetFormSaver(TkoFormSaver::FindFor(aComponent));
    if (*m_autoLoadSave)
        Restore();
}

void TkoLayoutKeeper::ComponentDestroying()
{
    if (*m_autoLoadSave && !m_stored)
        Store();
    // Set even when the switch is off, so a later notice from the form saver cannot store after
    // the component has gone.
    m_stored = true;
    QObject::disconnect(m_connection);
}

void TkoLayoutKeeper::Restore()
{
    if (FormKey().isEmpty())
        return;
    // Marked only when a key exists. Binding a saver that has no key yet leaves Restore to be
    // tried again at the loaded moment.
    m_restored = true;
    TkoSettingsStore store;
    for (const Layout &layout : m_layouts()) {
        if (layout.key.isEmpty() || !store.ValueExists(layout.key, LayoutValue))
            continue;
        // A damaged layout is ignored: the component keeps its designed columns.
        if (!layout.restore(store.ReadBinary(layout.key, LayoutValue)))
            qWarning("The stored layout of %s is damaged and was ignored", qUtf8Printable(layout.key));
    }
}

void TkoLayoutKeeper::Store()
{
    if (FormKey().isEmpty())
        return;
    try {
        TkoSettingsStore store;
        for (const Layout &layout : m_layouts()) {
            if (layout.key.isEmpty())
                continue;
            // Deleting first removes any stale values under the key before the fresh layout is
            // written.
            store.DeleteKey(layout.key); // storing re-creates the key
            store.WriteBinary(layout.key, LayoutValue, layout.save());
        }
        store.Flush();
    } catch (const std::exception &e) {
        qWarning("A layout could not be stored: %s", e.what());
    }
}
