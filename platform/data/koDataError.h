#pragma once

#include "koDataExport.h"
#include "koException.h"

#include <QString>

#include <exception>

// The error of this layer: a dataset or field refused an operation. The message is Czech and meant for the user.
class KODATA_EXPORT EDatabaseError : public koDBException
{
public:
    using koDBException::koDBException;
};

// The silent abort: a Before event handler calls Abort() to cancel the operation that fired it. The dataset
// operation catches it and returns quietly, leaving the dataset as it was before the operation. It is no
// error and so no koException.
class KODATA_EXPORT EAbort : public std::exception
{
public:
    const char *what() const noexcept override { return "Operation aborted"; }
};

[[noreturn]] KODATA_EXPORT void Abort();

// Raises EDatabaseError with the message.
[[noreturn]] KODATA_EXPORT void DatabaseError(const QString &message);
