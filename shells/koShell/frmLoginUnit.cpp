/*
 * A modal login dialog that asks for a user name and a masked password under a red status message,
 * and can be closed only through its OK and Storno buttons. Ask fills the fields, runs exec and
 * copies the fields back on acceptance. The buttons go through CloseByButton, which raises
 * m_closedByButton before accepting or rejecting. reject, closeEvent and keyPressEvent refuse
 * every other way out while that flag is down, and showEvent lowers it on each showing.
 */
#include "frmLoginUnit.h"

#include "koResStrShell.h"
#include "koShellDialog.h"
#include "koShellPictures.h"

#include <koFormHeader.h>
#include <koProgramTitle.h>

#include <QApplication>
#include <QCloseEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TfrmLogin::TfrmLogin(QWidget *aParent)
    : QDialog(aParent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setObjectName(QStringLiteral("frmLogin"));
    auto *layout = koShellDialogLayout(this, 8);

    m_header = koShellDialogHeader(this, QStringLiteral("hdrLogin"), _STR_LoginHeader,
                                   koShellPicture(TkoShellPicture::Key));
    layout->addWidget(m_header);

    auto *fields = new QFormLayout;
    fields->setContentsMargins(16, 4, 16, 0);
    m_dtUserName = new QLineEdit(this);
    m_dtUserName->setObjectName(QStringLiteral("dtUserName"));
    m_dtUserPass = new QLineEdit(this);
    m_dtUserPass->setObjectName(QStringLiteral("dtUserPass"));
    m_dtUserPass->setEchoMode(QLineEdit::Password);
    fields->addRow(koShellText(_STR_LoginUserName), m_dtUserName);
    fields->addRow(koShellText(_STR_LoginUserPass), m_dtUserPass);
    layout->addLayout(fields);

    m_lblUserLoginStatus = new QLabel(this);
    m_lblUserLoginStatus->setObjectName(QStringLiteral("lblUserLoginStatus"));
    m_lblUserLoginStatus->setAlignment(Qt::AlignCenter);
    koShellLabelLook(m_lblUserLoginStatus, QColor(0xc0, 0x00, 0x00), true);
    // One text line plus 4 pixels is reserved even while the status is empty, so the layout does
    // not jump when a message is set.
    m_lblUserLoginStatus->setMinimumHeight(m_lblUserLoginStatus->fontMetrics().height() + 4);
    m_lblUserLoginStatus->setWordWrap(true);
    layout->addWidget(m_lblUserLoginStatus);

    layout->addLayout(koShellDialogButtons(this, m_btnOK, m_btnStorno));

    connect(m_btnOK, &QPushButton::clicked, this, [this] { CloseByButton(QDialog::Accepted); });
    connect(m_btnStorno, &QPushButton::clicked, this, [this] { CloseByButton(QDialog::Rejected); });
    setMinimumWidth(koShellDialogWidth(m_header, 340));
}

void TfrmLogin::CloseByButton(int aResult)
{
    // Must be raised before reject(), because the overridden reject drops any rejection made while
    // the flag is down.
    m_closedByButton = true;
    if (aResult == QDialog::Rejected)
        reject();
    else
        accept();
}

bool TfrmLogin::Ask(const QString &aMessage, QString &aUserName, QString &aUserPass)
{
    m_dtUserName->setText(aUserName);
    m_dtUserPass->setText(aUserPass);
    m_lblUserLoginStatus->setText(aMessage);
    // The name is typed first; after a failed round it is kept and the password is typed again.
    if (aUserName.isEmpty())
        m_dtUserName->setFocus();
    else
        m_dtUserPass->setFocus();
    const bool accepted = exec() == QDialog::Accepted;
    if (accepted) {
        aUserName = m_dtUserName->text();
        aUserPass = m_dtUserPass->text();
    }
    // Cleared whether or not the dialog was accepted, so the typed password does not stay in the
    // widget until the next call; on OK the caller already holds its copy in aUserPass.
    m_dtUserPass->clear();
    return accepted;
}

void TfrmLogin::reject()
{
    // Without a preceding CloseByButton the call does nothing and the dialog stays open.
    if (m_closedByButton)
        QDialog::reject();
}

void TfrmLogin::showEvent(QShowEvent *aEvent)
{
    // Lowered on every showing, so a button that closed the previous round does not let the close
    // box end the next one.
    m_closedByButton = false;
    setWindowTitle(koProgramTitle());
    QDialog::showEvent(aEvent);
}

void TfrmLogin::closeEvent(QCloseEvent *aEvent)
{
    if (!m_closedByButton) {
        // Ignoring the event keeps the window open when the system close command arrives.
        aEvent->ignore();
        return;
    }
    QDialog::closeEvent(aEvent);
}

void TfrmLogin::keyPressEvent(QKeyEvent *aEvent)
{
    // Esc would reject the dialog without a button.
    if (aEvent->key() == Qt::Key_Escape) {
        // Accepted here so the key is neither handled by QDialog nor passed on to the parent.
        aEvent->accept();
        return;
    }
    QDialog::keyPressEvent(aEvent);
}
