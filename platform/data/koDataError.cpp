#include "koDataError.h"

EDatabaseError::EDatabaseError(const QString &message)
    : std::runtime_error(message.toStdString()), m_message(message)
{
}

void Abort()
{
    throw EAbort();
}

void DatabaseError(const QString &message)
{
    throw EDatabaseError(message);
}
