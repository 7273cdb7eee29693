/*
 * Checks the picture components the system adds to the report designer. It looks them up in the
 * designer's registry and then drives a live designer window. The registry part covers palette
 * pages and positions, pop-up items, the data picture's description and the data settings. The
 * window part loads a template with one data picture and one plain picture, then chooses menu
 * items through context-menu events on the canvas. It then checks undo, the object tree, the
 * script page's function list and the key the designer's settings are kept under. While Hooks
 * lives, the picture file name comes from the test and error texts are collected instead of shown.
 */
#include "koReportDesignerItems.h"
#include "koReportFunctions.h"

#include "ReportDesigner.h"
#include "ReportDesignerCanvas.h"
#include "ReportDesignerDocument.h"
#include "ReportDesignerRegistry.h"
#include "ReportDesignerScriptPage.h"
#include "ReportModel.h"
#include "ReportTemplate.h"
#include "koSettingsStore.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QUndoStack>

#include <gtest/gtest.h>

// The system's additions to the report designer: its picture components on their palette pages with their
// pop-up items and description, its script functions on the script page, its data settings.

namespace {

// One detail band holding a data picture bound to the field Obrazek and a plain picture; the names
// koppDBImage1 and koppImage1 are the ones chooseFromMenu and doc.component look up below.
const QByteArray Template = R"xml(<report version="2" name="rptObrazky" documentName="Obrázky"><body>
    <band kind="detail" height="40">
      <dbImage name="koppDBImage1" left="2" top="2" width="30" height="30" field="Obrazek"/>
      <image name="koppImage1" left="40" top="2" width="30" height="30"/>
    </band></body></report>)xml";

Report load(const QByteArray &xml)
{
    Report report;
    // EXPECT and not ASSERT: gtest's ASSERT macros return from the function and only compile in a
    // void one, so a failed load is reported and an empty report goes on to the caller.
    EXPECT_TRUE(ReportTemplate::load(xml, report));
    return report;
}

// Gives the zero-based place of className within the run of consecutive registry items on its
// page, 0 for the first of a run and -1 if the class is not registered; for pages S,S,S,D the
// third S gives 2 and D gives 0.
int positionOnPage(const QString &className)
{
    int position = 0;
    QString page;
    // The registry's order is taken as palette order; the count starts again at 1 whenever the
    // page changes, so items of one page are counted only while they follow each other.
    for (const ReportDesignerPaletteItem &item : ReportDesignerRegistry::items()) {
        if (item.className == className)
            return page == item.page ? position : 0;
        position = item.page == page ? position + 1 : 1;
        page = item.page;
    }
    return -1;
}

// Opens the component's pop-up menu on the canvas and chooses the item, as a person does.
void chooseFromMenu(ReportDesigner &designer, const QString &component, const QString &caption)
{
    // Queued before the event is sent, so the timer fires while the popup opened by the event is
    // the active popup widget, also inside a menu's own event loop.
    bool chosen = false;
    QTimer::singleShot(0, [&] {
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        // ASSERT here only leaves the lambda; a missing menu then also shows as chosen staying
        // false.
        ASSERT_TRUE(menu);
        for (QAction *action : menu->actions())
            if (action->text() == caption) {
                menu->setActiveAction(action);
                QTest::keyClick(menu, Qt::Key_Return);
                chosen = true;
                return;
            }
        // Without a matching caption the menu is closed so the test does not wait on it, and the
        // check at the end reports the caption.
        menu->close();
    });
    const QRect rect = designer.canvas()->componentRect(component);
    // The event carries the point in canvas coordinates and the same point in global ones, at the
    // centre of the component so the hit lands on it.
    QContextMenuEvent event(QContextMenuEvent::Mouse, rect.center(), designer.canvas()->mapToGlobal(rect.center()));
    QApplication::sendEvent(designer.canvas(), &event);
    // Lets the queued timer run in case the event did not open a menu with its own loop.
    QApplication::processEvents();
    EXPECT_TRUE(chosen) << caption.toStdString();
}

// Installs the component code's two callbacks for its lifetime: the picture file name is whatever
// the test puts in fileName, and each error text is added to errors; the destructor sets both back
// to null so later tests see no hook.
struct Hooks
{
    Hooks()
    {
        TkoReportDesignerItems::GetPictureFileName = [this](QWidget *) { return fileName; };
        TkoReportDesignerItems::ShowError = [this](QWidget *, const QString &text) { errors << text; };
    }
    ~Hooks()
    {
        TkoReportDesignerItems::GetPictureFileName = nullptr;
        TkoReportDesignerItems::ShowError = nullptr;
    }
    QString fileName;
    QStringList errors;
};

} // namespace

TEST(koReportDesignerItems, PictureComponentsSitOnTheirPalettePagesWithTheirMenus)
{
    const ReportDesignerPaletteItem image = ReportDesignerRegistry::itemFor(ComponentKind::Image);
    EXPECT_EQ(image.className, "TkoppImage");
    EXPECT_EQ(image.page, "Standard Components");
    // Zero-based within the run of Standard Components items, as positionOnPage counts: five items
    // come before it on that page.
    EXPECT_EQ(positionOnPage("TkoppImage"), 5);
    ASSERT_EQ(image.menuItems.size(), 1);
    EXPECT_EQ(image.menuItems[0].caption, "Picture");

    const ReportDesignerPaletteItem dbImage = ReportDesignerRegistry::itemFor(ComponentKind::DBImage);
    EXPECT_EQ(dbImage.className, "TkoppDBImage");
    EXPECT_EQ(dbImage.page, "Data Components");
    EXPECT_EQ(positionOnPage("TkoppDBImage"), 4);
    EXPECT_EQ(positionOnPage("TppImage"), -1) << "the system's picture takes the place of the plain one";
    ASSERT_EQ(dbImage.menuItems.size(), 1);
    EXPECT_EQ(dbImage.menuItems[0].caption, "AutoDisplay");
    // ASSERT because the checked state must exist as an item flag; it starts switched on.
    ASSERT_TRUE(dbImage.menuItems[0].checked);

    ReportComponent component;
    component.name = "koppDBImage1";
    // Without a field the description is the name alone; with one it is the name, a colon and a
    // space, then the field.
    EXPECT_EQ(dbImage.description(component), "koppDBImage1");
    component.field = "Obrazek";
    EXPECT_EQ(dbImage.description(component), "koppDBImage1: Obrazek");

    // Fixed values the designer uses for its data connection; the settings key only has to end
    // with the suffix the window test below reads the zoom from.
    const ReportDesignerDataSettings settings = ReportDesignerRegistry::dataSettings();
    EXPECT_EQ(settings.databaseName, "Kolmar - Data");
    EXPECT_EQ(settings.sessionType, "NexusDBSession");
    EXPECT_TRUE(settings.allowEditSql);
    EXPECT_EQ(settings.collation, "ANSI");
    EXPECT_EQ(settings.databaseType, "Paradox");
    EXPECT_TRUE(settings.caseSensitive);
    EXPECT_EQ(settings.sqlType, "SQL-2");
    EXPECT_TRUE(settings.settingsKey.endsWith("RBuilder"));
}

TEST(koReportDesignerItems, MenuItemsChangeThePictureComponentsAndUndo)
{
    Hooks hooks;
    QTemporaryDir dir;
    // An 8x6 transparent picture with one red pixel: after loading, the transparent parts must
    // come out white and the red pixel red.
    QImage picture(8, 6, QImage::Format_ARGB32);
    picture.fill(Qt::transparent);
    picture.setPixelColor(1, 1, Qt::red);
    // a file named as something else: the reader goes by the content
    hooks.fileName = dir.filePath("obrazek.dat");
    ASSERT_TRUE(picture.save(hooks.fileName, "PNG"));

    QTemporaryDir settingsDir;
    TkoSettingsStore settings(settingsDir.filePath("settings.ini"));
    ReportDesigner designer(load(Template), nullptr, &settings);
    // Messages are swallowed and questions recorded and answered No, so no box waits on a person.
    designer.setMessageHandler([](const QString &) {});
    QStringList questions;
    designer.setQuestionHandler([&](const QString &text) {
        questions << text;
        return QMessageBox::No;
    });
    designer.resize(1100, 700);
    designer.show();
    QApplication::processEvents();
    EXPECT_EQ(designer.windowTitle(), QString::fromUtf8("Kolmar - Návrhář tiskových sestav"));

    ReportDesignerDocument &doc = *designer.document();
    chooseFromMenu(designer, "koppImage1", "Picture");
    QImage loaded;
    // The plain picture keeps its bytes in the component's text as Base64; decoding and loading
    // them proves a readable picture was stored at its own size.
    ASSERT_TRUE(loaded.loadFromData(QByteArray::fromBase64(doc.component("koppImage1")->text.toLatin1())));
    EXPECT_EQ(loaded.size(), QSize(8, 6));
    EXPECT_EQ(loaded.pixelColor(0, 0), QColor(Qt::white)) << "transparent parts are on white";
    EXPECT_EQ(loaded.pixelColor(1, 1), QColor(Qt::red));

    // a file no reader takes: a message, and nothing changes
    const int steps = doc.undoStack()->count();
    // Bytes no image reader takes, under a name that looks like a picture.
    hooks.fileName = dir.filePath("rozbity.png");
    QFile broken(hooks.fileName);
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write("not a picture");
    broken.close();
    chooseFromMenu(designer, "koppImage1", "Picture");
    // Exactly one error is collected, and its text names the file.
    ASSERT_EQ(hooks.errors.size(), 1);
    EXPECT_TRUE(hooks.errors[0].contains(QStringLiteral("rozbity.png"))) << hooks.errors[0].toStdString();
    // The undo stack has as many commands as before: a failed load pushes nothing.
    EXPECT_EQ(doc.undoStack()->count(), steps);
    // The picture from the first choice is still there and still loads.
    EXPECT_TRUE(loaded.loadFromData(QByteArray::fromBase64(doc.component("koppImage1")->text.toLatin1())));

    // AutoDisplay switches off and back by undo
    chooseFromMenu(designer, "koppDBImage1", "AutoDisplay");
    EXPECT_FALSE(doc.component("koppDBImage1")->autoDisplay);
    // The switched value reaches the saved template as 0.
    EXPECT_TRUE(ReportTemplate::save(doc.report()).contains("autoDisplay=\"0\""));
    // One undo brings the switch back on, so the menu change was a single command.
    doc.undoStack()->undo();
    EXPECT_TRUE(doc.component("koppDBImage1")->autoDisplay);

    // the object tree describes the data picture with its field
    QStringList texts;
    // Walks every item of the object tree, nested ones included, collecting the first column's
    // text.
    for (QTreeWidgetItemIterator it(designer.objectTree()); *it; ++it)
        texts << (*it)->text(0);
    EXPECT_TRUE(texts.contains("koppDBImage1: Obrazek")) << texts.join(", ").toStdString();
    QApplication::processEvents();
    // A screenshot written to the working folder for a person to look at; nothing checks it.
    designer.grab().save("designer_kolmar_pictures.png");

    // the script page lists the system's functions with their signature texts
    designer.pages()->setCurrentWidget(designer.scriptPage());
    QTreeWidget *functions = designer.scriptPage()->functions();
    // The system's functions sit under one top-level group item.
    const QList<QTreeWidgetItem *> kolmar = functions->findItems("Kolmar", Qt::MatchExactly);
    ASSERT_EQ(kolmar.size(), 1);
    QStringList names;
    for (int i = 0; i < kolmar[0]->childCount(); ++i)
        names << kolmar[0]->child(i)->text(0);
    // Each signature's function must be listed, and selecting it must show its signature text in
    // the label named signatureLabel.
    for (const auto &[name, signature] : TkoReportFunctions::Signatures()) {
        ASSERT_TRUE(names.contains(name)) << name.toStdString();
        // indexOf gives a qsizetype in Qt 6, while child takes an int.
        QTreeWidgetItem *item = kolmar[0]->child(int(names.indexOf(name)));
        functions->setCurrentItem(item);
        EXPECT_EQ(designer.findChild<QLabel *>("signatureLabel")->text(), signature);
    }
    // Selects the second function and checks a short script, only so the next screenshot shows a
    // filled page.
    functions->setCurrentItem(kolmar[0]->child(1));
    designer.scriptPage()->editor()->setPlainText("function GlobalOnCreate() {\n    UpdateQueryCriteria('Pipeline1');\n}\n");
    designer.scriptPage()->check();
    QApplication::processEvents();
    designer.grab().save("designer_script_page.png");

    // the designer's settings are kept under the system's key
    designer.canvas()->setZoom(150);
    designer.reject();
    EXPECT_EQ(questions.size(), 1) << "the changed template is not dropped without a question";
    // Read from the same store the designer was given, under the backslash-separated key; the
    // default 0 would show that nothing was written there.
    EXPECT_EQ(settings.ReadInteger("Software\\Orvenik\\Kolmar\\RBuilder", "Zoom", 0), 150);
}
