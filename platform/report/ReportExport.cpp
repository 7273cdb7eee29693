#include "ReportExport.h"

#include "ReportBarcode.h"
#include "ReportError.h"
#include "ReportMeasure.h"
#include "ReportPainter.h"
#include "ReportPng.h"
#include "ReportXlsxLibrary.h"
#include "koReportResStr.h"
#include "koRichTextObjects.h"
#include "koRtfWriter.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <QPainter>
#include <QSaveFile>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QUrl>

#include <QCryptographicHash>
#include <QDataStream>
#include <QHash>

#include <algorithm>
#include <array>
#include <cmath>
#include <deque>
#include <functional>
#include <map>
#include <tuple>

namespace {

bool writeFile(const QString &fileName, const QByteArray &bytes, QString *error)
{
    QSaveFile file(fileName);
    if (file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit())
        return true;
    if (error)
        *error = QString::fromUtf8(_STR_OutputWrite).arg(fileName, file.errorString());
    return false;
}

// Runs `work`, which makes what goes into the file fileName; what it cannot make (a picture not drawn, memory
// exhausted) is reported and false returned, nothing written.
bool made(const QString &fileName, const std::function<void()> &work, QString *error)
{
    try {
        work();
        return true;
    } catch (const koException &failure) {
        if (error)
            *error = failure.Message();
    } catch (const std::bad_alloc &) {
        if (error)
            *error = QString::fromUtf8(_STR_OutputMemory).arg(fileName);
    }
    return false;
}

// Writes what `make` makes; what it cannot make is reported and the file is left as it was.
bool writeMade(const QString &fileName, const std::function<QByteArray()> &make, QString *error)
{
    QByteArray bytes;
    return made(fileName, [&] { bytes = make(); }, error) && writeFile(fileName, bytes, error);
}

QString mm(double value)
{
    return QString::number(value, 'f', 2) + QStringLiteral("mm");
}

} // namespace

QImage reportPageImage(const ReportPageCache &pages, int pageIndex, int dpi)
{
    const double unitsPerMm = dpi / 25.4;
    QImage image(QSize(qRound(pages.page.width * unitsPerMm), qRound(pages.page.height * unitsPerMm)), QImage::Format_RGB32);
    image.setDotsPerMeterX(qRound(dpi / 0.0254));
    image.setDotsPerMeterY(qRound(dpi / 0.0254));
    image.fill(Qt::white);
    QPainter painter(&image);
    reportPaintPage(painter, pages.pages.at(size_t(pageIndex)), unitsPerMm);
    return image;
}

bool reportSavePng(const ReportPageCache &pages, const QString &fileName, int dpi, QString *error)
{
    const QFileInfo info(fileName);
    for (size_t i = 0; i < pages.pages.size(); ++i) {
        const QString name = pages.pages.size() == 1 ? fileName
                                                      : info.dir().filePath(QStringLiteral("%1_%2.png").arg(info.completeBaseName()).arg(i + 1));
        if (!reportPageImage(pages, int(i), dpi).save(name, "PNG")) {
            if (error)
                *error = QString::fromUtf8(_STR_OutputWrite).arg(name, QString());
            return false;
        }
    }
    return true;
}

namespace {

// Whether an item shows something the exports carry (texts, pictures, drawings, marks).
bool isShown(const ReportItem &item)
{
    switch (item.kind) {
    case ReportItemKind::Text:
    case ReportItemKind::Document:
        return !item.text.isEmpty();
    case ReportItemKind::Image:
        return !item.image.isNull() || !item.jpeg.isEmpty();
    case ReportItemKind::Barcode:
        return item.barcode != nullptr;
    case ReportItemKind::Shape:
        return item.penWidth > 0 || !item.fillColor.isEmpty();
    case ReportItemKind::Line:
    case ReportItemKind::CheckBox:
    case ReportItemKind::Chart:
        return true;
    }
    return false;
}

bool isText(const ReportItem &item)
{
    return !item.text.isEmpty() && (item.kind == ReportItemKind::Text || item.kind == ReportItemKind::Document);
}

bool isHorizontalLine(const ReportItem &item)
{
    return item.kind == ReportItemKind::Line && item.rect.width() >= item.rect.height();
}

// The text that stands for a check box where a format has none.
QString checkMark(const ReportItem &item)
{
    return item.checked ? QStringLiteral("\u2612") : QStringLiteral("\u2610");
}

// A picture as a format carries it: its bytes (PNG or JPEG), its pixels and the resolution its file states.
struct Encoded
{
    QByteArray bytes;
    const char *format = "png"; // "png" or "jpeg"
    QSize pixels;
    double dpiX = 96;
    double dpiY = 96;
};

// The pictures of the items a format can carry only as pictures, each made once for what it shows: a logo, a
// barcode or a chart repeated on every page is drawn and encoded once. Pictures go out as they are (JPEG
// stays JPEG); barcodes, charts, lines and shapes are drawn as PNG at 300 dpi, only the part of them that lies
// on the page (a chart taller than the page is cut where the page ends), and with fewer dots when even that
// part would be a huge picture. A drawing that cannot be made raises EReportError: an export never leaves a
// picture out in silence.
class ExportPictures
{
public:
    explicit ExportPictures(const ReportPageCache &pages)
        : m_page(0, 0, pages.page.width, pages.page.height)
    {
    }

    struct Placed
    {
        const Encoded *picture = nullptr;
        QRectF rect; // where it stands on the page (mm); a picture keeps its proportions in its frame
        int id = 0;  // the same for every occurrence of one picture
    };

    // The item's picture and its place; no picture when nothing of the item lies on the page.
    Placed place(const ReportItem &item, size_t pageIndex);

private:
    // the index of the picture
    int photo(const ReportItem &item, size_t pageIndex);
    int drawing(const ReportItem &item, const QRectF &outer, const QRectF &visible, size_t pageIndex);
    int kept(const QByteArray &key, Encoded &&picture);

    static constexpr int Dpi = 300;
    static constexpr qint64 MaxPixels = 40'000'000; // about 160 MB while it is drawn

    QRectF m_page;
    QHash<QByteArray, int> m_known;
    std::deque<Encoded> m_pictures;
};

// The margin that keeps the outer half of a line's or a shape's outline.
double outlineMargin(const ReportItem &item)
{
    return item.kind == ReportItemKind::Line || item.kind == ReportItemKind::Shape ? std::max(item.penWidth, 0.1) / 2 : 0;
}

ExportPictures::Placed ExportPictures::place(const ReportItem &item, size_t pageIndex)
{
    Placed placed;
    int index = 0;
    if (item.kind == ReportItemKind::Image) {
        index = photo(item, pageIndex);
        const QSize pixels = m_pictures[size_t(index)].pixels;
        placed.rect = QRectF(item.rect.topLeft(), pixels.isEmpty() ? item.rect.size() : QSizeF(pixels).scaled(item.rect.size(), Qt::KeepAspectRatio));
    } else {
        const double margin = outlineMargin(item);
        const QRectF outer = item.rect.adjusted(-margin, -margin, margin, margin);
        const QRectF visible = outer.intersected(m_page);
        if (visible.width() <= 0 || visible.height() <= 0)
            return placed;
        index = drawing(item, outer, visible, pageIndex);
        placed.rect = visible;
    }
    placed.picture = &m_pictures[size_t(index)]; // a deque keeps its elements where they are
    placed.id = index + 1;
    return placed;
}

int ExportPictures::kept(const QByteArray &key, Encoded &&picture)
{
    const int index = int(m_pictures.size());
    m_known.insert(key, index);
    m_pictures.push_back(std::move(picture));
    return index;
}

// The resolution a JPEG file states in its JFIF header (dots per inch or per centimetre), as a sheet reads
// it; 96 dpi when it states none.
std::pair<double, double> jpegResolution(const QByteArray &jpeg)
{
    const auto byte = [&](qsizetype at) { return at < jpeg.size() ? uchar(jpeg.at(at)) : 0; };
    const auto word = [&](qsizetype at) { return byte(at) << 8 | byte(at + 1); };
    qsizetype at = 2;
    while (at + 4 <= jpeg.size() && byte(at) == 0xFF && byte(at + 1) != 0xDA) {
        const int length = word(at + 2);
        if (byte(at + 1) == 0xE0 && length >= 14 && jpeg.mid(at + 4, 5) == QByteArrayView("JFIF\0", 5)) {
            const int units = byte(at + 11);
            const double x = word(at + 12);
            const double y = word(at + 14);
            if (units >= 1 && units <= 2 && x > 0 && y > 0)
                return units == 1 ? std::pair(x, y) : std::pair(x * 2.54, y * 2.54);
            break;
        }
        at += 2 + length;
    }
    return {96, 96};
}

int ExportPictures::photo(const ReportItem &item, size_t pageIndex)
{
    // equal pictures of a run share their bytes; the bytes themselves tell pictures apart elsewhere
    const QByteArray key = item.jpeg.isEmpty() ? "image:" + QByteArray::number(item.image.cacheKey())
                                               : "jpeg:" + QCryptographicHash::hash(item.jpeg, QCryptographicHash::Sha1);
    const auto known = m_known.constFind(key);
    if (known != m_known.cend())
        return *known;
    Encoded result;
    if (!item.jpeg.isEmpty()) {
        // JPEG goes out as it is, its size and resolution read from its header
        result.bytes = item.jpeg;
        result.format = "jpeg";
        result.pixels = item.imageSize;
        if (!result.pixels.isValid()) {
            QBuffer buffer;
            buffer.setData(item.jpeg);
            buffer.open(QIODevice::ReadOnly);
            result.pixels = QImageReader(&buffer, "jpeg").size();
        }
        std::tie(result.dpiX, result.dpiY) = jpegResolution(item.jpeg);
        return kept(key, std::move(result));
    }
    const QImage &image = item.image;
    QBuffer buffer(&result.bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG"))
        reportRaise(QString::fromUtf8(_STR_OutputPicture).arg(item.component).arg(pageIndex + 1));
    result.pixels = image.size();
    if (image.dotsPerMeterX() > 0)
        result.dpiX = image.dotsPerMeterX() * 0.0254;
    if (image.dotsPerMeterY() > 0)
        result.dpiY = image.dotsPerMeterY() * 0.0254;
    return kept(key, std::move(result));
}

int ExportPictures::drawing(const ReportItem &item, const QRectF &outer, const QRectF &visible, size_t pageIndex)
{
    // what the drawing shows: everything that draws it, but not where it stands (beyond its cut)
    QByteArray key;
    {
        QDataStream out(&key, QIODevice::WriteOnly);
        out << int(item.kind) << int(item.shape) << item.penWidth << item.fillColor << item.text << item.font.family
            << item.font.size << item.font.bold << item.font.italic << item.font.underline << int(item.chart)
            << outer.size() << (visible.topLeft() - outer.topLeft()) << visible.size();
        for (const auto &[label, value] : item.chartValues)
            out << label << value;
        if (item.barcode) {
            out << item.barcode->size;
            for (const QRectF &bar : item.barcode->bars)
                out << bar;
            for (const ReportBarcodeSymbol::Text &text : item.barcode->texts)
                out << text.baseline << text.size << text.alignment << text.text;
        }
    }
    const auto known = m_known.constFind(key);
    if (known != m_known.cend())
        return *known;

    double dpi = Dpi;
    const double pixels = visible.width() / 25.4 * dpi * visible.height() / 25.4 * dpi;
    if (pixels > double(MaxPixels))
        dpi *= std::sqrt(double(MaxPixels) / pixels);
    const double unitsPerMm = dpi / 25.4;
    const int width = std::max(1, int(std::ceil(visible.width() * unitsPerMm)));
    const int height = std::max(1, int(std::ceil(visible.height() * unitsPerMm)));
    const QString failed = QString::fromUtf8(_STR_OutputPicture).arg(item.component).arg(pageIndex + 1);
    Encoded result;
    try {
        QImage image(QSize(width, height), QImage::Format_ARGB32_Premultiplied);
        if (image.isNull())
            reportRaise(failed);
        image.setDotsPerMeterX(qRound(dpi / 0.0254));
        image.setDotsPerMeterY(qRound(dpi / 0.0254));
        image.fill(Qt::transparent);
        {
            const double margin = outlineMargin(item);
            ReportItem alone = item;
            alone.rect.moveTopLeft(QPointF(margin, margin) - (visible.topLeft() - outer.topLeft()));
            QPainter painter(&image);
            reportPaintItem(painter, alone, unitsPerMm);
        }
        result.bytes = reportDrawingPng(image);
        if (result.bytes.isEmpty())
            reportRaise(failed);
        result.pixels = image.size();
        result.dpiX = result.dpiY = dpi;
    } catch (const std::bad_alloc &) {
        reportRaise(failed);
    }
    return kept(key, std::move(result));
}

QString htmlText(const ReportItem &item, bool xhtml)
{
    QString text = item.text.toHtmlEscaped();
    text.replace(u'\n', xhtml ? QStringLiteral("<br />") : QStringLiteral("<br>"));
    return QStringLiteral("<div style=\"position:absolute;left:%1;top:%2;width:%3;font-family:'%4';font-size:%5pt%6%7%8\">%9</div>\n")
        .arg(mm(item.rect.left()), mm(item.rect.top()), mm(item.rect.width()), item.font.family.toHtmlEscaped())
        .arg(item.font.size)
        .arg(item.font.bold ? QStringLiteral(";font-weight:bold") : QString(),
             item.font.italic ? QStringLiteral(";font-style:italic") : QString(),
             item.alignment == TextAlignment::Right    ? QStringLiteral(";text-align:right")
             : item.alignment == TextAlignment::Center ? QStringLiteral(";text-align:center")
                                                       : QString(),
             text);
}

// Lines and shapes as boxes with borders: a line is the top (or left) border of a box without height (width).
QString htmlDrawing(const ReportItem &item)
{
    const QString border = QStringLiteral("%1 solid #000").arg(mm(std::max(item.penWidth, 0.1)));
    if (item.kind == ReportItemKind::Line) {
        const bool across = isHorizontalLine(item);
        return QStringLiteral("<div class=\"line\" style=\"position:absolute;left:%1;top:%2;width:%3;height:%4;border-%5:%6\"></div>\n")
            .arg(mm(item.rect.left()), mm(item.rect.top()), mm(across ? item.rect.width() : 0), mm(across ? 0 : item.rect.height()),
                 across ? QStringLiteral("top") : QStringLiteral("left"), border);
    }
    QString style = QStringLiteral("position:absolute;box-sizing:border-box;left:%1;top:%2;width:%3;height:%4")
                        .arg(mm(item.rect.left()), mm(item.rect.top()), mm(item.rect.width()), mm(item.rect.height()));
    if (item.penWidth > 0)
        style += QStringLiteral(";border:") + border;
    if (!item.fillColor.isEmpty())
        style += QStringLiteral(";background:") + item.fillColor.toHtmlEscaped();
    if (item.shape == ShapeKind::Ellipse)
        style += QStringLiteral(";border-radius:50%");
    else if (item.shape == ShapeKind::RoundRect)
        style += QStringLiteral(";border-radius:3pt");
    return QStringLiteral("<div class=\"shape\" style=\"%1\"></div>\n").arg(style);
}

QString htmlCheckBox(const ReportItem &item, bool xhtml)
{
    const double side = std::min(item.rect.width(), item.rect.height());
    return QStringLiteral("<input type=\"checkbox\" disabled%1%2 style=\"position:absolute;margin:0;left:%3;top:%4;width:%5;height:%5\"%6>\n")
        .arg(xhtml ? QStringLiteral("=\"disabled\"") : QString(),
             item.checked ? (xhtml ? QStringLiteral(" checked=\"checked\"") : QStringLiteral(" checked")) : QString(),
             mm(item.rect.left()), mm(item.rect.top()), mm(side), xhtml ? QStringLiteral(" /") : QString());
}

// A picture in the page, its bytes inside the file.
QString htmlPicture(const ReportItem &item, const ExportPictures::Placed &placed, bool xhtml)
{
    const QString source = QStringLiteral("data:image/%1;base64,%2").arg(QLatin1String(placed.picture->format),
                                                                        QString::fromLatin1(placed.picture->bytes.toBase64()));
    const QRectF &rect = placed.rect;
    return QStringLiteral("<img class=\"%1\" alt=\"%2\" style=\"position:absolute;left:%3;top:%4;width:%5;height:%6\" src=\"%7\"%8>\n")
        .arg(item.kind == ReportItemKind::Image ? QStringLiteral("picture") : item.kind == ReportItemKind::Barcode ? QStringLiteral("barcode") : QStringLiteral("chart"),
             item.text.toHtmlEscaped(), mm(rect.left()), mm(rect.top()), mm(rect.width()), mm(rect.height()), source,
             xhtml ? QStringLiteral(" /") : QString());
}

} // namespace

namespace {

// The HTML of the pages, handed to `out` a piece at a time (a page, or a picture), so that a file is written as
// it is made.
void writeHtml(const ReportPageCache &pages, bool xhtml, const std::function<void(QString &)> &out)
{
    QString html;
    if (xhtml)
        html += QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Strict//EN\" "
                               "\"http://www.w3.org/TR/xhtml1/DTD/xhtml1-strict.dtd\">\n<html xmlns=\"http://www.w3.org/1999/xhtml\">\n");
    else
        html += QStringLiteral("<!DOCTYPE html>\n<html>\n");
    html += QStringLiteral("<head><meta %1charset=\"utf-8\"%2><title>%3</title></head>\n<body>\n")
                .arg(xhtml ? QStringLiteral("http-equiv=\"Content-Type\" content=\"text/html; ") : QString(),
                     xhtml ? QStringLiteral(" /") : QString(), pages.documentName.toHtmlEscaped());
    if (xhtml)
        html.replace(QStringLiteral("content=\"text/html; charset=\"utf-8\" />"), QStringLiteral("content=\"text/html; charset=utf-8\" />"));
    ExportPictures pictures(pages);
    for (size_t p = 0; p < pages.pages.size(); ++p) {
        const ReportPage &page = pages.pages[p];
        html += QStringLiteral("<div class=\"page\" style=\"position:relative;width:%1;height:%2;border-bottom:1px solid #ccc\">\n")
                    .arg(mm(pages.page.width), mm(pages.page.height));
        // in the page's order, so that what a band draws over a shading stays above it
        for (const ReportItem &item : page.items) {
            if (!isShown(item))
                continue;
            switch (item.kind) {
            case ReportItemKind::Text:
            case ReportItemKind::Document:
                html += htmlText(item, xhtml);
                break;
            case ReportItemKind::Line:
            case ReportItemKind::Shape:
                html += htmlDrawing(item);
                break;
            case ReportItemKind::CheckBox:
                html += htmlCheckBox(item, xhtml);
                break;
            case ReportItemKind::Image:
            case ReportItemKind::Barcode:
            case ReportItemKind::Chart: {
                const ExportPictures::Placed placed = pictures.place(item, p);
                if (placed.picture) {
                    html += htmlPicture(item, placed, xhtml);
                    out(html);
                }
                break;
            }
            }
        }
        html += QStringLiteral("</div>\n");
        out(html);
    }
    html += QStringLiteral("</body>\n</html>\n");
    out(html);
}

} // namespace

QString reportToHtml(const ReportPageCache &pages, bool xhtml)
{
    QString html;
    writeHtml(pages, xhtml, [&html](QString &piece) {
        html += piece;
        piece.clear();
    });
    return html;
}

// The file is written as the pages are made, never held whole, and replaced only when whole.
bool reportSaveHtml(const ReportPageCache &pages, const QString &fileName, bool xhtml, QString *error)
{
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly)) {
        if (error)
            *error = QString::fromUtf8(_STR_OutputWrite).arg(fileName, file.errorString());
        return false;
    }
    const auto failed = [&](const QString &message) {
        file.cancelWriting();
        if (error)
            *error = message;
        return false;
    };
    try {
        bool written = true;
        writeHtml(pages, xhtml, [&](QString &piece) {
            const QByteArray bytes = piece.toUtf8();
            piece.clear();
            written = written && file.write(bytes) == bytes.size();
        });
        if (written && file.commit())
            return true;
        return failed(QString::fromUtf8(_STR_OutputWrite).arg(fileName, file.errorString()));
    } catch (const koException &failure) {
        return failed(failure.Message());
    } catch (const std::bad_alloc &) {
        return failed(QString::fromUtf8(_STR_OutputMemory).arg(fileName));
    }
}

namespace {

// The items of a page that `keep` accepts, in reading order: top to bottom, items within half a millimetre
// of one top as one line, left to right.
std::vector<const ReportItem *> inReadingOrder(const ReportPage &page, bool (*keep)(const ReportItem &))
{
    std::vector<const ReportItem *> items;
    for (const ReportItem &item : page.items)
        if (keep(item))
            items.push_back(&item);
    std::stable_sort(items.begin(), items.end(), [](const ReportItem *a, const ReportItem *b) {
        if (std::abs(a->rect.top() - b->rect.top()) > 0.5)
            return a->rect.top() < b->rect.top();
        return a->rect.left() < b->rect.left();
    });
    return items;
}

// The items of a page in reading order cut into lines (items within half a millimetre of the line's top).
std::vector<std::vector<const ReportItem *>> readingLines(const ReportPage &page, bool (*keep)(const ReportItem &))
{
    std::vector<std::vector<const ReportItem *>> lines;
    double lineTop = -1;
    for (const ReportItem *item : inReadingOrder(page, keep)) {
        if (lines.empty() || std::abs(item->rect.top() - lineTop) > 0.5) {
            lines.emplace_back();
            lineTop = item->rect.top();
        }
        lines.back().push_back(item);
    }
    return lines;
}

} // namespace

QString reportToText(const ReportPageCache &pages)
{
    QString text;
    for (size_t p = 0; p < pages.pages.size(); ++p) {
        if (p > 0)
            text += u'\f';
        const auto lines = readingLines(pages.pages[p], isText);
        for (const std::vector<const ReportItem *> &line : lines) {
            for (size_t i = 0; i < line.size(); ++i)
                text += (i > 0 ? QStringLiteral("\t") : QString()) + line[i]->text;
            text += u'\n';
        }
        if (lines.empty())
            text += u'\n';
    }
    return text;
}

bool reportSaveText(const ReportPageCache &pages, const QString &fileName, QString *error)
{
    return writeFile(fileName, reportToText(pages).toUtf8(), error);
}

namespace {

// What running text can carry: texts, pictures, barcodes, charts, check boxes and lines across the page;
// frames and shadings have no place in it. A text broken across pages is written whole with its first part.
bool isFlowing(const ReportItem &item)
{
    if (item.kind == ReportItemKind::Shape || (item.kind == ReportItemKind::Document && item.documentTop > 0))
        return false;
    if (item.kind == ReportItemKind::Line)
        return isHorizontalLine(item);
    return isShown(item);
}

// Whether an item of a line is reached by a tab: every item after the first, and the first when it does not
// stand at the left margin.
bool tabbed(const std::vector<const ReportItem *> &line, size_t index, double margin)
{
    return index > 0 || line[index]->rect.left() > margin + 0.5;
}

// The tab stops that put a line's items where they stand on the page (points from the left margin): at the
// left edge, the right edge or the centre of each, as its text is aligned.
QList<QTextOption::Tab> tabStops(const std::vector<const ReportItem *> &line, double margin)
{
    QList<QTextOption::Tab> tabs;
    double last = 0;
    for (size_t i = 0; i < line.size(); ++i) {
        if (!tabbed(line, i, margin))
            continue;
        const ReportItem &item = *line[i];
        const bool aligned = item.kind == ReportItemKind::Text;
        QTextOption::Tab tab;
        tab.type = aligned && item.alignment == TextAlignment::Right    ? QTextOption::RightTab
                 : aligned && item.alignment == TextAlignment::Center ? QTextOption::CenterTab
                                                                       : QTextOption::LeftTab;
        const double at = tab.type == QTextOption::RightTab    ? item.rect.right()
                        : tab.type == QTextOption::CenterTab ? item.rect.center().x()
                                                              : item.rect.left();
        tab.position = std::max((at - margin) * PointsPerMm, last + 1);
        last = tab.position;
        tabs << tab;
    }
    return tabs;
}

// A picture in the text at its size on the page; its bytes go out as they are (JPEG stays JPEG).
// The writer writes the bytes as they are, so the document needs no decoded image for them.
void insertPicture(QTextCursor &cursor, const ExportPictures::Placed &placed)
{
    QTextImageFormat format;
    format.setName(QStringLiteral("report:picture/%1").arg(placed.id));
    format.setWidth(placed.rect.width() * PointsPerMm);
    format.setHeight(placed.rect.height() * PointsPerMm);
    format.setProperty(koRichText::PictureData, placed.picture->bytes);
    format.setProperty(koRichText::PictureKind, QString::fromLatin1(placed.picture->format));
    cursor.insertImage(format);
}

} // namespace

QByteArray reportToRtf(const ReportPageCache &pages)
{
    QTextDocument document;
    QTextCursor cursor(&document);
    const double margin = pages.page.marginLeft;
    bool firstBlock = true;
    ExportPictures pictures(pages);
    for (size_t p = 0; p < pages.pages.size(); ++p) {
        bool firstOnPage = true;
        for (const std::vector<const ReportItem *> &line : readingLines(pages.pages[p], isFlowing)) {
            QTextBlockFormat format;
            if (firstOnPage && p > 0)
                format.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
            format.setTabPositions(tabStops(line, margin));
            if (firstBlock)
                cursor.setBlockFormat(format);
            else
                cursor.insertBlock(format);
            firstBlock = false;
            firstOnPage = false;
            for (size_t i = 0; i < line.size(); ++i) {
                const ReportItem &item = *line[i];
                QTextCharFormat text;
                text.setFont(reportQFont(item.font));
                text.setFontFamilies({item.font.family});
                if (tabbed(line, i, margin))
                    cursor.insertText(QStringLiteral("\t"), text);
                switch (item.kind) {
                case ReportItemKind::Document:
                    if (item.document)
                        cursor.insertFragment(QTextDocumentFragment(item.document.get()));
                    break;
                case ReportItemKind::Text:
                    cursor.insertText(item.text, text);
                    break;
                case ReportItemKind::CheckBox:
                    cursor.insertText(checkMark(item), text);
                    break;
                default: {
                    const ExportPictures::Placed placed = pictures.place(item, p);
                    if (placed.picture)
                        insertPicture(cursor, placed);
                    break;
                }
                }
            }
        }
    }
    return TkoRtfWriter::Write(document);
}

bool reportSaveRtf(const ReportPageCache &pages, const QString &fileName, QString *error)
{
    return writeMade(fileName, [&] { return reportToRtf(pages); }, error);
}

namespace {

// A cell of the sheet: texts that stand at one place (joined by spaces), a number when it is one number.
struct Cell
{
    long row;
    long column;
    QString text;
    std::optional<double> number;
};

// The index of the last value not above `value` (0 when all are above it).
long indexOf(const std::vector<long> &sorted, long value)
{
    const auto after = std::upper_bound(sorted.begin(), sorted.end(), value);
    return after == sorted.begin() ? 0 : long(after - sorted.begin()) - 1;
}

void sortUnique(std::vector<long> &values)
{
    std::sort(values.begin(), values.end());
    values.erase(std::unique(values.begin(), values.end()), values.end());
}

// Puts a picture over the sheet at its cell, at its size on the page (the sheet counts 96 pixels an inch and
// sizes a picture by the resolution its file states).
void insertPicture(lxw_worksheet *sheet, lxw_row_t row, lxw_col_t column, const ExportPictures::Placed &placed)
{
    const Encoded &picture = *placed.picture;
    lxw_image_options options = {};
    options.x_scale = placed.rect.width() / 25.4 * 96 / (std::max(picture.pixels.width(), 1) * 96 / picture.dpiX);
    options.y_scale = placed.rect.height() / 25.4 * 96 / (std::max(picture.pixels.height(), 1) * 96 / picture.dpiY);
    options.object_position = LXW_OBJECT_DONT_MOVE_DONT_SIZE;
    reportXlsx().worksheet_insert_image_buffer_opt(sheet, row, column,
                                                   reinterpret_cast<const unsigned char *>(picture.bytes.constData()),
                                                   size_t(picture.bytes.size()), &options);
}

// A frame: a rectangle that is only its outline, at least a row high and a column wide (the sheet counts
// them to the millimetre). The sheet draws it as the borders of the cells it encloses; a thinner one is a
// line drawn as a rectangle and stays a picture.
bool isFrame(const ReportItem &item)
{
    return item.kind == ReportItemKind::Shape && item.shape == ShapeKind::Rectangle && item.penWidth > 0
           && item.fillColor.isEmpty() && item.rect.width() >= 1.5 && item.rect.height() >= 1.5;
}

// The borders of a cell: a style for each side (top, bottom, left, right), none where it has none.
using Borders = std::array<uint8_t, 4>;

uint8_t borderStyle(double penWidth)
{
    return penWidth <= 0.35 ? LXW_BORDER_THIN : penWidth <= 0.75 ? LXW_BORDER_MEDIUM : LXW_BORDER_THICK;
}

// The cells' formats of the sheet, one for each set of borders met.
class BorderFormats
{
public:
    explicit BorderFormats(lxw_workbook *workbook) : m_workbook(workbook) {}
    lxw_format *format(const Borders &borders)
    {
        auto found = m_formats.find(borders);
        if (found != m_formats.end())
            return found->second;
        lxw_format *made = reportXlsx().workbook_add_format(m_workbook);
        reportXlsx().format_set_top(made, borders[0]);
        reportXlsx().format_set_bottom(made, borders[1]);
        reportXlsx().format_set_left(made, borders[2]);
        reportXlsx().format_set_right(made, borders[3]);
        return m_formats.emplace(borders, made).first->second;
    }

private:
    lxw_workbook *m_workbook;
    std::map<Borders, lxw_format *> m_formats;
};

} // namespace

bool reportSaveXlsx(const ReportPageCache &pages, const QString &fileName, QString *error)
{
    // rows: lines of items over all pages, one after another; columns: left edges (both to 1 mm); frames add
    // their edges to both, so that the cells they enclose carry them as borders
    const auto rowOf = [](size_t page, double top) { return long(page) * 10000 + lround(std::clamp(top, -1000.0, 9000.0)); };
    std::vector<Cell> cells;
    std::vector<std::tuple<long, long, const ReportItem *, size_t>> drawn;
    std::vector<std::tuple<long, long, long, long, double>> frames; // top, bottom, left, right, pen
    std::vector<long> rows;
    std::vector<long> columns;
    for (size_t p = 0; p < pages.pages.size(); ++p)
        for (const ReportItem &item : pages.pages[p].items) {
            if (!isShown(item) || (item.kind == ReportItemKind::Document && item.documentTop > 0))
                continue;
            const long row = rowOf(p, item.rect.top());
            const long column = lround(item.rect.left());
            if (isFrame(item)) {
                const QRectF rect = item.rect.intersected(QRectF(0, 0, pages.page.width, pages.page.height));
                if (rect.isEmpty())
                    continue;
                frames.emplace_back(rowOf(p, rect.top()), rowOf(p, rect.bottom()), lround(rect.left()), lround(rect.right()), item.penWidth);
                rows.push_back(std::get<0>(frames.back()));
                rows.push_back(std::get<1>(frames.back()));
                columns.push_back(std::get<2>(frames.back()));
                columns.push_back(std::get<3>(frames.back()));
                continue;
            }
            // lines and shadings lie over the cells of the texts; anything else has its own cell
            const bool overlay = item.kind == ReportItemKind::Line || item.kind == ReportItemKind::Shape;
            if (!overlay) {
                rows.push_back(row);
                columns.push_back(column);
            }
            if (isText(item))
                cells.push_back({row, column, item.text, item.number});
            else if (item.kind == ReportItemKind::CheckBox)
                cells.push_back({row, column, checkMark(item), std::nullopt});
            else
                drawn.emplace_back(row, column, &item, p);
        }
    sortUnique(rows);
    sortUnique(columns);
    std::stable_sort(cells.begin(), cells.end(), [](const Cell &a, const Cell &b) { return std::tie(a.row, a.column) < std::tie(b.row, b.column); });

    // the borders of the cells the frames enclose: a frame's bottom and right edges are the first row and
    // column past it
    std::map<std::pair<lxw_row_t, lxw_col_t>, Borders> borders;
    for (const auto &[top, bottom, left, right, pen] : frames) {
        const long firstRow = indexOf(rows, top);
        const long lastRow = std::max(firstRow, indexOf(rows, bottom) - 1);
        const long firstColumn = indexOf(columns, left);
        const long lastColumn = std::max(firstColumn, indexOf(columns, right) - 1);
        const uint8_t style = borderStyle(pen);
        for (long c = firstColumn; c <= lastColumn; ++c) {
            borders[{lxw_row_t(firstRow), lxw_col_t(c)}][0] = style;
            borders[{lxw_row_t(lastRow), lxw_col_t(c)}][1] = style;
        }
        for (long r = firstRow; r <= lastRow; ++r) {
            borders[{lxw_row_t(r), lxw_col_t(firstColumn)}][2] = style;
            borders[{lxw_row_t(r), lxw_col_t(lastColumn)}][3] = style;
        }
    }

    // the pictures first: one that cannot be made leaves the file as it was
    ExportPictures pictures(pages);
    std::vector<std::tuple<lxw_row_t, lxw_col_t, ExportPictures::Placed>> placed;
    const auto place = [&] {
        for (const auto &[row, column, item, page] : drawn) {
            const ExportPictures::Placed picture = pictures.place(*item, page);
            if (picture.picture)
                placed.emplace_back(lxw_row_t(indexOf(rows, row)), lxw_col_t(indexOf(columns, column)), picture);
        }
    };
    if (!made(fileName, place, error))
        return false;

    QString missing;
    if (!reportXlsxFunctions(missing)) {
        if (error)
            *error = QString::fromUtf8(_STR_OutputWrite).arg(fileName, missing);
        return false;
    }
    const QByteArray name = QFile::encodeName(fileName);
    lxw_workbook *workbook = reportXlsx().workbook_new(name.constData());
    if (!workbook) {
        if (error)
            *error = QString::fromUtf8(_STR_OutputWrite).arg(fileName, QString());
        return false;
    }
    {
        lxw_worksheet *sheet = reportXlsx().workbook_add_worksheet(workbook, nullptr);
        BorderFormats formats(workbook);
        const auto formatAt = [&](lxw_row_t row, lxw_col_t column) -> lxw_format * {
            const auto found = borders.find({row, column});
            if (found == borders.end())
                return nullptr;
            lxw_format *format = formats.format(found->second);
            borders.erase(found); // what is left gets blank cells
            return format;
        };
        for (size_t i = 0; i < cells.size();) {
            Cell cell = cells[i];
            size_t next = i + 1;
            for (; next < cells.size() && cells[next].row == cell.row && cells[next].column == cell.column; ++next) {
                cell.text += u' ' + cells[next].text;
                cell.number.reset();
            }
            i = next;
            const auto rowIndex = lxw_row_t(indexOf(rows, cell.row));
            const auto columnIndex = lxw_col_t(indexOf(columns, cell.column));
            lxw_format *format = formatAt(rowIndex, columnIndex);
            if (cell.number)
                reportXlsx().worksheet_write_number(sheet, rowIndex, columnIndex, *cell.number, format);
            else
                reportXlsx().worksheet_write_string(sheet, rowIndex, columnIndex, cell.text.toUtf8().constData(), format);
        }
        for (const auto &[at, sides] : borders)
            reportXlsx().worksheet_write_blank(sheet, at.first, at.second, formats.format(sides));
        for (const auto &[row, column, picture] : placed)
            insertPicture(sheet, row, column, picture);
    }
    const lxw_error result = reportXlsx().workbook_close(workbook);
    if (result != LXW_NO_ERROR) {
        if (error)
            *error = QString::fromUtf8(_STR_OutputWrite).arg(fileName, QString::fromUtf8(reportXlsx().lxw_strerror(result)));
        return false;
    }
    return true;
}
