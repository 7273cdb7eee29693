#include "ReportExport.h"

#include "ReportMeasure.h"
#include "ReportPainter.h"
#include "koReportResStr.h"
#include "koRichTextObjects.h"
#include "koRtfWriter.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QPainter>
#include <QSaveFile>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QUrl>

#include <xlsxwriter.h>

#include <algorithm>
#include <cmath>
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

// A drawn item (barcode, chart, line, shape) as a picture of its own at the resolution, transparent around
// what is drawn; the outline's half that lies outside the rectangle is kept.
QImage drawnPicture(const ReportItem &item, int dpi)
{
    const double unitsPerMm = dpi / 25.4;
    const double margin = item.kind == ReportItemKind::Line || item.kind == ReportItemKind::Shape ? std::max(item.penWidth, 0.1) / 2 : 0;
    ReportItem alone = item;
    alone.rect.moveTopLeft(QPointF(margin, margin));
    const QSizeF size = item.rect.size() + QSizeF(2 * margin, 2 * margin);
    QImage image(QSize(std::max(1, int(std::ceil(size.width() * unitsPerMm))), std::max(1, int(std::ceil(size.height() * unitsPerMm)))),
                 QImage::Format_ARGB32_Premultiplied);
    image.setDotsPerMeterX(qRound(dpi / 0.0254));
    image.setDotsPerMeterY(qRound(dpi / 0.0254));
    image.fill(Qt::transparent);
    QPainter painter(&image);
    reportPaintItem(painter, alone, unitsPerMm);
    return image;
}

struct Encoded
{
    QByteArray bytes;
    const char *format = "png"; // "png" or "jpeg"
    QImage image;
    QRectF rect;                // where it stands on the page (mm); a picture keeps its proportions in its frame
};

// An item that a format can carry only as a picture: pictures as they are (JPEG stays JPEG), anything drawn
// as PNG at 300 dpi.
Encoded encodedPicture(const ReportItem &item)
{
    Encoded result;
    result.rect = item.rect;
    QImage image;
    if (item.kind == ReportItemKind::Image) {
        image = reportItemImage(item);
        result.rect.setSize(QSizeF(image.size()).scaled(item.rect.size(), Qt::KeepAspectRatio));
    } else {
        image = drawnPicture(item, 300);
        const double margin = item.kind == ReportItemKind::Line || item.kind == ReportItemKind::Shape ? std::max(item.penWidth, 0.1) / 2 : 0;
        result.rect = item.rect.adjusted(-margin, -margin, margin, margin);
    }
    result.image = image;
    if (item.kind == ReportItemKind::Image && !item.jpeg.isEmpty()) {
        result.bytes = item.jpeg;
        result.format = "jpeg";
        return result;
    }
    QBuffer buffer(&result.bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return result;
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

QString htmlPicture(const ReportItem &item, bool xhtml)
{
    const Encoded picture = encodedPicture(item);
    return QStringLiteral("<img class=\"%1\" alt=\"%2\" style=\"position:absolute;left:%3;top:%4;width:%5;height:%6\" src=\"data:image/%7;base64,%8\"%9>\n")
        .arg(item.kind == ReportItemKind::Image ? QStringLiteral("picture") : item.kind == ReportItemKind::Barcode ? QStringLiteral("barcode") : QStringLiteral("chart"),
             item.text.toHtmlEscaped(), mm(picture.rect.left()), mm(picture.rect.top()), mm(picture.rect.width()), mm(picture.rect.height()),
             QLatin1String(picture.format), QString::fromLatin1(picture.bytes.toBase64()), xhtml ? QStringLiteral(" /") : QString());
}

} // namespace

QString reportToHtml(const ReportPageCache &pages, bool xhtml)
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
    for (const ReportPage &page : pages.pages) {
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
            case ReportItemKind::Chart:
                html += htmlPicture(item, xhtml);
                break;
            }
        }
        html += QStringLiteral("</div>\n");
    }
    html += QStringLiteral("</body>\n</html>\n");
    return html;
}

bool reportSaveHtml(const ReportPageCache &pages, const QString &fileName, bool xhtml, QString *error)
{
    return writeFile(fileName, reportToHtml(pages, xhtml).toUtf8(), error);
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
void insertPicture(QTextCursor &cursor, const ReportItem &item, int index)
{
    const Encoded picture = encodedPicture(item);
    const QString name = QStringLiteral("report:picture/%1").arg(index);
    cursor.document()->addResource(QTextDocument::ImageResource, QUrl(name), picture.image);
    QTextImageFormat format;
    format.setName(name);
    format.setWidth(picture.rect.width() * PointsPerMm);
    format.setHeight(picture.rect.height() * PointsPerMm);
    format.setProperty(koRichText::PictureData, picture.bytes);
    format.setProperty(koRichText::PictureKind, QString::fromLatin1(picture.format));
    format.setProperty(koRichText::PictureImageKey, picture.image.cacheKey());
    cursor.insertImage(format);
}

} // namespace

QByteArray reportToRtf(const ReportPageCache &pages)
{
    QTextDocument document;
    QTextCursor cursor(&document);
    const double margin = pages.page.marginLeft;
    bool firstBlock = true;
    int pictures = 0;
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
                default:
                    insertPicture(cursor, item, ++pictures);
                    break;
                }
            }
        }
    }
    return TkoRtfWriter::Write(document);
}

bool reportSaveRtf(const ReportPageCache &pages, const QString &fileName, QString *error)
{
    return writeFile(fileName, reportToRtf(pages), error);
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

// Puts a picture over the sheet at its cell, at its size on the page (the sheet counts 96 pixels an inch).
void insertPicture(lxw_worksheet *sheet, lxw_row_t row, lxw_col_t column, const Encoded &picture)
{
    const double dpiX = picture.image.dotsPerMeterX() > 0 ? picture.image.dotsPerMeterX() * 0.0254 : 96;
    const double dpiY = picture.image.dotsPerMeterY() > 0 ? picture.image.dotsPerMeterY() * 0.0254 : 96;
    lxw_image_options options = {};
    options.x_scale = picture.rect.width() / 25.4 * 96 / (picture.image.width() * 96 / dpiX);
    options.y_scale = picture.rect.height() / 25.4 * 96 / (picture.image.height() * 96 / dpiY);
    options.object_position = LXW_OBJECT_DONT_MOVE_DONT_SIZE;
    worksheet_insert_image_buffer_opt(sheet, row, column, reinterpret_cast<const unsigned char *>(picture.bytes.constData()),
                                      size_t(picture.bytes.size()), &options);
}

} // namespace

bool reportSaveXlsx(const ReportPageCache &pages, const QString &fileName, QString *error)
{
    // rows: lines of items over all pages, one after another; columns: left edges (both to 1 mm)
    std::vector<Cell> cells;
    std::vector<std::tuple<long, long, const ReportItem *>> drawn;
    std::vector<long> rows;
    std::vector<long> columns;
    for (size_t p = 0; p < pages.pages.size(); ++p)
        for (const ReportItem &item : pages.pages[p].items) {
            if (!isShown(item) || (item.kind == ReportItemKind::Document && item.documentTop > 0))
                continue;
            const long row = long(p) * 10000 + lround(item.rect.top());
            const long column = lround(item.rect.left());
            // lines and frames lie over the cells of the texts; anything else has its own cell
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
                drawn.emplace_back(row, column, &item);
        }
    sortUnique(rows);
    sortUnique(columns);
    std::stable_sort(cells.begin(), cells.end(), [](const Cell &a, const Cell &b) { return std::tie(a.row, a.column) < std::tie(b.row, b.column); });
    const QByteArray name = QFile::encodeName(fileName);
    lxw_workbook *workbook = workbook_new(name.constData());
    if (!workbook) {
        if (error)
            *error = QString::fromUtf8(_STR_OutputWrite).arg(fileName, QString());
        return false;
    }
    lxw_worksheet *sheet = workbook_add_worksheet(workbook, nullptr);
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
        if (cell.number)
            worksheet_write_number(sheet, rowIndex, columnIndex, *cell.number, nullptr);
        else
            worksheet_write_string(sheet, rowIndex, columnIndex, cell.text.toUtf8().constData(), nullptr);
    }
    for (const auto &[row, column, item] : drawn)
        insertPicture(sheet, lxw_row_t(indexOf(rows, row)), lxw_col_t(indexOf(columns, column)), encodedPicture(*item));
    const lxw_error result = workbook_close(workbook);
    if (result != LXW_NO_ERROR) {
        if (error)
            *error = QString::fromUtf8(_STR_OutputWrite).arg(fileName, QString::fromUtf8(lxw_strerror(result)));
        return false;
    }
    return true;
}
