#pragma once

#include <koFormDataController.h>
#include <koProgressIntfUnit.h>

#include <QDialog>

class QAction;
class QToolBar;
class TkoButton;
class TkoDataSource;
class TkoFormHeader;
class TkoFormSaver;
class TkoGrid;
class TkoLookupComboBox;
class TkoPageControl;
class TkoPanel;
class TkoTextEdit;

// The list window of one code list of the postal-codes module: the grid of its records, the detail sheet with
// the current record's editors, the commands of the records and, when a module opens it to choose a record,
// the selection panel with OK and "Zrušit". The form data controller runs it; the progress bar of the
// window's opening is closed when the window is shown.
class TfrmPSCSzn : public QDialog, public IkoGetFormDataController
{
    Q_OBJECT
    Q_INTERFACES(IkoGetFormDataController)

public:
    ~TfrmPSCSzn() override;

    TkoFormDataController *GetFormDataController() override { return fdcSzn; }

    TkoGrid *grdSzn = nullptr;
    GridView *viewSzn = nullptr;
    TkoPanel *pnlDetail = nullptr;
    TkoPanel *pnlSelection = nullptr;
    TkoFormDataController *fdcSzn = nullptr;
    QAction *mnuNew = nullptr, *mnuDel = nullptr, *mnuEdit = nullptr, *mnuPost = nullptr, *mnuCancel = nullptr,
            *mnuClose = nullptr, *mnuPrintList = nullptr, *mnuPrintRecord = nullptr;

protected:
    // aName: the form's object name (the key of its remembered state); aTableName: the list's table.
    TfrmPSCSzn(QWidget *aParent, const QString &aName, const QString &aTableName, const QString &aHeader,
               const QString &aDetailCaption);

    // A data source of a table of the module, opened at the form's loaded moment.
    TkoDataSource *TableSource(const QString &aName, const QString &aTableName);
    // Adds a labelled editor row to the detail panel.
    void AddDetailRow(const QString &aLabel, QWidget *aEditor, QWidget *aButton = nullptr);
    // A lookup combo box of the detail panel over a list source, with the "..." button that opens the module's
    // selection window of that list (aSelect: the current ID in, the chosen one out).
    TkoLookupComboBox *AddLookupRow(const QString &aLabel, const QString &aName, const QString &aFieldName,
                                    TkoDataSource *aListSource, const QString &aListField,
                                    std::function<int32_t(int32_t)> aSelect);
    // Opens the list source when it is closed and shows its texts in the lookup column of that name.
    void BindLookup(const QString &aColumnName, TkoDataSource *aListSource);
    // Ends the construction: the controller's set-up and the form's loaded moment.
    void FinishForm(QWidget *aFocusOnEdit);

    void showEvent(QShowEvent *aEvent) override;
    void closeEvent(QCloseEvent *aEvent) override;

    TkoDataSource *srcSzn = nullptr;

private:
    void BuildCommands();
    void PrintList();

    TkoFormHeader *m_header = nullptr;
    TkoPageControl *m_pages = nullptr;
    QToolBar *m_bar = nullptr;
    TkoFormSaver *m_formSaver = nullptr;
    TkoButton *m_ok = nullptr;
    TkoButton *m_cancel = nullptr;
    int m_detailRows = 0;
    bool m_shown = false;
};

// Postal codes: "PSČ", "Město", "Stát" and the district's name; the district's lookup list is let go while
// the window is hidden.
class TfrmPSCSznPSC : public TfrmPSCSzn
{
    Q_OBJECT

public:
    Q_INVOKABLE explicit TfrmPSCSznPSC(QWidget *aParent = nullptr);

    TkoTextEdit *dtMesto = nullptr;
    TkoTextEdit *dtPSC = nullptr;
    TkoLookupComboBox *dtOkres = nullptr;
    TkoTextEdit *dtStat = nullptr;

protected:
    void showEvent(QShowEvent *aEvent) override;
    void hideEvent(QHideEvent *aEvent) override;

private:
    TkoDataSource *m_srcOkr = nullptr;
};

// Districts with the name of their region.
class TfrmPSCSznOkr : public TfrmPSCSzn
{
    Q_OBJECT

public:
    Q_INVOKABLE explicit TfrmPSCSznOkr(QWidget *aParent = nullptr);

    TkoTextEdit *dtOkres = nullptr;
    TkoLookupComboBox *dtKraj = nullptr;

private:
    TkoDataSource *m_srcKrj = nullptr;
};

// Regions.
class TfrmPSCSznKrj : public TfrmPSCSzn
{
    Q_OBJECT

public:
    Q_INVOKABLE explicit TfrmPSCSznKrj(QWidget *aParent = nullptr);

    TkoTextEdit *dtKraj = nullptr;
};
