#pragma once

#include "koReportExport.h"

#include <QByteArray>
#include <QImage>
#include <QSizeF>
#include <QString>

// A picture made ready for a page: decoded at no more pixels than its frame needs at the print resolution
// (a 12-megapixel photo in a 40 mm frame becomes about 470 pixels wide), so that neither memory nor the
// outputs carry pixels nobody sees. JPEG pictures stay JPEG: their bytes as they came when they are not
// larger than needed, else the reduced picture encoded as JPEG again.
struct KOREPORT_EXPORT ReportPicture
{
    static constexpr int Dpi = 300;

    QImage image;
    QByteArray jpeg;
    QSize size;               // the pixels of the picture as prepared (also when only its JPEG bytes are kept)
    QString problem;          // why an undecodable or oversized picture is not shown (Czech); empty else
};

// Decodes the picture's bytes for a frame of `frameMm` millimetres (keeping its proportions).
KOREPORT_EXPORT ReportPicture reportPictureFor(const QByteArray &bytes, const QSizeF &frameMm);
