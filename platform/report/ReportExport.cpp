#include "ReportExport.h"

#include "ReportPainter.h"
#include "koReportResStr.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QPainter>
#include <QSaveFile>

#include "ReportMeasure.h"
#include "koRtfWriter.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>

#include <xlsxwriter.h>

#include <map>
#include <set>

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

// A text that reads as a number in Czech or C notation ("12", "3,5", "-0.25"); nothing else.
bool asNumber(const QString &text, double &number)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return false;
    bool ok = false;
    number = QLocale(QLocale::Czech).toDouble(trimmed, &ok);
    if (!ok)
        number = QLocale::c().toDouble(trimmed, &ok);
    return ok;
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
        for (const ReportItem &item : page.items) {
            if (item.text.isEmpty() || (item.kind != ReportItemKind::Text && item.kind != ReportItemKind::Document))
                continue;
            QString text = item.text.toHtmlEscaped();
            text.replace(u'\n', xhtml ? QStringLiteral("<br />") : QStringLiteral("<br>"));
            html += QStringLiteral("<div style=\"position:absolute;left:%1;top:%2;width:%3;font-family:'%4';font-size:%5pt%6%7\">%8</div>\n")
                        .arg(mm(item.rect.left()), mm(item.rect.top()), mm(item.rect.width()), item.font.family.toHtmlEscaped())
                        .arg(item.font.size)
                        .arg(item.font.bold ? QStringLiteral(";font-weight:bold") : QString(),
                             item.font.italic ? QStringLiteral(";font-style:italic") : QString(), text);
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

// The texts of a page in reading order: top to bottom, texts within half a millimetre of one top as one line.
std::vector<const ReportItem *> textsInReadingOrder(const ReportPage &page)
{
    std::vector<const ReportItem *> items;
    for (const ReportItem &item : page.items)
        if (!item.text.isEmpty() && (item.kind == ReportItemKind::Text || item.kind == ReportItemKind::Document))
            items.push_back(&item);
    std::stable_sort(items.begin(), items.end(), [](const ReportItem *a, const ReportItem *b) {
        if (std::abs(a->rect.top() - b->rect.top()) > 0.5)
            return a->rect.top() < b->rect.top();
        return a->rect.left() < b->rect.left();
    });
    return items;
}

} // namespace

QString reportToText(const ReportPageCache &pages)
{
    QString text;
    for (size_t p = 0; p < pages.pages.size(); ++p) {
        if (p > 0)
            text += u'\f';
        double lineTop = -1;
        for (const ReportItem *item : textsInReadingOrder(pages.pages[p])) {
            const bool sameLine = lineTop >= 0 && std::abs(item->rect.top() - lineTop) <= 0.5;
            if (sameLine)
                text += u'\t';
            else if (lineTop >= 0)
                text += u'\n';
            lineTop = item->rect.top();
            text += item->text;
        }
        text += u'\n';
    }
    return text;
}

bool reportSaveText(const ReportPageCache &pages, const QString &fileName, QString *error)
{
    return writeFile(fileName, reportToText(pages).toUtf8(), error);
}

QByteArray reportToRtf(const ReportPageCache &pages)
{
    QTextDocument document;
    QTextCursor cursor(&document);
    for (size_t p = 0; p < pages.pages.size(); ++p) {
        const std::vector<const ReportItem *> items = textsInReadingOrder(pages.pages[p]);
        bool firstOnPage = true;
        double lineTop = -1;
        for (const ReportItem *item : items) {
            const bool sameLine = lineTop >= 0 && std::abs(item->rect.top() - lineTop) <= 0.5;
            if (!sameLine && !(p == 0 && firstOnPage)) {
                QTextBlockFormat format;
                if (firstOnPage)
                    format.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
                cursor.insertBlock(format);
            }
            firstOnPage = false;
            if (sameLine)
                cursor.insertText(QStringLiteral("\t"));
            lineTop = item->rect.top();
            if (item->kind == ReportItemKind::Document && item->document && item->documentTop == 0) {
                cursor.insertFragment(QTextDocumentFragment(item->document.get()));
                continue;
            }
            if (item->kind == ReportItemKind::Document)
                continue; // the continuation of a text broken across pages: written with its first part
            QTextCharFormat format;
            format.setFont(reportQFont(item->font));
            format.setFontFamilies({item->font.family});
            cursor.insertText(item->text, format);
        }
    }
    return TkoRtfWriter::Write(document);
}

bool reportSaveRtf(const ReportPageCache &pages, const QString &fileName, QString *error)
{
    return writeFile(fileName, reportToRtf(pages), error);
}

bool reportSaveXlsx(const ReportPageCache &pages, const QString &fileName, QString *error)
{
    // rows: lines of texts over all pages, one after another; columns: left edges (both to 1 mm)
    std::map<std::pair<long, long>, QStringList> cells;
    std::set<long> rows;
    std::set<long> columns;
    for (size_t p = 0; p < pages.pages.size(); ++p)
        for (const ReportItem &item : pages.pages[p].items) {
            if (item.text.isEmpty() || (item.kind != ReportItemKind::Text && item.kind != ReportItemKind::Document))
                continue;
            const long row = long(p) * 10000 + lround(item.rect.top());
            const long column = lround(item.rect.left());
            rows.insert(row);
            columns.insert(column);
            cells[{row, column}] << item.text;
        }
    const QByteArray name = QFile::encodeName(fileName);
    lxw_workbook *workbook = workbook_new(name.constData());
    if (!workbook) {
        if (error)
            *error = QString::fromUtf8(_STR_OutputWrite).arg(fileName, QString());
        return false;
    }
    lxw_worksheet *sheet = workbook_add_worksheet(workbook, nullptr);
    for (const auto &[position, texts] : cells) {
        const auto rowIndex = lxw_row_t(std::distance(rows.begin(), rows.find(position.first)));
        const auto columnIndex = lxw_col_t(std::distance(columns.begin(), columns.find(position.second)));
        const QString text = texts.join(QLatin1Char(' '));
        double number = 0;
        if (asNumber(text, number))
            worksheet_write_number(sheet, rowIndex, columnIndex, number, nullptr);
        else
            worksheet_write_string(sheet, rowIndex, columnIndex, text.toUtf8().constData(), nullptr);
    }
    const lxw_error result = workbook_close(workbook);
    if (result != LXW_NO_ERROR) {
        if (error)
            *error = QString::fromUtf8(_STR_OutputWrite).arg(fileName, QString::fromUtf8(lxw_strerror(result)));
        return false;
    }
    return true;
}
