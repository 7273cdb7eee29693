/*
 * Routes the choice of a picture file through one process-wide replaceable function, and converts
 * images to and from byte arrays. koChoosePictureFile calls the installed chooser when one is set,
 * and otherwise opens a file dialog whose filter lists every format QImageReader reports. Decoding
 * and encoding work in memory through QBuffer.
 */
#include "koPictureFile.h"

#include "koFileDialogs.h"
#include "koResStrComp.h"

#include <QBuffer>
#include <QImageReader>
#include <QImageWriter>

namespace {

TkoPictureFileChooser &chooser()
{
    // A function-local static is built on first use, whatever order globals are built in; it
    // starts empty, which means the dialog.
    static TkoPictureFileChooser current;
    return current;
}

QString pictureFilter()
{
    QStringList patterns;
    // One pattern per reported format: png and jpg give "*.png *.jpg", joined by spaces into the
    // first filter, with the all-files filter after the ";;" separator.
    for (const QByteArray &format : QImageReader::supportedImageFormats())
        patterns.append(QStringLiteral("*.") + QString::fromLatin1(format));
    return QString::fromUtf8(_STR_PictureFilter).arg(patterns.join(u' '))
        + QStringLiteral(";;") + QString::fromUtf8(_STR_AllFilesFilter);
}

} // namespace

QString koChoosePictureFile(QWidget *aParent)
{
    // An empty std::function tests false, so passing a null chooser to koSetPictureFileChooser
    // brings the dialog back.
    if (chooser())
        return chooser()(aParent);
    return koGetOpenFileName(aParent, QStringLiteral("Obrazky"), QString::fromUtf8(_STR_MNU_LoadFile), pictureFilter());
}

TkoPictureFileChooser koSetPictureFileChooser(TkoPictureFileChooser aChooser)
{
    // The old chooser is moved out first so that the caller can put it back later.
    TkoPictureFileChooser previous = std::move(chooser());
    chooser() = std::move(aChooser);
    return previous;
}

QImage koDecodePicture(const QByteArray &aBytes)
{
    // Empty input skips the reader and gives a null image at once.
    if (aBytes.isEmpty())
        return QImage();
    QBuffer buffer;
    buffer.setData(aBytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // The format comes from the bytes themselves.
    reader.setDecideFormatFromContent(true);
    // Orientation metadata the image carries, such as EXIF rotation, is applied, so the image
    // comes back upright.
    reader.setAutoTransform(true);
    return reader.read();
}

QByteArray koEncodePng(const QImage &aImage)
{
    if (aImage.isNull())
        return QByteArray();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "png");
    writer.write(aImage);
    return bytes;
}
