#pragma once

#include "koReportExport.h"

#include "ReportPageCache.h"

// PDF output: the pages drawn through QPdfWriter (texts as text, fonts embedded), the document name as the
// title, author "Orvenik" and producer "Kolmar - Scholix". With an owner password (an installation setting;
// none is built in) the file is encrypted with 128-bit AES, printing and copying allowed; a user password,
// when given too, is needed to open it.
struct KOREPORT_EXPORT ReportPdfOptions
{
    QString ownerPassword;
    QString userPassword;
};

// Returns the PDF's bytes; throws EReportError when it cannot be made.
KOREPORT_EXPORT QByteArray reportToPdf(const ReportPageCache &pages, const ReportPdfOptions &options = {});
// Writes it to a file, page by page through a temporary file beside it (a report of any size passes through
// the disk, not the memory); the file is replaced only when whole. False with the message on failure.
KOREPORT_EXPORT bool reportSavePdf(const ReportPageCache &pages, const QString &fileName,
                                   const ReportPdfOptions &options = {}, QString *error = nullptr);
