#pragma once

#include "koCompExport.h"
#include "koFormSaver.h"
#include "koLayoutKeeper.h"
#include "koLoadable.h"

#include <koTreeListView.h>

#include <QPointer>
#include <QTreeWidget>

// The data-bound tree list whose column layout is kept per user under "<form key><tree list>\Default\", read and
// written as the grid's (TkoGrid), and which prints itself through the print preview.
class KOCOMP_EXPORT TkoDBTreeList : public TreeListView, public TkoLoadable
{
    Q_OBJECT
    Q_INTERFACES(TkoLoadable)

public:
    explicit TkoDBTreeList(QWidget *aParent = nullptr);
    ~TkoDBTreeList() override;

    bool AutoLoadSaveLayout = true;
    TkoFormSaver *FormSaver() const { return m_layouts.FormSaver(); }
    void SetFormSaver(TkoFormSaver *aFormSaver);
    void Loaded() override;
    void RestoreLayoutFromStore();
    void StoreLayout();
    QString LayoutKey() const;

    void Print();

private:
    TkoLayoutKeeper m_layouts;
};

// The unbound tree list (nodes made by code), printing itself through the print preview.
class KOCOMP_EXPORT TkoTreeList : public QTreeWidget
{
    Q_OBJECT

public:
    explicit TkoTreeList(QWidget *aParent = nullptr);
    void Print();
};
