/*
 * Lays out a master GridView above a tab widget of detail views and keeps each detail view
 * filtered to the master's focused record. Each detail level is stored in m_levels with its key
 * fields. Table details filter through their sort model's link filter, and card details by hiding
 * rows in RefreshDetails. One table level at a time may move into the master as a nested view.
 * RefreshDetails runs when the master's focused record changes or its model resets, and an event
 * filter on every view tracks which view last took the focus.
 */
#include "koGridControl.h"

#include "koDataSet.h"
#include "koGridCardView.h"
#include "koGridDataModel.h"
#include "koGridView.h"

#include <QEvent>
#include <QSplitter>
#include <QTabWidget>
#include <QVBoxLayout>

// The vertical splitter puts the master above the tabs; the tabs stay hidden until the first
// detail level is added.
GridControl::GridControl(QWidget *parent) : QWidget(parent), m_master(new GridView), m_tabs(new QTabWidget)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *splitter = new QSplitter(Qt::Vertical, this);
    splitter->addWidget(m_master);
    splitter->addWidget(m_tabs);
    layout->addWidget(splitter);
    m_tabs->hide();
    m_master->setObjectName(QStringLiteral("View"));
    // The master counts as focused from the start, so the first focus change reports it as the
    // previous view.
    m_focused = m_master;
    Watch(m_master);
    connect(m_master, &GridView::FocusedRecordChanged, this, &GridControl::RefreshDetails);
    // A reset of the master's rows also re-applies the master key to every detail level.
    connect(m_master->DataModel(), &QAbstractItemModel::modelReset, this, &GridControl::RefreshDetails);
}

GridControl::~GridControl() = default;

void GridControl::Watch(QWidget *view)
{
    view->installEventFilter(this);
}

bool GridControl::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::FocusIn) {
        auto *view = qobject_cast<QWidget *>(watched);
        // Focus moving within the same view, or arriving at something that is not a widget,
        // changes nothing and reports nothing.
        if (view && view != m_focused) {
            QWidget *previous = m_focused;
            m_focused = view;
            // The callback runs before the signal, and the event is then passed on to the base
            // class unconsumed.
            if (onFocusedViewChanged)
                onFocusedViewChanged(previous, view);
            emit FocusedViewChanged(previous, view);
        }
    }
    return QWidget::eventFilter(watched, event);
}

GridView *GridControl::AddDetailView(const QString &name, const QString &caption, const QString &masterKeyField,
                                     const QString &detailKeyField)
{
    auto *view = new GridView;
    view->setObjectName(name);
    // A level's index in m_levels matches its initial tab position, and SetLevelDisplay reinserts
    // a level at that index when it goes back to tabs.
    m_levels << Level{view, caption, masterKeyField, detailKeyField};
    m_tabs->addTab(view, caption);
    m_tabs->show();
    Watch(view);
    LinkToMaster(view, masterKeyField, detailKeyField);
    return view;
}

void GridControl::LinkToMaster(GridView *view, const QString &masterKeyField, const QString &detailKeyField)
{
    GridDataModel *data = view->DataModel();
    // The predicate reads the master's focused value and the detail field index on every call, so
    // it still holds after either dataset reopens. A row passes only when the detail field exists,
    // the master has a value and the two are equal. For example, with the master focused on key 7,
    // only detail rows with key 7 pass; with no focused master row, none do.
    view->SortModel()->SetLinkFilter([this, data, masterKeyField, detailKeyField](int row) {
        DataSet *ds = data->GetDataSet();
        const int field = ds ? ds->FieldIndex(detailKeyField) : -1;
        const QVariant master = MasterValue(masterKeyField);
        return field >= 0 && master.isValid() && ds->ValueAt(row, field) == master;
    });
}

void GridControl::SetLevelDisplay(int index, GridLevelDisplay display)
{
    // Out-of-range indexes and requests for the display the level already has do nothing.
    if (index < 0 || index >= m_levels.size() || m_levels.at(index).display == display)
        return;
    Level &level = m_levels[index];
    auto *view = qobject_cast<GridView *>(level.view);
    // Card levels fail this cast, so they never leave their tab.
    if (!view)
        return;
    if (display == GridLevelDisplay::Nested) {
        // Any other nested level goes back to its tab first, so at most one level is nested; the
        // recursive call takes the Tabs branch and recurses no further.
        for (Level &other : m_levels)
            if (other.display == GridLevelDisplay::Nested)
                SetLevelDisplay(int(&other - m_levels.data()), GridLevelDisplay::Tabs);
        m_tabs->removeTab(m_tabs->indexOf(view));
        view->hide();
        m_master->SetNestedView(view, level.masterKeyField, level.detailKeyField);
    } else {
        m_master->SetNestedView(nullptr);
        // The link filter is set again when a level comes back from nested display.
        LinkToMaster(view, level.masterKeyField, level.detailKeyField);
        m_tabs->insertTab(int(index), view, level.caption);
        view->show();
    }
    level.display = display;
    // The tab widget hides when every level is nested.
    m_tabs->setVisible(m_tabs->count() > 0);
    RefreshDetails();
}

GridLevelDisplay GridControl::LevelDisplay(int index) const
{
    return index >= 0 && index < m_levels.size() ? m_levels.at(index).display : GridLevelDisplay::Tabs;
}

GridCardView *GridControl::AddDetailCardView(const QString &name, const QString &caption,
                                             const QString &masterKeyField, const QString &detailKeyField)
{
    auto *view = new GridCardView;
    view->setObjectName(name);
    m_levels << Level{view, caption, masterKeyField, detailKeyField};
    m_tabs->addTab(view, caption);
    m_tabs->show();
    Watch(view);
    connect(view->DataModel(), &QAbstractItemModel::modelReset, this, &GridControl::RefreshDetails);
    return view;
}

int GridControl::DetailCount() const
{
    return int(m_levels.size());
}

QWidget *GridControl::DetailView(int index) const
{
    return index >= 0 && index < m_levels.size() ? m_levels.at(index).view.data() : nullptr;
}

QString GridControl::LevelCaption(int index) const
{
    // A negative index stands for the master level.
    if (index < 0)
        return m_masterCaption;
    return index < m_levels.size() ? m_levels.at(index).caption : QString();
}

QVariant GridControl::MasterValue(const QString &field) const
{
    DataSet *ds = m_master->GetDataSet();
    const int row = m_master->FocusedRow();
    const int index = ds ? ds->FieldIndex(field) : -1;
    // An invalid value (no dataset, no focused row, or an unknown field) makes every detail filter
    // reject all rows.
    return row >= 0 && index >= 0 ? ds->ValueAt(row, index) : QVariant();
}

void GridControl::RefreshDetails()
{
    for (const Level &level : std::as_const(m_levels)) {
        // Nested levels are filtered by the master view itself, not here.
        if (level.display == GridLevelDisplay::Nested)
            continue;
        if (auto *grid = qobject_cast<GridView *>(level.view)) {
            grid->SortModel()->RefreshLink();
        } else if (auto *cards = qobject_cast<GridCardView *>(level.view)) {
            DataSet *ds = cards->GetDataSet();
            const int field = ds ? ds->FieldIndex(level.detailKeyField) : -1;
            const QVariant master = MasterValue(level.masterKeyField);
            for (int r = 0; r < cards->DataModel()->rowCount(); ++r)
                cards->setRowHidden(r, field < 0 || !master.isValid() || ds->ValueAt(r, field) != master);
        }
    }
}

void GridControl::ExpandAll()
{
    m_master->expandAll();
    for (const Level &level : std::as_const(m_levels))
        if (auto *grid = qobject_cast<GridView *>(level.view))
            grid->expandAll();
}
