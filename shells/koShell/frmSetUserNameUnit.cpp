#include "frmSetUserNameUnit.h"

#include "koResStrShell.h"
#include "koShellPictures.h"

#include <koFormHeader.h>
#include <koFormSaver.h>
#include <koLoadable.h>

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QString text(const char *aUtf8)
{
    return QString::fromUtf8(aUtf8);
}

} // namespace

TfrmSetUserName::TfrmSetUserName(QWidget *aParent)
    : QDialog(aParent)
{
    setObjectName(QStringLiteral("frmSetUserName"));
    setWindowTitle(text(_STR_SetUserNameCaption));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 8);
    layout->setSpacing(6);

    m_header = new TkoFormHeader(this);
    m_header->setObjectName(QStringLiteral("hdrSetUserName"));
    m_header->SetHeaderCaption(text(_STR_SetUserNameHeader));
    m_header->SetHeaderPicture(koShellPicture(TkoShellPicture::User));
    layout->addWidget(m_header);

    m_dtUserName = new QLineEdit(this);
    m_dtUserName->setObjectName(QStringLiteral("dtUserName"));
    auto *label = new QLabel(text(_STR_SetUserNameLabel), this);
    label->setBuddy(m_dtUserName);
    auto *field = new QVBoxLayout;
    field->setContentsMargins(16, 6, 16, 6);
    field->addWidget(label);
    field->addWidget(m_dtUserName);
    layout->addLayout(field);

    auto *buttons = new QHBoxLayout;
    buttons->setContentsMargins(16, 0, 16, 0);
    buttons->addStretch();
    m_btnOK = new QPushButton(text(_STR_ButtonOK), this);
    m_btnOK->setObjectName(QStringLiteral("btnOK"));
    m_btnOK->setDefault(true);
    m_btnStorno = new QPushButton(text(_STR_ButtonStornoAccel), this);
    m_btnStorno->setObjectName(QStringLiteral("btnStorno"));
    m_btnStorno->setAutoDefault(false);
    buttons->addWidget(m_btnOK);
    buttons->addWidget(m_btnStorno);
    layout->addLayout(buttons);

    connect(m_dtUserName, &QLineEdit::textChanged, this, &TfrmSetUserName::UpdateOK);
    connect(m_btnOK, &QPushButton::clicked, this, [this] {
        if (!GetLoginName().trimmed().isEmpty())
            accept();
    });
    connect(m_btnStorno, &QPushButton::clicked, this, &QDialog::reject);
    setMinimumWidth(qMax(360, m_header->NeededWidth() + 24));

    m_formSaver = new TkoFormSaver(this);
    m_formSaver->setObjectName(QStringLiteral("koFormSaver"));
    m_formSaver->OnGetApplication = [](QObject *, QString &aAppName, QString &aVersion) {
        aAppName = text(_STR_AppNameKlient);
        aVersion = text(_STR_ShellVersion);
    };
    UpdateOK();
    koFormLoaded(this);
}

void TfrmSetUserName::SetLoginName(const QString &aName)
{
    m_dtUserName->setText(aName);
}

QString TfrmSetUserName::GetLoginName() const
{
    return m_dtUserName->text();
}

void TfrmSetUserName::UpdateOK()
{
    // A name of blanks alone is no name either.
    m_btnOK->setEnabled(!m_dtUserName->text().trimmed().isEmpty());
}
