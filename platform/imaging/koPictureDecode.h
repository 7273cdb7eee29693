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
// A format that can only be decoded whole (PNG, TIFF, GIF...) builds the whole picture in memory even for its
// thumbnail: such a picture may have at most this many pixels (a 24-megapixel scan or camera picture fits), so
// that showing it stays within about 100 MB. JPEG pictures decode at thumbnail size and keep the limit above.
inline constexpr qint64 koMaxWholeDecodePixels = 25'000'000;
// An SVG drawing is drawn element by element on every decode: more elements than this are refused.
inline constexpr int koMaxSvgElements = 10'000;
// The most bytes a compressed SVG drawing may inflate to.
inline constexpr qint64 koMaxSvgBytes = 32 * 1024 * 1024;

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
// Why the bytes can't be taken as a picture (a Czech sentence): no known format, more pixels than can be
// decoded and shown, an SVG drawing with too many elements or one that refers to anything outside itself
// (a file, a device, an address). Empty when they are a picture that can be shown. `known` tells whether the
// bytes are of a known picture format at all.
KOIMAGING_EXPORT QString pictureProblem(const QByteArray &bytes, bool *known = nullptr);
// True when pictureProblem finds nothing.
KOIMAGING_EXPORT bool isPicture(const QByteArray &bytes);
// The whole picture (orientation of photos applied); a null image and a Czech reason when it is no picture,
// too large or cannot be decoded.
KOIMAGING_EXPORT QImage decodePicture(const QByteArray &bytes, QString *error = nullptr);
// The picture decoded at a size that fits into box (never enlarged), keeping its proportions. Formats that
// can decode at a smaller size (JPEG's scaled decoding) never build the full picture in memory.
// A null image (and the reason in error) for what pictureProblem refuses.
KOIMAGING_EXPORT QImage decodeThumbnail(const QByteArray &bytes, const QSize &box, PictureInfo *info = nullptr,
                                        QString *error = nullptr);
// The picture as PNG; empty for a null image.
KOIMAGING_EXPORT QByteArray encodePng(const QImage &image);
