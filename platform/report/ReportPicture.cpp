/*
 * Readies encoded picture bytes for a frame: the header's size is compared with the pixels the
 * frame needs at ReportPicture::Dpi, and the reader is told to decode no more than that. JPEG
 * keeps its own bytes when not reduced, else the reduced image encoded again; other formats keep
 * only the image. A failed decode fills `problem` instead.
 */
#include "ReportPicture.h"

#include "koReportResStr.h"

#include <QBuffer>
#include <QImageReader>
#include <QImageWriter>
#include <QtMath>

ReportPicture reportPictureFor(const QByteArray &bytes, const QSizeF &frameMm)
{
    ReportPicture picture;
    if (bytes.isEmpty())
        return picture;
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    const bool isJpeg = reader.format() == "jpeg";
    const QSize full = reader.size();
    // 40 mm gives 40 / 25.4 * 300 = 472.4, rounded up to 473 pixels.
    const QSize needed(qCeil(frameMm.width() / 25.4 * ReportPicture::Dpi), qCeil(frameMm.height() / 25.4 * ReportPicture::Dpi));
    bool reduced = false;
    // Pictures are only reduced, never enlarged; an unknown size or empty frame decodes whole, and
    // expandedTo keeps at least one pixel.
    if (full.isValid() && !needed.isEmpty() && (full.width() > needed.width() || full.height() > needed.height())) {
        // JPEG decodes straight at the smaller size; other formats are decoded whole and then scaled
        reader.setScaledSize(full.scaled(needed, Qt::KeepAspectRatio).expandedTo(QSize(1, 1)));
        reduced = true;
    }
    picture.image = reader.read();
    if (picture.image.isNull()) {
        // Estimated at four bytes a pixel against the reader's limit in megabytes.
        const bool tooLarge = full.isValid() && qint64(full.width()) * full.height() * 4 > qint64(QImageReader::allocationLimit()) * 1024 * 1024;
        picture.problem = tooLarge ? QString::fromUtf8(_STR_PictureTooLarge).arg(full.width()).arg(full.height())
                                   : QString::fromUtf8(_STR_PictureUnreadable);
        return picture;
    }
    picture.size = picture.image.size();
    if (!isJpeg)
        return picture;
    if (!reduced) {
        picture.jpeg = bytes;
        return picture;
    }
    QBuffer out(&picture.jpeg);
    out.open(QIODevice::WriteOnly);
    QImageWriter writer(&out, "jpeg");
    writer.setQuality(90);
    // A failed encoding leaves no JPEG bytes but keeps the image.
    if (!writer.write(picture.image))
        picture.jpeg.clear();
    return picture;
}
