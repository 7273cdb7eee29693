/*
 * Builds a main window's side bar out of captioned groups. TkoSideBar stacks TkoSideBarGroup
 * frames in a vertical layout, and each group puts a gradient caption label over an inner layout
 * of link-like tool buttons or arbitrary widgets. Each item is a QAction owned by the group, and
 * its button only shows that action. Enabling, hiding or renaming the action therefore changes the
 * item.
 */
#include "koSideBar.h"

#include <QAction>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

TkoSideBarGroup::TkoSideBarGroup(const QString &aCaption, QWidget *aParent)
    : QFrame(aParent)
    , m_caption(new QLabel(aCaption, this))
    , m_body(new QVBoxLayout)
{
    setFrameShape(QFrame::StyledPanel);
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, QColor(0xf4, 0xf7, 0xfc));
    setPalette(palette);

    m_caption->setObjectName(QStringLiteral("lblGroupCaption"));
    m_caption->setAutoFillBackground(true);
    m_caption->setStyleSheet(QStringLiteral(
        "QLabel { background: qlineargradient(x1:0, y1:0, x2:1, y2:0, stop:0 #3a6ea5, stop:1 #6f9bd1);"
        " color: white; font-weight: bold; padding: 5px 6px; }"));

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 6);
    layout->setSpacing(2);
    layout->addWidget(m_caption);
    m_body->setContentsMargins(8, 4, 6, 0);
    m_body->setSpacing(1);
    layout->addLayout(m_body);
}

QAction *TkoSideBarGroup::AddItem(const QString &aName, const QString &aCaption)
{
    auto *action = new QAction(aCaption, this);
    action->setObjectName(aName);
    auto *button = new QToolButton(this);
    button->setObjectName(aName + QStringLiteral("Button"));
    button->setDefaultAction(action);
    button->setAutoRaise(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    button->setStyleSheet(QStringLiteral("QToolButton { color: #1c4f8c; padding: 2px 4px; }"
                                         "QToolButton:disabled { color: #9a9a9a; }"));
    // AlignLeft keeps each button as wide as its text instead of stretching it across the group.
    m_body->addWidget(button, 0, Qt::AlignLeft);
    m_items << action;
    return action;
}

void TkoSideBarGroup::AddWidget(QWidget *aWidget)
{
    m_body->addWidget(aWidget);
}

TkoSideBar::TkoSideBar(QWidget *aParent)
    : QFrame(aParent)
    , m_layout(new QVBoxLayout(this))
{
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, QColor(0xdc, 0xe6, 0xf4));
    setPalette(palette);
    m_layout->setContentsMargins(6, 6, 6, 6);
    m_layout->setSpacing(8);
    // The stretch is always the last item, and AddGroup inserts at count() - 1, just before it, so
    // groups stay packed at the top in the order they were added.
    m_layout->addStretch(1);
}

TkoSideBarGroup *TkoSideBar::AddGroup(const QString &aName, const QString &aCaption)
{
    auto *group = new TkoSideBarGroup(aCaption, this);
    group->setObjectName(aName);
    m_layout->insertWidget(m_layout->count() - 1, group);
    m_groups << group;
    return group;
}
