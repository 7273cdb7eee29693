/*
 * Offers the readable ".so" files of the module manager's Modules folder, sorted by name, leaving
 * out those the module collection reports as installed. The list is rebuilt each time the dialog
 * is shown. The OK button follows the selection through UpdateOK, which runs on selection changes
 * and on clicks. The caller reads SelectedFileName after exec.
 */
#include "frmAddModule.h"

#include "koResStrWindows.h"
#include "koShellCommands.h"
#include "koShellDialog.h"

#include <koFormHeader.h>
#include <koModuleManager.h>

#include <QDialogButtonBox>
#include <QDir>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

// The module manager is held by reference, so it must outlive the dialog.
TfrmAddModule::TfrmAddModule(const TkoModuleManager &aModuleManager, QWidget *aParent)
    : QDialog(aParent)
    , m_moduleManager(aModuleManager)
    , m_list(new QListWidget(this))
    , m_ok(new QPushButton(koShellText(_STR_OK), this))
    , m_cancel(new QPushButton(koShellText(_STR_Cancel), this))
{
    setObjectName(QStringLiteral("frmAddModule"));
    setWindowTitle(koShellText(_STR_AddModuleCaption));
    auto *header = koShellDialogHeader(this, QString(), _STR_AddModuleHeader, koShellHeaderPicture());
    m_list->setObjectName(QStringLiteral("lbAvailModules"));
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_ok->setObjectName(QStringLiteral("btnOK"));
    m_ok->setDefault(true);
    m_cancel->setObjectName(QStringLiteral("btnCancel"));
    auto *buttons = new QDialogButtonBox(this);
    buttons->addButton(m_ok, QDialogButtonBox::AcceptRole);
    buttons->addButton(m_cancel, QDialogButtonBox::RejectRole);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_list, &QListWidget::itemSelectionChanged, this, &TfrmAddModule::UpdateOK);
    connect(m_list, &QListWidget::itemClicked, this, &TfrmAddModule::UpdateOK);

    auto *layout = koShellDialogLayout(this);
    layout->addWidget(header);
    auto *body = new QVBoxLayout;
    body->setContentsMargins(10, 6, 10, 0);
    body->addWidget(m_list, 1);
    body->addWidget(buttons);
    layout->addLayout(body, 1);
    resize(360, 320);
    // The list is still empty, so OK starts disabled.
    UpdateOK();
}

void TfrmAddModule::showEvent(QShowEvent *aEvent)
{
    // The list is filled before the base show, so the dialog is never visible with stale entries.
    FormShow();
    QDialog::showEvent(aEvent);
    // Centred on its owner.
    if (parentWidget())
        move(parentWidget()->window()->geometry().center() - rect().center());
}

void TfrmAddModule::FormShow()
{
    m_list->clear();
    const QDir folder(m_moduleManager.ModulesFolder());
    const QStringList files =
        folder.entryList({QStringLiteral("*.so")}, QDir::Files | QDir::Readable, QDir::Name);
    for (const QString &file : files) {
        // The check uses the full file name built by the module manager, not the bare file name
        // that the list shows.
        if (!m_moduleManager.koModuleCollection().IsModuleInstalled(m_moduleManager.BuildFullModuleFileName(file)))
            m_list->addItem(file);
    }
    UpdateOK();
}

QString TfrmAddModule::SelectedFileName() const
{
    const QList<QListWidgetItem *> selected = m_list->selectedItems();
    // With single selection, the first selected item is the only one.
    return selected.isEmpty() ? QString() : selected.first()->text();
}

void TfrmAddModule::UpdateOK()
{
    m_ok->setEnabled(!m_list->selectedItems().isEmpty());
}
