#pragma once

#include "koShellExport.h"

#include <QDialog>

class QLineEdit;
class QPushButton;
class TkoFormHeader;

// The password change dialog: the previous password (when the user changes his own) and the new one typed
// twice. "OK" is enabled only while the new password is valid. The dialog only collects; the caller checks
// IsValid again and stores the password through the login component.
class KOSHELL_EXPORT TfrmSetPassword : public QDialog
{
    Q_OBJECT

public:
    explicit TfrmSetPassword(QWidget *aParent = nullptr);

    QLineEdit *dtUserPassOriginal() const { return m_dtUserPassOriginal; }
    QLineEdit *dtUserPassNew1() const { return m_dtUserPassNew1; }
    QLineEdit *dtUserPassNew2() const { return m_dtUserPassNew2; }
    QPushButton *btnOK() const { return m_btnOK; }
    QPushButton *btnStorno() const { return m_btnStorno; }

    // The new password has at least 4 characters and both fields hold exactly the same text.
    bool IsValid() const;
    QString NewPassword() const;
    void SetPreviousPasswordEnabled(bool aEnabled);
    QString PreviousPassword() const;
    // Empties the three fields (the caller does so once the passwords have been used).
    void ClearPasswords();

protected:
    void showEvent(QShowEvent *aEvent) override;

private:
    void UpdateOK();

    TkoFormHeader *m_header = nullptr;
    QLineEdit *m_dtUserPassOriginal = nullptr;
    QLineEdit *m_dtUserPassNew1 = nullptr;
    QLineEdit *m_dtUserPassNew2 = nullptr;
    QPushButton *m_btnOK = nullptr;
    QPushButton *m_btnStorno = nullptr;
};

class TkoLoginAndRights;

// The logged-in user's own change: asks with the previous password, and stores the new password only when the
// previous one is the user's; a wrong previous password is told through the message dialog and nothing is
// stored. True when the password was changed.
KOSHELL_EXPORT bool koChangeOwnPassword(TkoLoginAndRights &aLogin, QWidget *aParent = nullptr);
// The administrator's change of another account: no previous password. True when the password was changed.
KOSHELL_EXPORT bool koChangeUserPassword(TkoLoginAndRights &aLogin, int aUserID, QWidget *aParent = nullptr);
