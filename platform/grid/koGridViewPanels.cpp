// What a grid view shows under its rows: the footer with summaries and the filter panel.
#include "koGridFilterDialog.h"
#include "koGridView.h"

#include "koGridDataModel.h"
#include "koGridResStr.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>

// The footer row under the records: summaries under their columns, following scrolling and column moves.
class GridFooter : public QWidget
{
public:
    // Created and placed by the view (SetFooterVisible and PlaceBottom); it only paints.
    explicit GridFooter(GridView *view) : QWidget(view), m_view(view) {}

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), palette().window());
        painter.setPen(palette().mid().color());
        painter.drawLine(0, 0, width(), 0);
        painter.setPen(palette().windowText().color());
        // Only summary columns that are not hidden are drawn. Each cell's x comes from the
        // header's viewport position, so the cells follow horizontal scrolling and moved columns.
        // The cells start at y 1, below the separator line.
        for (int column : std::as_const(m_view->m_footerColumns)) {
            if (m_view->isColumnHidden(column))
                continue;
            const QRect cell(m_view->header()->sectionViewportPosition(column), 1,
                             m_view->header()->sectionSize(column), height() - 1);
            const QString text = m_view->FooterText(column);
            bool done = false;
            // The handler gets the cell rectangle and text; setting done skips the default text.
            if (m_view->onCustomDrawFooterCell)
                m_view->onCustomDrawFooterCell(&painter, cell, column, text, done);
            if (!done)
                painter.drawText(cell.adjusted(4, 0, -4, 0), Qt::AlignLeft | Qt::AlignVCenter, text);
        }
    }

private:
    GridView *m_view;
};

// The filter panel: a check box that switches the filter, and the filter as text.
class GridFilterPanel : public QWidget
{
public:
    explicit GridFilterPanel(GridView *view) : QWidget(view), m_view(view)
    {
        auto *layout = new QHBoxLayout(this);
        layout->setContentsMargins(4, 0, 4, 0);
        m_check = new QCheckBox(this);
        m_text = new QLabel(this);
        layout->addWidget(m_check);
        layout->addWidget(m_text, 1);
        setAutoFillBackground(true);
        // Ticking the box switches the view's filter on or off without changing its conditions.
        QObject::connect(m_check, &QCheckBox::toggled, view, [view](bool on) { view->SetFilterActive(on); });
    }
    void Refresh()
    {
        // Blocks the check box's signal, so mirroring the view's state here does not call
        // SetFilterActive back and reapply the filter.
        const QSignalBlocker block(m_check);
        m_check->setChecked(m_view->FilterActive());
        m_text->setText(m_view->FilterText());
    }

private:
    GridView *m_view;
    QCheckBox *m_check;
    QLabel *m_text;
};

int GridView::BottomHeight() const
{
    // Both heights are derived from the font. With a font height of 16, the footer is 24 and the
    // panel 26, so 50 pixels are reserved in all.
    const int footerHeight = m_footer ? fontMetrics().height() + 8 : 0;
    // The panel shows only while there is a filter.
    const int panelHeight = m_filterPanel && !m_filter.isEmpty() ? fontMetrics().height() + 10 : 0;
    return footerHeight + panelHeight;
}

void GridView::PlaceBottom(const QRect &vp, int indicatorWidth)
{
    const int footerHeight = m_footer ? fontMetrics().height() + 8 : 0;
    if (m_footer) {
        m_footer->setGeometry(vp.left(), vp.bottom() + 1, vp.width(), footerHeight);
        m_footer->update();
    }
    if (m_filterPanel) {
        // Derived from BottomHeight so both always agree; it is zero without conditions, and the
        // panel is then hidden.
        const int panelHeight = BottomHeight() - footerHeight;
        m_filterPanel->setVisible(panelHeight > 0);
        // The panel also reaches left over the indicator column, while the footer stays aligned
        // with the data columns.
        m_filterPanel->setGeometry(vp.left() - indicatorWidth, vp.bottom() + 1 + footerHeight,
                                   vp.width() + indicatorWidth, panelHeight);
    }
}

void GridView::scrollContentsBy(int dx, int dy)
{
    GridTreeViewBase::scrollContentsBy(dx, dy);
    // Only horizontal scrolling moves the footer's cells, so vertical scrolling skips the repaint.
    if (m_footer && dx != 0)
        m_footer->update();
}

void GridView::SetFooterVisible(bool on)
{
    // Called with the current state, this does nothing; otherwise updateGeometries reserves or
    // frees the space under the rows.
    if (on == FooterVisible())
        return;
    if (on) {
        m_footer = new GridFooter(this);
        m_footer->show();
    } else {
        delete m_footer;
        m_footer = nullptr;
    }
    updateGeometries();
}

void GridView::SetFooterSummaryColumns(const QList<int> &columns)
{
    m_footerColumns = columns;
    if (m_footer)
        m_footer->update();
}

QString GridView::FooterText(int column) const
{
    if (!m_footerColumns.contains(column))
        return {};
    // Every summary column shows the same text: the count of records after the grid's own filter.
    return QString::fromUtf8(_STR_GridRowCount).arg(RecordCountShown());
}

GridView::~GridView() = default;

void GridView::SetFilterConditions(const QList<GridFilterCondition> &conditions)
{
    m_filter = conditions;
    // Setting conditions always switches the filter on, even for an empty list.
    m_filterActive = true;
    m_sort->SetFilterConditions(conditions);
    // The panel's height depends on whether there are conditions, so the bottom area is laid out
    // again.
    if (m_filterPanel)
        updateGeometries();
    FollowDataSet();
}

void GridView::SetFilterActive(bool on)
{
    m_filterActive = on;
    // Switching off passes an empty list to the model but keeps m_filter, so switching on again
    // restores the same conditions.
    m_sort->SetFilterConditions(on ? m_filter : QList<GridFilterCondition>());
    FollowDataSet();
}

QString GridView::FilterText() const
{
    // Indexed by the operator's value, so the entries must stay in the operator enum's order.
    static const char *const ops[] = {"=", "<>", "<", "<=", ">", ">=", "jako", "v seznamu", "je prázdné", "není prázdné"};
    QStringList parts;
    for (const GridFilterCondition &c : m_filter) {
        // Conditions naming a column outside the current columns are left out of the text.
        if (c.column < 0 || c.column >= ColumnCount())
            continue;
        QString value = c.displayText;
        // A stored display text wins. Otherwise, an in-list condition shows its ids, such as "(3,
        // 7)", and a string value is quoted, giving for example "Name = 'abc'". The null tests
        // show no value, and trimmed drops the trailing space they leave.
        if (value.isEmpty() && c.op == GridFilterCondition::InList) {
            QStringList ids;
            for (qint64 id : c.ids)
                ids << QString::number(id);
            value = QStringLiteral("(%1)").arg(ids.join(QStringLiteral(", ")));
        } else if (value.isEmpty() && c.op != GridFilterCondition::IsNull && c.op != GridFilterCondition::NotNull) {
            value = c.value.typeId() == QMetaType::QString ? QStringLiteral("'%1'").arg(c.value.toString()) : c.value.toString();
        }
        parts << QStringLiteral("%1 %2 %3").arg(m_data->Column(c.column).caption, QString::fromUtf8(ops[c.op]), value).trimmed();
    }
    return parts.join(QStringLiteral(" a "));
}

void GridView::RefreshFilterPanel()
{
    // The cast holds because m_filterPanel is only ever set to a GridFilterPanel.
    if (m_filterPanel)
        static_cast<GridFilterPanel *>(m_filterPanel)->Refresh();
}

GridFilterDialog *GridView::ShowFilterDialog()
{
    // Parented to the window; open() shows it window-modal and returns at once, and it deletes
    // itself when closed.
    auto *dialog = new GridFilterDialog(this, window());
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
    return dialog;
}

void GridView::SetFilterPanelVisible(bool on)
{
    if (on == FilterPanelVisible())
        return;
    if (on) {
        m_filterPanel = new GridFilterPanel(this);
        // Shows the current filter state and text as soon as the panel exists.
        static_cast<GridFilterPanel *>(m_filterPanel)->Refresh();
    } else {
        // Deleting the panel and clearing the pointer makes BottomHeight stop reserving space for
        // it.
        delete m_filterPanel;
        m_filterPanel = nullptr;
    }
    updateGeometries();
}
