#include "ReportPainter.h"

#include "ReportBarcode.h"
#include "ReportMeasure.h"
#include "ReportPipeline.h"

#include <QAbstractTextDocumentLayout>
#include <QPainter>
#include <QTextDocument>

#include <cmath>
#include <optional>

namespace {

// Everything is drawn in points, with fonts measured as the layout measured them (72 dpi).
QRectF points(const QRectF &mm)
{
    return QRectF(mm.left() * PointsPerMm, mm.top() * PointsPerMm, mm.width() * PointsPerMm, mm.height() * PointsPerMm);
}

int alignmentFlags(const ReportItem &item)
{
    int flags = Qt::AlignTop;
    flags |= item.alignment == TextAlignment::Center ? Qt::AlignHCenter : item.alignment == TextAlignment::Right ? Qt::AlignRight : Qt::AlignLeft;
    if (item.wordWrap)
        flags |= Qt::TextWordWrap;
    return flags;
}

QPen pen(double widthMm)
{
    if (widthMm <= 0)
        return Qt::NoPen;
    QPen result(Qt::black);
    result.setWidthF(widthMm * PointsPerMm);
    return result;
}

QRectF deviceRect(const QRectF &mm, double unitsPerMm)
{
    return QRectF(mm.left() * unitsPerMm, mm.top() * unitsPerMm, mm.width() * unitsPerMm, mm.height() * unitsPerMm);
}

// A font of `points` size for the painter's device (see paintText).
QFont deviceFont(const QPainter &painter, const ReportFont &reportFont, double points, double unitsPerMm)
{
    QFont font = reportQFont(reportFont);
    const int deviceDpi = painter.device() ? painter.device()->logicalDpiY() : 72;
    font.setPointSizeF(std::max(points, 0.5) * unitsPerMm * 25.4 / deviceDpi);
    return font;
}

// Bars as filled rectangles and the readable text as text, so a PDF keeps both as vectors. Linear symbols
// stretch over the component; square ones (QR) keep their proportions.
void paintBarcode(QPainter &painter, const ReportItem &item, double unitsPerMm)
{
    painter.save();
    const QRectF rect = deviceRect(item.rect, unitsPerMm);
    const ReportBarcodeSymbol *symbol = item.barcode.get();
    if (!symbol || symbol->isEmpty() || symbol->size.isEmpty()) {
        QPen frame(Qt::black);
        frame.setWidthF(0.2 * unitsPerMm);
        painter.setPen(frame);
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(rect);
        painter.restore();
        return;
    }
    double sx = rect.width() / symbol->size.width();
    double sy = rect.height() / symbol->size.height();
    if (symbol->texts.empty() && std::abs(symbol->size.width() - symbol->size.height()) < 0.01)
        sx = sy = std::min(sx, sy);
    // The readable text in the component's font (at most a third of its height, and no wider than the symbol
    // leaves room for), the bars stretched over the rest: stretched with the bars, the text came out tiny.
    double textHeight = 0; // device units
    double barsBottom = rect.height();
    if (!symbol->texts.empty()) {
        double textTop = symbol->size.height();
        for (const ReportBarcodeSymbol::Text &text : symbol->texts)
            textTop = std::min(textTop, text.baseline.y() - text.size);
        textHeight = std::min(item.font.size / PointsPerMm * unitsPerMm, rect.height() / 3);
        for (const ReportBarcodeSymbol::Text &text : symbol->texts) {
            painter.setFont(deviceFont(painter, item.font, textHeight / unitsPerMm * PointsPerMm, unitsPerMm));
            const double width = painter.fontMetrics().horizontalAdvance(text.text);
            const double room = symbol->texts.size() == 1 ? rect.width() : text.text.size() * text.size * 0.75 * sx;
            if (width > room && width > 0)
                textHeight *= room / width;
        }
        barsBottom = rect.height() - textHeight * 1.2;
        if (textTop > 0)
            sy = barsBottom / textTop;
    }
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::black);
    for (const QRectF &bar : symbol->bars) {
        // guard bars reach down between the digits, not past the symbol
        const double top = bar.top() * sy;
        const double bottom = std::min(bar.bottom() * sy, rect.height());
        painter.drawRect(QRectF(rect.left() + bar.left() * sx, rect.top() + top, bar.width() * sx, bottom - top));
    }
    painter.setPen(Qt::black);
    painter.setFont(deviceFont(painter, item.font, textHeight / unitsPerMm * PointsPerMm, unitsPerMm));
    const double baseline = rect.top() + rect.height() - textHeight * 0.2;
    for (const ReportBarcodeSymbol::Text &text : symbol->texts) {
        const double x = rect.left() + text.baseline.x() * sx;
        const double width = painter.fontMetrics().horizontalAdvance(text.text);
        const double left = text.alignment == 1 ? x : text.alignment == 2 ? x - width : x - width / 2;
        painter.drawText(QPointF(left, baseline), text.text);
    }
    painter.restore();
}

// A bar chart (bars from a base line, value above, label below) or a pie chart with a legend on its right.
void paintChart(QPainter &painter, const ReportItem &item, double unitsPerMm)
{
    static const QColor colours[] = {QColor(0x4e79a7), QColor(0xf28e2b), QColor(0xe15759), QColor(0x76b7b2),
                                     QColor(0x59a14f), QColor(0xedc948), QColor(0xb07aa1), QColor(0xff9da7)};
    painter.save();
    const QRectF rect = deviceRect(item.rect, unitsPerMm);
    painter.setFont(deviceFont(painter, item.font, item.font.size, unitsPerMm));
    const QFontMetricsF metrics = painter.fontMetrics();
    const double line = metrics.height();
    QPen outline(Qt::black);
    outline.setWidthF(0.2 * unitsPerMm);
    const auto &values = item.chartValues;
    if (item.chart == ChartKind::Bar) {
        double top = 0;
        for (const auto &value : values)
            top = std::max(top, value.second);
        const QRectF plot = rect.adjusted(0, line, 0, -line);
        painter.setPen(outline);
        painter.drawLine(plot.bottomLeft(), plot.bottomRight());
        const double slot = values.empty() ? 0 : plot.width() / double(values.size());
        for (size_t i = 0; i < values.size(); ++i) {
            const double height = top > 0 ? std::max(values[i].second, 0.0) / top * plot.height() : 0;
            const QRectF bar(plot.left() + slot * (double(i) + 0.15), plot.bottom() - height, slot * 0.7, height);
            painter.setPen(Qt::NoPen);
            painter.setBrush(colours[i % std::size(colours)]);
            painter.drawRect(bar);
            painter.setPen(Qt::black);
            const QRectF column(plot.left() + slot * double(i), 0, slot, line);
            painter.drawText(column.translated(0, bar.top() - line), Qt::AlignCenter, reportValueText(values[i].second));
            painter.drawText(column.translated(0, plot.bottom()), Qt::AlignCenter,
                             metrics.elidedText(values[i].first, Qt::ElideRight, slot));
        }
    } else {
        double total = 0;
        for (const auto &value : values)
            total += std::max(value.second, 0.0);
        const double side = std::min(rect.height(), rect.width() * 0.5);
        const QRectF pie(rect.left(), rect.top() + (rect.height() - side) / 2, side, side);
        double angle = 90 * 16;
        for (size_t i = 0; i < values.size(); ++i) {
            const double span = total > 0 ? std::max(values[i].second, 0.0) / total * 360 * 16 : 0;
            painter.setPen(outline);
            painter.setBrush(colours[i % std::size(colours)]);
            if (span > 0)
                painter.drawPie(pie, int(std::lround(angle)), -int(std::lround(span)));
            angle -= span;
            const QRectF key(pie.right() + line, rect.top() + line * double(i), line * 0.8, line * 0.8);
            if (key.bottom() > rect.bottom())
                continue;
            painter.drawRect(key);
            painter.setPen(Qt::black);
            painter.drawText(QRectF(key.right() + line * 0.4, key.top() - line * 0.1, rect.right() - key.right(), line),
                             Qt::AlignLeft | Qt::AlignVCenter, values[i].first + QStringLiteral(": ") + reportValueText(values[i].second));
        }
        if (values.empty() || total <= 0) {
            painter.setPen(outline);
            painter.setBrush(Qt::NoBrush);
            painter.drawEllipse(pie);
        }
    }
    painter.restore();
}

void paintItem(QPainter &painter, const ReportItem &item)
{
    const QRectF rect = points(item.rect);
    switch (item.kind) {
    case ReportItemKind::Text:
    case ReportItemKind::Barcode:
    case ReportItemKind::Chart:
        break; // drawn in device units
    case ReportItemKind::Shape:
        painter.setPen(pen(item.penWidth));
        painter.setBrush(item.fillColor.isEmpty() ? QBrush(Qt::NoBrush) : QBrush(QColor(item.fillColor)));
        if (item.shape == ShapeKind::Ellipse)
            painter.drawEllipse(rect);
        else if (item.shape == ShapeKind::RoundRect)
            painter.drawRoundedRect(rect, 3, 3);
        else
            painter.drawRect(rect);
        painter.setBrush(Qt::NoBrush);
        break;
    case ReportItemKind::Line:
        painter.setPen(pen(std::max(item.penWidth, 0.1)));
        if (rect.width() >= rect.height())
            painter.drawLine(rect.topLeft(), rect.topRight());
        else
            painter.drawLine(rect.topLeft(), rect.bottomLeft());
        break;
    case ReportItemKind::CheckBox: {
        const double side = std::min(rect.width(), rect.height());
        const QRectF box(rect.topLeft(), QSizeF(side, side));
        painter.setPen(pen(0.2));
        painter.drawRect(box);
        if (item.checked) {
            painter.drawLine(box.topLeft() + QPointF(side * 0.2, side * 0.5), box.topLeft() + QPointF(side * 0.4, side * 0.8));
            painter.drawLine(box.topLeft() + QPointF(side * 0.4, side * 0.8), box.topLeft() + QPointF(side * 0.8, side * 0.2));
        }
        break;
    }
    case ReportItemKind::Image:
        if (!item.image.isNull()) {
            // the picture keeps its proportions inside the component
            const QSizeF size = QSizeF(item.image.size()).scaled(rect.size(), Qt::KeepAspectRatio);
            painter.drawImage(QRectF(rect.topLeft(), size), item.image);
        }
        break;
    case ReportItemKind::Document: {
        if (!item.document)
            break;
        painter.save();
        painter.translate(rect.left(), rect.top() - item.documentTop);
        const QRectF clip(0, item.documentTop, rect.width(), item.documentHeight);
        painter.setClipRect(clip, Qt::IntersectClip);
        QAbstractTextDocumentLayout::PaintContext context;
        context.clip = clip;
        context.palette.setColor(QPalette::Text, Qt::black);
        item.document->documentLayout()->draw(&painter, context);
        painter.restore();
        break;
    }
    }
}

// Draws the items of a page in their order. Texts, barcodes and charts are drawn without the scaling, in the
// device's own units, with fonts sized for the device (a font scaled by the painter's transform comes out
// wrongly sized in PDF files); the rest is drawn in points. The painter's state is kept from one item to the
// next and changed only where the next item needs another transform or font: each change costs a new font
// resolution and, in a PDF, a new graphics state in the page's content.
class PagePainter
{
public:
    PagePainter(QPainter &painter, double unitsPerMm)
        : m_painter(painter)
        , m_unitsPerMm(unitsPerMm)
        , m_deviceDpi(painter.device() ? painter.device()->logicalDpiY() : 72)
        , m_base(painter.worldTransform())
        , m_points(QTransform(m_base).scale(unitsPerMm / PointsPerMm, unitsPerMm / PointsPerMm))
    {
    }

    void paint(const ReportItem &item)
    {
        switch (item.kind) {
        case ReportItemKind::Text:
            paintText(item);
            break;
        case ReportItemKind::Barcode:
            use(Units::Device);
            paintBarcode(m_painter, item, m_unitsPerMm);
            break;
        case ReportItemKind::Chart:
            use(Units::Device);
            paintChart(m_painter, item, m_unitsPerMm);
            break;
        default:
            use(Units::Points);
            paintItem(m_painter, item);
            break;
        }
    }

private:
    enum class Units { Unset, Device, Points };

    void use(Units units)
    {
        if (units == m_units)
            return;
        m_painter.setTransform(units == Units::Device ? m_base : m_points);
        m_units = units;
    }

    void paintText(const ReportItem &item)
    {
        use(Units::Device);
        if (!m_font || !(*m_font == item.font)) {
            QFont font = reportQFont(item.font);
            font.setPointSizeF(item.font.size * m_unitsPerMm * 25.4 / m_deviceDpi);
            m_painter.setFont(font);
            m_font = item.font;
        }
        m_painter.setPen(Qt::black);
        m_painter.drawText(deviceRect(item.rect, m_unitsPerMm), alignmentFlags(item), item.text);
    }

    QPainter &m_painter;
    const double m_unitsPerMm;
    const int m_deviceDpi;
    const QTransform m_base;
    const QTransform m_points;
    Units m_units = Units::Unset;
    std::optional<ReportFont> m_font; // the font the painter holds for texts
};

} // namespace

void reportPaintPage(QPainter &painter, const ReportPage &page, double unitsPerMm)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    PagePainter items(painter, unitsPerMm);
    for (const ReportItem &item : page.items)
        items.paint(item);
    painter.restore();
}

void reportPaintItem(QPainter &painter, const ReportItem &item, double unitsPerMm)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    PagePainter(painter, unitsPerMm).paint(item);
    painter.restore();
}
