#pragma once

#include "koVyukaIntfUnit.h"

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
// the evaluation (all questions in the points, the displayed ones counted), in one transaction and one pass
// over the rows. Returns the number of results whose stored totals changed.
KOVYUKA_INTF int koVyukaPrepocitatVysledky();

// The result sheet report (one result per group of pages numbered from 1), loaded from the template the
// package ships. Raises koException when the template cannot be read.
KOVYUKA_INTF std::unique_ptr<TkoReport> koVyukaVysledkyReport();

// The colour of a success-rate bar: red below 50 %, yellow below 80 %, green from 80 %.
KOVYUKA_INTF QColor koVyukaUspesnostColor(int aUspesnost);

// The results of on-screen examinations: the tests on the first page, the results of the other materials by
// material on the second; a detail pane shows a result question by question with the student's answers.
// Results can be deleted with their questions and answers, and all totals recalculated.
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

    QTabWidget *pgctrlVysledky;
    QWidget *sheetTesty;
    QWidget *sheetVM;
    TkoFormSaver *FormSaver;
    // The results of the active page (the list of the other page is detached), and the materials with results.
    TkoDataSource *srcGVItems;
    TkoDataSource *srcVMList;
    // The folders of the materials; the second page lists the materials of the focused folder.
    TkoDataSource *srcVMFolders;
    TkoDBTreeList *tlSznVMFolders;
    TkoGrid *grdSznVysledky;
    TkoGrid *grdVMSznVysledky;
    TkoGrid *grdSznVM;
    GridView *viewSznVysledky;
    GridView *viewVMSznVysledky;
    GridView *viewSznVM;
    TkoFormDataController *fdcSznVysledky;
    TkoFormDataController *fdcVMSznVysledky;
    TkoFormDataController *fdcVMList;
    QLabel *lblVMName;
    QWidget *pnlDetail;
    TkoRichMemo *dtVMItemTestZadani;
    TkoOdpovedi *pnlOdpovedi;
    QLabel *lblOtazkaID;
    QLabel *lblOtazkaOznaceni;
    QLabel *lblOdpSpr;
    QLabel *lblOdpZad;
    QLabel *lblOdpBody;
    QPushButton *btnOtazkaNext;
    QPushButton *btnOtazkaPrior;
    QAction *btnDel;
    QAction *btnShowDetail;
    QAction *btnPrint;
    QAction *btnRecalcVysledky;
    QAction *mnuExit;

    // The list of the active page and its controller.
    GridView *ActiveList() const;
    TkoFormDataController *ActiveController() const;
    // The IDs of the marked results of the active list, or of the focused one when none is marked.
    QList<int32_t> SelectedIDs() const;
    void UpdateTableFilter();
    void btnDelClick();
    void btnRecalcVysledkyClick();
    void btnPrintClick();

protected:
    void showEvent(QShowEvent *aEvent) override;

private:
    TkoGrid *CreateList(QWidget *aParent, const QString &aName, TkoFormDataController *&aController);
    void CreateMaterialList(QWidget *aParent);
    void LoadMaterials();
    // The ID of the focused folder, -1 when there is none.
    int32_t FocusedFolderID() const;
    void fdcSznVysledkyLoadEditControls();
    // A whole-number field of a row of the results shown (0 when empty).
    int Number(int aRow, const QString &aField) const;
    // The ranks of the rows of the results shown by the text of a column, in the lists' collation; null for a
    // column that does not sort by its field's text.
    const std::vector<int> *Ranks(GridView *aView, int aColumn);
    void UpdateControls();
    void LoadQuestion();

    std::unique_ptr<DataSet> m_zadani;
    std::unique_ptr<DataSet> m_odpovedi;
    int m_zadaniIndex = 0;
    int32_t m_zadaniFor = -1; // the result whose questions m_zadani holds
    QSplitter *m_splitter = nullptr;
    // Per column (both lists have the same columns), for the results shown; m_ranked: computed (1) or not (0).
    std::vector<std::vector<int>> m_ranks;
    std::vector<char> m_ranked;
};
