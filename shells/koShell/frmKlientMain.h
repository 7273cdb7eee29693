#pragma once

#include "koShellExport.h"

#include <QMainWindow>
#include <QPointer>

struct GridHitInfo;
class GridView;
class QAction;
class QLabel;
class QMouseEvent;
class TdmModuleData;
class TkoFormHeader;
class TkoFormSaver;
class TkoGrid;
class TkoModuleManager;
class TkoSideBar;
class TkoSideBarGroup;

// koKlient's main window: the catalogue of the functions the logged-in user may run, by category, with each
// caption drawn as a link that runs its function; a side bar with the user's own commands, the administrator's
// commands and the installed version.
class KOSHELL_EXPORT TfrmKlientMain : public QMainWindow
{
    Q_OBJECT

public:
    explicit TfrmKlientMain(TkoModuleManager *aModuleManager, QWidget *aParent = nullptr);
    ~TfrmKlientMain() override;

    // The data module behind the catalogue; dmModuleData when none is set.
    void SetModuleData(TdmModuleData *aModuleData) { m_moduleData = aModuleData; }
    TdmModuleData *ModuleData() const;

    // The first activation fills the catalogue; later ones do nothing.
    void FormActivate();
    void FormShow();
    // Runs the function of the current catalogue row.
    void RunCurrentFunction();
    // Busy: hourglass and every command and the grid disabled. Ready: as after the first activation.
    void SetBusyState();
    void SetReadyState();

    TkoGrid *grdFunctions() const { return m_grdFunctions; }
    GridView *tblViewFunctionsCategory() const;
    GridView *tblViewFunctionsNames() const;
    TkoSideBar *dxNavBar() const { return m_navBar; }
    TkoSideBarGroup *grpForAdministrator() const { return m_grpForAdministrator; }
    QAction *nbiChangePassword() const { return m_nbiChangePassword; }
    QAction *nbiLogout() const { return m_nbiLogout; }
    QAction *nbiPristupovaPrava() const { return m_nbiPristupovaPrava; }
    QAction *nbiZalohovaniDat() const { return m_nbiZalohovaniDat; }
    QAction *nbiSetupProxy() const { return m_nbiSetupProxy; }
    QAction *mnuChangePassword() const { return m_mnuChangePassword; }
    QAction *mnuLogout() const { return m_mnuLogout; }
    QLabel *lblAktualniVerze() const { return m_lblAktualniVerze; }
    // Says that the user has no function yet, in place of an empty catalogue.
    QLabel *lblNoFunctions() const { return m_lblNoFunctions; }
    bool LinkHover() const { return m_linkHover; }
    // The hovered caption cell: the dataset row of the function view, -1 when none.
    int HoveredRow() const { return m_hoveredRow; }

protected:
    bool event(QEvent *aEvent) override;
    bool eventFilter(QObject *aWatched, QEvent *aEvent) override;
    void showEvent(QShowEvent *aEvent) override;
    void closeEvent(QCloseEvent *aEvent) override;

private:
    void CreateGrid();
    void CreateNavBar();
    void CreateMenu();
    void UpdateChangePasswordEnabled();
    void tblViewFunctionsNamesCellClick(int aRow, int aColumn);
    void tblViewFunctionsNamesKeyDown(QKeyEvent *aEvent, bool &aHandled);
    void tblViewFunctionsNamesMouseMove(const GridHitInfo &aHit);
    void nbiChangePasswordClick();
    void nbiLogoutClick();
    void nbiPristupovaPravaClick();
    void nbiZalohovaniDatClick();
    void nbiSetupProxyClick();
    void SetHoveredRow(int aRow);

    QPointer<TkoModuleManager> m_moduleManager;
    QPointer<TdmModuleData> m_moduleData;
    TkoFormSaver *m_formSaver = nullptr;
    TkoFormHeader *m_header = nullptr;
    TkoGrid *m_grdFunctions = nullptr;
    GridView *m_functionsView = nullptr;
    TkoSideBar *m_navBar = nullptr;
    TkoSideBarGroup *m_grpForAdministrator = nullptr;
    QAction *m_nbiChangePassword = nullptr;
    QAction *m_nbiLogout = nullptr;
    QAction *m_nbiPristupovaPrava = nullptr;
    QAction *m_nbiZalohovaniDat = nullptr;
    QAction *m_nbiSetupProxy = nullptr;
    QAction *m_mnuChangePassword = nullptr;
    QAction *m_mnuLogout = nullptr;
    QLabel *m_lblAktualniVerze = nullptr;
    QLabel *m_lblNoFunctions = nullptr;
    bool m_firstActivation = true;
    bool m_linkHover = false;
    bool m_running = false;
    int m_hoveredRow = -1;
    int m_captionColumn = 1;
};
