#pragma once

#include "koReportExport.h"

#include "ReportModel.h"

#include <QPointF>
#include <QRectF>
#include <QSizeF>

#include <vector>

// A barcode as vector shapes in the symbol's own units (libzint's vector output): bars and modules as
// rectangles, the human-readable text as strings placed by their baseline.
struct KOREPORT_EXPORT ReportBarcodeSymbol
{
    struct Text
    {
        QPointF baseline;     // where the text's baseline meets its alignment point
        double size = 0;      // font height in symbol units
        int alignment = 0;    // 0 centre, 1 left, 2 right
        QString text;
    };
    QSizeF size;
    std::vector<QRectF> bars;
    std::vector<Text> texts;
    QString error;            // why nothing was encoded (Czech); empty when the symbol holds the value

    bool isEmpty() const { return bars.empty(); }
};

// Encodes a value; a value the symbology cannot hold gives an empty symbol with the reason.
KOREPORT_EXPORT ReportBarcodeSymbol reportBarcode(BarcodeKind kind, const QString &value);
