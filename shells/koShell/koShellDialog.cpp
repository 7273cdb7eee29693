/*
 * Builds the pieces the shell's dialogs share: the top-to-bottom layout, the form header and the
 * OK/Storno row. Widgets and the main layout are created with the dialog as their parent, so Qt
 * deletes them with it. It also holds helpers for the dialog's width and for a label's colour and
 * weight.
 */
#include "koShellDialog.h"

#include <koFormHeader.h>

#include <QDialog>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

QVBoxLayout *koShellDialogLayout(QDialog *aDialog, int aSpacing)
{
    auto *layout = new QVBoxLayout(aDialog);
    // Zero side and top margins let the header reach the dialog's edges; only 8 pixels are left
    // below the button row.
    layout->setContentsMargins(0, 0, 0, 8);
    layout->setSpacing(aSpacing);
    return layout;
}

TkoFormHeader *koShellDialogHeader(QDialog *aDialog, const QString &aName, const char *aCaption,
                                   const QImage &aPicture)
{
    auto *header = new TkoFormHeader(aDialog);
    header->setObjectName(aName);
    header->SetHeaderCaption(koShellText(aCaption));
    header->SetHeaderPicture(aPicture);
    return header;
}

QHBoxLayout *koShellDialogButtons(QDialog *aDialog, QPushButton *&aOK, QPushButton *&aStorno,
                                  const char *aStornoCaption)
{
    auto *buttons = new QHBoxLayout;
    buttons->setContentsMargins(16, 0, 16, 0);
    buttons->addStretch();
    // OK is the default button and Storno is not auto-default, so Enter triggers OK even while
    // Storno has focus.
    aOK = new QPushButton(koShellText(_STR_ButtonOK), aDialog);
    aOK->setObjectName(QStringLiteral("btnOK"));
    aOK->setDefault(true);
    aStorno = new QPushButton(koShellText(aStornoCaption), aDialog);
    aStorno->setObjectName(QStringLiteral("btnStorno"));
    aStorno->setAutoDefault(false);
    buttons->addWidget(aOK);
    buttons->addWidget(aStorno);
    return buttons;
}

int koShellDialogWidth(const TkoFormHeader *aHeader, int aMinimum)
{
    // The 24 pixels leave room beside the header caption: with NeededWidth 400 and a minimum of
    // 350, the result is 424.
    return qMax(aMinimum, aHeader->NeededWidth() + 24);
}

void koShellLabelLook(QLabel *aLabel, const QColor &aColor, bool aBold)
{
    // The label's palette and font are copied, changed and set back; a style sheet would load Qt's
    // style-sheet machinery.
    QPalette palette = aLabel->palette();
    palette.setColor(QPalette::WindowText, aColor);
    aLabel->setPalette(palette);
    QFont font = aLabel->font();
    font.setBold(aBold);
    aLabel->setFont(font);
}
