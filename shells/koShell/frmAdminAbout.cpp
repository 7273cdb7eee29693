#include "frmAdminAbout.h"

#include "koResStrWindows.h"
#include "koShellCommands.h"

#include <koFormHeader.h>

#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QString text(const char *aText)
{
    return QString::fromUtf8(aText);
}

} // namespace

TfrmAdminAbout::TfrmAdminAbout(QWidget *aParent)
    : QDialog(aParent)
{
    setObjectName(QStringLiteral("frmAdminAbout"));
    setWindowTitle(text(_STR_AboutCaption));
    auto *header = new TkoFormHeader(this);
    header->SetHeaderCaption(text(_STR_AboutHeader));
    header->SetHeaderPicture(koShellHeaderPicture());
    auto *label = new QLabel(text(_STR_AboutText).arg(QStringLiteral("2.20")), this);
    label->setObjectName(QStringLiteral("lblAbout"));
    label->setWordWrap(true);
    label->setMargin(12);
    auto *buttons = new QDialogButtonBox(this);
    QPushButton *close = buttons->addButton(text(_STR_Close), QDialogButtonBox::AcceptRole);
    close->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 8);
    layout->addWidget(header);
    layout->addWidget(label, 1);
    layout->addWidget(buttons);
    resize(380, 220);
}
