/*
 * Builds the navigator bar and keeps it in step with a grid view. The constructor creates one
 * auto-raised tool button per Button value and routes each click to Click with that value. SetView
 * ties the bar to the view's focus signal and its model's reset, insert and remove signals, each
 * of which runs UpdateButtons. Click does the move or dataset action and reports any
 * std::exception through the view's onError or a warning. The bookmark lives in the navigator
 * itself, and m_hasBookmark gates the go-to button.
 */
#include "koGridNavigator.h"

#include "koDataSet.h"
#include "koDataSrc.h"
#include "koGridView.h"

#include <QHBoxLayout>
#include <QToolButton>

#include <exception>

GridNavigator::GridNavigator(QWidget *parent) : QWidget(parent)
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(5, 2, 5, 2);
    layout->setSpacing(1);
    // The order of the glyphs must match the Button enum, since the text at index b labels button
    // b.
    static const char *const glyphs[ButtonCount] = {"|◄", "◄", "►", "►|", "↻", "☆", "★", "▽"};
    for (int b = 0; b < ButtonCount; ++b) {
        auto *button = new QToolButton(this);
        button->setText(QString::fromUtf8(glyphs[b]));
        button->setAutoRaise(true);
        layout->addWidget(button);
        m_buttons[b] = button;
        // b is captured by value, so each button passes its own enum value back to Click.
        connect(button, &QToolButton::clicked, this, [this, b] { Click(Button(b)); });
    }
    layout->addStretch(1);
    // With no view yet, every button starts disabled: any is false, first and last count as true,
    // and the Refresh, bookmark and Filter tests all need a view.
    UpdateButtons();
}

GridNavigator::~GridNavigator() = default;

void GridNavigator::SetView(GridView *view)
{
    // The previous view's connections are dropped first, so a former view can no longer update
    // this bar. Setting a null view leaves every button disabled.
    for (const auto &c : std::as_const(m_connections))
        disconnect(c);
    m_connections.clear();
    m_view = view;
    if (view) {
        m_connections << connect(view, &GridView::FocusedRecordChanged, this, &GridNavigator::UpdateButtons);
        m_connections << connect(view->model(), &QAbstractItemModel::modelReset, this, &GridNavigator::UpdateButtons);
        m_connections << connect(view->model(), &QAbstractItemModel::rowsInserted, this, &GridNavigator::UpdateButtons);
        m_connections << connect(view->model(), &QAbstractItemModel::rowsRemoved, this, &GridNavigator::UpdateButtons);
    }
    UpdateButtons();
}

void GridNavigator::SetButtonVisible(Button button, bool visible)
{
    m_buttons[button]->setVisible(visible);
}

void GridNavigator::SetHint(Button button, const QString &hint)
{
    m_buttons[button]->setToolTip(hint);
}

void GridNavigator::UpdateButtons()
{
    // When there is no view or no record is shown, first and last are taken as true, which
    // disables all four moves without asking the view.
    const bool any = m_view && m_view->RecordCountShown() > 0;
    const bool first = !any || m_view->IsFirst();
    const bool last = !any || m_view->IsLast();
    m_buttons[First]->setEnabled(!first);
    m_buttons[Prior]->setEnabled(!first);
    m_buttons[Next]->setEnabled(!last);
    m_buttons[Last]->setEnabled(!last);
    m_buttons[Refresh]->setEnabled(m_view && m_view->GetDataSet());
    m_buttons[SaveBookmark]->setEnabled(any);
    // Going to a bookmark needs records on show and a bookmark saved by an earlier SaveBookmark
    // click.
    m_buttons[GotoBookmark]->setEnabled(any && m_hasBookmark);
    m_buttons[Filter]->setEnabled(m_view != nullptr);
}

void GridNavigator::Click(Button button)
{
    if (!m_view)
        return;
    // ds may be null, which is why each dataset case checks it before use.
    DataSet *ds = m_view->GetDataSet();
    try {
        switch (button) {
        case First: m_view->First(); break;
        case Prior: m_view->Prior(); break;
        case Next: m_view->Next(); break;
        case Last: m_view->Last(); break;
        case Refresh:
            if (ds)
                ds->Refresh();
            break;
        case SaveBookmark:
            // A bookmark is taken only from a non-empty dataset. BookmarkValid is asked before
            // jumping, because the bookmarked record may have gone since.
            if (ds && !ds->IsEmpty()) {
                m_bookmark = ds->GetBookmark();
                m_hasBookmark = true;
            }
            break;
        case GotoBookmark:
            if (ds && m_hasBookmark && ds->BookmarkValid(m_bookmark))
                ds->GotoBookmark(m_bookmark);
            break;
        case Filter:
            if (onFilterClick)
                onFilterClick();
            else {
                // "Show the filter settings": the filter panel and the filter builder.
                m_view->SetFilterPanelVisible(true);
                m_view->ShowFilterDialog();
            }
            break;
        case ButtonCount: break;
        }
    } catch (const std::exception &e) {
        if (m_view->onError)
            m_view->onError(QString::fromUtf8(e.what()));
        else
            qWarning("GridNavigator: %s", e.what());
    }
    // The buttons are refreshed even after a failed action, since a move, refresh or saved
    // bookmark changes what is allowed.
    UpdateButtons();
}
