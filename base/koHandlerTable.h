#pragma once

#include "KolmarBaseExport.h"

#include <QString>

#include <any>
#include <functional>
#include <typeinfo>
#include <type_traits>
#include <vector>

class TkoCustomModule;

// The handlers a module class publishes by name, for binding the events of its definition items when the
// definition is read. An entry knows the event shape it fits (the std::function type of the event), so a
// method of the wrong shape never binds. Register member functions with Add:
//
//     TkoHandlerTable()
//         .Add("koProgressCloseExecute", &TkoProgress::koProgressCloseExecute)
//
// where the method has an event's signature, e.g. void(TkoCustomModule *aCaller, const TkoArgs &aParams)
// for a procedure (the event types are in koEvents.h).
class KOLMARBASE_EXPORT TkoHandlerTable
{
public:
    struct Entry
    {
        QString Name;
        const std::type_info *EventType;                  // typeid of the std::function the handler fits
        std::function<std::any(TkoCustomModule *)> Bind; // the handler bound to a module object
    };

    template <class M, class R, class... A>
    TkoHandlerTable &Add(const QString &aName, R (M::*aMethod)(A...))
    {
        static_assert(std::is_base_of_v<TkoCustomModule, M>, "handlers are methods of a module class");
        using Event = std::function<R(A...)>;
        return AddEntry(aName, typeid(Event), [aMethod](TkoCustomModule *aSelf) -> std::any {
            M *self = static_cast<M *>(aSelf);
            return Event([self, aMethod](A... aArgs) -> R { return (self->*aMethod)(std::forward<A>(aArgs)...); });
        });
    }

    TkoHandlerTable &AddEntry(const QString &aName, const std::type_info &aEventType,
                              std::function<std::any(TkoCustomModule *)> aBind);
    const Entry *Find(const QString &aName) const;
    const std::vector<Entry> &Entries() const { return m_entries; }

private:
    std::vector<Entry> m_entries;
};
