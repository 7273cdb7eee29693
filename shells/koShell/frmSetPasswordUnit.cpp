/*
 * Builds the password dialog and the two ways of running it. OK's enabled state is recomputed from
 * IsValid whenever either new-password field changes, and its click checks IsValid again before
 * accepting. showEvent empties all three fields and places the focus, so every showing starts
 * blank. koChangeOwnPassword and koChangeUserPassword run the dialog modally and hand the typed
 * password to the login component. A scope guard in each empties the fields on every return path.
 * Only the own-password path checks the previous password before storing.
 */
#include "frmSetPasswordUnit.h"

#include "koResStrShell.h"
#include "koShellDialog.h"
#include "koShellPictures.h"

#include <koErrorDialog.h>
#include <koFormHeader.h>
#include <koDatabaseServer.h>
#include <koLoginAndRights.h>
#include <koMsgDisp.h>

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QVBoxLayout>

namespace {

// Counted in QString units by size(): "abc" (3) fails, "abcd" (4) passes.
constexpr int kMinimumLength = 4;

// Each field is masked and named, so it can be looked up by object name.
QLineEdit *passwordField(QWidget *aParent, const char *aName)
{
    auto *field = new QLineEdit(aParent);
    field->setObjectName(QString::fromLatin1(aName));
    field->setEchoMode(QLineEdit::Password);
    return field;
}

} // namespace

// CustomizeWindowHint with only WindowTitleHint keeps a title bar without the close, minimise and
// maximise buttons.
TfrmSetPassword::TfrmSetPassword(QWidget *aParent)
    : QDialog(aParent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setObjectName(QStringLiteral("frmSetPassword"));
    setWindowTitle(koShellText(_STR_SetPasswordCaption));
    auto *layout = koShellDialogLayout(this, 8);

    m_header = koShellDialogHeader(this, QStringLiteral("hdrSetPassword"), _STR_SetPasswordHeader,
                                   koShellPicture(TkoShellPicture::Key));
    layout->addWidget(m_header);

    auto *fields = new QFormLayout;
    fields->setContentsMargins(16, 4, 16, 0);
    m_dtUserPassOriginal = passwordField(this, "dtUserPassOriginal");
    m_dtUserPassNew1 = passwordField(this, "dtUserPassNew1");
    m_dtUserPassNew2 = passwordField(this, "dtUserPassNew2");
    fields->addRow(koShellText(_STR_SetPasswordOriginal), m_dtUserPassOriginal);
    fields->addRow(koShellText(_STR_SetPasswordNew1), m_dtUserPassNew1);
    fields->addRow(koShellText(_STR_SetPasswordNew2), m_dtUserPassNew2);
    layout->addLayout(fields);

    auto *hint = new QLabel(koShellText(_STR_SetPasswordHint), this);
    hint->setObjectName(QStringLiteral("lblHint"));
    hint->setWordWrap(true);
    hint->setContentsMargins(16, 0, 16, 0);
    layout->addWidget(hint);

    layout->addLayout(koShellDialogButtons(this, m_btnOK, m_btnStorno, _STR_ButtonStorno));
    // Starts disabled because the fields start empty and no textChanged has fired yet.
    m_btnOK->setEnabled(false);

    // The previous-password field is not connected, because validity depends only on the two new
    // fields.
    connect(m_dtUserPassNew1, &QLineEdit::textChanged, this, &TfrmSetPassword::UpdateOK);
    connect(m_dtUserPassNew2, &QLineEdit::textChanged, this, &TfrmSetPassword::UpdateOK);
    connect(m_btnOK, &QPushButton::clicked, this, [this] {
        // Even with the button enabled, accept happens only for input that is valid at the moment
        // of the click.
        if (IsValid())
            accept();
    });
    connect(m_btnStorno, &QPushButton::clicked, this, &QDialog::reject);
    setFixedWidth(koShellDialogWidth(m_header, 380));
}

bool TfrmSetPassword::IsValid() const
{
    const QString first = m_dtUserPassNew1->text();
    // The comparison is exact and case-sensitive: "abcd" against "abcD" fails.
    return first.size() >= kMinimumLength && first == m_dtUserPassNew2->text();
}

QString TfrmSetPassword::NewPassword() const
{
    return m_dtUserPassNew1->text();
}

void TfrmSetPassword::SetPreviousPasswordEnabled(bool aEnabled)
{
    m_dtUserPassOriginal->setEnabled(aEnabled);
}

QString TfrmSetPassword::PreviousPassword() const
{
    return m_dtUserPassOriginal->text();
}

void TfrmSetPassword::ClearPasswords()
{
    m_dtUserPassOriginal->clear();
    m_dtUserPassNew1->clear();
    m_dtUserPassNew2->clear();
}

void TfrmSetPassword::UpdateOK()
{
    m_btnOK->setEnabled(IsValid());
}

void TfrmSetPassword::showEvent(QShowEvent *aEvent)
{
    // UpdateOK right after clearing leaves OK disabled. The focus choice depends on
    // SetPreviousPasswordEnabled having been called before exec.
    ClearPasswords();
    UpdateOK();
    (m_dtUserPassOriginal->isEnabled() ? m_dtUserPassOriginal : m_dtUserPassNew1)->setFocus();
    QDialog::showEvent(aEvent);
}

bool koChangeOwnPassword(TkoLoginAndRights &aLogin, QWidget *aParent)
{
    TfrmSetPassword dialog(aParent);
    dialog.SetPreviousPasswordEnabled(true);
    const auto clear = qScopeGuard([&] { dialog.ClearPasswords(); });
    if (dialog.exec() != QDialog::Accepted || !dialog.IsValid())
        return false;
    // The previous password is checked against the current user's ID; on a mismatch nothing is
    // stored.
    if (!aLogin.CheckUserPass(aLogin.GetCurrentUserID(), dialog.PreviousPassword())) {
        koMessagePresenter().ShowMessageDialog(koApplicationTitle(), koShellText(_STR_SetPasswordWrongPrevious),
                                               mtWarning, {mbOK});
        return false;
    }
    aLogin.UserAccountChangePass(aLogin.GetCurrentUserID(), dialog.NewPassword());
    return true;
}

// The previous-password field is disabled here and its text is never read.
bool koChangeUserPassword(TkoLoginAndRights &aLogin, int aUserID, QWidget *aParent)
{
    TfrmSetPassword dialog(aParent);
    dialog.SetPreviousPasswordEnabled(false);
    const auto clear = qScopeGuard([&] { dialog.ClearPasswords(); });
    if (dialog.exec() != QDialog::Accepted || !dialog.IsValid())
        return false;
    aLogin.UserAccountChangePass(aUserID, dialog.NewPassword());
    return true;
}
