// Pictures decoded by their content with a bound on their pixels, thumbnails decoded at their size, and the
// cache that keeps them.
#include <koTestMain.h>
#include <koTestPictures.h>

#include <koPictureDecode.h>
#include <koThumbnailCache.h>

#include <gtest/gtest.h>

#include <QtEndian>

#include <zlib.h>

namespace {

QImage gradient(int aWidth, int aHeight)
{
    QImage picture(aWidth, aHeight, QImage::Format_RGB32);
    for (int y = 0; y < aHeight; ++y)
        for (int x = 0; x < aWidth; ++x)
            picture.setPixel(x, y, qRgb(x * 255 / aWidth, y * 255 / aHeight, 90));
    return picture;
}

// A PNG whose header declares the size; the rest of the file is the small picture's.
QByteArray pngDeclaring(quint32 aWidth, quint32 aHeight)
{
    QByteArray png = koTestImageBytes(gradient(4, 4), "PNG");
    // The IHDR chunk follows the 8-byte signature: length, "IHDR", width, height, ..., CRC over type and data.
    qToBigEndian(aWidth, png.data() + 16);
    qToBigEndian(aHeight, png.data() + 20);
    const quint32 crc = quint32(crc32(0, reinterpret_cast<const Bytef *>(png.constData() + 12), 17));
    qToBigEndian(crc, png.data() + 29);
    return png;
}

} // namespace

TEST(PictureDecode, PicturesAreRecognisedByTheirContent)
{
    struct Case
    {
        const char *name;
        QByteArray bytes;
        bool picture;
        QByteArray format;
    };
    const QImage picture = gradient(64, 48);
    const Case cases[] = {
        {"png", koTestImageBytes(picture, "PNG"), true, "png"},
        {"jpeg", koTestImageBytes(picture, "JPEG"), true, "jpeg"},
        {"bmp", koTestImageBytes(picture, "BMP"), true, "bmp"},
        {"empty", QByteArray(), false, {}},
        {"text", QByteArrayLiteral("Toto není obrázek, jen text.\n"), false, {}},
        {"png signature only", QByteArray::fromHex("89504e470d0a1a0a"), false, {}},
        {"zeros", QByteArray(4096, '\0'), false, {}},
        {"png declaring 20000 x 20000", pngDeclaring(20000, 20000), false, {}},
        {"png declaring 0 x 10", pngDeclaring(0, 10), false, {}},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(isPicture(c.bytes), c.picture) << c.name;
        const PictureInfo info = pictureInfo(c.bytes);
        if (c.picture) {
            EXPECT_EQ(info.format, c.format) << c.name;
            EXPECT_EQ(info.size, QSize(64, 48)) << c.name;
            EXPECT_EQ(info.bitsPerPixel, 24) << c.name;
        }
        QString error;
        const QImage decoded = decodePicture(c.bytes, &error);
        EXPECT_EQ(decoded.isNull(), !c.picture) << c.name;
        EXPECT_EQ(error.isEmpty(), c.picture) << c.name << qPrintable(error);
    }
}

TEST(PictureDecode, AHeaderDeclaringTooManyPixelsIsRefusedBeforeDecoding)
{
    QString error;
    EXPECT_TRUE(decodePicture(pngDeclaring(20000, 20000), &error).isNull());
    EXPECT_EQ(error, QStringLiteral("Obrázek má 20000 × 20000 obrazových bodů, víc, než lze načíst (nejvýše 100 milionů bodů)."));
    EXPECT_TRUE(decodeThumbnail(pngDeclaring(20000, 20000), QSize(120, 90)).isNull());
}

TEST(PictureDecode, ThumbnailsAreDecodedAtTheirSizeKeepingProportions)
{
    const QByteArray photo = koTestPhonePhoto(1);
    PictureInfo info;
    const QImage thumbnail = decodeThumbnail(photo, QSize(160, 160), &info);
    EXPECT_EQ(thumbnail.size(), QSize(160, 120));
    EXPECT_TRUE(info.valid);
    EXPECT_EQ(info.size, QSize(4000, 3000));
    EXPECT_EQ(info.bitsPerPixel, 24);
    // A small picture is never enlarged; a tall one fits by its height.
    EXPECT_EQ(decodeThumbnail(koTestImageBytes(gradient(40, 30), "PNG"), QSize(160, 160)).size(), QSize(40, 30));
    EXPECT_EQ(decodeThumbnail(koTestImageBytes(gradient(100, 400), "PNG"), QSize(160, 160)).size(), QSize(40, 160));
    EXPECT_TRUE(decodeThumbnail(QByteArrayLiteral("nic"), QSize(160, 160)).isNull());
    // A grey picture tells its 8 bits, one with transparency its 32.
    EXPECT_EQ(pictureInfo(koTestImageBytes(gradient(8, 8).convertToFormat(QImage::Format_Grayscale8), "PNG")).bitsPerPixel, 8);
    EXPECT_EQ(pictureInfo(koTestImageBytes(gradient(8, 8).convertToFormat(QImage::Format_ARGB32), "PNG")).bitsPerPixel, 32);
}

TEST(PictureDecode, PngRoundTrip)
{
    const QImage picture = gradient(20, 10);
    EXPECT_EQ(decodePicture(encodePng(picture)).convertToFormat(QImage::Format_RGB32), picture);
    EXPECT_TRUE(encodePng(QImage()).isEmpty());
}

TEST(ThumbnailCache, EntriesAreFoundByKeyAndSizeAndTheOldestGoFirst)
{
    ThumbnailCache cache(3 * (100 * 100 * 4 + 256));
    const auto entry = [](int aShade) {
        QImage thumbnail(100, 100, QImage::Format_RGB32);
        thumbnail.fill(qRgb(aShade, aShade, aShade));
        return ThumbnailCache::Entry{thumbnail, PictureInfo{true, "png", QSize(1000, 1000), 24}};
    };
    cache.insert(1, 5000, entry(1));
    cache.insert(2, 6000, entry(2));
    cache.insert(3, 7000, entry(3));
    ASSERT_TRUE(cache.find(1, 5000));
    EXPECT_EQ(cache.find(1, 5000)->thumbnail.pixel(0, 0), qRgb(1, 1, 1));
    // Other bytes under the same key are another picture: the entry goes.
    EXPECT_FALSE(cache.find(2, 6001));
    EXPECT_FALSE(cache.find(2, 6000));
    cache.insert(2, 6000, entry(2));
    // Over budget: 3 was used least recently (1 was found, 2 inserted again).
    cache.insert(4, 8000, entry(4));
    EXPECT_FALSE(cache.find(3, 7000));
    EXPECT_TRUE(cache.find(1, 5000));
    EXPECT_TRUE(cache.find(4, 8000));
    cache.remove(4);
    EXPECT_FALSE(cache.find(4, 8000));
    cache.clear();
    EXPECT_EQ(cache.count(), 0);
}
