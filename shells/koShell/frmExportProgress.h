#pragma once

#include "koShellExport.h"

#include <QWidget>

class QProgressBar;
class TkoDatabaseServer;

// The borderless progress window of the data backup, centred on the main window: one bar. At most one exists,
// while a backup runs.
class KOSHELL_EXPORT TfrmExportProgress : public QWidget
{
    Q_OBJECT

public:
    explicit TfrmExportProgress(QWidget *aMainForm = nullptr);

    QProgressBar *dtProgressBar() const { return m_bar; }
    // The bar to the value (0..100); repaints and processes pending events.
    void SetProgress(int aValue);

private:
    QProgressBar *m_bar = nullptr;
};

// The window of the backup that runs, or none.
KOSHELL_EXPORT TfrmExportProgress *frmExportProgress();

// Backs up the Data and the Internal database of the server into the folder (TkoDatabaseServer::BackupTo) with
// the progress window shown, and tells the outcome with the message dialog: a missing folder, the success, or
// the failure with its reason. True when the backup was made.
KOSHELL_EXPORT bool koBackupData(TkoDatabaseServer &aServer, const QString &aFolder, QWidget *aMainForm = nullptr);
// Asks for the folder of a backup ("Vyberte složku pro vytvoření zálohy."); empty when cancelled.
KOSHELL_EXPORT QString koChooseBackupFolder(QWidget *aParent);
