#include "koGridExporter.h"

#include "koGridDataModel.h"
#include "koGridGroupModel.h"
#include "koGridResStr.h"
#include "koGridView.h"
#include "koTreeListModel.h"
#include "koTreeListView.h"

#include <QFile>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>

#include <xlsxwriter.h>

#include <functional>

GridSheet GridSheetOf(GridView &view)
{
    GridSheet sheet;
    const QList<int> columns = view.VisibleColumns();
    GridDataModel *data = view.DataModel();
    GridGroupModel *groups = view.GroupModel();
    for (int c : columns) {
        sheet.captions << view.Column(c).caption;
        sheet.widths.push_back(view.columnWidth(c) > 0 ? view.columnWidth(c) : view.Column(c).width);
    }
    const int depth = int(groups->GroupColumns().size());
    std::function<void(const QModelIndex &)> walk = [&](const QModelIndex &parent) {
        const int count = groups->rowCount(parent);
        for (int r = 0; r < count; ++r) {
            const QModelIndex i = groups->index(r, 0, parent);
            GridSheet::Line line;
            if (groups->IsGroupRow(i)) {
                line.group = true;
                line.level = i.data(GridRole::GroupLevel).toInt();
                line.groupText = i.data().toString() + QStringLiteral(" (%1)").arg(groups->RecordCount(i));
                sheet.lines.push_back(std::move(line));
                walk(i);
                continue;
            }
            line.level = depth;
            const int row = i.data(GridRole::DataRow).toInt();
            line.cells.reserve(columns.size());
            line.values.reserve(columns.size());
            for (int c : columns) {
                line.cells << data->DataText(row, c).toString();
                const GridColumn &column = view.Column(c);
                QVariant number;
                if (column.kind == GridCellKind::Number && !column.onGetDisplayText) {
                    const QVariant value = data->index(row, c).data(GridRole::Value);
                    if (value.isValid() && value.canConvert<double>())
                        number = value.toDouble();
                }
                line.values << number;
            }
            sheet.lines.push_back(std::move(line));
        }
    };
    walk({});
    return sheet;
}

GridSheet TreeSheetOf(TreeListView &view)
{
    GridSheet sheet;
    const QList<int> columns = view.VisibleColumns();
    for (int c : columns) {
        sheet.captions << view.Column(c).caption;
        sheet.widths.push_back(view.Column(c).width);
    }
    for (int row : view.DepthFirst()) {
        GridSheet::Line line;
        line.level = view.Depth(row);
        for (int c : columns) {
            line.cells << view.DataModel()->DataText(row, c).toString();
            line.values << QVariant();
        }
        sheet.lines.push_back(std::move(line));
    }
    return sheet;
}

namespace GridExporter {

namespace {

bool Fail(QString *error, const QString &fileName, const QString &why)
{
    if (error)
        *error = QString::fromUtf8(_STR_GridCannotWrite).arg(fileName, why);
    return false;
}

bool WriteWhole(const QString &fileName, const QByteArray &bytes, QString *error)
{
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly))
        return Fail(error, fileName, file.errorString());
    if (file.write(bytes) != bytes.size() || !file.commit())
        return Fail(error, fileName, file.errorString());
    return true;
}

QString TextField(const QString &value)
{
    if (!value.contains(QLatin1Char(';')) && !value.contains(QLatin1Char('"')) && !value.contains(QLatin1Char('\n'))
        && !value.contains(QLatin1Char('\r')))
        return value;
    return QLatin1Char('"') + QString(value).replace(QStringLiteral("\""), QStringLiteral("\"\"")) + QLatin1Char('"');
}

QString JoinText(const QStringList &cells)
{
    QStringList fields;
    for (const QString &c : cells)
        fields << TextField(c);
    return fields.join(QLatin1Char(';'));
}

} // namespace

bool ExportText(GridView &view, const QString &fileName, QString *error)
{
    const GridSheet sheet = GridSheetOf(view);
    QByteArray bytes = JoinText(sheet.captions).toUtf8() + "\r\n";
    for (const GridSheet::Line &line : sheet.lines) {
        bytes += (line.group ? TextField(line.groupText) : JoinText(line.cells)).toUtf8();
        bytes += "\r\n";
    }
    return WriteWhole(fileName, bytes, error);
}

bool ExportHtml(GridView &view, const QString &fileName, QString *error)
{
    const GridSheet sheet = GridSheetOf(view);
    QString html = QStringLiteral("<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n<title>%1</title>\n"
                                  "</head>\n<body>\n<table border=\"1\" cellspacing=\"0\" cellpadding=\"2\">\n")
                       .arg(view.windowTitle().toHtmlEscaped());
    html += QStringLiteral("<tr>");
    for (const QString &caption : sheet.captions)
        html += QStringLiteral("<th>%1</th>").arg(caption.toHtmlEscaped());
    html += QStringLiteral("</tr>\n");
    for (const GridSheet::Line &line : sheet.lines) {
        if (line.group) {
            html += QStringLiteral("<tr><td colspan=\"%1\"><b>%2</b></td></tr>\n")
                        .arg(qMax(1, int(sheet.captions.size())))
                        .arg(line.groupText.toHtmlEscaped());
            continue;
        }
        html += QStringLiteral("<tr>");
        for (qsizetype c = 0; c < line.cells.size(); ++c) {
            const bool number = line.values.at(c).isValid();
            html += number ? QStringLiteral("<td align=\"right\">") : QStringLiteral("<td>");
            html += line.cells.at(c).toHtmlEscaped().replace(QLatin1Char('\n'), QStringLiteral("<br>"));
            html += QStringLiteral("</td>");
        }
        html += QStringLiteral("</tr>\n");
    }
    html += QStringLiteral("</table>\n</body>\n</html>\n");
    return WriteWhole(fileName, html.toUtf8(), error);
}

bool ExportXlsx(GridView &view, const QString &fileName, QString *error)
{
    const GridSheet sheet = GridSheetOf(view);
    const QByteArray path = QFile::encodeName(fileName);
    lxw_workbook *book = workbook_new(path.constData());
    if (!book)
        return Fail(error, fileName, QStringLiteral("workbook"));
    lxw_worksheet *ws = workbook_add_worksheet(book, "List1");
    lxw_format *bold = workbook_add_format(book);
    format_set_bold(bold);
    for (qsizetype c = 0; c < sheet.captions.size(); ++c) {
        worksheet_write_string(ws, 0, lxw_col_t(c), sheet.captions.at(c).toUtf8().constData(), bold);
        worksheet_set_column(ws, lxw_col_t(c), lxw_col_t(c), qMax(6.0, sheet.widths[size_t(c)] / 7.0), nullptr);
    }
    lxw_row_t row = 1;
    for (const GridSheet::Line &line : sheet.lines) {
        if (line.group) {
            worksheet_write_string(ws, row++, 0, line.groupText.toUtf8().constData(), bold);
            continue;
        }
        for (qsizetype c = 0; c < line.cells.size(); ++c) {
            if (line.values.at(c).isValid())
                worksheet_write_number(ws, row, lxw_col_t(c), line.values.at(c).toDouble(), nullptr);
            else if (!line.cells.at(c).isEmpty())
                worksheet_write_string(ws, row, lxw_col_t(c), line.cells.at(c).toUtf8().constData(), nullptr);
        }
        ++row;
    }
    const lxw_error result = workbook_close(book);
    if (result != LXW_NO_ERROR)
        return Fail(error, fileName, QString::fromUtf8(lxw_strerror(result)));
    return true;
}

bool ExportPdf(GridView &view, const QString &fileName, int *pages, QString *error)
{
    const GridSheet sheet = GridSheetOf(view);
    {
        // QPdfWriter reports no write errors; the file is tried first.
        QFile probe(fileName);
        if (!probe.open(QIODevice::WriteOnly))
            return Fail(error, fileName, probe.errorString());
    }
    QPdfWriter writer(fileName);
    writer.setPageSize(QPageSize(QPageSize::A4));
    writer.setPageMargins(QMarginsF(12, 12, 12, 12), QPageLayout::Millimeter);
    writer.setResolution(300);
    writer.setCreator(QStringLiteral("Kolmar"));
    QPainter painter;
    if (!painter.begin(&writer))
        return Fail(error, fileName, QStringLiteral("PDF"));
    const int count = GridPrinter::Paint(sheet, painter, writer, view.windowTitle());
    if (!painter.end())
        return Fail(error, fileName, QStringLiteral("PDF"));
    if (pages)
        *pages = count;
    return true;
}

} // namespace GridExporter
