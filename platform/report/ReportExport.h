#pragma once

#include "koReportExport.h"

#include "ReportPageCache.h"

#include <QImage>

// Outputs besides PDF, each a replay of the page cache. Each writes its file(s) and returns false with a
// Czech message when it cannot (also when a picture it carries cannot be drawn: no output leaves one out in
// silence). Barcodes, charts, lines and shapes that a format carries as pictures are drawn once for each
// different thing they show and only as far as they lie on the page.

// A page as a picture, white background, at the resolution.
KOREPORT_EXPORT QImage reportPageImage(const ReportPageCache &pages, int pageIndex, int dpi = 150);
// PNG pages: "name.png" for one page, "name_1.png", "name_2.png", ... for more.
KOREPORT_EXPORT bool reportSavePng(const ReportPageCache &pages, const QString &fileName, int dpi = 150, QString *error = nullptr);

// HTML (or XHTML): one block per page, everything placed where it stands on the page, in millimetres: texts,
// lines and shapes as boxes with borders, check boxes as inputs, pictures, barcodes and charts as pictures
// inside the file. Throws EReportError when a picture cannot be drawn.
KOREPORT_EXPORT QString reportToHtml(const ReportPageCache &pages, bool xhtml = false);
// The file is written as its pages are made (never held whole) and replaced only when whole.
KOREPORT_EXPORT bool reportSaveHtml(const ReportPageCache &pages, const QString &fileName, bool xhtml = false, QString *error = nullptr);

// RTF (the system's writer): each page in reading order, a line of the page per paragraph (items side by
// side reached by tabs, with tab stops where they stand), rich texts with their formatting, pictures,
// barcodes, charts and lines across as pictures, check boxes as marks, a page break between pages. Throws
// EReportError when a picture cannot be drawn.
KOREPORT_EXPORT QByteArray reportToRtf(const ReportPageCache &pages);
KOREPORT_EXPORT bool reportSaveRtf(const ReportPageCache &pages, const QString &fileName, QString *error = nullptr);

// Plain text (UTF-8): the texts of each page in reading order, a line of the page per line (texts side by
// side separated by tabs), a form feed between pages.
KOREPORT_EXPORT QString reportToText(const ReportPageCache &pages);
KOREPORT_EXPORT bool reportSaveText(const ReportPageCache &pages, const QString &fileName, QString *error = nullptr);

// XLSX: the texts of all pages, one after another, in cells by their position: a row for each line of items
// and a column for each left edge; a number where the component held a number, else the text as it is;
// check boxes as marks; frames (rectangles that are only an outline) as the borders of the cells they enclose;
// pictures, barcodes, charts, lines and other shapes as pictures at their cells.
KOREPORT_EXPORT bool reportSaveXlsx(const ReportPageCache &pages, const QString &fileName, QString *error = nullptr);
