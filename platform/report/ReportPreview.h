#pragma once

#include "koReportExport.h"

#include "ReportPageCache.h"

#include <QList>
#include <QWidget>

#include <memory>

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QScrollArea;
class QSpinBox;
class QToolButton;
class ReportPreviewPage;

// The preview of a generated report: one page at a time at a zoom (whole page, page width, or a percentage),
// page moves by buttons or by the page number, an outline of pages, a status text and a text search that
// moves to the next page holding the text. Warnings of the generation (a value a barcode cannot hold) show
// in a line above the pages.
class KOREPORT_EXPORT ReportPreview : public QWidget
{
    Q_OBJECT

public:
    enum class ZoomMode { WholePage, PageWidth, Percent };

    explicit ReportPreview(QWidget *parent = nullptr);
    ~ReportPreview() override;

    void setPages(std::shared_ptr<const ReportPageCache> pages);
    // The pages shown (none before the first setPages or after an empty one).
    std::shared_ptr<const ReportPageCache> pages() const { return m_pages; }
    int pageCount() const;
    int currentPage() const { return m_page; } // 0-based
    void setCurrentPage(int page);

    ZoomMode zoomMode() const { return m_zoomMode; }
    void setZoomMode(ZoomMode mode);
    void setZoomPercent(int percent);
    // Device pixels per millimetre of the shown page.
    double scale() const;
    QString statusText() const;
    QString warningText() const;

    // Finds the text (without regard to case) from the page after the current one on, wrapping around;
    // moves there and returns true, else leaves the page and returns false.
    bool findText(const QString &text);

    // A window that offers its own page and zoom commands hides the preview's controls and status line.
    void setToolsVisible(bool visible);
    // The text search of the tools (a preview of one short report may do without it).
    void setSearchVisible(bool visible);
    // The outline of pages beside the page.
    void setOutlineVisible(bool visible);
    bool outlineVisible() const;
    // The shown zoom as a percentage of the page's real size.
    int zoomPercent() const;

signals:
    void currentPageChanged(int page);

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void updateView();

    std::shared_ptr<const ReportPageCache> m_pages;
    int m_page = 0;
    ZoomMode m_zoomMode = ZoomMode::WholePage;
    int m_percent = 100;
    QToolButton *m_first;
    QToolButton *m_prior;
    QToolButton *m_next;
    QToolButton *m_last;
    QToolButton *m_searchButton;
    QSpinBox *m_pageNumber;
    QComboBox *m_zoom;
    QLineEdit *m_search;
    QListWidget *m_outline;
    QScrollArea *m_area;
    ReportPreviewPage *m_view;
    QLabel *m_status;
    QLabel *m_warnings;
    QList<QWidget *> m_tools;
};
