/*
 * Builds koAdmin's about dialog: a header, a word-wrapped text with the version "2.20" filled into
 * its placeholder, and one default Close button.
 */
#include "frmAdminAbout.h"

#include "koResStrWindows.h"
#include "koShellCommands.h"
#include "koShellDialog.h"

#include <koFormHeader.h>

#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TfrmAdminAbout::TfrmAdminAbout(QWidget *aParent)
    : QDialog(aParent)
{
    setObjectName(QStringLiteral("frmAdminAbout"));
    setWindowTitle(koShellText(_STR_AboutCaption));
    auto *header = koShellDialogHeader(this, QString(), _STR_AboutHeader, koShellHeaderPicture());
    auto *label = new QLabel(koShellText(_STR_AboutText).arg(QStringLiteral("2.20")), this);
    label->setObjectName(QStringLiteral("lblAbout"));
    label->setWordWrap(true);
    label->setMargin(12);
    auto *buttons = new QDialogButtonBox(this);
    // Close has the accept role, so closing with it ends exec with Accepted; Escape still rejects.
    QPushButton *close = buttons->addButton(koShellText(_STR_Close), QDialogButtonBox::AcceptRole);
    close->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    auto *layout = koShellDialogLayout(this);
    layout->addWidget(header);
    layout->addWidget(label, 1);
    layout->addWidget(buttons);
    resize(380, 220);
}
