#pragma once

#include "koCompExport.h"
#include "koFormDataController.h"

#include <QDialog>

#include <functional>

class QAction;
class QToolBar;
class TkoCustomModule;
class TkoDataSource;
class TkoFormHeader;
class TkoFormSaver;
class TkoGrid;
class TkoLookupComboBox;
class TkoPageControl;
class TkoPanel;

// What one list window is: its names, the module whose table it shows, and how its detail sheet is laid out.
struct TkoListFormSetup
{
    TkoListFormSetup(const QString &aName, const QString &aTableName, const QString &aHeader,
                     const QString &aDetailCaption, const QString &aModuleName, TkoCustomModule *aModule)
        : Name(aName), TableName(aTableName), Header(aHeader), DetailCaption(aDetailCaption),
          ModuleName(aModuleName), Module(aModule)
    {
    }

    QString Name;          // the form's object name, the key of its remembered state
    QString TableName;     // the table of the list
    QString Header;        // the header's caption
    QString DetailCaption; // the caption of the detail sheet
    QString ModuleName;
    TkoCustomModule *Module;
    QString CancelCaption = QStringLiteral("&Storno"); // the selection panel's cancel button
    int DetailRowsPerColumn = 0;                        // label and editor rows before the next column; 0: one column
    int DetailStretch = 1;                              // the detail sheet's share of the height, against 3 of the grid
    // Makes the form's controller; a plain TkoFormDataController when empty.
    std::function<TkoFormDataController *(QObject *aParent)> MakeController;
};

// The list window of one table of a module: the header, the commands of the records on a tool bar, the grid
// above a page control whose first sheet holds the current record's editors, and, when a module opens the window
// to choose a record, the selection panel with OK and a cancel button. The form data controller runs it; an edit
// in progress is cancelled (or the close refused) when the window is closed.
class KOCOMP_EXPORT TkoListForm : public QDialog
{
    Q_OBJECT

public:
    ~TkoListForm() override;

    TkoGrid *grdSzn = nullptr;
    GridView *viewSzn = nullptr;
    TkoPanel *pnlDetail = nullptr;
    TkoPanel *pnlSelection = nullptr;
    TkoFormDataController *fdcSzn = nullptr;
    QAction *mnuNew = nullptr, *mnuDel = nullptr, *mnuEdit = nullptr, *mnuPost = nullptr, *mnuCancel = nullptr,
            *mnuClose = nullptr, *mnuPrintList = nullptr, *mnuPrintRecord = nullptr;

protected:
    explicit TkoListForm(QWidget *aParent, const TkoListFormSetup &aSetup);

    // A command of the form, reachable by its object name.
    QAction *AddCommand(const char *aName, const QString &aCaption);
    // Puts a print command after "Tisk vybraného záznamu".
    void AddPrintCommand(QAction *aCommand);
    // A data source of a table of the form's module, opened at the form's loaded moment.
    TkoDataSource *TableSource(const QString &aName, const QString &aTableName);
    // Adds a labelled editor row to the detail sheet.
    void AddDetailRow(const QString &aLabel, QWidget *aEditor, QWidget *aButton = nullptr);
    // A lookup combo box of the detail sheet over a list source. With aSelect, a "..." button beside it opens
    // the selection window of that list while a record is edited (aSelect: the current ID in, the chosen one out).
    TkoLookupComboBox *AddLookupRow(const QString &aLabel, const QString &aName, const QString &aFieldName,
                                    TkoDataSource *aListSource, const QString &aListField,
                                    std::function<int32_t(int32_t)> aSelect);
    // Opens the list source when it is closed and shows its texts in the lookup column of that name.
    void BindLookup(const QString &aColumnName, TkoDataSource *aListSource);
    // Ends the construction: the controller's set-up and the form's loaded moment.
    void FinishForm(QWidget *aFocusOnEdit);
    // Called once, when the window is first shown and its current record is in the editors.
    virtual void FirstShown() {}

    TkoFormSaver *FormSaver() const { return m_formSaver; }
    TkoPageControl *Pages() const { return m_pages; }
    QToolBar *ToolBar() const { return m_bar; }

    void showEvent(QShowEvent *aEvent) override;
    void closeEvent(QCloseEvent *aEvent) override;

    TkoDataSource *srcSzn = nullptr;

private:
    void BuildCommands();

    TkoCustomModule *m_module = nullptr;
    QString m_moduleName;
    TkoFormHeader *m_header = nullptr;
    TkoPageControl *m_pages = nullptr;
    QToolBar *m_bar = nullptr;
    QAction *m_closeSeparator = nullptr;
    TkoFormSaver *m_formSaver = nullptr;
    int m_detailRows = 0;
    int m_detailRowsPerColumn = 0;
    bool m_shown = false;
};
