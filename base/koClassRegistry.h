#pragma once

#include <QString>
#include <QStringList>

#include <memory>

class TkoCustomFunction;
class TkoCustomLink;
class TkoCustomModule;
class TkoFunctionDefinitions;

// The nine classes whose names the definition stream stores: six function kinds and three link kinds.
using TkoFunctionFactory = std::unique_ptr<TkoCustomFunction> (*)(TkoCustomModule *, TkoCustomFunction *,
                                                                  TkoFunctionDefinitions *);
using TkoLinkFactory = std::unique_ptr<TkoCustomLink> (*)(TkoCustomModule *);

TkoFunctionFactory koFindFunctionClass(const QString &aClassName);
TkoLinkFactory koFindLinkClass(const QString &aClassName);
QStringList koRegisteredClassNames();

// Create a registered class by its stored name; raise koException for an unknown name.
std::unique_ptr<TkoCustomFunction> koCreateFunction(const QString &aClassName, TkoCustomModule *aOwner,
                                                    TkoCustomFunction *aParent, TkoFunctionDefinitions *aDefinitions);
std::unique_ptr<TkoCustomLink> koCreateLink(const QString &aClassName, TkoCustomModule *aOwner);
