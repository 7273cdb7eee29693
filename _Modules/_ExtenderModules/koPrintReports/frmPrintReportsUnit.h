#pragma once

#include <QDialog>
#include <QString>

#include <memory>

class QAction;
class QLabel;
class QMenuBar;
class QProgressBar;
class QPushButton;
class QSpinBox;
class QStackedWidget;
class QStatusBar;
class QToolBar;
class ReportPreview;
class TdmPrintReports;
class TkoDBTreeList;
class TkoFormHeader;
class TkoFormSaver;
class TkoReport;
class TkoSplitter;
struct ReportPageCache;

// The report window: the tree of the original reports handed over and of the user copies of them on the
// left, the preview of the selected one on the right (generated on a click on the preview panel). Prints,
// exports to PDF, makes, deletes, renames and edits copies, and saves a report to or loads a copy from a
// template file. Originals are never changed.
class TfrmPrintReports : public QDialog
{
    Q_OBJECT

public:
    explicit TfrmPrintReports(QWidget *aParent = nullptr);
    ~TfrmPrintReports() override;

    TdmPrintReports &dm() { return *m_dm; }
    TkoReport &ppReport() { return *m_report; }
    ReportPreview *ppViewer() const { return m_viewer; }
    TkoDBTreeList *tlReports() const { return m_tree; }

    // The key of the originals; new copies get it.
    const QString &ReportKey() const { return m_reportKey; }
    void SetReportKey(const QString &aKey) { m_reportKey = aKey; }
    // The records and parameters every preview and print of the window runs with.
    void SetPrintInfo(const QString &aRecords, const QString &aParams);
    bool Loading() const { return m_loading; }

    // The commands (named as the window's actions: btnPrint, btnAdd, ...).
    QAction *Command(const QString &aName) const;
    QToolBar *PreviewBar() const { return m_previewBar; }
    QSpinBox *dtPage() const { return m_page; }
    QSpinBox *dtZoom() const { return m_zoom; }
    QWidget *pnlPreview() const { return m_previewPanel; }
    // Shown while a report is generated: how far it got, and the button that stops it.
    QProgressBar *pbGenerate() const { return m_progress; }
    QPushButton *btnStopGenerate() const { return m_stop; }

    // What the handlers of the window do (public for the window's own wiring and for tests).
    void AssignReport();
    void CancelPreview();
    void PreviewReport();
    void UpdateControls();
    void UpdateMovePageButtons(bool aOnLastPage);

    void reject() override;

protected:
    void showEvent(QShowEvent *aEvent) override;
    bool eventFilter(QObject *aWatched, QEvent *aEvent) override;

private:
    void CreateCommands();
    void CreateLayout();
    QAction *NewCommand(const QString &aName, const char *aCaption, const QKeySequence &aShortcut,
                        void (TfrmPrintReports::*aHandler)());
    // Rows of the tree.
    bool OnRootRow() const;
    bool OnCopyRow() const;
    int CurrentCopyID() const;
    QString CurrentName() const;
    void ShowError(const QString &aText) const;
    // The pages of the current report for printing or export; null after showing the error when it fails.
    std::shared_ptr<const ReportPageCache> GenerateOutput();
    // Generates the report with the progress shown and the window's events processed between its rows and
    // bands: only the stop button (and Esc) does anything meanwhile. Null when a generation runs already.
    std::shared_ptr<const ReportPageCache> Generate(QString &aError);
    QString ChooseFile(bool aSave, const QString &aTitle, const QString &aFilter, const QString &aSuffix,
                       const QString &aFileName);
    void SaveReportToDB();
    void ReloadTree(int aFocusCopyID);

    // Commands.
    void btnPrintClick();
    void btnExportToPDFClick();
    void btnAddClick();
    void btnDelClick();
    void btnEditClick();
    void btnRenameClick();
    void btnLoadClick();
    void btnSaveClick();
    void btnOutlineClick();
    void btnFirstClick();
    void btnPriorClick();
    void btnNextClick();
    void btnLastClick();
    void btnFitPageClick();
    void btnPageWidthClick();
    void btnZoom100Click();
    void ShowZoom();

    std::unique_ptr<TdmPrintReports> m_dm;
    std::unique_ptr<TkoReport> m_report;
    QString m_reportKey;
    QString m_records;
    QString m_params;
    bool m_loading = true;
    bool m_previewed = false;
    bool m_generating = false;

    TkoFormHeader *m_header = nullptr;
    TkoFormSaver *m_saver = nullptr;
    QMenuBar *m_menu = nullptr;
    QToolBar *m_reportBar = nullptr;
    QToolBar *m_previewBar = nullptr;
    TkoSplitter *m_splitter = nullptr;
    TkoDBTreeList *m_tree = nullptr;
    QWidget *m_previewPanel = nullptr;
    QStackedWidget *m_previewStack = nullptr;
    QLabel *m_previewHint = nullptr;
    ReportPreview *m_viewer = nullptr;
    QStatusBar *m_status = nullptr;
    QLabel *m_statusText = nullptr;
    QProgressBar *m_progress = nullptr;
    QPushButton *m_stop = nullptr;
    QSpinBox *m_page = nullptr;
    QSpinBox *m_zoom = nullptr;
};

// The report designer on the report, modal; the report holds the saved template afterwards (the template
// stays as it was when the person did not save).
void RunReportDesigner(QWidget *aParent, TkoReport &aReport);

// The window while PrintReports runs it.
extern TfrmPrintReports *frmPrintReports;
