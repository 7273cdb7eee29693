/*
 * Backs up the server's databases into a folder while a small frameless, always-on-top window
 * shows a 0..100 bar. koBackupData first checks that the folder exists. It then creates the window
 * and publishes it through a function-local static QPointer that frmExportProgress() returns, so
 * the capture-free progress callback handed to BackupTo can reach the bar. A scope guard hides,
 * unpublishes and deletes the window on every way out of its block. Any exception is turned into
 * text and reported only after the window is gone. koChooseBackupFolder asks for the folder
 * beforehand.
 */
#include "frmExportProgress.h"

#include "koResStrWindows.h"
#include "koShellErrors.h"
#include "koShellText.h"

#include <koApplicationServices.h>
#include <koDatabaseServer.h>
#include <koErrorDialog.h>
#include <koFileDialogs.h>

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QPointer>
#include <QProgressBar>
#include <QScopeGuard>
#include <QScreen>
#include <QVBoxLayout>

namespace {

QPointer<TfrmExportProgress> &exportWindow()
{
    // A QPointer, so the global reads null once the window is deleted, even if the guard had not
    // cleared it.
    static QPointer<TfrmExportProgress> window;
    return window;
}

} // namespace

TfrmExportProgress::TfrmExportProgress(QWidget *aMainForm)
    : QWidget(aMainForm, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("frmExportProgress"));
    setWindowTitle(koShellText(_STR_ExportProgressCaption));
    // Closing the window only hides it; its lifetime belongs to the scope guard in koBackupData.
    setAttribute(Qt::WA_DeleteOnClose, false);
    setFixedSize(360, 44);
    setAutoFillBackground(true);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(10, 10, 10, 10);
    m_bar = new QProgressBar(this);
    m_bar->setObjectName(QStringLiteral("dtProgressBar"));
    m_bar->setRange(0, 100);
    m_bar->setValue(0);
    layout->addWidget(m_bar);
    QRect area;
    if (aMainForm && aMainForm->isVisible())
        area = aMainForm->frameGeometry();
    else if (QScreen *screen = QApplication::primaryScreen())
        area = screen->availableGeometry();
    // Centres the fixed 360x44 window on the area. For example, a frame at (100,100) sized 800x600
    // has its centre at (499,399); the window's rect centre is (179,21), so it moves to (320,378).
    move(area.center() - rect().center());
}

void TfrmExportProgress::SetProgress(int aValue)
{
    m_bar->setValue(aValue);
    // Repaints and pumps events at once because the backup runs on this thread and the event loop
    // gets no other chance to draw the bar.
    repaint();
    QCoreApplication::processEvents();
}

TfrmExportProgress *frmExportProgress()
{
    return exportWindow();
}

bool koBackupData(TkoDatabaseServer &aServer, const QString &aFolder, QWidget *aMainForm)
{
    if (aFolder.isEmpty() || !QFileInfo(aFolder).isDir()) {
        ShowMsgDlg(koApplicationTitle(), koShellText(_STR_BackupFolderMissing).arg(aFolder), mtError, {mbOK});
        return false;
    }
    // The failure text outlives the block so that the message is shown only after the progress
    // window has been removed.
    QString failure;
    {
        auto *window = new TfrmExportProgress(aMainForm);
        // Published before the backup starts so that the progress callback finds this window
        // through frmExportProgress().
        exportWindow() = window;
        // The window goes, and its global with it, whatever the backup did.
        const auto release = qScopeGuard([window] {
            window->hide();
            exportWindow() = nullptr;
            delete window;
        });
        window->show();
        window->SetProgress(0);
        try {
            // The callback captures nothing and looks the window up on each call; a null lookup
            // just skips the update.
            aServer.BackupTo(aFolder, [](int aPercent) {
                if (TfrmExportProgress *progress = frmExportProgress())
                    progress->SetProgress(aPercent);
                return true;
            });
        } catch (const std::exception &error) {
            failure = koErrorText(error);
        } catch (...) {
            failure = koShellText(_STR_FunctionFailed);
        }
    }
    if (!failure.isEmpty()) {
        ShowMsgDlg(koApplicationTitle(), koShellText(_STR_BackupFailed) + QStringLiteral("\n\n") + failure, mtError,
                   {mbOK});
        return false;
    }
    ShowMsgDlg(koApplicationTitle(), koShellText(_STR_BackupDone), mtInformation, {mbOK});
    return true;
}

QString koChooseBackupFolder(QWidget *aParent)
{
    QFileDialog dialog(aParent, koShellText(_STR_ChooseBackupFolder));
    dialog.setObjectName(QStringLiteral("dlgBackupFolder"));
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly, true);
    // The dialog of Qt's own, so that it looks alike everywhere and a script or a test can answer it.
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    // Gives an empty string both on cancel and when the accepted dialog selected nothing;
    // otherwise the first selected path is returned.
    if (koExecFileDialog(dialog, QStringLiteral("Zaloha")) != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().first();
}
