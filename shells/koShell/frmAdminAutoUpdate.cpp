/*
 * Runs the administrator's update wizard: proxy settings, fetching the update info, the list of
 * available updates, downloading them, a finished page and preparing the install. Each working
 * page starts its job through a zero-delay timer when entered. StartWork and EndWork guard the job
 * with m_working and a busy wizard, then move to the next page. Next is decided by btnNextClick
 * only on the proxy, version-status and finished pages. Ending during work sets m_ending and
 * aborts the downloader, so the running job returns and is rejected after it. Downloader progress
 * drives the bar m_currentBar points at.
 */
#include "frmAdminAutoUpdate.h"

#include "koAutoUpdate.h"
#include "koResStrUpdate.h"
#include "koShellCommands.h"
#include "koShellDialog.h"
#include "koUpdateInfo.h"

#include <koApplicationServices.h>
#include <koErrorDialog.h>
#include <koFormHeader.h>
#include <koFormSaver.h>
#include <koModuleManager.h>
#include <koProxyInfo.h>
#include <koWizard.h>

#include <QApplication>
#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// The bars show a thousandth of the work: byte counts of large files do not fit the bar's integer range.
constexpr int BarScale = 1000;

QLabel *pageText(const char *aText, QWidget *aParent)
{
    auto *label = new QLabel(koShellText(aText), aParent);
    label->setWordWrap(true);
    return label;
}

QProgressBar *newBar(const char *aName, QWidget *aParent)
{
    auto *bar = new QProgressBar(aParent);
    bar->setObjectName(QString::fromLatin1(aName));
    bar->setRange(0, BarScale);
    bar->setValue(0);
    bar->setTextVisible(true);
    return bar;
}

// Example: position 512000 of 2048000 gives 512000*1000/2048000 = 250. The result is clamped to
// 0..1000, and a maximum of zero or less, such as an unknown size, shows 0.
void setBar(QProgressBar *aBar, qint64 aPosition, qint64 aMaximum)
{
    aBar->setValue(aMaximum > 0 ? int(std::clamp<qint64>(aPosition * BarScale / aMaximum, 0, BarScale)) : 0);
}

} // namespace

// *koUpdateInfo is dereferenced here, so that global must be set before the wizard is made.
TfrmAdminAutoUpdate::TfrmAdminAutoUpdate(TkoModuleManager *aModuleManager, QWidget *aParent)
    : QDialog(aParent)
    , m_moduleManager(aModuleManager)
    , m_update(std::make_unique<TkoAutoUpdate>(*koUpdateInfo))
{
    setObjectName(QStringLiteral("frmAdminAutoUpdate"));
    setWindowTitle(koShellText(_STR_UPD_Caption));
    m_formSaver = new TkoFormSaver(this);
    m_formSaver->setObjectName(QStringLiteral("koFormSaver"));
    // The saved form placement is kept under this application name and version.
    m_formSaver->OnGetApplication = [](QObject *, QString &aAppName, QString &aVersion) {
        aAppName = QStringLiteral("koAdmin");
        aVersion = QStringLiteral("2.20");
    };

    auto *layout = koShellDialogLayout(this, 0);
    layout->addWidget(koShellDialogHeader(this, QStringLiteral("koFormHeader"), _STR_UPD_Header, koShellHeaderPicture()));
    m_wizard = new TkoWizard(this);
    m_wizard->setObjectName(QStringLiteral("pgctrlUpdate"));
    const TkoWizardButtons nextAndEnd = TkoWizardButton::Next | TkoWizardButton::Cancel;
    // Working pages have only "&Konec": they move on by themselves. The preparing page gets no
    // buttons at all.
    const TkoWizardButtons endOnly = static_cast<unsigned>(TkoWizardButton::Cancel);
    m_wizard->AddPage(CreateProxyPage(), koShellText(_STR_UPD_PageProxy), koShellText(_STR_UPD_PageProxy), nextAndEnd);
    m_wizard->AddPage(CreateGetInfoPage(), koShellText(_STR_UPD_PageGetInfo), koShellText(_STR_UPD_PageGetInfo), endOnly);
    m_wizard->AddPage(CreateVersionStatusPage(), koShellText(_STR_UPD_PageVersionStatus),
                      koShellText(_STR_UPD_PageVersionStatus), nextAndEnd);
    m_wizard->AddPage(CreateDownloadPage(), koShellText(_STR_UPD_PageGetAll), koShellText(_STR_UPD_PageGetAll), endOnly);
    m_wizard->AddPage(CreateFinishedPage(), koShellText(_STR_UPD_PageFinished), koShellText(_STR_UPD_PageFinished),
                      nextAndEnd);
    m_wizard->AddPage(CreatePreparingPage(), koShellText(_STR_UPD_PagePreparing), koShellText(_STR_UPD_PagePreparing),
                      static_cast<unsigned>(TkoWizardButton::None));
    m_wizard->Button(TkoWizardButton::Next)->setText(koShellText(_STR_UPD_Next));
    m_wizard->Button(TkoWizardButton::Next)->setObjectName(QStringLiteral("btnNext"));
    m_wizard->Button(TkoWizardButton::Cancel)->setText(koShellText(_STR_UPD_End));
    m_wizard->Button(TkoWizardButton::Cancel)->setObjectName(QStringLiteral("btnStorno"));
    layout->addWidget(m_wizard, 1);

    m_wizard->SetEnterHook([this](int aPage) { pgctrlUpdateChange(aPage); });
    m_wizard->SetNextHook([this](int aFrom, int) { return btnNextClick(aFrom); });
    // "&Konec" during a download ends the transfer at once and then the wizard.
    connect(m_wizard->Button(TkoWizardButton::Cancel), &QPushButton::clicked, this, [this] {
        if (m_working) {
            m_ending = true;
            m_update->Downloader().Abort();
        }
    });
    m_wizard->SetCancelHook([this] { return !m_working || m_ending; });
    // During work the dialog is not closed here; the ending job closes it in EndWork or Failed.
    connect(m_wizard, &TkoWizard::Cancelled, this, [this] {
        if (!m_working)
            QDialog::reject();
    });
    // Progress of every transfer lands in these two handlers, whichever page started it.
    m_update->Downloader().OnWorkBegin = [this](qint64 aTotal) { IdHTTPWorkBegin(aTotal); };
    m_update->Downloader().OnWork = [this](qint64 aReceived) { IdHTTPWork(aReceived); };

    resize(640, 420);
    koPlaceForm(this, m_formSaver);
}

TfrmAdminAutoUpdate::~TfrmAdminAutoUpdate() = default;

QWidget *TfrmAdminAutoUpdate::CreateProxyPage()
{
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("sheetProxy"));
    auto *layout = new QVBoxLayout(page);
    layout->addWidget(pageText(_STR_UPD_ProxyHint, page));
    auto *group = new QGroupBox(koShellText(_STR_UPD_ProxyGroup), page);
    auto *form = new QFormLayout(group);
    m_useProxy = new QCheckBox(koShellText(_STR_UPD_UseProxy), group);
    m_useProxy->setObjectName(QStringLiteral("chbUseProxy"));
    m_server = new QLineEdit(group);
    m_server->setObjectName(QStringLiteral("edtProxyServer"));
    m_port = new QSpinBox(group);
    m_port->setObjectName(QStringLiteral("edtProxyPort"));
    m_port->setRange(1, 65535);
    m_port->setValue(1080);
    m_authenticate = new QCheckBox(koShellText(_STR_UPD_ProxyAuthenticate), group);
    m_authenticate->setObjectName(QStringLiteral("chbProxyAuthenticate"));
    m_userName = new QLineEdit(group);
    m_userName->setObjectName(QStringLiteral("edtProxyUserName"));
    m_password = new QLineEdit(group);
    m_password->setObjectName(QStringLiteral("edtProxyPassword"));
    m_password->setEchoMode(QLineEdit::Password);
    form->addRow(m_useProxy);
    form->addRow(koShellText(_STR_UPD_ProxyServer), m_server);
    form->addRow(koShellText(_STR_UPD_ProxyPort), m_port);
    form->addRow(m_authenticate);
    form->addRow(koShellText(_STR_UPD_ProxyUserName), m_userName);
    form->addRow(koShellText(_STR_UPD_ProxyPassword), m_password);
    layout->addWidget(group);
    layout->addStretch(1);
    connect(m_useProxy, &QCheckBox::toggled, this, &TfrmAdminAutoUpdate::UpdateProxyFields);
    connect(m_authenticate, &QCheckBox::toggled, this, &TfrmAdminAutoUpdate::UpdateProxyFields);
    // The user's own proxy settings, as a start; what the page holds is used for this update only.
    if (koProxyInfo) {
        m_useProxy->setChecked(koProxyInfo->UseProxy);
        m_server->setText(koProxyInfo->Server);
        if (koProxyInfo->Port > 0 && koProxyInfo->Port <= 65535)
            m_port->setValue(koProxyInfo->Port);
        m_authenticate->setChecked(koProxyInfo->Authenticate);
        m_userName->setText(koProxyInfo->UserName);
        m_password->setText(koProxyInfo->Password);
    }
    UpdateProxyFields();
    return page;
}

QWidget *TfrmAdminAutoUpdate::CreateGetInfoPage()
{
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("sheetGetInfo"));
    auto *layout = new QVBoxLayout(page);
    layout->addWidget(pageText(_STR_UPD_GettingInfo, page));
    m_getInfo = newBar("pbGetInfo", page);
    // No text on the bar until IdHTTPWorkBegin sets a caption.
    m_getInfo->setFormat(QString());
    layout->addWidget(m_getInfo);
    layout->addStretch(1);
    return page;
}

QWidget *TfrmAdminAutoUpdate::CreateVersionStatusPage()
{
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("sheetShowVersionStatus"));
    auto *layout = new QVBoxLayout(page);
    m_list = new QTreeWidget(page);
    m_list->setObjectName(QStringLiteral("lbAvailUpdates"));
    m_list->setRootIsDecorated(false);
    m_list->setColumnCount(4);
    m_list->setHeaderLabels({koShellText(_STR_UPD_ColPart), koShellText(_STR_UPD_ColCurrent),
                             koShellText(_STR_UPD_ColAvailable), koShellText(_STR_UPD_ColSize)});
    m_list->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    m_list->header()->setStretchLastSection(false);
    for (int column = 1; column < 4; ++column)
        m_list->header()->setSectionResizeMode(column, QHeaderView::ResizeToContents);
    m_noUpdates = pageText(_STR_UPD_NoUpdates, page);
    m_noUpdates->setObjectName(QStringLiteral("lblNoUpdates"));
    m_noUpdates->setAlignment(Qt::AlignCenter);
    layout->addWidget(m_list, 1);
    layout->addWidget(m_noUpdates, 1);
    m_noUpdates->hide();
    return page;
}

QWidget *TfrmAdminAutoUpdate::CreateDownloadPage()
{
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("sheetGetAllUpdates"));
    auto *layout = new QVBoxLayout(page);
    layout->addWidget(pageText(_STR_UPD_Downloading, page));
    m_global = newBar("pbGlobalDownload", page);
    layout->addWidget(m_global);
    layout->addSpacing(12);
    layout->addWidget(pageText(_STR_UPD_CurrentFile, page));
    m_currentName = new QLabel(page);
    m_currentName->setObjectName(QStringLiteral("lblCurrentFile"));
    layout->addWidget(m_currentName);
    m_current = newBar("pbCurrentFile", page);
    layout->addWidget(m_current);
    layout->addStretch(1);
    return page;
}

QWidget *TfrmAdminAutoUpdate::CreateFinishedPage()
{
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("sheetFinished"));
    auto *layout = new QVBoxLayout(page);
    layout->addWidget(pageText(_STR_UPD_FinishedText, page));
    layout->addStretch(1);
    return page;
}

QWidget *TfrmAdminAutoUpdate::CreatePreparingPage()
{
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("sheetPreparingInstall"));
    auto *layout = new QVBoxLayout(page);
    layout->addWidget(pageText(_STR_UPD_Preparing, page));
    m_prepare = newBar("pbPrubehPripravy", page);
    layout->addWidget(m_prepare);
    layout->addStretch(1);
    return page;
}

// The server, port and credentials are read only when the proxy is used, and the user name and
// password only when authentication is on; otherwise they stay empty. The server name is trimmed.
TkoUpdateProxy TfrmAdminAutoUpdate::ProxySettings() const
{
    TkoUpdateProxy proxy;
    proxy.UseProxy = m_useProxy->isChecked();
    if (!proxy.UseProxy)
        return proxy;
    proxy.Server = m_server->text().trimmed();
    proxy.Port = m_port->value();
    proxy.Authenticate = m_authenticate->isChecked();
    if (proxy.Authenticate) {
        proxy.UserName = m_userName->text();
        proxy.Password = m_password->text();
    }
    return proxy;
}

void TfrmAdminAutoUpdate::UpdateProxyFields()
{
    const bool use = m_useProxy->isChecked();
    for (QWidget *field : {static_cast<QWidget *>(m_server), static_cast<QWidget *>(m_port),
                           static_cast<QWidget *>(m_authenticate)})
        field->setEnabled(use);
    m_userName->setEnabled(use && m_authenticate->isChecked());
    m_password->setEnabled(use && m_authenticate->isChecked());
}

void TfrmAdminAutoUpdate::showEvent(QShowEvent *aEvent)
{
    QDialog::showEvent(aEvent);
    // No active page means the first show: the ready flag is reset and the wizard starts at the
    // proxy page. A later show keeps the page it had.
    if (m_wizard->ActivePage() < 0) {
        m_readyToInstall = false;
        m_wizard->SetActivePage(sheetProxy);
    }
}

void TfrmAdminAutoUpdate::reject()
{
    // Escape during work ends the transfer first, as "&Konec" does; during the preparation nothing ends it.
    if (m_wizard->ActivePage() == sheetPreparingInstall && m_working)
        return;
    if (m_working) {
        m_ending = true;
        m_update->Downloader().Abort();
        return;
    }
    QDialog::reject();
}

void TfrmAdminAutoUpdate::pgctrlUpdateChange(int aPage)
{
    switch (aPage) {
    case sheetProxy:
    case sheetFinished:
        m_wizard->SetButtonEnabled(TkoWizardButton::Next, true);
        break;
    case sheetGetInfo:
        // The job runs inside the call and returns its result, so it is started only after the
        // page change has finished and the page can be painted.
        QTimer::singleShot(0, this, &TfrmAdminAutoUpdate::RunGetInfo);
        break;
    case sheetShowVersionStatus: {
        m_list->clear();
        for (const QString &line : koUpdateInfo->Lines())
            m_list->addTopLevelItem(new QTreeWidgetItem(line.split(QLatin1Char(';'))));
        const bool any = m_list->topLevelItemCount() > 0;
        m_list->setVisible(any);
        m_noUpdates->setVisible(!any);
        // With no updates, Next stays disabled and only the "no updates" text shows.
        m_wizard->SetButtonEnabled(TkoWizardButton::Next, any);
        break;
    }
    case sheetGetAllUpdates:
        QTimer::singleShot(0, this, &TfrmAdminAutoUpdate::RunDownloadAll);
        break;
    case sheetPreparingInstall:
        QTimer::singleShot(0, this, &TfrmAdminAutoUpdate::RunPrepare);
        break;
    default:
        break;
    }
}

int TfrmAdminAutoUpdate::btnNextClick(int aFrom)
{
    switch (aFrom) {
    case sheetProxy:
        return sheetGetInfo;
    case sheetShowVersionStatus:
        // -1 keeps the wizard on the page when there is nothing to download.
        return koUpdateInfo->HasUpdates() ? sheetGetAllUpdates : -1;
    case sheetFinished:
        return sheetPreparingInstall;
    default:
        return -1; // the working pages go on by themselves
    }
}

void TfrmAdminAutoUpdate::Failed(const QString &aError)
{
    m_lastError = aError;
    // While ending, the error is the result of the abort itself, so the dialog closes without a
    // message. Otherwise the user is sent back to the proxy page to change settings and try again.
    if (m_ending) {
        QDialog::reject();
        return;
    }
    ShowMsgDlg(koApplicationTitle(), aError, mtError, {mbOK});
    m_wizard->SetActivePage(sheetProxy);
}

void TfrmAdminAutoUpdate::RunGetInfo()
{
    // False when the page was left between scheduling and the timer, or when a job already runs.
    if (!StartWork(sheetGetInfo))
        return;
    m_currentBar = m_getInfo;
    // Painted now because the following call does not return until the info has been fetched.
    repaint();
    QString error;
    const bool ok = m_update->GetInfo(ProxySettings(), m_moduleManager, error);
    EndWork(ok, error, sheetShowVersionStatus);
}

void TfrmAdminAutoUpdate::RunDownloadAll()
{
    if (!StartWork(sheetGetAllUpdates))
        return;
    m_globalTotal = koUpdateInfo->TotalSize();
    m_globalBase = 0;
    m_currentBar = m_current;
    setBar(m_global, 0, m_globalTotal);
    // The total caption counts in KiB (bytes / 1024), the file caption in bytes.
    SetCaption(m_global, koShellText(_STR_UPD_TotalProgress).arg(0).arg(m_globalTotal / 1024));
    repaint();
    QString error;
    qint64 done = 0;
    // Called once per file. Example: files of 300 and 500 bytes. At the first file the base is 0
    // and done becomes 300. At the second the base becomes 300, so 200 bytes into it the overall
    // bar shows 500 of 800.
    const bool ok = m_update->DownloadAll(error, [this, &done](const QString &aName, qint64 aSize) {
        // The next file starts where the finished ones end.
        m_globalBase += done;
        done = aSize;
        // This is the file's listed size; IdHTTPWorkBegin replaces it with the transfer's own
        // total when one is announced.
        m_announced = aSize;
        m_currentName->setText(aName);
        setBar(m_current, 0, aSize);
        SetCaption(m_current, koShellText(_STR_UPD_FileProgress).arg(0).arg(aSize));
    });
    EndWork(ok, error, sheetFinished);
}

void TfrmAdminAutoUpdate::RunPrepare()
{
    if (!StartWork(sheetPreparingInstall))
        return;
    // The bar assumes three progress callbacks from Prepare; more would be clamped at full.
    const int steps = 3;
    int done = 0;
    setBar(m_prepare, 0, steps);
    repaint();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    QString error;
    const bool ok = m_update->Prepare(
        m_moduleManager,
        [&] {
            setBar(m_prepare, ++done, steps);
            repaint();
            // Painting goes on while clicks and keys stay queued, so nothing can be started during
            // the preparation.
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        },
        error);
    // Cleaned up here instead of in EndWork: the cursor must be restored before Failed shows its
    // message, and success accepts instead of changing page.
    QApplication::restoreOverrideCursor();
    m_wizard->SetBusy(false);
    m_working = false;
    if (!ok) {
        Failed(error);
        return;
    }
    // koAutoUpdateWizard returns this flag after exec.
    m_readyToInstall = true;
    accept();
}

bool TfrmAdminAutoUpdate::StartWork(int aPage)
{
    if (m_wizard->ActivePage() != aPage || m_working)
        return false;
    m_working = true;
    m_ending = false;
    m_wizard->SetBusy(true);
    return true;
}

// A failure goes first, because Failed itself handles an ending run. A success that was being
// ended rejects; only otherwise does the wizard advance.
void TfrmAdminAutoUpdate::EndWork(bool aOk, const QString &aError, int aNextPage)
{
    m_wizard->SetBusy(false);
    m_working = false;
    if (!aOk)
        Failed(aError);
    else if (m_ending)
        QDialog::reject();
    else
        m_wizard->SetActivePage(aNextPage);
}

void TfrmAdminAutoUpdate::SetCaption(QProgressBar *aBar, const QString &aText)
{
    aBar->setFormat(aText);
}

void TfrmAdminAutoUpdate::IdHTTPWorkBegin(qint64 aTotal)
{
    // An unknown or negative total is kept as 0, which shows an empty bar.
    m_announced = aTotal > 0 ? aTotal : 0;
    if (!m_currentBar)
        return;
    setBar(m_currentBar, 0, m_announced);
    SetCaption(m_currentBar, koShellText(_STR_UPD_FileProgress).arg(0).arg(m_announced));
    m_currentBar->repaint();
}

void TfrmAdminAutoUpdate::IdHTTPWork(qint64 aReceived)
{
    if (!m_currentBar)
        return;
    setBar(m_currentBar, aReceived, m_announced);
    SetCaption(m_currentBar, koShellText(_STR_UPD_FileProgress).arg(aReceived).arg(m_announced));
    // Only downloads feed the overall bar; the info fetch has none.
    if (m_currentBar == m_current) {
        const qint64 total = m_globalBase + aReceived;
        setBar(m_global, total, m_globalTotal);
        SetCaption(m_global, koShellText(_STR_UPD_TotalProgress).arg(total / 1024).arg(m_globalTotal / 1024));
    }
}

// Exported with C linkage. It shows the wizard modally and is true only when the preparation
// finished and the install can go on.
extern "C" KOSHELL_EXPORT bool koAutoUpdateWizard(TkoModuleManager *aModuleManager, QWidget *aParent)
{
    TfrmAdminAutoUpdate wizard(aModuleManager, aParent);
    wizard.exec();
    return wizard.ReadyToInstall();
}
