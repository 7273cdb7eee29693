#pragma once

#include "koShellExport.h"

#include <QDialog>

class QLineEdit;
class QPushButton;
class TkoFormHeader;
class TkoFormSaver;

// The login-name change dialog: "OK" is enabled exactly while the name is not empty (blanks alone count as empty). The window remembers
// where it was (form saver of the client program).
class KOSHELL_EXPORT TfrmSetUserName : public QDialog
{
    Q_OBJECT

public:
    explicit TfrmSetUserName(QWidget *aParent = nullptr);

    QLineEdit *dtUserName() const { return m_dtUserName; }
    QPushButton *btnOK() const { return m_btnOK; }
    QPushButton *btnStorno() const { return m_btnStorno; }

    void SetLoginName(const QString &aName);
    QString GetLoginName() const;

private:
    void UpdateOK();

    TkoFormHeader *m_header = nullptr;
    QLineEdit *m_dtUserName = nullptr;
    QPushButton *m_btnOK = nullptr;
    QPushButton *m_btnStorno = nullptr;
    TkoFormSaver *m_formSaver = nullptr;
};
