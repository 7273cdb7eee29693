/*
 * Turns vector objects into a little-endian binary block and back, and paints them. A block is a
 * 16-byte header (magic, version, flags, object count, body length), the objects one after
 * another, and a CRC-32 of the body. writeVectorObjects clamps fields to the limits that
 * readVectorObjects then checks. readVectorObjects refuses anything else with a Czech reason and
 * leaves the list empty. Painting saves the painter state around each object and draws the labels
 * of rulers and angles from vectorLabel.
 */
#include "koVectorObjects.h"

#include "koImagingResStr.h"

#include <QFontMetricsF>
#include <QLineF>
#include <QLocale>
#include <QPainter>
#include <QPainterPath>
#include <QStringDecoder>
#include <QtEndian>

#include <zlib.h>

#include <cmath>
#include <cstring>

namespace {

constexpr char Magic[4] = {'K', 'V', 'E', 'C'};
constexpr quint16 Version = 1;
// 4 bytes of magic, 2 of version, 2 of flags, 4 of object count and 4 of body length.
constexpr int HeaderSize = 16;

// zlib's CRC-32 started from its initial value, over the given bytes only.
quint32 crcOf(const char *data, qsizetype size)
{
    return quint32(crc32(crc32(0L, Z_NULL, 0), reinterpret_cast<const Bytef *>(data), uInt(size)));
}

// Appends values little-endian; a double goes as its IEEE bit pattern, copied with memcpy.
class Writer
{
public:
    void u8(quint8 v) { m_out.append(char(v)); }
    void u16(quint16 v) { put(qToLittleEndian(v)); }
    void i16(qint16 v) { put(qToLittleEndian(v)); }
    void u32(quint32 v) { put(qToLittleEndian(v)); }
    void f64(double v)
    {
        quint64 bits = 0;
        std::memcpy(&bits, &v, sizeof bits);
        put(qToLittleEndian(bits));
    }
    void bytes(const QByteArray &b) { m_out.append(b); }
    QByteArray &out() { return m_out; }

private:
    template <typename T>
    void put(T v) { m_out.append(reinterpret_cast<const char *>(&v), sizeof v); }
    QByteArray m_out;
};

// Reads the body; every read checks what is left, and the first failure names itself.
class Reader
{
public:
    Reader(const char *data, qsizetype size) : m_data(data), m_left(size) {}
    bool ok() const { return m_reason.isEmpty(); }
    const QString &reason() const { return m_reason; }
    qsizetype left() const { return m_left; }
    // Keeps the first reason only, so the message names the earliest problem.
    void fail(const QString &reason)
    {
        if (m_reason.isEmpty())
            m_reason = reason;
    }
    quint8 u8() { quint8 v = 0; take(&v, 1); return v; }
    quint16 u16() { quint16 v = 0; take(&v, 2); return qFromLittleEndian(v); }
    qint16 i16() { qint16 v = 0; take(&v, 2); return qFromLittleEndian(v); }
    quint32 u32() { quint32 v = 0; take(&v, 4); return qFromLittleEndian(v); }
    double f64()
    {
        quint64 bits = 0;
        take(&bits, 8);
        bits = qFromLittleEndian(bits);
        double v = 0;
        std::memcpy(&v, &bits, sizeof v);
        return v;
    }
    // A stateless decoder judges each string on its own. Invalid UTF-8 fails with the field's
    // name, but the bytes are still consumed so the following reads stay aligned.
    QString utf8(qsizetype length, const char *what)
    {
        if (!ok())
            return {};
        if (length > m_left) {
            fail(QString::fromUtf8(_STR_IMG_VecTruncated));
            return {};
        }
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        QString text = decoder(QByteArrayView(m_data, length));
        if (decoder.hasError())
            fail(QString::fromUtf8(_STR_IMG_VecDamaged).arg(QString::fromUtf8(what)));
        m_data += length;
        m_left -= length;
        return text;
    }

private:
    // After a failure every read does nothing and returns zero. Callers can therefore read several
    // fields and check ok once.
    void take(void *to, qsizetype n)
    {
        if (!ok())
            return;
        if (n > m_left) {
            fail(QString::fromUtf8(_STR_IMG_VecTruncated));
            return;
        }
        std::memcpy(to, m_data, size_t(n));
        m_data += n;
        m_left -= n;
    }
    const char *m_data;
    qsizetype m_left;
    QString m_reason;
};

QString damaged(const char *what)
{
    return QString::fromUtf8(_STR_IMG_VecDamaged).arg(QString::fromUtf8(what));
}

// Fixed part of 16 bytes: kind, line style, fill style, a zero byte, u16 width, two u32 colours
// (top byte cleared) and i16 font height. Then come the u16-length font name, the u32-length text,
// a u16 point count and 16 bytes per point.
void writeObject(Writer &w, const VectorObject &o)
{
    const QByteArray font = o.style.fontName.toUtf8().left(koVectorMaxFontNameBytes);
    QByteArray text = o.text.toUtf8();
    if (text.size() > koVectorMaxTextBytes)
        text = o.text.left(koVectorMaxTextBytes / 4).toUtf8();
    w.u8(quint8(o.kind));
    w.u8(quint8(qBound(0, o.style.lineStyle, koVectorLineStyleCount - 1)));
    w.u8(quint8(qBound(0, o.style.fillStyle, koVectorFillStyleCount - 1)));
    w.u8(0);
    w.u16(quint16(qBound(0, o.style.lineWidth, koVectorMaxLineWidth)));
    w.u32(o.style.lineColor & 0xFFFFFFu);
    w.u32(o.style.fillColor & 0xFFFFFFu);
    w.i16(qint16(qBound(0, o.fontHeight, koVectorMaxFontHeight)));
    w.u16(quint16(font.size()));
    w.bytes(font);
    w.u32(quint32(text.size()));
    w.bytes(text);
    const qsizetype count = qMin<qsizetype>(o.points.size(), koVectorMaxPoints);
    w.u16(quint16(count));
    for (qsizetype i = 0; i < count; ++i) {
        w.f64(qBound(-koVectorMaxCoordinate, o.points[i].x(), koVectorMaxCoordinate));
        w.f64(qBound(-koVectorMaxCoordinate, o.points[i].y(), koVectorMaxCoordinate));
    }
}

// A polygon may have any count from vectorPointCount up to koVectorMaxPoints; every other kind
// needs exactly its count.
bool pointCountFits(VectorKind kind, int count)
{
    if (kind == VectorKind::Polygon)
        return count >= vectorPointCount(kind) && count <= koVectorMaxPoints;
    return count == vectorPointCount(kind);
}

// Checks each field against the same limits writeObject clamps to, in the order they are stored.
// The object receives the read values only after all points have passed.
bool readObject(Reader &r, VectorObject &o)
{
    const quint8 kind = r.u8();
    const quint8 lineStyle = r.u8();
    const quint8 fillStyle = r.u8();
    const quint8 reserved = r.u8();
    const quint16 lineWidth = r.u16();
    const quint32 lineColor = r.u32();
    const quint32 fillColor = r.u32();
    const qint16 fontHeight = r.i16();
    if (!r.ok())
        return false;
    if (!isVectorKind(kind))
        return r.fail(damaged("druh objektu")), false;
    if (lineStyle >= koVectorLineStyleCount || fillStyle >= koVectorFillStyleCount || reserved != 0)
        return r.fail(damaged("styl")), false;
    if (lineWidth > koVectorMaxLineWidth || (lineColor | fillColor) > 0xFFFFFFu)
        return r.fail(damaged("čára nebo barva")), false;
    if (fontHeight < 0 || fontHeight > koVectorMaxFontHeight)
        return r.fail(damaged("výška písma")), false;
    const quint16 fontLength = r.u16();
    if (fontLength > koVectorMaxFontNameBytes)
        return r.fail(damaged("písmo")), false;
    const QString font = r.utf8(fontLength, "písmo");
    const quint32 textLength = r.u32();
    if (r.ok() && textLength > quint32(koVectorMaxTextBytes))
        return r.fail(damaged("text")), false;
    const QString text = r.utf8(qsizetype(textLength), "text");
    const quint16 count = r.u16();
    if (!r.ok())
        return false;
    o.kind = VectorKind(kind);
    if (!pointCountFits(o.kind, count))
        return r.fail(damaged("počet bodů")), false;
    // Checked before reserving, at 16 bytes per point, so the count cannot ask for more points
    // than the remaining bytes hold.
    if (qsizetype(count) * 16 > r.left())
        return r.fail(QString::fromUtf8(_STR_IMG_VecTruncated)), false;
    o.points.clear();
    o.points.reserve(count);
    for (int i = 0; i < count; ++i) {
        const double x = r.f64();
        const double y = r.f64();
        if (!std::isfinite(x) || !std::isfinite(y) || std::fabs(x) > koVectorMaxCoordinate
            || std::fabs(y) > koVectorMaxCoordinate)
            return r.fail(damaged("souřadnice")), false;
        o.points.append(QPointF(x, y));
    }
    o.style.lineStyle = lineStyle;
    o.style.fillStyle = fillStyle;
    o.style.lineWidth = lineWidth;
    o.style.lineColor = lineColor;
    o.style.fillColor = fillColor;
    o.style.fontName = font;
    o.fontHeight = fontHeight;
    o.text = text;
    return r.ok();
}

// The position in this table is the stored line style number; reordering it changes how existing
// data is drawn.
Qt::PenStyle penStyle(int style)
{
    static constexpr Qt::PenStyle styles[koVectorLineStyleCount] = {Qt::SolidLine, Qt::DashLine, Qt::DotLine,
                                                                     Qt::DashDotLine, Qt::DashDotDotLine};
    return styles[qBound(0, style, koVectorLineStyleCount - 1)];
}

// Likewise the stored fill style number; 0 is no fill, which filled() in the editor relies on.
Qt::BrushStyle brushStyle(int style)
{
    static constexpr Qt::BrushStyle styles[koVectorFillStyleCount] = {
        Qt::NoBrush,      Qt::SolidPattern,  Qt::HorPattern,   Qt::VerPattern,
        Qt::FDiagPattern, Qt::BDiagPattern,  Qt::CrossPattern, Qt::DiagCrossPattern};
    return styles[qBound(0, style, koVectorFillStyleCount - 1)];
}

QFont fontOf(const VectorObject &o, const QSize &pictureSize)
{
    QFont font(o.style.fontName.isEmpty() ? QStringLiteral("Sans Serif") : o.style.fontName);
    font.setPixelSize(vectorFontHeight(o, pictureSize));
    return font;
}

void paintLabel(QPainter &painter, const VectorObject &o, const QSize &pictureSize, const QPointF &at,
                const QString &label)
{
    painter.save();
    painter.setFont(fontOf(o, pictureSize));
    const QFontMetricsF metrics(painter.font());
    const QRectF box = metrics.boundingRect(label).translated(at).adjusted(-3, -2, 3, 2);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(255, 255, 255, 200));
    painter.drawRect(box);
    painter.setPen(QColor(o.style.lineColor));
    painter.drawText(at, label);
    painter.restore();
}

// A width of 0 switches the pen off. Other widths are at least 1, since a QPen of width 0 would be
// a one-pixel cosmetic line at any scale.
void paintObject(QPainter &painter, const VectorObject &o, const QSize &pictureSize, double perMm)
{
    QPen pen(QColor(o.style.lineColor), qMax(1, o.style.lineWidth), penStyle(o.style.lineStyle));
    if (o.style.lineWidth == 0)
        pen.setStyle(Qt::NoPen);
    painter.setPen(pen);
    QBrush brush(QColor(o.style.fillColor), brushStyle(o.style.fillStyle));
    painter.setBrush(brush);
    const QList<QPointF> &p = o.points;
    switch (o.kind) {
    case VectorKind::Line:
        painter.drawLine(p[0], p[1]);
        break;
    case VectorKind::Box:
        painter.drawRect(QRectF(p[0], p[1]).normalized());
        break;
    case VectorKind::Ellipse:
        painter.drawEllipse(QRectF(p[0], p[1]).normalized());
        break;
    case VectorKind::Polygon:
        painter.drawPolygon(QPolygonF(p));
        break;
    case VectorKind::Text: {
        painter.setFont(fontOf(o, pictureSize));
        const QFontMetricsF metrics(painter.font());
        painter.setPen(QColor(o.style.lineColor));
        // drawText takes the baseline, so the ascent is added to make the first point the top-left
        // corner, as outline assumes.
        painter.drawText(p[0] + QPointF(0, metrics.ascent()), o.text);
        break;
    }
    // Both ends get a tick perpendicular to the line, reaching 6 + 2 × line width to each side.
    // The label sits 1.5 tick lengths to the side of the centre.
    case VectorKind::Ruler: {
        painter.drawLine(p[0], p[1]);
        const QLineF line(p[0], p[1]);
        QLineF tick = line.normalVector();
        tick.setLength(6 + o.style.lineWidth * 2);
        const QPointF offset = tick.p2() - tick.p1();
        painter.drawLine(p[0] - offset, p[0] + offset);
        painter.drawLine(p[1] - offset, p[1] + offset);
        paintLabel(painter, o, pictureSize, line.center() + offset * 1.5, vectorLabel(o, perMm));
        break;
    }
    // QLineF angles are counter-clockwise degrees. The span is folded into -180..180 so the arc
    // takes the shorter way: arms at 350° and 10° give -340, then +20. drawArc takes sixteenths of
    // a degree.
    case VectorKind::Angle: {
        painter.drawLine(p[1], p[0]);
        painter.drawLine(p[1], p[2]);
        const QLineF a(p[1], p[0]);
        const QLineF b(p[1], p[2]);
        const double radius = qMax(8.0, qMin(a.length(), b.length()) / 4);
        const QRectF arc(p[1] - QPointF(radius, radius), QSizeF(radius * 2, radius * 2));
        painter.setBrush(Qt::NoBrush);
        const double start = a.angle();
        double span = b.angle() - start;
        if (span > 180)
            span -= 360;
        if (span < -180)
            span += 360;
        painter.drawArc(arc, int(start * 16), int(span * 16));
        paintLabel(painter, o, pictureSize, p[1] + QPointF(radius + 4, -4), vectorLabel(o, perMm));
        break;
    }
    }
}

} // namespace

// For a polygon this is the smallest count pointCountFits accepts.
int vectorPointCount(VectorKind kind)
{
    switch (kind) {
    case VectorKind::Text:
        return 1;
    case VectorKind::Angle:
        return 3;
    case VectorKind::Polygon:
        return 2;
    default:
        return 2;
    }
}

// Casting first lets any number outside the listed kinds reach the final false.
bool isVectorKind(int kind)
{
    switch (VectorKind(kind)) {
    case VectorKind::Line:
    case VectorKind::Box:
    case VectorKind::Ellipse:
    case VectorKind::Text:
    case VectorKind::Ruler:
    case VectorKind::Polygon:
    case VectorKind::Angle:
        return true;
    }
    return false;
}

// Objects of an unknown kind or with the wrong number of points are skipped, while a polygon with
// too many points is written with its first koVectorMaxPoints. At most koVectorMaxObjects objects
// are written, and the header counts only those.
QByteArray writeVectorObjects(const QList<VectorObject> &objects)
{
    Writer body;
    int written = 0;
    for (const VectorObject &o : objects) {
        if (written == koVectorMaxObjects)
            break;
        if (!isVectorKind(int(o.kind)) || !pointCountFits(o.kind, int(qMin<qsizetype>(o.points.size(), koVectorMaxPoints))))
            continue;
        writeObject(body, o);
        ++written;
    }
    Writer out;
    out.bytes(QByteArray(Magic, 4));
    out.u16(Version);
    out.u16(0);
    out.u32(quint32(written));
    out.u32(quint32(body.out().size()));
    out.bytes(body.out());
    out.u32(crcOf(body.out().constData(), body.out().size()));
    return out.out();
}

// Empty data is success with no objects. The block's size must be exactly 16 + body length + 4,
// and the CRC is checked before any object is parsed.
bool readVectorObjects(const QByteArray &data, QList<VectorObject> &objects, QString *error)
{
    objects.clear();
    const auto fail = [&](const QString &reason) {
        objects.clear();
        if (error)
            *error = reason;
        return false;
    };
    if (data.isEmpty())
        return true;
    if (data.size() < 4 || std::memcmp(data.constData(), Magic, 4) != 0)
        return fail(QString::fromUtf8(_STR_IMG_VecNotOurs));
    if (data.size() < HeaderSize + 4)
        return fail(QString::fromUtf8(_STR_IMG_VecTruncated));
    Reader header(data.constData() + 4, HeaderSize - 4);
    const quint16 version = header.u16();
    const quint16 flags = header.u16();
    const quint32 count = header.u32();
    const quint32 bodyLength = header.u32();
    if (version != Version)
        return fail(QString::fromUtf8(_STR_IMG_VecVersion).arg(version));
    if (flags != 0)
        return fail(damaged("příznaky"));
    if (count > quint32(koVectorMaxObjects))
        return fail(QString::fromUtf8(_STR_IMG_VecTooMany));
    const qsizetype available = data.size() - HeaderSize - 4;
    if (qsizetype(bodyLength) > available)
        return fail(QString::fromUtf8(_STR_IMG_VecTruncated));
    if (qsizetype(bodyLength) < available)
        return fail(damaged("délka"));
    const char *body = data.constData() + HeaderSize;
    // The CRC is read from right after the body, with no alignment assumed.
    const quint32 crc = qFromLittleEndian<quint32>(data.constData() + HeaderSize + bodyLength);
    if (crc != crcOf(body, bodyLength))
        return fail(damaged("kontrolní součet"));
    Reader r(body, bodyLength);
    QList<VectorObject> read;
    // Reserving is capped at 1024, so the header's count alone cannot claim memory.
    read.reserve(qsizetype(qMin<quint32>(count, 1024)));
    for (quint32 i = 0; i < count; ++i) {
        VectorObject o;
        if (!readObject(r, o))
            return fail(r.reason());
        read.append(std::move(o));
    }
    // Bytes left in the body after the counted objects are also refused.
    if (r.left() != 0)
        return fail(damaged("délka"));
    objects = std::move(read);
    return true;
}

void paintVectorObjects(QPainter &painter, const QList<VectorObject> &objects, const QSize &pictureSize,
                        double perMm)
{
    for (const VectorObject &o : objects) {
        painter.save();
        paintObject(painter, o, pictureSize, perMm);
        painter.restore();
    }
}

// The copy is RGB32, so any alpha is dropped. Without antialiasing, drawn pixels keep the exact
// object colours. Ruler lengths use the background's own resolution.
QImage flattenVectorObjects(const QImage &background, const QList<VectorObject> &objects)
{
    QImage result = background.convertToFormat(QImage::Format_RGB32);
    if (result.isNull())
        return result;
    QPainter painter(&result);
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setRenderHint(QPainter::TextAntialiasing, false);
    paintVectorObjects(painter, objects, result.size(), pixelsPerMm(background));
    return result;
}

// With no height of its own, a text takes a twentieth of the shorter picture side, at least 6:
// 1200×800 gives 40.
int vectorFontHeight(const VectorObject &object, const QSize &pictureSize)
{
    if (object.fontHeight > 0)
        return object.fontHeight;
    return qMax(6, qMin(pictureSize.width(), pictureSize.height()) / 20);
}

double pixelsPerMm(const QImage &picture)
{
    const int dpm = picture.dotsPerMeterX();
    // Resolutions below 10 dpi or above 10000 dpi are no real scans: take the screen's 96 dpi.
    if (dpm < 394 || dpm > 393700)
        return 96.0 / 25.4;
    // For example, 300 dpi stored as 11811 dots per metre gives 11.811 pixels per millimetre.
    return dpm / 1000.0;
}

// A ruler gives its length in millimetres and an angle its degrees folded into 0..180, each with
// one decimal in the current locale. Every other kind gives its text. The floor on perMm keeps the
// division finite.
QString vectorLabel(const VectorObject &object, double perMm)
{
    if (object.kind == VectorKind::Ruler && object.points.size() == 2) {
        const double mm = QLineF(object.points[0], object.points[1]).length() / qMax(perMm, 1e-6);
        return QString::fromUtf8(_STR_IMG_RulerLabel).arg(QLocale().toString(mm, 'f', 1));
    }
    if (object.kind == VectorKind::Angle && object.points.size() == 3) {
        double degrees = QLineF(object.points[1], object.points[0]).angleTo(QLineF(object.points[1], object.points[2]));
        if (degrees > 180)
            degrees = 360 - degrees;
        return QString::fromUtf8(_STR_IMG_AngleLabel).arg(QLocale().toString(degrees, 'f', 1));
    }
    return object.text;
}
