// The header pop-up menu of grid views with the registry of extra operations.
#include "koGridView.h"
#include "koGridHeaderOperations.h"

#include "koGridResStr.h"

#include <QHeaderView>
#include <QMenu>

namespace {
// The id lets RemoveGridHeaderOperation take back exactly this entry later.
struct RegisteredOperation {
    int id;
    GridHeaderOperation operation;
};

// Never destroyed: a library finalized after this one may still take its entries back, and at the end of the
// process the list must not run the destructors of callbacks whose library is gone. Every library removes
// its own entries before it goes (see koGridHeaderOperations.h).
QList<RegisteredOperation> &Operations()
{
    static auto *operations = new QList<RegisteredOperation>;
    return *operations;
}

// Ids start at 1 and are never reused, even after an entry is removed.
int lastOperationId = 0;
} // namespace

// Returns the new entry's id; RegisterGridHeaderOperation discards it, so entries added that way
// cannot be removed by id.
int AddGridHeaderOperation(const GridHeaderOperation &operation)
{
    Operations().append({++lastOperationId, operation});
    return lastOperationId;
}

void RegisterGridHeaderOperation(const GridHeaderOperation &operation)
{
    AddGridHeaderOperation(operation);
}

void RemoveGridHeaderOperation(int id)
{
    // Removes the entry with this id; an unknown id changes nothing.
    Operations().removeIf([id](const RegisteredOperation &entry) { return entry.id == id; });
}

// Copies the operations in registration order, which becomes their order in every header menu.
QList<GridHeaderOperation> GridHeaderOperations()
{
    QList<GridHeaderOperation> result;
    for (const RegisteredOperation &entry : Operations())
        result << entry.operation;
    return result;
}

// ---------------------------------------------------------------------------------------------------------------
// Header menu

std::unique_ptr<QMenu> GridView::CreateHeaderMenu(int column)
{
    // The caller owns the menu through the unique_ptr, even though it is parented to the view.
    auto menu = std::make_unique<QMenu>(this);
    // A negative column omits the items that act on one column: sorting, group by and best fit.
    if (column >= 0) {
        AddSortItems(menu.get(), column);
        menu->addAction(QString::fromUtf8(_STR_GridGroupByColumn), this, [this, column] {
            // The column is added as the innermost group level; a column already grouped is not
            // added twice, though the grouping is still reapplied.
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
        // Each check box changes the column's visibility at once; the menu stays the same until it
        // is created again.
        connect(a, &QAction::toggled, this, [this, c](bool on) { SetColumnVisible(c, on); });
    }
    if (column >= 0)
        menu->addAction(QString::fromUtf8(_STR_GridBestFit), this, [this, column] { BestFit(column); });
    menu->addAction(QString::fromUtf8(_STR_GridBestFitAll), this, [this] { BestFitAll(); });
    menu->addAction(QString::fromUtf8(_STR_GridFilterEdit), this, [this] { ShowFilterDialog(); });
    // "Clear filter" is offered only while at least one condition exists.
    if (!FilterConditions().isEmpty())
        menu->addAction(QString::fromUtf8(_STR_GridFilterClear), this, [this] { SetFilterConditions({}); });
    // Submenus are keyed by caption: the first operation naming a submenu creates it at that point
    // in the menu, and later ones with the same caption join it.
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
        // The callback is copied into the action, so the action does not depend on the registry
        // list; an empty callback does nothing when chosen.
        const auto run = op.run;
        target->addAction(op.caption, this, [this, run] {
            if (run)
                run(this);
        });
    }
    return menu;
}
