#pragma once

#include "koGridExport.h"
#include "koGridView.h"

#include <QPointer>
#include <QWidget>

#include <functional>

class GridView;
class QToolButton;

// The navigator bar of a grid view: first, prior, next, last, refresh, save and go to a bookmark, and the filter.
// The moves go through the view (its order, groups open); the buttons are enabled as the focused row allows.
class KOGRID_EXPORT GridNavigator : public QWidget
{
    Q_OBJECT

public:
    enum Button { First, Prior, Next, Last, Refresh, SaveBookmark, GotoBookmark, Filter, ButtonCount };

    explicit GridNavigator(QWidget *parent = nullptr);
    ~GridNavigator() override;

    GridView *View() const { return m_view; }
    void SetView(GridView *view);
    QToolButton *ButtonOf(Button button) const { return m_buttons[button]; }
    void SetButtonVisible(Button button, bool visible);
    void SetHint(Button button, const QString &hint);
    void Click(Button button);
    // The filter button; without a handler it shows the view's filter panel and opens the filter builder.
    std::function<void()> onFilterClick;
    void UpdateButtons();

private:
    QPointer<GridView> m_view;
    QToolButton *m_buttons[ButtonCount] = {};
    QList<QMetaObject::Connection> m_connections;
    qint64 m_bookmark = 0;
    bool m_hasBookmark = false;
};
