// Where file dialogs start: the user's documents folder at first, never the program's working folder, then the
// folder of the file last chosen for the same purpose; other purposes keep their own.
#include "koTestSettings.h"

#include <koFileDialogs.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

QString documentsOrHome()
{
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return !documents.isEmpty() && QFileInfo(documents).isDir() ? documents : QDir::homePath();
}

// Once the file dialog is up, notes the folder it shows, clicks into its file name field and types the name
// there, then Enter; a dialog still open five seconds later is cancelled.
void whenFileDialogOpens(const QString &aTyped, QString &aShownFolder)
{
    QTimer::singleShot(0, [aTyped, &aShownFolder] {
        auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        QTimer::singleShot(5000, dialog, &QDialog::reject);
        dialog->activateWindow();
        (void)QTest::qWaitForWindowActive(dialog);
        aShownFolder = dialog->directory().absolutePath();
        auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        ASSERT_NE(name, nullptr);
        QTest::mouseClick(name, Qt::LeftButton);
        QWidget *focused = QApplication::focusWidget();
        ASSERT_NE(focused, nullptr);
        QTest::keyClicks(focused, aTyped);
        QTest::keyClick(focused, Qt::Key_Return);
    });
}

} // namespace

TEST(FileDialogs, StartInTheDocumentsFolderAndRememberTheLastFolderPerPurpose)
{
    TkoTestSettings settings;
    QTemporaryDir program;
    QTemporaryDir chosen;
    ASSERT_TRUE(program.isValid() && chosen.isValid());
    // Programs are started from their own folder, which is no place for the user's files.
    const QString previous = QDir::currentPath();
    const auto restore = qScopeGuard([previous] { QDir::setCurrent(previous); });
    QDir::setCurrent(program.path());
    const QString picture = QDir(chosen.path()).filePath(QStringLiteral("obrazek.png"));
    QFile file(picture);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();

    QString shown;
    whenFileDialogOpens(picture, shown);
    EXPECT_EQ(koGetOpenFileName(nullptr, QStringLiteral("Obrazky"), QStringLiteral("Obrázek"), QString()), picture);
    EXPECT_EQ(QDir(shown), QDir(documentsOrHome()));
    EXPECT_NE(QDir(shown), QDir(program.path()));

    // The same purpose starts where the last file was; another purpose still in the documents folder.
    whenFileDialogOpens(QStringLiteral("obrazek.png"), shown);
    EXPECT_EQ(koGetOpenFileName(nullptr, QStringLiteral("Obrazky"), QStringLiteral("Obrázek"), QString()), picture);
    EXPECT_EQ(QDir(shown), QDir(chosen.path()));
    EXPECT_EQ(QDir(koFileDialogFolder(QStringLiteral("Sestavy.pdf"))), QDir(documentsOrHome()));

    // A save dialog proposes its name in its purpose's folder; a folder in the proposal is not taken.
    EXPECT_EQ(koFileDialogStart(QStringLiteral("Obrazky"), QStringLiteral("../../etc/Seznam žáků.pdf")),
              QDir(chosen.path()).filePath(QStringLiteral("Seznam žáků.pdf")));
    // A remembered folder that has gone: the documents folder again.
    chosen.remove();
    EXPECT_EQ(QDir(koFileDialogFolder(QStringLiteral("Obrazky"))), QDir(documentsOrHome()));
    // Kept in the test's own settings, under the system's key.
    EXPECT_FALSE(settings.Value(QStringLiteral("Software/Orvenik/Kolmar/FileDialogs/Obrazky")).toString().isEmpty());
}
