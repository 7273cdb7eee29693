#pragma once

#include "koShellExport.h"

#include <QDialog>

class QListWidget;
class QPushButton;
class TkoModuleManager;

// The choice of a module package to install: the package files of the Modules folder that no loaded module
// came from. "OK" is enabled exactly while a package is selected.
class KOSHELL_EXPORT TfrmAddModule : public QDialog
{
    Q_OBJECT

public:
    explicit TfrmAddModule(const TkoModuleManager &aModuleManager, QWidget *aParent = nullptr);

    // Lists the packages that can be installed (done when the dialog is shown).
    void FormShow();
    // The file name (without folder) of the selected package; empty when none is selected.
    QString SelectedFileName() const;

    QListWidget *lbAvailModules() const { return m_list; }
    QPushButton *btnOK() const { return m_ok; }
    QPushButton *btnCancel() const { return m_cancel; }

protected:
    void showEvent(QShowEvent *aEvent) override;

private:
    void UpdateOK();

    const TkoModuleManager &m_moduleManager;
    QListWidget *m_list;
    QPushButton *m_ok;
    QPushButton *m_cancel;
};
