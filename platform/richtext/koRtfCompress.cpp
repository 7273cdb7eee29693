#include "koRtfCompress.h"

#include <QtDebug>

#include <zlib.h>

#include <limits>

namespace {

constexpr qsizetype InflateChunk = 64 * 1024;

bool beginsRtf(const QByteArray &value)
{
    return value.startsWith('{');
}

// The whole stream is inflated chunk by chunk, so nothing depends on guessing the output size up front.
bool inflateStream(const QByteArray &value, qsizetype maxSize, QByteArray &result)
{
    if (value.size() > std::numeric_limits<uInt>::max())
        return false;
    z_stream stream{};
    if (inflateInit(&stream) != Z_OK)
        return false;
    stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(value.constData()));
    stream.avail_in = uInt(value.size());
    char chunk[InflateChunk];
    int status = Z_OK;
    while (status == Z_OK) {
        stream.next_out = reinterpret_cast<Bytef *>(chunk);
        stream.avail_out = uInt(sizeof chunk);
        status = inflate(&stream, Z_NO_FLUSH);
        const qsizetype produced = qsizetype(sizeof chunk) - qsizetype(stream.avail_out);
        if (result.size() + produced > maxSize) {
            status = Z_MEM_ERROR;
            break;
        }
        result.append(chunk, produced);
    }
    // Any other end (Z_BUF_ERROR: the input ran out before the stream's end; Z_DATA_ERROR: damaged data,
    // wrong header or checksum) leaves the value as it was.
    inflateEnd(&stream);
    return status == Z_STREAM_END;
}

} // namespace

QByteArray RTFCompress(const QByteArray &value)
{
    if (!beginsRtf(value))
        return value;
    if (qulonglong(value.size()) > std::numeric_limits<uLong>::max())
        return value;
    uLongf size = compressBound(uLong(value.size()));
    QByteArray result(qsizetype(size), Qt::Uninitialized);
    const int status = compress2(reinterpret_cast<Bytef *>(result.data()), &size,
                                 reinterpret_cast<const Bytef *>(value.constData()), uLong(value.size()),
                                 Z_BEST_COMPRESSION);
    if (status != Z_OK) {
        qWarning("Rich text left uncompressed: zlib error %d", status);
        return value;
    }
    result.truncate(qsizetype(size));
    return result;
}

QByteArray RTFDecompress(const QByteArray &value, qsizetype maxSize)
{
    if (value.isEmpty() || beginsRtf(value))
        return value;
    QByteArray result;
    if (!inflateStream(value, maxSize, result))
        return value;
    return result;
}
