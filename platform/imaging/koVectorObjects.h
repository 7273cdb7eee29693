#pragma once

#include "koImagingExport.h"

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QList>
#include <QPointF>
#include <QString>

class QPainter;

// Vector objects drawn over a picture: lines, polygons, rectangles, ellipses, texts, rulers and angles. Their
// points are in the pixels of the picture they were drawn over, so that they stay in place whatever size the
// picture is shown at.
//
// They are stored in the system's own format "KVEC" (version 1), little-endian:
//   header  "KVEC", u16 version (1), u16 flags (0), u32 object count, u32 body length
//   body    per object: u8 kind, u8 line style, u8 fill style, u8 reserved (0), u16 line width,
//           u32 line colour 0x00RRGGBB, u32 fill colour, i16 font height, u16 + UTF-8 font name,
//           u32 + UTF-8 text, u16 point count, then x and y of each point as f64 (IEEE 754)
//   trailer u32 CRC-32 of the body
// The reader takes nothing it does not recognise: another magic or version, a length that does not add up, a
// kind, style or count out of range, a point that is not a finite number within reach, text that is not UTF-8,
// or a checksum that differs refuses the whole data with a Czech reason, and nothing is drawn.

// The kinds keep the ordinal values by which the editor's controls are chosen.
enum class VectorKind : quint8 {
    Line = 1,
    Box = 2,
    Ellipse = 3,
    Text = 5,
    Ruler = 6,
    Polygon = 7,
    Angle = 8,
};

// Line styles: 0 solid, 1 dashes, 2 dots, 3 dash-dot, 4 dash-dot-dot.
inline constexpr int koVectorLineStyleCount = 5;
// Fill styles: 0 none, 1 solid, 2 horizontal, 3 vertical, 4 forward diagonal, 5 backward diagonal, 6 cross,
// 7 diagonal cross.
inline constexpr int koVectorFillStyleCount = 8;

struct KOIMAGING_EXPORT VectorStyle
{
    int lineWidth = 2;
    int lineStyle = 0;
    QRgb lineColor = 0x000000;
    int fillStyle = 0;
    QRgb fillColor = 0xFFFFFF;
    QString fontName = QStringLiteral("Tahoma");
    bool operator==(const VectorStyle &other) const = default;
};

struct KOIMAGING_EXPORT VectorObject
{
    VectorKind kind = VectorKind::Line;
    VectorStyle style;
    int fontHeight = 0; // pixels of the picture; 0: a height that suits the picture
    QString text;
    QList<QPointF> points;
    bool operator==(const VectorObject &other) const = default;
};

// Limits of the format (the writer keeps to them too).
inline constexpr int koVectorMaxObjects = 10000;
inline constexpr int koVectorMaxPoints = 4096;
inline constexpr int koVectorMaxTextBytes = 65536;
inline constexpr int koVectorMaxFontNameBytes = 128;
inline constexpr int koVectorMaxLineWidth = 100;
inline constexpr int koVectorMaxFontHeight = 2000;
inline constexpr double koVectorMaxCoordinate = 1.0e6;

// The number of points an object of that kind has; for a polygon the least number.
KOIMAGING_EXPORT int vectorPointCount(VectorKind kind);
KOIMAGING_EXPORT bool isVectorKind(int kind);

KOIMAGING_EXPORT QByteArray writeVectorObjects(const QList<VectorObject> &objects);
// True and the objects when the data are vector objects of this format; else false, no objects and the reason.
// Empty data are no objects (true).
KOIMAGING_EXPORT bool readVectorObjects(const QByteArray &data, QList<VectorObject> &objects,
                                        QString *error = nullptr);

// Draws the objects onto a painter whose coordinates are the picture's pixels. aPixelsPerMm measures rulers.
KOIMAGING_EXPORT void paintVectorObjects(QPainter &painter, const QList<VectorObject> &objects,
                                         const QSize &pictureSize, double pixelsPerMm);
// The picture with the objects drawn onto it (no antialiasing), in 32-bit colour.
KOIMAGING_EXPORT QImage flattenVectorObjects(const QImage &background, const QList<VectorObject> &objects);
// Pixels per millimetre of the picture (its stored resolution, else 96 dots per inch).
KOIMAGING_EXPORT double pixelsPerMm(const QImage &picture);
// The pixel height of the object's text: its own, else one that suits the size of the picture.
KOIMAGING_EXPORT int vectorFontHeight(const VectorObject &object, const QSize &pictureSize);
// The label of a ruler or an angle (length in millimetres, angle in degrees).
KOIMAGING_EXPORT QString vectorLabel(const VectorObject &object, double pixelsPerMm);
