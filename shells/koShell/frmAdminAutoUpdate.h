#pragma once

#include "koShellExport.h"

#include <QDialog>
#include <QPointer>

#include <memory>

class QCheckBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QSpinBox;
class QTreeWidget;
class TkoAutoUpdate;
class TkoFormSaver;
class TkoModuleManager;
class TkoWizard;
struct TkoUpdateProxy;

// koAdmin's auto-update wizard: the connection (proxy) → the signed definition fetched and compared with the
// installation → the list of updates → every update downloaded and verified → the preparation of the installation
// for the updater. Forward only; a failure returns to the first page with a message, and leaves the installation
// as it was. ReadyToInstall tells the caller that the installation was prepared and the updater is to be started.
class KOSHELL_EXPORT TfrmAdminAutoUpdate : public QDialog
{
    Q_OBJECT

public:
    enum Page { sheetProxy, sheetGetInfo, sheetShowVersionStatus, sheetGetAllUpdates, sheetFinished,
                sheetPreparingInstall };

    explicit TfrmAdminAutoUpdate(TkoModuleManager *aModuleManager, QWidget *aParent = nullptr);
    ~TfrmAdminAutoUpdate() override;

    bool ReadyToInstall() const { return m_readyToInstall; }
    // The proxy of the first page.
    TkoUpdateProxy ProxySettings() const;

    TkoWizard *pgctrlUpdate() const { return m_wizard; }
    QCheckBox *chbUseProxy() const { return m_useProxy; }
    QLineEdit *edtProxyServer() const { return m_server; }
    QSpinBox *edtProxyPort() const { return m_port; }
    QCheckBox *chbProxyAuthenticate() const { return m_authenticate; }
    QLineEdit *edtProxyUserName() const { return m_userName; }
    QLineEdit *edtProxyPassword() const { return m_password; }
    QTreeWidget *lbAvailUpdates() const { return m_list; }
    QLabel *lblNoUpdates() const { return m_noUpdates; }
    QProgressBar *pbGlobalDownload() const { return m_global; }
    QProgressBar *pbCurrentFile() const { return m_current; }
    QProgressBar *pbPrubehPripravy() const { return m_prepare; }
    // The message of the last failure (also shown to the user).
    QString LastError() const { return m_lastError; }

protected:
    void showEvent(QShowEvent *aEvent) override;
    void reject() override;

private:
    QWidget *CreateProxyPage();
    QWidget *CreateGetInfoPage();
    QWidget *CreateVersionStatusPage();
    QWidget *CreateDownloadPage();
    QWidget *CreateFinishedPage();
    QWidget *CreatePreparingPage();
    void UpdateProxyFields();
    void pgctrlUpdateChange(int aPage);
    int btnNextClick(int aFrom);
    // The work of pages 1, 3 and 5, run once the page is shown.
    void RunGetInfo();
    void RunDownloadAll();
    void RunPrepare();
    // The work of a page starts only on that page and never twice; while it runs the wizard is busy.
    bool StartWork(int aPage);
    // Ends the work of a page: a failure shows its reason, a cancel asked for meanwhile closes the wizard,
    // otherwise the wizard goes on to aNextPage.
    void EndWork(bool aOk, const QString &aError, int aNextPage);
    // A failed step: the message (unless the user ended the wizard) and back to the first page.
    void Failed(const QString &aError);
    void IdHTTPWorkBegin(qint64 aTotal);
    void IdHTTPWork(qint64 aReceived);
    void SetCaption(QProgressBar *aBar, const QString &aText);

    QPointer<TkoModuleManager> m_moduleManager;
    std::unique_ptr<TkoAutoUpdate> m_update;
    TkoFormSaver *m_formSaver = nullptr;
    TkoWizard *m_wizard = nullptr;
    QCheckBox *m_useProxy = nullptr;
    QLineEdit *m_server = nullptr;
    QSpinBox *m_port = nullptr;
    QCheckBox *m_authenticate = nullptr;
    QLineEdit *m_userName = nullptr;
    QLineEdit *m_password = nullptr;
    QProgressBar *m_getInfo = nullptr;
    QTreeWidget *m_list = nullptr;
    QLabel *m_noUpdates = nullptr;
    QProgressBar *m_global = nullptr;
    QProgressBar *m_current = nullptr;
    QLabel *m_currentName = nullptr;
    QProgressBar *m_prepare = nullptr;
    // The bar the running download moves, and the global bar's position when the file began.
    QProgressBar *m_currentBar = nullptr;
    qint64 m_globalBase = 0;
    qint64 m_globalTotal = 0;
    qint64 m_announced = 0;
    bool m_readyToInstall = false;
    bool m_ending = false;
    bool m_working = false;
    QString m_lastError;
};

// The library's entry point (libkoShellUpdate.so beside libkoShell.so, loaded when koAdmin's update is chosen):
// runs the wizard and tells whether the installation was prepared for the updater.
using TkoAutoUpdateWizardFunction = bool (*)(TkoModuleManager *aModuleManager, QWidget *aParent);
inline constexpr const char koShellUpdateLibrary[] = "libkoShellUpdate.so";
inline constexpr const char koAutoUpdateWizardEntry[] = "koAutoUpdateWizard";
