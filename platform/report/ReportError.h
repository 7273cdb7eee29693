#pragma once

#include "koReportExport.h"

#include "koException.h"

// An error of the report engine (a view that cannot open, a script error, a page limit): a Czech message
// meant for the user.
class KOREPORT_EXPORT EReportError : public koException
{
public:
    using koException::koException;
};

[[noreturn]] KOREPORT_EXPORT void reportRaise(const QString &message);
