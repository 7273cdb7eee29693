#include "koLoadable.h"

#include <QPointer>
#include <QtDebug>

#include <algorithm>
#include <exception>
#include <vector>

namespace {

uint64_t nextSerial = 0;

std::vector<TkoLoadable *> pendingComponents(QObject *aForm)
{
    std::vector<TkoLoadable *> result;
    const QList<QObject *> all = aForm->findChildren<QObject *>();
    for (QObject *object : all) {
        TkoLoadable *component = qobject_cast<TkoLoadable *>(object);
        if (component && !component->IsLoaded())
            result.push_back(component);
    }
    if (TkoLoadable *self = qobject_cast<TkoLoadable *>(aForm); self && !self->IsLoaded())
        result.push_back(self);
    return result;
}

} // namespace

TkoLoadable::TkoLoadable()
    : m_creationSerial(++nextSerial)
{
}

TkoLoadable::~TkoLoadable() = default;

void koRunLoaded(TkoLoadable *aComponent)
{
    if (!aComponent || aComponent->m_loaded)
        return;
    aComponent->m_loaded = true;
    try {
        aComponent->Loaded();
    } catch (const std::exception &e) {
        qWarning() << "A component's loaded step failed:" << e.what();
    } catch (...) {
        qWarning() << "A component's loaded step failed with an unknown error";
    }
}

void koFormLoaded(QObject *aForm)
{
    if (!aForm)
        return;
    // Each round takes what exists now; a step may create components (sheet frames) that the next round takes.
    for (;;) {
        std::vector<TkoLoadable *> components = pendingComponents(aForm);
        if (components.empty())
            return;
        std::sort(components.begin(), components.end(), [](const TkoLoadable *a, const TkoLoadable *b) {
            return a->m_creationSerial < b->m_creationSerial;
        });
        // A step may delete a later component; such a one is no longer below the form and is skipped.
        QList<QPointer<QObject>> guards;
        for (TkoLoadable *component : components)
            guards.append(dynamic_cast<QObject *>(component));
        for (size_t i = 0; i < components.size(); ++i) {
            if (guards[int(i)])
                koRunLoaded(components[i]);
        }
    }
}
