/*
 * Gives each tool button under any tool bar of the window Tab-only focus; a null window does
 * nothing.
 */
#include "koToolBarKeys.h"

#include <QToolBar>
#include <QToolButton>

void koLetTabReachToolBars(QWidget *aWindow)
{
    if (!aWindow)
        return;
    for (QToolBar *bar : aWindow->findChildren<QToolBar *>())
        for (QToolButton *button : bar->findChildren<QToolButton *>())
            button->setFocusPolicy(Qt::TabFocus);
}
