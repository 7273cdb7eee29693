/*
 * List-and-detail dialog built from a TkoListFormSetup. It has a header and a command bar, a
 * splitter with the grid above a detail page, and a hidden OK/Cancel selection panel. The caller
 * adds editors with AddDetailRow or AddLookupRow, binds lookups, and then calls FinishForm, which
 * hands the grid, panels and focus target to the form data controller. The controller drives the
 * New/Edit/Delete/Post/Cancel actions, and closing the dialog asks it to end any edit first.
 */
#include "koListForm.h"

#include "koButtons.h"
#include "koDataSource.h"
#include "koFormHeader.h"
#include "koFormSaver.h"
#include "koGrid.h"
#include "koLoadable.h"
#include "koLookupComboBox.h"
#include "koPageControl.h"
#include "koPanel.h"

#include <koApplicationServices.h>
#include <koDataSet.h>

#include <QAction>
#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QSplitter>
#include <QStyle>
#include <QToolBar>
#include <QVBoxLayout>

TkoListForm::TkoListForm(QWidget *aParent, const TkoListFormSetup &aSetup)
    : QDialog(aParent)
    , m_module(aSetup.Module)
    , m_moduleName(aSetup.ModuleName)
    , m_detailRowsPerColumn(aSetup.DetailRowsPerColumn)
{
    setObjectName(aSetup.Name);
    m_formSaver = new TkoFormSaver(this);
    // The form saver and every table source get the module given in the setup.
    m_formSaver->OnGetModule = [this](QObject *, TkoCustomModule *&aModule) { aModule = m_module; };
    srcSzn = TableSource(QStringLiteral("srcSzn"), aSetup.TableName);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_header = new TkoFormHeader(this);
    m_header->SetHeaderCaption(aSetup.Header);
    m_header->SetHeaderPicture(style()->standardIcon(QStyle::SP_FileDialogDetailedView).pixmap(24, 24).toImage());
    layout->addWidget(m_header);
    m_bar = new QToolBar(this);
    m_bar->setObjectName(QStringLiteral("barZaznamy"));
    m_bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    layout->addWidget(m_bar);

    auto *splitter = new QSplitter(Qt::Vertical, this);
    splitter->setObjectName(QStringLiteral("splDetail"));
    splitter->setChildrenCollapsible(false);
    grdSzn = new TkoGrid(splitter);
    grdSzn->setObjectName(QStringLiteral("grdSzn"));
    viewSzn = grdSzn->View();
    viewSzn->setObjectName(QStringLiteral("viewSzn"));
    m_pages = new TkoPageControl(splitter);
    m_pages->setObjectName(QStringLiteral("pgDetail"));
    pnlDetail = new TkoPanel(m_pages);
    pnlDetail->setObjectName(QStringLiteral("pnlDetail"));
    auto *detailLayout = new QGridLayout(pnlDetail);
    detailLayout->setContentsMargins(12, 10, 12, 10);
    // The editors' columns take the width; the labels keep theirs.
    detailLayout->setColumnStretch(1, 1);
    // With several detail columns, each label occupies an even grid column and its editor the odd
    // one to its right. Columns 1 and 3 take the spare width.
    if (m_detailRowsPerColumn > 0)
        detailLayout->setColumnStretch(3, 1);
    // A far row takes all spare height, so the detail rows stay packed at the top.
    detailLayout->setRowStretch(99, 1);
    m_pages->addTab(pnlDetail, aSetup.DetailCaption);
    // The grid gets 3 shares of the splitter's height against the detail page's DetailStretch
    // shares.
    splitter->setStretchFactor(0, 3);
    splitter->setStretchFactor(1, aSetup.DetailStretch);
    layout->addWidget(splitter, 1);

    pnlSelection = new TkoPanel(this);
    pnlSelection->setObjectName(QStringLiteral("pnlSelection"));
    auto *selectionLayout = new QHBoxLayout(pnlSelection);
    selectionLayout->setContentsMargins(12, 6, 12, 8);
    selectionLayout->addStretch();
    auto *ok = new TkoButton(QStringLiteral("&OK"), pnlSelection);
    ok->setObjectName(QStringLiteral("btnSelectionOk"));
    // Only OK carries the property. Both buttons close the dialog through accept and reject.
    ok->setProperty("ModalResult", int(mrOk));
    auto *cancel = new TkoButton(aSetup.CancelCaption, pnlSelection);
    cancel->setObjectName(QStringLiteral("btnSelectionCancel"));
    selectionLayout->addWidget(ok);
    selectionLayout->addWidget(cancel);
    connect(ok, &QAbstractButton::clicked, this, &QDialog::accept);
    connect(cancel, &QAbstractButton::clicked, this, &QDialog::reject);
    pnlSelection->setVisible(false);
    layout->addWidget(pnlSelection);

    // A setup can provide its own controller subclass; otherwise a plain TkoFormDataController is
    // made.
    fdcSzn = aSetup.MakeController ? aSetup.MakeController(this) : new TkoFormDataController(this);
    fdcSzn->setObjectName(QStringLiteral("fdcSzn"));
    fdcSzn->SetStandardizeGridDBTableView(true);
    BuildCommands();
}

TkoListForm::~TkoListForm()
{
    // The controller and the grid read the data sources: they go first.
    delete fdcSzn;
    delete grdSzn;
}

QAction *TkoListForm::AddCommand(const char *aName, const QString &aCaption)
{
    auto *action = new QAction(aCaption, this);
    action->setObjectName(QString::fromLatin1(aName));
    // Added to the dialog as well as to the toolbar, so the actions' shortcuts work anywhere in
    // the window.
    addAction(action);
    return action;
}

void TkoListForm::BuildCommands()
{
    mnuNew = AddCommand("mnuNew", QStringLiteral("Nový"));
    mnuEdit = AddCommand("mnuEdit", QStringLiteral("Změnit"));
    mnuDel = AddCommand("mnuDel", QStringLiteral("Odstranit"));
    mnuPost = AddCommand("mnuPost", QStringLiteral("Uložit změny"));
    mnuCancel = AddCommand("mnuCancel", QStringLiteral("Storno"));
    mnuClose = AddCommand("mnuClose", QStringLiteral("Zavřít"));
    mnuPrintList = AddCommand("mnuPrintList", QStringLiteral("Tisk seznamu"));
    mnuPrintRecord = AddCommand("mnuPrintRecord", QStringLiteral("Tisk vybraného záznamu"));
    m_bar->addActions({mnuNew, mnuEdit, mnuDel});
    m_bar->addSeparator();
    m_bar->addActions({mnuPost, mnuCancel});
    m_bar->addSeparator();
    m_bar->addActions({mnuPrintList, mnuPrintRecord});
    // Kept so AddPrintCommand can insert new commands after the print commands and before Close.
    m_closeSeparator = m_bar->addSeparator();
    m_bar->addAction(mnuClose);
    // The controller enables, disables and triggers these five actions.
    fdcSzn->SetButton(TkoFormDataController::bkNew, mnuNew);
    fdcSzn->SetButton(TkoFormDataController::bkDel, mnuDel);
    fdcSzn->SetButton(TkoFormDataController::bkEdit, mnuEdit);
    fdcSzn->SetButton(TkoFormDataController::bkPost, mnuPost);
    fdcSzn->SetButton(TkoFormDataController::bkCancel, mnuCancel);
    connect(mnuClose, &QAction::triggered, this, &QWidget::close);
}

void TkoListForm::AddPrintCommand(QAction *aCommand)
{
    m_bar->insertAction(m_closeSeparator, aCommand);
}

TkoDataSource *TkoListForm::TableSource(const QString &aName, const QString &aTableName)
{
    auto *source = new TkoDataSource(this);
    source->setObjectName(aName);
    source->ModuleName = m_moduleName;
    source->TableName = aTableName;
    source->OnGetModule = [this](QObject *, TkoCustomModule *&aModule) { aModule = m_module; };
    return source;
}

void TkoListForm::AddDetailRow(const QString &aLabel, QWidget *aEditor, QWidget *aButton)
{
    auto *grid = static_cast<QGridLayout *>(pnlDetail->layout());
    const int index = m_detailRows++;
    // Fills columns downward. With 4 rows per column, index 5 goes to row 1, label column 2 and
    // editor column 3. With 0 rows per column, index 5 goes to row 5 in columns 0 and 1.
    const int row = m_detailRowsPerColumn > 0 ? index % m_detailRowsPerColumn : index;
    const int column = m_detailRowsPerColumn > 0 ? (index / m_detailRowsPerColumn) * 2 : 0;
    auto *label = new QLabel(aLabel, pnlDetail);
    label->setBuddy(aEditor);
    grid->addWidget(label, row, column);
    if (!aButton) {
        grid->addWidget(aEditor, row, column + 1);
        return;
    }
    // The editor stretches, and the button keeps its own width beside it in the same cell.
    auto *line = new QHBoxLayout;
    line->addWidget(aEditor, 1);
    line->addWidget(aButton);
    grid->addLayout(line, row, column + 1);
}

TkoLookupComboBox *TkoListForm::AddLookupRow(const QString &aLabel, const QString &aName, const QString &aFieldName,
                                             TkoDataSource *aListSource, const QString &aListField,
                                             std::function<int32_t(int32_t)> aSelect)
{
    auto *combo = new TkoLookupComboBox(pnlDetail);
    combo->setObjectName(aName);
    combo->SetFieldName(aFieldName);
    combo->ListFieldNames = aListField;
    combo->SetListSource(aListSource);
    if (!aSelect) {
        AddDetailRow(aLabel, combo);
        return combo;
    }
    auto *button = new TkoButton(QStringLiteral("..."), pnlDetail);
    // The button is named from the combo's name minus its first two characters, e.g. "cbUnit"
    // gives "btnUnit".
    button->setObjectName(QStringLiteral("btn") + aName.mid(2));
    button->setFixedWidth(28);
    connect(button, &QAbstractButton::clicked, this, [this, combo, aListSource, select = std::move(aSelect)] {
        try {
            // The chooser acts only while the record is being edited.
            if (!fdcSzn->GetIsEditing())
                return;
            const QVariant current = combo->EditValue();
            // -1 is passed when the combo holds no value.
            const int32_t chosen = select(current.isValid() ? current.toInt() : -1);
            // The list is refreshed before the chosen id is set, so an entry just created in the
            // chooser can be found.
            if (DataSet *list = aListSource->GetDataSet())
                list->Refresh();
            combo->SetEditValue(chosen);
        } catch (const std::exception &error) {
            // Any failure in the chooser is shown as an error dialog instead of escaping the click
            // handler.
            ShowMsgDlg(windowTitle(), QString::fromUtf8(error.what()), mtError, {mbOK});
        }
    });
    AddDetailRow(aLabel, combo, button);
    return combo;
}

void TkoListForm::BindLookup(const QString &aColumnName, TkoDataSource *aListSource)
{
    // The list source is opened on demand so its data set exists for the column's lookup.
    if (!aListSource->Active())
        aListSource->Initialize();
    const int column = viewSzn->ColumnIndex(aColumnName);
    // A column name that is not in the view is silently skipped.
    if (column < 0)
        return;
    viewSzn->Column(column).lookupDataSet = aListSource->GetDataSet();
    viewSzn->viewport()->update();
}

void TkoListForm::FinishForm(QWidget *aFocusOnEdit)
{
    // Called after all detail rows exist, because the controller receives the filled detail panel
    // here.
    viewSzn->SetDataSource(srcSzn);
    fdcSzn->SetDetailPanel(pnlDetail);
    fdcSzn->SetSelectionPanel(pnlSelection);
    fdcSzn->SetSetFocusOnEditTo(aFocusOnEdit);
    fdcSzn->SetGridDBTableView(viewSzn);
    m_pages->SetFormDataController(fdcSzn);
    // The detail sheet always shows all its editors; the grid gives way when the window is made smaller.
    m_pages->setMinimumHeight(m_pages->sizeHint().height());
    koFormLoaded(this);
}

void TkoListForm::showEvent(QShowEvent *aEvent)
{
    QDialog::showEvent(aEvent);
    // Only the first show updates the controller, focuses the grid and calls FirstShown.
    if (m_shown)
        return;
    m_shown = true;
    fdcSzn->UpdateAfterMove();
    viewSzn->setFocus();
    FirstShown();
}

void TkoListForm::closeEvent(QCloseEvent *aEvent)
{
    // An edit in progress is saved or cancelled first, as the controller asks.
    if (fdcSzn->GetIsEditing()) {
        // Cancel may leave the edit running, for example when the user declines. The close is then
        // refused.
        fdcSzn->OnClickCancel(this);
        if (fdcSzn->GetIsEditing()) {
            aEvent->ignore();
            return;
        }
    }
    QDialog::closeEvent(aEvent);
}
