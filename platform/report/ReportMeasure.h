#pragma once

#include "koReportExport.h"

#include "ReportModel.h"

#include <QFont>

#include <memory>

class QPaintDevice;
class QTextDocument;

// Fonts and text measurement of the report layer. Everything is measured on a 72 dpi device, so one unit
// is one point whatever screen or printer the report is shown on.

// The font a template's family stands for: the Windows families of the templates map to metric-compatible
// Liberation fonts ("Courier New" to Liberation Mono, whose bold face has the advance of the regular one,
// so two texts printed one over the other stay aligned).
KOREPORT_EXPORT QFont reportQFont(const ReportFont &font);
KOREPORT_EXPORT QPaintDevice *reportMeasureDevice();
// Height in millimetres of the text in the font at the width (wrapped when asked).
KOREPORT_EXPORT double reportTextHeight(const QString &text, const ReportFont &font, double width, bool wordWrap);
// A document laid out at the width in millimetres: stored rich text (RTF, plain or compressed) when `rich`,
// else plain text in the font.
KOREPORT_EXPORT std::shared_ptr<QTextDocument> reportDocument(const QByteArray &content, bool rich,
                                                              const ReportFont &font, double width);
// The height in points of the document's part that starts at `top` (points) and ends on a line boundary
// within `available` points; `available` when even the first line does not fit (it is then cut).
KOREPORT_EXPORT double reportDocumentBreak(const QTextDocument &document, double top, double available);
