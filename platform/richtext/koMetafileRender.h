#pragma once

#include "koRichTextExport.h"
#include <QByteArrayView>
#include <QImage>
#include <QSizeF>
#include <QString>

// Draws the Windows metafile pictures kept in rich text (WMF through libwmf's player, EMF through
// libuemf's record checks and a painter of our own) onto an image.
//
// Records that can't be drawn are left out and named in a log line; the rest is drawn. Hostile files are
// bounded: the input size, the number of records, the points and characters drawn, the memory the WMF
// player may take, the coordinates and the size of the image are all limited (see the constants below).
class KORICHTEXT_EXPORT TkoMetafileRender
{
public:
    enum class Kind { Wmf, Emf };

    static constexpr qsizetype kMaxBytes = 32 * 1024 * 1024;
    static constexpr int kMaxRecords = 100000;
    // Points of lines and shapes and characters of text drawn from one picture.
    static constexpr qint64 kMaxDrawnItems = 4000000;
    // The image is made at most this large; a larger size asked for is scaled down keeping its shape.
    static constexpr int kMaxSide = 4096;
    static constexpr qint64 kMaxPixels = 8 * 1024 * 1024;
    // Memory libwmf's player may allocate for one picture.
    static constexpr qsizetype kMaxWmfMemory = 64 * 1024 * 1024;

    // Draws the metafile onto a white image of aSize pixels (the picture fills it). False, with the reason
    // in aReason, when the bytes aren't a metafile of that kind or nothing of it could be drawn; aImage is
    // then left null.
    static bool Render(QByteArrayView aBytes, Kind aKind, QSize aSize, QImage &aImage, QString &aReason);

    // The picture's own size in points from its header (a placeable WMF's frame, an EMF's frame), or an
    // empty size when the header gives none.
    static QSizeF NaturalSize(QByteArrayView aBytes, Kind aKind);

    // aSize scaled down, keeping its shape, to the limits above; at least 1 x 1.
    static QSize BoundedSize(QSize aSize);
};
