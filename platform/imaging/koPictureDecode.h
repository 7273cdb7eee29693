#pragma once

#include "koImagingExport.h"

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

// Pictures from outside (files, blobs) are decoded by their content through QImageReader and Qt's image
// format plug-ins; the name of a file plays no part. Every decode is bounded: a picture whose header declares
// more pixels than the limit is refused before anything is decoded, so a few hundred bytes of a forged header
// cannot ask for gigabytes.

// The most pixels a picture may declare (100 megapixels: a 12-megapixel photo has room eight times over).
inline constexpr qint64 koMaxPicturePixels = 100'000'000;

// What the header of a picture says, read without decoding the picture.
struct KOIMAGING_EXPORT PictureInfo
{
    bool valid = false;
    QByteArray format;     // "png", "jpeg"...
    QSize size;            // as stored (before the orientation of a photo is applied)
    int bitsPerPixel = 0;  // bits per sample x samples per pixel
};

// The header of the picture; not valid when the bytes are no picture Qt can read.
KOIMAGING_EXPORT PictureInfo pictureInfo(const QByteArray &bytes);
// True when the bytes are a picture of a known format within the pixel limit.
KOIMAGING_EXPORT bool isPicture(const QByteArray &bytes);
// The whole picture (orientation of photos applied); a null image and a Czech reason when it is no picture,
// too large or cannot be decoded.
KOIMAGING_EXPORT QImage decodePicture(const QByteArray &bytes, QString *error = nullptr);
// The picture decoded at a size that fits into box (never enlarged), keeping its proportions. Formats that
// can decode at a smaller size (JPEG's scaled decoding) never build the full picture in memory.
KOIMAGING_EXPORT QImage decodeThumbnail(const QByteArray &bytes, const QSize &box, PictureInfo *info = nullptr);
// The picture as PNG; empty for a null image.
KOIMAGING_EXPORT QByteArray encodePng(const QImage &image);
