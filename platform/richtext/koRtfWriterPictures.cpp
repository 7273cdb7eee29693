#include "koRtfWriterPictures.h"

#include "koRichTextObjects.h"
#include "koRtfWriterText.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QPixmap>
#include <QTextDocument>
#include <QUrl>
#include <QtDebug>

using namespace koRtfWriterText;

namespace koRtfWriterPictures {
namespace {

// Twips per pixel at the 96 dots per inch that pictures without a size of their own are shown at.
constexpr int TwipsPerPixel = 15;

struct GoalSize
{
    int width = 0;
    int height = 0;
};

QImage resourceImage(const QTextDocument &document, const QTextImageFormat &format)
{
    const QVariant resource = document.resource(QTextDocument::ImageResource, QUrl(format.name()));
    switch (resource.typeId()) {
    case QMetaType::QImage: return resource.value<QImage>();
    case QMetaType::QPixmap: return resource.value<QPixmap>().toImage();
    case QMetaType::QByteArray: return QImage::fromData(resource.toByteArray());
    default: return QImage();
    }
}

// The shown size wins over the kept goal: the user may have resized the picture since it was read.
int goalTwips(qreal shownPoints, const QVariant &kept, int pixels)
{
    if (shownPoints > 0)
        return Twips(shownPoints);
    if (kept.toInt() > 0)
        return kept.toInt();
    return pixels * TwipsPerPixel;
}

// A picture given only one shown side keeps its proportions, as the document shows it.
GoalSize goalSize(const QTextImageFormat &format, QSize pixels)
{
    qreal width = format.width();
    qreal height = format.height();
    if (!pixels.isEmpty() && (width > 0) != (height > 0)) {
        if (width > 0)
            height = width * pixels.height() / pixels.width();
        else
            width = height * pixels.width() / pixels.height();
    }
    return {goalTwips(width, format.property(koRichText::GoalWidthTwips), pixels.width()),
            goalTwips(height, format.property(koRichText::GoalHeightTwips), pixels.height())};
}

const char *keptTag(const QString &kind)
{
    if (kind == QLatin1String("wmf"))
        return "\\wmetafile8";
    if (kind == QLatin1String("emf"))
        return "\\emfblip";
    if (kind == QLatin1String("pict"))
        return "\\macpict";
    return nullptr;
}

void appendSize(QByteArray &out, QSize picture, GoalSize goal)
{
    AppendControl(out, "\\picw", picture.width());
    AppendControl(out, "\\pich", picture.height());
    AppendControl(out, "\\picwgoal", goal.width);
    AppendControl(out, "\\pichgoal", goal.height);
}

// Metafile bytes go out as they came; their \picw and \pich are in hundredths of a millimetre.
QByteArray keptPicture(const QTextImageFormat &format, const char *tag, const QByteArray &data)
{
    const GoalSize goal = goalSize(format, QSize());
    QByteArray out("{\\pict");
    out += tag;
    appendSize(out, QSize(goal.width * 127 / 72, goal.height * 127 / 72), goal);
    AppendHex(out, data);
    out += '}';
    return out;
}

// Whether the document still shows the image the reader made for the kept bytes: a picture replaced since
// (another image under its name) is written from what the document shows.
bool keptBytesShown(const QTextDocument &document, const QTextImageFormat &format)
{
    if (!format.hasProperty(koRichText::PictureImageKey))
        return true;
    const QVariant resource = document.resource(QTextDocument::ImageResource, QUrl(format.name()));
    return resource.typeId() == QMetaType::QImage
           && resource.value<QImage>().cacheKey() == format.property(koRichText::PictureImageKey).toLongLong();
}

// PNG and JPEG bytes go out as they came, under their own tag, with their size in pixels from their header.
QByteArray keptRaster(const QTextDocument &document, const QTextImageFormat &format, const char *tag,
                      const QByteArray &data)
{
    QBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    QSize pixels = QImageReader(&buffer).size();
    if (!pixels.isValid())
        pixels = resourceImage(document, format).size();
    QByteArray out("{\\pict");
    out += tag;
    appendSize(out, pixels, goalSize(format, pixels));
    AppendHex(out, data);
    out += '}';
    return out;
}

QByteArray pngPicture(const QTextImageFormat &format, QImage image)
{
    if (image.isNull()) {
        qWarning("Picture %s left out of the rich text: the document has no image for it",
                 qUtf8Printable(format.name()));
        return QByteArray();
    }
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG")) {
        qWarning("Picture %s left out of the rich text: it cannot be written as PNG", qUtf8Printable(format.name()));
        return QByteArray();
    }
    QByteArray out("{\\pict\\pngblip");
    appendSize(out, image.size(), goalSize(format, image.size()));
    AppendHex(out, png);
    out += '}';
    return out;
}

QByteArray pictureGroup(const QTextDocument &document, const QTextImageFormat &format)
{
    const QByteArray kept = format.property(koRichText::PictureData).toByteArray();
    const QString kind = format.stringProperty(koRichText::PictureKind);
    const char *tag = keptTag(kind);
    if (!kept.isEmpty() && tag)
        return keptPicture(format, tag, kept);
    if (!kept.isEmpty() && keptBytesShown(document, format)) {
        if (kind == QLatin1String("png"))
            return keptRaster(document, format, "\\pngblip", kept);
        if (kind == QLatin1String("jpeg"))
            return keptRaster(document, format, "\\jpegblip", kept);
        // A picture of another format, left undecoded when it was read: decoded now, once, to be written.
        if (kind == QLatin1String("image")) {
            const QImage image = QImage::fromData(kept);
            if (!image.isNull())
                return pngPicture(format, image);
        }
    }
    return pngPicture(format, resourceImage(document, format));
}

QByteArray objectGroup(const QTextDocument &document, const QTextImageFormat &format)
{
    const QByteArray picture = pictureGroup(document, format);
    const GoalSize goal = goalSize(format, resourceImage(document, format).size());
    QByteArray out("{\\object\\objemb{\\*\\objclass ");
    AppendText(out, format.stringProperty(koRichText::OleClassName));
    out += '}';
    AppendControl(out, "\\objw", goal.width);
    AppendControl(out, "\\objh", goal.height);
    out += "{\\*\\objdata";
    AppendHex(out, format.property(koRichText::OleData).toByteArray());
    out += "\n}";
    if (!picture.isEmpty())
        out += "{\\result" + picture + '}';
    out += '}';
    return out;
}

} // namespace

QByteArray ImageGroup(const QTextDocument &document, const QTextImageFormat &format)
{
    if (format.stringProperty(koRichText::ObjectClass) == QLatin1String(koRichText::kOleImageClass))
        return objectGroup(document, format);
    return pictureGroup(document, format);
}

} // namespace koRtfWriterPictures
