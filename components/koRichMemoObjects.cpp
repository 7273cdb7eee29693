/*
 * Turns pictures and OLE objects into image characters of a QTextDocument and reads them back.
 * Each insertion adds the shown image to the document as an image resource under a fresh name. It
 * also sets format properties that TkoOleImage's constructor and koDocumentObjects read again:
 * object class, kept bytes with their kind, and goal size. Sizes are set in points, with pixels
 * counted at 96 per inch and twips at 20 per point. koTextFormat strips these properties so that
 * text typed next to a picture stays text.
 */
#include "koRichMemoObjects.h"

#include "koPictureFile.h"

#include <koRichTextObjects.h>

#include <QAtomicInt>
#include <QBuffer>
#include <QIODevice>
#include <QImageReader>
#include <QImageWriter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QUrl>

#include <algorithm>
#include <cmath>

namespace {

// Pictures are shown at 96 pixels per inch, as the reader shows those of stored texts.
constexpr double PointsPerPixel = 72.0 / 96.0;

// Every inserted picture gets a resource name of its own in its document.
QString newResourceName()
{
    // The atomic counter keeps names distinct even when documents on several threads insert at
    // once; the first name ends in 1.
    static QAtomicInt counter;
    return QStringLiteral("korichmemo:object/%1").arg(counter.fetchAndAddRelaxed(1) + 1);
}

constexpr double PointsPerInch = 72.0;
constexpr double PointsPerCm = PointsPerInch / 2.54;
constexpr int ScaledJpegQuality = 90;

// The size a picture is shown at, in points: its pixels at 96 per inch, made smaller to fit the page.
QSizeF shownSize(QSize aPixels)
{
    const double width = aPixels.width() * PointsPerPixel;
    const double height = aPixels.height() * PointsPerPixel;
    // The fit factor never exceeds 1, so small pictures keep their size. Example: 3000 x 2000
    // pixels is 2250 x 1500 pt; the page allows 481.9 x 680.3 pt, so fit = 0.2142 and the picture
    // shows at 481.9 x 321.3 pt.
    const double fit = std::min({1.0, TkoWPImage::MaxShownWidthCm * PointsPerCm / width,
                                 TkoWPImage::MaxShownHeightCm * PointsPerCm / height});
    return QSizeF(width * fit, height * fit);
}

QByteArray encodePicture(const QImage &aPicture, const char *aFormat, int aQuality)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, aFormat);
    writer.setQuality(aQuality);
    // An empty array on a failed write lets callers treat "no kept bytes" and "encoding failed"
    // the same way.
    return writer.write(aPicture) ? bytes : QByteArray();
}

QTextImageFormat pictureFormat(QTextDocument &aDocument, const QImage &aPicture, const char *aClass)
{
    const QString name = newResourceName();
    // The resource must exist before the format names it, or the document has nothing to draw for
    // the image character.
    aDocument.addResource(QTextDocument::ImageResource, QUrl(name), aPicture);
    QTextImageFormat format;
    format.setName(name);
    format.setProperty(koRichText::ObjectClass, QString::fromLatin1(aClass));
    return format;
}

} // namespace

void TkoOleSourceStream::ReadData(QIODevice &aStream)
{
    m_data = aStream.readAll();
}

void TkoOleSourceStream::WriteData(QIODevice &aStream) const
{
    aStream.write(m_data);
}

void TkoOleSourceStream::Assign(const TkoOleSourceStream &aSource)
{
    // Clearing first means an empty source leaves this stream empty too, not holding its earlier
    // bytes.
    m_data.clear();
    if (!aSource.Empty())
        m_data = aSource.m_data;
}

const QStringList &TkoWPImage::FileExtensions()
{
    static const QStringList extensions = {
        QStringLiteral(".TIF"), QStringLiteral(".TIFF"), QStringLiteral(".FAX"),   QStringLiteral(".G3N"),
        QStringLiteral(".G3F"), QStringLiteral(".JPG"),  QStringLiteral(".JPEG"),  QStringLiteral(".JPE"),
        QStringLiteral(".PCX"), QStringLiteral(".DIB"),  QStringLiteral(".RLE"),   QStringLiteral(".ICO"),
        QStringLiteral(".CUR"), QStringLiteral(".PNG"),  QStringLiteral(".TGA"),   QStringLiteral(".TARGA"),
        QStringLiteral(".VDA"), QStringLiteral(".ICB"),  QStringLiteral(".VST"),   QStringLiteral(".PIX"),
        QStringLiteral(".PXM"), QStringLiteral(".PPM"),  QStringLiteral(".PGM"),   QStringLiteral(".PBM"),
        QStringLiteral(".JP2"), QStringLiteral(".J2K"),  QStringLiteral(".JPC"),   QStringLiteral(".J2C"),
        QStringLiteral(".GIF"), QStringLiteral(".P2K"),
    };
    return extensions;
}

QImage TkoWPImage::Decode(const QByteArray &aBytes)
{
    return koDecodePicture(aBytes);
}

bool TkoWPImage::Insert(QTextCursor &aCursor, const QImage &aPicture)
{
    if (aPicture.isNull() || !aCursor.document())
        return false;
    QTextImageFormat format = pictureFormat(*aCursor.document(), aPicture, koRichText::kWPImageClass);
    // Unlike InsertFile, no fit to the page is applied here; the picture keeps its full 96-dpi
    // size.
    format.setWidth(aPicture.width() * PointsPerPixel);
    format.setHeight(aPicture.height() * PointsPerPixel);
    aCursor.insertImage(format);
    return true;
}

TkoWPImage::FileInsert TkoWPImage::InsertFile(QTextCursor &aCursor, const QByteArray &aFileBytes)
{
    FileInsert result;
    if (!aCursor.document() || aFileBytes.isEmpty())
        return result;
    QBuffer buffer;
    buffer.setData(aFileBytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setDecideFormatFromContent(true);
    reader.setAutoTransform(true);
    // The format is queried before read(), while the reader still sits at the start of the buffer.
    const QByteArray kind = reader.format();
    // A photo turned by its EXIF note is shown turned; its bytes would be read back unturned.
    const bool turned = reader.transformation() != QImageIOHandler::TransformationNone;
    // A 90 or 270 degree turn swaps width and height, so the size the reader reports is transposed
    // to get the upright size.
    const bool across = reader.transformation() & QImageIOHandler::TransformationRotate90;
    const QSize stored = reader.size();
    const QSize original = across ? stored.transposed() : stored;
    QSize target;
    if (original.isValid()) {
        const QSizeF shown = shownSize(original);
        // The pixel budget is the shown size in inches times MaxDotsPerInch, at least 1. For the
        // 3000 x 2000 example, 481.9 x 321.3 pt gives 2007 x 1338 pixels, so the picture is scaled
        // to 2007 x 1338.
        const QSize most(std::max(1, int(shown.width() / PointsPerInch * MaxDotsPerInch)),
                         std::max(1, int(shown.height() / PointsPerInch * MaxDotsPerInch)));
        if (original.width() > most.width() || original.height() > most.height()) {
            target = original.scaled(most, Qt::KeepAspectRatio);
            // Decoded straight at that size (the file's own orientation), which JPEG does at a fraction of
            // the work of decoding the whole picture.
            reader.setScaledSize(across ? target.transposed() : target);
        }
    }
    QImage picture = reader.read();
    if (picture.isNull())
        return result;
    // Some readers cannot report a size before decoding; then the decoded size stands for the
    // original and nothing was scaled.
    result.Original = original.isValid() ? original : picture.size();
    const QSizeF shown = shownSize(result.Original);
    QByteArray kept;
    QString keptKind;
    if (target.isValid()) {
        result.Scaled = true;
        // Transparency forces PNG even when the source was JPEG, because JPEG would lose the alpha
        // channel.
        const bool png = kind == "png" || picture.hasAlphaChannel();
        keptKind = png ? QStringLiteral("png") : QStringLiteral("jpeg");
        kept = png ? encodePicture(picture, "png", -1) : encodePicture(picture, "jpeg", ScaledJpegQuality);
    } else if ((kind == "jpeg" || kind == "png") && !turned) {
        kept = aFileBytes;
        keptKind = QString::fromLatin1(kind);
    }
    result.Stored = picture.size();
    QTextImageFormat format = pictureFormat(*aCursor.document(), picture, koRichText::kWPImageClass);
    format.setWidth(shown.width());
    format.setHeight(shown.height());
    if (!kept.isEmpty()) {
        // Written back as these bytes while the document still shows this very image.
        format.setProperty(koRichText::PictureData, kept);
        format.setProperty(koRichText::PictureKind, keptKind);
        // The cache key ties the kept bytes to this exact QImage, so a later change to the image
        // can be told apart from it.
        format.setProperty(koRichText::PictureImageKey, picture.cacheKey());
    }
    aCursor.insertImage(format);
    result.Inserted = true;
    return result;
}

TkoOleImage::TkoOleImage(const QTextImageFormat &aFormat, const QTextDocument &aDocument)
{
    // Reads back the properties TkoOleImage::Insert writes; a format missing them gives empty
    // members and zero sizes.
    OleClassName = aFormat.stringProperty(koRichText::OleClassName);
    OleSourceStream.SetData(aFormat.property(koRichText::OleData).toByteArray());
    Metafile = aFormat.property(koRichText::PictureData).toByteArray();
    MetafileKind = aFormat.stringProperty(koRichText::PictureKind);
    // Picture is null when the document has no image resource under the format's name.
    Picture = aDocument.resource(QTextDocument::ImageResource, QUrl(aFormat.name())).value<QImage>();
    // Widths are in points, and 20 twips make a point; lround rounds to the nearest twip.
    WidthTwips = int(std::lround(aFormat.width() * 20));
    HeightTwips = int(std::lround(aFormat.height() * 20));
}

bool TkoOleImage::IsOleImage(const QTextFormat &aFormat)
{
    return aFormat.isImageFormat()
        && aFormat.stringProperty(koRichText::ObjectClass) == QLatin1String(koRichText::kOleImageClass);
}

bool TkoOleImage::Insert(QTextCursor &aCursor) const
{
    if (OleClassName.isEmpty() || OleSourceStream.Empty() || !aCursor.document())
        return false;
    QImage shown = Picture;
    if (shown.isNull()) {
        // Without a picture, a light gray 32 x 32 square stands in, so the object still takes up
        // visible room.
        shown = QImage(32, 32, QImage::Format_RGB32);
        shown.fill(Qt::lightGray);
    }
    QTextImageFormat format = pictureFormat(*aCursor.document(), shown, koRichText::kOleImageClass);
    format.setProperty(koRichText::OleClassName, OleClassName);
    format.setProperty(koRichText::OleData, OleSourceStream.Data());
    if (!Metafile.isEmpty()) {
        format.setProperty(koRichText::PictureData, Metafile);
        format.setProperty(koRichText::PictureKind, MetafileKind);
    }
    // A non-positive twip size falls back to the picture's 96-dpi size, one axis at a time.
    format.setWidth(WidthTwips > 0 ? WidthTwips / 20.0 : shown.width() * PointsPerPixel);
    format.setHeight(HeightTwips > 0 ? HeightTwips / 20.0 : shown.height() * PointsPerPixel);
    // The goal size is recorded only when both sides are known.
    if (WidthTwips > 0 && HeightTwips > 0) {
        format.setProperty(koRichText::GoalWidthTwips, WidthTwips);
        format.setProperty(koRichText::GoalHeightTwips, HeightTwips);
    }
    aCursor.insertImage(format);
    return true;
}

void TkoOleImage::SetExtent(int aWidth, int aHeight)
{
    WidthTwips = ExtentToTwips(aWidth);
    HeightTwips = ExtentToTwips(aHeight);
}

int TkoOleImage::ExtentToTwips(int aHundredthsOfMm)
{
    // 2540 hundredths of a millimetre make one inch, or 1440 twips; for example, 1000 gives 566
    // after truncation. The 64-bit product avoids int overflow for large extents.
    return int(qint64(aHundredthsOfMm) * 1440 / 2540);
}

int TkoOleImage::ExtentToPixels(int aHundredthsOfMm, int aPixelsPerInch)
{
    // Same inch conversion at the given resolution; 2540 at 96 pixels per inch gives 96.
    return int(qint64(aHundredthsOfMm) * aPixelsPerInch / 2540);
}

QTextCharFormat koTextFormat(const QTextCharFormat &aFormat)
{
    QTextCharFormat format = aFormat;
    // Covers both Qt's own image properties and every koRichText property these objects set, so
    // none of them carries over to new text.
    for (const int property :
         {int(QTextFormat::ObjectType), int(QTextFormat::ObjectIndex), int(QTextFormat::ImageName),
          int(QTextFormat::ImageWidth), int(QTextFormat::ImageHeight), int(QTextFormat::ImageQuality),
          int(QTextFormat::ImageTitle), int(QTextFormat::ImageAltText), int(koRichText::ObjectClass),
          int(koRichText::OleClassName), int(koRichText::OleData), int(koRichText::PictureData),
          int(koRichText::PictureKind), int(koRichText::GoalWidthTwips), int(koRichText::GoalHeightTwips),
          int(koRichText::PictureImageKey)})
        format.clearProperty(property);
    return format;
}

QList<QTextImageFormat> koDocumentObjects(const QTextDocument &aDocument)
{
    QList<QTextImageFormat> objects;
    // Walks blocks and their fragments in document order, so the list follows the text.
    for (QTextBlock block = aDocument.begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat format = it.fragment().charFormat();
            if (!format.isImageFormat())
                continue;
            // One fragment may hold several equal image characters in a row.
            for (int i = 0; i < it.fragment().length(); ++i)
                objects.append(format.toImageFormat());
        }
    }
    return objects;
}
