#pragma once

#include "koVyukaIntfUnit.h"

#include <QDialog>
#include <QList>

#include <cstdint>
#include <functional>

class QLabel;
class QPushButton;
class QSpinBox;
class TkoDBTreeList;
class TkoDataSource;
class TkoFormDataController;
class TkoFormHeader;
class TkoFormSaver;
class TkoGrid;
class TkoReport;
class GridView;

// The window that prints teaching materials as numbered variations: a published material is chosen in the
// folder tree and the material list; new variations are generated and printed, earlier ones reprinted or
// deleted, and the evaluation table with the examination cards printed for all of them.
class KOVYUKA_INTF TfrmVyukaTiskVariaci : public QDialog
{
    Q_OBJECT

public:
    Q_INVOKABLE explicit TfrmVyukaTiskVariaci(QWidget *aParent = nullptr);
    ~TfrmVyukaTiskVariaci() override;

    // The print call: the reports in order, the records (IDs joined by ";") and the parameters. By default
    // the report window of the print-reports module; tests and unattended runs replace it.
    using TPrintReports = std::function<void(const QList<TkoReport *> &aReports, const QString &aRecords,
                                             const QString &aParams)>;
    static TPrintReports PrintReports;
    // Asks how many triples of examination cards to print (initial value 1); by default the integer editor
    // of the text-and-media module. A cancelled question gives the initial value.
    static std::function<int(const QString &aCaption, int aValue)> AskCardCount;

    void UpdateVariaceControls();
    void PrintVariace(const QString &aIDs);
    void btnGenAndPrintVariationsClick();
    void btnPrintVariaceClick();
    void btnDeleteVariaceClick();
    void btnPrintVyhodnocovaciTabulkuClick();
    // The number of card triples, asked again until it is 1 to 50; a cancelled question keeps 1.
    int AskKartickyCount();

    TkoFormHeader *koFormHeader;
    TkoFormSaver *FormSaver;
    TkoDBTreeList *tlVMFolders;
    TkoGrid *grdVMList;
    GridView *viewVMList;
    TkoFormDataController *fdcVMList;
    QLabel *lblVMListNazev;
    QWidget *pnlVMListContent;
    QLabel *lblVMListHeader;
    QSpinBox *dtGenAndPrintVarCount;
    QPushButton *btnGenAndPrintVariations;
    TkoGrid *grdVariace;
    GridView *viewVariace;
    TkoFormDataController *fdcVariace;
    QLabel *lblVariaceCount;
    QPushButton *btnPrintVariace;
    QPushButton *btnDeleteVariace;
    QPushButton *btnPrintVyhodnocovaciTabulku;
    TkoDataSource *srcVMFolders;
    TkoDataSource *srcVMList;
    TkoDataSource *srcGVLists;

protected:
    void showEvent(QShowEvent *aEvent) override;

private:
    void FormShow();
    void fdcVMListLoadEditControls();
    void ClearVariaceMarks();
    int32_t SelectedVMListTyp();
    TkoDataSource *AddSource(const QString &aName, const QString &aTable);

    bool m_shown = false;
};
