// The image library and the image editor driven through their windows as a person uses them, offscreen: folders
// made, renamed and deleted, picture files imported (a PNG, a JPEG and a file that is no picture), pictures
// renamed and deleted with their question, an edit with every kind of vector object saved and reopened from the
// original, and a picture chosen into a rich text and into a picture answer. The rows are checked in the database
// on both engines.
#include <koTestMain.h>
#include <koModuleTestKit.h>
#include <koTestPictures.h>
#include <koTextAndMediaIntfUnit.h>

#include "../frmTextAndMediaImageEdit.h"
#include "../frmTextAndMediaImages.h"
#include "koTestReady.h"

#include <koDBTreeList.h>
#include <koDataSet.h>
#include <koDataSource.h>
#include <koFormHeader.h>
#include <koImage.h>
#include <koMsgDisp.h>
#include <koPictureDecode.h>
#include <koRichMemoEditor.h>
#include <koRichMemoObjects.h>
#include <koRichTextObjects.h>
#include <koSettingsStore.h>
#include <koTextEdit.h>
#include <koTreeListModel.h>
#include <koVectorEditor.h>
#include <koVectorObjects.h>

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include <functional>

// Readable failures.
void PrintTo(const VectorObject &aObject, std::ostream *aOut)
{
    *aOut << "kind " << int(aObject.kind) << " width " << aObject.style.lineWidth << " colour " << aObject.style.lineColor
          << " style " << aObject.style.lineStyle << " fill " << aObject.style.fillStyle << "/" << aObject.style.fillColor << " font " << aObject.style.fontName.toStdString() << "/"
          << aObject.fontHeight << " text '" << aObject.text.toStdString() << "' points";
    // Each point follows as x,y, separated by spaces.
    for (const QPointF &p : aObject.points)
        *aOut << " " << p.x() << "," << p.y();
}

// googletest finds PrintTo through argument-dependent lookup, so the overloads for QString and
// QStringList must live in Qt's namespace, whatever it is in this build.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString &aText, std::ostream *aOut)
{
    *aOut << '"' << aText.toStdString() << '"';
}
inline void PrintTo(const QStringList &aTexts, std::ostream *aOut)
{
    *aOut << "[" << aTexts.join(QStringLiteral(" | ")).toStdString() << "]";
}
QT_END_NAMESPACE

namespace {

// Runs aAct on the next modal dialog as soon as it is up (one that is still open five seconds later is
// cancelled, so that a test never waits for a person) and saves a picture of it.
void whenShown(const QString &aPicture, std::function<void(QDialog *)> aAct)
{
    // The shared pointer lets the lambda reach itself through its captured copy, so each retry can
    // queue the next one.
    auto poll = std::make_shared<std::function<void(int)>>();
    *poll = [=](int aTries) {
        auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        // No modal dialog yet: it retries every 10 ms. With the 300 tries given below, that is
        // about three seconds, after which it gives up without running aAct.
        if (!dialog) {
            if (aTries > 0)
                QTimer::singleShot(10, [=] { (*poll)(aTries - 1); });
            return;
        }
        // The dialog is the timer's context object, so the timer is dropped if the dialog is
        // destroyed first.
        QTimer::singleShot(5000, dialog, &QDialog::reject);
        dialog->activateWindow();
        (void)QTest::qWaitForWindowActive(dialog);
        // Lets the dialog lay out and paint before the picture of it is taken.
        QApplication::processEvents();
        dialog->grab().save(koTestOutputFile(aPicture));
        aAct(dialog);
    };
    // Started with a zero timer, so the call returns at once and the caller goes on to the click
    // that opens the dialog; the dialog's own event loop then runs the polls.
    QTimer::singleShot(0, [poll] { (*poll)(300); });
}

// Answers the text editor the library asks a name with: the text typed over what it offers, then Enter.
void answerName(const QString &aPicture, const QString &aName, QString *aAsked = nullptr, QString *aOffered = nullptr)
{
    // Looks up the TkoTextEdit named dtText, the same field the module's text form exposes through
    // dtText().
    whenShown(aPicture, [=](QDialog *aDialog) {
        auto *text = aDialog->findChild<TkoTextEdit *>(QStringLiteral("dtText"));
        if (aAsked)
            *aAsked = aDialog->findChild<TkoFormHeader *>()->HeaderCaption();
        if (aOffered)
            *aOffered = text->text();
        // Selecting everything first makes the typed characters replace the offered text.
        text->selectAll();
        // Each character goes as event text with Qt::Key_unknown, so letters without a key code,
        // such as Czech ones, still arrive.
        for (const QChar ch : aName)
            QTest::sendKeyEvent(QTest::Click, text, Qt::Key_unknown, QString(ch), Qt::NoModifier);
        // Return accepts the name dialog.
        QTest::keyClick(text, Qt::Key_Return);
    });
}

QImage gradient(int aWidth, int aHeight, int aShade)
{
    // Red rises along x and green along y, while blue is fixed at aShade. For a width of 64, x =
    // 32 gives 32 * 255 / 64 = 127, and no pixel reaches 255 because x stays below the width.
    QImage picture(aWidth, aHeight, QImage::Format_RGB32);
    for (int y = 0; y < aHeight; ++y)
        for (int x = 0; x < aWidth; ++x)
            picture.setPixel(x, y, qRgb(x * 255 / aWidth, y * 255 / aHeight, aShade));
    return picture;
}

// Each test gets its own database name (tamimg1, tamimg2, ...), counted across both engines in one
// run.
int g_databaseNumber = 0;

class ImageLibraryTest : public ::testing::TestWithParam<TestEngine>
{
protected:
    void SetUp() override
    {
        // Settings go to a file in the temporary directory; TearDown clears the name again.
        TkoSettingsStore::SetDefaultFileName(m_dir.filePath(QStringLiteral("settings.ini")));
        m_kit = std::make_unique<TkoModuleTestKit>(GetParam(), QStringLiteral("tamimg%1").arg(++g_databaseNumber));
        KO_REQUIRE_READY(*m_kit);
        // Both packages are installed, the progress module that opening the image library goes
        // through and the module under test; a failed install prints the messages shown so far.
        for (const char *package : {"koProgress.so", "koTextAndMedia.so"})
            ASSERT_TRUE(m_kit->manager().InstallModule(QString::fromLatin1(package)))
                << qPrintable(m_kit->shown().join('\n'));
        // Records each message text and answers with the next queued answer, or mrOk once the
        // queue is empty.
        m_kit->manager().koMessageDispatcher()->OnShowMsgDlgEvent =
            [this](TkoMessageDispatcher *, const QString &, const QString &aText, TkoMsgDlgType,
                   TkoMsgDlgButtons) {
                // Only the texts: the caption is the running program's title.
                m_kit->shown().append(aText);
                return m_answers.isEmpty() ? mrOk : m_answers.takeFirst();
            };
        // A 64x48 PNG, an 80x60 JPEG and a text file named like a PNG, which checks that import
        // judges a file by its content.
        m_png = writeFile(QStringLiteral("kočka.png"), koTestImageBytes(gradient(64, 48, 40), "PNG"));
        m_jpeg = writeFile(QStringLiteral("pes.jpg"), koTestImageBytes(gradient(80, 60, 200), "JPEG"));
        m_text = writeFile(QStringLiteral("poznámky.png"), QByteArrayLiteral("Toto je text, ne obrázek.\n"));
        // Import then takes whatever the test put in m_chosen, without a file dialog; the previous
        // chooser is kept for TearDown.
        m_previousChooser = koSetImportPicturesChooser([this](QWidget *) { return m_chosen; });
    }

    void TearDown() override
    {
        // The window goes first while the module still exists, then the chooser is restored, then
        // the kit and its modules are torn down, and last the settings file name is cleared.
        m_window.reset();
        koSetImportPicturesChooser(m_previousChooser);
        m_kit.reset();
        TkoSettingsStore::SetDefaultFileName(QString());
    }

    QString writeFile(const QString &aName, const QByteArray &aBytes)
    {
        const QString path = m_dir.filePath(aName);
        QFile file(path);
        // EXPECT rather than ASSERT, because an ASSERT cannot return from a function that gives a
        // value; the path is returned even on failure.
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(aBytes);
        return path;
    }

    static QByteArray fileBytes(const QString &aPath)
    {
        QFile file(aPath);
        // An unreadable file gives an empty array, so a comparison with it fails instead of
        // crashing.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    TfrmTextAndMediaImages *OpenWindow()
    {
        // The new window is built before any previous one is destroyed by the assignment.
        m_window = std::make_unique<TfrmTextAndMediaImages>();
        m_window->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(m_window.get()));
        m_window->activateWindow();
        return m_window.get();
    }

    QList<QVariantMap> Folders() const
    {
        // The tests read these columns through lowercase keys (nazev, parentfolderid) on both
        // engines.
        return m_kit->rows(QStringLiteral("SELECT ID, Nazev, ParentFolderID FROM tamSznFolders ORDER BY ID"));
    }

    QList<QVariantMap> Images() const
    {
        return m_kit->rows(QStringLiteral("SELECT ID, Nazev, FolderID, DefaultWidth, DefaultHeight, Popis, Image, "
                                          "OriginalImage, VectorData FROM tamSznImages ORDER BY ID"));
    }

    // Clicks the toolbar button of the command, as a person does.
    void Click(const char *aCommand)
    {
        // The action is found by object name, and then the button of whichever tool bar holds it.
        // A disabled button fails the test, since a click on it would silently do nothing.
        auto *action = m_window->findChild<QAction *>(QString::fromLatin1(aCommand));
        ASSERT_TRUE(action) << aCommand;
        for (QToolBar *bar : m_window->findChildren<QToolBar *>()) {
            if (QWidget *button = bar->widgetForAction(action)) {
                ASSERT_TRUE(button->isEnabled()) << aCommand;
                QTest::mouseClick(button, Qt::LeftButton);
                return;
            }
        }
        // Reached only when no tool bar shows the action.
        FAIL() << aCommand << " has no button";
    }

    // Opens "Nová složka" and clicks the level in its menu.
    void NewFolder(const char *aLevel)
    {
        auto *action = m_window->findChild<QAction *>(QStringLiteral("actNewFolder"));
        QWidget *button = m_window->findChild<QToolBar *>(QStringLiteral("barFolders"))->widgetForAction(action);
        // Queued before the click, because the button's menu runs its own event loop while it is
        // open; the timer picks the level inside that loop.
        QTimer::singleShot(50, [aLevel] {
            auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
            // An ASSERT inside the lambda ends only the lambda.
            ASSERT_TRUE(menu);
            for (QAction *item : menu->actions())
                if (item->objectName() == QString::fromLatin1(aLevel))
                    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(item).center());
        });
        QTest::mouseClick(button, Qt::LeftButton);
        // Lets the work queued by the chosen item run before the caller checks the database.
        QApplication::processEvents();
    }

    void FocusFolder(const QString &aName)
    {
        // The first dataset row whose Nazev matches is taken.
        DataSet *folders = m_window->srcFolders->GetDataSet();
        const int name = folders->FieldIndex(QStringLiteral("Nazev"));
        for (int row = 0; row < folders->RecordCount(); ++row) {
            if (folders->ValueAt(row, name).toString() != aName)
                continue;
            // The row is mapped to its cell in the name column and scrolled into view so that its
            // rectangle lies in the viewport. After the click, the assertion checks that the
            // dataset's current record moved to that folder.
            const QModelIndex index = m_window->tlFolders->TreeModel()->IndexOfRow(
                row, m_window->tlFolders->ColumnIndex(QStringLiteral("colNazev")));
            m_window->tlFolders->scrollTo(index);
            const QRect rect = m_window->tlFolders->visualRect(index);
            QTest::mouseClick(m_window->tlFolders->viewport(), Qt::LeftButton, {}, rect.center());
            ASSERT_EQ(folders->FieldByName(QStringLiteral("Nazev"))->AsString(), aName);
            return;
        }
        FAIL() << "no folder " << qPrintable(aName);
    }

    QStringList Thumbnails() const
    {
        QStringList names;
        // Captions in the order the view shows them.
        for (int i = 0; i < m_window->ImageEnMView->count(); ++i)
            names.append(m_window->ImageEnMView->item(i)->text());
        return names;
    }

    void SelectThumbnail(TfrmTextAndMediaImages *aWindow, const QString &aName)
    {
        TkoImageThumbnails *view = aWindow->ImageEnMView;
        for (int i = 0; i < view->count(); ++i) {
            if (view->item(i)->text() == aName) {
                // Clicks the centre of the thumbnail, then checks that the view reports that
                // item's ID as selected.
                QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualItemRect(view->item(i)).center());
                ASSERT_EQ(view->SelectedID(), view->item(i)->data(TkoImageThumbnails::IDRole).toInt());
                return;
            }
        }
        FAIL() << "no thumbnail " << qPrintable(aName);
    }

    // A folder "Zvířata" with the PNG and the JPEG imported into it.
    void FillLibrary()
    {
        OpenWindow();
        // The name dialog is armed before the menu click that opens it.
        answerName(QStringLiteral("koTextAndMedia_library_folder_name.png"), QStringLiteral("Zvířata"));
        NewFolder("actNewFolderSame");
        // With the chooser replaced, import takes both files into the new folder.
        m_chosen = {m_png, m_jpeg};
        Click("actImport");
    }

    // Declared first, so it is destroyed last: the files and the settings file outlive the window
    // and the kit.
    QTemporaryDir m_dir;
    std::unique_ptr<TkoModuleTestKit> m_kit;
    std::unique_ptr<TfrmTextAndMediaImages> m_window;
    // Answers to questions, taken in order by the dispatcher hook.
    QList<TkoModalResult> m_answers;
    QStringList m_chosen;
    TkoFilesChooser m_previousChooser;
    QString m_png, m_jpeg, m_text;
};

} // namespace

// The folder commands sit only on the tool bar: Tab reaches "Nová složka", Space opens its levels, the arrows
// and Enter choose one.
TEST_P(ImageLibraryTest, AFolderIsMadeWithTheKeyboardOnly)
{
    OpenWindow();
    auto *action = m_window->findChild<QAction *>(QStringLiteral("actNewFolder"));
    QWidget *button = m_window->findChild<QToolBar *>(QStringLiteral("barFolders"))->widgetForAction(action);
    // Tab is pressed at most 30 times until the button has focus, starting from the window when
    // nothing has focus yet.
    for (int i = 0; i < 30 && QApplication::focusWidget() != button; ++i)
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : m_window.get(), Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), button);
    answerName(QStringLiteral("koTextAndMedia_library_keyboard_folder.png"), QStringLiteral("Rostliny"));
    // Down then Return picks a level by keyboard; the folder that results must still be a
    // top-level one.
    QTimer::singleShot(50, [] {
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        ASSERT_TRUE(menu);
        QTest::keyClick(menu, Qt::Key_Down);
        QTest::keyClick(menu, Qt::Key_Return);
    });
    // Space on the focused tool button opens its menu, the keyboard path the test is about.
    QTest::keyClick(button, Qt::Key_Space);
    QApplication::processEvents();
    const auto folders = Folders();
    ASSERT_EQ(folders.size(), 1);
    EXPECT_EQ(folders[0].value("nazev").toString(), QStringLiteral("Rostliny"));
    // -1 marks a folder without a parent.
    EXPECT_EQ(folders[0].value("parentfolderid").toInt(), -1);
}

TEST_P(ImageLibraryTest, FoldersAreMadeRenamedAndDeletedWithTheirPictures)
{
    OpenWindow();
    EXPECT_EQ(m_window->windowTitle(), QStringLiteral("Kolmar - Klient (Text a média)"));
    // The selection panel is hidden when the library is opened for browsing.
    EXPECT_FALSE(m_window->pnlSelect->isVisible());
    QString asked;
    // asked receives the caption of the name dialog's header.
    answerName(QStringLiteral("koTextAndMedia_library_new_folder.png"), QStringLiteral("Zvířata"), &asked);
    NewFolder("actNewFolderSame");
    EXPECT_EQ(asked, QStringLiteral("Zadejte název složky"));
    answerName(QStringLiteral("koTextAndMedia_library_child_folder.png"), QStringLiteral("Savci"));
    NewFolder("actNewFolderChild");
    auto folders = Folders();
    ASSERT_EQ(folders.size(), 2);
    EXPECT_EQ(folders[0].value("nazev").toString(), QStringLiteral("Zvířata"));
    EXPECT_EQ(folders[0].value("parentfolderid").toInt(), -1);
    EXPECT_EQ(folders[1].value("nazev").toString(), QStringLiteral("Savci"));
    EXPECT_EQ(folders[1].value("parentfolderid").toInt(), folders[0].value("id").toInt());

    // An empty answer makes no folder; a rename offers the current name.
    answerName(QStringLiteral("koTextAndMedia_library_no_name.png"), QString());
    // An empty answer leaves two folders.
    NewFolder("actNewFolderSame");
    EXPECT_EQ(Folders().size(), 2);
    FocusFolder(QStringLiteral("Savci"));
    QString offered;
    // offered receives the text the rename dialog starts with.
    answerName(QStringLiteral("koTextAndMedia_library_rename_folder.png"), QStringLiteral("Šelmy"), nullptr, &offered);
    Click("actRenameFolder");
    EXPECT_EQ(offered, QStringLiteral("Savci"));
    EXPECT_EQ(Folders()[1].value("nazev").toString(), QStringLiteral("Šelmy"));

    // A picture in the child folder goes with it.
    m_chosen = {m_png};
    // Imported into the focused child folder, so deleting that folder must take the picture with
    // it.
    Click("actImport");
    ASSERT_EQ(Images().size(), 1);

    // A folder with sub-folders is not deleted.
    FocusFolder(QStringLiteral("Zvířata"));
    // Cleared so that only the messages of the next click are compared.
    m_kit->shown().clear();
    Click("actDeleteFolder");
    EXPECT_EQ(m_kit->shown(), QStringList{QStringLiteral("Nelze odstranit složku, která obsahuje podsložky!")})
        << qPrintable(m_kit->shown().join('\n'));
    EXPECT_EQ(Folders().size(), 2);

    // No keeps the folder; Yes deletes it and its pictures, and the parent is focused.
    FocusFolder(QStringLiteral("Šelmy"));
    m_kit->shown().clear();
    // The delete question is answered No.
    m_answers = {mrNo};
    Click("actDeleteFolder");
    EXPECT_EQ(Folders().size(), 2);
    EXPECT_EQ(m_kit->shown(), QStringList{QStringLiteral("Odstranit vybranou složku?")});
    m_answers = {mrYes};
    Click("actDeleteFolder");
    // Yes removes the folder and its picture, and the dataset's current record lands on the
    // parent.
    ASSERT_EQ(Folders().size(), 1);
    EXPECT_TRUE(Images().isEmpty());
    EXPECT_EQ(m_window->srcFolders->GetDataSet()->FieldByName(QStringLiteral("Nazev"))->AsString(), QStringLiteral("Zvířata"));
    m_window->grab().save(koTestOutputFile(QStringLiteral("koTextAndMedia_library_folders.png")));
}

TEST_P(ImageLibraryTest, PicturesAreImportedRenamedAndDeletedAfterTheQuestion)
{
    OpenWindow();
    // With no folder at all the pictures go into a new folder the tree shows, not under no folder.
    m_chosen = {m_png, m_jpeg, m_text};
    m_kit->shown().clear();
    Click("actImport");
    const auto folders = Folders();
    ASSERT_EQ(folders.size(), 1);
    EXPECT_EQ(folders[0].value("nazev").toString(), QStringLiteral("Obrázky"));
    EXPECT_EQ(folders[0].value("parentfolderid").toInt(), -1);
    auto images = Images();
    ASSERT_EQ(images.size(), 2);
    EXPECT_EQ(images[0].value("nazev").toString(), QStringLiteral("kočka.png"));
    EXPECT_EQ(images[1].value("nazev").toString(), QStringLiteral("pes.jpg"));
    for (const QVariantMap &image : images) {
        EXPECT_EQ(image.value("folderid").toInt(), folders[0].value("id").toInt());
        // Every import gets the default size of 300x200, whatever the picture's own size.
        EXPECT_EQ(image.value("defaultwidth").toInt(), 300);
        EXPECT_EQ(image.value("defaultheight").toInt(), 200);
        EXPECT_TRUE(image.value("popis").toString().isEmpty());
        EXPECT_TRUE(image.value("originalimage").toByteArray().isEmpty());
        EXPECT_TRUE(image.value("vectordata").toByteArray().isEmpty());
    }
    // The stored bytes are the file exactly, not a re-encoding.
    EXPECT_EQ(images[0].value("image").toByteArray(), fileBytes(m_png));
    EXPECT_EQ(images[1].value("image").toByteArray(), fileBytes(m_jpeg));
    // The file that is no picture (whatever its name says) is refused with a message.
    EXPECT_EQ(m_kit->shown(), QStringList{QStringLiteral("Soubor \"poznámky.png\" neobsahuje obrázek "
                                                         "v žádném známém formátu a nebyl importován.")})
        << qPrintable(m_kit->shown().join('\n'));
    // The thumbnails: name, position and "width x height x bits".
    ASSERT_EQ(Thumbnails(), (QStringList{QStringLiteral("kočka.png"), QStringLiteral("pes.jpg")}));
    // Width x height x bits: the RGB32 picture saved as PNG reports 24 bits.
    EXPECT_EQ(m_window->ImageEnMView->item(0)->data(TkoImageThumbnails::InfoRole).toString(), QStringLiteral("64x48x24b"));
    EXPECT_EQ(m_window->ImageEnMView->item(1)->data(TkoImageThumbnails::InfoRole).toString(), QStringLiteral("80x60x24b"));
    // The position counts from 0, so the second thumbnail shows "1".
    EXPECT_EQ(m_window->ImageEnMView->item(1)->data(TkoImageThumbnails::TopTextRole).toString(), QStringLiteral("1"));
    m_window->grab().save(koTestOutputFile(QStringLiteral("koTextAndMedia_library.png")));

    // The picture commands wait for a selected picture.
    EXPECT_FALSE(m_window->findChild<QAction *>(QStringLiteral("actRenameImage"))->isEnabled());
    SelectThumbnail(m_window.get(), QStringLiteral("pes.jpg"));
    EXPECT_TRUE(m_window->findChild<QAction *>(QStringLiteral("actRenameImage"))->isEnabled());
    // The preview shows the selected picture at its own size.
    EXPECT_EQ(m_window->dtImagePreview->Picture().size(), QSize(80, 60));
    m_window->grab().save(koTestOutputFile(QStringLiteral("koTextAndMedia_library_selected.png")));
    // A right click selects the thumbnail under it and opens the picture's menu.
    TkoImageThumbnails *view = m_window->ImageEnMView;
    QStringList offered;
    // Collects the texts of the menu while it is open, then closes it, which ends the menu's event
    // loop.
    QTimer::singleShot(100, [&offered] {
        if (auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget())) {
            for (QAction *item : menu->actions())
                offered.append(item->text());
            menu->close();
        }
    });
    const QPoint onFirst = view->visualItemRect(view->item(0)).center();
    // The right click selects the thumbnail; the explicit context menu event then opens the menu,
    // since a simulated click sends no such event.
    QTest::mouseClick(view->viewport(), Qt::RightButton, {}, onFirst);
    QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, onFirst, view->viewport()->mapToGlobal(onFirst));
    QApplication::sendEvent(view->viewport(), &menuEvent);
    // Gives the timer time to run even when the menu does not block.
    QTest::qWait(200);
    EXPECT_EQ(offered, (QStringList{QStringLiteral("Upravit"), QStringLiteral("Přejmenovat"), QStringLiteral("Odstranit")}));
    EXPECT_EQ(view->SelectedID(), view->item(0)->data(TkoImageThumbnails::IDRole).toInt());
    // Selects the second picture again, because the right click moved the selection to the first.
    SelectThumbnail(m_window.get(), QStringLiteral("pes.jpg"));

    QString asked;
    answerName(QStringLiteral("koTextAndMedia_library_rename_image.png"), QStringLiteral("Jezevčík"), &asked);
    Click("actRenameImage");
    EXPECT_EQ(asked, QStringLiteral("Zadejte název obrázku"));
    EXPECT_EQ(Images()[1].value("nazev").toString(), QStringLiteral("Jezevčík"));
    // The new name reaches both the database and the thumbnail caption without reopening.
    EXPECT_EQ(Thumbnails(), (QStringList{QStringLiteral("kočka.png"), QStringLiteral("Jezevčík")}));

    // Deleting asks; No keeps the picture, Yes deletes it.
    m_kit->shown().clear();
    m_answers = {mrNo};
    Click("actDeleteImage");
    EXPECT_EQ(Images().size(), 2);
    EXPECT_EQ(m_kit->shown(), QStringList{QStringLiteral("Odstranit vybraný obrázek?")});
    m_answers = {mrYes};
    Click("actDeleteImage");
    images = Images();
    ASSERT_EQ(images.size(), 1);
    EXPECT_EQ(images[0].value("nazev").toString(), QStringLiteral("kočka.png"));
    EXPECT_EQ(Thumbnails(), QStringList{QStringLiteral("kočka.png")});

    // Shown again, the library finds the same pictures (from the kept thumbnails).
    m_window.reset();
    // A fresh window lists the same picture after the deletion.
    OpenWindow();
    EXPECT_EQ(Thumbnails(), QStringList{QStringLiteral("kočka.png")});
}

TEST_P(ImageLibraryTest, AnEditWithEveryKindOfObjectIsSavedAndReopenedFromTheOriginal)
{
    FillLibrary();
    SelectThumbnail(m_window.get(), QStringLiteral("kočka.png"));
    QList<VectorObject> drawn;
    // Armed before the click that opens the editor; the lambda draws one object of each kind.
    whenShown(QStringLiteral("koTextAndMedia_image_editor.png"), [&drawn](QDialog *aDialog) {
        auto *editor = aDialog->findChild<VectorEditor *>(QStringLiteral("ImageEnVect"));
        auto *tools = aDialog->findChild<QToolBar *>(QStringLiteral("barTools"));
        const auto tool = [&](const char *aName) {
            QTest::mouseClick(tools->widgetForAction(aDialog->findChild<QAction *>(QString::fromLatin1(aName))),
                              Qt::LeftButton);
        };
        // Converts picture coordinates into the editor widget's coordinates, so the shapes land on
        // the same pixels whatever the view's scale.
        const auto at = [editor](double aX, double aY) { return editor->toWidget(QPointF(aX, aY)).toPoint(); };
        const auto drag = [&](QPoint aFrom, QPoint aTo) {
            QTest::mousePress(editor, Qt::LeftButton, {}, aFrom);
            QTest::mouseMove(editor, aTo);
            QTest::mouseRelease(editor, Qt::LeftButton, {}, aTo);
        };
        const auto click = [editor](QPoint aAt) { QTest::mouseClick(editor, Qt::LeftButton, {}, aAt); };
        tool("btnLine");
        // A line from (2,2) to (60,2); pixel (30,2) is checked on the stored picture later.
        drag(at(2, 2), at(60, 2));
        // The line is drawn red and 3 wide: the parameters apply to the object selected after drawing.
        auto *width = aDialog->findChild<QSpinBox *>(QStringLiteral("dtLineWidth"));
        // The width is typed after the line is drawn, while the line is still selected, so it
        // applies to the line.
        width->selectAll();
        QTest::keyClicks(width, QStringLiteral("3"));
        tool("btnBox");
        drag(at(5, 10), at(25, 30));
        tool("btnEllipse");
        drag(at(30, 10), at(50, 30));
        tool("btnPolygon");
        click(at(5, 35));
        click(at(20, 35));
        click(at(12, 45));
        // The polygon takes three clicks and is closed with Return.
        QTest::keyClick(editor, Qt::Key_Return);
        // The angle takes three clicks with no Return.
        tool("btnAngle");
        click(at(40, 35));
        click(at(30, 45));
        click(at(50, 45));
        tool("btnText");
        click(at(2, 12));
        for (const QChar ch : QStringLiteral("Kočka"))
            QTest::sendKeyEvent(QTest::Click, editor, Qt::Key_unknown, QString(ch), Qt::NoModifier);
        QTest::keyClick(editor, Qt::Key_Return);
        tool("btnRuler");
        drag(at(2, 46), at(62, 46));
        // Read before OK, because the dialog is gone once the click returns.
        drawn = editor->objects();
        aDialog->grab().save(koTestOutputFile(QStringLiteral("koTextAndMedia_image_editor_drawn.png")));
        QTest::mouseClick(aDialog->findChild<QPushButton *>(QStringLiteral("btnOK")), Qt::LeftButton);
    });
    Click("actEditImage");
    // Seven objects, in the order they were drawn.
    ASSERT_EQ(drawn.size(), 7);
    EXPECT_EQ(drawn[0].style.lineWidth, 3);
    QList<VectorKind> kinds;
    for (const VectorObject &o : drawn)
        kinds.append(o.kind);
    EXPECT_EQ(kinds, (QList<VectorKind>{VectorKind::Line, VectorKind::Box, VectorKind::Ellipse, VectorKind::Polygon,
                                         VectorKind::Angle, VectorKind::Text, VectorKind::Ruler}));

    // Stored: the file as imported kept, the objects in their own format, the picture with them as PNG.
    auto image = Images()[0];
    // The imported bytes are kept as the original at the first edit.
    EXPECT_EQ(image.value("originalimage").toByteArray(), fileBytes(m_png));
    QList<VectorObject> stored;
    QString error;
    ASSERT_TRUE(readVectorObjects(image.value("vectordata").toByteArray(), stored, &error)) << qPrintable(error);
    // The stored vector data reads back equal to what was drawn.
    EXPECT_EQ(stored, drawn);
    const QImage flattened = decodePicture(image.value("image").toByteArray());
    ASSERT_EQ(flattened.size(), QSize(64, 48));
    // The flattened picture is stored as PNG; these are the PNG signature bytes.
    EXPECT_TRUE(image.value("image").toByteArray().startsWith("\x89PNG"));
    // Pixel (30,2) lies on the line from (2,2) to (60,2), so the line is burnt into the stored
    // picture.
    EXPECT_EQ(QColor(flattened.pixel(30, 2)), QColor(Qt::black)) << "the line is on the picture";
    // Kept to check that a cancelled edit leaves the stored picture as it was.
    const QByteArray firstImage = image.value("image").toByteArray();

    // The second edit starts from the imported file and the stored objects, not from the flattened picture;
    // cancelling it changes nothing.
    QImage background;
    QList<VectorObject> reopened;
    whenShown(QStringLiteral("koTextAndMedia_image_editor_again.png"), [&](QDialog *aDialog) {
        auto *editor = aDialog->findChild<VectorEditor *>(QStringLiteral("ImageEnVect"));
        background = editor->background();
        reopened = editor->objects();
        QTest::mouseClick(aDialog->findChild<QPushButton *>(QStringLiteral("btnCancel")), Qt::LeftButton);
    });
    Click("actEditImage");
    EXPECT_EQ(reopened, drawn);
    // Both sides are converted to RGB32, so only the pixels count; the background must be the
    // imported file, not the flattened picture.
    EXPECT_EQ(background.convertToFormat(QImage::Format_RGB32), decodePicture(fileBytes(m_png)).convertToFormat(QImage::Format_RGB32));
    EXPECT_EQ(Images()[0].value("image").toByteArray(), firstImage);

    // Stored objects it does not recognise are not drawn: the editor says so and starts without them.
    koAppServices->QueryExec(nullptr, QStringLiteral("UPDATE tamSznImages SET VectorData = ? WHERE ID = ?"),
                             QVariantList{QByteArrayLiteral("IEV\x01 foreign vector stream"), image.value("id")});
    // A fresh window, so that the library reads the changed row.
    m_window.reset();
    OpenWindow();
    SelectThumbnail(m_window.get(), QStringLiteral("kočka.png"));
    m_kit->shown().clear();
    // Preset to the drawn objects, so an empty result shows the editor really started without any.
    reopened = drawn;
    whenShown(QStringLiteral("koTextAndMedia_image_editor_foreign.png"), [&](QDialog *aDialog) {
        reopened = aDialog->findChild<VectorEditor *>(QStringLiteral("ImageEnVect"))->objects();
        // Nothing was changed, so Esc closes the editor without a question.
        QTest::keyClick(aDialog, Qt::Key_Escape);
    });
    Click("actEditImage");
    EXPECT_TRUE(reopened.isEmpty());
    ASSERT_EQ(m_kit->shown().size(), 1);
    // contains rather than equals: the message may carry more text around this part.
    EXPECT_TRUE(m_kit->shown()[0].contains(QStringLiteral("Uložené vektorové objekty obrázku nelze načíst (Data nejsou "
                                                          "vektorové objekty Kolmaru.)")))
        << qPrintable(m_kit->shown()[0]);
}

TEST_P(ImageLibraryTest, APictureIsChosenForTheCallerAndIntoARichText)
{
    FillLibrary();
    m_window.reset();

    // "LoadBitmapFromAlbum": the library in selection mode; the selected picture, not the one shown last.
    TkoBitmap bitmap;
    // True only when the selection panel is visible and OK is the default button.
    bool selecting = false;
    whenShown(QStringLiteral("koTextAndMedia_library_select.png"), [&](QDialog *aDialog) {
        auto *library = qobject_cast<TfrmTextAndMediaImages *>(aDialog);
        ASSERT_TRUE(library);
        selecting = library->pnlSelect->isVisible() && library->btnOK->isDefault();
        // Two clicks in turn show that the last selected picture, the 80x60 JPEG, is the one
        // returned.
        SelectThumbnail(library, QStringLiteral("kočka.png"));
        SelectThumbnail(library, QStringLiteral("pes.jpg"));
        QTest::mouseClick(library->btnOK, Qt::LeftButton);
    });
    EXPECT_TRUE(koTextAndMediaIntf->LoadBitmapFromAlbum(m_kit->module(QStringLiteral("koTextAndMedia")), &bitmap));
    EXPECT_TRUE(selecting);
    EXPECT_EQ(bitmap.Bitmap().size(), QSize(80, 60));

    // Storno gives nothing.
    TkoBitmap none;
    whenShown(QStringLiteral("koTextAndMedia_library_select_cancel.png"), [](QDialog *aDialog) {
        QTest::mouseClick(aDialog->findChild<QPushButton *>(QStringLiteral("btnCancel")), Qt::LeftButton);
    });
    // A cancel returns false and leaves the bitmap null.
    EXPECT_FALSE(koTextAndMediaIntf->LoadBitmapFromAlbum(m_kit->module(QStringLiteral("koTextAndMedia")), &none));
    EXPECT_TRUE(none.Bitmap().isNull());

    // A picture answer takes its picture from the library as the teaching module wires it.
    TkoImage answer;
    // Gives false when nothing was chosen, otherwise copies the chosen picture into the answer.
    answer.OnClickLoadAlbum = [this](QObject *, QImage &aPicture) {
        TkoBitmap chosen;
        if (!koTextAndMediaIntf->LoadBitmapFromAlbum(m_kit->module(QStringLiteral("koTextAndMedia")), &chosen))
            return false;
        aPicture = chosen.Bitmap();
        return true;
    };
    whenShown(QStringLiteral("koTextAndMedia_library_select_answer.png"), [this](QDialog *aDialog) {
        SelectThumbnail(qobject_cast<TfrmTextAndMediaImages *>(aDialog), QStringLiteral("kočka.png"));
        // Ctrl+Enter accepts the library, as the OK hint says.
        QTest::keyClick(aDialog, Qt::Key_Return, Qt::ControlModifier);
    });
    answer.LoadFromAlbum();
    EXPECT_EQ(answer.Picture().size(), QSize(64, 48));

    // "Z knihovny obrázků" of the rich-text editor inserts the selected picture at the caret.
    std::unique_ptr<QWidget> editor(CreateRichMemoEditor());
    ASSERT_TRUE(editor);
    auto *text = editor->findChild<QTextEdit *>(QStringLiteral("WPRichText"));
    text->setPlainText(QStringLiteral("Před a za"));
    QTextCursor caret(text->document());
    // Position 5 lies after the first word and its space.
    caret.setPosition(5);
    text->setTextCursor(caret);
    whenShown(QStringLiteral("koTextAndMedia_library_select_richtext.png"), [this](QDialog *aDialog) {
        SelectThumbnail(qobject_cast<TfrmTextAndMediaImages *>(aDialog), QStringLiteral("pes.jpg"));
        QTest::mouseClick(aDialog->findChild<QPushButton *>(QStringLiteral("btnOK")), Qt::LeftButton);
    });
    // The action runs synchronously; the library it opens is answered by whenShown.
    editor->findChild<QAction *>(QStringLiteral("actPictureFromLibrary"))->trigger();
    const auto objects = koDocumentObjects(*text->document());
    ASSERT_EQ(objects.size(), 1);
    EXPECT_EQ(objects[0].stringProperty(koRichText::ObjectClass), QStringLiteral("TkoWPImage"));
    // The picture is one object replacement character at the caret's position.
    EXPECT_EQ(text->toPlainText().indexOf(QChar::ObjectReplacementCharacter), 5);
}

// "Uložit jako..." writes the objects in the system's own format and "Otevřít" reads them back; a file in
// another format (the original system's vector stream, a drawing) is refused with its reason and the objects
// drawn so far stay.
TEST_P(ImageLibraryTest, TheEditorSavesAndOpensFilesOfVectorObjectsAndRefusesOthers)
{
    QString chosen;
    bool askedToSave = false;
    // Records whether the editor asked for a file to save to, and returns the path the test chose.
    const TkoVectorFileChooser previous = koSetVectorFileChooser([&](QWidget *, bool aSave) {
        askedToSave = aSave;
        return chosen;
    });
    VectorObject line;
    line.points = {{1, 1}, {30, 20}};
    VectorObject text;
    text.kind = VectorKind::Text;
    text.points = {{5, 5}};
    text.text = QStringLiteral("Popis");
    {
        TfrmTextAndMediaImageEdit editor;
        editor.SetBackgroudBitmap(gradient(64, 48, 10));
        ASSERT_TRUE(editor.LoadVectorsFromStream(writeVectorObjects({line, text})));
        chosen = m_dir.filePath(QStringLiteral("kresba.kvec"));
        editor.findChild<QAction *>(QStringLiteral("actSaveAs"))->trigger();
        EXPECT_TRUE(askedToSave);
    }
    TfrmTextAndMediaImageEdit editor;
    editor.SetBackgroudBitmap(gradient(64, 48, 10));
    editor.findChild<QAction *>(QStringLiteral("actOpen"))->trigger();
    // askedToSave goes back to false, which shows that open passes aSave as false.
    EXPECT_FALSE(askedToSave);
    EXPECT_EQ(editor.ImageEnVect->objects(), (QList<VectorObject>{line, text}));

    m_kit->shown().clear();
    // A file whose content is not in the module's vector format, whatever its name.
    chosen = writeFile(QStringLiteral("cizí.iev"), QByteArrayLiteral("IEV\x01 foreign vector stream"));
    editor.findChild<QAction *>(QStringLiteral("actOpen"))->trigger();
    EXPECT_EQ(m_kit->shown(), QStringList{QStringLiteral("Soubor \"cizí.iev\" nebyl načten: Data nejsou vektorové objekty Kolmaru.")});
    // The refused file leaves the two objects that were already loaded.
    EXPECT_EQ(editor.ImageEnVect->objects().size(), 2);
    koSetVectorFileChooser(previous);
}

// Esc asks before it throws away a drawn shape ("Ne" keeps the editor open with the shape); an editor with
// nothing changed closes at once.
TEST_P(ImageLibraryTest, EscAsksBeforeADrawnShapeIsThrownAway)
{
    TfrmTextAndMediaImageEdit editor;
    editor.SetBackgroudBitmap(gradient(64, 48, 10));
    // An empty list marks the start; the box drawn next is the change.
    ASSERT_TRUE(editor.LoadVectorsFromStream(writeVectorObjects({})));
    editor.show();
    editor.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&editor));
    m_kit->shown().clear();
    VectorEditor *canvas = editor.ImageEnVect;
    auto *tools = editor.findChild<QToolBar *>(QStringLiteral("barTools"));
    QTest::mouseClick(tools->widgetForAction(editor.findChild<QAction *>(QStringLiteral("btnBox"))), Qt::LeftButton);
    const QPoint from = canvas->toWidget(QPointF(5, 10)).toPoint();
    const QPoint to = canvas->toWidget(QPointF(25, 30)).toPoint();
    QTest::mousePress(canvas, Qt::LeftButton, {}, from);
    QTest::mouseMove(canvas, to);
    QTest::mouseRelease(canvas, Qt::LeftButton, {}, to);
    ASSERT_EQ(canvas->objects().size(), 1);

    // The discard question is answered No.
    m_answers = {mrNo};
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_EQ(m_kit->shown(), QStringList{QStringLiteral("Obrázek byl změněn. Zahodit provedené změny?")});
    // No keeps the editor open with its shape.
    EXPECT_TRUE(editor.isVisible()) << "No keeps the editor";
    EXPECT_EQ(canvas->objects().size(), 1);
    m_answers = {mrYes};
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_FALSE(editor.isVisible());
    // Yes closes the editor as rejected.
    EXPECT_EQ(editor.result(), QDialog::Rejected);

    // nothing drawn: Esc closes without a question
    TfrmTextAndMediaImageEdit untouched;
    untouched.SetBackgroudBitmap(gradient(64, 48, 10));
    untouched.show();
    untouched.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&untouched));
    m_kit->shown().clear();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_FALSE(untouched.isVisible());
    EXPECT_TRUE(m_kit->shown().isEmpty()) << qPrintable(m_kit->shown().join('\n'));
}

// Every test runs once per engine, named after it.
INSTANTIATE_TEST_SUITE_P(Engines, ImageLibraryTest, ::testing::Values(TestEngine::Sqlite, TestEngine::Postgres),
                         [](const auto &info) { return testEngineName(info.param); });
