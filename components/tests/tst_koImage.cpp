/*
 * Tests the picture control with its three side buttons, its loading from file or album, its
 * context menu and its read-only state. The ImageForm fixture shows a form holding one TkoImage
 * and points the global koAppServices at a TkoTestServices that collects messages instead of
 * showing them. koSetPictureFileChooser replaces the file dialog with a lambda that returns a
 * path, or an empty one for a cancelled choice. Tests act through clicks, direct calls and sent
 * events, then check the picture, the bytes saved into a memory table and the collected messages.
 */
#include "koImage.h"
#include "koPictureFile.h"
#include "koTestServices.h"
#include "koTestTables.h"

#include <koDataField.h>

#include <QApplication>
#include <QContextMenuEvent>
#include <QImageWriter>
#include <QMenu>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Fills an image of aSize with one colour and writes it in the format aFormat, which need not
// match the extension of aName; returns the full path inside aDir.
QString writePicture(const QTemporaryDir &aDir, const QString &aName, const char *aFormat, QSize aSize)
{
    QImage image(aSize, QImage::Format_RGB32);
    image.fill(QColor(20, 120, 200));
    const QString path = aDir.filePath(aName);
    QImageWriter writer(path, aFormat);
    writer.write(image);
    return path;
}

// The destructor body runs before any member is destroyed, so the services pointer and the chooser
// are cleared first; members then go in reverse order, the form with its child picture before the
// services.
struct ImageForm
{
    ImageForm()
    {
        form.resize(400, 300);
        image = new TkoImage(&form);
        image->setGeometry(20, 30, 160, 120);
        image->setFocus();
        // Shown so the buttons' isVisible checks can hold, since a child of a hidden form never
        // counts as visible.
        form.show();
        koAppServices = &services;
    }
    ~ImageForm()
    {
        koAppServices = nullptr;
        koSetPictureFileChooser(nullptr);
    }

    TkoTestServices services;
    QWidget form;
    TkoImage *image;
};

} // namespace

TEST(Image, SideButtonsStandRightOfThePictureUnderEachOther)
{
    ImageForm f;
    TkoImageButton *buttons[] = {f.image->ButtonLoadFile(), f.image->ButtonLoadAlbum(), f.image->ButtonDelete()};
    const char *hints[] = {"Načíst ze souboru", "Načíst z knihovny obrázků", "Odstranit"};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(buttons[i]->parentWidget(), &f.form);
        EXPECT_TRUE(buttons[i]->isVisible());
        EXPECT_EQ(buttons[i]->size(), QSize(25, 25));
        EXPECT_EQ(buttons[i]->focusPolicy(), Qt::NoFocus);
        EXPECT_EQ(buttons[i]->text(), QString());
        EXPECT_EQ(buttons[i]->toolTip(), QString::fromUtf8(hints[i]));
        // Buttons sit 2 pixels right of the picture and 25 + 2 apart: for the picture at 20, 30
        // and 160 wide, x is 182 and y is 30, 57 and 84.
        EXPECT_EQ(buttons[i]->x(), 20 + 160 + 2);
        EXPECT_EQ(buttons[i]->y(), 30 + i * (25 + 2));
    }
    // They follow the picture and hide with ShowButtons.
    f.image->setGeometry(50, 60, 100, 100);
    // After the move to 50, 60 with width 100, the third button is at x 50 + 100 + 2 = 152 and y
    // 60 + 2 * 27 = 114.
    EXPECT_EQ(buttons[2]->geometry().topLeft(), QPoint(152, 60 + 54));
    f.image->SetShowButtons(false);
    EXPECT_FALSE(buttons[0]->isVisible());
    QWidget other(&f.form);
    f.image->SetShowButtons(true);
    // Reparenting the picture moves its buttons to the new parent, because the buttons are the
    // picture's siblings, not its children.
    f.image->setParent(&other);
    EXPECT_EQ(buttons[1]->parentWidget(), &other);
}

TEST(Image, AJpegFileIsLoadedByItsContentAndSavedAsPng)
{
    ImageForm f;
    QTemporaryDir dir;
    // The name says BMP; the content decides.
    const QString path = writePicture(dir, QStringLiteral("fotka.bmp"), "jpg", QSize(40, 30));
    koSetPictureFileChooser([path](QWidget *) { return path; });

    QTest::mouseClick(f.image->ButtonLoadFile(), Qt::LeftButton);

    EXPECT_EQ(f.image->Picture().size(), QSize(40, 30));
    // The picture is saved into a one-record memory table between Edit and Post, the cycle in
    // which a dataset field is written.
    DetailTable table(TestStore::MemTable);
    table.AddRecord(QStringLiteral("Obrazek"), QVariant());
    f.image->SetFieldName(QStringLiteral("Obrazek"));
    table.Table()->Edit();
    f.image->SaveData(table.Table());
    table.Table()->Post();
    const QByteArray saved = table.Table()->FieldByName(QStringLiteral("Obrazek"))->AsBytes();
    // The eight-byte PNG file signature: the JPEG content is stored re-encoded as PNG.
    EXPECT_TRUE(saved.startsWith(QByteArray::fromHex("89504e470d0a1a0a")));
    EXPECT_EQ(koDecodePicture(saved).size(), QSize(40, 30));
}

TEST(Image, AFileThatIsNoPictureIsReportedAndThePictureKept)
{
    ImageForm f;
    QTemporaryDir dir;
    const QString good = writePicture(dir, QStringLiteral("a.png"), "png", QSize(8, 8));
    const QString bad = dir.filePath(QStringLiteral("b.png"));
    QFile file(bad);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("not a picture");
    file.close();
    QString chosen = good;
    koSetPictureFileChooser([&chosen](QWidget *) { return chosen; });
    // A good picture is loaded first so that the failed load below has something to keep.
    f.image->LoadFromFile();
    ASSERT_EQ(f.image->Picture().size(), QSize(8, 8));

    chosen = bad;
    f.image->LoadFromFile();

    EXPECT_EQ(f.image->Picture().size(), QSize(8, 8));
    ASSERT_EQ(f.services.Messages.size(), 1);
    EXPECT_EQ(f.services.Messages.first().text, QString::fromUtf8("Soubor %1 neobsahuje obrázek, který lze načíst.").arg(bad));

    // Cancelling the choice changes nothing and says nothing.
    chosen.clear();
    f.image->LoadFromFile();
    EXPECT_EQ(f.services.Messages.size(), 1);
}

TEST(Image, AlbumAndDelete)
{
    ImageForm f;
    // The album callback writes the chosen picture into its reference argument and returns true to
    // have it taken.
    f.image->OnClickLoadAlbum = [](QObject *, QImage &aPicture) {
        aPicture = QImage(5, 6, QImage::Format_ARGB32);
        aPicture.fill(Qt::red);
        return true;
    };
    QTest::mouseClick(f.image->ButtonLoadAlbum(), Qt::LeftButton);
    EXPECT_EQ(f.image->Picture().size(), QSize(5, 6));

    QTest::mouseClick(f.image->ButtonDelete(), Qt::LeftButton);
    EXPECT_TRUE(f.image->Picture().isNull());
}

TEST(Image, TheContextMenuOffersTheThreeCommandsWhileTheLoadButtonIsEnabled)
{
    ImageForm f;
    // CreatePopupMenu hands a new menu to the caller, so the test owns and deletes it.
    std::unique_ptr<QMenu> menu(f.image->CreatePopupMenu());
    ASSERT_TRUE(menu);
    QStringList captions;
    for (QAction *action : menu->actions())
        captions.append(action->text());
    EXPECT_EQ(captions, QStringList({QString::fromUtf8("Načíst ze souboru"), QString::fromUtf8("Načíst z knihovny obrázků"),
                                     QStringLiteral("Odstranit")}));

    // The menu key opens it at 10, 10 within the picture.
    QContextMenuEvent key(QContextMenuEvent::Keyboard, QPoint(0, 0), f.image->mapToGlobal(QPoint(0, 0)));
    QApplication::sendEvent(f.image, &key);
    QWidget *popup = QApplication::activePopupWidget();
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(popup->pos(), f.image->mapToGlobal(QPoint(10, 10)));
    popup->close();

    f.image->SetReadOnly(true);
    EXPECT_FALSE(f.image->ButtonLoadFile()->isEnabled());
    // Read-only disables the load button and leaves no menu to create, so the mouse event below
    // opens no popup.
    EXPECT_EQ(f.image->CreatePopupMenu(), nullptr);
    QContextMenuEvent mouse(QContextMenuEvent::Mouse, QPoint(5, 5), f.image->mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(f.image, &mouse);
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);

    // Without the internal menu nothing of its own is shown.
    f.image->SetReadOnly(false);
    f.image->UseInternalPopupMenu = false;
    QApplication::sendEvent(f.image, &mouse);
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
}

TEST(Image, ThePictureGoesWithItsButtons)
{
    QWidget form;
    auto *image = new TkoImage(&form);
    QPointer<TkoImageButton> button = image->ButtonDelete();
    // The QPointer turns null once the button has been destroyed together with the picture.
    delete image;
    EXPECT_TRUE(button.isNull());
    // And a parent that goes takes both in any order.
    auto *panel = new QWidget(&form);
    new TkoImage(panel);
    // Deleting the panel takes the picture and its sibling buttons in whatever order it walks its
    // children, and this must not throw.
    EXPECT_NO_THROW(delete panel);
}
