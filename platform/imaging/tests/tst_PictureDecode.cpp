// Pictures decoded by their content with a bound on their pixels, thumbnails decoded at their size, and the
// cache that keeps them.
#include <koTestMain.h>
#include <koTestPictures.h>

#include <koPictureDecode.h>
#include <koThumbnailCache.h>

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>

#include <sys/stat.h>

#include <zlib.h>

namespace {

// Red rises with x and green with y while blue stays 90, so neighbouring pixels differ and any
// scaling or format change shows in a comparison; at 64 × 48, x = 32 gives red 32 * 255 / 64 = 127
// by integer division.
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
    // Only the declared size is changed; the image data stay those of a 4 × 4 picture, so a reader
    // that goes by the header sees the large size without any large data existing.
    QByteArray png = koTestImageBytes(gradient(4, 4), "PNG");
    // The IHDR chunk follows the 8-byte signature: length, "IHDR", width, height, ..., CRC over type and data.
    qToBigEndian(aWidth, png.data() + 16);
    // After the 8-byte signature come the 4-byte chunk length (8..11), "IHDR" (12..15), width
    // (16..19) and height (20..23), both big-endian as PNG requires.
    qToBigEndian(aHeight, png.data() + 20);
    // The CRC covers the 4 type bytes plus the 13 data bytes, hence 17 from offset 12, and it sits
    // right after them at 12 + 17 = 29; recomputing it keeps the chunk consistent, so the test
    // reaches the size bound rather than a checksum mismatch.
    const quint32 crc = quint32(crc32(0, reinterpret_cast<const Bytef *>(png.constData() + 12), 17));
    qToBigEndian(crc, png.data() + 29);
    return png;
}

} // namespace

TEST(PictureDecode, PicturesAreRecognisedByTheirContent)
{
    // picture says whether the bytes must be recognised; format is the lower-case name pictureInfo
    // is expected to report for them.
    struct Case
    {
        const char *name;
        QByteArray bytes;
        bool picture;
        QByteArray format;
    };
    const QImage picture = gradient(64, 48);
    // The refused cases cover no bytes, text, a bare PNG signature, zeros, a declared size over
    // the pixel bound and a zero width.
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
        // Size and depth are checked only for recognised pictures; all three formats report 24
        // bits because the gradient is RGB32 with no alpha.
        if (c.picture) {
            EXPECT_EQ(info.format, c.format) << c.name;
            EXPECT_EQ(info.size, QSize(64, 48)) << c.name;
            EXPECT_EQ(info.bitsPerPixel, 24) << c.name;
        }
        QString error;
        const QImage decoded = decodePicture(c.bytes, &error);
        // The result and the error must agree: a null image exactly when an error text is given.
        EXPECT_EQ(decoded.isNull(), !c.picture) << c.name;
        EXPECT_EQ(error.isEmpty(), c.picture) << c.name << qPrintable(error);
    }
}

TEST(PictureDecode, AHeaderDeclaringTooManyPixelsIsRefusedBeforeDecoding)
{
    QString error;
    // 20000 × 20000 is 400 million pixels against a bound of 100 million, so refusal has to come
    // from the header, since the bytes behind it hold only a 4 × 4 picture.
    EXPECT_TRUE(decodePicture(pngDeclaring(20000, 20000), &error).isNull());
    EXPECT_EQ(error, QStringLiteral("Obrázek má 20000 × 20000 obrazových bodů, víc, než lze načíst (nejvýše 100 milionů bodů)."));
    // The thumbnail path keeps the same bound.
    EXPECT_TRUE(decodeThumbnail(pngDeclaring(20000, 20000), QSize(120, 90)).isNull());
}

TEST(PictureDecode, ThumbnailsAreDecodedAtTheirSizeKeepingProportions)
{
    const QByteArray photo = koTestPhonePhoto(1);
    PictureInfo info;
    // The 4000 × 3000 photo is scaled by min(160 / 4000, 160 / 3000) = 0.04 to 160 × 120, while
    // info reports the source's size, not the thumbnail's.
    const QImage thumbnail = decodeThumbnail(photo, QSize(160, 160), &info);
    EXPECT_EQ(thumbnail.size(), QSize(160, 120));
    EXPECT_TRUE(info.valid);
    EXPECT_EQ(info.size, QSize(4000, 3000));
    EXPECT_EQ(info.bitsPerPixel, 24);
    // A small picture is never enlarged; a tall one fits by its height.
    EXPECT_EQ(decodeThumbnail(koTestImageBytes(gradient(40, 30), "PNG"), QSize(160, 160)).size(), QSize(40, 30));
    // 100 × 400 scales by 160 / 400 = 0.4 to 40 × 160.
    EXPECT_EQ(decodeThumbnail(koTestImageBytes(gradient(100, 400), "PNG"), QSize(160, 160)).size(), QSize(40, 160));
    EXPECT_TRUE(decodeThumbnail(QByteArrayLiteral("nic"), QSize(160, 160)).isNull());
    // A grey picture tells its 8 bits, one with transparency its 32.
    EXPECT_EQ(pictureInfo(koTestImageBytes(gradient(8, 8).convertToFormat(QImage::Format_Grayscale8), "PNG")).bitsPerPixel, 8);
    EXPECT_EQ(pictureInfo(koTestImageBytes(gradient(8, 8).convertToFormat(QImage::Format_ARGB32), "PNG")).bitsPerPixel, 32);
}

TEST(PictureDecode, PngRoundTrip)
{
    const QImage picture = gradient(20, 10);
    // The decoded image is converted to RGB32 before comparing, as the decoder's own format need
    // not match; an exact match shows the encoding lost nothing.
    EXPECT_EQ(decodePicture(encodePng(picture)).convertToFormat(QImage::Format_RGB32), picture);
    EXPECT_TRUE(encodePng(QImage()).isEmpty());
}

TEST(ThumbnailCache, EntriesAreFoundByKeyAndSizeAndTheOldestGoFirst)
{
    // Room for three 100 × 100 RGB32 thumbnails (40,000 pixel bytes each) with 256 bytes more
    // apiece, so the fourth insert must evict one.
    ThumbnailCache cache(3 * (100 * 100 * 4 + 256));
    const auto entry = [](int aShade) {
        QImage thumbnail(100, 100, QImage::Format_RGB32);
        thumbnail.fill(qRgb(aShade, aShade, aShade));
        // The info describes the source picture, 1000 × 1000, not the 100 × 100 thumbnail.
        return ThumbnailCache::Entry{thumbnail, PictureInfo{true, "png", QSize(1000, 1000), 24}};
    };
    // The second argument identifies the bytes stored under the key; a find must give the same
    // value to hit.
    cache.insert(1, 5000, entry(1));
    cache.insert(2, 6000, entry(2));
    cache.insert(3, 7000, entry(3));
    ASSERT_TRUE(cache.find(1, 5000));
    // The shade tells the entries apart, so this proves the entry found is the one inserted under
    // key 1.
    EXPECT_EQ(cache.find(1, 5000)->thumbnail.pixel(0, 0), qRgb(1, 1, 1));
    // Other bytes under the same key are another picture: the entry goes.
    EXPECT_FALSE(cache.find(2, 6001));
    EXPECT_FALSE(cache.find(2, 6000));
    // Reinserting makes key 2 the most recently used, leaving 3 as the oldest.
    cache.insert(2, 6000, entry(2));
    // Over budget: 3 was used least recently (1 was found, 2 inserted again).
    cache.insert(4, 8000, entry(4));
    EXPECT_FALSE(cache.find(3, 7000));
    EXPECT_TRUE(cache.find(1, 5000));
    EXPECT_TRUE(cache.find(4, 8000));
    // remove goes by key alone.
    cache.remove(4);
    EXPECT_FALSE(cache.find(4, 8000));
    cache.clear();
    EXPECT_EQ(cache.count(), 0);
}

namespace {

// A GIF of one pixel whose header declares a canvas (logical screen) of the given size.
QByteArray gifWithCanvas(quint16 aWidth, quint16 aHeight)
{
    // The logical screen width and height follow the "GIF89a" signature as little-endian 16-bit
    // words.
    QByteArray gif("GIF89a");
    const auto word = [&gif](quint16 aValue) {
        gif.append(char(aValue & 0xff));
        gif.append(char(aValue >> 8));
    };
    word(aWidth);
    word(aHeight);
    // Packed byte 0x80 sets the global table flag with size field 0, that is two colours, which
    // the reader reports as 1 bit per pixel; background index and aspect are 0.
    gif.append(QByteArray::fromHex("800000"));           // a global table of two colours
    gif.append(QByteArray::fromHex("000000ffffff"));     // black, white
    // 0x2c opens an image descriptor: left and top 0, width and height 1 (little-endian), then
    // flags; the canvas declared above may be far larger than this one pixel.
    gif.append(QByteArray::fromHex("2c0000000001000100"  // one frame of 1 x 1 at 0, 0
                                   "00"                  // no local table
                                   "0202440100"          // its pixel, LZW coded
                                   "3b"));
    return gif;
}

// A baseline TIFF header of a grey picture of the given size; only its directory is real.
QByteArray tiffDeclaring(quint32 aWidth, quint32 aHeight)
{
    // "II" marks little-endian, 42 follows, then the offset 8 of the first directory; the length
    // is given because the literal holds NUL bytes.
    QByteArray tiff("II*\0\x08\0\0\0", 8);
    const auto put16 = [&tiff](quint16 aValue) { tiff.append(reinterpret_cast<const char *>(&aValue), 2); };
    const auto put32 = [&tiff](quint32 aValue) { tiff.append(reinterpret_cast<const char *>(&aValue), 4); };
    // Strip data start right after the directory: 8-byte header, 2-byte entry count, nine 12-byte
    // entries, 4-byte next-directory offset, so 122.
    const quint32 dataAt = 8 + 2 + 9 * 12 + 4;
    // Type 4 is LONG and 3 is SHORT: width, length, 8 bits per sample, no compression, black as
    // zero, strip offset, one sample per pixel, rows per strip and 16 bytes of strip data.
    const struct { quint16 tag, type; quint32 value; } entries[] = {
        {256, 4, aWidth}, {257, 4, aHeight}, {258, 3, 8}, {259, 3, 1}, {262, 3, 1},
        {273, 4, dataAt}, {277, 3, 1}, {278, 4, aHeight}, {279, 4, 16},
    };
    put16(quint16(std::size(entries)));
    for (const auto &entry : entries) {
        put16(entry.tag);
        put16(entry.type);
        put32(1);
        put32(entry.value);
    }
    // A next-directory offset of 0 ends the chain of directories.
    put32(0);
    // Only 16 bytes of strip data, far fewer than the declared size needs, so only the header can
    // make the refusal.
    tiff.append(QByteArray(16, '\x7f'));
    return tiff;
}

QByteArray svgOf(const QByteArray &aBody)
{
    // The xlink namespace is declared so that xlink:href attributes in the cases parse.
    return "<?xml version=\"1.0\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\" "
           "xmlns:xlink=\"http://www.w3.org/1999/xlink\" width=\"200\" height=\"100\">"
           + aBody + "</svg>\n";
}

QByteArray gzipped(const QByteArray &aText)
{
    z_stream stream{};
    // 16 + MAX_WBITS asks zlib for a gzip wrapper, the form of a compressed SVG; level 1 is enough
    // for test data.
    deflateInit2(&stream, 1, Z_DEFLATED, 16 + MAX_WBITS, 9, Z_DEFAULT_STRATEGY);
    // deflateBound sizes the buffer for the worst case, so a single deflate call with Z_FINISH
    // produces the whole stream.
    QByteArray out(int(deflateBound(&stream, uLong(aText.size()))), '\0');
    stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(aText.constData()));
    stream.avail_in = uInt(aText.size());
    stream.next_out = reinterpret_cast<Bytef *>(out.data());
    stream.avail_out = uInt(out.size());
    deflate(&stream, Z_FINISH);
    out.resize(int(stream.total_out));
    deflateEnd(&stream);
    return out;
}

} // namespace

TEST(PictureDecode, HostilePicturesAreRefusedWithTheirReasonBeforeAnythingIsDrawn)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    // A real, readable PNG, so a reference to it is refused for being a reference and not because
    // it fails to load.
    const QString secret = folder.filePath(QStringLiteral("tajne.png"));
    {
        QFile file(secret);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(koTestImageBytes(gradient(16, 16), "PNG"));
    }
    // Reading a FIFO blocks until someone writes into it: a drawing that names one must never be opened.
    const QString fifo = folder.filePath(QStringLiteral("roura"));
    // A reader that opened this path would block, so these cases fail by hanging rather than by
    // asserting if references are ever followed.
    ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    QByteArray manyRects;
    // 20,000 elements, twice the 10,000 limit in the expected reason.
    for (int i = 0; i < 20'000; ++i)
        manyRects += "<rect x=\"" + QByteArray::number(i % 200) + "\" y=\"1\" width=\"1\" height=\"1\"/>";
    // A data URI carries its picture inside the drawing, so it must be accepted where file and web
    // references are refused.
    const QByteArray inlinePicture = "data:image/png;base64," + koTestImageBytes(gradient(4, 4), "PNG").toBase64();

    struct Case
    {
        const char *name;
        QByteArray bytes;
        QString reason; // empty: a picture that is shown
    };
    // 9000 × 9000 is 81 million, under the general 100 million but over GIF's 25 million; 65535 ×
    // 65535 exceeds both yet gets the general reason, so that bound is tested first; TIFF's 10000
    // × 10000 is exactly 100 million and meets the TIFF bound.
    const Case cases[] = {
        {"GIF with a canvas of 9000 x 9000", gifWithCanvas(9000, 9000),
         QStringLiteral("Obrázek má 9000 × 9000 obrazových bodů; obrázek ve formátu GIF lze načíst nejvýše s 25 "
                        "miliony bodů.")},
        {"GIF with a canvas of 65535 x 65535", gifWithCanvas(65535, 65535),
         QStringLiteral("Obrázek má 65535 × 65535 obrazových bodů, víc, než lze načíst (nejvýše 100 milionů bodů).")},
        {"TIFF of 100 megapixels", tiffDeclaring(10000, 10000),
         QStringLiteral("Obrázek má 10000 × 10000 obrazových bodů; obrázek ve formátu TIFF lze načíst nejvýše s 25 "
                        "miliony bodů.")},
        {"SVG of 20,000 rectangles", svgOf(manyRects),
         QStringLiteral("Kresba SVG má víc než 10000 prvků, víc, než lze vykreslit.")},
        {"SVG naming a local file", svgOf("<image width=\"10\" height=\"10\" xlink:href=\"" + QFile::encodeName(secret) + "\"/>"),
         QStringLiteral("Kresba SVG odkazuje mimo sebe (\"%1\"); obrázky, které čtou soubory nebo adresy, nelze převzít.")
             .arg(secret)},
        {"SVG naming a file address", svgOf("<image width=\"10\" height=\"10\" href=\"file://" + QFile::encodeName(secret) + "\"/>"),
         QStringLiteral("Kresba SVG odkazuje mimo sebe (\"file://%1\"); obrázky, které čtou soubory nebo adresy, nelze "
                        "převzít.").arg(secret)},
        {"SVG naming a FIFO", svgOf("<image width=\"10\" height=\"10\" xlink:href=\"" + QFile::encodeName(fifo) + "\"/>"),
         QStringLiteral("Kresba SVG odkazuje mimo sebe (\"%1\"); obrázky, které čtou soubory nebo adresy, nelze převzít.")
             .arg(fifo)},
        {"SVG naming a web address", svgOf("<image width=\"10\" height=\"10\" href=\"http://127.0.0.1:9/a.png\"/>"),
         QStringLiteral("Kresba SVG odkazuje mimo sebe (\"http://127.0.0.1:9/a.png\"); obrázky, které čtou soubory nebo "
                        "adresy, nelze převzít.")},
        {"SVG with an external entity",
         "<?xml version=\"1.0\"?>\n<!DOCTYPE svg [<!ENTITY x SYSTEM \"file:///etc/passwd\">]>\n"
         "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"20\" height=\"20\"><text>&x;</text></svg>\n",
         QStringLiteral("Kresba SVG odkazuje mimo sebe (\"file:///etc/passwd\"); obrázky, které čtou soubory nebo adresy, "
                        "nelze převzít.")},
        {"compressed SVG inflating past its limit", gzipped(svgOf(QByteArray(40 * 1024 * 1024, ' '))),
         QStringLiteral("Kresba SVG je po rozbalení delší než 32 MB.")},
        // What a school does draw is still shown.
        {"GIF of 2 x 2", gifWithCanvas(2, 2), {}},
        {"SVG with a picture inside it and a reference to its own element",
         svgOf("<defs><rect id=\"r\" width=\"5\" height=\"5\"/></defs><use xlink:href=\"#r\"/>"
               "<image width=\"10\" height=\"10\" href=\"" + inlinePicture + "\"/>"), {}},
        {"compressed SVG", gzipped(svgOf("<rect width=\"50\" height=\"50\" fill=\"red\"/>")), {}},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(pictureProblem(c.bytes), c.reason) << c.name;
        EXPECT_EQ(isPicture(c.bytes), c.reason.isEmpty()) << c.name;
        QString thumbnailError;
        // Info is not wanted here, only the error, which must carry the same reason as
        // pictureProblem.
        const QImage thumbnail = decodeThumbnail(c.bytes, QSize(128, 96), nullptr, &thumbnailError);
        EXPECT_EQ(thumbnail.isNull(), !c.reason.isEmpty()) << c.name;
        EXPECT_EQ(thumbnailError, c.reason) << c.name;
    }
    // Whole decoding refuses the drawings and the oversized canvas alike.
    for (const Case &c : cases)
        if (c.reason.contains(QStringLiteral("SVG")) || c.reason.contains(QStringLiteral("100 milionů"))) {
            QString error;
            EXPECT_TRUE(decodePicture(c.bytes, &error).isNull()) << c.name;
            EXPECT_EQ(error, c.reason) << c.name;
        }
}

TEST(PictureDecode, AGifTellsItsCanvasAndTheBitsOfItsColourTable)
{
    const PictureInfo info = pictureInfo(gifWithCanvas(300, 200));
    EXPECT_TRUE(info.valid);
    EXPECT_EQ(info.format, QByteArray("gif"));
    EXPECT_EQ(info.size, QSize(300, 200));
    // The two-colour global table gives 1 bit per pixel whatever the frame holds.
    EXPECT_EQ(info.bitsPerPixel, 1);
    PictureInfo thumbnailInfo;
    const QImage thumbnail = decodeThumbnail(gifWithCanvas(300, 200), QSize(150, 150), &thumbnailInfo);
    // The 300 × 200 canvas scales by 150 / 300 = 0.5 to 150 × 100, so the thumbnail follows the
    // canvas and not the single pixel frame.
    EXPECT_EQ(thumbnail.size(), QSize(150, 100));
    EXPECT_EQ(thumbnailInfo.size, QSize(300, 200));
    EXPECT_EQ(thumbnailInfo.bitsPerPixel, 1);
}
