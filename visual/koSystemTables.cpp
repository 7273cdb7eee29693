/*
 * Accepts a system table name only when it is at most MaxTableNameLength characters and passes
 * koIsValidIdent, throws a koException otherwise, and returns an accepted name quoted in the
 * connection's dialect, checking it first each time.
 */
#include "koSystemTables.h"

#include "koResStrVisual.h"

#include "SqlConnection.h"
#include "koException.h"
#include "koPersistent.h"

namespace {

constexpr qsizetype MaxTableNameLength = 63;

} // namespace

bool koIsValidSystemTableName(const QString &aName)
{
    return aName.size() <= MaxTableNameLength && koIsValidIdent(aName);
}

void koCheckSystemTableName(const QString &aName)
{
    if (!koIsValidSystemTableName(aName))
        throw koException(QString::fromUtf8(_STR_SystemTableNameInvalid).arg(aName));
}

QString koSystemTableSql(const SqlConnection &aConnection, const QString &aName)
{
    koCheckSystemTableName(aName);
    return aConnection.dialect().quote(aName);
}
