/*
 * Maps the class names stored in a definition to factories that build the matching function or
 * link object, six function kinds and three link kinds. Lookup is a linear, case-sensitive scan of
 * a fixed table. The find routines return null for an unknown name, while the create routines
 * raise koException for it before anything is constructed.
 */
#include "koClassRegistry.h"

#include "koException.h"
#include "koFunctions.h"
#include "koLinks.h"
#include "koResStrBase.h"

namespace {

// Each instantiation has exactly the TkoFunctionFactory signature, so its address can stand in the
// table; the new object goes to the caller through the unique_ptr.
template <class F>
std::unique_ptr<TkoCustomFunction> makeFunction(TkoCustomModule *aOwner, TkoCustomFunction *aParent,
                                                TkoFunctionDefinitions *aDefinitions)
{
    return std::make_unique<F>(aOwner, aParent, aDefinitions);
}

// Same idea for links: one instantiation per link class, matching TkoLinkFactory.
template <class L>
std::unique_ptr<TkoCustomLink> makeLink(TkoCustomModule *aOwner)
{
    return std::make_unique<L>(aOwner);
}

struct FunctionClass
{
    const char *name;
    TkoFunctionFactory factory;
};

struct LinkClass
{
    const char *name;
    TkoLinkFactory factory;
};

// A name here must equal the stored class name character for character, since lookup compares
// whole strings with case.
const FunctionClass kFunctionClasses[] = {
    {"TkoBooleanFunction", &makeFunction<TkoBooleanFunction>},
    {"TkoIntegerFunction", &makeFunction<TkoIntegerFunction>},
    {"TkoProcedure", &makeFunction<TkoProcedure>},
    {"TkoStringFunction", &makeFunction<TkoStringFunction>},
    {"TkoVariantFunction", &makeFunction<TkoVariantFunction>},
    {"TkoObjectFunction", &makeFunction<TkoObjectFunction>},
};

const LinkClass kLinkClasses[] = {
    {"TkoExtenderLink", &makeLink<TkoExtenderLink>},
    {"TkoMainLink", &makeLink<TkoMainLink>},
    {"TkoStandardLink", &makeLink<TkoStandardLink>},
};

} // namespace

TkoFunctionFactory koFindFunctionClass(const QString &aClassName)
{
    // Linear scan over six entries; the first exact match wins.
    for (const FunctionClass &cls : kFunctionClasses) {
        if (aClassName == QLatin1String(cls.name))
            return cls.factory;
    }
    return nullptr;
}

TkoLinkFactory koFindLinkClass(const QString &aClassName)
{
    for (const LinkClass &cls : kLinkClasses) {
        if (aClassName == QLatin1String(cls.name))
            return cls.factory;
    }
    return nullptr;
}

// Function class names come first, then link class names, in table order: nine names in all.
QStringList koRegisteredClassNames()
{
    QStringList names;
    for (const FunctionClass &cls : kFunctionClasses)
        names.append(QString::fromLatin1(cls.name));
    for (const LinkClass &cls : kLinkClasses)
        names.append(QString::fromLatin1(cls.name));
    return names;
}

// The lookup happens first, so an unknown name raises before any object or owner link exists.
std::unique_ptr<TkoCustomFunction> koCreateFunction(const QString &aClassName, TkoCustomModule *aOwner,
                                                    TkoCustomFunction *aParent, TkoFunctionDefinitions *aDefinitions)
{
    const TkoFunctionFactory factory = koFindFunctionClass(aClassName);
    if (!factory)
        throw koException(QString::fromUtf8(_STR_UnknownClassName).arg(aClassName));
    return factory(aOwner, aParent, aDefinitions);
}

std::unique_ptr<TkoCustomLink> koCreateLink(const QString &aClassName, TkoCustomModule *aOwner)
{
    const TkoLinkFactory factory = koFindLinkClass(aClassName);
    if (!factory)
        throw koException(QString::fromUtf8(_STR_UnknownClassName).arg(aClassName));
    return factory(aOwner);
}
