#pragma once

#include "koCompExport.h"

#include <QString>

class QFileDialog;
class QWidget;

// Where the system's file dialogs start. Each purpose ("Export", "Obrazky", "Sestavy.pdf"...) remembers, per
// user in the settings store, the folder of the file last chosen for it; a purpose used for the first time (or
// whose folder has gone) starts in the user's documents folder, or the home folder when there is none. Never the
// program's own folder, where the working folder of a started program usually is.

// The folder a dialog of that purpose starts in.
KOCOMP_EXPORT QString koFileDialogFolder(const QString &aPurpose);
// The start of a dialog of that purpose: its folder, with the proposed plain file name in it when one is given
// (a folder in the proposal is dropped).
KOCOMP_EXPORT QString koFileDialogStart(const QString &aPurpose, const QString &aProposedName = QString());
// Remembers the folder of the chosen file for the purpose; nothing when none was chosen.
KOCOMP_EXPORT void koRememberFileDialogFolder(const QString &aPurpose, const QString &aChosenFile);

// Qt's file dialogs with a purpose: they start where koFileDialogStart says and remember the choice. Empty when
// the person cancelled.
KOCOMP_EXPORT QString koGetOpenFileName(QWidget *aParent, const QString &aPurpose, const QString &aCaption,
                                        const QString &aFilter);
KOCOMP_EXPORT QString koGetSaveFileName(QWidget *aParent, const QString &aPurpose, const QString &aCaption,
                                        const QString &aFilter, const QString &aProposedName = QString());
// Runs a dialog set up by the caller from the purpose's start and remembers the choice; the dialog's result.
KOCOMP_EXPORT int koExecFileDialog(QFileDialog &aDialog, const QString &aPurpose,
                                   const QString &aProposedName = QString());

// The key in the settings store under which the folders are kept, one value per purpose.
inline constexpr char koFileDialogsKey[] = "Software\\Orvenik\\Kolmar\\FileDialogs";
