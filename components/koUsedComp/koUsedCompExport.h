#pragma once

#include <QtGlobal>

// What koUsedComp offers to the shells; everything else in the library is hidden.
#if defined(KOUSEDCOMP_LIBRARY)
#define KOUSEDCOMP_EXPORT Q_DECL_EXPORT
#else
#define KOUSEDCOMP_EXPORT Q_DECL_IMPORT
#endif
