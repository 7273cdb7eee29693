/*
 * Tests how a TkoGrid and a TkoDBTreeList keep their column layout in settings through the
 * window's TkoFormSaver, and the grid header menu's export and print actions. The fixture points
 * the default settings file into a fresh temporary directory, installs test services in the global
 * koAppServices and binds a data source to a three-row table; TearDown undoes the global settings.
 * A layout key is the form saver's key followed by the component's name, for a grid also the
 * view's name, and then Default. Layouts are read when a saver is found or assigned and written
 * when the component goes, even if the saver has gone first.
 */
#include "koDBTreeList.h"
#include "koFormSaver.h"
#include "koGrid.h"
#include "koGridOperations.h"
#include "koLoadable.h"
#include "koTestServices.h"

#include <koDataSrc.h>
#include <koGridDataModel.h>
#include <koMemTable.h>
#include <koSettingsStore.h>

#include <QFile>
#include <QMenu>
#include <QTemporaryDir>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

class Pupils : public MemTable
{
public:
    Pupils()
    {
        AddFieldDef(QStringLiteral("ID"), FieldType::AutoInc);
        AddFieldDef(QStringLiteral("Jmeno"), FieldType::String, 40);
        AddFieldDef(QStringLiteral("Trida"), FieldType::String, 10);
        CreateDataSet();
        // Three rows; the first name holds a semicolon, which the text export test expects to find
        // quoted.
        for (const char *n : {"Černá; Eva", "Adam", "Řehoř"}) {
            Append();
            FieldByName(QStringLiteral("Jmeno"))->SetAsString(QString::fromUtf8(n));
            FieldByName(QStringLiteral("Trida"))->SetAsString(QStringLiteral("1.A"));
            Post();
        }
    }
};

class GridComponentTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // Each test starts with an empty settings file of its own.
        TkoSettingsStore::SetDefaultFileName(dir.filePath(QStringLiteral("settings.ini")));
        koAppServices = &services;
        source.SetDataSet(&pupils);
    }
    void TearDown() override
    {
        koAppServices = nullptr;
        TkoSettingsStore::SetDefaultFileName(QString());
        // Clears the file dialog hook that a test may have set.
        TkoGridExport::GetSaveFileName = nullptr;
    }

    // A form of the administrator program with a form saver and a grid named grdPupils.
    struct Form {
        QWidget window;
        TkoFormSaver *saver;
        TkoGrid *grid;
        // The saver is created before the grid, so it is the first child destroyed with the
        // window.
        explicit Form(DataSource &source)
        {
            window.setObjectName(QStringLiteral("frmPupils"));
            saver = new TkoFormSaver(&window);
            saver->OnGetApplication = [](QObject *, QString &aAppName, QString &aVersion) {
                aAppName = QStringLiteral("koAdmin");
                aVersion = QStringLiteral("2.20");
            };
            grid = new TkoGrid(&window);
            grid->setObjectName(QStringLiteral("grdPupils"));
            grid->View()->setObjectName(QStringLiteral("viewPupils"));
            grid->View()->SetDataSource(&source);
        }
    };

    QTemporaryDir dir;
    TkoTestServices services;
    Pupils pupils;
    DataSource source;
};

} // namespace

TEST_F(GridComponentTest, LayoutIsKeptUnderTheFormKeyPerView)
{
    {
        Form form(source);
        // Calls the grid's loaded step directly instead of through koFormLoaded.
        form.grid->Loaded(); // finds the form's saver
        ASSERT_EQ(form.grid->FormSaver(), form.saver);
        // Form key, then grid name, view name and Default, joined with backslashes.
        EXPECT_EQ(form.grid->LayoutKey(form.grid->View()),
                  QStringLiteral("Software\\Orvenik\\Kolmar\\koAdmin\\2.20\\frmPupils\\grdPupils\\viewPupils\\Default\\"));
        form.grid->View()->setColumnWidth(1, 250);
        form.grid->View()->SetSortKeys({{1, Qt::DescendingOrder}});
    } // the saver goes first here (it was made first); the layout is stored all the same
    TkoSettingsStore store;
    EXPECT_TRUE(store.ValueExists(QStringLiteral("Software\\Orvenik\\Kolmar\\koAdmin\\2.20\\frmPupils\\grdPupils\\viewPupils\\Default\\"),
                                  QStringLiteral("Layout")));
    // A new form with the same names reads the stored width and sort order back when loaded.
    Form again(source);
    again.grid->Loaded();
    EXPECT_EQ(again.grid->View()->columnWidth(1), 250);
    ASSERT_EQ(again.grid->View()->SortKeys().size(), 1);
    EXPECT_EQ(again.grid->View()->SortKeys().first().order, Qt::DescendingOrder);
}

TEST_F(GridComponentTest, TheFormsLoadedMomentRestoresTheLayoutOfAGridInsideAPanel)
{
    auto build = [this](QWidget &window) {
        window.setObjectName(QStringLiteral("frmPupils"));
        auto *saver = new TkoFormSaver(&window);
        saver->OnGetApplication = [](QObject *, QString &aAppName, QString &aVersion) {
            aAppName = QStringLiteral("koAdmin");
            aVersion = QStringLiteral("2.20");
        };
        auto *panel = new QWidget(&window);
        // The grid sits two levels below the window; koFormLoaded still reaches it and it finds
        // the window's saver.
        auto *grid = new TkoGrid(new QWidget(panel));
        grid->setObjectName(QStringLiteral("grdPupils"));
        grid->View()->setObjectName(QStringLiteral("viewPupils"));
        grid->View()->SetDataSource(&source);
        return grid;
    };
    {
        QWidget window;
        TkoGrid *grid = build(window);
        koFormLoaded(&window);
        ASSERT_TRUE(grid->IsLoaded());
        ASSERT_NE(grid->FormSaver(), nullptr);
        grid->View()->setColumnWidth(1, 222);
    }
    QWidget window;
    TkoGrid *grid = build(window);
    koFormLoaded(&window);
    EXPECT_EQ(grid->View()->columnWidth(1), 222);
}

TEST_F(GridComponentTest, AssigningAFormSaverRestoresAtOnceAndADamagedLayoutIsIgnored)
{
    const QString key = QStringLiteral("Software\\Orvenik\\Kolmar\\koAdmin\\2.20\\frmPupils\\grdPupils\\viewPupils\\Default\\");
    // A damaged value stored where the layout will be looked for.
    TkoSettingsStore().WriteBinary(key, QStringLiteral("Layout"), QByteArray("\x01\x02poškozeno"));
    QWidget window;
    window.setObjectName(QStringLiteral("frmPupils"));
    TkoFormSaver saver(&window);
    saver.OnGetApplication = [](QObject *, QString &aAppName, QString &aVersion) {
        aAppName = QStringLiteral("koAdmin");
        aVersion = QStringLiteral("2.20");
    };
    auto *grid = new TkoGrid(&window);
    grid->setObjectName(QStringLiteral("grdPupils"));
    grid->View()->setObjectName(QStringLiteral("viewPupils"));
    grid->View()->SetDataSource(&source);
    // With automatic loading off, assigning the saver still restores at once; the damaged value is
    // ignored, leaving all three columns from the three fields and all three rows.
    grid->AutoLoadSaveLayout = false;
    grid->SetFormSaver(&saver); // a sheet frame attached at run time: restores at once, fails nothing
    EXPECT_EQ(grid->View()->ColumnCount(), 3);
    EXPECT_EQ(grid->View()->RecordCountShown(), 3);
}

TEST_F(GridComponentTest, WithoutAFormKeyNothingIsReadOrWritten)
{
    {
        QWidget window;
        window.setObjectName(QStringLiteral("frmPupils"));
        // A saver with no OnGetApplication gives no form key, so the layout key is empty and
        // nothing is stored under Software.
        auto *saver = new TkoFormSaver(&window);
        auto *grid = new TkoGrid(&window);
        grid->setObjectName(QStringLiteral("grdPupils"));
        grid->Loaded();
        EXPECT_EQ(grid->FormSaver(), saver);
        EXPECT_TRUE(grid->LayoutKey(grid->View()).isEmpty());
    }
    EXPECT_TRUE(TkoSettingsStore().SubKeys(QStringLiteral("Software")).isEmpty());
}

TEST_F(GridComponentTest, TheHeaderMenuExportsAndPrintsThroughTheRegisteredOperations)
{
    Form form(source);
    QStringList filters;
    QString chosen = dir.filePath(QStringLiteral("export"));
    // Replaces the file dialog: records the filter it was given and returns chosen, where an empty
    // string counts as cancelled.
    TkoGridExport::GetSaveFileName = [&](QWidget *, const QString &aFilter) {
        filters << aFilter;
        return chosen;
    };
    // The header menu for column 1.
    const std::unique_ptr<QMenu> menu = form.grid->View()->CreateHeaderMenu(1);
    QMenu *exports = nullptr;
    bool print = false;
    for (QAction *a : menu->actions()) {
        if (a->menu() && a->text() == QStringLiteral("Exportovat do"))
            exports = a->menu();
        print = print || a->text() == QStringLiteral("Tisk");
    }
    ASSERT_NE(exports, nullptr);
    EXPECT_TRUE(print);
    QStringList captions;
    for (QAction *a : exports->actions())
        captions << a->text();
    EXPECT_EQ(captions, (QStringList{QStringLiteral("Excel"), QStringLiteral("Html"), QStringLiteral("Text"), QStringLiteral("PDF")}));

    // The text export adds ".txt" to the chosen name and reports no message.
    exports->actions().at(2)->trigger(); // Text
    QFile text(chosen + QStringLiteral(".txt"));
    ASSERT_TRUE(text.open(QIODevice::ReadOnly));
    EXPECT_TRUE(QString::fromUtf8(text.readAll()).contains(QStringLiteral("\"Černá; Eva\"")));
    EXPECT_TRUE(services.Messages.isEmpty());

    // By now only the text and PDF exports have asked for a file name, so two filters are
    // recorded.
    exports->actions().at(3)->trigger(); // PDF: ends with the message naming the file
    ASSERT_EQ(services.Messages.size(), 1);
    EXPECT_EQ(services.Messages.first().text, QStringLiteral("Soubor \"%1.pdf\" byl vytvořen.").arg(chosen));
    EXPECT_EQ(services.Messages.first().type, mtInformation);
    EXPECT_EQ(filters, (QStringList{QStringLiteral("Text (*.txt)"), QStringLiteral("PDF (*.pdf)")}));

    // An empty name cancels: no .xlsx file appears and the message count stays at one.
    chosen.clear(); // cancelled: nothing is written, nothing is said
    exports->actions().at(0)->trigger();
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("export.xlsx"))));
    EXPECT_EQ(services.Messages.size(), 1);

    // The subdirectory does not exist in the fresh temporary directory, so the PDF cannot be
    // written and an error message is added.
    chosen = dir.filePath(QStringLiteral("chybi/export.pdf")); // unwritable: an error, never success
    exports->actions().at(3)->trigger();
    ASSERT_EQ(services.Messages.size(), 2);
    EXPECT_EQ(services.Messages.last().type, mtError);
}

TEST_F(GridComponentTest, TreeListLayoutKeyHasNoViewSegment)
{
    QWidget window;
    window.setObjectName(QStringLiteral("frmTemCelky"));
    TkoFormSaver saver(&window);
    saver.OnGetApplication = [](QObject *, QString &aAppName, QString &aVersion) {
        aAppName = QStringLiteral("koKlient");
        aVersion = QStringLiteral("2.20");
    };
    {
        TkoDBTreeList tree(&window);
        tree.setObjectName(QStringLiteral("twTemCelky"));
        tree.AddColumn(GridColumn(QStringLiteral("Nazev"), QStringLiteral("Jmeno")));
        tree.SetDataSource(&source);
        tree.SetFormSaver(&saver);
        // No view segment: form key, tree name and Default.
        EXPECT_EQ(tree.LayoutKey(), QStringLiteral("Software\\Orvenik\\Kolmar\\koKlient\\2.20\\frmTemCelky\\twTemCelky\\Default\\"));
        // The width is stored when the tree is destroyed at the end of this block.
        tree.setColumnWidth(0, 321);
    }
    TkoDBTreeList tree(&window);
    tree.setObjectName(QStringLiteral("twTemCelky"));
    tree.AddColumn(GridColumn(QStringLiteral("Nazev"), QStringLiteral("Jmeno")));
    // Assigning the saver restores the stored width at once.
    tree.SetFormSaver(&saver);
    EXPECT_EQ(tree.columnWidth(0), 321);
}

// A grid and a data-bound tree list keep their layouts alike: found through the window's form saver at the
// loaded moment, stored when the form saver goes first, and not at all with the switch off.
TEST_F(GridComponentTest, GridsAndTreeListsKeepTheirLayoutsAlikeWhenTheFormSaverGoesFirst)
{
    struct Case {
        const char *what;
        bool tree;
        bool autoLoadSave;
        int restoredWidth;
    };
    const Case cases[] = {
        {"grid", false, true, 234},
        {"tree list", true, true, 234},
        {"grid, switched off", false, false, -1},
        {"tree list, switched off", true, false, -1},
    };
    for (const Case &c : cases) {
        TkoSettingsStore store;
        // Each case starts with no stored keys, so one case's widths cannot reach the next.
        for (const QString &k : store.SubKeys(QStringLiteral("Software")))
            store.DeleteKey(QStringLiteral("Software\\") + k);
        // Column 0's width in a freshly built form, after its loaded moment.
        auto build = [&](QWidget &window, int width) {
            window.setObjectName(QStringLiteral("frmPupils"));
            auto *saver = new TkoFormSaver(&window);
            saver->OnGetApplication = [](QObject *, QString &aAppName, QString &aVersion) {
                aAppName = QStringLiteral("koKlient");
                aVersion = QStringLiteral("2.20");
            };
            GridTreeViewBase *view = nullptr;
            if (c.tree) {
                auto *tree = new TkoDBTreeList(new QWidget(&window));
                tree->setObjectName(QStringLiteral("tlPupils"));
                // Column 0 starts at width 100 so a build with nothing restored returns 100.
                tree->AddColumn(GridColumn(QStringLiteral("Nazev"), QStringLiteral("Jmeno"))).width = 100;
                tree->SetDataSource(&source);
                tree->AutoLoadSaveLayout = c.autoLoadSave;
                view = tree;
            } else {
                auto *grid = new TkoGrid(new QWidget(&window));
                grid->setObjectName(QStringLiteral("grdPupils"));
                grid->View()->setObjectName(QStringLiteral("viewPupils"));
                grid->View()->SetDataSource(&source);
                grid->View()->setColumnWidth(0, 100);
                grid->AutoLoadSaveLayout = c.autoLoadSave;
                view = grid->View();
            }
            koFormLoaded(&window);
            const int restored = view->columnWidth(0);
            // A positive width is set and then the saver is deleted before the component, which
            // must still store the layout; with width 0 the build only reads.
            if (width > 0) {
                view->setColumnWidth(0, width);
                delete saver; // the form saver goes before the component
            }
            return restored;
        };
        {
            QWidget window;
            EXPECT_EQ(build(window, 234), 100) << c.what << ": nothing stored yet";
        }
        QWidget window;
        // With the switch off nothing is stored or restored, so the designed 100 comes back.
        EXPECT_EQ(build(window, 0), c.restoredWidth > 0 ? c.restoredWidth : 100) << c.what;
    }
}
