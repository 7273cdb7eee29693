#pragma once

#include "koReportExport.h"

#include "ReportPageCache.h"

#include <QGlyphRun>
#include <QTransform>

#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

class QPainter;
class QTextDocument;

// Draws a generated page; every output (preview, printer, PDF, PNG) replays the cache through it, so they
// all show the same thing. The painter's device units per millimetre are given; texts stay texts.
KOREPORT_EXPORT void reportPaintPage(QPainter &painter, const ReportPage &page, double unitsPerMm);
// Draws one item as a page would (the designer shows barcodes and rich texts as they print).
KOREPORT_EXPORT void reportPaintItem(QPainter &painter, const ReportItem &item, double unitsPerMm);
// The picture of an image item: its image, or its JPEG bytes decoded (the last few decoded are kept, so that
// a page painted again, or a picture repeated, is not decoded anew).
KOREPORT_EXPORT QImage reportItemImage(const ReportItem &item);

// Draws the pages of one output one after another on one painter; what it measured of the fonts and the glyphs
// it shaped on one page serve the next (an output of many pages uses one).
class KOREPORT_EXPORT ReportPagePainter
{
public:
    ReportPagePainter(QPainter &painter, double unitsPerMm);
    ~ReportPagePainter();
    ReportPagePainter(const ReportPagePainter &) = delete;
    ReportPagePainter &operator=(const ReportPagePainter &) = delete;

    void paintPage(const ReportPage &page);
    void paintItem(const ReportItem &item);

private:
    struct DeviceFont;
    enum class Units { Unset, Device, Points };

    void begin();
    void paint(const ReportItem &item);
    void use(Units units);
    DeviceFont &deviceFont(const ReportFont &font);
    void setFont(DeviceFont &font);
    std::optional<double> lineStart(DeviceFont &font, const ReportItem &item, const QRectF &rect);
    void paintText(const ReportItem &item);
    void drawLine(DeviceFont &font, const QString &text, const QPointF &baseline);
    void addGlyphs(const QGlyphRun &run, const QPointF &origin, bool grouped);
    void flushGlyphs();
    struct BlockGlyphs;
    const std::vector<BlockGlyphs> *plainGlyphs(const QTextDocument &document);
    bool paintWholeDocument(const ReportItem &item);
    static bool showsWhole(const ReportItem &item);
    bool isWholeBlackDocument(const ReportItem &item);
    bool drawsBlocksOnly(const QTextDocument &document);

    QPainter &m_painter;
    const double m_unitsPerMm;
    const int m_deviceDpi;
    QTransform m_base;
    QTransform m_points;
    Units m_units = Units::Unset;
    std::vector<std::unique_ptr<DeviceFont>> m_fonts;
    DeviceFont *m_font = nullptr; // the font the painter holds
    bool m_blackPen = false;      // and whether its pen is the texts' black
    struct BlockGlyphs {
        QPointF position;     // the paragraph's place in the document
        QList<QGlyphRun> runs; // its glyphs, placed from there
    };
    // what is known of a rich text: whether it is all black, whether its layout draws nothing but its
    // paragraphs, its glyphs (a painter serves the pages of one cache, which keeps the texts)
    struct DocumentTraits {
        std::optional<bool> black;
        std::optional<bool> blocksOnly;
        std::optional<bool> plainGlyphs; // its paragraphs draw nothing but their glyphs in black
        std::vector<BlockGlyphs> glyphs;
        bool oneFont = false;            // and all in one font
    };
    std::unordered_map<const QTextDocument *, DocumentTraits> m_documents;
    // glyphs waiting to be drawn together, by font and units, in the order first met
    struct PendingGlyphs {
        QRawFont font;
        Units units = Units::Unset;
        bool sequence = false; // pieces of texts of several fonts, in their order
        QList<quint32> indexes;
        QList<QPointF> positions;
    };
    std::vector<PendingGlyphs> m_pending;
};
