/*
 * Builds the report window: a tree of original reports and user copies on the left, and a preview
 * with page and zoom controls on the right, with the commands in a menu bar and toolbars. The
 * window owns its TdmPrintReports and one TkoReport whose template is replaced each time the
 * focused tree row changes. The tree's scroll handlers call CancelPreview and AssignReport unless
 * m_loading is set; showEvent clears that flag on the first showing. Generate sets m_generating,
 * disables everything but the stop button and processes events while the report runs. Most actions
 * return early during a run, and the records and parameters from SetPrintInfo are applied before
 * each one.
 */
#include "frmPrintReportsUnit.h"

#include "dmPrintReportsUnit.h"
#include "koPrintReportsResUnit.h"
#include "koPrintReportsRoutines.h"
#include "koPrintReportsUnit.h"

#include <koApplicationServices.h>
#include <koDBTreeList.h>
#include <koException.h>
#include <koFormHeader.h>
#include <koFormSaver.h>
#include <koLoadable.h>
#include <koReport.h>
#include <koSplitter.h>

#include <ReportPreview.h>
#include <ReportTemplate.h>

#include <QAction>
#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QMenuBar>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QScreen>
#include <QSpinBox>
#include <QStackedWidget>
#include <QStatusBar>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <exception>

TfrmPrintReports *frmPrintReports = nullptr;

namespace {

const QString FieldData = QStringLiteral("Data");
const QString FieldIsOriginal = QStringLiteral("IsOriginal");
const QString FieldParentID = QStringLiteral("ParentID");
const QString FieldNazev = QStringLiteral("Nazev");

} // namespace

// The data module is created only when none exists yet; otherwise m_dm stays null and the
// constructor throws below, so only one window can hold the data at a time.
TfrmPrintReports::TfrmPrintReports(QWidget *aParent)
    : QDialog(aParent)
    , m_dm(dmPrintReports ? nullptr : std::make_unique<TdmPrintReports>())
    , m_report(std::make_unique<TkoReport>())
{
    setObjectName(QStringLiteral("frmPrintReports"));
    setWindowTitle(QString::fromUtf8(_STR_PR_WindowCaption));
    setWindowFlag(Qt::WindowMaximizeButtonHint);
    m_report->setObjectName(QStringLiteral("ppReport"));
    // Throwing here destroys the members already made, including the report.
    if (!m_dm)
        throw koException(QString::fromUtf8(_STR_PR_WindowOpen));
    // Without a connection the report gets no database mapper, and copy operations later throw
    // from the data module.
    if (SqlConnection *connection = koPrintReportsDataConnection())
        m_report->SetDatabaseMapper(connection);
    CreateCommands();
    CreateLayout();
    m_saver = new TkoFormSaver(this);
    // The saver stores this window's settings under the koPrintReports module.
    m_saver->OnGetModule = [](QObject *, TkoCustomModule *&aModule) { aModule = koPrintReports; };
    m_tree->SetFormSaver(m_saver);
    m_splitter->SetFormSaver(m_saver);
    // The default size is set before koPlaceForm.
    resize(1140, 680);
    koFormLoaded(this);
    koPlaceForm(this, m_saver);

    // The moves in the tree load the report of the row; a fault is shown there, never passed to the event loop.
    DataSet &tree = m_dm->memtblOriginalReports();
    // Leaving a row drops its preview, so a page of the previous report is never shown next to the
    // new row.
    tree.BeforeScroll = [this](DataSet &) {
        if (!m_loading)
            CancelPreview();
    };
    tree.AfterScroll = [this](DataSet &) {
        if (m_loading)
            return;
        // Only std::exception is caught here.
        try {
            AssignReport();
        } catch (const std::exception &error) {
            ShowError(QString::fromUtf8(error.what()));
        }
        UpdateControls();
    };
}

TfrmPrintReports::~TfrmPrintReports()
{
    // The handlers capture this, so they are cleared before the window's members go.
    DataSet &tree = m_dm->memtblOriginalReports();
    tree.BeforeScroll = nullptr;
    tree.AfterScroll = nullptr;
    // The preview's controls are deleted after this window's own members: a page or zoom box that loses the
    // focus on its way out says its editing finished, which must not reach a window being taken down.
    for (QObject *control : {static_cast<QObject *>(m_page), static_cast<QObject *>(m_zoom), static_cast<QObject *>(m_viewer)})
        if (control)
            control->disconnect(this);
    // The tree list goes before the data it shows.
    delete m_tree;
    m_tree = nullptr;
}

QAction *TfrmPrintReports::NewCommand(const QString &aName, const char *aCaption, const QKeySequence &aShortcut,
                                      void (TfrmPrintReports::*aHandler)())
{
    auto *action = new QAction(QString::fromUtf8(aCaption), this);
    action->setObjectName(aName);
    action->setShortcut(aShortcut);
    action->setShortcutContext(Qt::WindowShortcut);
    addAction(action);
    if (aHandler) {
        connect(action, &QAction::triggered, this, [this, aHandler] {
            // A command's fault is shown here: nothing escapes into the event loop.
            try {
                (this->*aHandler)();
            } catch (const std::exception &error) {
                ShowError(QString::fromUtf8(error.what()));
            }
        });
    }
    return action;
}

QAction *TfrmPrintReports::Command(const QString &aName) const
{
    // Null for an unknown name. Callers use the result directly, so each name asked for must be
    // created in CreateCommands.
    return findChild<QAction *>(aName, Qt::FindDirectChildrenOnly);
}

void TfrmPrintReports::CreateCommands()
{
    // Must run before CreateLayout, which looks every command up by name.
    QStyle *look = style();
    NewCommand(QStringLiteral("btnPrint"), _STR_PR_Print, QKeySequence(Qt::CTRL | Qt::Key_P), &TfrmPrintReports::btnPrintClick);
    NewCommand(QStringLiteral("btnExportToPDF"), _STR_PR_ExportToPDF, QKeySequence(Qt::CTRL | Qt::Key_E),
               &TfrmPrintReports::btnExportToPDFClick)
        ->setIcon(look->standardIcon(QStyle::SP_FileIcon));
    NewCommand(QStringLiteral("btnAdd"), _STR_PR_Add, QKeySequence(Qt::CTRL | Qt::Key_N), &TfrmPrintReports::btnAddClick)
        ->setIcon(look->standardIcon(QStyle::SP_FileDialogNewFolder));
    NewCommand(QStringLiteral("btnDel"), _STR_PR_Del, QKeySequence(Qt::CTRL | Qt::Key_Y), &TfrmPrintReports::btnDelClick)
        ->setIcon(look->standardIcon(QStyle::SP_TrashIcon));
    NewCommand(QStringLiteral("btnEdit"), _STR_PR_Edit, QKeySequence(Qt::Key_F2), &TfrmPrintReports::btnEditClick)
        ->setIcon(look->standardIcon(QStyle::SP_FileDialogContentsView));
    NewCommand(QStringLiteral("btnRename"), _STR_PR_Rename, {}, &TfrmPrintReports::btnRenameClick)
        ->setIcon(look->standardIcon(QStyle::SP_FileDialogDetailedView));
    NewCommand(QStringLiteral("btnLoad"), _STR_PR_Load, {}, &TfrmPrintReports::btnLoadClick)
        ->setIcon(look->standardIcon(QStyle::SP_DialogOpenButton));
    NewCommand(QStringLiteral("btnSave"), _STR_PR_Save, {}, &TfrmPrintReports::btnSaveClick)
        ->setIcon(look->standardIcon(QStyle::SP_DialogSaveButton));
    // Close has no handler through NewCommand; it goes to reject, which stops a running generation
    // instead of closing.
    QAction *close = NewCommand(QStringLiteral("btnClose"), _STR_PR_Close, QKeySequence(Qt::ALT | Qt::Key_F4), nullptr);
    connect(close, &QAction::triggered, this, &QDialog::reject);
    QAction *outline = NewCommand(QStringLiteral("btnOutline"), _STR_PR_Outline, {}, &TfrmPrintReports::btnOutlineClick);
    outline->setCheckable(true);
    outline->setIcon(look->standardIcon(QStyle::SP_FileDialogListView));
    NewCommand(QStringLiteral("btnFirst"), _STR_PR_First, QKeySequence(Qt::CTRL | Qt::Key_PageUp), &TfrmPrintReports::btnFirstClick)
        ->setIcon(look->standardIcon(QStyle::SP_MediaSkipBackward));
    NewCommand(QStringLiteral("btnPrior"), _STR_PR_Prior, QKeySequence(Qt::CTRL | Qt::Key_Left), &TfrmPrintReports::btnPriorClick)
        ->setIcon(look->standardIcon(QStyle::SP_MediaSeekBackward));
    NewCommand(QStringLiteral("btnNext"), _STR_PR_Next, QKeySequence(Qt::CTRL | Qt::Key_Right), &TfrmPrintReports::btnNextClick)
        ->setIcon(look->standardIcon(QStyle::SP_MediaSeekForward));
    NewCommand(QStringLiteral("btnLast"), _STR_PR_Last, QKeySequence(Qt::CTRL | Qt::Key_PageDown), &TfrmPrintReports::btnLastClick)
        ->setIcon(look->standardIcon(QStyle::SP_MediaSkipForward));
    NewCommand(QStringLiteral("btnFitPage"), _STR_PR_FitPage, QKeySequence(Qt::CTRL | Qt::Key_F), &TfrmPrintReports::btnFitPageClick);
    NewCommand(QStringLiteral("btnPageWidth"), _STR_PR_PageWidth, QKeySequence(Qt::CTRL | Qt::Key_W),
               &TfrmPrintReports::btnPageWidthClick);
    NewCommand(QStringLiteral("btnZoom100"), _STR_PR_Zoom100, {}, &TfrmPrintReports::btnZoom100Click);
    // The preview starts on no page, so going back is off.
    Command(QStringLiteral("btnFirst"))->setEnabled(false);
    Command(QStringLiteral("btnPrior"))->setEnabled(false);
}

void TfrmPrintReports::CreateLayout()
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    m_menu = new QMenuBar(this);
    m_menu->setObjectName(QStringLiteral("barMain"));
    m_menu->setWindowTitle(QString::fromUtf8(_STR_PR_MainBar));
    QMenu *reportMenu = m_menu->addMenu(QString::fromUtf8(_STR_PR_MenuReport));
    for (const char *name : {"btnPrint", "btnExportToPDF", "btnAdd", "btnDel", "btnEdit", "btnRename", "btnLoad", "btnSave"})
        reportMenu->addAction(Command(QString::fromLatin1(name)));
    reportMenu->addSeparator();
    reportMenu->addAction(Command(QStringLiteral("btnClose")));
    QMenu *previewMenu = m_menu->addMenu(QString::fromUtf8(_STR_PR_MenuPreview));
    for (const char *name : {"btnOutline", "btnFirst", "btnPrior", "btnNext", "btnLast", "btnFitPage", "btnPageWidth", "btnZoom100"})
        previewMenu->addAction(Command(QString::fromLatin1(name)));
    layout->setMenuBar(m_menu);

    m_header = new TkoFormHeader(this);
    m_header->SetHeaderCaption(QString::fromUtf8(_STR_PR_Header));
    m_header->SetHeaderPicture(style()->standardIcon(QStyle::SP_FileDialogDetailedView).pixmap(24, 24).toImage());
    layout->addWidget(m_header);

    m_reportBar = new QToolBar(QString::fromUtf8(_STR_PR_MenuReport), this);
    m_reportBar->setObjectName(QStringLiteral("barReport"));
    m_reportBar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    for (const char *name : {"btnAdd", "btnDel", "btnEdit", "btnRename", "btnLoad", "btnSave"})
        m_reportBar->addAction(Command(QString::fromLatin1(name)));
    layout->addWidget(m_reportBar);

    m_splitter = new TkoSplitter(Qt::Horizontal, this);
    m_splitter->setObjectName(QStringLiteral("splReports"));
    m_splitter->AutoLoadSavePosition = true;
    layout->addWidget(m_splitter, 1);

    // Nodes are keyed by ID and hung under ParentID; the root value -1 matches the two root rows.
    m_tree = new TkoDBTreeList(m_splitter);
    m_tree->setObjectName(QStringLiteral("tlReports"));
    m_tree->SetKeyField(QStringLiteral("ID"));
    m_tree->SetParentField(FieldParentID);
    m_tree->SetRootValue(-1);
    m_tree->SetDataSource(&m_dm->srcOriginalReports());
    m_tree->header()->hide();
    m_tree->SetColumnAutoWidth(true);
    const int nazev = m_tree->ColumnIndex(FieldNazev);
    // Only the name column is visible.
    for (int column = 0; column < m_tree->ColumnCount(); ++column)
        m_tree->SetColumnVisible(column, column == nazev);
    // The two roots show their category texts.
    GridColumn &name = m_tree->Column(nazev);
    DataSet *tree = &m_dm->memtblOriginalReports();
    // Root rows have an empty Nazev, so their Category text is shown instead.
    name.onGetDisplayText = [tree](int aRow, QString &aText) {
        const bool root = tree->ValueAt(aRow, tree->FieldIndex(FieldParentID)).toInt() == -1;
        aText = tree->ValueAt(aRow, tree->FieldIndex(root ? QStringLiteral("Category") : FieldNazev)).toString();
    };
    m_tree->SetCategorized(true);
    m_tree->SetCategoryColumn(m_tree->ColumnIndex(QStringLiteral("Category")));
    m_tree->SetSortKeys({{nazev, Qt::AscendingOrder}});
    m_tree->setMinimumWidth(220);

    m_previewPanel = new QWidget(m_splitter);
    m_previewPanel->setObjectName(QStringLiteral("pnlPreview"));
    auto *previewLayout = new QVBoxLayout(m_previewPanel);
    previewLayout->setContentsMargins(0, 0, 0, 0);
    previewLayout->setSpacing(0);
    m_previewBar = new QToolBar(QString::fromUtf8(_STR_PR_MenuPreview), m_previewPanel);
    m_previewBar->setObjectName(QStringLiteral("barPreview"));
    for (const char *name : {"btnPrint", "btnExportToPDF", "btnOutline"})
        m_previewBar->addAction(Command(QString::fromLatin1(name)));
    for (const char *name : {"btnPrint", "btnExportToPDF"})
        if (auto *button = qobject_cast<QToolButton *>(m_previewBar->widgetForAction(Command(QString::fromLatin1(name)))))
            button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_previewBar->addSeparator();
    m_previewBar->addAction(Command(QStringLiteral("btnFirst")));
    m_previewBar->addAction(Command(QStringLiteral("btnPrior")));
    m_page = new QSpinBox(m_previewBar);
    m_page->setObjectName(QStringLiteral("dtPage"));
    // The upper bound is provisional; PreviewReport narrows it to the page count.
    m_page->setRange(1, 9999);
    m_page->setMinimumWidth(m_page->sizeHint().width()); // as wide whatever the number of pages shown
    m_page->setToolTip(QString::fromUtf8(_STR_PR_Page));
    m_previewBar->addWidget(m_page);
    m_previewBar->addAction(Command(QStringLiteral("btnNext")));
    m_previewBar->addAction(Command(QStringLiteral("btnLast")));
    m_previewBar->addSeparator();
    for (const char *name : {"btnFitPage", "btnPageWidth", "btnZoom100"})
        m_previewBar->addAction(Command(QString::fromLatin1(name)));
    m_zoom = new QSpinBox(m_previewBar);
    m_zoom->setObjectName(QStringLiteral("dtZoom"));
    // Zoom can be typed from 10 % to 800 %, in steps of 10.
    m_zoom->setRange(10, 800);
    m_zoom->setSingleStep(10);
    m_zoom->setSuffix(QStringLiteral(" %"));
    m_zoom->setValue(100);
    m_zoom->setToolTip(QString::fromUtf8(_STR_PR_Zoom));
    m_previewBar->addWidget(m_zoom);
    previewLayout->addWidget(m_previewBar);

    m_previewStack = new QStackedWidget(m_previewPanel);
    m_previewHint = new QLabel(QString::fromUtf8(_STR_PR_PreviewHint), m_previewStack);
    m_previewHint->setObjectName(QStringLiteral("lblPreviewHint"));
    m_previewHint->setAlignment(Qt::AlignCenter);
    m_previewHint->setCursor(Qt::PointingHandCursor);
    // A click on the hint starts a preview (see eventFilter).
    m_previewHint->installEventFilter(this);
    m_viewer = new ReportPreview(m_previewStack);
    m_viewer->setObjectName(QStringLiteral("ppViewer"));
    m_viewer->setToolsVisible(false);
    m_viewer->setOutlineVisible(false);
    m_viewer->setZoomMode(ReportPreview::ZoomMode::WholePage);
    // The hint is added first, so it shows until a preview is made.
    m_previewStack->addWidget(m_previewHint);
    m_previewStack->addWidget(m_viewer);
    previewLayout->addWidget(m_previewStack, 1);
    m_status = new QStatusBar(m_previewPanel);
    m_statusText = new QLabel(m_status);
    m_status->addWidget(m_statusText, 1);
    m_progress = new QProgressBar(m_status);
    m_progress->setObjectName(QStringLiteral("pbGenerate"));
    // A 0..0 range makes the bar a busy indicator with no percentage.
    m_progress->setRange(0, 0);
    m_progress->setMinimumWidth(260);
    m_progress->hide();
    m_status->addPermanentWidget(m_progress);
    m_stop = new QPushButton(QString::fromUtf8(_STR_PR_StopGenerate), m_status);
    m_stop->setObjectName(QStringLiteral("btnStopGenerate"));
    m_stop->hide();
    m_status->addPermanentWidget(m_stop);
    // The click reaches the window during a run because the progress callback processes events.
    connect(m_stop, &QPushButton::clicked, this, [this] { m_report->Cancel(); });
    m_status->setSizeGripEnabled(false);
    previewLayout->addWidget(m_status);

    m_splitter->addWidget(m_tree);
    m_splitter->addWidget(m_previewPanel);
    // The list keeps its width when the window is laid out on showing; the preview takes the rest. (Sizes set
    // now, before the splitter has its width, would be shared out again in proportion to the panes' hints.)
    m_splitter->SetPosition(280);

    connect(m_viewer, &ReportPreview::currentPageChanged, this, [this](int aPage) {
        // The viewer counts pages from 0 and the box from 1. The blocker keeps this programmatic
        // update from emitting the box's signals.
        const QSignalBlocker block(m_page);
        m_page->setValue(aPage + 1);
        m_statusText->setText(m_viewer->statusText());
    });
    connect(m_page, &QSpinBox::editingFinished, this, [this] {
        // Typing 3 shows page index 2.
        m_viewer->setCurrentPage(m_page->value() - 1);
        UpdateMovePageButtons(false);
    });
    connect(m_zoom, &QSpinBox::editingFinished, this, [this] {
        m_viewer->setZoomPercent(m_zoom->value());
        ShowZoom();
    });
}

void TfrmPrintReports::SetPrintInfo(const QString &aRecords, const QString &aParams)
{
    // Kept for PrepareReport before every generation.
    m_records = aRecords;
    m_params = aParams;
}

void TfrmPrintReports::showEvent(QShowEvent *aEvent)
{
    QDialog::showEvent(aEvent);
    // The work below is done only on the first showing, while loading is still flagged.
    if (!m_loading)
        return;
    m_tree->expandAll();
    // The list is widened to show its longest report name whole, measured in the font in use, as far as the
    // preview keeps two fifths of the window: on a small screen, or in a wide font, the names come first (the
    // preview shows its page smaller).
    const int names = static_cast<const QAbstractItemView *>(m_tree)->sizeHintForColumn(0) + 2 * m_tree->frameWidth() + m_tree->verticalScrollBar()->sizeHint().width();
    if (m_splitter->Position() < names)
        m_splitter->SetPosition(std::min(names, width() * 3 / 5));
    m_tree->FocusTopNode();
    // Still under the loading flag, so this move loads nothing.
    m_dm->memtblOriginalReports().First();
    m_loading = false;
    // The window opens on the group's first report, its template read as for any row moved to, so that the
    // preview's hint, print and export act on that report at once.
    const int group = m_tree->FocusedNode();
    const std::vector<int> order = m_tree->DepthFirst();
    // With the flag cleared, focusing the first child of the group (the next node in depth-first
    // order) loads it through AfterScroll.
    if (m_tree->HasChildren(group) && order.size() > 1)
        m_tree->FocusNode(order[1]);
    UpdateControls();
}

bool TfrmPrintReports::eventFilter(QObject *aWatched, QEvent *aEvent)
{
    // Only a released click counts, and never during loading or a run.
    if (aWatched == m_previewHint && aEvent->type() == QEvent::MouseButtonRelease && !m_loading && !m_generating) {
        try {
            AssignReport();
            PreviewReport();
            UpdateControls();
        } catch (const std::exception &error) {
            ShowError(QString::fromUtf8(error.what()));
        }
        // The click is consumed even when loading or previewing failed.
        return true;
    }
    return QDialog::eventFilter(aWatched, aEvent);
}

bool TfrmPrintReports::OnRootRow() const
{
    const DataSet &tree = m_dm->memtblOriginalReports();
    // An empty table counts as a root row, so every row command is off.
    return tree.IsEmpty() || tree.FieldByName(FieldParentID)->AsInteger() == -1;
}

bool TfrmPrintReports::OnCopyRow() const
{
    // A copy is any non-root row whose IsOriginal is false.
    return !OnRootRow() && !m_dm->memtblOriginalReports().FieldByName(FieldIsOriginal)->AsBoolean();
}

int TfrmPrintReports::CurrentCopyID() const
{
    if (!OnCopyRow())
        return -1;
    bool ok = false;
    // A copy row holds its ID as text: "42" gives 42, and anything unparsable gives -1.
    const int id = m_dm->memtblOriginalReports().FieldByName(FieldData)->AsString().toInt(&ok);
    return ok ? id : -1;
}

QString TfrmPrintReports::CurrentName() const
{
    return m_dm->memtblOriginalReports().FieldByName(FieldNazev)->AsString();
}

void TfrmPrintReports::ShowError(const QString &aText) const
{
    ShowMsgDlg(QString::fromUtf8(_STR_Error), aText, mtError, {mbOK});
}

void TfrmPrintReports::AssignReport()
{
    DataSet &tree = m_dm->memtblOriginalReports();
    // Two rows or fewer means only the roots exist; the template is left as it is.
    if (m_loading || tree.RecordCount() <= 2)
        return;
    // Five steps are announced and at most three are taken.
    TkoPrintReportsProgress progress(QString::fromUtf8(_STR_WAIT_LoadingReport), 5);
    progress.StepIt();
    Report &layout = m_report->Template();
    if (OnRootRow()) {
        // A root has no report, so the template is emptied.
        layout.resetLayout();
        layout.name.clear();
        layout.documentName.clear();
        progress.StepIt();
        return;
    }
    QByteArray source;
    if (!OnCopyRow()) {
        // An original's template comes from its tree row.
        source = tree.FieldByName(FieldData)->AsBytes();
    } else {
        const int id = CurrentCopyID();
        // A copy's template is read from the table. A missing row empties the layout and is
        // reported.
        const std::optional<QByteArray> stored = id >= 0 ? m_dm->ReadCopy(id) : std::nullopt;
        if (!stored) {
            layout.resetLayout();
            ShowError(QString::fromUtf8(_STR_PR_CopyNotLoaded).arg(CurrentName(), QString::fromUtf8(_STR_PR_CopyMissing)));
            return;
        }
        source = *stored;
    }
    progress.StepIt();
    QString error;
    if (!ReportTemplate::load(source, layout, &error)) {
        // A copy whose template cannot be read is reported; the window goes on with an empty layout.
        layout.resetLayout();
        ShowError(QString::fromUtf8(_STR_PR_CopyNotLoaded).arg(CurrentName(), error));
        return;
    }
    // A copy keeps the name it was given in the tree.
    if (OnCopyRow())
        layout.documentName = CurrentName();
    progress.StepIt();
}

void TfrmPrintReports::CancelPreview()
{
    // Does nothing while loading or while a run is in progress.
    if (m_loading || m_generating)
        return;
    m_report->Cancel();
    m_previewStack->setCurrentWidget(m_previewHint);
    // Drops the pages, and m_previewed below disables the page buttons.
    m_viewer->setPages(nullptr);
    m_statusText->clear();
    m_previewed = false;
}

std::shared_ptr<const ReportPageCache> TfrmPrintReports::Generate(QString &aError)
{
    // Guards against a second run started from the events processed during this one.
    if (m_generating)
        return nullptr;
    m_generating = true;
    // While the report is made, the window processes its events between rows and bands; everything but the
    // stop button waits, so that nothing changes the report or the database under the run.
    const QList<QWidget *> still = {m_menu, m_reportBar, m_previewBar, m_tree, m_previewStack};
    for (QWidget *widget : still)
        if (widget)
            widget->setEnabled(false);
    m_statusText->setText(QString::fromUtf8(_STR_WAIT_LoadingReport));
    m_progress->show();
    m_stop->show();
    m_stop->setFocus();
    // Each progress report fills the stage's %1 with the count, then processes events for up to 50
    // ms.
    m_report->SetProgress([this](const QString &aStage, qint64 aDone) {
        m_statusText->setText(aStage.arg(aDone));
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    });
    std::shared_ptr<const ReportPageCache> pages;
    // An exception becomes the error text, so the cleanup below always runs.
    try {
        pages = m_report->Generate(&aError);
    } catch (const std::exception &error) {
        aError = QString::fromUtf8(error.what());
    }
    m_report->SetProgress(nullptr);
    m_progress->hide();
    m_stop->hide();
    for (QWidget *widget : still)
        if (widget)
            widget->setEnabled(true);
    m_generating = false;
    return pages;
}

void TfrmPrintReports::reject()
{
    // Esc or closing the window stops a generation first; the window stays until it has ended.
    if (m_generating) {
        // The window stays open; the run ends and returns, and a later close goes through.
        m_report->Cancel();
        return;
    }
    QDialog::reject();
}

void TfrmPrintReports::PreviewReport()
{
    if (m_loading || m_generating)
        return;
    // The window is redrawn before the run starts.
    repaint();
    m_previewStack->setCurrentWidget(m_viewer);
    PrepareReport(*m_report, m_records, m_params);
    QString error;
    std::shared_ptr<const ReportPageCache> pages = Generate(error);
    // Pages are set even when an error came back, and the error is shown afterwards.
    m_viewer->setPages(pages);
    m_previewed = true;
    // With no pages the maximum stays 1.
    m_page->setMaximum(std::max(1, m_viewer->pageCount())); // no page number past the last can be typed in
    m_page->setValue(1);
    m_statusText->setText(m_viewer->statusText());
    ShowZoom();
    if (!error.isEmpty())
        ShowError(error);
}

void TfrmPrintReports::UpdateControls()
{
    const bool root = OnRootRow();
    const bool copy = OnCopyRow();
    // These four act only on a copy; the four after them act on any non-root row.
    for (const char *name : {"btnEdit", "btnRename", "btnLoad", "btnDel"})
        Command(QString::fromLatin1(name))->setEnabled(copy);
    Command(QStringLiteral("btnAdd"))->setEnabled(!root);
    Command(QStringLiteral("btnSave"))->setEnabled(!root);
    Command(QStringLiteral("btnPrint"))->setEnabled(!root);
    Command(QStringLiteral("btnExportToPDF"))->setEnabled(!root);
    UpdateMovePageButtons(false);
}

void TfrmPrintReports::UpdateMovePageButtons(bool aOnLastPage)
{
    const bool root = OnRootRow();
    // The preview bar is hidden on a root row.
    m_previewBar->setVisible(!root);
    // Page buttons need a preview with at least one page.
    const bool previewed = m_previewed && m_viewer->pageCount() > 0;
    const int page = m_viewer->currentPage() + 1;
    Command(QStringLiteral("btnFirst"))->setEnabled(previewed && page > 1);
    Command(QStringLiteral("btnPrior"))->setEnabled(previewed && page > 1);
    // Example: with 5 pages and index 4, page 5 reaches the count, so Next and Last are off.
    const bool last = aOnLastPage || page >= m_viewer->pageCount();
    Command(QStringLiteral("btnNext"))->setEnabled(previewed && !last);
    Command(QStringLiteral("btnLast"))->setEnabled(previewed && !last);
}

void TfrmPrintReports::ShowZoom()
{
    // The blocker keeps the programmatic value change from emitting the box's signals.
    const QSignalBlocker block(m_zoom);
    m_zoom->setValue(m_viewer->zoomPercent());
}
