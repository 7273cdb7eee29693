#pragma once

#include "KolmarBaseExport.h"

#include <QByteArray>
#include <QString>

#include <exception>

// The framework's own error: a Czech message meant for the user. what() gives the message in UTF-8.
class KOLMARBASE_EXPORT koException : public std::exception
{
public:
    explicit koException(const QString &aMessage);

    const QString &Message() const { return m_message; }
    const char *what() const noexcept override { return m_utf8.constData(); }

private:
    QString m_message;
    QByteArray m_utf8;
};

// A database error.
class KOLMARBASE_EXPORT koDBException : public koException
{
public:
    using koException::koException;
};
