#pragma once

#include "koCallArgs.h"

#include <QString>
#include <QVariant>

#include <cstdint>

class QObject;
class TkoCustomModule;
class TkoTableDef;

enum TkoTableRowOperation { ropAppend, ropDelete, ropChange };

// Shapes of the events of definition items; a handler method of a module class has exactly one of these
// signatures (see TkoHandlerTable).
using TkoTableCreateEventFn = void(TkoTableDef *aTableDef, bool &aAllow);
using TkoTableNotifyEventFn = void(TkoTableDef *aTableDef);
using TkoTableRowEventFn = void(int32_t aRowID, TkoTableRowOperation aOperation, bool &aAllow);

using TkoProcedureEventFn = void(TkoCustomModule *aCaller, const TkoArgs &aParams);
using TkoBooleanFunctionEventFn = void(TkoCustomModule *aCaller, const TkoArgs &aParams, bool &aResult);
using TkoIntegerFunctionEventFn = void(TkoCustomModule *aCaller, const TkoArgs &aParams, int32_t &aResult);
using TkoStringFunctionEventFn = void(TkoCustomModule *aCaller, const TkoArgs &aParams, QString &aResult);
using TkoVariantFunctionEventFn = void(TkoCustomModule *aCaller, const TkoArgs &aParams, QVariant &aResult);
using TkoObjectFunctionEventFn = void(TkoCustomModule *aCaller, const TkoArgs &aParams, QObject *&aResult);
