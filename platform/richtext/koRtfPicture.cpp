#include "koRtfPicture.h"

#include "koMetafileRender.h"

#include <QBuffer>
#include <QImageReader>
#include <QPainter>
#include <QtDebug>
#include <QtEndian>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

namespace {

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

quint32 le32(const QByteArray &aBytes, qsizetype aOffset)
{
    if (aOffset + 4 > aBytes.size())
        return 0;
    return qFromLittleEndian<quint32>(aBytes.constData() + aOffset);
}

quint16 le16(const QByteArray &aBytes, qsizetype aOffset)
{
    if (aOffset + 2 > aBytes.size())
        return 0;
    return qFromLittleEndian<quint16>(aBytes.constData() + aOffset);
}

bool isDibHeaderSize(quint32 aSize)
{
    return aSize == 12 || aSize == 40 || aSize == 52 || aSize == 56 || aSize == 108 || aSize == 124;
}

// Screen pixels are taken at 96 per inch, as word processors do for pictures without a goal size.
constexpr double kPointsPerPixel = 72.0 / 96.0;
constexpr double kPointsPerHundredthMm = 72.0 / 2540.0;
constexpr double kMaxPoints = 22 * 72;
constexpr double kDecodedPixelsPerPoint = 2 * 96.0 / 72.0;
constexpr qint64 kMaxBitmapSide = 16384;
constexpr double kPixelsPerPoint = 96.0 / 72.0;
constexpr double kMaxMetafilePixels = 4.0 * 1024 * 1024;

} // namespace

void TkoRtfPictureSource::AppendHex(QByteArrayView aText)
{
    for (const char c : aText) {
        const int value = hexValue(c);
        if (value < 0)
            continue;
        if (pendingNibble < 0) {
            pendingNibble = value;
            continue;
        }
        bytes.append(char(pendingNibble * 16 + value));
        pendingNibble = -1;
    }
}

void TkoRtfPictureSource::AppendBinary(QByteArrayView aBytes)
{
    bytes.append(aBytes.data(), aBytes.size());
}

TkoRtfPicture::Format TkoRtfPicture::Recognise(const QByteArray &aBytes, TkoRtfPictureSource::Tag aTag)
{
    if (aBytes.startsWith("\x89PNG\r\n\x1a\n"))
        return Format::Png;
    if (aBytes.startsWith("\xff\xd8\xff"))
        return Format::Jpeg;
    if (aBytes.startsWith("GIF87a") || aBytes.startsWith("GIF89a"))
        return Format::Gif;
    if (aBytes.startsWith("BM") && aBytes.size() > 26 && isDibHeaderSize(le32(aBytes, 14)))
        return Format::Bmp;
    if (le32(aBytes, 0) == 1 && aBytes.size() >= 88 && aBytes.mid(40, 4) == " EMF")
        return Format::Emf;
    if (aBytes.startsWith("\xd7\xcd\xc6\x9a"))
        return Format::Wmf;
    const quint16 wmfType = le16(aBytes, 0);
    const quint16 wmfVersion = le16(aBytes, 4);
    if ((wmfType == 1 || wmfType == 2) && le16(aBytes, 2) == 9 && (wmfVersion == 0x300 || wmfVersion == 0x100))
        return Format::Wmf;
    if (isDibHeaderSize(le32(aBytes, 0)) && aBytes.size() > qsizetype(le32(aBytes, 0)))
        return Format::Dib;
    if (aTag == TkoRtfPictureSource::Tag::MacPict && !aBytes.isEmpty())
        return Format::MacPict;
    if (aTag == TkoRtfPictureSource::Tag::WindowsBitmap)
        return Format::WindowsBitmap;
    return Format::Unknown;
}

TkoRtfPicture TkoRtfPicture::Decode(const TkoRtfPictureSource &aSource, qint64 &aPixelBudget)
{
    TkoRtfPicture picture;
    const Format format = Recognise(aSource.bytes, aSource.tag);
    if (IsEmptyMetafile(aSource, format))
        return picture;
    switch (format) {
    case Format::Png:
        picture.DecodeRaster(aSource, aSource.bytes, QStringLiteral("png"), aPixelBudget);
        return picture;
    case Format::Jpeg:
        picture.DecodeRaster(aSource, aSource.bytes, QStringLiteral("jpeg"), aPixelBudget);
        return picture;
    case Format::Gif:
    case Format::Bmp:
    case Format::Unknown: // also formats Qt reads that word processors seldom embed (TIFF, WebP, ...)
        picture.DecodeRaster(aSource, aSource.bytes, QString(), aPixelBudget);
        return picture;
    case Format::Dib:
        picture.DecodeRaster(aSource, BmpFileOfDib(aSource.bytes), QString(), aPixelBudget);
        return picture;
    case Format::WindowsBitmap:
        // Its pixels are its data, checked against the size: counted, but never refused, so it is not lost.
        picture.image = DecodeWindowsBitmap(aSource);
        aPixelBudget -= qint64(picture.image.width()) * picture.image.height();
        break;
    case Format::Emf:
        picture.keptData = aSource.bytes;
        picture.kind = QStringLiteral("emf");
        break;
    case Format::Wmf:
        picture.keptData = aSource.bytes;
        picture.kind = QStringLiteral("wmf");
        break;
    case Format::MacPict:
        picture.keptData = aSource.bytes;
        picture.kind = QStringLiteral("pict");
        break;
    }
    const bool metafile = !picture.keptData.isEmpty();
    if (metafile) {
        // Sized first, so that the picture is drawn at the size it is shown; the drawn pixels count against the
        // text's budget like decoded ones, and past the budget the picture keeps its bytes behind a placeholder.
        picture.ComputeSize(aSource, true, QSize());
        if (aPixelBudget > 0)
            picture.DrawMetafile();
        aPixelBudget -= qint64(picture.image.width()) * picture.image.height();
    }
    if (picture.image.isNull())
        picture.image = Placeholder();
    if (!metafile || !(picture.widthPoints > 0) || !(picture.heightPoints > 0))
        picture.ComputeSize(aSource, metafile, picture.image.size());
    return picture;
}

void TkoRtfPicture::DecodeRaster(const TkoRtfPictureSource &aSource, const QByteArray &aBytes, const QString &aKind,
                                 qint64 &aPixelBudget)
{
    // PNG and JPEG go back as they came; others only when they are not decoded (the writer makes PNG of them).
    if (!aKind.isEmpty()) {
        keptData = aBytes;
        kind = aKind;
    }
    QBuffer buffer;
    buffer.setData(aBytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    const QSize full = reader.size();
    ComputeSize(aSource, false, full);
    const QSize target = full.isValid() ? DecodedSize(full) : QSize();
    qint64 cost = full.isValid() ? DecodingCost(reader.format(), full, target) : 0;
    if (cost > aPixelBudget) {
        LeaveUndecoded(aBytes, full, aPixelBudget);
        return;
    }
    if (target.isValid() && target != full)
        reader.setScaledSize(target);
    image = reader.read();
    if (!full.isValid()) {
        // No size in the header: the decoder's own limit bounded it, and what it made is counted now.
        ComputeSize(aSource, false, image.size());
        cost = qint64(image.width()) * image.height();
        if (cost > aPixelBudget) {
            LeaveUndecoded(aBytes, std::exchange(image, QImage()).size(), aPixelBudget);
            return;
        }
    }
    aPixelBudget -= cost;
    if (image.isNull())
        image = Placeholder();
}

// A metafile with no size of its own nor one given in the text draws nothing; word processors show nothing.
bool TkoRtfPicture::IsEmptyMetafile(const TkoRtfPictureSource &aSource, Format aFormat)
{
    using Tag = TkoRtfPictureSource::Tag;
    if (aSource.bytes.isEmpty())
        return aSource.tag == Tag::WindowsMetafile || aSource.tag == Tag::Emf;
    if (aFormat != Format::Emf && aFormat != Format::Wmf)
        return false;
    const bool width = aSource.goalWidthTwips > 0 || aSource.width > 0;
    const bool height = aSource.goalHeightTwips > 0 || aSource.height > 0;
    if (width && height)
        return false;
    const TkoMetafileRender::Kind kind = aFormat == Format::Emf ? TkoMetafileRender::Kind::Emf
                                                                : TkoMetafileRender::Kind::Wmf;
    return TkoMetafileRender::NaturalSize(aSource.bytes, kind).isEmpty();
}

QSize TkoRtfPicture::DecodedSize(QSize aFull) const
{
    // Twice the pixels of the shown size on a screen of 96 dots per inch: sharp on dense screens and in print.
    const double scale = std::min(1.0, std::max(widthPoints * kDecodedPixelsPerPoint / aFull.width(),
                                                heightPoints * kDecodedPixelsPerPoint / aFull.height()));
    if (scale >= 1.0)
        return aFull;
    return QSize(std::max(1, qRound(aFull.width() * scale)), std::max(1, qRound(aFull.height() * scale)));
}

qint64 TkoRtfPicture::DecodingCost(const QByteArray &aFormat, QSize aFull, QSize aTarget)
{
    const qint64 full = qint64(aFull.width()) * aFull.height();
    // Only JPEG is decoded at a smaller size (at most twice as wide and high as asked); every other decoder
    // makes the whole picture first and scales it after.
    if (aFormat == "jpeg")
        return std::min(full, 4 * qint64(aTarget.width()) * aTarget.height());
    return full;
}

void TkoRtfPicture::LeaveUndecoded(const QByteArray &aBytes, QSize aFull, qint64 aPixelBudget)
{
    qWarning("A picture of %dx%d pixels is shown as a placeholder: the pictures of the text have used up their "
             "decoded pixels (%lld left)",
             aFull.width(), aFull.height(), std::max<qint64>(aPixelBudget, 0));
    image = Placeholder();
    if (keptData.isEmpty()) {
        keptData = aBytes;
        kind = QStringLiteral("image");
    }
}

QImage TkoRtfPicture::Placeholder()
{
    QImage image(32, 32, QImage::Format_RGB32);
    image.fill(QColor(0xe0, 0xe0, 0xe0));
    QPainter painter(&image);
    painter.setPen(QColor(0x80, 0x80, 0x80));
    painter.drawRect(0, 0, 31, 31);
    painter.drawLine(0, 0, 31, 31);
    painter.drawLine(0, 31, 31, 0);
    return image;
}

QByteArray TkoRtfPicture::BmpFileOfDib(const QByteArray &aBytes)
{
    const quint32 headerSize = le32(aBytes, 0);
    quint32 paletteBytes = 0;
    if (headerSize == 12) {
        const quint16 bits = le16(aBytes, 10);
        if (bits <= 8)
            paletteBytes = 3u << bits;
    } else {
        const quint16 bits = le16(aBytes, 14);
        const quint32 compression = le32(aBytes, 16);
        quint32 colours = le32(aBytes, 32);
        if (colours == 0 && bits <= 8)
            colours = 1u << bits;
        paletteBytes = std::min<quint32>(colours, 256) * 4;
        if (headerSize == 40 && compression == 3)
            paletteBytes += 12; // the three colour masks of BI_BITFIELDS
    }
    const quint32 offset = 14 + headerSize + paletteBytes;
    QByteArray file("BM");
    file.resize(14);
    qToLittleEndian<quint32>(quint32(aBytes.size() + 14), file.data() + 2);
    qToLittleEndian<quint32>(0, file.data() + 6);
    qToLittleEndian<quint32>(offset, file.data() + 10);
    file.append(aBytes);
    return file;
}

QImage TkoRtfPicture::DecodeWindowsBitmap(const TkoRtfPictureSource &aSource)
{
    // A device-dependent bitmap: rows of \picwbpl bytes, top down, without a palette. Only the depths that
    // need no palette are drawn. A row must hold the width at its depth and the data all the rows, so the
    // picture never takes more memory than its data (a short row with a huge width would otherwise reserve
    // gigabytes for a few kilobytes).
    const qint64 width = aSource.width;
    const qint64 height = aSource.height;
    const qint64 stride = aSource.bytesPerLine;
    if (width <= 0 || height <= 0 || width > kMaxBitmapSide || height > kMaxBitmapSide || stride <= 0)
        return {};
    QImage::Format format = QImage::Format_Invalid;
    switch (aSource.bitsPerPixel) {
    case 1: format = QImage::Format_Mono; break;
    case 24: format = QImage::Format_BGR888; break;
    case 32: format = QImage::Format_RGB32; break;
    default: return {};
    }
    if (stride < (width * aSource.bitsPerPixel + 7) / 8 || stride * height > aSource.bytes.size())
        return {};
    QImage image(int(width), int(height), format);
    if (image.isNull())
        return {};
    const int rowBytes = int(std::min<qint64>(stride, image.bytesPerLine()));
    for (int y = 0; y < height; ++y)
        memcpy(image.scanLine(y), aSource.bytes.constData() + qsizetype(y) * stride, rowBytes);
    if (format == QImage::Format_Mono)
        image.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255)});
    return image;
}

void TkoRtfPicture::ComputeSize(const TkoRtfPictureSource &aSource, bool aMetafile, QSize aPixels)
{
    goalWidthTwips = std::max(0, aSource.goalWidthTwips);
    goalHeightTwips = std::max(0, aSource.goalHeightTwips);
    const double unit = aMetafile ? kPointsPerHundredthMm : kPointsPerPixel;
    double width = 0;
    double height = 0;
    if (goalWidthTwips > 0)
        width = goalWidthTwips / 20.0;
    else if (aSource.width > 0)
        width = aSource.width * unit;
    else
        width = std::max(aPixels.width(), 0) * kPointsPerPixel;
    if (goalHeightTwips > 0)
        height = goalHeightTwips / 20.0;
    else if (aSource.height > 0)
        height = aSource.height * unit;
    else
        height = std::max(aPixels.height(), 0) * kPointsPerPixel;
    const int scaleX = aSource.scaleX > 0 ? std::min(aSource.scaleX, 10000) : 100;
    const int scaleY = aSource.scaleY > 0 ? std::min(aSource.scaleY, 10000) : 100;
    // Hostile sizes are cut to the largest page (22 inches) rather than carried into the layout.
    widthPoints = std::min(width * scaleX / 100.0, kMaxPoints);
    heightPoints = std::min(height * scaleY / 100.0, kMaxPoints);
}

void TkoRtfPicture::DrawMetafile()
{
    TkoMetafileRender::Kind metafileKind;
    if (kind == QLatin1String("wmf"))
        metafileKind = TkoMetafileRender::Kind::Wmf;
    else if (kind == QLatin1String("emf"))
        metafileKind = TkoMetafileRender::Kind::Emf;
    else
        return;
    if (!(widthPoints > 0) || !(heightPoints > 0)) {
        const QSizeF natural = TkoMetafileRender::NaturalSize(keptData, metafileKind);
        if (natural.isEmpty())
            return;
        widthPoints = std::min(natural.width(), kMaxPoints);
        heightPoints = std::min(natural.height(), kMaxPoints);
    }
    // Drawn at twice the screen's 96 pixels per inch, so that it stays sharp when zoomed or printed.
    const double scale = std::min(2 * kPixelsPerPoint,
                                  std::sqrt(kMaxMetafilePixels / (widthPoints * heightPoints)));
    const QSize pixels(std::max(1, int(std::ceil(widthPoints * scale))), std::max(1, int(std::ceil(heightPoints * scale))));
    QString reason;
    if (!TkoMetafileRender::Render(keptData, metafileKind, pixels, image, reason))
        qWarning("A %s picture is shown as a placeholder: %s", qPrintable(kind), qUtf8Printable(reason));
}
