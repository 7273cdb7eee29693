#pragma once

#include "koVyukaIntfUnit.h"

#include <QDialog>
#include <QList>

#include <cstdint>
#include <memory>

class DataSet;
class QAction;
class QLabel;
class QListWidget;
class QPushButton;
class QSplitter;
class QTabWidget;
class QTreeWidget;
class QWidget;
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
        colCount
    };

    QTabWidget *pgctrlVysledky;
    QWidget *sheetTesty;
    QWidget *sheetVM;
    QTreeWidget *viewSznVysledky;
    QTreeWidget *viewVMSznVysledky;
    QListWidget *viewSznVM;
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

    // The list of the active page.
    QTreeWidget *ActiveList() const;
    // The IDs of the selected results of the active list, or of the focused one when none is selected.
    QList<int32_t> SelectedIDs() const;
    void UpdateTableFilter();
    void btnDelClick();
    void btnRecalcVysledkyClick();
    void btnPrintClick();

protected:
    void showEvent(QShowEvent *aEvent) override;
    bool eventFilter(QObject *aWatched, QEvent *aEvent) override;

private:
    QTreeWidget *CreateList(QWidget *aParent, const QString &aName);
    void LoadMaterials();
    void FillList(QTreeWidget *aList, DataSet &aRows);
    void fdcSznVysledkyLoadEditControls();
    void UpdateControls();
    void LoadQuestion();

    std::unique_ptr<DataSet> m_zadani;
    std::unique_ptr<DataSet> m_odpovedi;
    int m_zadaniIndex = 0;
    QSplitter *m_splitter = nullptr;
};
