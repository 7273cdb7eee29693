#include "koPictureDecode.h"

#include "koImagingResStr.h"

#include <QBuffer>
#include <QImageReader>
#include <QImageWriter>

namespace {

// A reader over the bytes that decides the format from the content only.
struct Reader
{
    explicit Reader(const QByteArray &bytes)
    {
        buffer.setData(bytes);
        buffer.open(QIODevice::ReadOnly);
        reader.setDevice(&buffer);
        reader.setDecideFormatFromContent(true);
        reader.setAutoTransform(true);
        // Qt's own allocation bound, set to what the pixel limit allows at four bytes a pixel.
        reader.setAllocationLimit(int(koMaxPicturePixels * 4 / (1024 * 1024)) + 1);
    }
    QBuffer buffer;
    QImageReader reader;
};

int bitsPerPixel(QImage::Format format)
{
    switch (format) {
    case QImage::Format_Invalid:
        return 0;
    case QImage::Format_Mono:
    case QImage::Format_MonoLSB:
        return 1;
    case QImage::Format_Indexed8:
    case QImage::Format_Grayscale8:
    case QImage::Format_Alpha8:
        return 8;
    case QImage::Format_Grayscale16:
        return 16;
    case QImage::Format_RGB32:
    case QImage::Format_RGB888:
    case QImage::Format_BGR888:
        return 24;
    default: {
        const QImage probe(1, 1, format);
        return probe.hasAlphaChannel() ? 32 : qMin(probe.depth(), 48);
    }
    }
}

bool withinLimit(const QSize &size)
{
    return size.isValid() && qint64(size.width()) * size.height() <= koMaxPicturePixels;
}

QString tooLarge(const QSize &size)
{
    return QString::fromUtf8(_STR_IMG_TooLarge)
        .arg(size.width())
        .arg(size.height())
        .arg(koMaxPicturePixels / 1'000'000);
}

} // namespace

PictureInfo pictureInfo(const QByteArray &bytes)
{
    PictureInfo info;
    if (bytes.isEmpty())
        return info;
    Reader r(bytes);
    if (!r.reader.canRead())
        return info;
    info.format = r.reader.format();
    info.size = r.reader.size();
    info.bitsPerPixel = bitsPerPixel(r.reader.imageFormat());
    info.valid = !info.format.isEmpty() && info.size.isValid();
    return info;
}

bool isPicture(const QByteArray &bytes)
{
    const PictureInfo info = pictureInfo(bytes);
    return info.valid && withinLimit(info.size);
}

QImage decodePicture(const QByteArray &bytes, QString *error)
{
    const auto fail = [error](const QString &reason) {
        if (error)
            *error = reason;
        return QImage();
    };
    if (bytes.isEmpty())
        return fail(QString::fromUtf8(_STR_IMG_NotAPicture));
    Reader r(bytes);
    if (!r.reader.canRead())
        return fail(QString::fromUtf8(_STR_IMG_NotAPicture));
    const QSize size = r.reader.size();
    if (size.isValid() && !withinLimit(size))
        return fail(tooLarge(size));
    QImage image = r.reader.read();
    if (image.isNull())
        return fail(QString::fromUtf8(_STR_IMG_NotDecoded).arg(r.reader.errorString()));
    // A format that gives no size in its header is checked after the fact.
    if (!withinLimit(image.size()))
        return fail(tooLarge(image.size()));
    return image;
}

QImage decodeThumbnail(const QByteArray &bytes, const QSize &box, PictureInfo *info)
{
    if (info)
        *info = PictureInfo();
    if (bytes.isEmpty() || box.isEmpty())
        return QImage();
    Reader r(bytes);
    if (!r.reader.canRead())
        return QImage();
    const QSize size = r.reader.size();
    if (info) {
        info->format = r.reader.format();
        info->size = size;
        info->bitsPerPixel = bitsPerPixel(r.reader.imageFormat());
        info->valid = size.isValid();
    }
    if (size.isValid() && !withinLimit(size))
        return QImage();
    // Photos turned by their orientation tag swap the sides of what the reader's size says.
    const bool turned = r.reader.transformation() & QImageIOHandler::TransformationRotate90;
    const QSize shown = turned ? size.transposed() : size;
    if (size.isValid() && (shown.width() > box.width() || shown.height() > box.height())) {
        QSize target = shown.scaled(box, Qt::KeepAspectRatio);
        target = target.expandedTo(QSize(1, 1));
        r.reader.setScaledSize(turned ? target.transposed() : target);
    }
    QImage image = r.reader.read();
    if (image.isNull() || !withinLimit(image.size()))
        return QImage();
    if (info && !info->valid) {
        info->size = image.size();
        info->bitsPerPixel = bitsPerPixel(image.format());
        info->valid = true;
    }
    if (image.width() > box.width() || image.height() > box.height())
        image = image.scaled(box, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    return image;
}

QByteArray encodePng(const QImage &image)
{
    if (image.isNull())
        return QByteArray();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "png");
    writer.write(image);
    return bytes;
}
