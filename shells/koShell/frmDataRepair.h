#pragma once

#include "koShellExport.h"

#include <koDBTaskInfo.h>

#include <QDialog>
#include <QPointer>

class QLabel;
class QProgressBar;
class QTimer;
class QTreeWidget;
class QVBoxLayout;
class TkoDatabaseServer;
class TkoFormHeader;
class TkoWizard;

// The data maintenance wizard: recovery, reindexing and packing of every table of the Data database, one task
// after another, with the progress of each and a list of the results per table. Interactive, or unattended
// (the administrator's command script): then it starts by itself two seconds after it is shown, shows no
// buttons, cannot be closed before the result, and closes itself once the result is shown. A task that
// fails stops the run: interactively on its page (the person closes the wizard), unattended after the error
// was told, on the result page, so that no window ever waits; Succeeded() then says False.
class KOSHELL_EXPORT TfrmDataRepair : public QDialog
{
    Q_OBJECT

public:
    enum Step { StepRecover = 0, StepReindex = 1, StepPack = 2, StepFinished = 3 };

    explicit TfrmDataRepair(TkoDatabaseServer *aServer, QWidget *aParent = nullptr);
    ~TfrmDataRepair() override;

    // Set by the command script before the window is shown.
    void SetUnattended(bool aUnattended) { m_unattended = aUnattended; }
    bool Unattended() const { return m_unattended; }
    // Every task ran and no table failed (False after a cancel or a failure).
    bool Succeeded() const { return m_ran && !m_failed && !m_cancelled; }
    bool Failed() const { return m_failed; }
    bool Cancelled() const { return m_cancelled; }
    int CurrentStep() const { return m_step; }

    TkoWizard *wzrdRepair() const { return m_wizard; }
    QWidget *pageWelcome() const { return m_pages[0]; }
    QWidget *pageRecover() const { return m_pages[1]; }
    QWidget *pageReindex() const { return m_pages[2]; }
    QWidget *pagePack() const { return m_pages[3]; }
    QWidget *pageFinished() const { return m_pages[4]; }
    QProgressBar *pbRecover() const { return m_bars[0]; }
    QProgressBar *pbReindex() const { return m_bars[1]; }
    QProgressBar *pbPack() const { return m_bars[2]; }
    QProgressBar *pbPackRec() const { return m_pbPackRec; }
    QLabel *lblPackRec() const { return m_lblPackRec; }
    QTreeWidget *lbResults() const { return m_lbResults; }
    QTimer *tmrWorking() const { return m_tmrWorking; }
    QTimer *tmrNoUserInteraction() const { return m_tmrNoUserInteraction; }
    TkoDBTaskInfo &koDBTaskInfo() { return m_taskInfo; }
    // The result lines as "operation;result".
    QStringList ResultLines() const;

    // The handlers (public so that tests fire them as the window does).
    void FormShow();
    void FormActivate();
    bool FormCloseQuery();
    void pageWelcomeNextButtonClick();
    void tmrWorkingTimer();
    void tmrNoUserInteractionTimer();
    void koDBTaskInfoChangeEvent(TkoDBTaskInfo &aInfo);

protected:
    void showEvent(QShowEvent *aEvent) override;
    bool event(QEvent *aEvent) override;
    void closeEvent(QCloseEvent *aEvent) override;
    void reject() override;

private:
    QWidget *CreateTaskPage(int aStep);
    void ShowStep(int aStep);
    // Runs the three tasks; false when one failed.
    bool RunTask(int aStep);
    void RunSteps();
    void AddResult(const QString &aLine);
    bool ResultShown() const;

    QPointer<TkoDatabaseServer> m_server;
    TkoFormHeader *m_header = nullptr;
    TkoWizard *m_wizard = nullptr;
    QWidget *m_pages[5] = {};
    QVBoxLayout *m_panels[5] = {};
    QProgressBar *m_bars[3] = {};
    QProgressBar *m_pbPackRec = nullptr;
    QLabel *m_lblPackRec = nullptr;
    QWidget *m_pnlResults = nullptr;
    QTreeWidget *m_lbResults = nullptr;
    QTimer *m_tmrWorking = nullptr;
    QTimer *m_tmrNoUserInteraction = nullptr;
    int m_noUserInteractionTag = 1;
    TkoDBTaskInfo m_taskInfo;
    int m_step = StepRecover;
    int m_failedTablesSeen = 0;
    bool m_unattended = false;
    bool m_running = false;
    bool m_ran = false;
    bool m_failed = false;
    bool m_cancelled = false;
};
