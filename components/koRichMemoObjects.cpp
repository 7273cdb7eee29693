#include "koRichMemoObjects.h"

#include "koPictureFile.h"

#include <koRichTextObjects.h>

#include <QAtomicInt>
#include <QIODevice>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QUrl>

#include <cmath>

namespace {

// Pictures are shown at 96 pixels per inch, as the reader shows those of stored texts.
constexpr double PointsPerPixel = 72.0 / 96.0;

// Every inserted picture gets a resource name of its own in its document.
QString newResourceName()
{
    static QAtomicInt counter;
    return QStringLiteral("korichmemo:object/%1").arg(counter.fetchAndAddRelaxed(1) + 1);
}

QTextImageFormat pictureFormat(QTextDocument &aDocument, const QImage &aPicture, const char *aClass)
{
    const QString name = newResourceName();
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
    format.setWidth(aPicture.width() * PointsPerPixel);
    format.setHeight(aPicture.height() * PointsPerPixel);
    aCursor.insertImage(format);
    return true;
}

TkoOleImage::TkoOleImage(const QTextImageFormat &aFormat, const QTextDocument &aDocument)
{
    OleClassName = aFormat.stringProperty(koRichText::OleClassName);
    OleSourceStream.SetData(aFormat.property(koRichText::OleData).toByteArray());
    Metafile = aFormat.property(koRichText::PictureData).toByteArray();
    MetafileKind = aFormat.stringProperty(koRichText::PictureKind);
    Picture = aDocument.resource(QTextDocument::ImageResource, QUrl(aFormat.name())).value<QImage>();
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
    format.setWidth(WidthTwips > 0 ? WidthTwips / 20.0 : shown.width() * PointsPerPixel);
    format.setHeight(HeightTwips > 0 ? HeightTwips / 20.0 : shown.height() * PointsPerPixel);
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
    return int(qint64(aHundredthsOfMm) * 1440 / 2540);
}

int TkoOleImage::ExtentToPixels(int aHundredthsOfMm, int aPixelsPerInch)
{
    return int(qint64(aHundredthsOfMm) * aPixelsPerInch / 2540);
}

QList<QTextImageFormat> koDocumentObjects(const QTextDocument &aDocument)
{
    QList<QTextImageFormat> objects;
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
