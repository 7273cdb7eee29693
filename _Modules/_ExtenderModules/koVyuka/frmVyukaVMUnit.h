#pragma once

#include "frmVyukaVMData.h"
#include "koVyukaIntfUnit.h"

#include <QDialog>
#include <QHash>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>

class QAction;
class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QMenuBar;
class QPushButton;
class QScrollArea;
class QSpinBox;
class QSplitter;
class QStackedWidget;
class QTabWidget;
class QTextEdit;
class QTimer;
class QToolBar;
class QTreeWidget;
class QTreeWidgetItem;
class TkoFormHeader;
class ReportPreview;
class TkoRichMemo;
class TrepVyukaPreviewOtazky;

// The window in which a teacher assembles teaching materials: a tree of folders, the materials of the focused
// folder and, for the focused material, its chapters (texts, written tests, tests) with their settings, and the
// question selection rules of written-test and test chapters.
//
// A material is browsed, edited ("Změnit") or new ("Nový"). While it is edited the form works on a copy of the
// material with its chapters and rules in memory (m_edit); nothing is written until "Uložit změny", which writes
// the whole copy in one short transaction. "Storno" drops the copy: the database was never touched, so no
// write transaction waits for the teacher. Printed variations of a material are deleted only when the teacher
// saves changed chapters or rules and agrees to it.
class KOVYUKA_INTF TfrmVyukaVM : public QDialog
{
    Q_OBJECT

public:
    Q_INVOKABLE explicit TfrmVyukaVM(QWidget *aParent = nullptr);
    ~TfrmVyukaVM() override;

    enum State { stBrowse, stEdit, stInsert };
    static constexpr int KindCount = 5;

    // The unit picker of rules and text chapters; replaceable by tests and unattended runs. aMode 0 text,
    // 1 open questions, 2 test questions; returns the chosen unit, -1 when cancelled.
    static std::function<int32_t(QWidget *aParent, int aMode, int32_t aCurrent)> SelectTemCelek;

    State EditState() const { return m_state; }
    bool IsEditing() const { return m_state != stBrowse; }
    // The material shown: the edited copy while editing, else the focused material as stored.
    const TkoVMMaterial &Material() const { return IsEditing() ? m_edit : m_current; }
    int32_t FolderID() const;
    int CurrentChapterIndex() const;
    int CurrentRuleIndex() const;

    // Folders.
    void CreateNewVMFolder(bool aAsSibling);
    void mnuVMFoldersEditClick();
    void mnuVMFoldersDelClick();
    // Moves a material to a folder (the drop of a material on a folder node); false when refused.
    bool MoveMaterialToFolder(int32_t aListID, int32_t aFolderID);

    // Materials.
    void btnVMListNewClick(int aTyp);
    void btnVMListEditClick();
    void btnVMListPostClick();
    void btnVMListStornoClick();
    void btnVMListDelClick();

    // Chapters.
    void btnVMItemsNewClick(int aTyp);
    void btnVMItemsDelClick();
    void btnVMItemsUpClick();
    void btnVMItemsDownClick();

    // Rules of the current written-test or test chapter.
    void btnVMItemRuleNewClick();
    void btnVMItemRuleDelClick();
    void btnVMItemRuleUpClick();
    void btnVMItemRuleDownClick();
    // Moves the state of a question of the current rule one step: Auto, Vybrat, Zakázat, Auto.
    void StylVyberuClick(const QString &aQuestionID);
    // The state of a question in the current rule: 0 Auto, 1 Vybrat, 2 Zakázat.
    int StylVyberu(const QString &aQuestionID) const;

    TkoFormHeader *Header;
    QMenuBar *mnuMain;
    // Folders.
    QToolBar *barVMFolders;
    QAction *mnuVMFoldersNew, *mnuVMFoldersNewAsSibling, *mnuVMFoldersNewAsChild, *mnuVMFoldersDel, *mnuVMFoldersEdit;
    QTreeWidget *tlVMFolders;
    // Materials.
    QToolBar *barVMList;
    QAction *btnVMListNew, *btnVMListEdit, *btnVMListPost, *btnVMListStorno, *btnVMListDel;
    std::array<QAction *, 4> btnVMListNewTyp{};
    QAction *btnShowTemCelky, *mnuExit;
    QCheckBox *cbVMListNastaveniShow;
    QTreeWidget *grdVMList;
    QWidget *pnlVMListNastaveni;
    QLineEdit *dtVMListNazev;
    QCheckBox *dtVMListPublikovat;
    TkoRichMemo *dtVMListPoznamka;
    QLabel *lblVMListHeader;
    QWidget *pnlVMContent;
    // Chapters.
    QToolBar *barVMItems;
    QAction *btnVMItemsNew, *btnVMItemsDel, *btnVMItemsUp, *btnVMItemsDown;
    std::array<QAction *, 3> btnVMItemsNewTyp{};
    QSplitter *splVMItems;
    QTreeWidget *grdVMItems;
    QWidget *pnlVMItem;
    QScrollArea *scrVMItem;
    QLabel *lblVMItemHeader;
    QLineEdit *dtVMItemNazev;
    QSpinBox *dtVMItemFontSize;
    QCheckBox *dtVMItemFontBold, *dtVMItemFontItalic, *dtVMItemFontUnderline, *dtVMItemPrintOnNewPage;
    TkoRichMemo *dtVMItemPoznamka;
    QStackedWidget *pgctrlVMItem;
    // Text chapter.
    QPushButton *dtVMItemTextTemCelekID;
    std::array<QCheckBox *, 4> dtVMItemTextShowText{};
    QListWidget *dtTXTShowFiles;
    QCheckBox *dtVMItemTextShowPreview;
    QTextEdit *memVMItemTextPreview;
    // Written-test and test chapters: settings.
    std::array<QCheckBox *, 4> dtVMItemPrikladShowText{};
    QCheckBox *dtVMItemPrkMixSeparate;
    QLabel *lblVMItemPrkPocet;
    QCheckBox *dtVMItemTstMixSeparate, *dtVMItemTstOrderByDifficulty, *dtVMItemTstHasTimeLimit,
        *dtVMItemTstAllowMoving, *dtVMItemTstShowResults;
    QSpinBox *dtVMItemTstTimeLimit;
    // Rules (one set of controls for both kinds, shown on the chapter's page).
    QToolBar *barVMItemRules;
    QAction *btnVMItemRuleNew, *btnVMItemRuleDel, *btnVMItemRuleUp, *btnVMItemRuleDown;
    QTreeWidget *grdVMItemRules;
    QWidget *pnlVMItemRule;
    QTabWidget *pgctrlVMItemRule;
    QSpinBox *dtRuleAutoPocPrikladu;
    QCheckBox *dtRuleAutoUseSubTemCelky;
    std::array<QSpinBox *, 5> dtRuleAutoPocOt{};
    std::array<std::array<QCheckBox *, KindCount>, 5> dtRuleAutoMask{};
    std::array<QCheckBox *, 3> dtRuleOmezitOdp{};
    std::array<QSpinBox *, 3> dtRulePocetOdp{};
    QTreeWidget *grdVMItemSeznam;
    QLabel *lblVMItemSeznamFooter;
    QCheckBox *dtVMItemShowPreview;
    // The preview of the focused question: open questions as text, test questions as the printed report.
    QTextEdit *memVMItemPreview;
    ReportPreview *vwrOtazka;

    // How many times the test-question preview report has run in this window.
    int PreviewRuns() const { return m_previewRuns; }
    // The wait after the focus moves in the question list before its preview is made: moving on through the
    // list with the keys makes no report for the questions passed over.
    static constexpr int PreviewDelay = 150;

protected:
    void showEvent(QShowEvent *aEvent) override;
    void closeEvent(QCloseEvent *aEvent) override;
    void reject() override;
    bool eventFilter(QObject *aWatched, QEvent *aEvent) override;

private:
    void BuildFrame();
    QWidget *BuildFolders(QWidget *aParent);
    QWidget *BuildMaterials(QWidget *aParent);
    QWidget *BuildChapters(QWidget *aParent);
    QWidget *BuildChapterInfo(QWidget *aParent);
    QWidget *BuildTextPage(QWidget *aParent);
    QWidget *BuildPrikladyPage(QWidget *aParent);
    QWidget *BuildTestPage(QWidget *aParent);
    QWidget *BuildRules(QWidget *aParent);
    void ConnectCommands();
    void FormShow();

    // Reading from the database.
    void LoadFolders(int32_t aFocusID);
    void LoadMaterials(int32_t aFocusID);
    void LoadCurrentMaterial();

    // Updating the controls.
    void UpdateFolderControls();
    void UpdateListControls();
    void UpdateItemsControls();
    void UpdateRuleControls();
    void FillChapters(int aFocus);
    void FillRules(int aFocus);
    void FillSeznam();
    void UpdateSeznamStates();
    void UpdateSeznamFooter();
    void UpdatePocetPrikladu();

    // Between the controls and the edited copy.
    void LoadMaterialDetail();
    void SaveMaterialDetail();
    void LoadVMItemsDetail();
    void SaveVMItemsDetail();
    void LoadRuleDetail();
    void SaveRuleDetail();
    TkoVMChapter *EditedChapter();
    TkoVMRule *EditedRule();
    const TkoVMChapter *ShownChapter() const;
    const TkoVMRule *ShownRule() const;

    // Previews.
    void ReloadVMItemTextPreview();
    void ReloadVMItemPreview();
    void ReloadVMItemTestPreview();

    void folderChanged();
    void materialChanged();
    void chapterChanged();
    void ruleChanged();
    void MoveChapter(int aDelta);
    void MoveRule(int aDelta);
    void ShowError(const QString &aText);
    bool Ask(const QString &aText);
    QString AskText(const QString &aCaption, const QString &aText);
    QString UserName(int32_t aUserID);
    QString TemCelekNazev(int32_t aID);
    // Runs a command; its errors reach the user as a message, never the event loop.
    void Guarded(const std::function<void()> &aCommand);

    State m_state = stBrowse;
    TkoVMMaterial m_current;
    TkoVMMaterial m_edit;
    TkoVMMaterial m_before;
    // While set, focus changes of the lists are the form's own and do not load or save details.
    int m_lock = 1;
    // The chapter and rule whose values the detail controls hold.
    int m_chapterIndex = -1;
    int m_ruleIndex = -1;
    bool m_shown = false;
    QHash<int32_t, QString> m_userNames;
    QString m_textPreviewKey;
    QString m_previewKey;
    // The test-question preview: its report form (made on first use), the question it shows, the delay timer.
    std::unique_ptr<TrepVyukaPreviewOtazky> m_repPreview;
    int32_t FLastPreviewOtazkaID = -1;
    QTimer *m_previewTimer = nullptr;
    bool m_previewRunning = false;
    int m_previewRuns = 0;
};
