#pragma once

#include "KolmarVisualExport.h"
#include "SqlSchema.h"
#include "koTableDefs.h"

// How a table a module declares (TkoTableDef) becomes the engine-neutral schema the SQL layer creates and
// opens. The SQL layer knows nothing of declared tables; this is the one place that maps them.

// The engine kind of a declared field type, value by value. Raises koException for a value outside the
// enumeration (a definition read from damaged bytes is refused before it gets here).
KOLMARVISUAL_EXPORT SqlFieldType sqlFieldTypeOf(TkoFieldType aType);

// The schema of a declared table: fields and indexes in declaration order, one schema index per declared
// index ("Fields" split at semicolons). Only the index over the table's AutoInc field alone ("FF$PRIMARY" on
// "ID") becomes the table's key; the Primary flag of any other index is not passed to the engine, so such an
// index is unique only when it is declared Unique.
KOLMARVISUAL_EXPORT TableSchema fromTableDef(const TkoTableDef &aDef);
