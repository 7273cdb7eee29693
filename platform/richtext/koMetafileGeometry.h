#pragma once

#include <QPainterPath>
#include <QPen>
#include <QRectF>

// Shapes of metafiles made safe to hand to QPainter. Qt's raster engine takes a slow path for coordinates
// beyond about 32,000 pixels, and dashes a stroke piece by piece over its whole length: a hostile picture
// of lines running far past its edges would take minutes. Such shapes are cut to the picture first.
namespace koMetafileGeometry {

// Coordinates (image pixels) up to which shapes are drawn as they are.
inline constexpr double kDirectLimit = 16000;

// The part of aPath (a filled shape) over aArea.
QPainterPath ClipFill(const QPainterPath &aPath, const QRectF &aArea);

// The parts of aPath's lines (curves flattened) that run over aArea.
QPainterPath ClipStroke(const QPainterPath &aPath, const QRectF &aArea);

// aPen, drawn solid when its dashes over aPath would be too many to draw.
QPen BoundedPen(QPen aPen, const QPainterPath &aPath);

// Draws aPath filled with aBrush and outlined with aPen, cutting it to the painter's image when it reaches
// far beyond it.
void Draw(QPainter &aPainter, const QRectF &aImage, const QPainterPath &aPath, const QBrush &aBrush, const QPen &aPen);

} // namespace koMetafileGeometry
