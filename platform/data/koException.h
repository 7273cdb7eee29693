#pragma once

#include "koDataExport.h"

#include <QByteArray>
#include <QString>

#include <exception>

// The root of the system's errors: a Czech message meant for the user. what() gives the message in UTF-8.
// Every layer raises this family (the datasets' EDatabaseError, the SQL layer's koDBException, the module
// framework's own), so one catch of koException takes any of them; only the silent EAbort stands apart.
class KODATA_EXPORT koException : public std::exception
{
public:
    explicit koException(const QString &aMessage);

    const QString &Message() const { return m_message; }
    const char *what() const noexcept override { return m_utf8.constData(); }

private:
    QString m_message;
    QByteArray m_utf8;
};

// A database error: a statement the engine refused, a lost connection, a dataset refusing an operation.
class KODATA_EXPORT koDBException : public koException
{
public:
    using koException::koException;
};

// The connection to the database was lost: a statement or transaction failed because of it, or it could not be
// regained. Repeated() is true for the later failures of one outage, after the user has been told once: the
// places that show errors log those without showing them again, so that a workstation whose server is away
// does not raise one message per call.
class KODATA_EXPORT koDBConnectionLost : public koDBException
{
public:
    koDBConnectionLost(const QString &aMessage, bool aRepeated) : koDBException(aMessage), m_repeated(aRepeated) {}

    bool Repeated() const { return m_repeated; }

private:
    bool m_repeated;
};
