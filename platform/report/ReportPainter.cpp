#include "ReportPainter.h"

#include "ReportBarcode.h"
#include "ReportMeasure.h"
#include "ReportPipeline.h"

#include <QAbstractTextDocumentLayout>
#include <QGlyphRun>
#include <QHash>
#include <QPainter>
#include <QTextDocument>
#include <QTextFormat>
#include <QTextBlock>
#include <QTextFrame>
#include <QTextLayout>
#include <QTextList>

#include <algorithm>
#include <array>
#include <cmath>
#include <deque>
#include <limits>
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

// A line in the device's units, as the texts around it: drawn in points, each line between texts would cost a PDF
// page two changes of the transformation. The pen is as wide as the one in points scaled to the device.
void paintLine(QPainter &painter, const ReportItem &item, double unitsPerMm)
{
    const QRectF rect = deviceRect(item.rect, unitsPerMm);
    QPen line(Qt::black);
    line.setWidthF(std::max(item.penWidth, 0.1) * unitsPerMm);
    painter.setPen(line);
    if (rect.width() >= rect.height())
        painter.drawLine(rect.topLeft(), rect.topRight());
    else
        painter.drawLine(rect.topLeft(), rect.bottomLeft());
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
        break; // drawn in device units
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
    case ReportItemKind::Image: {
        const QImage picture = reportItemImage(item);
        if (!picture.isNull()) {
            // the picture keeps its proportions inside the component
            const QSizeF size = QSizeF(picture.size()).scaled(rect.size(), Qt::KeepAspectRatio);
            painter.drawImage(QRectF(rect.topLeft(), size), picture);
        }
        break;
    }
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

// A text font as the device gets it, and what is known of its characters: the advances of those of the
// Latin range (Czech included) that the font itself holds, measured when first met.
struct ReportPagePainter::DeviceFont
{
    ReportFont font;
    QFont device;
    bool decorated = false;   // underlined: Qt draws the line differently for a laid-out text
    bool measured = false;    // the metrics below are known
    int ascent = 0;           // in 1/64 device units, as Qt positions text
    double lineHeight = 0;
    double em = 0;
    std::array<float, 0x180> advances; // NaN: not measured yet; negative: not the font's own
    // the advances of whole lines of text as shaped (forgotten all at once when there are too many)
    static constexpr qsizetype MaxLineAdvances = 4096;
    QHash<QString, double> lineAdvances;
    // the glyphs of one-line texts as the painter shapes them, placed from the line's start at its baseline;
    // a text met once has none yet (forgotten all at once like the advances)
    QHash<QString, std::optional<QList<QGlyphRun>>> lineGlyphs;
};

// Texts, barcodes and charts are drawn without the scaling, in the device's own units, with fonts sized for the
// device (a font scaled by the painter's transform comes out wrongly sized in PDF files); the rest is drawn in
// points. The painter's state is kept from one item to the next and changed only where the next item needs
// another transform or font: each change costs a new font resolution and, in a PDF, a new graphics state.
ReportPagePainter::ReportPagePainter(QPainter &painter, double unitsPerMm)
    : m_painter(painter)
    , m_unitsPerMm(unitsPerMm)
    , m_deviceDpi(painter.device() ? painter.device()->logicalDpiY() : 72)
{
}

ReportPagePainter::~ReportPagePainter() = default;

// Rich texts drawn whole in black wait until the texts and lines after them are drawn, and are then drawn one
// after another: texts are drawn in device units and rich texts in points, and each change between the two
// costs a PDF page a new graphics state. Black drawn over black shows the same in either order; anything else
// (a shape, a picture, a rich text of other colours) draws the waiting ones first, so it covers them as before.
void ReportPagePainter::paintPage(const ReportPage &page)
{
    begin();
    std::vector<const ReportItem *> waiting;
    const auto drawWaiting = [&] {
        for (const ReportItem *item : waiting)
            paint(*item);
        waiting.clear();
    };
    for (const ReportItem &item : page.items) {
        if (item.kind == ReportItemKind::Document && isWholeBlackDocument(item)) {
            waiting.push_back(&item);
            continue;
        }
        if (item.kind != ReportItemKind::Text && item.kind != ReportItemKind::Line)
            drawWaiting();
        paint(item);
    }
    drawWaiting();
    flushGlyphs();
    m_painter.restore();
}

// A rich text shown whole within its frame (see paintWholeDocument) whose every part is black on no background:
// no colour, no background, no picture, no frame or table of its own.
bool ReportPagePainter::isWholeBlackDocument(const ReportItem &item)
{
    if (!showsWhole(item))
        return false;
    const QTextDocument *document = item.document.get();
    std::optional<bool> &known = m_documents[document].black;
    if (known)
        return *known;
    const QColor ink(Qt::black);
    const auto plainOrBlack = [&](const QBrush &brush) {
        return brush.style() == Qt::NoBrush || (brush.style() == Qt::SolidPattern && brush.color() == ink);
    };
    const auto blackFormat = [&](const QTextFormat &format) {
        return !(format.hasProperty(QTextFormat::BackgroundBrush) && format.background().style() != Qt::NoBrush)
               && !format.isImageFormat() && format.objectType() == QTextFormat::NoObject
               && !(format.hasProperty(QTextFormat::ForegroundBrush) && !plainOrBlack(format.foreground()))
               && !(format.hasProperty(QTextFormat::TextUnderlineColor) && format.toCharFormat().underlineColor() != ink);
    };
    const QList<QTextFormat> formats = document->allFormats();
    const bool black = document->rootFrame()->childFrames().isEmpty()
                       && std::all_of(formats.cbegin(), formats.cend(), blackFormat);
    known = black;
    return black;
}

// A rich text from its start (not the part of one that breaks across pages) that fits its frame.
bool ReportPagePainter::showsWhole(const ReportItem &item)
{
    if (!item.document || item.documentTop > 0)
        return false;
    const QSizeF size = item.document->documentLayout()->documentSize();
    return size.height() <= item.documentHeight + 0.001 && size.width() <= item.rect.width() * PointsPerMm + 0.001;
}

void ReportPagePainter::paintItem(const ReportItem &item)
{
    begin();
    paint(item);
    flushGlyphs();
    m_painter.restore();
}

void ReportPagePainter::begin()
{
    m_painter.save();
    m_painter.setRenderHint(QPainter::Antialiasing);
    m_base = m_painter.worldTransform();
    m_points = QTransform(m_base).scale(m_unitsPerMm / PointsPerMm, m_unitsPerMm / PointsPerMm);
    m_units = Units::Unset;
    m_font = nullptr;
    m_blackPen = false;
}

void ReportPagePainter::paint(const ReportItem &item)
{
    if (item.kind == ReportItemKind::Text) {
        paintText(item);
        return;
    }
    if (item.kind == ReportItemKind::Document) {
        use(Units::Points);
        if (paintWholeDocument(item))
            return;
    }
    if (item.kind != ReportItemKind::Line)
        flushGlyphs();
    m_blackPen = false; // the other kinds set their own pens
    switch (item.kind) {
    case ReportItemKind::Barcode:
        use(Units::Device);
        paintBarcode(m_painter, item, m_unitsPerMm);
        break;
    case ReportItemKind::Chart:
        use(Units::Device);
        paintChart(m_painter, item, m_unitsPerMm);
        break;
    case ReportItemKind::Line:
        use(Units::Device);
        paintLine(m_painter, item, m_unitsPerMm);
        break;
    case ReportItemKind::Document:
        ::paintItem(m_painter, item);
        break;
    default:
        use(Units::Points);
        ::paintItem(m_painter, item);
        break;
    }
}

// A rich text shown whole (not the part of one that breaks across pages) and within its frame needs neither a
// clip nor the painter's state saved around it: it is drawn in place, and the next item sets the transform,
// font and pen it needs. In a PDF each clip and each saved state costs the page a new graphics state, and
// rich texts are most of a page's items. Returns false for a text that needs the clip (drawn by paintItem).
bool ReportPagePainter::paintWholeDocument(const ReportItem &item)
{
    if (!showsWhole(item))
        return false;
    const QRectF rect = points(item.rect);
    if (const std::vector<BlockGlyphs> *blocks = plainGlyphs(*item.document)) {
        // its glyphs where the paragraphs' layouts draw them: each starts from its paragraph's place rounded
        // down to 1/64 point, as a layout starts its lines
        use(Units::Points);
        const bool oneFont = m_documents[item.document.get()].oneFont;
        for (const BlockGlyphs &block : *blocks) {
            const QPointF place = rect.topLeft() + block.position;
            const QPointF origin(std::trunc(place.x() * 64) / 64, std::trunc(place.y() * 64) / 64);
            for (const QGlyphRun &run : block.runs)
                addGlyphs(run, origin, oneFont);
        }
        return true;
    }
    flushGlyphs();
    const QRectF clip(0, 0, rect.width(), item.documentHeight);
    m_font = nullptr;
    m_blackPen = false;
    if (drawsBlocksOnly(*item.document)) {
        // its paragraphs, each drawn where the document's layout drew it, as the layout would draw them
        use(Units::Points);
        const QAbstractTextDocumentLayout *layout = item.document->documentLayout();
        const QRectF frame(QPointF(0, 0), layout->frameBoundingRect(item.document->rootFrame()).size());
        const QRectF lines = (clip & frame).translated(rect.topLeft());
        for (QTextBlock block = item.document->begin(); block.isValid(); block = block.next()) {
            if (!block.isVisible())
                continue;
            m_painter.setPen(Qt::black);
            block.layout()->draw(&m_painter, rect.topLeft(), {}, lines);
        }
        return true;
    }
    m_painter.translate(rect.left(), rect.top());
    QAbstractTextDocumentLayout::PaintContext context;
    context.clip = clip;
    context.palette.setColor(QPalette::Text, Qt::black);
    item.document->documentLayout()->draw(&m_painter, context);
    m_units = Units::Unset;
    return true;
}

// A document whose layout draws nothing but its paragraphs' lines: no frame, table or list, no background or
// border of its own or of a paragraph, no horizontal rule. Such a document is drawn paragraph by paragraph at
// its place, in the points every rich text is drawn in; moving the painter to each rich text instead would cost
// a PDF page a new graphics state (a transformation, a pen) for each of them. Glyphs then stand where the
// layout puts them to within 1/64 point, as the layout positions its lines from the place it is given.
bool ReportPagePainter::drawsBlocksOnly(const QTextDocument &document)
{
    std::optional<bool> &known = m_documents[&document].blocksOnly;
    if (known)
        return *known;
    const QTextFrame *root = document.rootFrame();
    const QTextFrameFormat frame = root->frameFormat();
    bool plain = root->childFrames().isEmpty() && frame.border() <= 0 && frame.background().style() == Qt::NoBrush;
    for (QTextBlock block = document.begin(); plain && block.isValid(); block = block.next()) {
        const QTextBlockFormat format = block.blockFormat();
        plain = !block.textList() && format.background().style() == Qt::NoBrush
                && !format.hasProperty(QTextFormat::BlockTrailingHorizontalRulerWidth);
    }
    known = plain;
    return plain;
}

// The glyphs of a document whose paragraphs draw nothing but their glyphs, in black: drawn by paragraphs alone
// (see drawsBlocksOnly), every character format without colour, decoration, outline, link or raised or lowered
// text, no paragraph justified or right to left. Nothing for any other document.
const std::vector<ReportPagePainter::BlockGlyphs> *ReportPagePainter::plainGlyphs(const QTextDocument &document)
{
    if (!drawsBlocksOnly(document))
        return nullptr;
    DocumentTraits &traits = m_documents[&document];
    if (traits.plainGlyphs)
        return *traits.plainGlyphs ? &traits.glyphs : nullptr;
    traits.plainGlyphs = false;
    const QColor ink(Qt::black);
    const auto plainOrBlack = [&](const QBrush &brush) {
        return brush.style() == Qt::NoBrush || (brush.style() == Qt::SolidPattern && brush.color() == ink);
    };
    const QTextOption::Flags shown = QTextOption::ShowTabsAndSpaces | QTextOption::ShowLineAndParagraphSeparators
                                     | QTextOption::ShowDocumentTerminator;
    if (document.defaultTextOption().flags() & shown)
        return nullptr;
    for (const QTextFormat &format : document.allFormats()) {
        if (format.isImageFormat() || format.objectType() != QTextFormat::NoObject
            || (format.hasProperty(QTextFormat::BackgroundBrush) && format.background().style() != Qt::NoBrush)
            || (format.hasProperty(QTextFormat::ForegroundBrush) && !plainOrBlack(format.foreground())))
            return nullptr;
        if (format.isCharFormat()) {
            const QTextCharFormat chars = format.toCharFormat();
            if (chars.fontUnderline() || chars.fontOverline() || chars.fontStrikeOut()
                || chars.underlineStyle() != QTextCharFormat::NoUnderline || chars.hasProperty(QTextFormat::TextOutline)
                || chars.verticalAlignment() != QTextCharFormat::AlignNormal || chars.isAnchor()
                || chars.hasProperty(QTextFormat::AnchorHref) || chars.hasProperty(QTextFormat::AnchorName))
                return nullptr;
        }
        if (format.isBlockFormat() && (format.toBlockFormat().alignment() & Qt::AlignJustify) == Qt::AlignJustify)
            return nullptr;
    }
    std::vector<BlockGlyphs> blocks;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        if (!block.isVisible())
            continue;
        const QTextLayout *layout = block.layout();
        if (layout->textOption().textDirection() == Qt::RightToLeft)
            return nullptr;
        // line by line, in the order each line draws its pieces (the layout's own list merges the pieces of
        // one font and would change the order of the characters for anyone reading the text back)
        BlockGlyphs glyphs{layout->position(), {}};
        for (int i = 0; i < layout->lineCount(); ++i)
            glyphs.runs += layout->lineAt(i).glyphRuns();
        for (const QGlyphRun &run : glyphs.runs)
            if (run.isRightToLeft() || run.underline() || run.overline() || run.strikeOut())
                return nullptr;
        blocks.push_back(std::move(glyphs));
    }
    std::optional<QRawFont> first;
    traits.oneFont = true;
    for (const BlockGlyphs &block : blocks)
        for (const QGlyphRun &run : block.runs) {
            if (!first)
                first = run.rawFont();
            traits.oneFont = traits.oneFont && run.rawFont() == *first;
        }
    traits.glyphs = std::move(blocks);
    traits.plainGlyphs = true;
    return &traits.glyphs;
}

void ReportPagePainter::use(Units units)
{
    if (units == m_units)
        return;
    m_painter.setTransform(units == Units::Device ? m_base : m_points);
    m_units = units;
}

ReportPagePainter::DeviceFont &ReportPagePainter::deviceFont(const ReportFont &font)
{
    if (m_font && m_font->font == font)
        return *m_font;
    for (const std::unique_ptr<DeviceFont> &known : m_fonts)
        if (known->font == font)
            return *known;
    auto made = std::make_unique<DeviceFont>();
    made->font = font;
    made->device = QFont(reportQFont(font), m_painter.device());
    made->device.setPointSizeF(font.size * m_unitsPerMm * 25.4 / m_deviceDpi);
    made->decorated = made->device.underline() || made->device.strikeOut() || made->device.overline();
    made->advances.fill(std::numeric_limits<float>::quiet_NaN());
    m_fonts.push_back(std::move(made));
    return *m_fonts.back();
}

// Sets a text font; its metrics are taken from the font the painter then holds, which the painter lays out with.
void ReportPagePainter::setFont(DeviceFont &font)
{
    m_painter.setFont(font.device);
    m_font = &font;
    if (font.measured)
        return;
    const QFontMetricsF metrics(m_painter.font());
    font.ascent = int(std::lround(metrics.ascent() * 64));
    font.lineHeight = metrics.ascent() + metrics.descent();
    font.em = metrics.height();
    font.measured = true;
}

// A text of one line that surely fits its frame goes to the painter as a line at its baseline (the painter holds
// the text's font): laid out as a paragraph it would come out the same, after line breaking and a check for
// clipping that such a text never needs. A left-aligned text fits when the characters' own advances with room to
// spare (kerning) are narrower than the frame; otherwise, and for a text aligned to the right or the centre,
// its advance as the painter shapes it is measured once for the font and text (texts repeat on every page:
// labels, headers) and the text starts where the layout would start it. Anything else (other characters, line
// breaks, wrapping, spaces at either end of a text not aligned left, underlines, a text that does not fit) is
// laid out. The characters allowed are all left-to-right or neutral, so the text runs left to right as laid out.
// Returns where the line starts (device units), or nothing.
std::optional<double> ReportPagePainter::lineStart(DeviceFont &font, const ReportItem &item, const QRectF &rect)
{
    if (item.wordWrap || item.text.isEmpty() || font.decorated || m_painter.layoutDirection() == Qt::RightToLeft
        || font.lineHeight > rect.height() - 0.01)
        return std::nullopt;
    const bool left = item.alignment == TextAlignment::Left;
    if (!left && (item.text.front() == u' ' || item.text.back() == u' '))
        return std::nullopt;
    double width = 0;
    for (const QChar c : item.text) {
        const char16_t code = c.unicode();
        if (code < 0x20 || code >= font.advances.size() || (code >= 0x7F && code <= 0xA0) || code == 0xAD)
            return std::nullopt;
        float &advance = font.advances[code];
        if (std::isnan(advance)) {
            const QFontMetricsF metrics(m_painter.font());
            advance = metrics.inFont(c) ? float(metrics.horizontalAdvance(c)) : -1;
        }
        if (advance < 0)
            return std::nullopt;
        width += advance;
    }
    if (left && width * 1.1 + font.em <= rect.width())
        return rect.left();
    // the advance of the shaped line, as the layout measures it; a line that comes near its frame's edge is
    // laid out (and clipped when it does not fit)
    auto known = font.lineAdvances.constFind(item.text);
    if (known == font.lineAdvances.constEnd()) {
        const double shaped = QFontMetricsF(m_painter.font()).horizontalAdvance(item.text);
        if (font.lineAdvances.size() >= DeviceFont::MaxLineAdvances)
            font.lineAdvances.clear();
        known = font.lineAdvances.insert(item.text, shaped);
    }
    const double advance = *known;
    if (!(advance + 0.01 < rect.width()))
        return std::nullopt;
    switch (item.alignment) {
    case TextAlignment::Right:
        return rect.left() + (rect.width() - advance);
    case TextAlignment::Center:
        return rect.left() + (rect.width() - advance) / 2;
    default:
        return rect.left();
    }
}

void ReportPagePainter::paintText(const ReportItem &item)
{
    use(Units::Device);
    DeviceFont &font = deviceFont(item.font);
    if (m_font != &font)
        setFont(font);
    const QRectF rect = deviceRect(item.rect, m_unitsPerMm);
    const std::optional<double> start = lineStart(font, item, rect);
    if (!start) {
        flushGlyphs();
        if (!m_blackPen) {
            m_painter.setPen(Qt::black);
            m_blackPen = true;
        }
        m_painter.drawText(rect, alignmentFlags(item), item.text);
        return;
    }
    // positions in 1/64 units as the laid-out line has them
    const int top = int(rect.top() * 64);
    drawLine(font, item.text, QPointF(*start, double(top + font.ascent) / 64));
}

// Draws a line of text as QPainter::drawText(point, text) draws it, from its glyphs shaped once for the font and
// text: the painter would shape the text again each time (labels, numbers and headers repeat on every page). The
// glyphs lie where the painter puts them: it starts the line at the point rounded down to 1/64 unit and places
// each glyph from there by the shaped advances, all in 1/64 units, which the glyphs here keep from the line's start.
// A text met for the first time is drawn by the painter itself (after the glyphs waiting before it): a text that
// never comes again (a name, a number in a list) would cost more to lay out for its glyphs than to draw.
void ReportPagePainter::drawLine(DeviceFont &font, const QString &text, const QPointF &baseline)
{
    auto known = font.lineGlyphs.find(text);
    if (known == font.lineGlyphs.end()) {
        if (font.lineGlyphs.size() >= DeviceFont::MaxLineAdvances)
            font.lineGlyphs.clear();
        font.lineGlyphs.insert(text, std::nullopt);
        flushGlyphs();
        if (!m_blackPen) {
            m_painter.setPen(Qt::black);
            m_blackPen = true;
        }
        m_painter.drawText(baseline, text);
        return;
    }
    if (!known->has_value()) {
        QTextLayout layout(text, m_painter.font(), m_painter.device());
        QTextOption option;
        option.setTextDirection(Qt::LeftToRight);
        option.setWrapMode(QTextOption::NoWrap);
        layout.setTextOption(option);
        layout.setCacheEnabled(true); // the glyphs shaped for the line serve its glyph runs
        layout.beginLayout();
        QTextLine line = layout.createLine();
        line.setLineWidth(std::numeric_limits<int>::max() / 128);
        layout.endLayout();
        QList<QGlyphRun> runs = line.glyphRuns();
        const QPointF origin(line.x(), line.y() + line.ascent());
        for (QGlyphRun &run : runs) {
            QList<QPointF> positions = run.positions();
            for (QPointF &position : positions)
                position -= origin;
            run.setPositions(positions);
        }
        *known = std::move(runs);
    }
    const QList<QGlyphRun> &runs = **known;
    const QPointF start(std::trunc(baseline.x() * 64) / 64, std::trunc(baseline.y() * 64) / 64);
    for (const QGlyphRun &run : runs)
        addGlyphs(run, start, runs.size() == 1);
}

// Glyphs wait to be drawn with the other glyphs of their font and units on the page, all in one glyph run: a
// PDF page then holds a text object for each font instead of one for each text, each with its own graphics
// state, colour and font. They come out where each text alone puts them; the texts of a font keep their order,
// and the pieces of a text of several fonts (a rich text with a bold word) stay one after another in runs of
// their own, so that a reader of the file finds the characters of each word together. Black glyphs drawn after
// the black lines beside them show the same; anything else drawn draws the waiting glyphs first.
void ReportPagePainter::addGlyphs(const QGlyphRun &run, const QPointF &origin, bool grouped)
{
    const QRawFont font = run.rawFont();
    PendingGlyphs *pending = nullptr;
    if (grouped) {
        for (PendingGlyphs &known : m_pending)
            if (!known.sequence && known.units == m_units && known.font == font) {
                pending = &known;
                break;
            }
    } else if (!m_pending.empty() && m_pending.back().sequence && m_pending.back().units == m_units
               && m_pending.back().font == font) {
        pending = &m_pending.back(); // a sequence goes on only in the last one begun
    }
    if (!pending) {
        pending = &m_pending.emplace_back();
        pending->font = font;
        pending->units = m_units;
        pending->sequence = !grouped;
    }
    const QList<quint32> indexes = run.glyphIndexes();
    const QList<QPointF> positions = run.positions();
    pending->indexes += indexes;
    for (const QPointF &position : positions)
        pending->positions.append(origin + position);
}

void ReportPagePainter::flushGlyphs()
{
    if (m_pending.empty())
        return;
    // glyphs are filled with the pen's colour alone: a line's black pen, of any width, draws them as the texts'
    // pen does, and a PDF page then sets no pen for the texts after a line
    if (!m_blackPen) {
        const QPen &pen = m_painter.pen();
        if (pen.style() == Qt::NoPen || pen.brush().style() != Qt::SolidPattern || pen.color() != QColor(Qt::black)) {
            m_painter.setPen(Qt::black);
            m_blackPen = true;
        }
    }
    // those in the device's units first, then those in points: the painter changes its transform once
    const Units units = m_units;
    for (const Units drawn : {Units::Device, Units::Points}) {
        for (const PendingGlyphs &pending : m_pending) {
            if (pending.units != drawn)
                continue;
            use(drawn);
            QGlyphRun run;
            run.setRawFont(pending.font);
            run.setGlyphIndexes(pending.indexes);
            run.setPositions(pending.positions);
            m_painter.drawGlyphRun(QPointF(0, 0), run);
        }
    }
    m_pending.clear();
    if (units != Units::Unset)
        use(units);
}

void reportPaintPage(QPainter &painter, const ReportPage &page, double unitsPerMm)
{
    ReportPagePainter(painter, unitsPerMm).paintPage(page);
}

void reportPaintItem(QPainter &painter, const ReportItem &item, double unitsPerMm)
{
    ReportPagePainter(painter, unitsPerMm).paintItem(item);
}

QImage reportItemImage(const ReportItem &item)
{
    if (!item.image.isNull() || item.jpeg.isEmpty())
        return item.image;
    struct Decoded
    {
        size_t hash;
        qsizetype size;
        QImage image;
    };
    static thread_local std::deque<Decoded> recent;
    const size_t hash = qHash(item.jpeg);
    for (auto it = recent.begin(); it != recent.end(); ++it)
        if (it->hash == hash && it->size == item.jpeg.size()) {
            Decoded found = std::move(*it);
            recent.erase(it);
            recent.push_front(std::move(found));
            return recent.front().image;
        }
    QImage image = QImage::fromData(item.jpeg, "JPEG");
    recent.push_front({hash, item.jpeg.size(), image});
    if (recent.size() > 16)
        recent.pop_back();
    return image;
}
