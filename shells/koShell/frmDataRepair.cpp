/*
 * Runs the data maintenance wizard: a welcome page, one page for each of the three server tasks
 * (recover, reindex, pack) and a finished page. Next on the welcome page, or a 2-second timer in
 * unattended mode, queues pageWelcomeNextButtonClick, which calls RunSteps; RunSteps runs the
 * tasks in order through TkoDatabaseServer, and the server reports each table through
 * koDBTaskInfoChangeEvent, which updates the bars and adds rows to the one results list.
 * m_taskInfo.Cancel, m_running and m_ran are shared by the hooks, the close handlers and the run.
 * Closing is refused while a task runs; instead the cancel flag is set and the run ends itself
 * with Rejected.
 */
#include "frmDataRepair.h"

#include "koResStrWindows.h"
#include "koShellCommands.h"
#include "koShellErrors.h"
#include "koShellText.h"

#include <koApplicationServices.h>
#include <koDatabaseServer.h>
#include <koErrorDialog.h>
#include <koFormHeader.h>
#include <koWizard.h>

#include <QCloseEvent>
#include <QCoreApplication>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// The resource texts of one task. The Done and Cancelled texts are "operation;result" pairs, and
// AddResult splits them at the first ';'.
struct StepTexts
{
    const char *Bar;
    const char *Done;
    const char *Cancelled;
};

// Indexed directly by the step value in koDBTaskInfoChangeEvent, so the entries must follow the
// step order recover, reindex, pack.
const StepTexts stepTexts[] = {
    {_STR_RepairRecoverBar, _STR_RepairRecoverDone, _STR_RepairRecoverCancelled},
    {_STR_RepairReindexBar, _STR_RepairReindexDone, _STR_RepairReindexCancelled},
    {_STR_RepairPackBar, _STR_RepairPackDone, _STR_RepairPackCancelled},
};

// The page of each step in the wizard (the welcome page is 0).
int pageOf(int aStep)
{
    // For example, the pack task, third of the three, is on page 3; page 4 is the finished page.
    return aStep + 1;
}

} // namespace

TfrmDataRepair::TfrmDataRepair(TkoDatabaseServer *aServer, QWidget *aParent)
    : QDialog(aParent)
    , m_server(aServer)
{
    setObjectName(QStringLiteral("frmDataRepair"));
    setWindowTitle(koShellText(_STR_RepairCaption));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_header = new TkoFormHeader(this);
    m_header->setObjectName(QStringLiteral("koFormHeader"));
    m_header->SetHeaderCaption(koShellText(_STR_RepairHeader));
    m_header->SetHeaderPicture(koShellHeaderPicture());
    layout->addWidget(m_header);
    m_wizard = new TkoWizard(this);
    m_wizard->setObjectName(QStringLiteral("wzrdRepair"));
    layout->addWidget(m_wizard, 1);

    // A single results panel shared by every task page and the finished page; ShowStep moves it
    // into the layout of the page being shown.
    m_pnlResults = new QWidget(this);
    m_pnlResults->setObjectName(QStringLiteral("pnlResults"));
    auto *resultsLayout = new QVBoxLayout(m_pnlResults);
    resultsLayout->setContentsMargins(0, 0, 0, 0);
    m_lbResults = new QTreeWidget(m_pnlResults);
    m_lbResults->setObjectName(QStringLiteral("lbResults"));
    m_lbResults->setColumnCount(2);
    m_lbResults->setHeaderLabels({koShellText(_STR_RepairColOperation), koShellText(_STR_RepairColResult)});
    m_lbResults->setRootIsDecorated(false);
    m_lbResults->setUniformRowHeights(true);
    m_lbResults->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    m_lbResults->header()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    m_lbResults->header()->setStretchLastSection(false);
    resultsLayout->addWidget(m_lbResults);
    // The list goes into the page that runs; until then it is nowhere.
    m_pnlResults->hide();

    // The welcome page.
    m_pages[0] = new QWidget;
    m_pages[0]->setObjectName(QStringLiteral("pageWelcome"));
    auto *welcome = new QVBoxLayout(m_pages[0]);
    auto *text = new QLabel(koShellText(_STR_RepairWelcomeText), m_pages[0]);
    text->setObjectName(QStringLiteral("lblWelcome"));
    text->setTextFormat(Qt::RichText);
    text->setWordWrap(true);
    text->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    welcome->addWidget(text, 1);
    m_panels[0] = welcome;
    m_wizard->AddPage(m_pages[0], koShellText(_STR_RepairWelcomeTitle), koShellText(_STR_RepairWelcomeSub),
                      TkoWizardButton::Next | TkoWizardButton::Cancel);
    const char *titles[] = {_STR_RepairRecoverTitle, _STR_RepairReindexTitle, _STR_RepairPackTitle};
    const char *subtitles[] = {_STR_RepairRecoverSub, _STR_RepairReindexSub, _STR_RepairPackSub};
    // Task pages have Cancel only and no Next, so a person cannot leave them; only RunSteps moves
    // between them.
    for (int step = StepRecover; step <= StepPack; ++step)
        m_wizard->AddPage(CreateTaskPage(step), koShellText(titles[step]), koShellText(subtitles[step]),
                          static_cast<TkoWizardButtons>(TkoWizardButton::Cancel));
    // Its layout is kept in m_panels[4] so ShowStep can put the results list under the finished
    // page.
    m_pages[4] = new QWidget;
    m_pages[4]->setObjectName(QStringLiteral("pageFinished"));
    m_panels[4] = new QVBoxLayout(m_pages[4]);
    m_wizard->AddPage(m_pages[4], koShellText(_STR_RepairFinishedTitle), koShellText(_STR_RepairFinishedSub),
                      static_cast<TkoWizardButtons>(TkoWizardButton::Finish));

    // Next on the welcome page starts the run; the pages after it are reached by the run alone.
    m_wizard->SetNextHook([this](int aFrom, int aProposed) {
        // Returning -1 keeps the wizard on the welcome page. The run is queued so the hook returns
        // before RunSteps, which processes events, starts. Once a run has begun or ended, Next
        // passes through.
        if (aFrom == 0 && !m_running && !m_ran) {
            QMetaObject::invokeMethod(this, &TfrmDataRepair::pageWelcomeNextButtonClick, Qt::QueuedConnection);
            return -1;
        }
        return aProposed;
    });
    m_wizard->SetCancelHook([this] {
        // Set first so that a running task sees it at its next change event. While running, the
        // hook refuses, and RunSteps closes the dialog as Rejected after the current task.
        m_taskInfo.Cancel = true;
        // A run in progress stops at its next check and then closes the wizard.
        return !m_running && FormCloseQuery();
    });
    m_wizard->SetFinishHook([this] { return FormCloseQuery(); });
    connect(m_wizard, &TkoWizard::Finished, this, [this] { done(QDialog::Accepted); });
    connect(m_wizard, &TkoWizard::Cancelled, this, [this] { done(QDialog::Rejected); });

    // The server calls this while a task runs; the destructor clears it.
    m_taskInfo.OnChangeEvent = [this](TkoDBTaskInfo &aInfo) { koDBTaskInfoChangeEvent(aInfo); };
    m_tmrWorking = new QTimer(this);
    m_tmrWorking->setObjectName(QStringLiteral("tmrWorking"));
    // While the timer runs it repaints every 25 ms and, in unattended mode, watches for the
    // finished page to close the dialog.
    m_tmrWorking->setInterval(25);
    connect(m_tmrWorking, &QTimer::timeout, this, &TfrmDataRepair::tmrWorkingTimer);
    m_tmrNoUserInteraction = new QTimer(this);
    m_tmrNoUserInteraction->setObjectName(QStringLiteral("tmrNoUserInteraction"));
    // The pause before an unattended run starts by itself.
    m_tmrNoUserInteraction->setInterval(2000);
    m_tmrNoUserInteraction->setSingleShot(true);
    connect(m_tmrNoUserInteraction, &QTimer::timeout, this, &TfrmDataRepair::tmrNoUserInteractionTimer);
    m_wizard->SetActivePage(0);
    resize(720, 480);
}

TfrmDataRepair::~TfrmDataRepair()
{
    // Drops the callback that captures this dialog.
    m_taskInfo.OnChangeEvent = nullptr;
}

// Builds one task page and records its bar and layout in m_bars[aStep], m_panels and m_pages at
// pageOf(aStep), where the run and the change event look them up.
QWidget *TfrmDataRepair::CreateTaskPage(int aStep)
{
    const char *names[] = {"pageRecover", "pageReindex", "pagePack"};
    const char *bars[] = {"pbRecover", "pbReindex", "pbPack"};
    auto *page = new QWidget;
    page->setObjectName(QString::fromLatin1(names[aStep]));
    auto *layout = new QVBoxLayout(page);
    auto *bar = new QProgressBar(page);
    bar->setObjectName(QString::fromLatin1(bars[aStep]));
    // A 0..0 range shows a busy indicator until the first change event sets the real table count.
    bar->setRange(0, 0);
    bar->setValue(0);
    bar->setTextVisible(true);
    bar->setFormat(koShellText(_STR_RepairBarCaption));
    bar->setAlignment(Qt::AlignCenter);
    layout->addWidget(bar);
    m_bars[aStep] = bar;
    // Only the pack page also shows record progress within the current table.
    if (aStep == StepPack) {
        m_lblPackRec = new QLabel(page);
        m_lblPackRec->setObjectName(QStringLiteral("lblPackRec"));
        layout->addWidget(m_lblPackRec);
        m_pbPackRec = new QProgressBar(page);
        m_pbPackRec->setObjectName(QStringLiteral("pbPackRec"));
        m_pbPackRec->setRange(0, 1);
        m_pbPackRec->setValue(0);
        m_pbPackRec->setTextVisible(false);
        m_pbPackRec->setMaximumHeight(10);
        layout->addWidget(m_pbPackRec);
    }
    m_panels[pageOf(aStep)] = layout;
    m_pages[pageOf(aStep)] = page;
    return page;
}

// --- start ---

void TfrmDataRepair::showEvent(QShowEvent *aEvent)
{
    QDialog::showEvent(aEvent);
    FormShow();
    // Activation may not follow a show (a window of a program without a desktop): the unattended run must
    // start either way.
    QMetaObject::invokeMethod(this, &TfrmDataRepair::FormActivate, Qt::QueuedConnection);
}

bool TfrmDataRepair::event(QEvent *aEvent)
{
    if (aEvent->type() == QEvent::WindowActivate)
        FormActivate();
    return QDialog::event(aEvent);
}

void TfrmDataRepair::FormShow()
{
    // Unattended, pages 0 to 3 lose every button so nothing can be pressed; the finished page
    // keeps Finish.
    if (!m_unattended)
        return;
    for (int page = 0; page <= pageOf(StepPack); ++page)
        m_wizard->SetPageButtons(page, static_cast<TkoWizardButtons>(TkoWizardButton::None));
}

void TfrmDataRepair::FormActivate()
{
    // Both WindowActivate and the call queued in showEvent land here; clearing the tag makes the
    // timer start at most once.
    if (m_unattended && m_noUserInteractionTag == 1) {
        m_noUserInteractionTag = 0;
        m_tmrNoUserInteraction->start();
    }
}

void TfrmDataRepair::tmrNoUserInteractionTimer()
{
    m_tmrNoUserInteraction->stop();
    pageWelcomeNextButtonClick();
}

void TfrmDataRepair::pageWelcomeNextButtonClick()
{
    // Guards against a second start, for example Next and the unattended timer both firing.
    if (m_running || m_ran)
        return;
    m_tmrWorking->start();
    // Clears a cancel left over from before the run.
    m_taskInfo.Cancel = false;
    m_step = StepRecover;
    RunSteps();
}

// --- the run ---

void TfrmDataRepair::ShowStep(int aStep)
{
    // With StepFinished the target is page 4; otherwise it is pageOf(aStep).
    m_step = aStep;
    const int page = aStep == StepFinished ? 4 : pageOf(aStep);
    // addWidget reparents the results panel, taking it out of the page it was on.
    m_panels[page]->addWidget(m_pnlResults, 1);
    m_pnlResults->show();
    m_wizard->SetActivePage(page);
    repaint();
    // Paints the new page before the blocking task starts and lets a Cancel click be handled.
    QCoreApplication::processEvents();
}

void TfrmDataRepair::RunSteps()
{
    m_running = true;
    m_wizard->SetBusy(true);
    m_lbResults->clear();
    m_failed = false;
    bool stopped = false;
    // The loop stops after the first task that fails. After a cancel, the remaining pages are
    // still shown but their tasks are skipped.
    for (int step = StepRecover; step <= StepPack && !stopped; ++step) {
        ShowStep(step);
        // Resets the bar to the busy indicator until the server's first report.
        m_bars[step]->setRange(0, 0);
        m_bars[step]->setValue(0);
        if (m_taskInfo.Cancel || m_wizard->CancelRequested()) {
            m_taskInfo.Cancel = true;
            continue;
        }
        stopped = !RunTask(step);
    }
    m_running = false;
    m_ran = true;
    m_wizard->SetBusy(false);
    m_cancelled = m_taskInfo.Cancel || m_wizard->CancelRequested();
    if (m_cancelled) {
        // The remaining tasks were skipped; the wizard closes as cancelled.
        done(QDialog::Rejected);
        return;
    }
    // An unattended failure still goes to the finished page, so the working timer can close the
    // dialog.
    if (stopped && !m_unattended) {
        // Interactively the wizard stays on the failed task's page; the person reads the list and closes it.
        m_wizard->SetPageButtons(pageOf(m_step), static_cast<TkoWizardButtons>(TkoWizardButton::Cancel));
        return;
    }
    ShowStep(StepFinished);
}

bool TfrmDataRepair::RunTask(int aStep)
{
    // With no server, the task fails without any message.
    if (!m_server) {
        m_failed = true;
        return false;
    }
    // Reset for each task, so FailedTables from the server is compared within this task only.
    m_failedTablesSeen = 0;
    try {
        bool ok = false;
        switch (aStep) {
        case StepRecover: ok = m_server->TablesRecover(m_taskInfo); break;
        case StepReindex: ok = m_server->TablesReindex(m_taskInfo); break;
        // Any step other than recover and reindex runs pack.
        default: ok = m_server->TablesPack(m_taskInfo); break;
        }
        // A table that failed has been told (the server's error message) and listed.
        if (!ok)
            m_failed = true;
        return ok;
    } catch (const std::exception &error) {
        m_failed = true;
        ShowMsgDlg(koApplicationTitle(), koErrorText(error), mtError, {mbOK});
    } catch (...) {
        m_failed = true;
        ShowMsgDlg(koApplicationTitle(), koShellText(_STR_FunctionFailed), mtError, {mbOK});
    }
    return false;
}

void TfrmDataRepair::koDBTaskInfoChangeEvent(TkoDBTaskInfo &aInfo)
{
    // Reports arriving outside the three task steps, such as on the finished page, are ignored.
    if (m_step < StepRecover || m_step > StepPack)
        return;
    // Passes a Cancel click on the wizard to the server through the task info.
    if (m_wizard->CancelRequested())
        aInfo.Cancel = true;
    const StepTexts &texts = stepTexts[m_step];
    QProgressBar *bar = m_bars[m_step];
    // Clamped so that an empty count still gives a determinate bar. For example, TableCount 0
    // gives range 0..1, and TablesDone 3 of 2 shows 2.
    bar->setRange(0, std::max(aInfo.TableCount, 1));
    bar->setValue(std::min(aInfo.TablesDone, std::max(aInfo.TableCount, 1)));
    bar->setFormat(koShellText(texts.Bar).arg(aInfo.TableName).arg(aInfo.TablesDone).arg(aInfo.TableCount));
    if (m_step == StepPack) {
        m_pbPackRec->setRange(0, std::max(aInfo.RecordCount, 1));
        m_pbPackRec->setValue(std::min(aInfo.RecordsDone, std::max(aInfo.RecordCount, 1)));
        m_lblPackRec->setText(koShellText(_STR_RepairPackRecords).arg(aInfo.RecordsDone).arg(aInfo.RecordCount));
    }
    repaint();
    QCoreApplication::processEvents();
    // When a table ends, one row is added: a failure if FailedTables rose since the last row, so
    // each failure is listed once; otherwise a cancellation, or the done row with its error count
    // plus an optional notice row.
    if (aInfo.TableDone) {
        if (aInfo.FailedTables > m_failedTablesSeen) {
            m_failedTablesSeen = aInfo.FailedTables;
            const QString operation = koShellText(texts.Cancelled).section(QLatin1Char(';'), 0, 0).arg(aInfo.TableName);
            // Only the first line of the server's error text goes into the result column.
            AddResult(koShellText(_STR_RepairTableFailed).arg(operation, aInfo.LastError.section(QLatin1Char('\n'), 0, 0)));
        } else if (aInfo.Cancel) {
            AddResult(koShellText(texts.Cancelled).arg(aInfo.TableName));
        } else {
            AddResult(koShellText(texts.Done).arg(aInfo.TableName).arg(aInfo.ErrorCount));
            if (!aInfo.Notice.isEmpty()) {
                const QString operation = koShellText(texts.Cancelled).section(QLatin1Char(';'), 0, 0).arg(aInfo.TableName);
                AddResult(operation + QLatin1Char(';') + aInfo.Notice);
            }
        }
        repaint();
        QCoreApplication::processEvents();
    }
}

// Everything before the first ';' goes to the operation column and the rest to the result column.
// For example, "A;b;c" gives "A" and "b;c".
void TfrmDataRepair::AddResult(const QString &aLine)
{
    auto *item = new QTreeWidgetItem(m_lbResults);
    item->setText(0, aLine.section(QLatin1Char(';'), 0, 0));
    item->setText(1, aLine.section(QLatin1Char(';'), 1));
    m_lbResults->scrollToItem(item);
}

QStringList TfrmDataRepair::ResultLines() const
{
    // Rebuilds each row in the same "operation;result" form that AddResult takes.
    QStringList lines;
    for (int i = 0; i < m_lbResults->topLevelItemCount(); ++i)
        lines << m_lbResults->topLevelItem(i)->text(0) + QLatin1Char(';') + m_lbResults->topLevelItem(i)->text(1);
    return lines;
}

// --- end ---

bool TfrmDataRepair::ResultShown() const
{
    // Page 4 is the finished page, reached only by ShowStep(StepFinished).
    return m_wizard->ActivePage() == 4;
}

void TfrmDataRepair::tmrWorkingTimer()
{
    // Unattended, the dialog closes by itself once the finished page is shown, with the outcome
    // given by Succeeded.
    if (m_unattended && ResultShown() && isVisible()) {
        m_tmrWorking->stop();
        done(Succeeded() ? QDialog::Accepted : QDialog::Rejected);
        return;
    }
    update();
}

bool TfrmDataRepair::FormCloseQuery()
{
    // An unattended run cannot be closed before its result; a run in progress stops first (Cancel).
    if (m_running)
        return false;
    // Interactively, closing is allowed whenever no task runs; unattended, only once the result is
    // shown.
    return !m_unattended || ResultShown();
}

void TfrmDataRepair::closeEvent(QCloseEvent *aEvent)
{
    if (!FormCloseQuery()) {
        // Closing during a run asks for cancellation instead; RunSteps then ends the dialog as
        // Rejected.
        if (m_running)
            m_taskInfo.Cancel = true;
        aEvent->ignore();
        return;
    }
    QDialog::closeEvent(aEvent);
}

void TfrmDataRepair::reject()
{
    // Escape and similar rejects behave like closing: during a run they only request cancellation.
    if (m_running) {
        m_taskInfo.Cancel = true;
        return;
    }
    if (!FormCloseQuery())
        return;
    QDialog::reject();
}
