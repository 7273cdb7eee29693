#pragma once

#include "koShellExport.h"

#include <QMainWindow>
#include <QPointer>
#include <QStringList>

#include <functional>

class GridCardView;
class GridNavigator;
class GridView;
class QAction;
class QLabel;
class QTimer;
class QToolBar;
class TdmModuleData;
class TkoFormDataController;
class TkoFormHeader;
class TkoFormSaver;
class TkoGrid;
class TkoModuleManager;

// koAdmin's main window: the loaded modules with their details, and the administrator's commands (add and
// remove modules; backup, maintenance, rights and update). Started with a command script, it runs the script's
// commands without a person one second after it is first shown, and then ends the program with exit code 0
// when every command succeeded, 1 otherwise.
//
// A command that runs holds the window busy (a counter, since commands nest): everything is disabled and the
// window refuses to close.
class KOSHELL_EXPORT TfrmAdminMain : public QMainWindow
{
    Q_OBJECT

public:
    explicit TfrmAdminMain(TkoModuleManager *aModuleManager, QWidget *aParent = nullptr);
    ~TfrmAdminMain() override;

    // The data module behind the list; dmModuleData when none is set.
    void SetModuleData(TdmModuleData *aModuleData) { m_moduleData = aModuleData; }
    TdmModuleData *ModuleData() const;
    // Script mode: the script runs once, when the event loop is free after the first activation.
    void SetScript(const QString &aScriptFileName);
    bool ScriptMode() const { return m_scriptMode; }
    QString ScriptFileName() const { return m_scriptFileName; }

    void FormActivate();
    // The commands; each refreshes the list and shows a failure as a message.
    void AddModule();                              // asks for the package with TfrmAddModule
    bool InstallModule(const QString &aFileName); // the add command once the package is chosen
    void RemoveModule();                           // the module of the current row (and all after it)
    void ShowHelp();
    void ShowAbout();
    // "Automatická aktualizace": the auto-update wizard where the program folder may be changed; once it has
    // prepared the installation, the window closes and the updater program is started.
    void AutoUpdate();
    // Starts the updater program (detached, no parameters); false when it could not be started.
    std::function<bool(const QString &aProgram)> OnStartUpdater;
    // Asks for a folder and backs the data up into it (koBackupData).
    void BackupCommand();
    // The data maintenance wizard (TfrmDataRepair), unattended for the command script; True when every task
    // ran and no table failed.
    bool RepairData(bool aUnattended);
    // The rights editor (TfrmSetGroupAndUserRights).
    void ShowRights();

    // The command script: the lines of the file, with "INSTALL <package>" lines appended for every loaded
    // module when the first line asks for it. Empty (and a message logged) when the file cannot be read.
    QStringList ScriptLines(bool *aOk = nullptr) const;
    // Runs one line; false when its command failed (the reason is logged).
    bool RunScriptCommand(const QString &aLine, int aLineNumber = 0);
    // Runs the whole script; the exit code: 0 when every command succeeded, 1 otherwise.
    int RunScript();
    // The timer's step: runs the script once and ends the application with the exit code.
    void tmrUpdateTimer();
    int ScriptExitCode() const { return m_scriptExitCode; }
    // Ends the application with the script's exit code (QCoreApplication::exit).
    std::function<void(int aExitCode)> OnScriptFinished;

    // Busy and ready; counted, so a command inside another keeps the window busy until the outer one ends.
    void BeginBusy();
    void EndBusy();
    bool IsBusy() const { return m_busyCount > 0; }
    // The grid is shown exactly while the module list is not empty.
    void UpdateGridVisibility();

    TkoGrid *grdSznModulu() const { return m_grdSznModulu; }
    GridView *viewSznModulu() const;
    GridCardView *cardModuleInfo() const { return m_cardInfo; }
    GridCardView *cardModuleAuthor() const { return m_cardAuthor; }
    TkoFormDataController *koFormDataController() const { return m_controller; }
    QTimer *tmrUpdate() const { return m_tmrUpdate; }
    QToolBar *tbModules() const { return m_toolBar; }
    QAction *actAdd() const { return m_actAdd; }
    QAction *actRemove() const { return m_actRemove; }
    QAction *actEnd() const { return m_actEnd; }
    QAction *actBackup() const { return m_actBackup; }
    QAction *actRepair() const { return m_actRepair; }
    QAction *actRights() const { return m_actRights; }
    QAction *actAutoUpdate() const { return m_actAutoUpdate; }
    QAction *actHelp() const { return m_actHelp; }
    QAction *actAbout() const { return m_actAbout; }
    // The key of the menu and tool bar layout in the settings store.
    static QString MenuLayoutKey();

protected:
    bool event(QEvent *aEvent) override;
    void showEvent(QShowEvent *aEvent) override;
    void closeEvent(QCloseEvent *aEvent) override;

private:
    // Rebuilds the lists and shows every group open.
    void RefreshList();
    void CreateActions();
    void CreateMenus();
    void CreateGrid();
    QAction *NewAction(const char *aName, const char *aCaption, const QKeySequence &aShortcut);
    QList<QAction *> BusyActions() const;
    void ApplyBusyState(bool aBusy);
    void RestoreMenuLayout();
    void SaveMenuLayout();
    void ShowError(const QString &aText);
    void ScriptLog(const QString &aText) const;
    // The package file (without folder) of the module of the current list row; empty when there is none.
    QString CurrentModuleFileName() const;
    // The modules that removing that package takes away (it and every one installed after it), as named to the
    // person asked.
    QStringList ModulesRemovedWith(const QString &aFileName) const;
    // Asks whether those modules are to be removed.
    bool ConfirmRemoval(const QString &aFileName);
    bool UninstallAll(int aLineNumber);
    bool ScriptInstall(const QString &aLine, int aLineNumber);
    // Unloads every package, removes the package's record (and those after it) and loads the rest again.
    void UninstallPackage(const QString &aFileName);

    QPointer<TkoModuleManager> m_moduleManager;
    QPointer<TdmModuleData> m_moduleData;
    TkoFormSaver *m_formSaver = nullptr;
    TkoFormHeader *m_header = nullptr;
    TkoGrid *m_grdSznModulu = nullptr;
    GridNavigator *m_navigator = nullptr;
    GridCardView *m_cardInfo = nullptr;
    GridCardView *m_cardAuthor = nullptr;
    TkoFormDataController *m_controller = nullptr;
    QLabel *m_lblEmpty = nullptr;
    QToolBar *m_toolBar = nullptr;
    QTimer *m_tmrUpdate = nullptr;
    QAction *m_actAdd = nullptr;
    QAction *m_actRemove = nullptr;
    QAction *m_actEnd = nullptr;
    QAction *m_actBackup = nullptr;
    QAction *m_actRepair = nullptr;
    QAction *m_actRights = nullptr;
    QAction *m_actAutoUpdate = nullptr;
    QAction *m_actHelp = nullptr;
    QAction *m_actAbout = nullptr;
    int m_busyCount = 0;
    bool m_scriptMode = false;
    bool m_scriptStarted = false;
    bool m_scriptDone = false;
    int m_scriptExitCode = 0;
    QString m_scriptFileName;
};
