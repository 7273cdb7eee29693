#pragma once

#include "koResStrShell.h"
#include "koShellExport.h"
#include "koShellText.h"

class QDialog;
class QHBoxLayout;
class QColor;
class QImage;
class QLabel;
class QPushButton;
class QVBoxLayout;
class TkoFormHeader;

// The frame the shell's dialogs share: a form header with picture and caption across the top, the dialog's
// own fields below it and a right-aligned row of "OK" and Storno at the bottom. Each piece is made where the
// dialog lays it out, so the tab order stays the order of the fields.

// The dialog's layout from top to bottom: no margins but below the buttons, aSpacing between the parts (the
// style's own spacing when negative).
KOSHELL_EXPORT QVBoxLayout *koShellDialogLayout(QDialog *aDialog, int aSpacing = -1);

// The header across the top of the dialog.
KOSHELL_EXPORT TkoFormHeader *koShellDialogHeader(QDialog *aDialog, const QString &aName, const char *aCaption,
                                                  const QImage &aPicture);

// The row of "OK" (the default button) and Storno, which never becomes the default; aStornoCaption is Storno
// with or without its shortcut.
QHBoxLayout *koShellDialogButtons(QDialog *aDialog, QPushButton *&aOK, QPushButton *&aStorno,
                                  const char *aStornoCaption = _STR_ButtonStornoAccel);

// The width that gives the dialog at least aMinimum pixels and the header its whole caption.
int koShellDialogWidth(const TkoFormHeader *aHeader, int aMinimum);

// A label's text colour and weight, set on its palette and font: a style sheet would load Qt's style-sheet
// machinery into every start for the splash and the login dialog.
void koShellLabelLook(QLabel *aLabel, const QColor &aColor, bool aBold);
