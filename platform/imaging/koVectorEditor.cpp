/*
 * A widget that edits vector objects over a picture, keeping every point in picture coordinates.
 * scale and origin fit the picture centred into the widget, and toPicture and toWidget convert
 * between the two. The mouse handlers act by the current tool: the drawing tools build one object
 * in m_pending, and finishPending checks it and appends it. remember snapshots the whole object
 * list before each change, which is what undo restores. The selection holds indices into
 * m_objects, so every change that reorders or replaces the list clears it.
 */
#include "koVectorEditor.h"

#include <QApplication>
#include <QClipboard>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPainterPathStroker>

namespace {

constexpr double Tolerance = 6.0; // widget pixels around a line or a point that still hit it
// At most this many snapshots are kept; remember drops the oldest beyond it.
constexpr int UndoDepth = 100;

// The shape used for hit testing and for the selection frame, in picture coordinates. A box or
// ellipse spans its two points in either order, and a text becomes one line of its font as wide as
// its advance (at least 8). Lines, rulers and angles become an open polyline through all their
// points.
QPainterPath outline(const VectorObject &o, const QSize &pictureSize)
{
    QPainterPath path;
    const QList<QPointF> &p = o.points;
    switch (o.kind) {
    case VectorKind::Box:
        path.addRect(QRectF(p[0], p[1]).normalized());
        break;
    case VectorKind::Ellipse:
        path.addEllipse(QRectF(p[0], p[1]).normalized());
        break;
    case VectorKind::Polygon:
        path.addPolygon(QPolygonF(p));
        path.closeSubpath();
        break;
    case VectorKind::Text: {
        QFont font(o.style.fontName);
        font.setPixelSize(vectorFontHeight(o, pictureSize));
        const QFontMetricsF metrics(font);
        path.addRect(QRectF(p[0], QSizeF(qMax(metrics.horizontalAdvance(o.text), 8.0), metrics.height())));
        break;
    }
    default:
        path.moveTo(p[0]);
        for (int i = 1; i < p.size(); ++i)
            path.lineTo(p[i]);
        break;
    }
    return path;
}

// Decides whether a click inside the shape hits it, and not only near its outline: always for
// text, and for closed shapes only when the fill style is not 0.
bool filled(const VectorObject &o)
{
    return o.kind == VectorKind::Text
           || ((o.kind == VectorKind::Box || o.kind == VectorKind::Ellipse || o.kind == VectorKind::Polygon)
               && o.style.fillStyle != 0);
}

} // namespace

// Mouse tracking lets mouseMoveEvent move a pending polygon or angle with no button held. The
// opaque-paint attribute relies on paintEvent filling the whole widget white first.
VectorEditor::VectorEditor(QWidget *parent)
    : QWidget(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMinimumSize(200, 150);
}

QString VectorEditor::mimeType()
{
    return QStringLiteral("application/x-kolmar-vector-objects");
}

void VectorEditor::setBackground(const QImage &picture)
{
    m_background = picture;
    update();
}

// The pending object is dropped rather than finished, so it does not join the new list. The
// selection and the undo snapshots index or copy the old list, so both are cleared.
void VectorEditor::setObjects(const QList<VectorObject> &objects)
{
    dropPending();
    m_objects = objects;
    m_undo.clear();
    m_selection.clear();
    emit selectionChanged();
    update();
}

// Switching tools finishes a pending object, so a half-made polygon, angle or text is kept when
// finishPending finds it worth keeping.
void VectorEditor::setTool(Tool tool)
{
    finishPending();
    m_tool = tool;
    setCursor(tool == Tool::Select ? Qt::ArrowCursor : Qt::CrossCursor);
    update();
}

// One snapshot covers the whole change, so a single undo reverts it. A fontHeight of 0 makes
// vectorFontHeight fall back to the height derived from the picture.
void VectorEditor::applyStyleToSelection(const VectorStyle &style)
{
    if (m_selection.isEmpty())
        return;
    remember();
    for (int index : std::as_const(m_selection)) {
        VectorObject &o = m_objects[index];
        o.style = style;
        if (o.kind != VectorKind::Text && o.kind != VectorKind::Ruler && o.kind != VectorKind::Angle)
            o.fontHeight = 0;
    }
    emit objectsChanged();
    update();
}

// Out-of-range and repeated indices are dropped, keeping the order of their first appearance.
// Signals and repaint happen only when the result differs: with five objects, {2, 2, 9} becomes
// {2}.
void VectorEditor::setSelection(const QList<int> &selection)
{
    QList<int> valid;
    for (int index : selection)
        if (index >= 0 && index < m_objects.size() && !valid.contains(index))
            valid.append(index);
    if (valid == m_selection)
        return;
    m_selection = valid;
    emit selectionChanged();
    update();
}

// The objects are copied in list order so their stacking is kept on the clipboard. They are then
// removed from the highest index down, so that no removal shifts an index still to be removed. The
// clipboard takes ownership of the QMimeData.
void VectorEditor::cutSelection()
{
    if (m_selection.isEmpty())
        return;
    QList<VectorObject> cut;
    QList<int> order = m_selection;
    std::sort(order.begin(), order.end());
    for (int index : std::as_const(order))
        cut.append(m_objects[index]);
    auto *data = new QMimeData;
    data->setData(mimeType(), writeVectorObjects(cut));
    QApplication::clipboard()->setMimeData(data);
    remember();
    for (auto it = order.crbegin(); it != order.crend(); ++it)
        m_objects.removeAt(*it);
    m_selection.clear();
    emit selectionChanged();
    emit objectsChanged();
    update();
}

// Restores the last snapshot whole; there is no redo. The selection is cleared because its indices
// need not match the restored list.
void VectorEditor::undo()
{
    dropPending();
    if (m_undo.isEmpty())
        return;
    m_objects = m_undo.takeLast();
    m_selection.clear();
    emit selectionChanged();
    emit objectsChanged();
    update();
}

QImage VectorEditor::flattened() const
{
    return flattenVectorObjects(m_background, m_objects);
}

QSize VectorEditor::pictureSize() const
{
    return m_background.isNull() ? size() : m_background.size();
}

// Takes the factor that fits the whole picture inside: a 2000×1000 picture in an 800×600 widget
// gives min(0.4, 0.6) = 0.4. Without a background the picture size is the widget size, so the
// scale is 1.
double VectorEditor::scale() const
{
    const QSize picture = pictureSize();
    if (picture.isEmpty())
        return 1.0;
    return qMin(double(width()) / picture.width(), double(height()) / picture.height());
}

// Centres the scaled picture: in the example above it is shown 800×400, so the origin is (0, 100).
QPointF VectorEditor::origin() const
{
    const QSize picture = pictureSize();
    const double s = scale();
    return QPointF((width() - picture.width() * s) / 2, (height() - picture.height() * s) / 2);
}

QPointF VectorEditor::toWidget(const QPointF &picturePoint) const
{
    return origin() + picturePoint * scale();
}

QPointF VectorEditor::toPicture(const QPointF &widgetPoint) const
{
    return (widgetPoint - origin()) / scale();
}

// Everything is painted in picture coordinates after translate and scale. Pens and handles are
// therefore divided by s to stay 1 and 6 widget pixels wide at any zoom. The pending object is
// painted after the committed ones, so it shows on top.
void VectorEditor::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPointF at = origin();
    const double s = scale();
    const QSize picture = pictureSize();
    painter.translate(at);
    painter.scale(s, s);
    if (!m_background.isNull())
        painter.drawImage(QPointF(0, 0), m_background);
    const double perMm = pixelsPerMm(m_background);
    paintVectorObjects(painter, m_objects, picture, perMm);
    if (m_pendingActive)
        paintVectorObjects(painter, {m_pending}, picture, perMm);
    // The selection: each object's outline dashed and its points as handles.
    QPen marker(QColor(0, 120, 215), 1.0 / s, Qt::DashLine);
    for (int index : std::as_const(m_selection)) {
        const VectorObject &o = m_objects[index];
        painter.setPen(marker);
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(outline(o, picture).boundingRect());
        painter.setPen(QPen(QColor(0, 120, 215), 1.0 / s));
        painter.setBrush(Qt::white);
        for (const QPointF &p : o.points)
            painter.drawRect(QRectF(p - QPointF(3 / s, 3 / s), QSizeF(6 / s, 6 / s)));
    }
    if (m_pendingActive && m_pending.kind == VectorKind::Text) {
        // The caret of the text being typed.
        QFont font(m_pending.style.fontName);
        font.setPixelSize(vectorFontHeight(m_pending, picture));
        const QFontMetricsF metrics(font);
        const QPointF caret = m_pending.points[0] + QPointF(metrics.horizontalAdvance(m_pending.text), 0);
        painter.setPen(QPen(Qt::black, 1.0 / s));
        painter.drawLine(caret, caret + QPointF(0, metrics.height()));
    }
}

// Searches from the last object down, so the topmost drawn object wins. Dividing the tolerance by
// the scale turns 6 widget pixels into picture units. The stroke is widened by that on both sides
// plus the line width, so even a thin line is hit from 6 widget pixels away.
int VectorEditor::hitObject(const QPointF &widgetPoint) const
{
    const QPointF p = toPicture(widgetPoint);
    const double tolerance = Tolerance / scale();
    QPainterPathStroker stroker;
    for (int i = int(m_objects.size()) - 1; i >= 0; --i) {
        const VectorObject &o = m_objects[i];
        const QPainterPath path = outline(o, pictureSize());
        if (filled(o) && path.contains(p))
            return i;
        stroker.setWidth(tolerance * 2 + o.style.lineWidth);
        if (stroker.createStroke(path).contains(p))
            return i;
    }
    return -1;
}

// The distance is measured in widget pixels, so the reach does not change with zoom. Within one
// object the first point in reach wins.
bool VectorEditor::hitVertex(const QPointF &widgetPoint, int &object, int &vertex) const
{
    // Selected objects first: their points are the ones shown.
    QList<int> order = m_selection;
    for (int i = int(m_objects.size()) - 1; i >= 0; --i)
        if (!order.contains(i))
            order.append(i);
    for (int i : std::as_const(order)) {
        const QList<QPointF> &points = m_objects[i].points;
        for (int v = 0; v < points.size(); ++v) {
            if (QLineF(toWidget(points[v]), widgetPoint).length() <= Tolerance) {
                object = i;
                vertex = v;
                return true;
            }
        }
    }
    return false;
}

// Called before a change of m_objects, so that undo returns to the state before it; the whole list
// is copied each time.
void VectorEditor::remember()
{
    m_undo.append(m_objects);
    if (m_undo.size() > UndoDepth)
        m_undo.removeFirst();
}

// All points start at the press point, and the last one then follows the mouse. Text needs one
// point and every other kind starts with two; polygons and angles grow by further clicks.
void VectorEditor::startPending(VectorKind kind, const QPointF &at)
{
    m_pending = VectorObject();
    m_pending.kind = kind;
    m_pending.style = m_style;
    const int count = kind == VectorKind::Text ? 1 : 2;
    for (int i = 0; i < count; ++i)
        m_pending.points.append(at);
    m_pendingActive = true;
}

// Degenerate results are discarded without an undo step: empty text, a polygon with fewer than
// three corners, an angle without three points, and a two-point shape shorter than 3 widget pixels
// (its picture length times the scale).
void VectorEditor::finishPending()
{
    if (!m_pendingActive)
        return;
    m_pendingActive = false;
    VectorObject o = m_pending;
    if (o.kind == VectorKind::Polygon) {
        // The last corner follows the mouse until the polygon is closed.
        o.points.removeLast();
        // Repeated corners at the end collapse, for example the two presses of a double click on
        // one spot.
        while (o.points.size() >= 2 && o.points.last() == o.points[o.points.size() - 2])
            o.points.removeLast();
    }
    bool worth = true;
    if (o.kind == VectorKind::Text)
        worth = !o.text.isEmpty();
    else if (o.kind == VectorKind::Polygon)
        worth = o.points.size() >= 3;
    else if (o.kind == VectorKind::Angle)
        worth = o.points.size() == 3;
    else
        worth = QLineF(o.points[0], o.points[1]).length() * scale() >= 3;
    update();
    if (!worth)
        return;
    remember();
    m_objects.append(o);
    // The new object becomes the only selected one.
    m_selection = {int(m_objects.size()) - 1};
    emit objectsChanged();
    emit selectionChanged();
    emit objectCreated();
}

void VectorEditor::dropPending()
{
    m_pendingActive = false;
    update();
}

void VectorEditor::mousePressEvent(QMouseEvent *event)
{
    setFocus(Qt::MouseFocusReason);
    if (event->button() != Qt::LeftButton)
        return;
    const QPointF at = event->position();
    const QPointF p = toPicture(at);
    switch (m_tool) {
    case Tool::Select: {
        const int hit = hitObject(at);
        // Shift keeps the current selection and adds the hit object. Without Shift, a click on
        // empty space clears the selection.
        QList<int> selection = (event->modifiers() & Qt::ShiftModifier) ? m_selection : QList<int>();
        if (hit >= 0 && !selection.contains(hit))
            selection.append(hit);
        // Without Shift, a click on an object already selected keeps the whole selection, so that
        // the selected objects can be dragged together.
        if (hit >= 0 && m_selection.contains(hit) && !(event->modifiers() & Qt::ShiftModifier))
            selection = m_selection;
        setSelection(selection);
        // Dragging starts only on a hit; mouseMoveEvent then moves the selection.
        m_dragging = hit >= 0;
        m_moved = false;
        m_dragFrom = p;
        break;
    }
    case Tool::EditPolygon:
        m_dragging = hitVertex(at, m_dragObject, m_dragVertex);
        m_moved = false;
        if (m_dragging)
            setSelection({m_dragObject});
        break;
    case Tool::Line:
    case Tool::Box:
    case Tool::Ellipse:
    case Tool::Ruler: {
        // Maps each two-point tool to the kind of object it draws.
        static const QHash<int, VectorKind> kinds{{int(Tool::Line), VectorKind::Line},
                                                  {int(Tool::Box), VectorKind::Box},
                                                  {int(Tool::Ellipse), VectorKind::Ellipse},
                                                  {int(Tool::Ruler), VectorKind::Ruler}};
        startPending(kinds.value(int(m_tool)), p);
        m_dragging = true;
        break;
    }
    // Once the pending polygon has koVectorMaxPoints points, further clicks add nothing.
    case Tool::Polygon:
        // The last point follows the mouse; a click fixes it as a corner and a new one follows.
        if (!m_pendingActive) {
            startPending(VectorKind::Polygon, p);
        } else if (m_pending.points.size() < koVectorMaxPoints) {
            m_pending.points.last() = p;
            m_pending.points.append(p);
        }
        break;
    // The first click places the end of the first arm and a following point. The second click
    // fixes the vertex and appends the third point. The third click places the end of the second
    // arm and finishes the angle.
    case Tool::Angle:
        if (!m_pendingActive) {
            startPending(VectorKind::Angle, p);
        } else if (m_pending.points.size() < 3) {
            m_pending.points.last() = p;
            m_pending.points.append(p);
        } else {
            m_pending.points.last() = p;
            finishPending();
        }
        break;
    case Tool::Text:
        // Clicking elsewhere with the Text tool ends the text being typed and starts a new one at
        // the click.
        finishPending();
        startPending(VectorKind::Text, p);
        break;
    }
    update();
}

// A pending non-text object follows the mouse whether or not a button is held. Drags need a
// pressed button, set through m_dragging.
void VectorEditor::mouseMoveEvent(QMouseEvent *event)
{
    const QPointF p = toPicture(event->position());
    if (m_pendingActive && m_pending.kind != VectorKind::Text) {
        m_pending.points.last() = p;
        update();
        return;
    }
    if (!m_dragging)
        return;
    // The snapshot is taken at the first movement rather than at the press, so a click that moves
    // nothing adds no undo step.
    if (!m_moved) {
        remember();
        m_moved = true;
    }
    if (m_tool == Tool::Select) {
        // Moves by the distance since the last event, so the selected objects keep their relative
        // positions.
        const QPointF by = p - m_dragFrom;
        m_dragFrom = p;
        for (int index : std::as_const(m_selection))
            for (QPointF &point : m_objects[index].points)
                point += by;
    } else if (m_tool == Tool::EditPolygon && m_dragObject >= 0) {
        m_objects[m_dragObject].points[m_dragVertex] = p;
    }
    update();
}

void VectorEditor::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    // Two-point tools finish at release. A press and release on the same spot gives a zero-length
    // shape, which finishPending discards.
    const bool drawn = m_pendingActive && (m_tool == Tool::Line || m_tool == Tool::Box || m_tool == Tool::Ellipse
                                           || m_tool == Tool::Ruler);
    if (drawn) {
        m_pending.points.last() = toPicture(event->position());
        finishPending();
    } else if (m_dragging && m_moved) {
        // A drag emits objectsChanged once, at release, rather than on every move.
        emit objectsChanged();
    }
    m_dragging = false;
    m_moved = false;
    m_dragObject = m_dragVertex = -1;
}

void VectorEditor::mouseDoubleClickEvent(QMouseEvent *event)
{
    // For any other tool, or a polygon not yet started, the double click counts as an ordinary
    // press, because Qt sends it in place of the second press.
    if (m_tool == Tool::Polygon && m_pendingActive) {
        // The press of the double click fixed the last corner already.
        finishPending();
        return;
    }
    mousePressEvent(event);
}

// While text is being typed, a printable key is appended only while the text's UTF-8 length is
// under koVectorMaxTextBytes minus 8. Other keys fall through to the general handling below.
void VectorEditor::keyPressEvent(QKeyEvent *event)
{
    if (m_pendingActive && m_pending.kind == VectorKind::Text) {
        switch (event->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            finishPending();
            return;
        case Qt::Key_Escape:
            dropPending();
            return;
        case Qt::Key_Backspace:
            m_pending.text.chop(1);
            update();
            return;
        default:
            if (!event->text().isEmpty() && event->text().at(0).isPrint()
                && m_pending.text.toUtf8().size() < koVectorMaxTextBytes - 8) {
                m_pending.text += event->text();
                update();
                return;
            }
        }
    }
    if (m_pendingActive && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
        finishPending();
        return;
    }
    if (m_pendingActive && event->key() == Qt::Key_Escape) {
        dropPending();
        return;
    }
    if (event->key() == Qt::Key_Delete && !m_selection.isEmpty()) {
        cutSelection();
        return;
    }
    // Only Ctrl alone counts, so Ctrl+Shift+Z goes on to the base class.
    if (event->key() == Qt::Key_Z && event->modifiers() == Qt::ControlModifier) {
        undo();
        return;
    }
    QWidget::keyPressEvent(event);
}

void VectorEditor::focusOutEvent(QFocusEvent *event)
{
    // A text being typed ends when the person goes elsewhere (a parameter, a button).
    if (m_pendingActive && m_pending.kind == VectorKind::Text)
        finishPending();
    QWidget::focusOutEvent(event);
}
