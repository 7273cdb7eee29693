#pragma once

#include "koReportExport.h"

#include "ReportModel.h"

#include <QImage>
#include <QRectF>

#include <memory>
#include <optional>
#include <vector>

class QTextDocument;
struct ReportBarcodeSymbol;

enum class ReportItemKind { Text, Shape, Line, CheckBox, Image, Document, Barcode, Chart };

// One thing drawn on a generated page; the rectangle is in millimetres from the page's top left corner.
struct KOREPORT_EXPORT ReportItem
{
    ReportItemKind kind = ReportItemKind::Text;
    QString component;        // the name of the component that made it
    QRectF rect;
    QString text;             // texts; the plain text of a document part (for search and exports)
    ReportFont font;
    TextAlignment alignment = TextAlignment::Left;
    bool wordWrap = false;
    ShapeKind shape = ShapeKind::Rectangle;
    QString fillColor;
    double penWidth = 0;
    bool checked = false;
    bool pageBand = false;    // made by a page header or footer
    // The band part that placed it, counted through the run: the items of one band (up to a subreport in it)
    // share it, the columns of one row too, and a later band's items lie below an earlier one's on a page.
    int block = 0;
    // Data texts and variables that hold a number: the number (exports write it as a number, not the text).
    std::optional<double> number;
    // Pictures: prepared at the size the page needs. A JPEG picture keeps only its JPEG bytes at that size
    // (the exports embed them as they are; reportItemImage decodes them where the picture is drawn), any
    // other picture its decoded image. Equal pictures of a run share one copy.
    QImage image;
    QByteArray jpeg;
    QSize imageSize;
    // Rich texts and memos: the laid-out document (in points) shared by the parts of one text that break
    // across pages, and the part of it this item shows (in points from the document's top).
    std::shared_ptr<QTextDocument> document;
    double documentTop = 0;
    double documentHeight = 0;
    // Barcodes: the encoded symbol, stretched over the rectangle (square symbols keep their proportions);
    // a symbol that holds nothing is drawn as an empty frame.
    std::shared_ptr<const ReportBarcodeSymbol> barcode;
    // Charts: the labelled values in their order.
    ChartKind chart = ChartKind::Bar;
    std::vector<std::pair<QString, double>> chartValues;
};

struct KOREPORT_EXPORT ReportPage
{
    std::vector<ReportItem> items;
    int pageNumber = 1;       // as printed: counted within a group that restarts the numbering
    int pageCount = 1;        // the pages of that numbering run
    QString outline;          // the text of the outline entry (the page's first group header)
};

// The generated report: pages that the outputs replay.
struct KOREPORT_EXPORT ReportPageCache
{
    QString documentName;
    ReportPageSetup page;
    std::vector<ReportPage> pages;
    // Problems that did not stop the report (a value a barcode cannot hold), once per component.
    QStringList warnings;

    // Every text of the page in reading order (top to bottom, left to right).
    QStringList pageTexts(int pageIndex) const;
    // The items made by a component, on all pages (page index, item).
    std::vector<std::pair<int, const ReportItem *>> itemsOf(const QString &component) const;
};

// Millimetres and points.
inline constexpr double PointsPerMm = 72.0 / 25.4;
