/*
 * Prints a page cache through QPainter. The printer gets the document name, full-page mode and a
 * paper size equal to the report's page in millimetres. Then each page in the printer's from/to
 * range is painted on its own sheet at the printer's dots per millimetre. The result of ending the
 * painter is returned.
 */
#include "ReportPrint.h"

#include "ReportPainter.h"
#include "koReportResStr.h"

#include <QPainter>
#include <QPrinter>

bool reportPrint(const ReportPageCache &pages, QPrinter &printer, QString *error)
{
    printer.setDocName(pages.documentName);
    printer.setFullPage(true);
    printer.setPageSize(QPageSize(QSizeF(pages.page.width, pages.page.height), QPageSize::Millimeter));
    QPainter painter;
    if (!painter.begin(&printer)) {
        if (error)
            *error = QString::fromUtf8(_STR_OutputWrite).arg(printer.printerName().isEmpty() ? printer.outputFileName() : printer.printerName(), QString());
        return false;
    }
    // The printer's from/to pages are 1-based, with 0 meaning unset. For example, a range of 2 to
    // 9 on 5 pages paints indices 1 to 4.
    const int first = printer.fromPage() > 0 ? printer.fromPage() - 1 : 0;
    const int last = printer.toPage() > 0 ? std::min(printer.toPage(), int(pages.pages.size())) - 1 : int(pages.pages.size()) - 1;
    ReportPagePainter pagePainter(painter, printer.resolution() / 25.4);
    for (int i = first; i <= last; ++i) {
        if (i > first)
            printer.newPage();
        pagePainter.paintPage(pages.pages[size_t(i)]);
    }
    return painter.end();
}
