#include "frmVyukaArchiveWizardParts.h"

#include "koVyukaArchive.h"
#include "koVyukaUnit.h"

#include <koApplicationServices.h>
#include <koDataField.h>
#include <koDataSet.h>

#include <QApplication>
#include <QCollator>
#include <QHash>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QLocale>
#include <QProgressBar>
#include <QSet>
#include <QTreeWidget>

#include <algorithm>
#include <vector>

namespace {

// "*" on a tree view opens every level below the item at once: with a chain of units as deep as it is long
// that would lay out every level in one go. Here it opens as many levels as an archive may have.
class ExpandAllKeyGuard : public QObject
{
public:
    explicit ExpandAllKeyGuard(QTreeWidget *aTree) : QObject(aTree), m_tree(aTree) {}

protected:
    bool eventFilter(QObject *aWatched, QEvent *aEvent) override
    {
        if (aWatched == m_tree && aEvent->type() == QEvent::KeyPress
            && static_cast<QKeyEvent *>(aEvent)->key() == Qt::Key_Asterisk) {
            if (m_tree->currentIndex().isValid())
                m_tree->expandRecursively(m_tree->currentIndex().siblingAtColumn(0), koVyukaMaxArchiveDepth);
            return true;
        }
        return QObject::eventFilter(aWatched, aEvent);
    }

private:
    QTreeWidget *m_tree;
};

} // namespace

void koVyukaClearUnitTree(QTreeWidget *aTree)
{
    // A tree item deletes its sub-items recursively: a deep chain is taken out of the view in one step and then
    // taken apart from its deepest item up.
    const QList<QTreeWidgetItem *> top = aTree->invisibleRootItem()->takeChildren();
    std::vector<QTreeWidgetItem *> items;
    std::vector<QTreeWidgetItem *> stack(top.cbegin(), top.cend());
    while (!stack.empty()) {
        QTreeWidgetItem *item = stack.back();
        stack.pop_back();
        items.push_back(item);
        for (int i = item->childCount() - 1; i >= 0; --i)
            stack.push_back(item->child(i)); // the last sub-item goes first: each leaves the end of its list
    }
    for (auto it = items.rbegin(); it != items.rend(); ++it)
        delete *it;
    aTree->clear();
}

void koVyukaFillUnitTree(QTreeWidget *aTree, const QList<TkoVyukaTreeUnit> &aUnits)
{
    koVyukaClearUnitTree(aTree);
    if (!aTree->property("koUnitTreeGuard").toBool()) {
        aTree->installEventFilter(new ExpandAllKeyGuard(aTree));
        aTree->setProperty("koUnitTreeGuard", true);
    }
    QHash<int32_t, QList<const TkoVyukaTreeUnit *>> children;
    QSet<int32_t> keys;
    for (const TkoVyukaTreeUnit &unit : aUnits)
        keys.insert(unit.id);
    for (const TkoVyukaTreeUnit &unit : aUnits)
        children[keys.contains(unit.parentID) && unit.parentID != unit.id ? unit.parentID : -1].append(&unit);
    QCollator collator{QLocale(QLocale::Czech)};
    const QLocale czech(QLocale::Czech);
    const bool dates = aTree->columnCount() > 1;
    const auto sorted = [&](int32_t aParent) {
        QList<const TkoVyukaTreeUnit *> list = children.value(aParent);
        std::stable_sort(list.begin(), list.end(), [&](const auto *a, const auto *b) {
            const int order = collator.compare(a->name, b->name);
            return order != 0 ? order < 0 : a->id < b->id;
        });
        return list;
    };
    // Built apart from the view with an explicit stack (a tree may be as deep as it has units), then handed to
    // the view at once.
    QList<QTreeWidgetItem *> top;
    QSet<int32_t> placed; // a damaged tree with a cycle must not loop
    std::vector<std::pair<const TkoVyukaTreeUnit *, QTreeWidgetItem *>> stack;
    const auto push = [&](int32_t aParent, QTreeWidgetItem *aItem) {
        const QList<const TkoVyukaTreeUnit *> list = sorted(aParent);
        for (auto it = list.crbegin(); it != list.crend(); ++it)
            stack.emplace_back(*it, aItem);
    };
    push(-1, nullptr);
    while (!stack.empty()) {
        const auto [unit, parent] = stack.back();
        stack.pop_back();
        if (placed.contains(unit->id))
            continue;
        placed.insert(unit->id);
        auto *item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem;
        if (!parent)
            top.append(item);
        item->setText(0, unit->name);
        item->setData(0, Qt::UserRole, unit->id);
        if (dates)
            item->setText(1, czech.toString(unit->changed, QStringLiteral("d.M.yyyy H:mm:ss")));
        push(unit->id, item);
    }
    aTree->addTopLevelItems(top);
    // Open the first levels only: every school tree is seen whole, and a chain of thousands of levels is never
    // laid out at once.
    aTree->expandToDepth(koVyukaExpandedLevels - 1);
}

void koVyukaSetCurrentUnitItem(QTreeWidget *aTree, QTreeWidgetItem *aItem)
{
    if (!aItem) {
        aTree->setCurrentItem(nullptr);
        return;
    }
    QList<QTreeWidgetItem *> path;
    for (QTreeWidgetItem *up = aItem->parent(); up && path.size() <= koVyukaMaxArchiveDepth; up = up->parent())
        path.append(up);
    if (path.size() <= koVyukaMaxArchiveDepth) {
        for (QTreeWidgetItem *up : path)
            up->setExpanded(true);
        aTree->setCurrentItem(aItem);
        return;
    }
    // Deeper than any tree a school makes: chosen without opening every level above it.
    const bool scroll = aTree->hasAutoScroll();
    aTree->setAutoScroll(false);
    aTree->setCurrentItem(aItem);
    aTree->setAutoScroll(scroll);
}

QList<TkoVyukaTreeUnit> koVyukaDatabaseUnits()
{
    QList<TkoVyukaTreeUnit> units;
    const auto rows = koAppServices->QueryOpen(
        koVyuka, QStringLiteral("SELECT ID, ParentID, Nazev, DatumPosledniZmeny FROM sznTemCelky ORDER BY ID"));
    if (!rows)
        return units;
    for (rows->First(); !rows->Eof(); rows->Next())
        units.append({rows->FieldByName(QStringLiteral("ID"))->AsInteger(),
                      rows->FieldByName(QStringLiteral("ParentID"))->AsInteger(),
                      rows->FieldByName(QStringLiteral("Nazev"))->AsString(),
                      rows->FieldByName(QStringLiteral("DatumPosledniZmeny"))->Value().toDateTime()});
    return units;
}

QTreeWidgetItem *koVyukaFindUnitItem(QTreeWidget *aTree, int32_t aID)
{
    for (QTreeWidgetItemIterator it(aTree); *it; ++it)
        if ((*it)->data(0, Qt::UserRole).toInt() == aID)
            return *it;
    return nullptr;
}

int32_t koVyukaCurrentUnit(QTreeWidget *aTree)
{
    const QTreeWidgetItem *item = aTree->currentItem();
    return item ? item->data(0, Qt::UserRole).toInt() : -1;
}

QProgressBar *koVyukaAddProgress(QWidget *aPage, const QString &aCaption)
{
    auto *label = new QLabel(aCaption, aPage);
    auto *bar = new QProgressBar(aPage);
    bar->setRange(0, 100);
    bar->setValue(0);
    aPage->layout()->addWidget(label);
    aPage->layout()->addWidget(bar);
    return bar;
}

void koVyukaProcessEvents()
{
    QApplication::processEvents();
}
