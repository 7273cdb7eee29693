/*
 * Cuts metafile shapes to the image before QPainter draws them, and turns off dashing when a
 * stroke would carry too many dashes. Draw is the entry point. It looks at the path's
 * control-point box. Only when that box reaches kDirectLimit on some side does it fill the path
 * intersected with the image grown by 2 pixels, and stroke only the segments clipped to the image
 * grown by the pen width plus 2. The stroke then goes through BoundedPen, which keeps a dash style
 * only while the path length over three pen widths is at most kMaxDashes.
 */
#include "koMetafileGeometry.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {

// Dashes allowed along one stroke; BoundedPen compares the path length divided by one pattern
// length against it.
constexpr double kMaxDashes = 10000;

// Liang-Barsky: cuts the segment aFrom-aTo to aArea; false when no part of it lies inside.
bool clipSegment(QPointF &aFrom, QPointF &aTo, const QRectF &aArea)
{
    const double dx = aTo.x() - aFrom.x();
    const double dy = aTo.y() - aFrom.y();
    double enter = 0;
    double leave = 1;
    // For the left, right, top and bottom edges, p says how the segment moves toward the edge and
    // q how far the start lies inside it. t = q / p is where the line crosses that edge: a lower
    // bound on entering when p < 0, an upper bound on leaving when p > 0.
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {aFrom.x() - aArea.left(), aArea.right() - aFrom.x(), aFrom.y() - aArea.top(),
                         aArea.bottom() - aFrom.y()};
    for (int i = 0; i < 4; ++i) {
        // A segment parallel to this edge lies wholly outside when its start is outside it (q <
        // 0); otherwise this edge doesn't cut it.
        if (p[i] == 0) {
            if (q[i] < 0)
                return false;
            continue;
        }
        const double t = q[i] / p[i];
        if (p[i] < 0)
            enter = std::max(enter, t);
        else
            leave = std::min(leave, t);
        if (enter > leave)
            return false;
    }
    // Both ends are computed from the saved start because aFrom is overwritten first. Example:
    // (-10,0) to (10,0) over [0,5] x [-1,1] gives enter 0.5 and leave 0.75, so the result is (0,0)
    // to (5,0).
    const QPointF from = aFrom;
    aFrom = from + QPointF(dx, dy) * enter;
    aTo = from + QPointF(dx, dy) * leave;
    return true;
}

// True when the box touches or passes kDirectLimit on any side; a NaN bound also gives true, since
// every comparison with it fails.
bool reachesFar(const QRectF &aBounds)
{
    using koMetafileGeometry::kDirectLimit;
    return !(aBounds.left() > -kDirectLimit && aBounds.top() > -kDirectLimit && aBounds.right() < kDirectLimit
             && aBounds.bottom() < kDirectLimit);
}

} // namespace

namespace koMetafileGeometry {

QPainterPath ClipFill(const QPainterPath &aPath, const QRectF &aArea)
{
    QPainterPath area;
    area.addRect(aArea);
    QPainterPath clipped = aPath.intersected(area);
    // The result takes the source path's fill rule.
    clipped.setFillRule(aPath.fillRule());
    return clipped;
}

QPainterPath ClipStroke(const QPainterPath &aPath, const QRectF &aArea)
{
    QPainterPath clipped;
    // toSubpathPolygons flattens curves, and each segment is clipped on its own.
    for (const QPolygonF &line : aPath.toSubpathPolygons()) {
        bool open = false;
        for (qsizetype i = 1; i < line.size(); ++i) {
            QPointF from = line.at(i - 1);
            QPointF to = line.at(i);
            if (!clipSegment(from, to, aArea)) {
                open = false;
                continue;
            }
            // A new subpath starts when the segment before was skipped or cut short at its far
            // end, or when the pen isn't at the clipped start; otherwise inside segments chain
            // into one polyline.
            if (!open || clipped.currentPosition() != from)
                clipped.moveTo(from);
            clipped.lineTo(to);
            // open stays true only when clipping left this segment's end where it was, so the next
            // segment can continue from it.
            open = to == line.at(i);
        }
    }
    return clipped;
}

QPen BoundedPen(QPen aPen, const QPainterPath &aPath)
{
    if (aPen.style() == Qt::SolidLine || aPen.style() == Qt::NoPen)
        return aPen;
    // The shortest dash pattern Qt uses is about three pen widths long.
    const double pattern = 3 * std::max(aPen.widthF(), 1.0);
    // The test is written as a negated <= so that a NaN length also turns solid. Example: a width
    // of 2 gives a pattern of 6, so a path of 60,000 pixels (10,000 dashes) keeps its dashes.
    if (!(aPath.length() / pattern <= kMaxDashes))
        aPen.setStyle(Qt::SolidLine);
    return aPen;
}

void Draw(QPainter &aPainter, const QRectF &aImage, const QPainterPath &aPath, const QBrush &aBrush, const QPen &aPen)
{
    // far is decided once, on the unclipped control-point box; the fill and the stroke each clip
    // with their own margin.
    const bool far = reachesFar(aPath.controlPointRect());
    if (aBrush.style() != Qt::NoBrush)
        aPainter.fillPath(far ? ClipFill(aPath, aImage.adjusted(-2, -2, 2, 2)) : aPath, aBrush);
    if (aPen.style() == Qt::NoPen)
        return;
    // The stroke margin grows with the pen width, so the cut ends of thick lines fall outside the
    // image.
    const double margin = aPen.widthF() + 2;
    const QPainterPath line = far ? ClipStroke(aPath, aImage.adjusted(-margin, -margin, margin, margin)) : aPath;
    aPainter.strokePath(line, BoundedPen(aPen, line));
}

} // namespace koMetafileGeometry
