// The header pop-up menu of grid views with the registry of extra operations.
#include "koGridView.h"

#include "koGridResStr.h"

#include <QHeaderView>
#include <QMenu>

namespace {
QList<GridHeaderOperation> &Operations()
{
    static QList<GridHeaderOperation> operations;
    return operations;
}
} // namespace

void RegisterGridHeaderOperation(const GridHeaderOperation &operation)
{
    Operations() << operation;
}

QList<GridHeaderOperation> GridHeaderOperations()
{
    return Operations();
}

// ---------------------------------------------------------------------------------------------------------------
// Header menu

std::unique_ptr<QMenu> GridView::CreateHeaderMenu(int column)
{
    auto menu = std::make_unique<QMenu>(this);
    if (column >= 0) {
        AddSortItems(menu.get(), column);
        menu->addAction(QString::fromUtf8(_STR_GridGroupByColumn), this, [this, column] {
            QList<int> groups = GroupColumns();
            if (!groups.contains(column))
                groups << column;
            SetGroupColumns(groups);
        });
    }
    menu->addAction(QString::fromUtf8(_STR_GridUngroup), this, [this] { SetGroupColumns({}); });
    menu->addSeparator();
    QMenu *chooser = menu->addMenu(QString::fromUtf8(_STR_GridColumnChooser));
    for (int c = 0; c < ColumnCount(); ++c) {
        QAction *a = chooser->addAction(Column(c).caption);
        a->setCheckable(true);
        a->setChecked(ColumnVisible(c));
        connect(a, &QAction::toggled, this, [this, c](bool on) { SetColumnVisible(c, on); });
    }
    if (column >= 0)
        menu->addAction(QString::fromUtf8(_STR_GridBestFit), this, [this, column] { BestFit(column); });
    menu->addAction(QString::fromUtf8(_STR_GridBestFitAll), this, [this] { BestFitAll(); });
    menu->addAction(QString::fromUtf8(_STR_GridFilterEdit), this, [this] { ShowFilterDialog(); });
    if (!FilterConditions().isEmpty())
        menu->addAction(QString::fromUtf8(_STR_GridFilterClear), this, [this] { SetFilterConditions({}); });
    QHash<QString, QMenu *> submenus;
    const QList<GridHeaderOperation> operations = GridHeaderOperations();
    if (!operations.isEmpty())
        menu->addSeparator();
    for (const GridHeaderOperation &op : operations) {
        QMenu *target = menu.get();
        if (!op.submenu.isEmpty()) {
            if (!submenus.contains(op.submenu))
                submenus.insert(op.submenu, menu->addMenu(op.submenu));
            target = submenus.value(op.submenu);
        }
        const auto run = op.run;
        target->addAction(op.caption, this, [this, run] {
            if (run)
                run(this);
        });
    }
    return menu;
}
