#include "koPictureDecode.h"

#include "koImagingResStr.h"

#include <QBuffer>
#include <QImageReader>
#include <QImageWriter>
#include <QXmlStreamReader>

#include <zlib.h>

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

bool isGif(const QByteArray &bytes)
{
    return bytes.size() >= 13 && (bytes.startsWith("GIF87a") || bytes.startsWith("GIF89a"));
}

// Qt draws every frame of a GIF into a canvas of the size its header declares (the "logical screen"), which
// may be far larger than the first frame the reader reports.
QSize gifCanvas(const QByteArray &bytes)
{
    const auto word = [&bytes](int at) { return int(uchar(bytes[at])) | int(uchar(bytes[at + 1])) << 8; };
    return {word(6), word(8)};
}

// The bits of a GIF's colour table (its pixels index it); 8 when it has no global table.
int gifBits(const QByteArray &bytes)
{
    const uchar flags = uchar(bytes[10]);
    return (flags & 0x80) ? (flags & 0x07) + 1 : 8;
}

// The size the decoder must hold in memory: for a GIF the larger of its canvas and its first frame.
QSize decodedSize(const QByteArray &bytes, const QSize &readerSize)
{
    if (!isGif(bytes))
        return readerSize;
    const QSize canvas = gifCanvas(bytes);
    return readerSize.isValid() ? canvas.expandedTo(readerSize) : canvas;
}

bool isSvgFormat(const QByteArray &format)
{
    return format == "svg" || format == "svgz";
}

// The text of an SVG drawing, inflated when it is compressed; empty with the reason when it inflates too far.
QByteArray svgText(const QByteArray &bytes, QString *problem)
{
    if (bytes.size() < 2 || uchar(bytes[0]) != 0x1f || uchar(bytes[1]) != 0x8b)
        return bytes;
    z_stream stream{};
    if (inflateInit2(&stream, 16 + MAX_WBITS) != Z_OK)
        return {};
    QByteArray text;
    char chunk[64 * 1024];
    stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(bytes.constData()));
    stream.avail_in = uInt(bytes.size());
    int status = Z_OK;
    while (status == Z_OK) {
        stream.next_out = reinterpret_cast<Bytef *>(chunk);
        stream.avail_out = sizeof chunk;
        status = inflate(&stream, Z_NO_FLUSH);
        text.append(chunk, qsizetype(sizeof chunk - stream.avail_out));
        if (text.size() > koMaxSvgBytes) {
            *problem = QString::fromUtf8(_STR_IMG_SvgTooLong).arg(koMaxSvgBytes / (1024 * 1024));
            inflateEnd(&stream);
            return {};
        }
        if (status == Z_BUF_ERROR && stream.avail_in == 0)
            break;
    }
    inflateEnd(&stream);
    return text;
}

// A reference inside the drawing itself (an element's id) or a picture carried in it (a data: address).
bool isInsideReference(QStringView value)
{
    value = value.trimmed();
    return value.isEmpty() || value.startsWith(u'#') || value.startsWith(u"data:", Qt::CaseInsensitive);
}

// Everything Qt's SVG renderer would load from outside is named by an href (pictures, other drawings) or by an
// external entity; a drawing that names anything but itself is refused, so that showing a picture never reads
// a file of the viewing computer, blocks on a device or asks the network. The elements are counted so that
// the drawing's cost is bounded before Qt parses it into its own tree.
QString svgProblem(const QByteArray &bytes)
{
    QString problem;
    const QByteArray text = svgText(bytes, &problem);
    if (!problem.isEmpty())
        return problem;
    QXmlStreamReader xml(text);
    int elements = 0;
    while (!xml.atEnd()) {
        switch (xml.readNext()) {
        case QXmlStreamReader::DTD:
            for (const QXmlStreamEntityDeclaration &entity : xml.entityDeclarations())
                if (!entity.systemId().isEmpty() || !entity.publicId().isEmpty())
                    return QString::fromUtf8(_STR_IMG_SvgOutside).arg(entity.systemId().toString());
            break;
        case QXmlStreamReader::StartElement:
            if (++elements > koMaxSvgElements)
                return QString::fromUtf8(_STR_IMG_SvgTooMany).arg(koMaxSvgElements);
            for (const QXmlStreamAttribute &attribute : xml.attributes())
                if (attribute.name() == u"href" && !isInsideReference(attribute.value()))
                    return QString::fromUtf8(_STR_IMG_SvgOutside).arg(attribute.value().left(80).toString());
            break;
        default:
            break;
        }
    }
    if (xml.hasError())
        return QString::fromUtf8(_STR_IMG_SvgDamaged).arg(xml.errorString());
    return {};
}

// Why a picture of this size can't be decoded; empty when it can. A format that decodes at a smaller size
// (JPEG, SVG) is held to the general limit, any other to the limit of what is decoded whole.
QString sizeProblem(QImageReader &reader, const QSize &size)
{
    if (!size.isValid())
        return {};
    if (!withinLimit(size))
        return tooLarge(size);
    const bool scales = reader.supportsOption(QImageIOHandler::ScaledSize);
    if (!scales && qint64(size.width()) * size.height() > koMaxWholeDecodePixels)
        return QString::fromUtf8(_STR_IMG_TooLargeWhole)
            .arg(size.width())
            .arg(size.height())
            .arg(QString::fromLatin1(reader.format().toUpper()))
            .arg(koMaxWholeDecodePixels / 1'000'000);
    return {};
}

} // namespace

QString pictureProblem(const QByteArray &bytes, bool *known)
{
    if (known)
        *known = false;
    const QString notAPicture = QString::fromUtf8(_STR_IMG_NotAPicture);
    if (bytes.isEmpty())
        return notAPicture;
    Reader r(bytes);
    if (!r.reader.canRead() || r.reader.format().isEmpty())
        return notAPicture;
    if (known)
        *known = true;
    if (isSvgFormat(r.reader.format())) {
        const QString svg = svgProblem(bytes);
        if (!svg.isEmpty())
            return svg;
    }
    const QSize size = decodedSize(bytes, r.reader.size());
    if (!size.isValid())
        return notAPicture;
    return sizeProblem(r.reader, size);
}

PictureInfo pictureInfo(const QByteArray &bytes)
{
    PictureInfo info;
    if (bytes.isEmpty())
        return info;
    Reader r(bytes);
    if (!r.reader.canRead())
        return info;
    info.format = r.reader.format();
    // Qt reads a drawing's size by parsing it whole, with whatever it refers to.
    if (isSvgFormat(info.format) && !svgProblem(bytes).isEmpty())
        return info;
    info.size = decodedSize(bytes, r.reader.size());
    info.bitsPerPixel = isGif(bytes) ? gifBits(bytes) : bitsPerPixel(r.reader.imageFormat());
    info.valid = !info.format.isEmpty() && info.size.isValid();
    return info;
}

bool isPicture(const QByteArray &bytes)
{
    return pictureProblem(bytes).isEmpty();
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
    if (isSvgFormat(r.reader.format())) {
        const QString svg = svgProblem(bytes);
        if (!svg.isEmpty())
            return fail(svg);
    }
    const QSize size = decodedSize(bytes, r.reader.size());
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

QImage decodeThumbnail(const QByteArray &bytes, const QSize &box, PictureInfo *info, QString *error)
{
    const auto fail = [error](const QString &reason) {
        if (error)
            *error = reason;
        return QImage();
    };
    if (info)
        *info = PictureInfo();
    if (bytes.isEmpty() || box.isEmpty())
        return fail(QString::fromUtf8(_STR_IMG_NotAPicture));
    Reader r(bytes);
    if (!r.reader.canRead())
        return fail(QString::fromUtf8(_STR_IMG_NotAPicture));
    if (isSvgFormat(r.reader.format())) {
        const QString svg = svgProblem(bytes);
        if (!svg.isEmpty())
            return fail(svg);
    }
    const QSize readerSize = r.reader.size();
    const QSize size = decodedSize(bytes, readerSize);
    if (info) {
        info->format = r.reader.format();
        info->size = size;
        info->bitsPerPixel = isGif(bytes) ? gifBits(bytes) : bitsPerPixel(r.reader.imageFormat());
        info->valid = size.isValid();
    }
    const QString tooBig = sizeProblem(r.reader, size);
    if (!tooBig.isEmpty())
        return fail(tooBig);
    // Photos turned by their orientation tag swap the sides of what the reader's size says.
    const bool turned = r.reader.transformation() & QImageIOHandler::TransformationRotate90;
    const QSize shown = turned ? readerSize.transposed() : readerSize;
    if (readerSize.isValid() && (shown.width() > box.width() || shown.height() > box.height())) {
        QSize target = shown.scaled(box, Qt::KeepAspectRatio);
        target = target.expandedTo(QSize(1, 1));
        r.reader.setScaledSize(turned ? target.transposed() : target);
    }
    QImage image = r.reader.read();
    if (image.isNull())
        return fail(QString::fromUtf8(_STR_IMG_NotDecoded).arg(r.reader.errorString()));
    if (!withinLimit(image.size()))
        return fail(tooLarge(image.size()));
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
