#include "tstEventLog.h"

#include <koModulePackage.h>

// A package that loads fine but registers no module class.
extern "C" Q_DECL_EXPORT bool koModuleInitialize()
{
    tstLog(QStringLiteral("tstNothing:initialize"));
    return true;
}

extern "C" Q_DECL_EXPORT void koModuleFinalize()
{
    tstLog(QStringLiteral("tstNothing:finalize"));
}
