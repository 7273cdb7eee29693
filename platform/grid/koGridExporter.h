#pragma once

#include "koGridExport.h"

#include <QString>
#include <QStringList>
#include <QVariant>

#include <vector>

class GridView;
class TreeListView;
class QPainter;
class QPagedPaintDevice;

// What an export or a printout of a grid holds: the visible columns in their shown order, then every record
// that passes the grid's filter, in the grid's order, with all groups expanded (a group row before its records).
struct KOGRID_EXPORT GridSheet {
    struct Line {
        bool group = false;
        int level = 0;          // group depth of a group row; for records the number of grouping levels
        QString groupText;      // the group row's text with its record count
        QStringList cells;      // the records' texts (computed columns: their data text)
        QList<QVariant> values; // numbers of Number columns as numbers, otherwise invalid
    };
    QStringList captions;
    std::vector<int> widths; // column widths in the view's pixels
    std::vector<Line> lines;
};

KOGRID_EXPORT GridSheet GridSheetOf(GridView &view);
// A tree list's nodes in display order, all expanded; the level of a line is its depth.
KOGRID_EXPORT GridSheet TreeSheetOf(TreeListView &view);

// Writing a grid to a file. Each function returns false with a Czech message in error when the file cannot be
// written; a file that failed is not left half-written in place of an older one (text and HTML).
namespace GridExporter {
// Text: one line per row, columns separated by ";". A value holding ";", a quote or a line break is quoted
// CSV-style ("a;b" -> "\"a;b\"", quotes doubled) so that the columns stay intact.
KOGRID_EXPORT bool ExportText(GridView &view, const QString &fileName, QString *error = nullptr);
// HTML: a table, texts escaped, UTF-8 declared.
KOGRID_EXPORT bool ExportHtml(GridView &view, const QString &fileName, QString *error = nullptr);
// Excel workbook (.xlsx); numbers as numbers.
KOGRID_EXPORT bool ExportXlsx(GridView &view, const QString &fileName, QString *error = nullptr);
// PDF of the print layout (A4); pages receives the number of pages written.
KOGRID_EXPORT bool ExportPdf(GridView &view, const QString &fileName, int *pages = nullptr, QString *error = nullptr);
} // namespace GridExporter

// The print layout of a grid: A4 pages, the column captions at the top of every page, group rows expanded,
// the page number at the bottom. Paints onto a printer, a PDF writer or any paged device.
namespace GridPrinter {
// Paints the sheet on the device the painter is open on; returns the number of pages.
KOGRID_EXPORT int Paint(const GridSheet &sheet, QPainter &painter, QPagedPaintDevice &device, const QString &title = {});
// The print preview (modal), printing through QPrinter.
KOGRID_EXPORT void Preview(const GridSheet &sheet, const QString &title, QWidget *parent = nullptr);
} // namespace GridPrinter
