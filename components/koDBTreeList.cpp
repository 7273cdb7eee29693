#include "koDBTreeList.h"

#include "koResStrComp.h"

#include <koGridExporter.h>
#include <koSettingsStore.h>

#include <QHeaderView>

namespace {
const QString LayoutValue = QStringLiteral("Layout");
}

TkoDBTreeList::TkoDBTreeList(QWidget *aParent) : TreeListView(aParent) {}

TkoDBTreeList::~TkoDBTreeList()
{
    if (AutoLoadSaveLayout && !m_stored)
        StoreLayout();
    disconnect(m_formSaverConnection);
}

QString TkoDBTreeList::LayoutKey() const
{
    if (!m_formSaver)
        return {};
    const QString formKey = m_formSaver->RegKey();
    if (formKey.isEmpty())
        return {};
    return QStringLiteral("%1%2\\Default\\").arg(formKey, objectName());
}

void TkoDBTreeList::SetFormSaver(TkoFormSaver *aFormSaver)
{
    if (m_formSaver == aFormSaver)
        return;
    disconnect(m_formSaverConnection);
    m_formSaver = aFormSaver;
    if (!aFormSaver)
        return;
    m_formSaverConnection = connect(aFormSaver, &TkoFormSaver::Destroying, this,
                                    &TkoDBTreeList::FormSaverDestroying, Qt::DirectConnection);
    if (!m_restored)
        RestoreLayoutFromStore();
}

void TkoDBTreeList::FormSaverDestroying()
{
    if (AutoLoadSaveLayout && !m_stored) {
        StoreLayout();
        m_stored = true;
    }
    disconnect(m_formSaverConnection);
    m_formSaver = nullptr;
}

void TkoDBTreeList::Loaded()
{
    if (!m_formSaver)
        SetFormSaver(TkoFormSaver::FindFor(this));
    if (AutoLoadSaveLayout)
        RestoreLayoutFromStore();
}

void TkoDBTreeList::RestoreLayoutFromStore()
{
    const QString key = LayoutKey();
    if (key.isEmpty())
        return;
    m_restored = true;
    TkoSettingsStore store;
    if (store.ValueExists(key, LayoutValue) && !RestoreLayout(store.ReadBinary(key, LayoutValue)))
        qWarning("TkoDBTreeList: the stored layout of %s is damaged and was ignored", qUtf8Printable(key));
}

void TkoDBTreeList::StoreLayout()
{
    const QString key = LayoutKey();
    if (key.isEmpty())
        return;
    try {
        TkoSettingsStore store;
        store.DeleteKey(key);
        store.WriteBinary(key, LayoutValue, SaveLayout());
        store.Flush();
    } catch (const std::exception &e) {
        qWarning("TkoDBTreeList: the layout could not be stored: %s", e.what());
    }
}

void TkoDBTreeList::Print()
{
    GridPrinter::Preview(TreeSheetOf(*this), QString::fromUtf8(_STR_DesignerCaption), window());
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
    GridPrinter::Preview(sheet, QString::fromUtf8(_STR_DesignerCaption), window());
}
