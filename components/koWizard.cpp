/*
 * Builds a page wizard: a bold header, a route map of page titles that cannot be clicked, a
 * stacked widget holding the pages, and Back, Next, Finish and Cancel buttons. m_pages holds one
 * record per page (widget, title, header, button mask, enabled flag), and because AddPage appends
 * to m_pages, the stack and the route map together, one index names the same page in all three.
 * Navigation runs GoNext/GoBack → NextEnabled → the owner's hook → SetActivePage → ShowPage, which
 * refreshes the header, buttons and route map. Finish and Cancel pass their hooks into CloseWith.
 * m_busy blocks navigation and finishing and turns Cancel into a request flag, while m_closing
 * stops re-entry during closing.
 */
#include "koWizard.h"

#include <QDialog>
#include <QFont>
#include <QFrame>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace
{
// A route map entry: the page's title, greyed when the route skips the page, bold when it is current.
void paintRouteItem(QListWidgetItem *aItem, bool aCurrent, bool aEnabled)
{
    QFont font = aItem->font();
    font.setBold(aCurrent);
    aItem->setFont(font);
    aItem->setForeground(aEnabled ? QBrush(Qt::black) : QBrush(Qt::gray));
}
} // namespace

TkoWizard::TkoWizard(QWidget *aParent)
    : QWidget(aParent)
{
    m_header = new QLabel(this);
    QFont headerFont = m_header->font();
    headerFont.setBold(true);
    // Enlarges the inherited size by a fifth, e.g. a 9 pt font becomes 10.8 pt.
    headerFont.setPointSizeF(headerFont.pointSizeF() * 1.2);
    m_header->setFont(headerFont);
    m_header->setWordWrap(true);

    m_routeMap = new QListWidget(this);
    // The route shows where the user is; moving along it goes through the buttons only.
    m_routeMap->setSelectionMode(QAbstractItemView::NoSelection);
    m_routeMap->setFocusPolicy(Qt::NoFocus);
    m_routeMap->setAttribute(Qt::WA_TransparentForMouseEvents);
    // A fixed width keeps long titles from widening the map; word wrap puts them on more lines
    // instead.
    m_routeMap->setFixedWidth(170);
    m_routeMap->setWordWrap(true);

    m_stack = new QStackedWidget(this);

    m_back = new QPushButton(QStringLiteral("< &Zpět"), this);
    m_next = new QPushButton(QStringLiteral("&Další >"), this);
    m_finish = new QPushButton(QStringLiteral("&Dokončit"), this);
    m_cancel = new QPushButton(QStringLiteral("Storno"), this);
    connect(m_back, &QPushButton::clicked, this, &TkoWizard::GoBack);
    connect(m_next, &QPushButton::clicked, this, &TkoWizard::GoNext);
    connect(m_finish, &QPushButton::clicked, this, &TkoWizard::DoFinish);
    connect(m_cancel, &QPushButton::clicked, this, &TkoWizard::DoCancel);

    auto *line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);

    // The leading stretch pushes the buttons to the right edge, and the 12-pixel gap sets Cancel
    // apart from the route buttons.
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_back);
    buttons->addWidget(m_next);
    buttons->addWidget(m_finish);
    buttons->addSpacing(12);
    buttons->addWidget(m_cancel);

    auto *right = new QVBoxLayout;
    right->addWidget(m_header);
    right->addWidget(m_stack, 1);

    auto *body = new QHBoxLayout;
    body->addWidget(m_routeMap);
    body->addLayout(right, 1);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(body, 1);
    layout->addWidget(line);
    layout->addLayout(buttons);
}

TkoWizard::~TkoWizard() = default;

// The first page added becomes current through ShowPage, which does not run the enter hook; later
// pages only repaint the route map. Returns the new index, e.g. 0 for the first page and 2 for the
// third.
int TkoWizard::AddPage(QWidget *aPage, const QString &aTitle, const QString &aHeader, TkoWizardButtons aButtons)
{
    m_stack->addWidget(aPage);
    m_pages.push_back({aPage, aTitle, aHeader, aButtons, true});
    m_routeMap->addItem(aTitle);
    const int index = static_cast<int>(m_pages.size()) - 1;
    if (m_active < 0)
        ShowPage(index);
    else
        UpdateRouteMap();
    return index;
}

int TkoWizard::PageCount() const
{
    return static_cast<int>(m_pages.size());
}

QWidget *TkoWizard::Page(int aIndex) const
{
    if (aIndex < 0 || aIndex >= PageCount())
        return nullptr;
    return m_pages[static_cast<size_t>(aIndex)].page;
}

// Linear search over m_pages; a widget that was never added gives -1.
int TkoWizard::IndexOf(const QWidget *aPage) const
{
    for (int i = 0; i < PageCount(); ++i)
        if (m_pages[static_cast<size_t>(i)].page == aPage)
            return i;
    return -1;
}

// Does not move the current page even when it is the one disabled; only the route colours and
// later NextEnabled walks change.
void TkoWizard::SetPageEnabled(int aIndex, bool aEnabled)
{
    if (aIndex < 0 || aIndex >= PageCount())
        return;
    m_pages[static_cast<size_t>(aIndex)].enabled = aEnabled;
    UpdateRouteMap();
}

bool TkoWizard::PageEnabled(int aIndex) const
{
    return aIndex >= 0 && aIndex < PageCount() && m_pages[static_cast<size_t>(aIndex)].enabled;
}

// A new mask shows at once only on the current page; other pages apply it when ShowPage next makes
// them current.
void TkoWizard::SetPageButtons(int aIndex, TkoWizardButtons aButtons)
{
    if (aIndex < 0 || aIndex >= PageCount())
        return;
    m_pages[static_cast<size_t>(aIndex)].buttons = aButtons;
    if (aIndex == m_active)
        UpdateButtons();
}

void TkoWizard::SetPageHeader(int aIndex, const QString &aHeader)
{
    if (aIndex < 0 || aIndex >= PageCount())
        return;
    m_pages[static_cast<size_t>(aIndex)].header = aHeader;
    if (aIndex == m_active)
        m_header->setText(aHeader);
}

int TkoWizard::ActivePage() const
{
    return m_active;
}

// Out-of-range indexes are ignored and the hook does not run. Choosing the page that is already
// current still runs ShowPage and the hook again, so ActivePageChanged fires once more.
void TkoWizard::SetActivePage(int aIndex)
{
    if (aIndex < 0 || aIndex >= PageCount())
        return;
    ShowPage(aIndex);
    if (m_enterHook)
        m_enterHook(aIndex);
}

// Steps from aFrom by aStep (+1 or -1) and returns the first enabled index, or -1 once past either
// end. With four pages where page 2 is disabled, 1 forward gives 3, and 3 forward gives -1.
int TkoWizard::NextEnabled(int aFrom, int aStep) const
{
    for (int i = aFrom + aStep; i >= 0 && i < PageCount(); i += aStep)
        if (m_pages[static_cast<size_t>(i)].enabled)
            return i;
    return -1;
}

void TkoWizard::GoNext()
{
    if (m_busy || m_active < 0)
        return;
    int target = NextEnabled(m_active, 1);
    // The hook receives the proposal even when it is -1 and may return any index. -1 or the
    // current index means stay, and an index past the end is dropped by SetActivePage.
    if (m_nextHook)
        target = m_nextHook(m_active, target);
    if (target < 0 || target == m_active)
        return;
    SetActivePage(target);
}

void TkoWizard::GoBack()
{
    if (m_busy || m_active < 0)
        return;
    int target = NextEnabled(m_active, -1);
    if (m_backHook)
        target = m_backHook(m_active, target);
    if (target < 0 || target == m_active)
        return;
    SetActivePage(target);
}

void TkoWizard::DoFinish()
{
    // m_closing stops a second Finish, for instance from a hook or signal receiver, while the
    // dialog is being accepted.
    if (m_busy || m_closing)
        return;
    if (m_finishHook && !m_finishHook())
        return;
    CloseWith(true);
}

void TkoWizard::DoCancel()
{
    if (m_busy) {
        // Work on the page reads the flag at its next step and ends itself.
        m_cancelRequested = true;
        return;
    }
    // Outside busy work, Cancel closes only if no close is already under way and the cancel hook
    // agrees.
    if (m_closing)
        return;
    if (m_cancelHook && !m_cancelHook())
        return;
    CloseWith(false);
}

// Signals are emitted before the dialog is accepted or rejected, so receivers still see the wizard
// open. m_closing stays set through both, so DoFinish and DoCancel do nothing meanwhile and
// eventFilter hands events straight on.
void TkoWizard::CloseWith(bool aAccepted)
{
    m_closing = true;
    if (aAccepted)
        emit Finished();
    else
        emit Cancelled();
    // When the top window is not a QDialog, nothing is closed here and only the signals tell the
    // owner.
    if (auto *dialog = qobject_cast<QDialog *>(window())) {
        if (aAccepted)
            dialog->accept();
        else
            dialog->reject();
    }
    m_closing = false;
}

void TkoWizard::showEvent(QShowEvent *aEvent)
{
    QWidget::showEvent(aEvent);
    // The filter goes on the top-level window only when the wizard is embedded in one. Removing it
    // first keeps a single installation however often the wizard is shown.
    if (window() != this) {
        window()->removeEventFilter(this);
        window()->installEventFilter(this);
    }
}

bool TkoWizard::eventFilter(QObject *aWatched, QEvent *aEvent)
{
    if (aWatched != window() || m_closing)
        return QWidget::eventFilter(aWatched, aEvent);
    // Whether Cancel is offered is read from the button's visibility, that is, from the current
    // page's mask. Escape is swallowed even when Cancel is not offered.
    const bool cancelOffered = m_cancel->isVisible();
    if (aEvent->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(aEvent)->key() == Qt::Key_Escape) {
        if (cancelOffered)
            DoCancel();
        return true;
    }
    // The close is accepted only when the window is no longer visible. A refused cancel hook, a
    // busy wizard or a page without Cancel therefore leave the window open.
    if (aEvent->type() == QEvent::Close) {
        if (cancelOffered)
            DoCancel();
        // Storno may have closed the window already; the close then counts as done for the caller.
        aEvent->setAccepted(!window()->isVisible());
        return true;
    }
    return QWidget::eventFilter(aWatched, aEvent);
}

void TkoWizard::SetBusy(bool aBusy)
{
    // Entering busy clears an earlier request. Leaving busy keeps it, so the work can still read
    // CancelRequested after it ends.
    m_busy = aBusy;
    if (aBusy)
        m_cancelRequested = false;
    UpdateButtons();
}

// Busy always wins over aEnabled. The setting lasts only until the next UpdateButtons, from a page
// change or SetBusy, which enables by the busy flag alone.
void TkoWizard::SetButtonEnabled(TkoWizardButton aButton, bool aEnabled)
{
    if (QPushButton *button = Button(aButton))
        button->setEnabled(aEnabled && !m_busy);
}

QPushButton *TkoWizard::Button(TkoWizardButton aButton) const
{
    switch (aButton) {
    case TkoWizardButton::Back:
        return m_back;
    case TkoWizardButton::Next:
        return m_next;
    case TkoWizardButton::Finish:
        return m_finish;
    case TkoWizardButton::Cancel:
        return m_cancel;
    case TkoWizardButton::None:
        break;
    }
    return nullptr;
}

// Expects a valid index, because every caller checks the range first. ActivePageChanged is emitted
// last, after the header, buttons and map already show the new page.
void TkoWizard::ShowPage(int aIndex)
{
    m_active = aIndex;
    const PageInfo &info = m_pages[static_cast<size_t>(aIndex)];
    m_stack->setCurrentWidget(info.page);
    m_header->setText(info.header);
    UpdateButtons();
    UpdateRouteMap();
    emit ActivePageChanged(aIndex);
}

void TkoWizard::UpdateButtons()
{
    // With no current page the mask is 0, so every button is hidden.
    const TkoWizardButtons shown = m_active >= 0 ? m_pages[static_cast<size_t>(m_active)].buttons : 0;
    const auto has = [shown](TkoWizardButton aButton) { return (shown & static_cast<unsigned>(aButton)) != 0; };
    m_back->setVisible(has(TkoWizardButton::Back));
    m_next->setVisible(has(TkoWizardButton::Next));
    m_finish->setVisible(has(TkoWizardButton::Finish));
    m_cancel->setVisible(has(TkoWizardButton::Cancel));
    m_back->setEnabled(!m_busy);
    m_next->setEnabled(!m_busy);
    m_finish->setEnabled(!m_busy);
    // Cancel stays enabled while busy, because it is the only way to ask running work to stop.
    m_cancel->setEnabled(true);
    // Enter goes on: the forward button of the page is the default one.
    QPushButton *forward = has(TkoWizardButton::Next) ? m_next : (has(TkoWizardButton::Finish) ? m_finish : nullptr);
    for (QPushButton *button : {m_back, m_next, m_finish, m_cancel}) {
        // Auto-default is off on every button so that focus landing on Back or Cancel does not
        // make Enter press it.
        button->setAutoDefault(false);
        button->setDefault(button == forward);
    }
}

void TkoWizard::UpdateRouteMap()
{
    // Bounding by both counts keeps the loop inside m_pages and the list even if the owner changes
    // the items of RouteMap().
    for (int i = 0; i < m_routeMap->count() && i < PageCount(); ++i)
        paintRouteItem(m_routeMap->item(i), i == m_active, m_pages[static_cast<size_t>(i)].enabled);
}
