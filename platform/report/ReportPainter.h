#pragma once

#include "koReportExport.h"

#include "ReportPageCache.h"

class QPainter;

// Draws a generated page; every output (preview, printer, PDF, PNG) replays the cache through it, so they
// all show the same thing. The painter's device units per millimetre are given; texts stay texts.
KOREPORT_EXPORT void reportPaintPage(QPainter &painter, const ReportPage &page, double unitsPerMm);
// Draws one item as a page would (the designer shows barcodes and rich texts as they print).
KOREPORT_EXPORT void reportPaintItem(QPainter &painter, const ReportItem &item, double unitsPerMm);
