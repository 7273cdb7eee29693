#pragma once

#include <koRichTextObjects.h>
#include <koRtfCompress.h>

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QTextFormat>

// Pictures for the tests and benchmarks of rich text.

// The picture encoded in a file format ("PNG", "JPEG"), at a quality from 0 to 100 (-1: the format's default).
inline QByteArray koTestImageBytes(const QImage &aPicture, const char *aFormat, int aQuality = -1)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    aPicture.save(&buffer, aFormat, aQuality);
    return bytes;
}

// A 12-megapixel photo as a phone takes it (4000 x 3000, JPEG): light changing across the picture with a little
// sensor noise. Each number gives another photo.
inline QByteArray koTestPhonePhoto(int aNumber)
{
    QImage photo(4000, 3000, QImage::Format_RGB32);
    quint32 seed = 2654435761u * quint32(aNumber + 1);
    for (int y = 0; y < photo.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(photo.scanLine(y));
        for (int x = 0; x < photo.width(); ++x) {
            seed = seed * 1664525u + 1013904223u;
            const int noise = int(seed >> 29) - 4;
            line[x] = qRgb(qBound(0, x / 16 + noise, 255), qBound(0, y / 12 + noise, 255),
                           qBound(0, (x + y) / 28 + 40 * aNumber + noise, 255));
        }
    }
    return koTestImageBytes(photo, "JPEG", 85);
}

// A picture whose kept bytes, written as hex, make a text longer than the reader reads back (RTFInflateLimit).
inline QTextImageFormat koTestPictureTooLargeToStore()
{
    QTextImageFormat picture;
    picture.setName(QStringLiteral("korichmemo:test/huge"));
    picture.setWidth(100);
    picture.setHeight(100);
    picture.setProperty(koRichText::ObjectClass, QString::fromLatin1(koRichText::kWPImageClass));
    picture.setProperty(koRichText::PictureData, QByteArray(RTFInflateLimit / 2 + 1024, '\x5a'));
    picture.setProperty(koRichText::PictureKind, QStringLiteral("jpeg"));
    return picture;
}
