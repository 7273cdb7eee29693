/*
 * Checks RTFCompress and RTFDecompress on stored values. Compression gives a zlib stream at best
 * compression whose trailing Adler-32 matches the text. Values that are empty, not RTF, have a
 * leading blank or are already compressed pass through unchanged. Decompression returns anything
 * that is not a complete valid stream as it is, ignores bytes after the stream, and returns the
 * stored bytes when output would pass the limit. The default limit is RTFInflateLimit. Results
 * hold no spare capacity.
 */
#include "koRtfCompress.h"

#include <QByteArray>

#include <gtest/gtest.h>
#include <zlib.h>

namespace {

const QByteArray CzechRtf = QByteArray("{\\rtf1\\ansi\\ansicpg1250{\\fonttbl{\\f0\\fcharset238 Tahoma;}}"
                                       "P\\'f8\\'edli\\'9a \\'9elu\\'9dou\\'e8k\\'fd k\\'f9\\'f2.\\par}");

quint32 adler32Of(const QByteArray &data)
{
    // adler32 with a null buffer gives the checksum's starting value, which the data is then
    // folded into.
    uLong sum = adler32(0L, Z_NULL, 0);
    return quint32(adler32(sum, reinterpret_cast<const Bytef *>(data.constData()), uInt(data.size())));
}

// zlib stores the Adler-32 as the last four bytes in big-endian order; the caller needs at least
// four bytes.
quint32 trailingBigEndian(const QByteArray &data)
{
    const auto *bytes = reinterpret_cast<const uchar *>(data.constData() + data.size() - 4);
    return (quint32(bytes[0]) << 24) | (quint32(bytes[1]) << 16) | (quint32(bytes[2]) << 8) | bytes[3];
}

// The result is exactly size bytes: size 10 gives the 7-byte prefix, two 'a' and '}'. It needs
// size of at least 8.
QByteArray rtfOfSize(qsizetype size)
{
    QByteArray rtf("{\\rtf1 ");
    rtf.append(size - rtf.size() - 1, 'a');
    rtf.append('}');
    return rtf;
}

} // namespace

TEST(RtfCompress, IsAPlainZlibStreamAtBestCompressionEndingWithTheAdler32OfTheText)
{
    const QByteArray stored = RTFCompress(CzechRtf);
    ASSERT_GE(stored.size(), 6);
    // 0x78 0xDA is the zlib header for a 32 KiB window at the highest compression level.
    EXPECT_EQ(uchar(stored[0]), 0x78);
    EXPECT_EQ(uchar(stored[1]), 0xDA);
    EXPECT_EQ(trailingBigEndian(stored), adler32Of(CzechRtf));
}

TEST(RtfCompress, RoundTripsEveryRtfText)
{
    // The explicit length keeps the NUL and the high bytes after it; a single "{" counts as RTF
    // here.
    const QByteArray texts[] = {"{", "{}", CzechRtf, rtfOfSize(300 * 1024),
                                QByteArray("{\\rtf1 \0\xff\x80 binary}", 17)};
    for (const QByteArray &text : texts) {
        const QByteArray stored = RTFCompress(text);
        EXPECT_NE(stored, text);
        EXPECT_EQ(RTFDecompress(stored), text) << text.left(40).toStdString();
    }
}

TEST(RtfCompress, LeavesEmptyAndNonRtfValuesAlone)
{
    const QByteArray compressed = RTFCompress(CzechRtf);
    // A leading space stops a value from counting as RTF, and compressing a compressed value
    // leaves it alone.
    const QByteArray values[] = {QByteArray(), "plain text", " {\\rtf1}", compressed};
    for (const QByteArray &value : values)
        EXPECT_EQ(RTFCompress(value), value);
}

TEST(RtfDecompress, GivesBackEverythingThatIsNotAValidStream)
{
    const QByteArray stored = RTFCompress(CzechRtf);
    QByteArray badChecksum = stored;
    badChecksum[badChecksum.size() - 1] = char(badChecksum[badChecksum.size() - 1] ^ 0x01);
    QByteArray gzip(512, '\0');
    {
        z_stream stream{};
        // Adding 16 to windowBits makes zlib write a gzip wrapper instead of a zlib one.
        ASSERT_EQ(deflateInit2(&stream, 9, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY), Z_OK);
        stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(CzechRtf.constData()));
        stream.avail_in = uInt(CzechRtf.size());
        stream.next_out = reinterpret_cast<Bytef *>(gzip.data());
        stream.avail_out = uInt(gzip.size());
        ASSERT_EQ(deflate(&stream, Z_FINISH), Z_STREAM_END);
        gzip.truncate(qsizetype(stream.total_out));
        deflateEnd(&stream);
    }
    ASSERT_TRUE(gzip.startsWith("\x1f\x8b"));
    struct Case { const char *what; QByteArray value; };
    const Case cases[] = {
        {"empty", QByteArray()},
        {"plain rtf", CzechRtf},
        {"plain text", "Odpověď bez formátu"},
        {"garbage", QByteArray("\x01\x02\x03\x04garbage\xff", 12)},
        {"header only", stored.left(2)},
        {"truncated", stored.left(stored.size() / 2)},
        {"without checksum", stored.left(stored.size() - 4)},
        {"wrong checksum", badChecksum},
        {"gzip", gzip},
        {"Qt's qCompress framing", QByteArray("\x00\x00\x01\x00", 4) + stored},
    };
    for (const Case &c : cases)
        EXPECT_EQ(RTFDecompress(c.value), c.value) << c.what;
}

TEST(RtfDecompress, IgnoresBytesAfterTheEndOfAStream)
{
    EXPECT_EQ(RTFDecompress(RTFCompress(CzechRtf) + "tail"), CzechRtf);
}

TEST(RtfDecompress, RefusesAStreamThatInflatesPastTheLimit)
{
    const QByteArray text = rtfOfSize(100 * 1024);
    const QByteArray stored = RTFCompress(text);
    // The limit is inclusive: output of exactly the limit passes, and one byte less gives back the
    // stored bytes.
    EXPECT_EQ(RTFDecompress(stored, text.size()), text);
    EXPECT_EQ(RTFDecompress(stored, text.size() - 1), stored);
}

TEST(RtfDecompress, DefaultLimitStopsABombOfAFewKilobytes)
{
    // A long run of 'a' compresses to a few kilobytes, so a small value can inflate past the
    // default limit.
    const QByteArray bomb = RTFCompress(rtfOfSize(RTFInflateLimit + 1));
    EXPECT_LT(bomb.size(), 128 * 1024);
    EXPECT_EQ(RTFDecompress(bomb), bomb);
    EXPECT_EQ(RTFDecompress(bomb, RTFInflateLimit + 1).size(), RTFInflateLimit + 1);
}

TEST(RtfCompress, TheStoredValueHoldsNoMoreRoomThanItsBytes)
{
    const QByteArray text = rtfOfSize(256 * 1024);
    const QByteArray stored = RTFCompress(text);
    ASSERT_LT(stored.size(), text.size() / 4);
    // Capacity equal to size shows that no oversized working buffer stays attached to either
    // result.
    EXPECT_EQ(stored.capacity(), stored.size());
    const QByteArray inflated = RTFDecompress(stored);
    EXPECT_EQ(inflated.capacity(), inflated.size());
}
