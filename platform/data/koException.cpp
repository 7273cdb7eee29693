#include "koException.h"

koException::koException(const QString &aMessage)
    : m_message(aMessage)
    , m_utf8(aMessage.toUtf8())
{
}
