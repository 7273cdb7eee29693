/*
 * Builds a PNG byte stream by hand. The image is converted to 8-bit RGBA, and each row gets a
 * filter byte: none for the first row, "up" for the rest. All rows go through a single zlib
 * deflate stream, and the compressed bytes are wrapped in IHDR, an optional pHYs, IDAT and IEND
 * chunks. appendChunk writes each chunk as length, type, data and CRC, using appendNumber for
 * every big-endian 32-bit field. A null image, a failed conversion or a deflate error gives an
 * empty array.
 */
#include "ReportPng.h"

#include <QImage>
#include <QtEndian>

#include <zlib.h>

#include <vector>

namespace {

// PNG stores every multi-byte number most significant byte first, so the value is swapped to
// big-endian before its four bytes are copied.
void appendNumber(QByteArray &out, quint32 value)
{
    const quint32 big = qToBigEndian(value);
    out.append(reinterpret_cast<const char *>(&big), 4);
}

void appendChunk(QByteArray &out, const char *type, const QByteArray &data)
{
    appendNumber(out, quint32(data.size()));
    // The CRC covers the type and the data but not the length, so its start is taken only after
    // the length has been written.
    const qsizetype start = out.size();
    out.append(type, 4);
    out.append(data);
    // Calling crc32 with a null buffer returns the initial CRC value, which zlib documents as the
    // way to start a checksum.
    uLong crc = crc32(0, nullptr, 0);
    crc = crc32(crc, reinterpret_cast<const Bytef *>(out.constData() + start), uInt(out.size() - start));
    appendNumber(out, quint32(crc));
}

} // namespace

QByteArray reportDrawingPng(const QImage &image)
{
    if (image.isNull())
        return {};
    const QImage rgba = image.convertToFormat(QImage::Format_RGBA8888); // R, G, B, A bytes, not premultiplied
    if (rgba.isNull())
        return {};
    const int width = rgba.width();
    const int height = rgba.height();
    // For example, a width of 100 pixels gives 400 bytes per row; the row buffer holds one more
    // byte for the filter type.
    const size_t rowBytes = size_t(width) * 4;

    z_stream stream = {};
    if (deflateInit(&stream, Z_BEST_SPEED) != Z_OK)
        return {};
    QByteArray compressed;
    std::vector<Bytef> row(rowBytes + 1);
    // A 64 KiB output window reused by every deflate call; whatever it holds is appended to
    // compressed before the next call overwrites it.
    std::vector<Bytef> out(1 << 16);
    bool ok = true;
    for (int y = 0; y < height && ok; ++y) {
        const uchar *line = rgba.constScanLine(y);
        // filter 2 (up): each byte less the one above it; the first row has none above
        row[0] = y == 0 ? 0 : 2;
        if (y == 0) {
            std::copy(line, line + rowBytes, row.begin() + 1);
        } else {
            const uchar *above = rgba.constScanLine(y - 1);
            for (size_t i = 0; i < rowBytes; ++i)
                row[i + 1] = Bytef(line[i] - above[i]);
        }
        stream.next_in = row.data();
        stream.avail_in = uInt(row.size());
        // Only the last row finishes the stream; earlier rows let deflate keep input buffered
        // across rows for better matches.
        const int flush = y + 1 == height ? Z_FINISH : Z_NO_FLUSH;
        int result = Z_OK;
        // Loops while deflate fills the whole window, since more output may be pending, and, on
        // the last row, until the stream reports its end.
        do {
            stream.next_out = out.data();
            stream.avail_out = uInt(out.size());
            result = deflate(&stream, flush);
            if (result == Z_STREAM_ERROR) {
                ok = false;
                break;
            }
            compressed.append(reinterpret_cast<const char *>(out.data()), qsizetype(out.size() - stream.avail_out));
        } while (stream.avail_out == 0 || (flush == Z_FINISH && result != Z_STREAM_END));
    }
    deflateEnd(&stream);
    if (!ok)
        return {};

    QByteArray png("\x89PNG\r\n\x1a\n", 8);
    QByteArray header;
    appendNumber(header, quint32(width));
    appendNumber(header, quint32(height));
    header.append(char(8)); // bits per sample
    header.append(char(6)); // red, green, blue, alpha
    header.append(3, char(0)); // deflate, adaptive filters, no interlace
    appendChunk(png, "IHDR", header);
    // pHYs is written only when both resolutions are positive; the values are dots per metre, and
    // the unit byte 1 declares metres.
    if (image.dotsPerMeterX() > 0 && image.dotsPerMeterY() > 0) {
        QByteArray physical;
        appendNumber(physical, quint32(image.dotsPerMeterX()));
        appendNumber(physical, quint32(image.dotsPerMeterY()));
        physical.append(char(1)); // per metre
        appendChunk(png, "pHYs", physical);
    }
    appendChunk(png, "IDAT", compressed);
    appendChunk(png, "IEND", QByteArray());
    return png;
}
