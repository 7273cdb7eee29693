/*
 * Writes a grid view's lines to text, HTML, XLSX or PDF files: group captions and records, in the
 * order the group model shows them. GridSheetOf and TreeSheetOf first copy a grid or tree list
 * into a GridSheet of captions, widths and lines, with numeric values beside the texts of number
 * columns. The HTML, XLSX and PDF exports render that sheet. The text export skips the sheet and
 * streams each line through TextLineWriter, which builds semicolon-separated UTF-8 in 64 KiB
 * pieces. Each export returns false on failure and, through Fail, puts the file name and the
 * reason into the error text when asked.
 */
#include "koGridExporter.h"

#include "koGridDataModel.h"
#include "koGridGroupModel.h"
#include "koGridResStr.h"
#include "koGridView.h"
#include "koGridXlsxLibrary.h"
#include "koTreeListModel.h"
#include "koTreeListView.h"

#include <QFile>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>
#include <QStringDecoder>
#include <QStringEncoder>


#include <algorithm>
#include <charconv>
#include <functional>

namespace {

// The lines of a grid in export order: each group row (with its level and its caption with the record count)
// before its records, each record by its row in the grid's data model.
void ForEachLine(GridView &view, const std::function<void(int level, const QString &text)> &group,
                 const std::function<void(int row)> &record)
{
    // The group model decides the order: it is walked depth first, so a group's records follow its
    // caption and come before the next group.
    GridGroupModel *groups = view.GroupModel();
    std::function<void(const QModelIndex &)> walk = [&](const QModelIndex &parent) {
        const int count = groups->rowCount(parent);
        for (int r = 0; r < count; ++r) {
            const QModelIndex i = groups->index(r, 0, parent);
            if (groups->IsGroupRow(i)) {
                // For example, a group "Paris" holding 12 records yields the text "Paris (12)" at
                // its level.
                group(i.data(GridRole::GroupLevel).toInt(),
                      i.data().toString() + QStringLiteral(" (%1)").arg(groups->RecordCount(i)));
                walk(i);
                continue;
            }
            // Record rows carry their data-model row in GridRole::DataRow, so callers read cells
            // from the flat model.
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
        // A column with no laid-out width (0) falls back to its configured width.
        sheet.widths.push_back(view.columnWidth(c) > 0 ? view.columnWidth(c) : view.Column(c).width);
    }
    // Records get a level equal to the number of grouping columns.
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
            // Cells hold the data text, the text meant for export.
            line.cells << data->DataText(row, c).toString();
            const GridColumn &column = view.Column(c);
            QVariant number;
            // Only number columns without a display-text handler get a numeric value; an invalid
            // QVariant marks every other cell as text.
            if (column.kind == GridCellKind::Number && !column.onGetDisplayText) {
                const QVariant value = data->index(row, c).data(GridRole::Value);
                // Values that do not convert to double stay text only.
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
            // Tree lines carry no numbers, so every cell is written as text.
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
    // The reason is reported only when the caller passes an error string.
    if (error)
        *error = QString::fromUtf8(_STR_GridCannotWrite).arg(fileName, why);
    return false;
}

bool WriteWhole(const QString &fileName, const QByteArray &bytes, QString *error)
{
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // write leaves any existing file in place.
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly))
        return Fail(error, fileName, file.errorString());
    if (file.write(bytes) != bytes.size() || !file.commit())
        return Fail(error, fileName, file.errorString());
    return true;
}

// The lines of a text export, built as UTF-8 in one buffer that is written out a piece at a time. Texts are
// encoded straight into the buffer, stored UTF-8 texts (memos) pass through a reused buffer, integers are
// written as digits: a cell costs no text and no allocation of its own.
class TextLineWriter
{
public:
    // Reserves room for a full piece plus one more line, so most lines append without
    // reallocating.
    explicit TextLineWriter(QIODevice &file) : m_file(file) { m_bytes.reserve(PieceSize + 4096); }

    void Separator() { m_bytes.append(';'); }

    void Field(QStringView text)
    {
        // Formula-like text is copied with an apostrophe in front and then goes through the normal
        // quoting.
        if (LooksLikeFormula(text)) {
            m_formula.resize(0);
            m_formula += QLatin1Char('\'');
            m_formula += text;
            FieldAsIs(m_formula);
            return;
        }
        FieldAsIs(text);
    }

    // A text a spreadsheet would take for a formula (=, +, -, @ or a tab first, as a person can type it into a
    // grid) gets an apostrophe before it, so that the program opening the file shows it as text; a number with
    // its sign stays a number.
    static bool LooksLikeFormula(QStringView text)
    {
        if (text.isEmpty())
            return false;
        const char16_t first = text.front().unicode();
        if (first == u'=' || first == u'@' || first == u'\t' || first == u'\r')
            return true;
        if (first != u'+' && first != u'-')
            return false;
        // The rest is tried as a number, with a comma taken as the decimal separator. "-12,5"
        // reads as 12.5 and stays as it is, while "-A1" or a lone "+" fails to parse and gets the
        // apostrophe.
        QString number = text.mid(1).toString();
        number.replace(QLatin1Char(','), QLatin1Char('.'));
        bool ok = false;
        number.toDouble(&ok);
        return !ok;
    }

    void FieldAsIs(QStringView text)
    {
        // Text that needs no quotes is encoded straight into the byte buffer without a copy.
        if (!NeedsQuotes(text)) {
            Encode(text);
            return;
        }
        m_quoted.resize(0);
        m_quoted += QLatin1Char('"');
        for (QChar c : text) {
            // Inner quotes are doubled, so a"b becomes "a""b".
            if (c == QLatin1Char('"'))
                m_quoted += QLatin1Char('"');
            m_quoted += c;
        }
        m_quoted += QLatin1Char('"');
        Encode(m_quoted);
    }

    // A stored value as GridFormat shows it: texts as they are, UTF-8 bytes decoded (faults replaced as the
    // grid replaces them), integers in digits. False for any other value, which the caller formats.
    bool Value(const QVariant &value)
    {
        // A null or invalid value is an empty field, so nothing needs to be written.
        if (!value.isValid() || value.isNull())
            return true;
        switch (value.typeId()) {
        case QMetaType::QString:
            // Stored texts still pass the formula and quoting checks through Field.
            Field(*static_cast<const QString *>(value.constData()));
            return true;
        case QMetaType::QByteArray:
            Utf8Field(*static_cast<const QByteArray *>(value.constData()));
            return true;
        case QMetaType::Int:
            Integer(*static_cast<const int *>(value.constData()));
            return true;
        case QMetaType::LongLong:
            Integer(*static_cast<const qlonglong *>(value.constData()));
            return true;
        case QMetaType::UInt:
            Integer(*static_cast<const uint *>(value.constData()));
            return true;
        // Other types, such as doubles and dates, return false so that the caller writes the
        // cell's data text instead.
        default:
            return false;
        }
    }

    void EndLine()
    {
        m_bytes.append("\r\n", 2);
        // Flushing only at line ends keeps every piece made of whole lines.
        if (m_bytes.size() >= PieceSize)
            Flush();
    }

    bool Finish()
    {
        Flush();
        // Returns false if any piece failed to write, and the caller commits the file only when
        // this is true.
        return m_written;
    }

private:
    static constexpr qsizetype PieceSize = 64 * 1024;

    void Integer(qlonglong number)
    {
        // 24 bytes hold any 64-bit integer in decimal with its sign (at most 20 characters), so
        // to_chars cannot run out of room.
        char digits[24];
        const auto result = std::to_chars(digits, digits + sizeof digits, number);
        m_bytes.append(digits, result.ptr - digits);
    }

    // Stored UTF-8 that is well formed and needs no quotes goes to the file as it is; anything else is decoded
    // (with the replacements QString::fromUtf8 makes) and written as a text.
    void Utf8Field(const QByteArray &bytes)
    {
        const char first = bytes.isEmpty() ? '\0' : bytes.front();
        // A leading + or - also takes the slow path, where Field decides whether the text is a
        // number or a formula.
        const bool mayStartFormula =
            first == '=' || first == '+' || first == '-' || first == '@' || first == '\t' || first == '\r';
        if (!mayStartFormula && IsWellFormedUtf8(bytes) && !NeedsQuotes(bytes)) {
            m_bytes.append(bytes);
            return;
        }
        // Decoding UTF-8 yields at most one UTF-16 unit per byte, so a buffer sized in bytes is
        // large enough; it is then cut to the length actually written.
        m_decoded.resize(bytes.size());
        QChar *end = m_decoder.appendToBuffer(m_decoded.data(), bytes);
        m_decoded.resize(end - m_decoded.constData());
        Field(m_decoded);
    }

    static bool NeedsQuotes(const QByteArray &bytes)
    {
        unsigned found = 0;
        // The same branch-free scan as the QStringView overload, over bytes.
        for (const char c : bytes)
            found |= unsigned(c == ';') | unsigned(c == '"') | unsigned(c == '\n') | unsigned(c == '\r');
        return found != 0;
    }

    // Well-formed UTF-8 as RFC 3629 has it: no overlong forms, no surrogates, nothing above U+10FFFF, and (as
    // QString::fromUtf8 drops a leading one) no byte order mark.
    static bool IsWellFormedUtf8(const QByteArray &bytes)
    {
        const auto *p = reinterpret_cast<const uchar *>(bytes.constData());
        const uchar *end = p + bytes.size();
        while (p < end) {
            const uchar b = *p;
            if (b < 0x80) {
                ++p;
                continue;
            }
            int more;
            uint lowest;
            // The lead byte fixes the sequence length and the smallest code point that length may
            // encode; lead bytes 0xc0, 0xc1 and 0xf5 and above never start a valid sequence.
            if (b >= 0xc2 && b <= 0xdf) {
                more = 1;
                lowest = 0x80;
            } else if (b >= 0xe0 && b <= 0xef) {
                more = 2;
                lowest = 0x800;
            } else if (b >= 0xf0 && b <= 0xf4) {
                more = 3;
                lowest = 0x10000;
            } else {
                return false;
            }
            // The lead byte and all of its continuation bytes must lie before end.
            if (end - p <= more)
                return false;
            // Keeps the lead byte's payload bits: 0x1f for two-byte sequences, 0x0f for three and
            // 0x07 for four.
            uint code = b & (0x3f >> more);
            for (int i = 1; i <= more; ++i) {
                if ((p[i] & 0xc0) != 0x80)
                    return false;
                code = (code << 6) | (p[i] & 0x3f);
            }
            // For example, C3 A9 gives 0x03 << 6 | 0x29 = 0xE9, which is at least 0x80 and is
            // accepted, while E0 80 80 gives 0, below 0x800, an overlong form that is rejected.
            if (code < lowest || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff) || code == 0xfeff)
                return false;
            p += more + 1;
        }
        return true;
    }

    static bool NeedsQuotes(QStringView text)
    {
        // The separator, a quote, CR or LF; compared without branches, so the loop runs on whole vectors.
        const char16_t *chars = text.utf16();
        unsigned found = 0;
        for (qsizetype i = 0; i < text.size(); ++i) {
            const char16_t c = chars[i];
            found |= unsigned(c == u';') | unsigned(c == u'"') | unsigned(c == u'\n') | unsigned(c == u'\r');
        }
        return found != 0;
    }

    void Encode(QStringView text)
    {
        const qsizetype at = m_bytes.size();
        // One UTF-16 unit encodes to at most three UTF-8 bytes (a two-unit surrogate pair to
        // four), so this space suffices; the buffer is then cut to the bytes written.
        m_bytes.resize(at + text.size() * 3);
        char *end = m_encoder.appendToBuffer(m_bytes.data() + at, text);
        m_bytes.resize(end - m_bytes.constData());
    }

    void Flush()
    {
        // After one failed write, the && skips every later write call, and the result stays false.
        m_written = m_written && m_file.write(m_bytes) == m_bytes.size();
        m_bytes.resize(0);
    }

    QIODevice &m_file;
    QByteArray m_bytes;
    QString m_quoted;
    QString m_formula;
    QString m_decoded;
    QStringEncoder m_encoder{QStringEncoder::Utf8, QStringEncoder::Flag::Stateless};
    QStringDecoder m_decoder{QStringDecoder::Utf8, QStringDecoder::Flag::Stateless};
    bool m_written = true;
};

} // namespace

// Written straight from the rows as they are walked, a piece at a time: a text line needs no cell values and no
// sheet, and the whole text is never held at once.
bool ExportText(GridView &view, const QString &fileName, QString *error)
{
    // The whole text goes to a temporary file that replaces the target only on commit.
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly))
        return Fail(error, fileName, file.errorString());
    const QList<int> columns = view.VisibleColumns();
    GridDataModel *data = view.DataModel();
    TextLineWriter out(file);
    for (qsizetype c = 0; c < columns.size(); ++c) {
        if (c > 0)
            out.Separator();
        // Captions go through Field, so they are quoted and guarded against formulas like any
        // other cell.
        out.Field(view.Column(columns.at(c)).caption);
    }
    out.EndLine();
    auto group = [&](int, const QString &groupText) {
        // A group line is its caption alone, with no separators for the other columns.
        out.Field(groupText);
        out.EndLine();
    };
    auto record = [&](int row) {
        for (qsizetype c = 0; c < columns.size(); ++c) {
            if (c > 0)
                out.Separator();
            const QVariant *plain = data->PlainValue(row, columns.at(c));
            // A plain cell is written from its stored value; when PlainValue gives none, or Value
            // cannot write the type, the data text is written instead.
            if (!plain || !out.Value(*plain))
                out.Field(data->DataText(row, columns.at(c)).toString());
        }
        out.EndLine();
    };
    ForEachLine(view, group, record);
    // The target is replaced only when every piece was written and the commit succeeds.
    if (!out.Finish() || !file.commit())
        return Fail(error, fileName, file.errorString());
    return true;
}

bool ExportHtml(GridView &view, const QString &fileName, QString *error)
{
    const GridSheet sheet = GridSheetOf(view);
    // The page title is the view's window title, escaped like every caption and cell.
    QString html = QStringLiteral("<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n<title>%1</title>\n"
                                  "</head>\n<body>\n<table border=\"1\" cellspacing=\"0\" cellpadding=\"2\">\n")
                       .arg(view.windowTitle().toHtmlEscaped());
    html += QStringLiteral("<tr>");
    for (const QString &caption : sheet.captions)
        html += QStringLiteral("<th>%1</th>").arg(caption.toHtmlEscaped());
    html += QStringLiteral("</tr>\n");
    for (const GridSheet::Line &line : sheet.lines) {
        if (line.group) {
            // Group rows span all columns, or one column when there are none.
            html += QStringLiteral("<tr><td colspan=\"%1\"><b>%2</b></td></tr>\n")
                        .arg(qMax(1, int(sheet.captions.size())))
                        .arg(line.groupText.toHtmlEscaped());
            continue;
        }
        html += QStringLiteral("<tr>");
        for (qsizetype c = 0; c < line.cells.size(); ++c) {
            // Cells with a numeric value are right-aligned, but their text is still the data text.
            const bool number = line.values.at(c).isValid();
            html += number ? QStringLiteral("<td align=\"right\">") : QStringLiteral("<td>");
            // Escaping is done before line breaks become <br>, so the inserted tags are not
            // escaped.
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
    QString missing;
    // koGridXlsx gives the library's functions, or null with the reason in missing.
    const koGridXlsxFunctions *xlsx = koGridXlsx(missing);
    if (!xlsx)
        return Fail(error, fileName, missing);
    const QByteArray path = QFile::encodeName(fileName);
    lxw_workbook *book = xlsx->workbook_new(path.constData());
    if (!book)
        return Fail(error, fileName, QStringLiteral("workbook"));
    lxw_worksheet *ws = xlsx->workbook_add_worksheet(book, "List1");
    lxw_format *bold = xlsx->workbook_add_format(book);
    xlsx->format_set_bold(bold);
    for (qsizetype c = 0; c < sheet.captions.size(); ++c) {
        xlsx->worksheet_write_string(ws, 0, lxw_col_t(c), sheet.captions.at(c).toUtf8().constData(), bold);
        // Pixel widths are divided by 7 to approximate character widths, with a minimum of 6; for
        // example, a 140-pixel column becomes 20.
        xlsx->worksheet_set_column(ws, lxw_col_t(c), lxw_col_t(c), qMax(6.0, sheet.widths[size_t(c)] / 7.0), nullptr);
    }
    lxw_row_t row = 1;
    for (const GridSheet::Line &line : sheet.lines) {
        if (line.group) {
            // A group line takes one row, with its caption in bold in column 0.
            xlsx->worksheet_write_string(ws, row++, 0, line.groupText.toUtf8().constData(), bold);
            continue;
        }
        for (qsizetype c = 0; c < line.cells.size(); ++c) {
            // Numeric values become number cells; empty texts are left as blank cells.
            if (line.values.at(c).isValid())
                xlsx->worksheet_write_number(ws, row, lxw_col_t(c), line.values.at(c).toDouble(), nullptr);
            else if (!line.cells.at(c).isEmpty())
                xlsx->worksheet_write_string(ws, row, lxw_col_t(c), line.cells.at(c).toUtf8().constData(), nullptr);
        }
        ++row;
    }
    // The workbook reaches the disk only when it is closed, and any error from closing is reported
    // with the library's message.
    const lxw_error result = xlsx->workbook_close(book);
    if (result != LXW_NO_ERROR)
        return Fail(error, fileName, QString::fromUtf8(xlsx->lxw_strerror(result)));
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
    // Pages are A4 at 300 dpi with 12 mm margins.
    writer.setResolution(300);
    writer.setCreator(QStringLiteral("Kolmar"));
    QPainter painter;
    if (!painter.begin(&writer))
        return Fail(error, fileName, QStringLiteral("PDF"));
    // GridPrinter::Paint draws the sheet onto the writer, and its return value is passed back as
    // the page count.
    const int count = GridPrinter::Paint(sheet, painter, writer, view.windowTitle());
    // The PDF is completed when the painter ends, and a failed end is reported as a failure.
    if (!painter.end())
        return Fail(error, fileName, QStringLiteral("PDF"));
    if (pages)
        *pages = count;
    return true;
}

} // namespace GridExporter
