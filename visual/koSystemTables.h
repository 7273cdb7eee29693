#pragma once

#include "KolmarVisualExport.h"
#include <QString>

class SqlConnection;

// The names of the system tables (users, groups, installed modules) are settings of the login component and
// the module manager, so they are checked before they reach SQL: letters without diacritics, digits and
// underscores, not starting with a digit, at most 63 characters (the longest name PostgreSQL keeps whole).
KOLMARVISUAL_EXPORT bool koIsValidSystemTableName(const QString &aName);
// Throws koException with a Czech message naming the table when the name is not valid.
KOLMARVISUAL_EXPORT void koCheckSystemTableName(const QString &aName);
// The checked name, quoted for statements on the connection (so that a reserved word is a name too).
KOLMARVISUAL_EXPORT QString koSystemTableSql(const SqlConnection &aConnection, const QString &aName);
