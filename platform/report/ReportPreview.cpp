/*
 * Shows one page of a shared page cache in a scroll area, with navigation buttons, a page spin
 * box, an outline of pages, a zoom box, a text search, a status line and a warnings line. Every
 * change of pages, page or zoom ends in updateView. updateView syncs the buttons, spin box and
 * outline with their signals blocked, computes the scale, and resizes and repaints the
 * ReportPreviewPage, which draws the current page through reportPaintPage. The zoom either fits
 * the page to the viewport or is a percentage of real size. Fitted zooms are recomputed on resizes
 * of the preview and of the scroll area's viewport.
 */
#include "ReportPreview.h"

#include "ReportPainter.h"
#include "koReportResStr.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QSignalBlocker>
#include <QSplitter>
#include <QToolButton>

#include <cmath>

// The page itself: white paper on the scroll area's grey.
class ReportPreviewPage : public QWidget
{
public:
    using QWidget::QWidget;
    // Points into the cache that the preview holds through m_pages; null leaves a blank white
    // page.
    const ReportPage *page = nullptr;
    // Device pixels per millimetre, handed to reportPaintPage and set by updateView from scale().
    double unitsPerMm = 1;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), Qt::white);
        if (page)
            reportPaintPage(painter, *page, unitsPerMm);
    }
};

namespace {

QToolButton *button(const char *text, const char *tip, QWidget *parent)
{
    auto *result = new QToolButton(parent);
    result->setText(QString::fromUtf8(text));
    result->setToolTip(QString::fromUtf8(tip));
    return result;
}

} // namespace

ReportPreview::ReportPreview(QWidget *parent) : QWidget(parent)
{
    m_first = button("|<", _STR_PreviewFirst, this);
    m_prior = button("<", _STR_PreviewPrior, this);
    m_next = button(">", _STR_PreviewNext, this);
    m_last = button(">|", _STR_PreviewLast, this);
    m_pageNumber = new QSpinBox(this);
    m_pageNumber->setMinimum(1);
    m_zoom = new QComboBox(this);
    m_zoom->setEditable(true);
    // Items 0 and 1 are the two fitted modes, and setZoomMode selects them by these positions. The
    // box is editable so any percentage can be typed.
    m_zoom->addItems({QString::fromUtf8(_STR_PreviewWholePage), QString::fromUtf8(_STR_PreviewPageWidth), "50 %", "75 %", "100 %", "150 %", "200 %"});
    m_search = new QLineEdit(this);
    m_search->setPlaceholderText(QString::fromUtf8(_STR_PreviewSearch));
    m_searchButton = button(_STR_PreviewSearch, _STR_PreviewSearch, this);
    QToolButton *searchButton = m_searchButton;
    m_outline = new QListWidget(this);
    m_area = new QScrollArea(this);
    m_area->setBackgroundRole(QPalette::Dark);
    m_area->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    // Created without a parent; setWidget makes the scroll area own it.
    m_view = new ReportPreviewPage;
    m_area->setWidget(m_view);
    // the whole page and page width zooms follow the room the pages get, which the layout gives them only
    // after the preview's own resize (first of all when it is shown)
    m_area->viewport()->installEventFilter(this);
    m_status = new QLabel(this);
    m_warnings = new QLabel(this);
    m_warnings->setWordWrap(true);
    m_warnings->setTextFormat(Qt::PlainText);
    m_warnings->setStyleSheet(QStringLiteral("color: #a00000"));
    m_warnings->hide();

    auto *tools = new QHBoxLayout;
    // These are the widgets that setToolsVisible hides and shows together.
    m_tools = {m_first, m_prior, m_pageNumber, m_next, m_last, m_zoom, m_search, searchButton};
    for (QWidget *widget : std::as_const(m_tools))
        tools->addWidget(widget);
    tools->addStretch();
    auto *splitter = new QSplitter(this);
    splitter->addWidget(m_outline);
    splitter->addWidget(m_area);
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({120, 600});
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(tools);
    layout->addWidget(m_warnings);
    layout->addWidget(splitter, 1);
    layout->addWidget(m_status);

    connect(m_first, &QToolButton::clicked, this, [this] { setCurrentPage(0); });
    connect(m_prior, &QToolButton::clicked, this, [this] { setCurrentPage(m_page - 1); });
    connect(m_next, &QToolButton::clicked, this, [this] { setCurrentPage(m_page + 1); });
    connect(m_last, &QToolButton::clicked, this, [this] { setCurrentPage(pageCount() - 1); });
    // The spin box counts from 1 and pages from 0. updateView blocks this signal while it sets the
    // value itself.
    connect(m_pageNumber, &QSpinBox::valueChanged, this, [this](int value) { setCurrentPage(value - 1); });
    // A row of -1 arrives when the outline is cleared or loses its current item, and is ignored.
    connect(m_outline, &QListWidget::currentRowChanged, this, [this](int row) { if (row >= 0) setCurrentPage(row); });
    connect(m_zoom, &QComboBox::currentTextChanged, this, [this](const QString &text) {
        if (text == QString::fromUtf8(_STR_PreviewWholePage))
            return setZoomMode(ZoomMode::WholePage);
        if (text == QString::fromUtf8(_STR_PreviewPageWidth))
            return setZoomMode(ZoomMode::PageWidth);
        bool ok = false;
        // For example, "150 %" becomes "150" once the sign is removed and the text trimmed. Text
        // that does not parse leaves the zoom unchanged.
        const int percent = QString(text).remove(u'%').trimmed().toInt(&ok);
        if (ok)
            setZoomPercent(percent);
    });
    auto search = [this] {
        // An empty search does nothing. A miss is reported in the status line until the next
        // updateView rewrites it.
        if (!m_search->text().isEmpty() && !findText(m_search->text()))
            m_status->setText(QString::fromUtf8(_STR_PreviewNotFound).arg(m_search->text()));
    };
    connect(searchButton, &QToolButton::clicked, this, search);
    connect(m_search, &QLineEdit::returnPressed, this, search);
    updateView();
}

ReportPreview::~ReportPreview() = default;

void ReportPreview::setPages(std::shared_ptr<const ReportPageCache> pages)
{
    m_pages = std::move(pages);
    // The page goes back to the first directly, so no currentPageChanged is emitted for new pages.
    m_page = 0;
    m_outline->clear();
    for (int i = 0; i < pageCount(); ++i) {
        const QString outline = m_pages->pages[size_t(i)].outline;
        m_outline->addItem(outline.isEmpty() ? QString::fromUtf8(_STR_PreviewOutlinePage).arg(i + 1) : outline);
    }
    m_warnings->setText(warningText());
    m_warnings->setVisible(!m_warnings->text().isEmpty());
    updateView();
}

int ReportPreview::pageCount() const
{
    return m_pages ? int(m_pages->pages.size()) : 0;
}

void ReportPreview::setCurrentPage(int page)
{
    // Clamps into 0..count-1, or to 0 with no pages. For example, "next" on the last of 5 pages
    // asks for 5, gets 4, equals m_page and returns without a signal.
    page = std::clamp(page, 0, std::max(0, pageCount() - 1));
    if (page == m_page)
        return;
    m_page = page;
    updateView();
    emit currentPageChanged(m_page);
}

void ReportPreview::setZoomMode(ZoomMode mode)
{
    m_zoomMode = mode;
    // the zoom box names the mode set by code too
    if (mode != ZoomMode::Percent) {
        const QSignalBlocker blocker(m_zoom);
        // Blocked so the box's text change does not call back into setZoomMode or setZoomPercent.
        m_zoom->setCurrentIndex(mode == ZoomMode::WholePage ? 0 : 1);
    }
    updateView();
}

void ReportPreview::setSearchVisible(bool visible)
{
    m_search->setVisible(visible);
    m_searchButton->setVisible(visible);
}

void ReportPreview::setZoomPercent(int percent)
{
    m_zoomMode = ZoomMode::Percent;
    // The percentage is held within 10..800; typing 5 gives 10.
    m_percent = std::clamp(percent, 10, 800);
    updateView();
}

double ReportPreview::scale() const
{
    // With no pages, an A4 page in millimetres (210 x 297) sizes the view.
    const double width = m_pages ? m_pages->page.width : 210;
    const double height = m_pages ? m_pages->page.height : 297;
    const QSize room = m_area->viewport()->size() - QSize(8, 8);
    switch (m_zoomMode) {
    case ZoomMode::WholePage:
        // Fits both directions. For example, room 592 x 792 on a 210 x 297 page gives min(2.82,
        // 2.67) = 2.67 pixels per mm. The floor of 0.1 keeps a tiny viewport from giving a zero or
        // negative size.
        return std::max(0.1, std::min(room.width() / width, room.height() / height));
    case ZoomMode::PageWidth:
        // Subtracts the vertical scroll bar's width, since at page width the page is usually
        // taller than the viewport and the bar appears.
        return std::max(0.1, (room.width() - m_area->verticalScrollBar()->sizeHint().width()) / width);
    case ZoomMode::Percent:
        break;
    }
    // Real size: logical dots per inch divided by 25.4 gives pixels per mm. For example, 96 dpi at
    // 150 % gives 5.67.
    return logicalDpiX() / 25.4 * m_percent / 100.0;
}

QString ReportPreview::statusText() const
{
    if (pageCount() == 0)
        return QString::fromUtf8(_STR_PreviewEmpty);
    const ReportPage &page = m_pages->pages[size_t(m_page)];
    // When the page's own number differs from its position, the status also shows that number and
    // its count in parentheses.
    return QString::fromUtf8(_STR_PreviewStatus).arg(m_page + 1).arg(pageCount())
        + (page.pageNumber != m_page + 1 ? QStringLiteral(" (") + QString::fromUtf8(_STR_PageSet).arg(page.pageNumber).arg(page.pageCount) + u')' : QString());
}

QString ReportPreview::warningText() const
{
    if (!m_pages || m_pages->warnings.isEmpty())
        return {};
    return QString::fromUtf8(_STR_PreviewWarnings) + m_pages->warnings.join(QStringLiteral("\n"));
}

bool ReportPreview::findText(const QString &text)
{
    for (int step = 1; step <= pageCount(); ++step) {
        // Starts at the page after the current one and wraps. The last step reaches the current
        // page itself, so a match found only there still counts. With no pages the loop never
        // runs, so there is no modulo by zero.
        const int page = (m_page + step) % pageCount();
        for (const QString &pageText : m_pages->pageTexts(page))
            if (pageText.contains(text, Qt::CaseInsensitive)) {
                setCurrentPage(page);
                // setCurrentPage returns early when the match is on the current page, so this call
                // still refreshes the view and status line.
                updateView();
                return true;
            }
    }
    return false;
}

void ReportPreview::setToolsVisible(bool visible)
{
    for (QWidget *widget : std::as_const(m_tools))
        widget->setVisible(visible);
    m_status->setVisible(visible);
}

void ReportPreview::setOutlineVisible(bool visible)
{
    m_outline->setVisible(visible);
    // An outline hidden before the splitter ever placed it comes back with no width: give it a share.
    auto *splitter = qobject_cast<QSplitter *>(m_outline->parentWidget());
    // sizes().value(0) also yields 0 when the splitter reports no entry.
    if (visible && splitter && splitter->sizes().value(0) == 0) {
        const int total = std::max(splitter->width(), 400);
        // For example, a splitter 400 pixels wide, or narrower (counted as 400), gives the outline
        // 100 pixels and the pages 300.
        const int outline = std::min(160, total / 4);
        splitter->setSizes({outline, total - outline});
    }
}

bool ReportPreview::outlineVisible() const
{
    // isHidden reports only the outline's own flag, so this stays true while the preview itself is
    // not shown.
    return !m_outline->isHidden();
}

int ReportPreview::zoomPercent() const
{
    // Inverts the Percent formula of scale, so fitted modes report a percentage too.
    return qRound(scale() * 25.4 / logicalDpiX() * 100.0);
}

void ReportPreview::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    updateView();
}

bool ReportPreview::eventFilter(QObject *watched, QEvent *event)
{
    // Only fitted modes depend on the viewport size. Comparing with the scale last applied skips
    // the redraw when the new size gives the same scale.
    if (watched == m_area->viewport() && event->type() == QEvent::Resize && m_zoomMode != ZoomMode::Percent) {
        const double before = m_view->unitsPerMm;
        if (std::abs(scale() - before) > 1e-6)
            updateView();
    }
    return QWidget::eventFilter(watched, event);
}

void ReportPreview::updateView()
{
    const int count = pageCount();
    m_first->setEnabled(m_page > 0);
    m_prior->setEnabled(m_page > 0);
    m_next->setEnabled(m_page + 1 < count);
    m_last->setEnabled(m_page + 1 < count);
    {
        // Blocked so these changes made by code do not call setCurrentPage back.
        const QSignalBlocker blockSpin(m_pageNumber);
        const QSignalBlocker blockOutline(m_outline);
        m_pageNumber->setMaximum(std::max(1, count));
        m_pageNumber->setValue(m_page + 1);
        // Row -1 clears the selection when there are no pages.
        m_outline->setCurrentRow(count ? m_page : -1);
    }
    const double unitsPerMm = scale();
    m_view->page = count ? &m_pages->pages[size_t(m_page)] : nullptr;
    m_view->unitsPerMm = unitsPerMm;
    const double width = m_pages ? m_pages->page.width : 210;
    const double height = m_pages ? m_pages->page.height : 297;
    // For example, a 210 mm width at 2.67 pixels per mm gives a page widget 561 pixels wide.
    m_view->resize(qRound(width * unitsPerMm), qRound(height * unitsPerMm));
    m_view->update();
    m_status->setText(statusText());
}
