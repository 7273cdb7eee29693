#pragma once

#include "koGridExport.h"
#include "koGridView.h"

// Entries of the grids' header menu that a library gives for as long as it is loaded. The number an entry is
// added under takes it back: the library keeps its numbers in a static object of its own whose destructor
// removes them, so that no entry outlives the code it would call (or whose destructor it would run) once the
// library is unloaded, at its unloading or at the end of the process. RegisterGridHeaderOperation is for
// entries of the program itself.
KOGRID_EXPORT int AddGridHeaderOperation(const GridHeaderOperation &operation);
KOGRID_EXPORT void RemoveGridHeaderOperation(int id);
