#include "koRtfCompress.h"

#include <QtDebug>

#include <zlib.h>

#include <algorithm>
#include <limits>

namespace {

constexpr qsizetype FirstRoom = 4;
constexpr qsizetype MinimumRoom = 1024;

bool beginsRtf(const QByteArray &value)
{
    return value.startsWith('{');
}

// The whole stream is inflated chunk by chunk straight into the result, so nothing depends on guessing the
// output size up front.
bool inflateStream(const QByteArray &value, qsizetype maxSize, QByteArray &result)
{
    if (value.size() > std::numeric_limits<uInt>::max())
        return false;
    z_stream stream{};
    if (inflateInit(&stream) != Z_OK)
        return false;
    stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(value.constData()));
    stream.avail_in = uInt(value.size());
    int status = Z_OK;
    while (status == Z_OK) {
        // The room doubles with the output, starting from a few times the input; one byte past the limit is
        // room enough to tell that the output would pass it.
        const qsizetype done = result.size();
        const qsizetype room = std::min({qMax(done, FirstRoom * value.size() + MinimumRoom), maxSize + 1 - done,
                                         qsizetype(std::numeric_limits<uInt>::max())});
        if (room <= 0) {
            status = Z_MEM_ERROR;
            break;
        }
        result.resize(done + room);
        stream.next_out = reinterpret_cast<Bytef *>(result.data() + done);
        stream.avail_out = uInt(room);
        status = inflate(&stream, Z_NO_FLUSH);
        result.resize(done + room - qsizetype(stream.avail_out));
    }
    inflateEnd(&stream);
    // Values are kept by their holders; the room left over is given back.
    result.squeeze();
    // Any other end (Z_BUF_ERROR: the input ran out before the stream's end; Z_DATA_ERROR: damaged data,
    // wrong header or checksum; Z_MEM_ERROR: past the limit) leaves the value as it was.
    return status == Z_STREAM_END && result.size() <= maxSize;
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
    // The stream is far shorter than zlib's worst case that the buffer was made for; the value is kept by
    // its holder (a record, a cache), so the room left over is given back.
    result.truncate(qsizetype(size));
    result.squeeze();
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
