#include "frmVyukaArchiveWizardParts.h"

#include "koVyukaUnit.h"

#include <koApplicationServices.h>
#include <koDataField.h>
#include <koDataSet.h>

#include <QApplication>
#include <QCollator>
#include <QHash>
#include <QLabel>
#include <QLayout>
#include <QLocale>
#include <QProgressBar>
#include <QSet>
#include <QTreeWidget>

#include <algorithm>

void koVyukaFillUnitTree(QTreeWidget *aTree, const QList<TkoVyukaTreeUnit> &aUnits)
{
    aTree->clear();
    QHash<int32_t, QList<const TkoVyukaTreeUnit *>> children;
    QSet<int32_t> keys;
    for (const TkoVyukaTreeUnit &unit : aUnits)
        keys.insert(unit.id);
    for (const TkoVyukaTreeUnit &unit : aUnits)
        children[keys.contains(unit.parentID) && unit.parentID != unit.id ? unit.parentID : -1].append(&unit);
    QCollator collator{QLocale(QLocale::Czech)};
    QSet<int32_t> placed; // a damaged tree with a cycle must not loop
    std::function<void(int32_t, QTreeWidgetItem *)> add = [&](int32_t aParent, QTreeWidgetItem *aItem) {
        QList<const TkoVyukaTreeUnit *> list = children.value(aParent);
        std::stable_sort(list.begin(), list.end(), [&](const auto *a, const auto *b) {
            const int order = collator.compare(a->name, b->name);
            return order != 0 ? order < 0 : a->id < b->id;
        });
        for (const TkoVyukaTreeUnit *unit : list) {
            if (placed.contains(unit->id))
                continue;
            placed.insert(unit->id);
            auto *item = aItem ? new QTreeWidgetItem(aItem) : new QTreeWidgetItem(aTree);
            item->setText(0, unit->name);
            item->setData(0, Qt::UserRole, unit->id);
            if (aTree->columnCount() > 1)
                item->setText(1, QLocale(QLocale::Czech).toString(unit->changed, QStringLiteral("d.M.yyyy H:mm:ss")));
            add(unit->id, item);
        }
    };
    add(-1, nullptr);
    aTree->expandAll();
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
