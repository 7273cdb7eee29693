// The vector objects' own format: every kind written and read back, and a table of hostile data that the
// reader refuses with its reason, plus mutated data that it never takes half-way.
#include <koTestMain.h>

#include <koVectorObjects.h>

#include <gtest/gtest.h>

#include <QLocale>
#include <QPainter>
#include <QRandomGenerator>
#include <QtEndian>

#include <zlib.h>

#include <cmath>
#include <cstring>
#include <limits>

namespace {

// Builds an object with the default style and font height, so tests change only the fields they
// care about.
VectorObject object(VectorKind aKind, QList<QPointF> aPoints, const QString &aText = {})
{
    VectorObject o;
    o.kind = aKind;
    o.points = std::move(aPoints);
    o.text = aText;
    return o;
}

// One object of each of the seven kinds, with some style fields moved off their defaults so that
// the round trip has to carry them: the box's fill, the ellipse's line style and width, the text's
// font and height, and the polygon's colour. The text has non-ASCII letters, so its UTF-8 encoding
// is exercised too.
QList<VectorObject> everyKind()
{
    QList<VectorObject> objects{
        object(VectorKind::Line, {{10, 10}, {90, 20}}),
        object(VectorKind::Box, {{20, 30}, {60, 70}}),
        object(VectorKind::Ellipse, {{40, 40}, {80, 60}}),
        object(VectorKind::Text, {{5, 5}}, QStringLiteral("Žluťoučký kůň")),
        object(VectorKind::Ruler, {{10, 90}, {110, 90}}),
        object(VectorKind::Polygon, {{0, 0}, {30, 0}, {15, 25}}),
        object(VectorKind::Angle, {{50, 10}, {10, 50}, {90, 50}}),
    };
    objects[1].style.fillStyle = 1;
    objects[1].style.fillColor = 0x00FF00;
    objects[2].style.lineStyle = 2;
    objects[2].style.lineWidth = 7;
    objects[3].style.fontName = QStringLiteral("DejaVu Sans");
    objects[3].fontHeight = 18;
    objects[5].style.lineColor = 0xFF0000;
    return objects;
}

// The data with the body's checksum made right again after a change, so that the checks behind it are reached.
QByteArray resealed(QByteArray aData)
{
    // The header's body length is a little-endian 32-bit value at offset 12; the body starts at 16
    // and its CRC-32 is stored just after it, also little-endian.
    const quint32 length = qFromLittleEndian<quint32>(aData.constData() + 12);
    // Data too short to hold the body and the checksum are returned unchanged, so the truncated
    // and length-inflated cases still reach the reader as incomplete.
    if (aData.size() >= qsizetype(16 + length + 4)) {
        const quint32 crc = quint32(crc32(0, reinterpret_cast<const Bytef *>(aData.constData() + 16), length));
        qToLittleEndian(crc, aData.data() + 16 + length);
    }
    return aData;
}

// Offsets in the data of a single line object.
constexpr int Kind = 16, LineStyle = 17, FillStyle = 18, Reserved = 19, LineWidth = 20, LineColor = 22,
              FontHeight = 30, FontLength = 32;

} // namespace

TEST(VectorObjects, EveryKindIsWrittenAndReadBack)
{
    const QList<VectorObject> objects = everyKind();
    // KVEC is the format's magic at offset 0; the rest of the layout is as given by the offsets
    // above.
    const QByteArray data = writeVectorObjects(objects);
    EXPECT_TRUE(data.startsWith("KVEC"));
    QList<VectorObject> back;
    QString error;
    ASSERT_TRUE(readVectorObjects(data, back, &error)) << qPrintable(error);
    // The whole list is compared with the operator== of VectorObject, so every field, style
    // included, has to come back.
    EXPECT_EQ(back, objects);
    // No data: no objects.
    EXPECT_TRUE(readVectorObjects(QByteArray(), back));
    EXPECT_TRUE(back.isEmpty());
}

TEST(VectorObjects, HostileDataAreRefusedWithTheirReason)
{
    // One small line object; each hostile case is this data with a single field spoiled.
    const QByteArray line = writeVectorObjects({object(VectorKind::Line, {{1, 2}, {3, 4}})});
    // Overwrites bytes at an offset and reseals, so the checksum passes and the spoiled field
    // itself is what the reader must catch.
    const auto changed = [&line](int aAt, QByteArray aBytes) {
        QByteArray data = line;
        data.replace(aAt, aBytes.size(), aBytes);
        return resealed(data);
    };
    const auto u32At = [&line](int aAt, quint32 aValue) {
        QByteArray data = line;
        qToLittleEndian(aValue, data.data() + aAt);
        return resealed(data);
    };
    // Writes the double's raw bits little-endian, so NaN and infinity reach the reader exactly.
    const auto f64At = [&line](int aAt, double aValue) {
        QByteArray data = line;
        quint64 bits = 0;
        std::memcpy(&bits, &aValue, 8);
        qToLittleEndian(bits, data.data() + aAt);
        return resealed(data);
    };
    // The trailer is the 4-byte checksum and the two points are four 8-byte doubles, 32 bytes in
    // all, so the first x sits at size − 36 and the two-byte point count right before it, at
    // firstX − 2.
    const int firstX = line.size() - 4 - 32; // the first point's x before the last three numbers and the trailer
    struct Case
    {
        const char *name;
        QByteArray data;
        const char *reason;
    };
    // Each case pairs its data with the exact reason expected. The checksum case flips bits in the
    // stored checksum without resealing, and the truncated case is left unsealed as well, because
    // cutting 6 bytes already leaves less than the body plus its checksum. The version number is a
    // 16-bit value at offset 4 and appears in the reason. Of the text-length cases, bytes 00 01 00
    // 00 read as 256, more than the data left, while 01 00 01 00 read as 65537 and are refused for
    // size.
    const Case cases[] = {
        {"another format", QByteArrayLiteral("IEV\x01 some foreign stream of vectors"), "Data nejsou vektorové objekty Kolmaru."},
        {"a picture", QByteArray::fromHex("89504e470d0a1a0a0000000d49484452"), "Data nejsou vektorové objekty Kolmaru."},
        {"magic only", QByteArrayLiteral("KVEC"), "Vektorové objekty jsou neúplné."},
        {"version 2", changed(4, QByteArray::fromHex("0200")), "Vektorové objekty jsou uloženy ve verzi 2, kterou tento program nezná."},
        {"version 0", changed(4, QByteArray::fromHex("0000")), "Vektorové objekty jsou uloženy ve verzi 0, kterou tento program nezná."},
        {"flags", changed(6, QByteArray::fromHex("0100")), "Vektorové objekty jsou poškozené (příznaky)."},
        {"too many objects", u32At(8, 10001), "Vektorových objektů je víc, než lze načíst."},
        {"more objects than data", u32At(8, 2), "Vektorové objekty jsou neúplné."},
        {"body longer than data", u32At(12, 5000), "Vektorové objekty jsou neúplné."},
        {"truncated", line.left(line.size() - 6), "Vektorové objekty jsou neúplné."},
        {"trailing bytes", line + QByteArrayLiteral("xx"), "Vektorové objekty jsou poškozené (délka)."},
        {"checksum", [&] { QByteArray d = line; d[d.size() - 1] = char(d[d.size() - 1] ^ 0x5a); return d; }(),
         "Vektorové objekty jsou poškozené (kontrolní součet)."},
        {"unknown kind 4", changed(Kind, QByteArray::fromHex("04")), "Vektorové objekty jsou poškozené (druh objektu)."},
        {"unknown kind 200", changed(Kind, QByteArray::fromHex("c8")), "Vektorové objekty jsou poškozené (druh objektu)."},
        {"line style", changed(LineStyle, QByteArray::fromHex("05")), "Vektorové objekty jsou poškozené (styl)."},
        {"fill style", changed(FillStyle, QByteArray::fromHex("08")), "Vektorové objekty jsou poškozené (styl)."},
        {"reserved", changed(Reserved, QByteArray::fromHex("01")), "Vektorové objekty jsou poškozené (styl)."},
        {"line width", changed(LineWidth, QByteArray::fromHex("6500")), "Vektorové objekty jsou poškozené (čára nebo barva)."},
        {"colour with alpha", changed(LineColor + 3, QByteArray::fromHex("ff")), "Vektorové objekty jsou poškozené (čára nebo barva)."},
        {"negative font height", changed(FontHeight, QByteArray::fromHex("ffff")), "Vektorové objekty jsou poškozené (výška písma)."},
        {"font name too long", changed(FontLength, QByteArray::fromHex("ff7f")), "Vektorové objekty jsou poškozené (písmo)."},
        {"font name not UTF-8", changed(FontLength + 2, QByteArray::fromHex("ff")), "Vektorové objekty jsou poškozené (písmo)."},
        {"text longer than data", changed(FontLength + 2 + 6, QByteArray::fromHex("00010000")), "Vektorové objekty jsou neúplné."},
        {"text too long", changed(FontLength + 2 + 6, QByteArray::fromHex("01000100")), "Vektorové objekty jsou poškozené (text)."},
        {"three points of a line", changed(firstX - 2, QByteArray::fromHex("0300")), "Vektorové objekty jsou poškozené (počet bodů)."},
        {"not a number", f64At(firstX, std::numeric_limits<double>::quiet_NaN()), "Vektorové objekty jsou poškozené (souřadnice)."},
        {"infinity", f64At(firstX + 8, std::numeric_limits<double>::infinity()), "Vektorové objekty jsou poškozené (souřadnice)."},
        {"out of reach", f64At(firstX, 3.0e7), "Vektorové objekty jsou poškozené (souřadnice)."},
    };
    // Each case begins with a non-empty list, so finding it empty afterwards shows that a refusal
    // clears the output and never leaves old or half-read objects in it.
    for (const Case &c : cases) {
        QList<VectorObject> objects{object(VectorKind::Line, {{0, 0}, {1, 1}})};
        QString error;
        EXPECT_FALSE(readVectorObjects(c.data, objects, &error)) << c.name;
        EXPECT_TRUE(objects.isEmpty()) << c.name;
        EXPECT_EQ(error.toStdString(), std::string(c.reason)) << c.name;
    }
    // The polygon needs two points at least, the text one, the angle three.
    for (const auto &[kind, count] : {std::pair{VectorKind::Polygon, 1}, {VectorKind::Text, 2}, {VectorKind::Angle, 2}}) {
        VectorObject o = object(kind, QList<QPointF>(count, QPointF(1, 1)), QStringLiteral("x"));
        // 20 bytes is the 16-byte header plus the 4-byte checksum of an empty body.
        EXPECT_EQ(writeVectorObjects({o}).size(), 20) << "an object of a wrong shape is not written";
    }
}

// A fuzz-like walk: thousands of mutations of good data (bit flips, cut ends, inserted and deleted bytes,
// resealed so that the checks behind the checksum are reached) are each either refused whole or read as
// objects that are all within the format's limits.
TEST(VectorObjects, MutatedDataAreRefusedOrReadWithinLimits)
{
    const QByteArray good = writeVectorObjects(everyKind());
    // A fixed seed, so every run makes the same mutations and a failure can be reproduced.
    QRandomGenerator random(20261215);
    int refused = 0;
    for (int round = 0; round < 20000; ++round) {
        QByteArray data = good;
        // One to four changes a round, each one of a bit flip, a cut at a random offset, an
        // inserted random byte, or the removal of 1 to 8 bytes.
        const int changes = 1 + int(random.bounded(4));
        for (int c = 0; c < changes; ++c) {
            const int at = int(random.bounded(quint32(data.size())));
            switch (random.bounded(4)) {
            case 0: data[at] = char(data[at] ^ (1 << random.bounded(8))); break;
            case 1: data.truncate(at); break;
            case 2: data.insert(at, char(random.bounded(256))); break;
            default: data.remove(at, 1 + int(random.bounded(8))); break;
            }
            // Keeps at least one byte, so the next random.bounded(data.size()) gets a positive
            // bound.
            if (data.isEmpty())
                data = good.left(1);
        }
        // Only half the rounds are resealed; the rest exercise the checksum check itself.
        if (random.bounded(2))
            data = resealed(data);
        QList<VectorObject> objects;
        QString error;
        // A refusal must leave an empty list and a non-empty reason, just as in the table of
        // hostile cases.
        if (!readVectorObjects(data, objects, &error)) {
            ++refused;
            ASSERT_TRUE(objects.isEmpty());
            ASSERT_FALSE(error.isEmpty());
            continue;
        }
        // Whatever is accepted has to hold a known kind, a finite x, and a y no larger than
        // koVectorMaxCoordinate in magnitude.
        for (const VectorObject &o : objects) {
            ASSERT_TRUE(isVectorKind(int(o.kind)));
            for (const QPointF &p : o.points)
                ASSERT_TRUE(std::isfinite(p.x()) && std::fabs(p.y()) <= koVectorMaxCoordinate);
        }
        // What was taken is drawn without trouble.
        QImage canvas(64, 64, QImage::Format_RGB32);
        QPainter painter(&canvas);
        paintVectorObjects(painter, objects, canvas.size(), 4.0);
    }
    // More than 15000 of the 20000 rounds, three in four, must be refused.
    EXPECT_GT(refused, 15000);
}

TEST(VectorObjects, FlatteningDrawsOntoACopyOfThePicture)
{
    // The box is filled blue inside its default black outline: (30,30) is in the fill, (10,30) on
    // the left edge, (80,80) outside stays white, and the source picture is unchanged.
    QImage picture(100, 100, QImage::Format_RGB32);
    picture.fill(Qt::white);
    VectorObject box = object(VectorKind::Box, {{10, 10}, {50, 50}});
    box.style.fillStyle = 1;
    box.style.fillColor = 0x0000FF;
    const QImage flat = flattenVectorObjects(picture, {box});
    EXPECT_EQ(flat.pixel(30, 30), qRgb(0, 0, 255));
    EXPECT_EQ(flat.pixel(10, 30), qRgb(0, 0, 0));
    EXPECT_EQ(flat.pixel(80, 80), qRgb(255, 255, 255));
    EXPECT_EQ(picture.pixel(30, 30), qRgb(255, 255, 255));
}

TEST(VectorObjects, RulersMeasureMillimetresAndAnglesDegrees)
{
    // The Czech locale gives the decimal comma in the labels; the C locale is set back at the end
    // so that later tests are not affected.
    QLocale::setDefault(QLocale(QLocale::Czech));
    QImage scan(10, 10, QImage::Format_RGB32);
    // 10000 dots per metre divided by 1000 gives 10 pixels per millimetre.
    scan.setDotsPerMeterX(10000); // 10 pixels a millimetre
    EXPECT_DOUBLE_EQ(pixelsPerMm(scan), 10.0);
    QImage unknown(10, 10, QImage::Format_RGB32);
    unknown.setDotsPerMeterX(0);
    // With no resolution recorded, pixelsPerMm falls back to 96 dpi, about 3.78 pixels per
    // millimetre.
    EXPECT_NEAR(pixelsPerMm(unknown) * 25.4, 96.0, 0.05);
    // From (0,0) to (300,400) is 500 pixels, which at 10 pixels per millimetre is "50,0 mm".
    EXPECT_EQ(vectorLabel(object(VectorKind::Ruler, {{0, 0}, {300, 400}}), 10.0), QStringLiteral("50,0 mm"));
    // The angle is measured at the middle point, (0,0); arms along +x and +y, or +x and −y, both
    // give 90°, so the label shows the size of the angle and not its direction.
    EXPECT_EQ(vectorLabel(object(VectorKind::Angle, {{10, 0}, {0, 0}, {0, 10}}), 10.0), QStringLiteral("90,0°"));
    EXPECT_EQ(vectorLabel(object(VectorKind::Angle, {{10, 0}, {0, 0}, {0, -10}}), 10.0), QStringLiteral("90,0°"));
    QLocale::setDefault(QLocale::c());
}
