/*
 * Builds one large report template and times the designer's undo step and canvas paint against
 * plain Qt doing comparable work in the same run. The template is made by largeTemplate, saved to
 * XML and cached by xml(), so every designer benchmark loads the same bytes outside its timed
 * loop. Each baseline rebuilds the same layout by hand: the same element names and attributes for
 * the writer, and the same band and component rectangles for the painter.
 */
#include "ReportDesignerCanvas.h"
#include "ReportDesignerDocument.h"
#include "ReportModel.h"
#include "ReportTemplate.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QXmlStreamWriter>

#include <benchmark/benchmark.h>

// The designer on a large layout (40 bands of 50 components) against plain Qt in the same run: one undo step
// (an arrow key on a selected component, which records the template before and after) against writing the
// same elements with QXmlStreamWriter; and painting the canvas against drawing the same frames and texts
// with QPainter straight onto an image.
namespace {

// Both the template and the baselines loop over these counts, so 40 × 50 gives 2,000 components on
// every side.
constexpr int Bands = 40;
constexpr int PerBand = 50;

QByteArray largeTemplate()
{
    Report report;
    for (int b = 0; b < Bands; ++b) {
        auto band = std::make_unique<ReportBand>();
        band->kind = b == 0 ? BandKind::Detail : BandKind::Summary;
        band->height = 30;
        for (int c = 0; c < PerBand; ++c) {
            auto component = std::make_unique<ReportComponent>();
            component->kind = c % 2 ? ComponentKind::DBText : ComponentKind::Label;
            component->name = QStringLiteral("c%1_%2").arg(b).arg(c);
            // Components sit in a grid of 10 columns and 5 rows: c = 23 gives left 54, top 12.
            component->left = (c % 10) * 18;
            component->top = (c / 10) * 6;
            component->width = 16;
            component->height = 5;
            component->text = QStringLiteral("Popisek %1").arg(c);
            component->field = QStringLiteral("Pole%1").arg(c);
            band->components.push_back(std::move(component));
        }
        // the model holds one band of a kind; the rest ride in groups so that every band shows
        if (b < 2) {
            report.body.bands.push_back(std::move(band));
        } else {
            auto group = std::make_unique<ReportGroup>();
            group->name = QStringLiteral("g%1").arg(b);
            band->kind = BandKind::GroupHeader;
            group->header = std::move(band);
            report.body.groups.push_back(std::move(group));
        }
    }
    return ReportTemplate::save(report);
}

const QByteArray &xml()
{
    // The function-local static is built on first use and then shared by all benchmarks, so making
    // and saving the template is never timed.
    static const QByteArray value = largeTemplate();
    return value;
}

void BM_DesignerArrowStep(benchmark::State &state)
{
    Report report;
    ReportTemplate::load(xml(), report);
    ReportDesignerDocument document;
    document.setTemplate(report);
    document.setSelection({QStringLiteral("c0_0")});
    // The sign flips every iteration, so c0_0 moves back and forth between two places and the
    // layout never drifts.
    double dx = 1;
    for (auto _ : state) {
        document.moveSelection(dx, 0); // no merge id: every step is recorded
        dx = -dx;
    }
    // Reports the template's XML size, to set beside the time of one step.
    state.counters["bytes"] = double(xml().size());
}
BENCHMARK(BM_DesignerArrowStep)->Unit(benchmark::kMillisecond);

void BM_QtXmlWriteBaseline(benchmark::State &state)
{
    for (auto _ : state) {
        // twice, as the step records the template before and after
        for (int twice = 0; twice < 2; ++twice) {
            QByteArray out;
            QXmlStreamWriter writer(&out);
            writer.writeStartDocument();
            writer.writeStartElement("report");
            for (int b = 0; b < Bands; ++b) {
                writer.writeStartElement("band");
                writer.writeAttribute("height", "30");
                for (int c = 0; c < PerBand; ++c) {
                    // Odd components are data fields and even ones labels, the same split as
                    // largeTemplate.
                    writer.writeStartElement(c % 2 ? "dbText" : "label");
                    writer.writeAttribute("name", QStringLiteral("c%1_%2").arg(b).arg(c));
                    writer.writeAttribute("left", QString::number((c % 10) * 18));
                    writer.writeAttribute("top", QString::number((c / 10) * 6));
                    writer.writeAttribute("width", "16");
                    writer.writeAttribute("height", "5");
                    writer.writeAttribute("field", QStringLiteral("Pole%1").arg(c));
                    writer.writeTextElement("text", QStringLiteral("Popisek %1").arg(c));
                    writer.writeEndElement();
                }
                writer.writeEndElement();
            }
            writer.writeEndDocument();
            benchmark::DoNotOptimize(out);
        }
    }
}
BENCHMARK(BM_QtXmlWriteBaseline)->Unit(benchmark::kMillisecond);

void BM_DesignerCanvasPaint(benchmark::State &state)
{
    Report report;
    ReportTemplate::load(xml(), report);
    ReportDesignerDocument document;
    document.setTemplate(report);
    ReportDesignerCanvas canvas(&document);
    canvas.setGrid(2, true, false);
    // The target image takes the canvas's own size, so the designer paints its whole layout into
    // it on each render.
    QImage image(canvas.size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state)
        canvas.render(&image);
    // 2,000 components, the same count the QPainter baseline draws.
    state.counters["components"] = Bands * PerBand;
}
BENCHMARK(BM_DesignerCanvasPaint)->Unit(benchmark::kMillisecond);

void BM_QPainterPaintBaseline(benchmark::State &state)
{
    // Pixels per millimetre at 96 DPI: 96 / 25.4 ≈ 3.78, which turns the template's sizes into
    // pixels.
    const double scale = 96 / 25.4;
    // The image holds a 180 mm band width plus 16 px margins: int(680.3) + 32 = 712 px wide. Each
    // band takes 30 mm plus an 18 px gap (131.4 px), so 40 bands give int(5257) + 32 = 5289 px of
    // height.
    QImage image(QSize(int(180 * scale) + 32, int(Bands * (30 * scale + 18)) + 32), QImage::Format_ARGB32_Premultiplied);
    QFont font(QStringLiteral("Arial"));
    // 10 points is 10 × 25.4 / 72 ≈ 3.53 mm, which at this scale is 13 px.
    font.setPixelSize(int(10 * 25.4 / 72 * scale));
    for (auto _ : state) {
        QPainter painter(&image);
        painter.fillRect(image.rect(), Qt::gray);
        painter.setFont(font);
        for (int b = 0; b < Bands; ++b) {
            // Band b starts at 16 + b × 131.4 px, so band 1 starts at 147.4.
            const double top = 16 + b * (30 * scale + 18);
            painter.fillRect(QRectF(16, top, 180 * scale, 30 * scale), Qt::white);
            for (int c = 0; c < PerBand; ++c) {
                const QRectF rect(16 + (c % 10) * 18 * scale, top + (c / 10) * 6 * scale, 16 * scale, 5 * scale);
                // A pen width of 0 draws a one-pixel cosmetic line, whatever the scale.
                painter.setPen(QPen(Qt::gray, 0, Qt::DotLine));
                painter.drawRect(rect);
                painter.setPen(Qt::black);
                // Odd (data) components show their field name and even ones their label text.
                painter.drawText(rect, Qt::AlignLeft | Qt::AlignTop, c % 2 ? QStringLiteral("Pole%1").arg(c) : QStringLiteral("Popisek %1").arg(c));
            }
        }
    }
}
BENCHMARK(BM_QPainterPaintBaseline)->Unit(benchmark::kMillisecond);

} // namespace
