/*
 * Lays a GridSheet out on a paged device. The view's column widths are scaled to fit the page, and
 * a title and a bold caption row repeat at the top of every page. Each sheet line becomes one
 * printed row: group lines are bold and indented by level, and record cells are elided to their
 * width. A centred page number closes each page. Paint returns the number of pages drawn, and
 * Preview drives it from a print preview dialog on an A4 printer, which may call Paint again on
 * each repaint.
 */
#include "koGridExporter.h"

#include "koGridResStr.h"
#include "koGridView.h"

#include <QPagedPaintDevice>
#include <QPainter>
#include <QPrintPreviewDialog>
#include <QPrinter>

namespace GridPrinter {

int Paint(const GridSheet &sheet, QPainter &painter, QPagedPaintDevice &device, const QString &title)
{
    const QRect page = painter.viewport();
    // The code falls back to 96 dpi when the device reports none.
    const double dpi = device.logicalDpiY() > 0 ? device.logicalDpiY() : 96;
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPointSizeF(8);
    QFont bold = font;
    bold.setBold(true);
    painter.setFont(font);
    const int lineHeight = int(painter.fontMetrics().height() * 1.35);
    // Each group level is indented by an eighth of an inch.
    const int indent = int(dpi / 8);

    // Column widths in the view's pixels, scaled to the page width when they are wider.
    double total = 0;
    for (int w : sheet.widths)
        total += w;
    const double viewToDevice = dpi / 96.0;
    // For example, widths totalling 1000 view pixels on a 600 dpi device would need 6250 device
    // pixels. If the page is 4500 wide, scale becomes 4.5 and the columns exactly fill it.
    // Otherwise each view pixel takes 6.25 device pixels, keeping the printed size.
    const double scale = total * viewToDevice > page.width() && total > 0 ? page.width() / total : viewToDevice;
    std::vector<int> lefts;
    std::vector<int> widths;
    double x = 0;
    // x sums the unrounded widths so the lefts do not drift. Afterwards x holds the full table
    // width used for the caption rule.
    for (int w : sheet.widths) {
        lefts.push_back(int(x));
        widths.push_back(int(w * scale));
        x += w * scale;
    }

    // Two lines at the bottom of each page are kept free for the page number.
    const int footer = lineHeight * 2;
    int pages = 1;
    int y = 0;
    auto pageTop = [&] {
        y = 0;
        if (!title.isEmpty()) {
            painter.setFont(bold);
            painter.drawText(QRect(0, y, page.width(), lineHeight), Qt::AlignLeft | Qt::AlignVCenter, title);
            y += lineHeight;
        }
        painter.setFont(bold);
        // Captions index lefts and widths by their position, so there may be no more captions than
        // sheet widths.
        for (qsizetype c = 0; c < sheet.captions.size(); ++c)
            painter.drawText(QRect(lefts[size_t(c)] + 2, y, widths[size_t(c)] - 4, lineHeight),
                             Qt::AlignLeft | Qt::AlignVCenter,
                             painter.fontMetrics().elidedText(sheet.captions.at(c), Qt::ElideRight, widths[size_t(c)] - 4));
        y += lineHeight;
        painter.drawLine(0, y, int(x), y);
        painter.setFont(font);
    };
    auto pageBottom = [&] {
        painter.drawText(QRect(0, page.height() - lineHeight, page.width(), lineHeight), Qt::AlignCenter,
                         QString::fromUtf8(_STR_GridPageNumber).arg(pages));
    };
    pageTop();
    for (const GridSheet::Line &line : sheet.lines) {
        // A line that would reach into the footer starts a new page. pageTop has already run once
        // before the loop, so every page, including the first, gets the title and captions.
        if (y + lineHeight > page.height() - footer) {
            pageBottom();
            device.newPage();
            ++pages;
            pageTop();
        }
        if (line.group) {
            painter.setFont(bold);
            painter.drawText(QRect(line.level * indent, y, page.width() - line.level * indent, lineHeight),
                             Qt::AlignLeft | Qt::AlignVCenter, line.groupText);
            painter.setFont(font);
        } else {
            for (qsizetype c = 0; c < line.cells.size(); ++c) {
                // The first cell is shifted right and narrowed by the line's level indentation,
                // and every cell keeps 2 pixels of padding on each side.
                const int left = lefts[size_t(c)] + (c == 0 ? line.level * indent : 0) + 2;
                const int width = widths[size_t(c)] - (c == 0 ? line.level * indent : 0) - 4;
                // Cells with a valid value are right-aligned and the rest left-aligned, so values
                // must be at least as long as cells.
                const Qt::Alignment align = line.values.at(c).isValid() ? Qt::AlignRight : Qt::AlignLeft;
                QString text = line.cells.at(c);
                // Newlines are flattened because each sheet line prints as a single text row.
                text.replace(QLatin1Char('\n'), QLatin1Char(' '));
                painter.drawText(QRect(left, y, width, lineHeight), align | Qt::AlignVCenter,
                                 painter.fontMetrics().elidedText(text, Qt::ElideRight, width));
            }
        }
        y += lineHeight;
    }
    pageBottom();
    return pages;
}

void Preview(const GridSheet &sheet, const QString &title, QWidget *parent)
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageSize(QPageSize(QPageSize::A4));
    printer.setPageMargins(QMarginsF(12, 12, 12, 12), QPageLayout::Millimeter);
    QPrintPreviewDialog dialog(&printer, parent);
    dialog.setWindowTitle(title);
    // The lambda captures sheet and title by reference, which holds because exec blocks while both
    // are still in scope.
    QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, &dialog, [&](QPrinter *target) {
        QPainter painter(target);
        Paint(sheet, painter, *target, title);
    });
    dialog.setWindowState(Qt::WindowMaximized);
    dialog.exec();
}

} // namespace GridPrinter
