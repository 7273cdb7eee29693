/*
 * Two tree lists that print through the print preview. TkoDBTreeList hands layout saving and
 * restoring to a TkoLayoutKeeper, which it feeds one layout whose key, save and restore callbacks
 * are its own methods. TkoTreeList builds a GridSheet from its widget items.
 */
#include "koDBTreeList.h"

#include "koGridOperations.h"
#include "koResStrComp.h"

#include <koGridExporter.h>

#include <QHeaderView>

TkoDBTreeList::TkoDBTreeList(QWidget *aParent)
    : TreeListView(aParent),
      m_layouts(this, &AutoLoadSaveLayout, [this] {
          // There is one layout. The keeper calls SaveLayout and RestoreLayout under LayoutKey and
          // reads AutoLoadSaveLayout through the pointer it was given.
          return QList<TkoLayoutKeeper::Layout>{
              {LayoutKey(), [this] { return SaveLayout(); },
               [this](const QByteArray &bytes) { return RestoreLayout(bytes); }}};
      })
{
}

TkoDBTreeList::~TkoDBTreeList()
{
    // The keeper is told while the tree list is still whole, because the callbacks it holds use
    // this object.
    m_layouts.ComponentDestroying();
}

QString TkoDBTreeList::LayoutKey() const
{
    const QString formKey = m_layouts.FormKey();
    // With no form key the key is empty. Otherwise, for example, form key "Orders\" and object
    // name "tree" give "Orders\tree\Default\".
    return formKey.isEmpty() ? QString() : QStringLiteral("%1%2\\Default\\").arg(formKey, objectName());
}

void TkoDBTreeList::SetFormSaver(TkoFormSaver *aFormSaver)
{
    m_layouts.SetFormSaver(aFormSaver);
}

void TkoDBTreeList::Loaded()
{
    m_layouts.Loaded(this);
}

void TkoDBTreeList::RestoreLayoutFromStore()
{
    m_layouts.Restore();
}

void TkoDBTreeList::StoreLayout()
{
    m_layouts.Store();
}

void TkoDBTreeList::Print()
{
    GridPrinter::Preview(TreeSheetOf(*this), koPrintTitleOf(this), window());
}

TkoTreeList::TkoTreeList(QWidget *aParent) : QTreeWidget(aParent) {}

void TkoTreeList::Print()
{
    GridSheet sheet;
    for (int c = 0; c < columnCount(); ++c) {
        if (isColumnHidden(c))
            continue;
        sheet.captions << headerItem()->text(c);
        sheet.widths.push_back(columnWidth(c));
    }
    // Depth first, each parent before its children, one level deeper per generation. Hidden
    // columns are skipped here as in the captions, so the cells line up with them.
    std::function<void(QTreeWidgetItem *, int)> walk = [&](QTreeWidgetItem *item, int level) {
        GridSheet::Line line;
        line.level = level;
        for (int c = 0; c < columnCount(); ++c)
            if (!isColumnHidden(c)) {
                line.cells << item->text(c);
                line.values << QVariant();
            }
        sheet.lines.push_back(std::move(line));
        for (int i = 0; i < item->childCount(); ++i)
            walk(item->child(i), level + 1);
    };
    for (int i = 0; i < topLevelItemCount(); ++i)
        walk(topLevelItem(i), 0);
    GridPrinter::Preview(sheet, koPrintTitleOf(this), window());
}
