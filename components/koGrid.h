#pragma once

#include "koCompExport.h"
#include "koFormSaver.h"
#include "koLayoutKeeper.h"
#include "koLoadable.h"

#include <koGridControl.h>
#include <koGridView.h>

#include <QPointer>
#include <QWidget>

#include <functional>

// A grid of one or more named views (the first is shown) whose layouts are kept per user under the form saver's
// key: "<form key><grid>\<view>\Default\". The Default layout is restored when a form saver is assigned, and
// at the end of loading (Loaded) with AutoLoadSaveLayout; it is stored when the grid is destroyed, or when the
// form saver goes first. A damaged or outdated layout restores what still matches and never fails the form.
class KOCOMP_EXPORT TkoGrid : public QWidget, public TkoLoadable
{
    Q_OBJECT
    Q_INTERFACES(TkoLoadable)

public:
    explicit TkoGrid(QWidget *aParent = nullptr);
    ~TkoGrid() override;

    // The views: the master view (made with the grid, named "View") and detail views linked to it by key fields.
    GridControl *Control() const { return m_control; }
    GridView *View(int aIndex = 0) const;
    int ViewCount() const { return int(m_views.size()); }
    GridView *AddView(const QString &aName, const QString &aCaption = QString(),
                      const QString &aMasterKeyField = QStringLiteral("ID"), const QString &aDetailKeyField = QString());
    GridView *FocusedView() const;

    bool AutoLoadSaveLayout = true;
    TkoFormSaver *FormSaver() const { return m_layouts.FormSaver(); }
    // Restores the Default layout at once (also without AutoLoadSaveLayout), unless already restored since loading.
    void SetFormSaver(TkoFormSaver *aFormSaver);

    // The end of the form's loading: finds the owner's form saver when none is set, then restores the layout.
    void Loaded() override;
    void RestoreLayout();
    void StoreLayout();
    // The key of a view's layout; empty without a form saver or a form key.
    QString LayoutKey(const GridView *aView) const;

private:
    GridControl *m_control;
    QList<GridView *> m_views;
    TkoLayoutKeeper m_layouts;
};
