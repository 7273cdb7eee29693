#pragma once

#include "koVyukaIntfUnit.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <cstdint>
#include <functional>

class QProgressBar;
class QTreeWidget;
class QTreeWidgetItem;
class QWidget;

// Parts shared by the archive wizards.

// One unit of a tree: its key, its parent's key (-1 or an unknown key: a root), its name and change date.
struct TkoVyukaTreeUnit
{
    int32_t id = -1;
    int32_t parentID = -1;
    QString name;
    QDateTime changed;
};

// The levels of a unit tree shown open when it is filled.
inline constexpr int koVyukaExpandedLevels = 10;

// Fills a tree of units, sub-units under their parents, each level by name (Czech order); the unit's key is
// the item's Qt::UserRole data. A second column shows the change date when the tree has two columns. The
// first koVyukaExpandedLevels levels are open. Works without recursion, for a tree of any depth.
KOVYUKA_INTF void koVyukaFillUnitTree(QTreeWidget *aTree, const QList<TkoVyukaTreeUnit> &aUnits);
// Empties a unit tree without recursion; a window calls it before its tree is destroyed.
void koVyukaClearUnitTree(QTreeWidget *aTree);
// Makes the item current, opening the levels above it when there are not more of them than an archive may
// have.
void koVyukaSetCurrentUnitItem(QTreeWidget *aTree, QTreeWidgetItem *aItem);
// The units of the database.
QList<TkoVyukaTreeUnit> koVyukaDatabaseUnits();
// The item of a key, or none.
KOVYUKA_INTF QTreeWidgetItem *koVyukaFindUnitItem(QTreeWidget *aTree, int32_t aID);
// The key of the tree's current item; -1 when none.
KOVYUKA_INTF int32_t koVyukaCurrentUnit(QTreeWidget *aTree);
// A caption over a progress bar, added to aPage's layout.
QProgressBar *koVyukaAddProgress(QWidget *aPage, const QString &aCaption);
// Lets the window repaint and the person press Cancel during long work.
void koVyukaProcessEvents();
