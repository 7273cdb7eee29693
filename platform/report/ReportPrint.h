#pragma once

#include "koReportExport.h"

#include "ReportPageCache.h"

class QPrinter;

// Prints the pages (within the printer's page range, when one is set) on a printer set up by the caller
// (normally through the print dialog, which can also print to a file). False with a message when the printer
// cannot start.
KOREPORT_EXPORT bool reportPrint(const ReportPageCache &pages, QPrinter &printer, QString *error = nullptr);
