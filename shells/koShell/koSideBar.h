#pragma once

#include "koShellExport.h"

#include <QFrame>
#include <QList>

class QAction;
class QLabel;
class QVBoxLayout;

// One group of the side bar: a caption band and its items (link-like buttons bound to actions) or widgets.
class KOSHELL_EXPORT TkoSideBarGroup : public QFrame
{
    Q_OBJECT

public:
    TkoSideBarGroup(const QString &aCaption, QWidget *aParent = nullptr);

    // An item that runs the action; the action's text, enabled state and visibility are the item's.
    QAction *AddItem(const QString &aName, const QString &aCaption);
    void AddWidget(QWidget *aWidget);
    QList<QAction *> Items() const { return m_items; }
    QLabel *CaptionLabel() const { return m_caption; }

private:
    QLabel *m_caption;
    QVBoxLayout *m_body;
    QList<QAction *> m_items;
};

// The side bar of a main window: groups stacked from the top.
class KOSHELL_EXPORT TkoSideBar : public QFrame
{
    Q_OBJECT

public:
    explicit TkoSideBar(QWidget *aParent = nullptr);

    TkoSideBarGroup *AddGroup(const QString &aName, const QString &aCaption);
    QList<TkoSideBarGroup *> Groups() const { return m_groups; }

private:
    QVBoxLayout *m_layout;
    QList<TkoSideBarGroup *> m_groups;
};
