#pragma once

#include "koShellExport.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;
class TkoFormHeader;

// The login dialog: user name, masked password and a red status line. Only its two buttons close it; the
// close box and Esc do nothing. The caption is the application title.
class KOSHELL_EXPORT TfrmLogin : public QDialog
{
    Q_OBJECT

public:
    explicit TfrmLogin(QWidget *aParent = nullptr);

    QLineEdit *dtUserName() const { return m_dtUserName; }
    QLineEdit *dtUserPass() const { return m_dtUserPass; }
    QLabel *lblUserLoginStatus() const { return m_lblUserLoginStatus; }
    QPushButton *btnOK() const { return m_btnOK; }
    QPushButton *btnStorno() const { return m_btnStorno; }

    // Asks once: the fields and the status line filled from the arguments, the dialog shown modally. True on
    // OK with the two fields in aUserName and aUserPass (the password is then cleared from the dialog); false
    // on Storno.
    bool Ask(const QString &aMessage, QString &aUserName, QString &aUserPass);

    // Only a button closes the dialog.
    void reject() override;

protected:
    void showEvent(QShowEvent *aEvent) override;
    void closeEvent(QCloseEvent *aEvent) override;
    void keyPressEvent(QKeyEvent *aEvent) override;

private:
    void CloseByButton(int aResult);

    TkoFormHeader *m_header = nullptr;
    QLineEdit *m_dtUserName = nullptr;
    QLineEdit *m_dtUserPass = nullptr;
    QLabel *m_lblUserLoginStatus = nullptr;
    QPushButton *m_btnOK = nullptr;
    QPushButton *m_btnStorno = nullptr;
    // A button closed the dialog.
    bool m_closedByButton = false;
};
