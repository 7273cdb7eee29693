/*
 * Raising helpers declared [[noreturn]]; each one throws and never returns.
 */
#include "koDataError.h"

void Abort()
{
    throw EAbort();
}

void DatabaseError(const QString &message)
{
    throw EDatabaseError(message);
}
