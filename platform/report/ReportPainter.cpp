#include "ReportPainter.h"

#include "ReportMeasure.h"

#include <QAbstractTextDocumentLayout>
#include <QPainter>
#include <QTextDocument>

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

// Texts are drawn without the scaling, in the device's own units, with the font sized for the device: a
// font scaled by the painter's transform comes out wrongly sized in PDF files.
void paintText(QPainter &painter, const ReportItem &item, const QTransform &base, double unitsPerMm)
{
    painter.save();
    painter.setTransform(base);
    QFont font = reportQFont(item.font);
    const int deviceDpi = painter.device() ? painter.device()->logicalDpiY() : 72;
    font.setPointSizeF(item.font.size * unitsPerMm * 25.4 / deviceDpi);
    painter.setFont(font);
    painter.setPen(Qt::black);
    const QRectF rect(item.rect.left() * unitsPerMm, item.rect.top() * unitsPerMm, item.rect.width() * unitsPerMm,
                      item.rect.height() * unitsPerMm);
    painter.drawText(rect, alignmentFlags(item), item.text);
    painter.restore();
}

void paintItem(QPainter &painter, const ReportItem &item)
{
    const QRectF rect = points(item.rect);
    switch (item.kind) {
    case ReportItemKind::Text:
        break; // drawn by paintText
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

} // namespace

void reportPaintPage(QPainter &painter, const ReportPage &page, double unitsPerMm)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const QTransform base = painter.worldTransform();
    painter.scale(unitsPerMm / PointsPerMm, unitsPerMm / PointsPerMm);
    for (const ReportItem &item : page.items) {
        if (item.kind == ReportItemKind::Text)
            paintText(painter, item, base, unitsPerMm);
        else
            paintItem(painter, item);
    }
    painter.restore();
}
