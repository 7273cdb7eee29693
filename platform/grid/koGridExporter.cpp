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

#include <algorithm>
#include <functional>

namespace {

// The lines of a grid in export order: each group row (with its level and its caption with the record count)
// before its records, each record by its row in the grid's data model.
void ForEachLine(GridView &view, const std::function<void(int level, const QString &text)> &group,
                 const std::function<void(int row)> &record)
{
    GridGroupModel *groups = view.GroupModel();
    std::function<void(const QModelIndex &)> walk = [&](const QModelIndex &parent) {
        const int count = groups->rowCount(parent);
        for (int r = 0; r < count; ++r) {
            const QModelIndex i = groups->index(r, 0, parent);
            if (groups->IsGroupRow(i)) {
                group(i.data(GridRole::GroupLevel).toInt(),
                      i.data().toString() + QStringLiteral(" (%1)").arg(groups->RecordCount(i)));
                walk(i);
                continue;
            }
            record(i.data(GridRole::DataRow).toInt());
        }
    };
    walk({});
}

} // namespace

GridSheet GridSheetOf(GridView &view)
{
    GridSheet sheet;
    const QList<int> columns = view.VisibleColumns();
    GridDataModel *data = view.DataModel();
    for (int c : columns) {
        sheet.captions << view.Column(c).caption;
        sheet.widths.push_back(view.columnWidth(c) > 0 ? view.columnWidth(c) : view.Column(c).width);
    }
    const int depth = int(view.GroupModel()->GroupColumns().size());
    auto group = [&](int level, const QString &text) {
        GridSheet::Line line;
        line.group = true;
        line.level = level;
        line.groupText = text;
        sheet.lines.push_back(std::move(line));
    };
    auto record = [&](int row) {
        GridSheet::Line line;
        line.level = depth;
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
    };
    ForEachLine(view, group, record);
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

// Appends a value as a field of a text line, quoted where it holds the separator, a quote or a line break.
void AppendTextField(QString &out, const QString &value)
{
    const bool plain = std::none_of(value.cbegin(), value.cend(), [](QChar c) {
        return c == QLatin1Char(';') || c == QLatin1Char('"') || c == QLatin1Char('\n') || c == QLatin1Char('\r');
    });
    if (plain) {
        out += value;
        return;
    }
    out += QLatin1Char('"');
    for (QChar c : value) {
        if (c == QLatin1Char('"'))
            out += QLatin1Char('"');
        out += c;
    }
    out += QLatin1Char('"');
}

} // namespace

// Written straight from the rows as they are walked, a piece at a time: a text line needs no cell values and no
// sheet, and the whole text is never held at once.
bool ExportText(GridView &view, const QString &fileName, QString *error)
{
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly))
        return Fail(error, fileName, file.errorString());
    const QList<int> columns = view.VisibleColumns();
    GridDataModel *data = view.DataModel();
    constexpr qsizetype PieceSize = 64 * 1024;
    QString text;
    text.reserve(PieceSize + 4096);
    bool written = true;
    auto endLine = [&] {
        text += QLatin1String("\r\n");
        if (text.size() < PieceSize)
            return;
        const QByteArray bytes = text.toUtf8();
        written = written && file.write(bytes) == bytes.size();
        text.resize(0);
    };
    for (qsizetype c = 0; c < columns.size(); ++c) {
        if (c > 0)
            text += QLatin1Char(';');
        AppendTextField(text, view.Column(columns.at(c)).caption);
    }
    endLine();
    auto group = [&](int, const QString &groupText) {
        AppendTextField(text, groupText);
        endLine();
    };
    auto record = [&](int row) {
        for (qsizetype c = 0; c < columns.size(); ++c) {
            if (c > 0)
                text += QLatin1Char(';');
            AppendTextField(text, data->DataText(row, columns.at(c)).toString());
        }
        endLine();
    };
    ForEachLine(view, group, record);
    const QByteArray rest = text.toUtf8();
    written = written && file.write(rest) == rest.size();
    if (!written || !file.commit())
        return Fail(error, fileName, file.errorString());
    return true;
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
