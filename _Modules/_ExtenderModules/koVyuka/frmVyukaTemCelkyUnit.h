#pragma once

#include "koVyukaIntfUnit.h"

#include <QDialog>
#include <QPointer>

#include <array>
#include <cstdint>
#include <functional>

class DataSet;
class GridView;
class QAction;
class QKeyEvent;
class QLabel;
class QMenu;
class QMenuBar;
class QScrollArea;
class QSplitter;
class QTabWidget;
class QTimer;
class QToolBar;
class QToolButton;
class TkoDBTreeList;
class TkoFormDataController;
class TkoFormHeader;
class TkoFormSaver;
class TkoGrid;
class TkoLabel;
class TkoOtazka;
class TkoRichMemo;
class TdmVyukaTemCelky;

// The authoring window of thematic units: the tree of units on the left and, for the focused unit, five pages
// (learning text, notes, open questions, test questions of five kinds, attached files), each with its tool bar.
//
// Only one edit may be open at a time: while a unit's texts, an open question, a test question or a file is
// being edited, the tree, the unit commands and the other pages are disabled (UpdateControls).
//
// Two counters serialise the reactions to focus changes that the window's own bulk moves raise: while
// updates are suppressed UpdateControls does nothing and list focus changes are ignored; while the window is
// busy (UpdateControls or a new unit running) focus changes only start the 100 ms timer, which retries until
// the window is free and then refreshes once. Both are counters so that nested operations do not end each
// other's suppression early.
class KOVYUKA_INTF TfrmVyukaTemCelky : public QDialog
{
    Q_OBJECT

public:
    Q_INVOKABLE explicit TfrmVyukaTemCelky(QWidget *aParent = nullptr);
    ~TfrmVyukaTemCelky() override;

    enum Page { pgUcebniText, pgPoznamky, pgPriklady, pgOtazky, pgFiles };
    static constexpr int KindCount = 5;

    // The file choices of the file page; QFileDialog by default, replaced by tests and unattended runs.
    // Empty means cancelled.
    static std::function<QString(QWidget *aParent)> GetOpenFileName;
    static std::function<QString(QWidget *aParent, const QString &aFilter, const QString &aProposed)> GetSaveFileName;
    // Prints units given as IDs joined by ";" (the thematic-unit report); replaceable by tests.
    static std::function<void(const QString &aIDs)> PrintUnits;

    void UpdateControls();
    int SelectedSheetTemCelek() const;
    // The question editor of the active kind page; none while the kind editors are not available.
    TkoOtazka *CurrentOtazkaPanel() const;
    void UpdateTemCelekDatumPosledniZmeny();
    void SetDefaultFont(TkoRichMemo *aMemo);
    bool IsSuppressed() const { return m_suppress > 0; }
    bool IsBusy() const { return m_busy > 0; }
    int TemCelekID() const;

    // Unit commands.
    void CreateNewTemCelek(bool aAsSibling);
    void mnuTemCelkyDelClick();
    void mnuTemCelekPrintClick();
    void btnTiskMultipleClick();
    void mnuTemCelkyEditClick();
    void DeleteByIDs(const QString &aIDs);
    QStringList GetChildKeys(int aNodeRow) const;
    void ReloadTemCelky();
    // The archive wizards of the tool bar's Import and Export.
    void btnImportClick();
    void btnExportClick();

    // Searches.
    void btnSearchTemCelekIDClick();
    void mnuTemCelkyNajitPrikladClick();
    void mnuTemCelkyNajitOtazkuClick();
    void btnFindByGUIDClick();

    // Moving questions to another unit.
    bool CanMoveTo(int32_t aQuestionUnitID, int32_t aTargetUnitID) const;
    bool twTemCelkyDragOver(int aTargetRow, QWidget *aSourceView);
    bool twTemCelkyDragDrop(int aTargetRow, QWidget *aSourceView);

    // Page commands.
    void mnuTemCelekEditClick();
    void mnuTemCelekPostClick();
    void mnuTemCelekStornoClick();
    void mnuPrikladyAddClick();
    void mnuPrikladyEditClick();
    void mnuPrikladyPostClick();
    void mnuPrikladyStornoClick();
    void mnuPrikladyDelClick();
    void mnuPrikladyCopyClick();
    void pgctrlOtazkyChange();
    void btnOtazkyNewClick();
    void btnOtazkyEditClick();
    void btnOtazkuPostClick();
    void btnOtazkyStornoClick();
    void btnOtazkyDelClick();
    void btnOtazkyCopyClick();
    void btnTemFilesFromFileClick();
    void btnTemFilesRunClick();
    void btnTemFilesEditClick();
    void btnTemFilesRenameClick();
    void btnTemFilesRemoveClick();
    void btnTemFilesSaveClick();

    TdmVyukaTemCelky *dm;
    TkoFormSaver *FormSaver;
    TkoFormHeader *Header;
    QMenuBar *mnuMain;
    QToolBar *barTemCelky;
    TkoDBTreeList *twTemCelky;
    QMenu *pmnuTreeView;
    QWidget *pnlTemCelek;
    QLabel *lblVMListHeader;
    QTabWidget *pgctrlTemCelek;
    QTimer *tmrUpdate;

    QAction *mnuTemCelkyNew, *mnuTemCelkyNewAsSibling, *mnuTemCelkyNewAsChild, *mnuTemCelkyDel, *mnuTemCelkyEdit;
    QAction *mnuTemCelkyTisk, *mnuTemCelkyPrint, *btnTiskMultiple;
    QAction *mnuTemCelkyNajit, *btnSearchTemCelekID, *mnuTemCelkyNajitPriklad, *mnuTemCelkyNajitOtazku, *btnFindByGUID;
    QAction *btnImprot, *btnExport, *mnuExit;
    QAction *btnCustomize, *btnAutoWidtColumns, *btnAutoCellHeight, *btnReload, *Tisk;

    // Pages 0 and 1.
    QToolBar *barUcebniText, *barDulezitePoznamky;
    QAction *mnuTemCelekPost, *mnuTemCelekStorno, *mnuTemCelekEdit;
    TkoRichMemo *dtUcebniText;
    QScrollArea *pnlDulezitePoznamky;
    TkoRichMemo *dtDPZapis, *dtDPProStudenty, *dtDPProUcitele;

    // Page 2.
    QToolBar *barPriklady;
    QAction *mnuPrikladyPost, *mnuPrikladyStorno, *mnuPrikladyAdd, *mnuPrikladyDel, *mnuPrikladyEdit, *mnuPrikladyCopy;
    TkoGrid *grdPriklady;
    GridView *viewPriklady;
    TkoFormDataController *fdcPriklady;
    QScrollArea *pnlPriklady;
    TkoRichMemo *dtPrikladyZadani, *dtPrikladyNavod, *dtPrikladyReseni, *dtPrikladyVysledek;
    QLabel *lblPrikladyGUID;

    // Page 3: one list, controller and editor per question kind (TypOtazky 0 to 4).
    QToolBar *barOtazky;
    QAction *btnOtazkuPost, *btnOtazkyStorno, *btnOtazkyNew, *btnOtazkyDel, *btnOtazkyEdit, *btnOtazkyCopy;
    QTabWidget *pgctrlOtazky;
    std::array<TkoGrid *, KindCount> grdOtazky{};
    std::array<GridView *, KindCount> viewOtazky{};
    std::array<TkoFormDataController *, KindCount> fdcOtazky{};
    std::array<QWidget *, KindCount> pnlOtazkaHost{};
    std::array<TkoOtazka *, KindCount> pnlOtazka{};

    // Page 4.
    QToolBar *barSoubory;
    QAction *btnTemFilesInsert, *btnTemFilesFromFile, *btnTemFilesScan, *btnTemFilesRemove, *btnTemFilesRename;
    QAction *btnTemFilesEdit, *btnTemFilesSave, *btnTemFilesRun;
    TkoGrid *grdTemFiles;
    GridView *viewTemFiles;

protected:
    void showEvent(QShowEvent *aEvent) override;
    void closeEvent(QCloseEvent *aEvent) override;
    void reject() override;
    bool eventFilter(QObject *aWatched, QEvent *aEvent) override;
    void keyPressEvent(QKeyEvent *aEvent) override;

private:
    friend class TkoSuppressUpdates;

    void BuildFrame();
    void BuildTree();
    void BuildUnitCommands();
    QWidget *BuildUcebniText();
    QWidget *BuildPoznamky();
    QWidget *BuildPriklady();
    QWidget *BuildOtazky();
    QWidget *BuildFiles();
    TkoGrid *BuildQuestionList(QWidget *aParent, const QString &aName, GridView *&aView, TkoFormDataController *&aController);
    void ConnectCommands();
    // Places the question editors of the five kinds on their pages.
    void CreateOtazkaEditors();
    void FormShow();

    void UpdateTemCelkyControls();
    void UTCC(bool aEditing);
    void UpdateTemCelekControls();
    void UPCS(bool aEditing);
    void UpdateShortCuts();
    void UpdateUcebniTextControls();
    void UpdateDulezitePoznamkyControls();
    void UpdatePrikladyControls();
    void UpdateOtazkyControls();
    void UpdateFilesControls();
    void OtazkyButtons(bool aEditing);
    void UpdateOtazkySheetsEnabled(bool aEditing);
    void SetMemosWritable(std::initializer_list<TkoRichMemo *> aMemos, bool aWritable);

    void twTemCelkyFocusedNodeChanged();
    void viewFocusedRecordChanged();
    void tmrUpdateTimer();
    void pgctrlTemCelekChanged(int aIndex);
    void ClearSelections();
    QList<TkoFormDataController *> ListControllers() const;

    bool LocateTemCelek(int32_t aID);
    bool LocateOtazka(const DataSet &aRow);
    bool LocatePriklad(const DataSet &aRow);
    // Asks for a question's ID, reads its row by aSql and shows it by aLocate; aNotFound when there is none.
    void FindQuestionByID(const char *aPrompt, const char *aNotFound, const QString &aSql,
                          bool (TfrmVyukaTemCelky::*aLocate)(const DataSet &));
    void ActivatePage(int aPage);
    int AskInteger(const QString &aCaption);
    QString AskText(const QString &aCaption, const QString &aText);
    void ShowError(const QString &aText);
    DataSet *Units() const;
    DataSet *Priklady() const;
    DataSet *Otazky() const;
    DataSet *Files() const;
    int32_t FieldInt(DataSet *aDataSet, const char *aField) const;
    int32_t NodeID(int aNodeRow) const;
    GridView *DraggedList(QWidget *aSourceView) const;
    // Moves the marked questions of the list (else its current one) to the unit; true when they moved.
    bool MoveQuestions(GridView *aView, int32_t aTarget);

    int m_suppress = 1;
    int m_busy = 0;
    int m_activePage = 0;
    int m_activeKind = 0;
    bool m_shown = false;
    // The list a drag started from: the last list pressed with the mouse (a drop does not always name it).
    QPointer<QWidget> m_dragSourceView;
};

// Suppresses the window's updates while it lives (nested uses count).
class TkoSuppressUpdates
{
public:
    explicit TkoSuppressUpdates(TfrmVyukaTemCelky *aForm) : m_form(aForm) { ++m_form->m_suppress; }
    ~TkoSuppressUpdates() { --m_form->m_suppress; }
    TkoSuppressUpdates(const TkoSuppressUpdates &) = delete;
    TkoSuppressUpdates &operator=(const TkoSuppressUpdates &) = delete;

private:
    TfrmVyukaTemCelky *m_form;
};
