/*
 * Hosts a grid control with its master view and any added detail views, and hands their layouts to
 * a layout keeper. The keeper asks for the list through a callback and stores or restores each
 * layout under a key built from the form saver's key. The form saver comes from SetFormSaver, or
 * from the keeper during Loaded.
 */
#include "koGrid.h"

#include <QVBoxLayout>

namespace {
const QString LayoutName = QStringLiteral("Default");
} // namespace

TkoGrid::TkoGrid(QWidget *aParent)
    : QWidget(aParent),
      m_control(new GridControl(this)),
      m_layouts(this, &AutoLoadSaveLayout, [this] {
          // The list is built afresh on each call, so views added after construction are included,
          // each with its own save and restore calls.
          QList<TkoLayoutKeeper::Layout> layouts;
          for (GridView *view : std::as_const(m_views))
              layouts << TkoLayoutKeeper::Layout{LayoutKey(view), [view] { return view->SaveLayout(); },
                                                 [view](const QByteArray &bytes) { return view->RestoreLayout(bytes); }};
          return layouts;
      })
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_control);
    // The master view is recorded first, so View(0) is always the master view.
    m_views << m_control->MasterView();
}

TkoGrid::~TkoGrid()
{
    // Members and child widgets are destroyed only after this body runs, so the views still exist
    // when the keeper is told the grid is going.
    m_layouts.ComponentDestroying();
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
    const QString formKey = m_layouts.FormKey();
    if (formKey.isEmpty() || !aView)
        return {};
    // For example, a form key ending in "Orders\" with grid "grid" and view "View" gives
    // "...Orders\grid\View\Default\".
    return QStringLiteral("%1%2\\%3\\%4\\").arg(formKey, objectName(), aView->objectName(), LayoutName);
}

void TkoGrid::SetFormSaver(TkoFormSaver *aFormSaver)
{
    m_layouts.SetFormSaver(aFormSaver);
}

void TkoGrid::Loaded()
{
    m_layouts.Loaded(this);
}

void TkoGrid::RestoreLayout()
{
    m_layouts.Restore();
}

void TkoGrid::StoreLayout()
{
    m_layouts.Store();
}
