#pragma once

#include "koVyukaIntfUnit.h"
#include "koVyukaVysledkyDotaz.h"

#include <QDialog>
#include <QHash>
#include <QList>

#include <cstdint>
#include <memory>
#include <vector>

class DataSet;
class GridView;
class QAction;
class QLabel;
class QPushButton;
class QSplitter;
class QTabWidget;
class QWidget;
class TkoDataSource;
class TkoDBTreeList;
class TkoFormDataController;
class TkoFormSaver;
class TkoGrid;
class TkoOdpovedi;
class TkoReport;
class TkoRichMemo;

// Recomputes the totals of every evaluated on-screen result from its stored question points, by the rules of
// the evaluation (all questions in the points, the displayed ones counted), in one transaction, reading the
// results a batch at a time. Returns the number of results whose stored totals changed.
KOVYUKA_INTF int koVyukaPrepocitatVysledky();

// The result sheet report (one result per group of pages numbered from 1), loaded from the template the
// package ships. Raises koException when the template cannot be read.
KOVYUKA_INTF std::unique_ptr<TkoReport> koVyukaVysledkyReport();

// Evaluates an on-screen attempt that was never finished, from the question points stored so far, by the rules
// of the evaluation; the person, class and computer recorded with the attempt stay. False when the attempt is
// gone or was evaluated meanwhile.
KOVYUKA_INTF bool koVyukaVyhodnotitPokus(int32_t aGVItemID);

// The results of on-screen examinations: the tests on the first page, the results of the other materials by
// material on the second, the attempts not finished yet on the third; a detail pane shows a result question by
// question with the student's answers. Results can be deleted with their questions and answers, unfinished
// attempts evaluated, and all totals recalculated.
//
// A list reads only the rows it shows: its filter and sorting are done by the database, one page of rows at a
// time, and the next page is read when the list is scrolled to its end.
class KOVYUKA_INTF TfrmVyukaVysledky : public QDialog
{
    Q_OBJECT

public:
    Q_INVOKABLE explicit TfrmVyukaVysledky(QWidget *aParent = nullptr);
    ~TfrmVyukaVysledky() override;

    // The columns of both result lists, in this order; the chapter column is shown by neither, the second list
    // groups its results by it.
    enum Column {
        colFullName,
        colVMNazev,
        colZarazeni,
        colPrehledBody,
        colPrehledOtazky,
        colUspesnost,
        colUspesnostText,
        colDate,
        colTime,
        colPocet,
        colPocetZobrazenych,
        colMinBodu,
        colMaxBodu,
        colPocetBodu,
        colPCIdent,
        colPCUser,
        colNazev,
        colCount
    };

    // The tests' page is made with the window; the other pages and the detail pane when they are first shown, their
    // members are null until then.
    QTabWidget *pgctrlVysledky = nullptr;
    QWidget *sheetTesty = nullptr;
    QWidget *sheetVM = nullptr;
    QWidget *sheetNeukoncene = nullptr;
    TkoFormSaver *FormSaver = nullptr;
    // The results of the active page (the list of the other page is detached), and the materials with results.
    TkoDataSource *srcGVItems = nullptr;
    TkoDataSource *srcVMList = nullptr;
    // The folders of the materials; the second page lists the materials of the focused folder.
    TkoDataSource *srcVMFolders = nullptr;
    TkoDBTreeList *tlSznVMFolders = nullptr;
    TkoGrid *grdSznVysledky = nullptr;
    TkoGrid *grdVMSznVysledky = nullptr;
    TkoGrid *grdSznVM = nullptr;
    TkoGrid *grdNeukoncene = nullptr;
    GridView *viewSznVysledky = nullptr;
    GridView *viewVMSznVysledky = nullptr;
    GridView *viewSznVM = nullptr;
    GridView *viewNeukoncene = nullptr;
    TkoFormDataController *fdcSznVysledky = nullptr;
    TkoFormDataController *fdcVMSznVysledky = nullptr;
    TkoFormDataController *fdcVMList = nullptr;
    TkoFormDataController *fdcNeukoncene = nullptr;
    QLabel *lblVMName = nullptr;
    QWidget *pnlDetail = nullptr;
    TkoRichMemo *dtVMItemTestZadani = nullptr;
    TkoOdpovedi *pnlOdpovedi = nullptr;
    QLabel *lblOtazkaID = nullptr;
    QLabel *lblOtazkaOznaceni = nullptr;
    QLabel *lblOdpSpr = nullptr;
    QLabel *lblOdpZad = nullptr;
    QLabel *lblOdpBody = nullptr;
    QPushButton *btnOtazkaNext = nullptr;
    QPushButton *btnOtazkaPrior = nullptr;
    QAction *btnDel = nullptr;
    QAction *btnShowDetail = nullptr;
    QAction *btnPrint = nullptr;
    QAction *btnRecalcVysledky = nullptr;
    QAction *btnVyhodnotit = nullptr;
    QAction *mnuExit = nullptr;

    // The list of the active page and its controller.
    GridView *ActiveList() const;
    TkoFormDataController *ActiveController() const;
    // The IDs of the marked results of the active list, or of the focused one when none is marked.
    QList<int32_t> SelectedIDs() const;
    void UpdateTableFilter();
    void btnDelClick();
    void btnVyhodnotitClick();
    void btnRecalcVysledkyClick();
    void btnPrintClick();

    // Rows read per page: more than a screen of the list holds.
    static constexpr int StrankaRadku = 100;
    // Reads the next page of the list shown, when it has more rows.
    void NactiDalsi();
    int NactenoRadku() const { return m_nacteno; }
    bool VseNacteno() const { return m_vse; }
    // The number of results of a chapter of the material shown, -1 for a chapter it has not.
    int PocetKapitoly(const QString &aNazev) const { return m_kapitoly.value(aNazev, -1); }

protected:
    void showEvent(QShowEvent *aEvent) override;

private:
    TkoGrid *CreateList(QWidget *aParent, const QString &aName, TkoFormDataController *&aController);
    void CreateMaterialList(QWidget *aParent);
    void CreateMaterialsPage();
    void CreateUnfinishedPage();
    void PageCreated(QWidget *aTop);
    void DetailLastInFocusChain();
    void CreateDetail();
    void LoadMaterials();
    // Makes the second page and reads its folders and materials, once.
    void NactiSlozky();
    // The ID of the focused folder, -1 when there is none.
    int32_t FocusedFolderID() const;
    void fdcSznVysledkyLoadEditControls();
    // A field of a row of the results shown (null when empty), and as a whole number (0 when empty).
    QVariant Value(int aRow, const QString &aField) const;
    int Number(int aRow, const QString &aField) const;
    // Reads the first page of the list of the active page, by its filter and sorting.
    void NactiVysledky();
    // Reads pages until the list fills its height (the grid's own filter may hide some rows read).
    void NaplnVysku();
    void UpdateControls();
    void LoadQuestion();

    std::unique_ptr<DataSet> m_zadani;
    std::unique_ptr<DataSet> m_odpovedi;
    int m_zadaniIndex = 0;
    int32_t m_zadaniFor = -1; // the result whose questions m_zadani holds
    QSplitter *m_splitter = nullptr;
    // What the list shown reads, how many of its rows were read, and whether that was all of them.
    TkoVysledkyDotaz m_dotaz;
    int m_nacteno = 0;
    bool m_vse = true;
    bool m_nacita = false;
    // The number of results per chapter of the material shown (its group rows count them all, not those read).
    QHash<QString, int> m_kapitoly;
    bool m_slozky = false; // the folders and materials were read
};
