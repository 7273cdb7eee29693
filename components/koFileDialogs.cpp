/*
 * Picks the start folder of file dialogs per purpose and records, in the settings store, the
 * folder of each chosen file. koFileDialogFolder reads the remembered folder and falls back to the
 * documents or home folder. koFileDialogStart adds a proposed plain name. The wrappers and
 * koExecFileDialog open a dialog there and then pass the result to koRememberFileDialogFolder.
 * Settings errors are only logged, so a failing store never stops a dialog from opening.
 */
#include "koFileDialogs.h"

#include <koSettingsStore.h>

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QStandardPaths>
#include <QtDebug>

namespace {

QString documentsFolder()
{
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return !documents.isEmpty() && QFileInfo(documents).isDir() ? documents : QDir::homePath();
}

QString plainName(const QString &aName)
{
    QString name = aName;
    // Backslashes become slashes first, so "C:\Data\report.pdf" and "C:/Data/report.pdf" both give
    // "report.pdf". A name without a separator is kept whole, because lastIndexOf returns -1 and
    // mid(0) takes everything.
    name.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return name.mid(name.lastIndexOf(QLatin1Char('/')) + 1);
}

} // namespace

QString koFileDialogFolder(const QString &aPurpose)
{
    QString remembered;
    try {
        remembered = TkoSettingsStore().ReadString(QString::fromLatin1(koFileDialogsKey), aPurpose);
    } catch (const std::exception &error) {
        qWarning().noquote() << QStringLiteral("Složku dialogu „%1“ nelze přečíst:").arg(aPurpose)
                             << QString::fromUtf8(error.what());
    }
    // An empty value, from a first use or a failed read, is ignored, and so is a folder that no
    // longer exists; both lead to documentsFolder.
    return !remembered.isEmpty() && QFileInfo(remembered).isDir() ? remembered : documentsFolder();
}

QString koFileDialogStart(const QString &aPurpose, const QString &aProposedName)
{
    const QString folder = koFileDialogFolder(aPurpose);
    const QString name = plainName(aProposedName);
    // Only the plain name is joined to the folder, so a proposal carrying a folder of its own
    // cannot redirect the dialog.
    return name.isEmpty() ? folder : QDir(folder).filePath(name);
}

void koRememberFileDialogFolder(const QString &aPurpose, const QString &aChosenFile)
{
    if (aChosenFile.isEmpty())
        return;
    try {
        TkoSettingsStore store;
        store.WriteString(QString::fromLatin1(koFileDialogsKey), aPurpose, QFileInfo(aChosenFile).absolutePath());
        store.Flush();
    } catch (const std::exception &error) {
        qWarning().noquote() << QStringLiteral("Složku dialogu „%1“ nelze uložit:").arg(aPurpose)
                             << QString::fromUtf8(error.what());
    }
}

QString koGetOpenFileName(QWidget *aParent, const QString &aPurpose, const QString &aCaption, const QString &aFilter)
{
    // The open dialog starts in the bare folder and takes no proposed name.
    const QString chosen = QFileDialog::getOpenFileName(aParent, aCaption, koFileDialogFolder(aPurpose), aFilter);
    // A cancelled dialog returns an empty string, which koRememberFileDialogFolder ignores, so the
    // remembered folder stays as it was.
    koRememberFileDialogFolder(aPurpose, chosen);
    return chosen;
}

QString koGetSaveFileName(QWidget *aParent, const QString &aPurpose, const QString &aCaption, const QString &aFilter,
                          const QString &aProposedName)
{
    const QString chosen =
        QFileDialog::getSaveFileName(aParent, aCaption, koFileDialogStart(aPurpose, aProposedName), aFilter);
    koRememberFileDialogFolder(aPurpose, chosen);
    return chosen;
}

int koExecFileDialog(QFileDialog &aDialog, const QString &aPurpose, const QString &aProposedName)
{
    aDialog.setDirectory(koFileDialogFolder(aPurpose));
    const QString name = plainName(aProposedName);
    if (!name.isEmpty())
        aDialog.selectFile(name);
    const int result = aDialog.exec();
    // Only an accepted dialog that has a selected file updates the remembered folder, and its
    // first selected file decides which folder that is.
    if (result == QDialog::Accepted && !aDialog.selectedFiles().isEmpty())
        koRememberFileDialogFolder(aPurpose, aDialog.selectedFiles().constFirst());
    return result;
}
