/*
 * Maps template fonts onto Qt fonts and measures text on one shared 72 dpi image, so Qt's results
 * are in points and are turned into millimetres through PointsPerMm. Rich and plain contents
 * become QTextDocuments laid out on that same device. reportDocumentBreak then cuts such a
 * document into page-sized pieces at line boundaries.
 */
#include "ReportMeasure.h"

#include "ReportPageCache.h"

#include "koRtfCompress.h"
#include "koRtfReader.h"

#include <QAbstractTextDocumentLayout>
#include <QFontMetricsF>
#include <QImage>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

QFont reportQFont(const ReportFont &font)
{
    static const QHash<QString, QString> families = {
        {"courier new", "Liberation Mono"}, {"courier", "Liberation Mono"},
        {"arial", "Liberation Sans"},       {"helvetica", "Liberation Sans"}, {"ms sans serif", "Liberation Sans"},
        {"tahoma", "Liberation Sans"},      {"verdana", "Liberation Sans"},
        {"times new roman", "Liberation Serif"}, {"times", "Liberation Serif"},
    };
    // Families are matched lowercased, so "ARIAL" maps too; a family not in the table is passed on
    // as written.
    QFont result(families.value(font.family.toLower(), font.family));
    result.setPointSizeF(font.size);
    result.setBold(font.bold);
    result.setItalic(font.italic);
    result.setUnderline(font.underline);
    // Positions must not depend on the device: hinting would round advances to the 72 dpi measuring grid,
    // and a PDF reader would then see gaps inside words.
    result.setHintingPreference(QFont::PreferNoHinting);
    result.setStyleStrategy(QFont::StyleStrategy(QFont::ForceOutline | QFont::PreferQuality));
    return result;
}

QPaintDevice *reportMeasureDevice()
{
    // Built once, on first use. 72 / 0.0254 gives about 2834.6 dots per metre, which rounds to
    // 2835, that is 72 dpi.
    static QImage device = [] {
        QImage image(1, 1, QImage::Format_ARGB32);
        image.setDotsPerMeterX(qRound(72 / 0.0254));
        image.setDotsPerMeterY(qRound(72 / 0.0254));
        return image;
    }();
    return &device;
}

double reportTextHeight(const QString &text, const ReportFont &font, double width, bool wordWrap)
{
    const QFontMetricsF metrics(reportQFont(font), reportMeasureDevice());
    const int flags = wordWrap ? Qt::TextWordWrap : 0;
    // The rectangle is 1e6 points tall, so its height never limits the result. Empty text is
    // measured as a space, so it still takes one line.
    const QRectF bounds = metrics.boundingRect(QRectF(0, 0, width * PointsPerMm, 1e6), flags, text.isEmpty() ? QStringLiteral(" ") : text);
    return bounds.height() / PointsPerMm;
}

std::shared_ptr<QTextDocument> reportDocument(const QByteArray &content, bool rich, const ReportFont &font, double width)
{
    auto document = std::make_shared<QTextDocument>();
    document->documentLayout()->setPaintDevice(reportMeasureDevice());
    document->setDocumentMargin(0);
    document->setDefaultFont(reportQFont(font));
    if (rich) {
        const QByteArray rtf = RTFDecompress(content);
        // When the RTF reader fails, the decompressed bytes are shown as plain text.
        if (!TkoRtfReader::Read(rtf, *document))
            document->setPlainText(QString::fromUtf8(rtf));
    } else {
        document->setPlainText(QString::fromUtf8(content));
    }
    // The paragraphs keep their shaped glyphs after the layout: a document is drawn as laid out, on every page
    // and output that shows it, and Qt would otherwise shape its text again each time it is drawn.
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next())
        block.layout()->setCacheEnabled(true);
    document->setTextWidth(width * PointsPerMm);
    return document;
}

double reportDocumentBreak(const QTextDocument &document, double top, double available)
{
    const QAbstractTextDocumentLayout *layout = document.documentLayout();
    double best = 0;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        const QRectF blockRect = layout->blockBoundingRect(block);
        const QTextLayout *textLayout = block.layout();
        for (int i = 0; i < textLayout->lineCount(); ++i) {
            const QTextLine line = textLayout->lineAt(i);
            const double bottom = blockRect.top() + line.y() + line.height();
            // Lines ending at or above top, within 0.01 point, belong to earlier pieces. Example:
            // with line bottoms 12, 24 and 36, top 12 and available 20, the first line is skipped
            // and the second gives 12. The third needs 24, which is more than 20, so 12 is
            // returned.
            if (bottom <= top + 0.01)
                continue;
            if (bottom - top > available + 0.01)
                return best > 0 ? best : available;
            best = bottom - top;
        }
    }
    // Reached when the rest of the document fits, or when no line lies below top.
    return best > 0 ? best : available;
}
