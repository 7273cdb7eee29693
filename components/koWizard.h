#pragma once

#include "koCompExport.h"

#include <QString>
#include <QWidget>

#include <functional>
#include <vector>

class QLabel;
class QListWidget;
class QPushButton;
class QStackedWidget;

// The buttons a wizard page shows. A page names the ones it offers; the others are hidden.
enum class TkoWizardButton : unsigned
{
    None = 0,
    Back = 1,
    Next = 2,
    Finish = 4,
    Cancel = 8,
};

using TkoWizardButtons = unsigned;

inline constexpr TkoWizardButtons operator|(TkoWizardButton aLeft, TkoWizardButton aRight)
{
    return static_cast<unsigned>(aLeft) | static_cast<unsigned>(aRight);
}

inline constexpr TkoWizardButtons operator|(TkoWizardButtons aLeft, TkoWizardButton aRight)
{
    return aLeft | static_cast<unsigned>(aRight);
}

// A wizard: a header, a route map of the page titles on the left (it shows where the user is and cannot be
// clicked), the pages, and the buttons "< &Zpět", "&Další >", "&Dokončit" and "Storno" along the bottom.
// Escape and the window's close button act as Storno on pages that offer it and do nothing on others.
//
// Each page says which buttons it shows and may be disabled (the route skips it). The owner steers the route
// through hooks: EnterPage runs after a page became current, NextPage before leaving a page forward (it may refuse,
// or name another page to go to), BackPage likewise backwards. Finish and Cancel end the wizard: a wizard shown as
// a dialog is accepted or rejected, otherwise the Finished and Cancelled signals tell. Busy switches every button
// but Cancel off while work runs on the page; the work processes events and reads CancelRequested.
class KOCOMP_EXPORT TkoWizard : public QWidget
{
    Q_OBJECT

public:
    // Returns the page to go to: the proposed one, another index, or -1 to stay.
    using PageHook = std::function<int(int aFrom, int aProposed)>;
    using EnterHook = std::function<void(int aPage)>;
    // Returns False to keep the wizard open.
    using CloseHook = std::function<bool()>;

    explicit TkoWizard(QWidget *aParent = nullptr);
    ~TkoWizard() override;

    // Adds a page; the wizard owns it. aTitle is the route map's entry, aHeader the bold line above the page.
    int AddPage(QWidget *aPage, const QString &aTitle, const QString &aHeader, TkoWizardButtons aButtons);
    int PageCount() const;
    QWidget *Page(int aIndex) const;
    int IndexOf(const QWidget *aPage) const;

    void SetPageEnabled(int aIndex, bool aEnabled);
    bool PageEnabled(int aIndex) const;
    void SetPageButtons(int aIndex, TkoWizardButtons aButtons);
    void SetPageHeader(int aIndex, const QString &aHeader);

    int ActivePage() const;
    // Makes a page current without running NextPage/BackPage, then runs EnterPage.
    void SetActivePage(int aIndex);
    // The buttons' actions, callable by the owner (an unattended run, a page that goes on by itself).
    void GoNext();
    void GoBack();
    void DoFinish();
    void DoCancel();

    void SetEnterHook(EnterHook aHook) { m_enterHook = std::move(aHook); }
    void SetNextHook(PageHook aHook) { m_nextHook = std::move(aHook); }
    void SetBackHook(PageHook aHook) { m_backHook = std::move(aHook); }
    void SetFinishHook(CloseHook aHook) { m_finishHook = std::move(aHook); }
    void SetCancelHook(CloseHook aHook) { m_cancelHook = std::move(aHook); }

    // While busy only Cancel is enabled; Cancel then sets CancelRequested instead of closing.
    void SetBusy(bool aBusy);
    bool Busy() const { return m_busy; }
    bool CancelRequested() const { return m_cancelRequested; }
    void ResetCancel() { m_cancelRequested = false; }

    // Switches one button of the current page on or off (e.g. Next until a file is chosen).
    void SetButtonEnabled(TkoWizardButton aButton, bool aEnabled);
    QPushButton *Button(TkoWizardButton aButton) const;
    QListWidget *RouteMap() const { return m_routeMap; }

signals:
    void ActivePageChanged(int aPage);
    void Finished();
    void Cancelled();

protected:
    // Escape and closing the window go through Cancel (and its hook), so they cannot skip the owner's question.
    bool eventFilter(QObject *aWatched, QEvent *aEvent) override;
    void showEvent(QShowEvent *aEvent) override;

private:
    struct PageInfo
    {
        QWidget *page = nullptr;
        QString title;
        QString header;
        TkoWizardButtons buttons = 0;
        bool enabled = true;
    };

    int NextEnabled(int aFrom, int aStep) const;
    void ShowPage(int aIndex);
    void UpdateButtons();
    void UpdateRouteMap();
    void CloseWith(bool aAccepted);

    std::vector<PageInfo> m_pages;
    int m_active = -1;
    bool m_busy = false;
    bool m_cancelRequested = false;
    bool m_closing = false;
    EnterHook m_enterHook;
    PageHook m_nextHook;
    PageHook m_backHook;
    CloseHook m_finishHook;
    CloseHook m_cancelHook;
    QLabel *m_header = nullptr;
    QListWidget *m_routeMap = nullptr;
    QStackedWidget *m_stack = nullptr;
    QPushButton *m_back = nullptr;
    QPushButton *m_next = nullptr;
    QPushButton *m_finish = nullptr;
    QPushButton *m_cancel = nullptr;
};
