#include "koGrid.h"

#include <koSettingsStore.h>

#include <QVBoxLayout>

namespace {
const QString LayoutName = QStringLiteral("Default");
const QString LayoutValue = QStringLiteral("Layout");
} // namespace

TkoGrid::TkoGrid(QWidget *aParent) : QWidget(aParent), m_control(new GridControl(this))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_control);
    m_views << m_control->MasterView();
}

TkoGrid::~TkoGrid()
{
    if (AutoLoadSaveLayout && !m_stored)
        StoreLayout();
    disconnect(m_formSaverConnection);
}

GridView *TkoGrid::View(int aIndex) const
{
    return aIndex >= 0 && aIndex < m_views.size() ? m_views.at(aIndex) : nullptr;
}

GridView *TkoGrid::AddView(const QString &aName, const QString &aCaption, const QString &aMasterKeyField,
                           const QString &aDetailKeyField)
{
    GridView *view = m_control->AddDetailView(aName, aCaption.isEmpty() ? aName : aCaption, aMasterKeyField,
                                              aDetailKeyField);
    m_views << view;
    return view;
}

GridView *TkoGrid::FocusedView() const
{
    auto *view = qobject_cast<GridView *>(m_control->FocusedView());
    return view ? view : View(0);
}

QString TkoGrid::LayoutKey(const GridView *aView) const
{
    if (!m_formSaver || !aView)
        return {};
    const QString formKey = m_formSaver->RegKey();
    if (formKey.isEmpty())
        return {};
    return QStringLiteral("%1%2\\%3\\%4\\").arg(formKey, objectName(), aView->objectName(), LayoutName);
}

void TkoGrid::SetFormSaver(TkoFormSaver *aFormSaver)
{
    if (m_formSaver == aFormSaver)
        return;
    disconnect(m_formSaverConnection);
    m_formSaver = aFormSaver;
    if (!aFormSaver)
        return;
    m_formSaverConnection = connect(aFormSaver, &TkoFormSaver::Destroying, this, &TkoGrid::FormSaverDestroying,
                                    Qt::DirectConnection);
    if (!m_restored)
        RestoreLayout();
}

// A form saver destroyed before the grid would leave the layout unsaved; it is stored while the key still exists.
void TkoGrid::FormSaverDestroying()
{
    if (AutoLoadSaveLayout && !m_stored) {
        StoreLayout();
        m_stored = true;
    }
    disconnect(m_formSaverConnection);
    m_formSaver = nullptr;
}

void TkoGrid::Loaded()
{
    if (!m_formSaver)
        SetFormSaver(TkoFormSaver::FindFor(this));
    if (AutoLoadSaveLayout)
        RestoreLayout();
}

void TkoGrid::RestoreLayout()
{
    if (!m_formSaver)
        return;
    m_restored = true;
    TkoSettingsStore store;
    for (GridView *view : std::as_const(m_views)) {
        const QString key = LayoutKey(view);
        if (key.isEmpty() || !store.ValueExists(key, LayoutValue))
            continue;
        // A damaged layout is ignored: the view keeps its designed columns.
        if (!view->RestoreLayout(store.ReadBinary(key, LayoutValue)))
            qWarning("TkoGrid: the stored layout of %s is damaged and was ignored", qUtf8Printable(key));
    }
}

void TkoGrid::StoreLayout()
{
    if (!m_formSaver)
        return;
    try {
        TkoSettingsStore store;
        for (GridView *view : std::as_const(m_views)) {
            const QString key = LayoutKey(view);
            if (key.isEmpty())
                continue;
            store.DeleteKey(key); // storing re-creates the key
            store.WriteBinary(key, LayoutValue, view->SaveLayout());
        }
        store.Flush();
    } catch (const std::exception &e) {
        qWarning("TkoGrid: the layout could not be stored: %s", e.what());
    }
}
