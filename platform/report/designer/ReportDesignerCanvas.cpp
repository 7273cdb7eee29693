/*
 * Draws the report's bands as one strip of pages and turns mouse and keyboard input into edits of
 * the shared ReportDesignerDocument. Band areas are stacked from the top with a captioned bar
 * under each; every position is stored in millimetres and converted to pixels through scale(). A
 * press decides the gesture (place a pending palette item, resize by a handle, move, drag a band's
 * bar, or draw a selection frame), moves change the components directly, and release finishes the
 * gesture. Each drag runs between the document's beginLive and endLive (or cancelLive), so a whole
 * gesture becomes one undo step. The document's change and selection signals resize and repaint
 * the widget.
 */
#include "ReportDesignerCanvas.h"

#include "ReportDesignerDocument.h"
#include "koReportDesignerResStr.h"

#include "ReportBarcode.h"
#include "ReportMeasure.h"
#include "ReportPainter.h"

#include <QContextMenuEvent>
#include <QImage>
#include <QKeyEvent>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QPaintEvent>
#include <QPainterPath>
#include <QTextDocument>

#include <algorithm>
#include <cmath>

namespace {

// areaOf starts the first band this far down, and updateSize adds it on both sides.
constexpr int Margin = 16;     // pixels around the page
// areaOf advances by a band's height plus this bar, which carries the band's caption and is
// grabbed to change the band's height.
constexpr int BarHeight = 18;  // the bar under each band
// Side of the square resize handles, centred on the corners and edge midpoints; hit tests widen
// each handle by one pixel.
constexpr int HandleSize = 6;
// 96 pixels per inch over 25.4 mm per inch, about 3.78 pixels per millimetre at 100 % zoom.
constexpr double PixelsPerMm = 96 / 25.4;

// Both parts give "pipeline.field" (pipeline "orders", field "total" gives "orders.total");
// without a field it shows the pipeline, and without either it shows the component's name.
QString fieldText(const ReportComponent &component)
{
    if (component.field.isEmpty())
        return component.pipeline.isEmpty() ? component.name : component.pipeline;
    return component.pipeline.isEmpty() ? component.field : component.pipeline + u'.' + component.field;
}

// Fixed samples and format patterns stand in for the values that only exist while printing.
QString systemVariableText(SystemVariableKind kind)
{
    switch (kind) {
    case SystemVariableKind::PageNumber: return QStringLiteral("1");
    case SystemVariableKind::PageCount: return QStringLiteral("9");
    case SystemVariableKind::PageSet: return QString::fromUtf8("Strana 1 z 9");
    case SystemVariableKind::Date: return QStringLiteral("dd.mm.yyyy");
    case SystemVariableKind::Time: return QStringLiteral("hh:nn");
    case SystemVariableKind::PrintDateTime: return QStringLiteral("dd.mm.yyyy hh:nn");
    }
    // Reached only for a value outside the listed enumerators.
    return {};
}

// The text a component shows while it is designed.
QString designText(const ReportComponent &component)
{
    // A registered description callback replaces the per-kind text below.
    const ReportDesignerPaletteItem item = ReportDesignerRegistry::itemFor(component.kind);
    if (item.description)
        return item.description(component);
    switch (component.kind) {
    case ComponentKind::Label: case ComponentKind::Memo: return component.text;
    case ComponentKind::DBText: case ComponentKind::DBMemo: case ComponentKind::DBRichText:
    case ComponentKind::DBBarcode: case ComponentKind::DBCheckBox: return fieldText(component);
    case ComponentKind::SystemVariable: return systemVariableText(component.variable);
    case ComponentKind::Variable:
        return component.field.isEmpty() ? component.name : component.name + QStringLiteral(": ") + component.field;
    case ComponentKind::RichText: return component.name;
    default: return component.name;
    }
}

// Points become millimetres (25.4 / 72) and then pixels through scale: 10 pt at 100 % is 10 ×
// 0.353 × 3.78 ≈ 13.3, so 13 px. The floor of 1 keeps a valid pixel size at small zooms.
QFont fontOf(const ReportFont &font, double scale)
{
    QFont result(font.family);
    result.setPixelSize(std::max(1, int(std::lround(font.size * 25.4 / 72 * scale))));
    result.setBold(font.bold);
    result.setItalic(font.italic);
    result.setUnderline(font.underline);
    return result;
}

// Text always sits at the top; memo kinds wrap even when wordWrap is off.
int alignmentOf(const ReportComponent &component)
{
    int flags = Qt::AlignTop;
    switch (component.alignment) {
    case TextAlignment::Left: flags |= Qt::AlignLeft; break;
    case TextAlignment::Center: flags |= Qt::AlignHCenter; break;
    case TextAlignment::Right: flags |= Qt::AlignRight; break;
    }
    if (component.wordWrap || component.kind == ComponentKind::Memo || component.kind == ComponentKind::DBMemo)
        flags |= Qt::TextWordWrap;
    return flags;
}

// Barcodes and fixed rich texts drawn as they print: a data barcode encodes a sample (its field's name, or
// twelve digits for EAN-13). False when there is nothing to draw that way (a value the symbology refuses).
bool paintAsPrinted(QPainter &painter, const QRectF &rect, const ReportComponent &component, double scale)
{
    // The item is built in millimetres at the origin. The painter is moved to the rect's corner
    // and the scale is passed to reportPaintItem.
    ReportItem item;
    item.rect = QRectF(0, 0, rect.width() / scale, rect.height() / scale);
    item.font = component.font;
    if (component.kind == ComponentKind::RichText) {
        if (component.text.isEmpty())
            return false;
        item.kind = ReportItemKind::Document;
        item.document = reportDocument(component.text.toUtf8(), true, component.font, component.width);
        // The document's height is capped at the component's height converted with PointsPerMm, so
        // long text stops at the component's bottom.
        item.documentHeight = std::min(item.document->size().height(), component.height * PointsPerMm);
    } else {
        // A fixed barcode encodes its own text; a data barcode has no value yet, so EAN-13 gets
        // twelve digits and the others get the field name or the component name.
        const QString sample = component.kind == ComponentKind::Barcode ? component.text
                             : component.barcode == BarcodeKind::Ean13 ? QStringLiteral("590123412345")
                             : component.field.isEmpty()               ? component.name
                                                                       : component.field;
        auto symbol = std::make_shared<ReportBarcodeSymbol>(reportBarcode(component.barcode, sample));
        // An empty symbol means the symbology refused the sample, and the caller then draws its
        // caption instead.
        if (symbol->isEmpty())
            return false;
        item.kind = ReportItemKind::Barcode;
        item.barcode = std::move(symbol);
    }
    // Saving and restoring keeps the translation from shifting the components painted after this
    // one.
    painter.save();
    painter.translate(rect.topLeft());
    reportPaintItem(painter, item, scale);
    painter.restore();
    return true;
}

// Each component is clipped to its rect widened by 2 px, so outlines on the edge stay visible
// while content cannot spill onto its neighbours.
void paintComponent(QPainter &painter, const QRectF &rect, const ReportComponent &component, double scale)
{
    painter.save();
    // Width 0 makes a cosmetic pen, one pixel wide at any zoom.
    const QPen frame(QColor(160, 160, 160), 0, Qt::DotLine);
    // The outline pen grows with the zoom but never gets thinner than one pixel.
    const QPen solid(Qt::black, std::max(1.0, component.penWidth * scale));
    painter.setClipRect(rect.adjusted(-2, -2, 2, 2));
    switch (component.kind) {
    case ComponentKind::Shape: {
        // A shape without an outline gets the dotted frame, so it can still be seen and picked.
        painter.setPen(component.penWidth > 0 ? solid : frame);
        painter.setBrush(component.fillColor.isEmpty() ? Qt::NoBrush : QBrush(QColor(component.fillColor)));
        // The half-pixel inset keeps a one-pixel outline inside the rect.
        const QRectF inner = rect.adjusted(0.5, 0.5, -0.5, -0.5);
        if (component.shape == ShapeKind::Ellipse)
            painter.drawEllipse(inner);
        else if (component.shape == ShapeKind::RoundRect)
            painter.drawRoundedRect(inner, 2 * scale, 2 * scale);
        else
            painter.drawRect(inner);
        break;
    }
    case ComponentKind::Line:
        painter.setPen(solid);
        // The proportions choose the direction: wider than tall, or square, draws along the top
        // edge; taller draws down the left edge.
        if (component.width >= component.height)
            painter.drawLine(rect.topLeft(), rect.topRight());
        else
            painter.drawLine(rect.topLeft(), rect.bottomLeft());
        break;
    case ComponentKind::CheckBox: case ComponentKind::DBCheckBox: {
        // The box is a square of the shorter side at the top left, with a tick drawn inside.
        const double side = std::min(rect.width(), rect.height());
        const QRectF box(rect.topLeft(), QSizeF(side, side));
        painter.setPen(QPen(Qt::black, 1));
        painter.drawRect(box.adjusted(0.5, 0.5, -0.5, -0.5));
        painter.drawLine(box.topLeft() + QPointF(side * 0.2, side * 0.5), box.topLeft() + QPointF(side * 0.4, side * 0.75));
        painter.drawLine(box.topLeft() + QPointF(side * 0.4, side * 0.75), box.topLeft() + QPointF(side * 0.8, side * 0.25));
        break;
    }
    case ComponentKind::Image: {
        // The picture is stored as Base64 in text; when it is empty or does not decode, the design
        // text is shown inside the frame.
        QImage image;
        if (!component.text.isEmpty())
            image.loadFromData(QByteArray::fromBase64(component.text.toLatin1()));
        painter.setPen(frame);
        painter.drawRect(rect);
        if (!image.isNull()) {
            painter.drawImage(rect, image);
            break;
        }
        painter.setPen(Qt::darkGray);
        painter.setFont(fontOf(ReportFont{}, scale));
        painter.drawText(rect, Qt::AlignCenter | Qt::TextWordWrap, designText(component));
        break;
    }
    // Kinds without a design-time rendering get a dashed frame and a caption at the bottom left.
    case ComponentKind::Barcode: case ComponentKind::DBBarcode: case ComponentKind::Chart: case ComponentKind::DBChart: case ComponentKind::DBImage:
    case ComponentKind::Region: case ComponentKind::SubReport: case ComponentKind::PageBreak: case ComponentKind::Grid: {
        painter.setPen(QPen(QColor(90, 90, 160), 0, Qt::DashLine));
        painter.drawRect(rect.adjusted(0, 0, -1, -1));
        // The inner grid lines sit at equal fractions: with 3 rows, lines at 1/3 and 2/3 of the
        // height; no lines are drawn unless rows and columns are both positive.
        if (component.kind == ComponentKind::Grid && component.gridRows > 0 && component.gridColumns > 0) {
            for (int row = 1; row < component.gridRows; ++row)
                painter.drawLine(QPointF(rect.left(), rect.top() + rect.height() * row / component.gridRows),
                                 QPointF(rect.right(), rect.top() + rect.height() * row / component.gridRows));
            for (int column = 1; column < component.gridColumns; ++column)
                painter.drawLine(QPointF(rect.left() + rect.width() * column / component.gridColumns, rect.top()),
                                 QPointF(rect.left() + rect.width() * column / component.gridColumns, rect.bottom()));
        }
        // Barcodes try the printed rendering first and fall back to the caption when it fails.
        if ((component.kind == ComponentKind::Barcode || component.kind == ComponentKind::DBBarcode)
            && paintAsPrinted(painter, rect, component, scale))
            break;
        painter.setPen(QColor(60, 60, 120));
        painter.setFont(fontOf(ReportFont{}, scale * 0.8));
        // A fixed barcode shows the value it encodes; the others show their design text.
        const QString text = component.kind == ComponentKind::Barcode ? component.text : designText(component);
        painter.drawText(rect.adjusted(2, 0, -2, 0), Qt::AlignLeft | Qt::AlignBottom | Qt::TextWordWrap, text);
        break;
    }
    // Text kinds get a dotted frame. Rich text is rendered as printed when it can be, and
    // data-bound text is drawn in dark blue.
    default: {
        painter.setPen(frame);
        painter.drawRect(rect.adjusted(0, 0, -1, -1));
        if (component.kind == ComponentKind::RichText && paintAsPrinted(painter, rect, component, scale))
            break;
        painter.setPen(component.isDataBound() ? QColor(0, 0, 128) : QColor(Qt::black));
        painter.setFont(fontOf(component.font, scale));
        painter.drawText(rect, alignmentOf(component), designText(component));
        break;
    }
    }
    painter.restore();
}

} // namespace

ReportDesignerCanvas::ReportDesignerCanvas(ReportDesignerDocument *document, QWidget *parent)
    : QWidget(parent), m_document(document)
{
    // Strong focus lets the canvas take arrow keys and Enter. Mouse tracking lets hover cursors
    // change over handles and bars without a button held. The opaque-paint attribute holds because
    // paintEvent fills every exposed pixel.
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Content and live geometry changes can alter band heights, so the size is recomputed before
    // repainting; a selection change only needs a repaint.
    connect(document, &ReportDesignerDocument::changed, this, [this] {
        updateSize();
        update();
    });
    connect(document, &ReportDesignerDocument::liveGeometryChanged, this, [this] {
        updateSize();
        update();
    });
    connect(document, &ReportDesignerDocument::selectionChanged, this, qOverload<>(&QWidget::update));
    updateSize();
}

void ReportDesignerCanvas::setZoom(int percent)
{
    // The zoom is clamped to 25–400 %. An unchanged value returns early, so zoomChanged is emitted
    // only for real changes.
    percent = std::clamp(percent, 25, 400);
    if (percent == m_zoom)
        return;
    m_zoom = percent;
    updateSize();
    update();
    emit zoomChanged(percent);
}

double ReportDesignerCanvas::scale() const
{
    // Pixels per millimetre: 150 % gives 3.78 × 1.5 ≈ 5.67.
    return PixelsPerMm * m_zoom / 100.0;
}

void ReportDesignerCanvas::setGrid(double millimetres, bool snap, bool visible)
{
    // The lower bound keeps the division in snap away from zero.
    m_grid = std::clamp(millimetres, 0.1, 50.0);
    m_snap = snap;
    m_gridVisible = visible;
    update();
}

void ReportDesignerCanvas::setPendingItem(const std::optional<ReportDesignerPaletteItem> &item)
{
    // The pending item waits for the next left click or Enter; the cross cursor marks that state.
    m_pending = item;
    setCursor(item ? Qt::CrossCursor : Qt::ArrowCursor);
}

QSize ReportDesignerCanvas::sizeHint() const
{
    return minimumSize();
}

void ReportDesignerCanvas::updateSize()
{
    const ReportPageSetup &page = m_document->report().page;
    // The printable width is the page width minus both margins: 210 mm with 10 mm margins at 100 %
    // is 190 × 3.78 ≈ 718.1, rounded up to 719, plus 32 gives 751 px.
    const int width = 2 * Margin + int(std::ceil((page.width - page.marginLeft - page.marginRight) * scale()));
    int height = 2 * Margin;
    for (int band = 0; band < m_document->bands().size(); ++band)
        height += int(std::ceil(m_document->bands()[band].band->height * scale())) + BarHeight;
    // The minimum keeps room for the no-bands message, and resize makes the scroll area follow at
    // once.
    setMinimumSize(std::max(width, 200), std::max(height, 100));
    resize(minimumSize());
}

// Walks the bands and adds each rounded height plus its bar until it reaches the index; an index
// out of range gives a null rect.
QRectF ReportDesignerCanvas::areaOf(int band) const
{
    const QList<ReportDesignerBand> bands = m_document->bands();
    const ReportPageSetup &page = m_document->report().page;
    const double width = (page.width - page.marginLeft - page.marginRight) * scale();
    int top = Margin;
    for (int i = 0; i < bands.size(); ++i) {
        const int height = int(std::ceil(bands[i].band->height * scale()));
        if (i == band)
            return QRectF(Margin, top, width, height);
        top += height + BarHeight;
    }
    return {};
}

QRect ReportDesignerCanvas::bandRect(int band) const
{
    return areaOf(band).toRect();
}

QRect ReportDesignerCanvas::barRect(int band) const
{
    const QRectF area = areaOf(band);
    // The bar lies directly under the band area and has the same width.
    return QRect(int(area.left()), int(area.top() + area.height()), int(area.width()), BarHeight);
}

// Gives a null rect when the name has no band or no component. A nested component is placed
// through its container's rect.
QRect ReportDesignerCanvas::componentRect(const QString &name) const
{
    const int band = m_document->bandOf(name);
    const ReportComponent *component = m_document->component(name);
    if (band < 0 || !component)
        return {};
    const QRectF area = areaOf(band);
    if (const ReportComponent *container = m_document->containerOf(name))
        return childRect(rectOf(area, *container), *container, *component).toRect();
    return rectOf(area, *component).toRect();
}

QRectF ReportDesignerCanvas::childRect(const QRectF &container, const ReportComponent &holder, const ReportComponent &child) const
{
    // a grid's component fills its cell; a region's stands relative to the region
    if (holder.kind == ComponentKind::Grid) {
        // Dividing by at least 1 keeps a grid with no rows or columns from dividing by zero; the
        // child takes its whole cell.
        const double w = container.width() / std::max(1, holder.gridColumns);
        const double h = container.height() / std::max(1, holder.gridRows);
        return QRectF(container.left() + child.cellColumn * w, container.top() + child.cellRow * h, w, h);
    }
    // A region's child uses the region's top left as its origin and keeps its own size.
    return rectOf(QRectF(container.topLeft(), QSizeF()), child);
}

QRectF ReportDesignerCanvas::rectOf(const QRectF &area, const ReportComponent &component) const
{
    const double s = scale();
    // The 3-pixel minimum keeps zero-sized components visible and clickable.
    return QRectF(area.left() + component.left * s, area.top() + component.top * s, std::max(component.width * s, 3.0),
                  std::max(component.height * s, 3.0));
}

// Turns millimetres inside a band into widget pixels; the reverse of the conversion done on a
// press.
QPoint ReportDesignerCanvas::pointOf(int band, QPointF millimetres) const
{
    const QRectF area = areaOf(band);
    return QPointF(area.left() + millimetres.x() * scale(), area.top() + millimetres.y() * scale()).toPoint();
}

// Each area is extended one pixel down so the row just under it still counts; bars and margins
// give -1.
int ReportDesignerCanvas::bandAt(const QPoint &point) const
{
    for (int band = 0; band < m_document->bands().size(); ++band)
        if (bandRect(band).adjusted(0, 0, 0, 1).contains(point))
            return band;
    return -1;
}

QString ReportDesignerCanvas::componentAt(const QPoint &point) const
{
    // the last component drawn is on top
    const QList<ReportDesignerBand> bands = m_document->bands();
    // Bands and components are searched in reverse drawing order, so the topmost one wins. A
    // container's children are tested before the container itself, and every rect gets one pixel
    // of slack.
    for (int band = int(bands.size()) - 1; band >= 0; --band) {
        const auto &components = bands[band].band->components;
        const QRectF area = areaOf(band);
        for (auto it = components.rbegin(); it != components.rend(); ++it) {
            const QRect rect = rectOf(area, **it).toRect();
            // a region's or grid's components lie on top of it
            if (ReportDesignerDocument::holdsComponents((*it)->kind) && rect.contains(point)) {
                for (auto child = (*it)->children.rbegin(); child != (*it)->children.rend(); ++child)
                    if (childRect(rectOf(area, **it), **it, **child).toRect().adjusted(-1, -1, 1, 1).contains(point))
                        return (*child)->name;
            }
            if (rect.adjusted(-1, -1, 1, 1).contains(point))
                return (*it)->name;
        }
    }
    return {};
}

double ReportDesignerCanvas::snap(double value) const
{
    // With snapping on, the value rounds to the nearest grid multiple (grid 2.5: 6.4 / 2.5 = 2.56
    // rounds to 3, giving 7.5). With snapping off it rounds to 0.1 mm (6.44 gives 6.4).
    return m_snap ? std::round(value / m_grid) * m_grid : std::round(value * 10) / 10;
}

QList<QPair<int, QRect>> ReportDesignerCanvas::handlesOf(const QString &name) const
{
    const QRect r = componentRect(name);
    // A component inside a grid, or with no rect, has no handles.
    if (const ReportComponent *grid = m_document->containerOf(name); r.isNull() || (grid && grid->kind == ComponentKind::Grid))
        return {}; // a cell's component has the cell's size
    const int h = HandleSize;
    auto at = [&](int x, int y) { return QRect(x - h / 2, y - h / 2, h, h); };
    const int cx = r.left() + r.width() / 2;
    const int cy = r.top() + r.height() / 2;
    // Each handle carries the edges it moves: corners move two edges, midpoints one.
    return {{EdgeLeft | EdgeTop, at(r.left(), r.top())},       {EdgeTop, at(cx, r.top())},
            {EdgeRight | EdgeTop, at(r.right(), r.top())},     {EdgeRight, at(r.right(), cy)},
            {EdgeRight | EdgeBottom, at(r.right(), r.bottom())}, {EdgeBottom, at(cx, r.bottom())},
            {EdgeLeft | EdgeBottom, at(r.left(), r.bottom())}, {EdgeLeft, at(r.left(), cy)}};
}

// Returns the edges of the first handle under the point among the selected components and writes
// that component's name; returns 0 and leaves the name alone when there is none. The pointer is
// dereferenced on a hit, so it must not be null.
int ReportDesignerCanvas::handleAt(const QPoint &point, QString *component) const
{
    for (const QString &name : m_document->selection())
        for (const auto &[edges, rect] : handlesOf(name))
            if (rect.adjusted(-1, -1, 1, 1).contains(point)) {
                *component = name;
                return edges;
            }
    return 0;
}

void ReportDesignerCanvas::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    // Only the exposed rect is filled with the dark backdrop.
    painter.fillRect(event->rect(), palette().color(QPalette::Dark));
    painter.setRenderHint(QPainter::Antialiasing, false);
    // only what the scroll area shows is painted: a page of ten metres stays quick
    m_exposed = QRectF(event->rect());
    // A band is painted when its area or its bar meets the exposed rect.
    for (int band = 0; band < m_document->bands().size(); ++band)
        if (areaOf(band).adjusted(0, 0, 0, BarHeight).intersects(m_exposed))
            paintBand(painter, band);
    if (m_document->bands().isEmpty()) {
        painter.setPen(palette().color(QPalette::BrightText));
        painter.drawText(rect(), Qt::AlignCenter, QString::fromUtf8(_STR_CanvasNoBands));
    }
    // The selection and the frame are drawn last, so they lie over every band.
    paintSelection(painter);
    if (m_drag == Drag::Frame) {
        painter.setPen(QPen(palette().color(QPalette::Highlight), 1, Qt::DashLine));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(QRect(m_pressPos, m_currentPos).normalized());
    }
}

void ReportDesignerCanvas::paintBand(QPainter &painter, int index)
{
    // The copied descriptor still points at the document's band.
    const ReportDesignerBand band = m_document->bands()[index];
    const QRectF area = areaOf(index);
    painter.fillRect(area & m_exposed, Qt::white);
    // Grid dots are skipped when they would be closer than 4 px.
    if (m_gridVisible && m_grid * scale() >= 4) {
        painter.setPen(QColor(200, 200, 200));
        const double step = m_grid * scale();
        const QRectF visible = area & m_exposed;
        // The dot rows start at the last grid multiple at or above the visible top: with a 10 px
        // step and the visible top 37 px into the band, the first row is at 30 px, so dots line up
        // however the view is scrolled.
        const double firstY = area.top() + std::floor((visible.top() - area.top()) / step) * step;
        const double firstX = area.left() + std::floor((visible.left() - area.left()) / step) * step;
        for (double y = std::max(firstY, area.top()); y < visible.bottom(); y += step)
            for (double x = std::max(firstX, area.left()); x < visible.right(); x += step)
                painter.drawPoint(QPointF(x, y));
    }
    // Components outside the exposed rect (with the same 2 px slack as the clip) are skipped; a
    // container's children are painted after it.
    for (const auto &component : band.band->components) {
        const QRectF r = rectOf(area, *component);
        if (!r.adjusted(-2, -2, 2, 2).intersects(m_exposed))
            continue;
        paintComponent(painter, r, *component, scale());
        if (ReportDesignerDocument::holdsComponents(component->kind))
            for (const auto &child : component->children)
                paintComponent(painter, childRect(r, *component, *child), *child, scale());
    }
    const QRect bar = barRect(index);
    // The bar is highlighted only when its band is current and nothing is selected.
    const bool current = m_document->currentBand() == index && m_document->selection().isEmpty();
    painter.fillRect(bar, current ? palette().color(QPalette::Highlight) : palette().color(QPalette::Button));
    painter.setPen(current ? palette().color(QPalette::HighlightedText) : palette().color(QPalette::ButtonText));
    QFont font = this->font();
    font.setPixelSize(11);
    painter.setFont(font);
    painter.drawText(bar.adjusted(6, 0, -6, 0), Qt::AlignVCenter | Qt::AlignLeft, band.caption);
    // The height is shown in millimetres with one decimal, formatted in the Czech locale.
    painter.drawText(bar.adjusted(6, 0, -6, 0), Qt::AlignVCenter | Qt::AlignRight,
                     QString::fromUtf8(_STR_CanvasBandHeight).arg(QLocale(QLocale::Czech).toString(band.band->height, 'f', 1)));
}

void ReportDesignerCanvas::paintSelection(QPainter &painter)
{
    const QStringList selection = m_document->selection();
    // The first selected component is the lead: its handles use the highlight colour, the others
    // grey.
    for (int i = 0; i < selection.size(); ++i) {
        painter.setPen(QPen(palette().color(QPalette::Highlight), 1, Qt::DashLine));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(componentRect(selection[i]).adjusted(-1, -1, 0, 0));
        painter.setPen(Qt::black);
        painter.setBrush(i == 0 ? palette().color(QPalette::Highlight) : QColor(150, 150, 150));
        for (const auto &handle : handlesOf(selection[i]))
            painter.drawRect(handle.second);
    }
}

void ReportDesignerCanvas::mousePressEvent(QMouseEvent *event)
{
    setFocus(Qt::MouseFocusReason);
    // Other buttons only select the component under the pointer when it is not already selected,
    // so a multiple selection survives for the context menu.
    if (event->button() != Qt::LeftButton) {
        const QString name = componentAt(event->pos());
        if (!name.isEmpty() && !m_document->selection().contains(name))
            m_document->setSelection({name});
        return;
    }
    m_pressPos = m_currentPos = event->pos();
    m_moved = false;
    const int band = bandAt(event->pos());
    if (m_pending) {
        // A pending item is placed only on a band; a click elsewhere keeps it pending.
        if (band < 0)
            return;
        // The press is converted to millimetres relative to the band's area.
        const QPointF at((event->pos().x() - areaOf(band).left()) / scale(), (event->pos().y() - areaOf(band).top()) / scale());
        const ReportDesignerPaletteItem item = *m_pending;
        // Clearing the pending item first means one click places exactly one component.
        setPendingItem(std::nullopt);
        // a click on a region or grid (or on what it holds) places the new component in it
        QString container = componentAt(event->pos());
        // A click on a container's child places the new component in that container.
        if (const ReportComponent *holder = m_document->containerOf(container))
            container = holder->name;
        const ReportComponent *target = m_document->component(container);
        if (target && ReportDesignerDocument::holdsComponents(target->kind)) {
            const QPointF inside(at.x() - target->left, at.y() - target->top);
            // Positions inside a region are snapped; positions inside a grid are passed on
            // unsnapped.
            const QPointF point = target->kind == ComponentKind::Grid ? inside : QPointF(snap(inside.x()), snap(inside.y()));
            emit placed(m_document->addComponent(band, item.className, item.kind, point, container));
            return;
        }
        const QString name = m_document->addComponent(band, item.className, item.kind, QPointF(snap(at.x()), snap(at.y())));
        emit placed(name);
        return;
    }
    QString handleComponent;
    if (const int edges = handleAt(event->pos(), &handleComponent)) {
        m_drag = Drag::Resize;
        m_dragEdges = edges;
        m_dragComponent = handleComponent;
    } else if (const QString name = componentAt(event->pos()); !name.isEmpty()) {
        QStringList selection = m_document->selection();
        // Ctrl or Shift toggles the clicked component in the selection and starts no drag.
        if (event->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier)) {
            if (selection.contains(name))
                selection.removeAll(name);
            else
                selection << name;
            m_document->setSelection(selection);
            return;
        }
        // Clicking an unselected component replaces the selection; clicking a selected one keeps
        // the group, so all of it moves.
        if (!selection.contains(name))
            m_document->setSelection({name});
        m_drag = Drag::Move;
        m_dragComponent = name;
    } else {
        for (int i = 0; i < m_document->bands().size(); ++i)
            if (barRect(i).contains(event->pos())) {
                m_drag = Drag::BandHeight;
                m_dragBand = i;
                m_startHeight = m_document->bands()[i].band->height;
                m_document->setCurrentBand(i);
                m_document->beginLive();
                return;
            }
        // A click on empty space makes the clicked band current (-1 outside every band) and starts
        // a frame only inside a band.
        m_document->setCurrentBand(band);
        if (band >= 0)
            m_drag = Drag::Frame;
        return;
    }
    // Move and resize use the rects recorded at the press, so each move event recomputes from the
    // start instead of adding up rounding.
    m_startRects.clear();
    for (ReportComponent *component : m_document->selectedComponents())
        m_startRects.insert(component->name, QRectF(component->left, component->top, component->width, component->height));
    m_document->beginLive();
}

void ReportDesignerCanvas::mouseMoveEvent(QMouseEvent *event)
{
    // With no drag, the hover cursor shows the edges of the handle under the pointer or a bar; a
    // pending item keeps its cross cursor.
    if (m_drag == Drag::None) {
        QString name;
        const int edges = handleAt(event->pos(), &name);
        bool onBar = false;
        for (int i = 0; i < m_document->bands().size() && !onBar; ++i)
            onBar = barRect(i).contains(event->pos());
        if (m_pending)
            return;
        if (edges == (EdgeLeft | EdgeTop) || edges == (EdgeRight | EdgeBottom))
            setCursor(Qt::SizeFDiagCursor);
        else if (edges == (EdgeRight | EdgeTop) || edges == (EdgeLeft | EdgeBottom))
            setCursor(Qt::SizeBDiagCursor);
        else if (edges == EdgeLeft || edges == EdgeRight)
            setCursor(Qt::SizeHorCursor);
        else if (edges == EdgeTop || edges == EdgeBottom || onBar)
            setCursor(Qt::SizeVerCursor);
        else
            setCursor(Qt::ArrowCursor);
        return;
    }
    m_currentPos = event->pos();
    const double dx = (m_currentPos.x() - m_pressPos.x()) / scale();
    const double dy = (m_currentPos.y() - m_pressPos.y()) / scale();
    // The drag waits until the pointer has moved 3 px (Manhattan distance), so a plain click moves
    // nothing; after that m_moved stays set.
    if (!m_moved && (m_currentPos - m_pressPos).manhattanLength() < 3)
        return;
    m_moved = true;
    switch (m_drag) {
    case Drag::Move: {
        // the component under the mouse snaps; the others keep their distance to it
        const QRectF lead = m_startRects.value(m_dragComponent);
        // Only the lead is snapped, and the others get its offset: with a 5 mm grid, lead at 12
        // and dx 4.3, snap(16.3) is 15, so sx is 3 and a component at 31 goes to 34.
        const double sx = snap(lead.left() + dx) - lead.left();
        const double sy = snap(lead.top() + dy) - lead.top();
        for (ReportComponent *component : m_document->selectedComponents()) {
            // a grid's component goes to the cell under the mouse
            if (const ReportComponent *grid = m_document->containerOf(component->name); grid && grid->kind == ComponentKind::Grid) {
                if (component->name == m_dragComponent) {
                    const QPoint origin = componentRect(grid->name).topLeft();
                    // The mouse position relative to the grid's top left, in millimetres, picks
                    // the new cell; other selected grid children stay where they are.
                    const QPoint cell = ReportDesignerDocument::cellAt(*grid, QPointF(m_currentPos - origin) / scale());
                    component->cellColumn = cell.x();
                    component->cellRow = cell.y();
                }
                continue;
            }
            const QRectF start = m_startRects.value(component->name);
            // Positions are kept within ±MaxLength.
            component->left = std::clamp(start.left() + sx, -ReportDesignerDocument::MaxLength, ReportDesignerDocument::MaxLength);
            component->top = std::clamp(start.top() + sy, -ReportDesignerDocument::MaxLength, ReportDesignerDocument::MaxLength);
        }
        m_document->liveChanged();
        break;
    }
    case Drag::Resize: {
        ReportComponent *component = m_document->component(m_dragComponent);
        if (!component)
            break;
        const QRectF start = m_startRects.value(m_dragComponent);
        // Each dragged edge is snapped and kept from crossing the opposite edge, so width and
        // height never go negative; both are then capped at MaxLength.
        double left = start.left(), top = start.top(), right = start.right(), bottom = start.bottom();
        if (m_dragEdges & EdgeLeft)
            left = std::min(snap(start.left() + dx), right);
        if (m_dragEdges & EdgeRight)
            right = std::max(snap(start.right() + dx), left);
        if (m_dragEdges & EdgeTop)
            top = std::min(snap(start.top() + dy), bottom);
        if (m_dragEdges & EdgeBottom)
            bottom = std::max(snap(start.bottom() + dy), top);
        component->left = left;
        component->top = top;
        component->width = std::min(right - left, ReportDesignerDocument::MaxLength);
        component->height = std::min(bottom - top, ReportDesignerDocument::MaxLength);
        m_document->liveChanged();
        break;
    }
    case Drag::BandHeight: {
        const QList<ReportDesignerBand> bands = m_document->bands();
        if (m_dragBand < bands.size()) {
            // The list is a copy, but its band entries point at the document's bands, so the new
            // height reaches the document; it is snapped and kept within 0..MaxLength.
            bands[m_dragBand].band->height = std::clamp(snap(m_startHeight + dy), 0.0, ReportDesignerDocument::MaxLength);
            m_document->liveChanged();
        }
        break;
    }
    case Drag::Frame:
        update();
        break;
    case Drag::None:
        break;
    }
}

void ReportDesignerCanvas::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    // m_drag is cleared before the gesture is finished, so repaints caused by endLive no longer
    // see a drag.
    const Drag drag = m_drag;
    m_drag = Drag::None;
    switch (drag) {
    case Drag::Move:
        // Re-banding happens before endLive, so it falls into the same live session as the move.
        if (m_moved)
            moveToBandUnder(event->pos());
        m_document->endLive(QString::fromUtf8(_STR_UndoMove));
        break;
    case Drag::Resize:
        m_document->endLive(QString::fromUtf8(_STR_UndoResize));
        break;
    case Drag::BandHeight:
        m_document->endLive(QString::fromUtf8(_STR_UndoBandHeight));
        break;
    case Drag::Frame:
        finishFrame();
        break;
    case Drag::None:
        break;
    }
    update();
}

// Moves each selected component that sits directly in another band into the band under the point,
// if that band accepts its kind; components inside containers stay.
void ReportDesignerCanvas::moveToBandUnder(const QPoint &point)
{
    const int target = bandAt(point);
    const QList<ReportDesignerBand> bands = m_document->bands();
    if (target < 0)
        return;
    // the dragged components that leave their band keep their place on the page
    for (const QString &name : m_document->selection()) {
        const int source = m_document->bandOf(name);
        if (source < 0 || source == target || m_document->containerOf(name))
            continue;
        auto &from = bands[source].band->components;
        const auto it = std::find_if(from.begin(), from.end(), [&](const auto &c) { return c->name == name; });
        if (it == from.end() || !m_document->bandAccepts(target, (*it)->kind))
            continue;
        std::unique_ptr<ReportComponent> component = std::move(*it);
        from.erase(it);
        // top is shifted by the pixel distance between the band tops, converted to millimetres, so
        // the component keeps its place on the page: going from a band at 100 px to one at 300 px
        // at 3.78 px/mm subtracts about 52.9 mm.
        component->top = std::clamp(component->top + (areaOf(source).top() - areaOf(target).top()) / scale(),
                                    -ReportDesignerDocument::MaxLength, ReportDesignerDocument::MaxLength);
        component->top = snap(component->top);
        bands[target].band->components.push_back(std::move(component));
    }
}

void ReportDesignerCanvas::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (const QString name = componentAt(event->pos()); !name.isEmpty() && event->button() == Qt::LeftButton)
        emit activated(name);
}

void ReportDesignerCanvas::finishFrame()
{
    const QRect frame = QRect(m_pressPos, m_currentPos).normalized();
    // A frame under 3 px in both directions counts as a click and leaves the selection as it is.
    if (frame.width() < 3 && frame.height() < 3)
        return;
    QStringList names;
    const QList<ReportDesignerBand> bands = m_document->bands();
    for (int band = 0; band < bands.size(); ++band) {
        const QRectF area = areaOf(band);
        // Only top-level components are framed. A frame that touches none clears the selection.
        for (const auto &component : bands[band].band->components)
            if (rectOf(area, *component).toRect().intersects(frame))
                names << component->name;
    }
    m_document->setSelection(names);
}

void ReportDesignerCanvas::keyPressEvent(QKeyEvent *event)
{
    double dx = 0, dy = 0;
    switch (event->key()) {
    case Qt::Key_Left: dx = -1; break;
    case Qt::Key_Right: dx = 1; break;
    case Qt::Key_Up: dy = -1; break;
    case Qt::Key_Down: dy = 1; break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // the chosen palette entry goes to the top left corner of the current band (the detail band when
        // no band is current): placing without a mouse
        if (m_pending) {
            const QList<ReportDesignerBand> bands = m_document->bands();
            // Without a current band, Enter places into the first detail band, and failing that
            // the first band.
            int band = m_document->currentBand();
            for (int i = 0; i < bands.size() && band < 0; ++i)
                if (bands[i].band->kind == BandKind::Detail)
                    band = i;
            if (band < 0 && !bands.isEmpty())
                band = 0;
            if (band < 0)
                return;
            const ReportDesignerPaletteItem item = *m_pending;
            setPendingItem(std::nullopt);
            emit placed(m_document->addComponent(band, item.className, item.kind, QPointF(0, 0)));
            return;
        }
        QWidget::keyPressEvent(event);
        return;
    case Qt::Key_Escape:
        // Escape cancels a drag by reverting the live session. Otherwise it drops a pending item
        // and emits placed with an empty name, or else clears the selection.
        if (m_drag != Drag::None) {
            m_drag = Drag::None;
            m_document->cancelLive();
        } else if (m_pending) {
            setPendingItem(std::nullopt);
            emit placed(QString());
        } else {
            m_document->setSelection({});
        }
        return;
    default:
        QWidget::keyPressEvent(event);
        return;
    }
    // Arrow keys do nothing with no selection or during a drag.
    if (m_document->selection().isEmpty() || m_drag != Drag::None)
        return;
    // Ctrl gives fine 0.1 mm steps, snapping steps by the grid, and otherwise 1 mm; Shift resizes
    // instead of moving.
    const double step = (event->modifiers() & Qt::ControlModifier) ? 0.1 : (m_snap ? m_grid : 1.0);
    // a run of arrow presses is one undo step
    if (event->modifiers() & Qt::ShiftModifier)
        m_document->resizeSelection(dx * step, dy * step, 2);
    else
        m_document->moveSelection(dx * step, dy * step, 1);
}

void ReportDesignerCanvas::contextMenuEvent(QContextMenuEvent *event)
{
    const QString name = componentAt(event->pos());
    // Right-clicking an unselected component selects it alone before the menu is requested.
    if (!name.isEmpty() && !m_document->selection().contains(name))
        m_document->setSelection({name});
    emit contextMenuRequested(event->globalPos());
}

void ReportDesignerCanvas::wheelEvent(QWheelEvent *event)
{
    // Without Ctrl the wheel event is ignored, so the scroll area scrolls; with Ctrl it zooms in
    // 10 % steps within setZoom's limits.
    if (!(event->modifiers() & Qt::ControlModifier)) {
        event->ignore();
        return;
    }
    setZoom(m_zoom + (event->angleDelta().y() > 0 ? 10 : -10));
}
