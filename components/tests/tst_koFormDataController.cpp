/*
 * Tests the form data controller against real SQLite and PostgreSQL databases through a list form
 * built like the application's modules: tool bar buttons and counters, a grid with a navigator, a
 * detail panel of editors and a hidden selection panel. The parameterised fixture gives each test
 * a fresh database with pupil tables, a log table and triggers that refuse some names and
 * deletions. It also installs FormServices as the application services, so dialogs are answered
 * from a queue and transactions run on the test's connection. Tests drive the form with real keys
 * and clicks, then compare button letters from States(), stored rows from Names() and the recorded
 * messages.
 */
#include "koFormDataController.h"

#include "koButtons.h"
#include "koDataSource.h"
#include "koFormSaver.h"
#include "koGrid.h"
#include "koLoadable.h"
#include "koPageControl.h"
#include "koPanel.h"
#include "koTestServices.h"
#include "koMemo.h"
#include "koTextEdit.h"

#include <PgCluster.h>
#include <SqlConnection.h>
#include <SqlQuery.h>
#include <SqlStructure.h>
#include <SqlTable.h>
#include <koDataField.h>
#include <koException.h>
#include <koGridNavigator.h>
#include <koMemTable.h>
#include <koSheetUtils.h>

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QHeaderView>
#include <QMainWindow>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

using Ctl = TkoFormDataController;

// Services that answer the message dialog from a queue (Yes when it is empty) and run transactions as nested
// transactions of the test's connection.
class FormServices : public TkoTestServices
{
public:
    // Replies for the coming dialogs, taken from the front one per dialog. Once the queue is empty
    // every dialog gets mrYes, so a test only queues answers where it wants something other than
    // Yes, such as the {mrNo} before the first Ctrl+Y.
    QList<TkoModalResult> Answers;
    // Assigned in SetUp before koAppServices points at these services. The four transaction
    // overrides dereference it directly, so it must be set before the controller starts, commits
    // or rolls back anything.
    SqlConnection *Connection = nullptr;

    TkoModalResult ShowMsgDlg(const QString &aCaption, const QString &aText, TkoMsgDlgType aType,
                              TkoMsgDlgButtons aButtons) override
    {
        // Every dialog is appended to the inherited Messages list, whatever the answer, so tests
        // can check the text, caption and type of the last one or count how many were shown.
        Messages.append({aCaption, aText, aType, aButtons});
        // For example, Answers = {mrNo} makes the first Ctrl+Y return mrNo and empties the queue,
        // so the second Ctrl+Y gets mrYes and deletes.
        return Answers.isEmpty() ? mrYes : Answers.takeFirst();
    }
    // The controller's transactions go to the same connection the test queries. A transaction the
    // controller opens is therefore visible to the test, and one the test opened first lies around
    // the controller's work, as the savepoint case in MultiDeleteWithARefusalAndADatabaseFailure
    // relies on.
    void TransactionStart() override { Connection->transactionStart(); }
    void TransactionCommit() override { Connection->transactionCommit(); }
    void TransactionRollback() override { Connection->transactionRollback(); }
    bool TransactionInrogress() override { return Connection->transactionInProgress(); }
};

// Builds the layout shared by sznZaci, sznZnamky and sznPoznamky: an auto-increment ID key, a
// MasterID linking a detail row to its master, a 40-character Nazev and an integer Cislo. The
// caller may append more fields before creating the table, as the memo test does.
TableSchema pupilSchema(const QString &aName)
{
    TableSchema schema;
    schema.name = aName;
    schema.fields.append(SqlFieldSchema(QStringLiteral("ID"), SqlFieldType::AutoInc, 0, true));
    schema.fields.append(SqlFieldSchema(QStringLiteral("MasterID"), SqlFieldType::Integer));
    schema.fields.append(SqlFieldSchema(QStringLiteral("Nazev"), SqlFieldType::String, 40));
    schema.fields.append(SqlFieldSchema(QStringLiteral("Cislo"), SqlFieldType::Integer));
    SqlIndexSchema primary;
    primary.name = QStringLiteral("FF$PRIMARY");
    // The primary index holds ID alone, so every row is found by the integer ID that the
    // controller reports through GetSelectedID and CurrentID.
    primary.fields = QStringList{QStringLiteral("ID")};
    primary.primary = true;
    primary.unique = true;
    schema.indexes.append(primary);
    SqlIndexSchema byMaster;
    byMaster.name = QStringLiteral("ByMaster");
    // ByMaster sorts by MasterID and then ID. The detail table in MasterAndDetailButtonRules
    // selects this index by name before linking to its master's ID, so the detail rows follow the
    // master's current record.
    byMaster.fields = QStringList{QStringLiteral("MasterID"), QStringLiteral("ID")};
    schema.indexes.append(byMaster);
    return schema;
}

// A list form as the modules build it: tool bar with the ten buttons and three counters, a grid, a detail
// panel with editors, a selection panel, a page control with a sheet frame.
struct ListForm {
    // Every widget below is created with this window or one of its children as parent, and the
    // controller is created with the window as its parent too. The whole form goes away with the
    // ListForm.
    QMainWindow window;
    QToolBar *toolBar;
    // Indexed by ButtonKind value and zero-initialised; the constructor fills all bkCount slots
    // before handing them to the controller.
    QAction *buttons[Ctl::bkCount] = {};
    // Three actions with no text that the controller is given through SetCountItems; tests read
    // its figures back from their text, such as "4" after an insert.
    QAction *countAll, *countVisible, *countSelected;
    TkoGrid *grid;
    GridNavigator *navigator;
    TkoPanel *detail;
    TkoTextEdit *nazev;
    TkoTextEdit *cislo;
    TkoPanel *selection;
    // Takes ownership of the data set passed to the constructor; both the grid view and, through
    // it, the controller reach the records by way of this source.
    TkoDataSource source;
    Ctl *controller;

    // Wires the form the way a module does: widgets first, then every button, counter and panel
    // handed to a new controller. The form is not loaded or shown here, so tests can add widgets
    // such as a memo or a page control before calling Show.
    ListForm(std::unique_ptr<DataSet> aTable, const QString &aName)
    {
        window.setObjectName(aName);
        // captions is read with captions[k], so its entries must follow the numbering of
        // ButtonKind. The separate order array only decides where each button sits on the tool
        // bar, left to right.
        static const char *const captions[Ctl::bkCount] = {"Storno", "Odstranit", "Opravit", "První", "Poslední",
                                                           "Nový", "Další", "Uložit", "Předchozí", "Obnovit"};
        static const int order[] = {Ctl::bkNew,   Ctl::bkEdit,  Ctl::bkDel,  Ctl::bkPost, Ctl::bkCancel,
                                    Ctl::bkRefresh, Ctl::bkFirst, Ctl::bkPrior, Ctl::bkNext, Ctl::bkLast};
        toolBar = window.addToolBar(QStringLiteral("Nástroje"));
        for (int k : order)
            buttons[k] = toolBar->addAction(QString::fromUtf8(captions[k]));
        toolBar->addSeparator();
        // The counters follow a separator and start empty; the controller writes the all, visible
        // and selected counts into them.
        countAll = toolBar->addAction(QString());
        countVisible = toolBar->addAction(QString());
        countSelected = toolBar->addAction(QString());
        auto *central = new QWidget(&window);
        auto *layout = new QVBoxLayout(central);
        grid = new TkoGrid(central);
        grid->AutoLoadSaveLayout = false;
        GridView *view = grid->View();
        view->AddColumn(GridColumn(QStringLiteral("ID"), QStringLiteral("ID"), QStringLiteral("ID"),
                                   GridCellKind::Number));
        view->AddColumn(GridColumn(QStringLiteral("Nazev"), QStringLiteral("Nazev"), QStringLiteral("Název")));
        view->AddColumn(GridColumn(QStringLiteral("Cislo"), QStringLiteral("Cislo"), QStringLiteral("Číslo"),
                                   GridCellKind::Number));
        // Columns 0 and 1 (ID, Nazev) sit under the first band and column 2 (Cislo) under the
        // second, so the header has a band row above the column captions.
        view->SetBands({{QStringLiteral("Žák"), {0, 1}}, {QStringLiteral("Údaje"), {2}}});
        view->SetBandHeadersVisible(true);
        // The table is moved in here, before the view is pointed at the source, so the view sees
        // an open data set from its first layout.
        source.TakeDataSet(std::move(aTable));
        view->SetDataSource(&source);
        layout->addWidget(grid, 1);
        navigator = new GridNavigator(central);
        navigator->SetView(view);
        layout->addWidget(navigator);
        detail = new TkoPanel(central);
        auto *detailLayout = new QVBoxLayout(detail);
        nazev = new TkoTextEdit(detail);
        // The field name binds the editor to the Nazev field, which is how the tests read the
        // current record through nazev->text().
        nazev->SetFieldName(QStringLiteral("Nazev"));
        nazev->setObjectName(QStringLiteral("edNazev"));
        cislo = new TkoTextEdit(detail);
        cislo->SetFieldName(QStringLiteral("Cislo"));
        detailLayout->addWidget(nazev);
        detailLayout->addWidget(cislo);
        layout->addWidget(detail);
        selection = new TkoPanel(central);
        auto *selectionLayout = new QHBoxLayout(selection);
        auto *ok = new TkoButton(QStringLiteral("OK"), selection);
        // Only the OK button carries a ModalResult property.
        // SelectionModeLocatesAndShowsTheSelectionPanel expects to find it first among the panel's
        // buttons and the Zrušit button second.
        ok->setProperty("ModalResult", int(mrOk));
        selectionLayout->addWidget(ok);
        selectionLayout->addWidget(new TkoButton(QStringLiteral("Zrušit"), selection));
        // Hidden until ActivateSelectionMode; the selection test expects it visible afterwards.
        selection->setVisible(false);
        layout->addWidget(selection);
        window.setCentralWidget(central);
        window.resize(900, 480);

        // The controller is given all ten buttons, the counters, the grid view, both panels and
        // the editor that takes focus on edit or insert. The test in ButtonStates expects the
        // focus to land on nazev after F2.
        controller = new Ctl(&window);
        for (int k = 0; k < Ctl::bkCount; ++k)
            controller->SetButton(Ctl::ButtonKind(k), buttons[k]);
        controller->SetCountItems(countAll, countVisible, countSelected);
        controller->SetGridDBTableView(view);
        controller->SetDetailPanel(detail);
        controller->SetSelectionPanel(selection);
        controller->SetSetFocusOnEditTo(nazev);
        // F8 marking is on for every ListForm, so the tests can mark rows with F8 and Shift+F8.
        controller->SetAllowF8Selection(true);
        // Asks for the standard grid settings that StandardGridSettingsAndScreenshot checks: no
        // in-place editing, whole-row selection and a visible indicator column.
        controller->SetStandardizeGridDBTableView(true);
    }

    void Show()
    {
        // koFormLoaded runs before the window is shown, so whatever it prepares is in place for
        // the first paint and the first key press.
        koFormLoaded(&window);
        window.show();
        // The window must be active, or key clicks sent to the focus widget would not reach the
        // form.
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
        // The grid gets the focus so keys like Ctrl+PageDown and F8 start from the list.
        // UpdateAfterMove then sets the button states for the first record before any test reads
        // them.
        grid->View()->setFocus();
        controller->UpdateAfterMove();
    }
    DataSet *Table() const { return source.GetDataSet(); }
    GridView *View() const { return grid->View(); }
    void Key(int aKey, Qt::KeyboardModifiers aModifiers = {})
    {
        // Keys go where a user's keys would go: the focused widget, such as nazev while editing,
        // and the grid view only when nothing has focus.
        QWidget *target = QApplication::focusWidget() ? QApplication::focusWidget() : View();
        QTest::keyClick(target, Qt::Key(aKey), aModifiers);
    }
    void ClickButton(Ctl::ButtonKind aKind)
    {
        // A toolbar action has a tool button widget only once it is on a shown tool bar.
        // ASSERT_TRUE returns from this void helper when the button is missing, so no click is
        // sent.
        QWidget *button = toolBar->widgetForAction(buttons[aKind]);
        ASSERT_TRUE(button);
        QTest::mouseClick(button, Qt::LeftButton);
    }
    // Enabled buttons as letters in the order First Prior Next Last New Del Edit Post Cancel Refresh ('.' off).
    QString States() const
    {
        // Example: on the first of three records, First and Prior are off and Post and Cancel are
        // off, giving "..NLnde..r". In edit only Post and Cancel remain, giving ".......sc.".
        static const std::pair<int, char> letters[] = {{Ctl::bkFirst, 'F'}, {Ctl::bkPrior, 'P'}, {Ctl::bkNext, 'N'},
                                                       {Ctl::bkLast, 'L'},  {Ctl::bkNew, 'n'},   {Ctl::bkDel, 'd'},
                                                       {Ctl::bkEdit, 'e'},  {Ctl::bkPost, 's'},  {Ctl::bkCancel, 'c'},
                                                       {Ctl::bkRefresh, 'r'}};
        QString s;
        for (const auto &[kind, letter] : letters)
            s += buttons[kind]->isEnabled() ? QLatin1Char(letter) : QLatin1Char('.');
        return s;
    }
};

// The parameter of the fixture; each TEST_P below runs once per engine.
enum class Engine { SQLite, PostgreSQL };

class FormDataControllerTest : public ::testing::TestWithParam<Engine>
{
protected:
    void SetUp() override
    {
        if (GetParam() == Engine::SQLite) {
            // The database file lives in the fixture's temporary directory, so every test starts
            // from an empty SQLite file.
            connection = SqlConnection::openSqlite(dir.filePath(QStringLiteral("form.sqlite")));
        } else {
            // A run can ask to leave PostgreSQL out; those instances are then reported as skipped
            // rather than failed.
            if (PgCluster::skipRequested())
                GTEST_SKIP() << "KOLMAR_SKIP_PG=1: PostgreSQL tests skipped";
            PgCluster &pg = PgCluster::instance();
            ASSERT_TRUE(pg.isRunning()) << pg.errorText().toStdString();
            // The static counter gives each test its own database, formctl1, formctl2 and so on,
            // so no test sees another's tables or triggers.
            static int counter = 0;
            const QString database = pg.createDatabase(QStringLiteral("formctl%1").arg(++counter));
            ASSERT_FALSE(database.isEmpty()) << pg.errorText().toStdString();
            connection = SqlConnection::openPostgres(pg.socketDir(), pg.port(), database, pg.userName());
            // Kept so that ConnectAgain can open a second connection to this same database.
            pgDatabase = database;
        }
        SqlStructure::createOrUpdate(*connection, pupilSchema(QStringLiteral("sznZaci")));
        SqlStructure::createOrUpdate(*connection, pupilSchema(QStringLiteral("sznZnamky")));
        // A plain table the multi-delete test writes into from its delete handler, to see which
        // writes survive a rollback.
        connection->execDirect(QStringLiteral("CREATE TABLE sznLog (Zaznam VARCHAR(40))"));
        // The database refuses a name and the deletion of a protected record: real engine errors.
        if (GetParam() == Engine::SQLite) {
            // An SQLite trigger names a single event, so the same check is created twice, once for
            // INSERT and once for UPDATE.
            for (const char *event : {"INSERT", "UPDATE"})
                connection->execDirect(QStringLiteral(
                    "CREATE TRIGGER zaciNazev%1 BEFORE %1 ON sznZaci WHEN NEW.Nazev = 'chyba' "
                    "BEGIN SELECT RAISE(ABORT, 'Název chyba je zakázaný'); END").arg(QLatin1String(event)));
            // Deleting a row whose Nazev is Chráněný aborts inside the database; the multi-delete
            // test uses this as a real engine failure in the middle of a run.
            connection->execDirect(QStringLiteral(
                "CREATE TRIGGER zaciChraneny BEFORE DELETE ON sznZaci WHEN OLD.Nazev = 'Chráněný' "
                "BEGIN SELECT RAISE(ABORT, 'Záznam je chráněný'); END"));
        } else {
            // PostgreSQL folds unquoted identifiers to lower case, hence nazev in the function.
            // RETURN NEW lets every other insert or update through unchanged.
            connection->execDirect(QStringLiteral(
                "CREATE FUNCTION zaciNazev() RETURNS trigger AS $$ BEGIN IF NEW.nazev = 'chyba' THEN "
                "RAISE EXCEPTION 'Název chyba je zakázaný'; END IF; RETURN NEW; END $$ LANGUAGE plpgsql"));
            connection->execDirect(QStringLiteral("CREATE TRIGGER zaciNazev BEFORE INSERT OR UPDATE ON sznZaci "
                                                  "FOR EACH ROW EXECUTE FUNCTION zaciNazev()"));
            connection->execDirect(QStringLiteral(
                "CREATE FUNCTION zaciChraneny() RETURNS trigger AS $$ BEGIN IF OLD.nazev = 'Chráněný' THEN "
                "RAISE EXCEPTION 'Záznam je chráněný'; END IF; RETURN OLD; END $$ LANGUAGE plpgsql"));
            // RETURN OLD lets deletions of every other row go ahead; only the Chráněný row raises.
            connection->execDirect(QStringLiteral("CREATE TRIGGER zaciChraneny BEFORE DELETE ON sznZaci "
                                                  "FOR EACH ROW EXECUTE FUNCTION zaciChraneny()"));
        }
        services.Connection = connection.get();
        // From here on the controller's dialogs and transactions go to this fixture's services and
        // connection.
        koAppServices = &services;
    }
    // The global pointer is cleared because services is destroyed with the fixture; nothing after
    // the test may reach it.
    void TearDown() override { koAppServices = nullptr; }

    // Opens an SqlTable with the pupil layout on the test's connection; aReadOnly is passed
    // through to make the read-only form.
    std::unique_ptr<SqlTable> Table(const QString &aName, bool aReadOnly = false)
    {
        auto table = std::make_unique<SqlTable>(connection.get(), pupilSchema(aName), aReadOnly);
        table->Open();
        return table;
    }
    // Cislo counts from 1 within each call: AddPupils({"Adam","Běla"}) stores Cislo 1 and 2, and a
    // later call starts again at 1. MasterID defaults to 0, the master the tests filter on.
    void AddPupils(const QStringList &aNames, int aMasterID = 0, const QString &aTable = QStringLiteral("sznZaci"))
    {
        int n = 0;
        for (const QString &name : aNames)
            connection->exec(QStringLiteral("INSERT INTO %1 (MasterID, Nazev, Cislo) VALUES (?, ?, ?)").arg(aTable),
                             {aMasterID, name, ++n});
    }
    std::unique_ptr<ListForm> Form(bool aReadOnly = false)
    {
        // The table is opened before the form takes it, and the form is shown before it is
        // returned, so tests start in browse on the first record with the buttons already set.
        auto form = std::make_unique<ListForm>(Table(QStringLiteral("sznZaci"), aReadOnly), QStringLiteral("frmZaci"));
        form->Show();
        return form;
    }
    QStringList Names(const QString &aWhere = QStringLiteral("1 = 1"))
    {
        QStringList names;
        // aWhere is pasted into the statement as it stands. Ordering by ID gives insertion order,
        // which is the order the expected lists are written in.
        QSqlQuery q = connection->select(QStringLiteral("SELECT Nazev FROM sznZaci WHERE %1 ORDER BY ID").arg(aWhere));
        while (q.next())
            names << q.value(0).toString();
        return names;
    }
    int IdOf(const QString &aName)
    {
        // Returns the ID of a row with that name, or 0 when none matches, since an empty result
        // converts to 0.
        return connection->selectValue(QStringLiteral("SELECT ID FROM sznZaci WHERE Nazev = ?"), {aName}).toInt();
    }

    // A second connection to the same database: another person at another workstation.
    std::unique_ptr<SqlConnection> ConnectAgain()
    {
        // A new connection to the same SQLite file or PostgreSQL database, so its changes reach
        // the form's table only through the database.
        if (GetParam() == Engine::SQLite)
            return SqlConnection::openSqlite(dir.filePath(QStringLiteral("form.sqlite")));
        PgCluster &pg = PgCluster::instance();
        return SqlConnection::openPostgres(pg.socketDir(), pg.port(), pgDatabase, pg.userName());
    }

    // Declared before connection, so the connection is destroyed before the temporary directory
    // and its database file are removed.
    QTemporaryDir dir;
    QString pgDatabase;
    std::unique_ptr<SqlConnection> connection;
    // Destroyed first of the members; TearDown has already taken it out of koAppServices by then.
    FormServices services;
};

} // namespace

// Walks one form through browse, edit, insert, cancel, delete, refresh and an empty list, checking
// the button letters, the editors and the stored rows after each step.
TEST_P(FormDataControllerTest, ButtonStatesPerStateDrivenByKeysAndClicks)
{
    AddPupils({QStringLiteral("Adam"), QStringLiteral("Běla"), QStringLiteral("Cyril")});
    auto form = Form();
    ListForm &f = *form;
    // First Prior Next Last New Del Edit Post Cancel Refresh.
    EXPECT_EQ(f.States(), QStringLiteral("..NLnde..r")) << "browse at the first record";
    EXPECT_EQ(f.nazev->text(), QStringLiteral("Adam"));
    EXPECT_TRUE(f.nazev->GetReadOnly());
    f.ClickButton(Ctl::bkNext);
    EXPECT_EQ(f.States(), QStringLiteral("FPNLnde..r")) << "browse in the middle";
    EXPECT_EQ(f.nazev->text(), QStringLiteral("Běla"));
    // Ctrl+PageDown moves to the last record (Cyril), which turns Next and Last off.
    f.Key(Qt::Key_PageDown, Qt::ControlModifier);
    EXPECT_EQ(f.States(), QStringLiteral("FP..nde..r")) << "browse at the last record";
    EXPECT_EQ(f.controller->GetSelectedID(), IdOf(QStringLiteral("Cyril")));
    f.Key(Qt::Key_PageUp, Qt::ControlModifier);
    EXPECT_EQ(f.nazev->text(), QStringLiteral("Adam"));

    // Edit with F2, type, save with Ctrl+S.
    f.Key(Qt::Key_F2);
    // F2 puts the current record in edit: the grid is disabled, the detail panel is raised, the
    // editors become writable and the focus goes to nazev.
    EXPECT_EQ(f.Table()->State(), DataSetState::Edit);
    EXPECT_EQ(f.States(), QStringLiteral(".......sc.")) << "edit";
    EXPECT_FALSE(f.nazev->GetReadOnly());
    EXPECT_FALSE(f.grid->isEnabled());
    EXPECT_EQ(f.detail->frameShadow(), QFrame::Raised);
    EXPECT_EQ(QApplication::focusWidget(), f.nazev);
    f.nazev->selectAll();
    QTest::keyClicks(f.nazev, QStringLiteral("Alena"));
    // Ctrl+S posts from the editor, returns to browse and re-enables the grid.
    f.Key(Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(f.Table()->State(), DataSetState::Browse);
    EXPECT_EQ(Names(), (QStringList{QStringLiteral("Alena"), QStringLiteral("Běla"), QStringLiteral("Cyril")}));
    EXPECT_TRUE(f.grid->isEnabled());

    // New with Ctrl+N, save with a click.
    f.Key(Qt::Key_N, Qt::ControlModifier);
    EXPECT_EQ(f.Table()->State(), DataSetState::Insert);
    EXPECT_EQ(f.States(), QStringLiteral(".......sc.")) << "insert";
    // In insert the focus is on the empty nazev, so the typed text becomes the whole new name.
    QTest::keyClicks(f.nazev, QStringLiteral("Dana"));
    f.ClickButton(Ctl::bkPost);
    EXPECT_EQ(Names().last(), QStringLiteral("Dana"));
    EXPECT_EQ(f.controller->GetSelectedID(), IdOf(QStringLiteral("Dana")));
    // The counter shows all four records after the insert, and the new record becomes the selected
    // one.
    EXPECT_EQ(f.countAll->text(), QStringLiteral("4"));

    // Cancel: asks, and on No keeps editing; on Yes the editors show the record again.
    f.Key(Qt::Key_F2);
    f.nazev->selectAll();
    QTest::keyClicks(f.nazev, QStringLiteral("Zmena"));
    // Only one reply is queued, so the first Cancel gets No and stays in edit. The second Cancel
    // gets its own queued Yes.
    services.Answers = {mrNo};
    f.ClickButton(Ctl::bkCancel);
    EXPECT_EQ(services.Messages.last().text, QStringLiteral("Zrušit provedené změny?"));
    EXPECT_EQ(services.Messages.last().caption, QStringLiteral("Dotaz"));
    EXPECT_EQ(f.Table()->State(), DataSetState::Edit);
    services.Answers = {mrYes};
    f.ClickButton(Ctl::bkCancel);
    EXPECT_EQ(f.Table()->State(), DataSetState::Browse);
    // After a confirmed Cancel the editor shows the stored name again, not the typed Zmena.
    EXPECT_EQ(f.nazev->text(), QStringLiteral("Dana")) << "editors refreshed after Cancel";
    EXPECT_EQ(f.States(), QStringLiteral("FP..nde..r"));

    // Delete the current record with Ctrl+Y; No keeps it.
    services.Answers = {mrNo};
    // The first Ctrl+Y gets the queued No and keeps all four rows. The queue is then empty, so the
    // second Ctrl+Y is answered Yes and deletes Dana.
    f.Key(Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(services.Messages.last().text, QStringLiteral("Odstranit vybraný záznam?"));
    EXPECT_EQ(Names().size(), 4);
    f.Key(Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(Names(), (QStringList{QStringLiteral("Alena"), QStringLiteral("Běla"), QStringLiteral("Cyril")}));
    // After the delete the record under the cursor and the selected record are the same row.
    EXPECT_EQ(f.controller->CurrentID(), f.controller->GetSelectedID());
    EXPECT_EQ(f.countAll->text(), QStringLiteral("3"));

    // Refresh (F5) shows a record another user added.
    AddPupils({QStringLiteral("Eva")});
    f.Key(Qt::Key_F5);
    EXPECT_EQ(f.countAll->text(), QStringLiteral("4"));

    // An empty list: no moves, no Delete or Edit, the editors hidden.
    connection->exec(QStringLiteral("DELETE FROM sznZaci"));
    f.Key(Qt::Key_F5);
    EXPECT_EQ(f.States(), QStringLiteral("....n....r")) << "empty";
    EXPECT_FALSE(f.nazev->isVisibleTo(f.detail));
    EXPECT_EQ(f.controller->GetSelectedID(), -1);
    EXPECT_EQ(f.controller->CurrentID(), -1);
}

// A read-only table keeps New, Delete and Edit off, and F2 and Ctrl+N leave it in browse. The
// second form is on a writable table, so only OnlyOwnRecordButtons turns those three buttons off.
TEST_P(FormDataControllerTest, ReadOnlyTableAndOwnRecordButtonsKeepRecordButtonsDisabled)
{
    AddPupils({QStringLiteral("Adam"), QStringLiteral("Běla")});
    auto form = Form(true);
    EXPECT_EQ(form->States(), QStringLiteral("..NL.....r"));
    form->Key(Qt::Key_F2);
    form->Key(Qt::Key_N, Qt::ControlModifier);
    EXPECT_EQ(form->Table()->State(), DataSetState::Browse);

    auto own = Form();
    own->controller->OnlyOwnRecordButtons = true;
    // Setting the flag alone does not redraw the buttons; UpdateButtons is called so the new rule
    // shows at once.
    own->controller->UpdateButtons();
    EXPECT_EQ(own->States(), QStringLiteral("..NL.....r"));
}

// A save the database refuses keeps the record in insert, shows the engine's message as an error
// and calls AfterPostFailed once. An exception from AfterPostPassed after a good save is shown as
// a warning, and a refused validation keeps the edit with no message.
TEST_P(FormDataControllerTest, FailingPostKeepsEditingAndShowsTheDatabaseMessage)
{
    AddPupils({QStringLiteral("Adam")});
    auto form = Form();
    int failed = 0, passed = 0;
    form->controller->AfterPostFailed = [&](QObject *) { ++failed; };
    form->controller->AfterPostPassed = [&](QObject *) { ++passed; };
    form->Key(Qt::Key_N, Qt::ControlModifier);
    // The name chyba trips the trigger on INSERT, so the post fails inside the database rather
    // than in the form.
    QTest::keyClicks(form->nazev, QStringLiteral("chyba"));
    form->Key(Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(form->Table()->State(), DataSetState::Insert);
    EXPECT_EQ(form->States(), QStringLiteral(".......sc."));
    ASSERT_FALSE(services.Messages.isEmpty());
    EXPECT_TRUE(services.Messages.last().text.contains(QStringLiteral("Název chyba je zakázaný")))
        << services.Messages.last().text.toStdString();
    EXPECT_EQ(services.Messages.last().type, mtError);
    EXPECT_EQ(failed, 1);
    EXPECT_EQ(Names(), QStringList{QStringLiteral("Adam")});
    // After the failed post the table's controls are enabled again, so the editors keep following
    // the record.
    EXPECT_FALSE(form->Table()->ControlsDisabled());

    // A mended name saves; a failure in the form's follow-up work is no failed save.
    form->controller->AfterPostPassed = [&](QObject *) {
        ++passed;
        throw koException(QStringLiteral("Tisk se nepodařil"));
    };
    form->nazev->selectAll();
    QTest::keyClicks(form->nazev, QStringLiteral("Bara"));
    form->ClickButton(Ctl::bkPost);
    EXPECT_EQ(form->Table()->State(), DataSetState::Browse);
    EXPECT_EQ(failed, 1);
    EXPECT_EQ(passed, 1);
    EXPECT_EQ(services.Messages.last().text, QStringLiteral("Tisk se nepodařil"));
    EXPECT_EQ(services.Messages.last().type, mtWarning);
    EXPECT_EQ(Names(), (QStringList{QStringLiteral("Adam"), QStringLiteral("Bara")}));
    EXPECT_EQ(form->States(), QStringLiteral("FP..nde..r"));

    // A refused validation keeps the record in edit without a message.
    form->controller->OnValidateControls = [](QObject *, bool &ok) { ok = false; };
    // Counted before the save so the test can show that a refused validation adds no message.
    const int messages = int(services.Messages.size());
    form->Key(Qt::Key_F2);
    form->Key(Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(form->Table()->State(), DataSetState::Edit);
    EXPECT_EQ(services.Messages.size(), messages);
}

// Two people edit the same pupil's note: the other one saves first, from another connection. The form's
// save is refused, says so, and shows the note as it is stored now; the person's own change, made again on
// top of it, saves. A record deleted elsewhere is told the same way and leaves the list.
TEST_P(FormDataControllerTest, PostOfARowChangedElsewhereIsRefusedAndTheFormReloadsIt)
{
    // Same layout as the pupils plus a memo field, in a table of its own, so the note can be
    // edited from two connections.
    TableSchema schema = pupilSchema(QStringLiteral("sznPoznamky"));
    schema.fields.append(SqlFieldSchema(QStringLiteral("Poznamka"), SqlFieldType::Memo));
    SqlStructure::createOrUpdate(*connection, schema);
    for (const char *name : {"Adam", "Běla"})
        connection->exec(QStringLiteral("INSERT INTO sznPoznamky (Nazev, Poznamka) VALUES (?, ?)"),
                         {QString::fromUtf8(name), QByteArray("původní poznámka")});
    auto table = std::make_unique<SqlTable>(connection.get(), schema);
    table->Open();
    ListForm f(std::move(table), QStringLiteral("frmPoznamky"));
    // The memo is added to the detail panel before Show, so the controller treats it like the
    // other editors.
    auto *memo = new TkoMemo(f.detail);
    memo->SetFieldName(QStringLiteral("Poznamka"));
    f.detail->layout()->addWidget(memo);
    f.Show();
    int failed = 0;
    f.controller->AfterPostFailed = [&](QObject *) { ++failed; };
    ASSERT_EQ(memo->toPlainText(), QStringLiteral("původní poznámka"));

    std::unique_ptr<SqlConnection> other = ConnectAgain();
    ASSERT_TRUE(other);
    const auto noteOf = [this](const char *aName) {
        return QString::fromUtf8(connection->selectValue(QStringLiteral("SELECT Poznamka FROM sznPoznamky WHERE Nazev = ?"),
                                                         {QString::fromUtf8(aName)}).toByteArray());
    };
    {
        SqlTable elsewhere(other.get(), schema);
        elsewhere.Open();
        ASSERT_TRUE(elsewhere.Locate(QStringLiteral("Nazev"), QStringLiteral("Adam")));
        elsewhere.FieldByName(QStringLiteral("Poznamka"))->AsBytes();
        elsewhere.Edit();
        elsewhere.FieldByName(QStringLiteral("Poznamka"))->SetAsBytes("poznámka prvního učitele");
        elsewhere.Post();
    }

    // The form still holds the note as it read it earlier, so this edit starts from the old text
    // while the database already has the other teacher's version.
    f.Key(Qt::Key_F2);
    ASSERT_EQ(f.Table()->State(), DataSetState::Edit);
    // A click puts the focus in the memo so the typed text goes there and not into nazev.
    QTest::mouseClick(memo->viewport(), Qt::LeftButton);
    ASSERT_EQ(QApplication::focusWidget(), memo);
    QTest::keyClick(memo, Qt::Key_End, Qt::ControlModifier);
    QTest::keyClicks(memo, QStringLiteral(" a druheho"));
    // Counted first so the test can show that the refused save adds exactly one message.
    const int before = int(services.Messages.size());
    f.Key(Qt::Key_S, Qt::ControlModifier);

    // One warning, one AfterPostFailed call and the stored note unchanged. The form is back in
    // browse, shows the stored text and is still on Adam, the first record.
    ASSERT_EQ(services.Messages.size(), before + 1);
    EXPECT_TRUE(services.Messages.last().text.startsWith(QStringLiteral("Záznam byl mezitím změněn")))
        << services.Messages.last().text.toStdString();
    EXPECT_EQ(services.Messages.last().type, mtWarning);
    EXPECT_EQ(failed, 1);
    EXPECT_EQ(noteOf("Adam"), QStringLiteral("poznámka prvního učitele")) << "the first save stays";
    EXPECT_EQ(f.Table()->State(), DataSetState::Browse);
    EXPECT_EQ(memo->toPlainText(), QStringLiteral("poznámka prvního učitele")) << "the form shows the row as stored";
    EXPECT_EQ(f.nazev->text(), QStringLiteral("Adam"));
    EXPECT_EQ(f.States(), QStringLiteral("..NLnde..r"));
    EXPECT_FALSE(f.Table()->ControlsDisabled());

    // Made again on top of the other change, the edit saves.
    f.Key(Qt::Key_F2);
    QTest::mouseClick(memo->viewport(), Qt::LeftButton);
    QTest::keyClick(memo, Qt::Key_End, Qt::ControlModifier);
    QTest::keyClicks(memo, QStringLiteral(" a druheho"));
    f.ClickButton(Ctl::bkPost);
    EXPECT_EQ(services.Messages.size(), before + 1);
    EXPECT_EQ(noteOf("Adam"), QStringLiteral("poznámka prvního učitele a druheho"));

    // A pupil deleted elsewhere: the save says so and the pupil leaves the list.
    f.ClickButton(Ctl::bkNext);
    ASSERT_EQ(f.nazev->text(), QStringLiteral("Běla"));
    f.Key(Qt::Key_F2);
    // Běla is deleted by the other connection while the form already edits her, so the save finds
    // no row to change.
    other->exec(QStringLiteral("DELETE FROM sznPoznamky WHERE Nazev = ?"), {QStringLiteral("Běla")});
    QTest::mouseClick(memo->viewport(), Qt::LeftButton);
    QTest::keyClicks(memo, QStringLiteral("!"));
    f.Key(Qt::Key_S, Qt::ControlModifier);
    ASSERT_EQ(services.Messages.size(), before + 2);
    EXPECT_TRUE(services.Messages.last().text.startsWith(QStringLiteral("Záznam byl mezitím změněn")));
    EXPECT_EQ(f.Table()->State(), DataSetState::Browse);
    // The test expects the refused save to reload the list: only Adam is left and the form moves
    // to him.
    EXPECT_EQ(f.Table()->RecordCount(), 1);
    EXPECT_EQ(f.nazev->text(), QStringLiteral("Adam"));
}

// F8 marks single rows, the marks decide the selected IDs and SQL, marked rows are painted, the
// indicator corner filters to the marks, Shift+F8 toggles all marks and switching marking off
// drops them.
TEST_P(FormDataControllerTest, F8MarksShiftF8AndTheSelectionFilter)
{
    AddPupils({QStringLiteral("Adam"), QStringLiteral("Běla"), QStringLiteral("Cyril"), QStringLiteral("Dana")});
    // A row of master 7; the filter later shows that the marked-ID condition alone never selects
    // it.
    AddPupils({QStringLiteral("Cizí")}, 7); // another master's record
    auto form = Form();
    ListForm &f = *form;
    Ctl &c = *f.controller;
    // With nothing marked, the selection is the current record: its ID alone, or ID = n as SQL.
    EXPECT_EQ(c.GetSelectedAsString(), QString::number(IdOf(QStringLiteral("Adam"))));
    EXPECT_EQ(c.GetSelectedSQL(), QStringLiteral("ID = %1").arg(IdOf(QStringLiteral("Adam"))));

    // Down to Běla, mark, down twice to Dana, mark: two marks in ID order, joined by a semicolon
    // in the string and as an IN list in SQL.
    f.Key(Qt::Key_Down);
    f.Key(Qt::Key_F8);
    f.Key(Qt::Key_Down);
    f.Key(Qt::Key_Down);
    f.Key(Qt::Key_F8);
    const int b = IdOf(QStringLiteral("Běla")), d = IdOf(QStringLiteral("Dana"));
    EXPECT_EQ(c.GetSelectedAsString(), QStringLiteral("%1;%2").arg(b).arg(d));
    EXPECT_EQ(c.GetSelectedSQL(), QStringLiteral("ID IN (%1, %2)").arg(b).arg(d));
    EXPECT_EQ(f.countSelected->text(), QStringLiteral("2"));
    // The condition follows an AND in the modules' queries and must not reach other masters' records.
    EXPECT_EQ(Names(QStringLiteral("MasterID = 0 AND ") + c.GetSelectedSQL()),
              (QStringList{QStringLiteral("Běla"), QStringLiteral("Dana")}));
    EXPECT_EQ(Names(QStringLiteral("MasterID = 7 AND ") + c.GetSelectedSQL()), QStringList());

    // Marked rows are painted in the highlight colour.
    GridCellStyle marked, plain;
    // The current row is Dana, which is marked; RecNo is one-based, so RecNo() - 1 is her row in
    // the view.
    f.View()->onGetContentStyle(f.Table()->RecNo() - 1, 1, marked);
    EXPECT_EQ(marked.background, QColor(Qt::yellow));
    f.View()->onGetContentStyle(0, 1, plain);
    EXPECT_FALSE(plain.background.isValid());

    // The indicator corner filters the list down to the marked records, and back.
    QWidget *corner = f.View()->childAt(QPoint(3, f.View()->viewport()->y() - 3));
    ASSERT_TRUE(corner);
    QTest::mouseClick(corner, Qt::LeftButton, {}, corner->mapFrom(f.View(), QPoint(3, f.View()->viewport()->y() - 3)));
    ASSERT_TRUE(c.SelectionFilterActive());
    // With the filter on, two rows are shown and counted as visible, while the all counter still
    // shows the five rows of the table.
    EXPECT_EQ(f.View()->RecordCountShown(), 2);
    EXPECT_EQ(f.countVisible->text(), QStringLiteral("2"));
    EXPECT_EQ(f.countAll->text(), QStringLiteral("5"));
    // The screenshot is taken for one engine only, since the form looks the same on both.
    if (GetParam() == Engine::SQLite) {
        const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/render");
        QDir().mkpath(folder);
        EXPECT_TRUE(f.window.grab().save(folder + QStringLiteral("/form-data-controller-filter.png")));
    }
    // A second press on the corner turns the filter off again and all five rows return.
    f.View()->onIndicatorHeaderMouseDown();
    EXPECT_FALSE(c.SelectionFilterActive());
    EXPECT_EQ(f.View()->RecordCountShown(), 5);

    // Shift+F8 with marks removes them; again marks every row and stays on the record the user sees.
    f.Key(Qt::Key_F8, Qt::ShiftModifier);
    EXPECT_EQ(c.GetSelectedCount(), 0);
    f.View()->LocateByID(IdOf(QStringLiteral("Cyril")));
    f.Key(Qt::Key_F8, Qt::ShiftModifier);
    EXPECT_EQ(c.GetSelectedCount(), 5);
    // Marking every row leaves the cursor, the selected ID and the editors on Cyril, where it was
    // placed before.
    EXPECT_EQ(c.CurrentID(), IdOf(QStringLiteral("Cyril")));
    EXPECT_EQ(c.GetSelectedID(), IdOf(QStringLiteral("Cyril")));
    EXPECT_EQ(f.nazev->text(), QStringLiteral("Cyril"));
    EXPECT_EQ(f.States(), QStringLiteral("FPNLnde..r"));
    f.Key(Qt::Key_F8, Qt::ShiftModifier);
    EXPECT_EQ(c.GetSelectedCount(), 0);

    // Switching marking off drops the marks.
    f.Key(Qt::Key_F8);
    c.SetAllowF8Selection(false);
    EXPECT_EQ(c.GetSelectedCount(), 0);
    f.Key(Qt::Key_F8);
    EXPECT_EQ(c.GetSelectedCount(), 0);
}

// F8 and Shift+F8 change nothing on an empty list, and F8 on a grouping row marks nothing while
// Edit is off.
TEST_P(FormDataControllerTest, F8OnAnEmptyListOrAGroupRowDoesNothing)
{
    auto form = Form();
    form->Key(Qt::Key_F8);
    form->Key(Qt::Key_F8, Qt::ShiftModifier);
    EXPECT_EQ(form->controller->GetSelectedCount(), 0);

    AddPupils({QStringLiteral("Adam"), QStringLiteral("Běla")});
    form->Key(Qt::Key_F5);
    // Grouping by column 2 (Cislo) puts a group row at row 0, which holds no record.
    form->View()->SetGroupColumns({2});
    form->View()->setCurrentIndex(form->View()->model()->index(0, 0));
    ASSERT_TRUE(form->View()->FocusedRowIsGroup());
    // The controller is told of the move by hand, since setCurrentIndex alone is the case being
    // checked.
    form->controller->UpdateAfterMove();
    EXPECT_FALSE(form->buttons[Ctl::bkEdit]->isEnabled());
    form->Key(Qt::Key_F8);
    EXPECT_EQ(form->controller->GetSelectedCount(), 0);
}

// Deleting four marked rows asks twice, runs the delete handler for each row from the last marked,
// skips a row the handler refuses and stops at the row the database refuses. Each row's work is
// rolled back with a failed delete, and the last part checks the work inside a transaction the
// test opened.
TEST_P(FormDataControllerTest, MultiDeleteWithARefusalAndADatabaseFailure)
{
    AddPupils({QStringLiteral("Adam"), QStringLiteral("Běla"), QStringLiteral("Chráněný"), QStringLiteral("Dana"),
               QStringLiteral("Ema")});
    auto form = Form();
    ListForm &f = *form;
    Ctl &c = *f.controller;
    const int a = IdOf(QStringLiteral("Adam")), b = IdOf(QStringLiteral("Běla")),
              ch = IdOf(QStringLiteral("Chráněný")), d = IdOf(QStringLiteral("Dana"));
    QList<int> asked;
    // The handler logs each ID in sznLog and refuses only Běla. It runs before each row's delete,
    // so its log insert shares the fate of that delete.
    c.OnDeleteRecord = [&](DataSet *aDataSet, int32_t aID, bool &aAllow) {
        EXPECT_EQ(aDataSet, f.Table());
        asked << aID;
        // The form's own deletion work, which must go with the record's delete.
        connection->exec(QStringLiteral("INSERT INTO sznLog (Zaznam) VALUES (?)"), {QString::number(aID)});
        aAllow = aID != b;
    };
    // Marked in the order Adam, Chráněný, Běla, Dana: deleted from the last marked.
    for (int id : {a, ch, b, d}) {
        f.View()->LocateByID(id);
        f.Key(Qt::Key_F8);
    }
    // Cleared so that Messages[0] is the first question of this delete, and no answers are queued,
    // so both questions are answered Yes.
    services.Messages.clear();
    f.Key(Qt::Key_Y, Qt::ControlModifier);
    ASSERT_GE(services.Messages.size(), 3);
    EXPECT_EQ(services.Messages[0].text, QStringLiteral("Odstranit vybrané záznamy?"));
    // The second question states the number of marked rows, 4, before anything is deleted.
    EXPECT_EQ(services.Messages[1].text,
              QStringLiteral("Počet vybraných záznamů: 4.\r\n\r\nOpravdu chcete odstranit všechny vybrané záznamy?"));
    EXPECT_TRUE(services.Messages[2].text.contains(QStringLiteral("Záznam je chráněný")));
    EXPECT_EQ(services.Messages[2].type, mtError);
    EXPECT_EQ(asked, (QList<int>{d, b, ch})) << "stops at the database failure";
    EXPECT_EQ(Names(), (QStringList{QStringLiteral("Adam"), QStringLiteral("Běla"), QStringLiteral("Chráněný"),
                                    QStringLiteral("Ema")}));
    // The failed record's own work was rolled back with it; the refused one's work stands as the form did it.
    QStringList log;
    QSqlQuery q = connection->select(QStringLiteral("SELECT Zaznam FROM sznLog"));
    while (q.next())
        log << q.value(0).toString();
    // Dana's log row stays with her delete and Běla's stays because only the delete was refused.
    // Chráněný's log row went back with the failed delete.
    EXPECT_EQ(log, (QStringList{QString::number(d), QString::number(b)}));
    EXPECT_FALSE(connection->transactionInProgress());
    // The deleted Dana loses her mark, the other three keep theirs in marking order, and the list
    // now holds four rows.
    EXPECT_EQ(c.GetSelectedAsString(), QStringLiteral("%1;%2;%3").arg(a).arg(ch).arg(b));
    EXPECT_EQ(f.countSelected->text(), QStringLiteral("3"));
    EXPECT_EQ(f.countAll->text(), QStringLiteral("4"));

    // Inside an outer transaction each record is a savepoint: the outer one stays open.
    c.OnDeleteRecord = nullptr;
    f.Key(Qt::Key_F8, Qt::ShiftModifier); // clear
    f.View()->LocateByID(a);
    f.Key(Qt::Key_F8);
    // An outer transaction is open before Ctrl+Y. Afterwards its depth is still 1, and only the
    // test's commit makes Adam's delete permanent.
    connection->transactionStart();
    f.Key(Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(connection->transactionDepth(), 1);
    connection->transactionCommit();
    EXPECT_FALSE(Names().contains(QStringLiteral("Adam")));
}

// Marks of rows that a refresh or a filter takes out of the list are dropped, so a later delete
// touches only rows still marked and shown.
TEST_P(FormDataControllerTest, MarksOfRecordsThatLeaveTheListAreDropped)
{
    AddPupils({QStringLiteral("Adam"), QStringLiteral("Běla"), QStringLiteral("Cyril")});
    auto form = Form();
    ListForm &f = *form;
    Ctl &c = *f.controller;
    // With no marks, Shift+F8 marks all three rows.
    f.Key(Qt::Key_F8, Qt::ShiftModifier);
    ASSERT_EQ(c.GetSelectedCount(), 3);
    connection->exec(QStringLiteral("DELETE FROM sznZaci WHERE Nazev = 'Běla'"));
    f.Key(Qt::Key_F5);
    EXPECT_EQ(c.GetSelectedAsString(),
              QStringLiteral("%1;%2").arg(IdOf(QStringLiteral("Adam"))).arg(IdOf(QStringLiteral("Cyril"))));
    // Filtering to Cyril leaves Adam's mark out, so one mark remains; the delete after it removes
    // only Cyril.
    f.source.FilterBy(QStringLiteral("Nazev"), QStringLiteral("Cyril"));
    EXPECT_EQ(c.GetSelectedAsString(), QString::number(IdOf(QStringLiteral("Cyril"))));
    EXPECT_EQ(f.countSelected->text(), QStringLiteral("1"));
    services.Messages.clear();
    f.Key(Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(Names(), QStringList{QStringLiteral("Adam")});
}

namespace {

class RecordFrame : public QWidget, public IkoSheetFrame
{
    Q_OBJECT
    Q_INTERFACES(IkoSheetFrame)
public:
    using QWidget::QWidget;
    QList<int> Told;
    QObject *Saver = nullptr;
    void UpdateContent(int32_t aID) override { Told << aID; }
    QString GetCaption() override { return QStringLiteral("Známky"); }
    void AttachToFormSaver(QObject *aFormSaver) override { Saver = aFormSaver; }
};

} // namespace

// A frame on a page control is told of the current record only while its page is shown, it is
// given the form's saver, and once destroyed it is left out of later moves.
TEST_P(FormDataControllerTest, SheetFramesAreToldOnlyWhenTheirPageIsShown)
{
    AddPupils({QStringLiteral("Adam"), QStringLiteral("Běla")});
    auto form = std::make_unique<ListForm>(Table(QStringLiteral("sznZaci")), QStringLiteral("frmZaci"));
    // The saver is created as a child of the window before the form is loaded; the test expects
    // the frame to receive this same object.
    auto *saver = new TkoFormSaver(&form->window);
    auto *pages = new TkoPageControl(form->window.centralWidget());
    form->window.centralWidget()->layout()->addWidget(pages);
    pages->addTab(new QWidget, QStringLiteral("Obecné"));
    auto *frame = new RecordFrame;
    pages->addTab(frame, QStringLiteral("Známky"));
    pages->SetFormDataController(form->controller);
    // Registers the frame for ID changes before Show, so the first load already knows about it.
    form->controller->CurrentIDChangedNotification(frame);
    form->Show();
    // Page 0 is showing, so moving to Běla tells the frame nothing.
    form->ClickButton(Ctl::bkNext);
    EXPECT_TRUE(frame->Told.isEmpty());
    // Showing the page tells the frame the current ID once: Běla's.
    pages->setCurrentIndex(1);
    EXPECT_EQ(frame->Told, QList<int>{IdOf(QStringLiteral("Běla"))});
    EXPECT_EQ(frame->Saver, saver);
    form->ClickButton(Ctl::bkPrior);
    EXPECT_EQ(frame->Told.last(), IdOf(QStringLiteral("Adam")));
    // Deleting the frame is followed by one more move; the test only needs that move to run with
    // the frame gone.
    delete frame;
    form->ClickButton(Ctl::bkNext); // a destroyed frame is forgotten
}

// A detail form bound to a master form keeps New, Delete and Edit off while the master browses or
// inserts and turns them on while the master edits. The master's Post and Cancel are off while the
// detail has an unsaved row, and a master move drops detail marks that left the list.
TEST_P(FormDataControllerTest, MasterAndDetailButtonRules)
{
    AddPupils({QStringLiteral("Adam"), QStringLiteral("Běla")});
    const int a = IdOf(QStringLiteral("Adam")), b = IdOf(QStringLiteral("Běla"));
    AddPupils({QStringLiteral("A1"), QStringLiteral("A2")}, a, QStringLiteral("sznZnamky"));
    AddPupils({QStringLiteral("B1")}, b, QStringLiteral("sznZnamky"));
    auto master = std::make_unique<ListForm>(Table(QStringLiteral("sznZaci")), QStringLiteral("frmZaci"));
    auto marks = Table(QStringLiteral("sznZnamky"));
    // The detail table uses the ByMaster index and follows the master source's ID field, so it
    // holds Adam's two rows A1 and A2 at first.
    marks->SetIndexName(QStringLiteral("ByMaster"));
    marks->SetMasterSource(&master->source);
    marks->SetMasterFields(QStringLiteral("ID"));
    auto detail = std::make_unique<ListForm>(std::move(marks), QStringLiteral("frmZnamky"));
    detail->controller->SetMasterFormDataController(master->controller);
    // The detail is shown first and the master second, so the master's first record is already
    // current when the tests read the detail counts.
    detail->Show();
    master->Show();
    EXPECT_EQ(detail->countAll->text(), QStringLiteral("2"));
    EXPECT_EQ(detail->States(), QStringLiteral("..NL.....r")) << "blocked while the master browses";

    master->ClickButton(Ctl::bkEdit);
    EXPECT_EQ(detail->States(), QStringLiteral("..NLnde..r")) << "enabled while the master edits";
    detail->ClickButton(Ctl::bkNew);
    // While the detail inserts A3, the master can neither save nor cancel; both come back once A3
    // is posted.
    EXPECT_FALSE(master->buttons[Ctl::bkPost]->isEnabled());
    EXPECT_FALSE(master->buttons[Ctl::bkCancel]->isEnabled());
    QTest::keyClicks(detail->nazev, QStringLiteral("A3"));
    detail->ClickButton(Ctl::bkPost);
    EXPECT_TRUE(master->buttons[Ctl::bkPost]->isEnabled());
    EXPECT_TRUE(master->buttons[Ctl::bkCancel]->isEnabled());
    // The new detail row took Adam's ID as its MasterID through the master link.
    EXPECT_EQ(connection->selectValue(QStringLiteral("SELECT MasterID FROM sznZnamky WHERE Nazev = 'A3'")).toInt(),
              a);
    master->ClickButton(Ctl::bkPost);
    // mid(4) starts at New, so from New to Refresh the detail again shows only Refresh.
    EXPECT_EQ(detail->States().mid(4), QStringLiteral(".....r"));

    master->ClickButton(Ctl::bkNew);
    // mid(4, 3) is New, Delete and Edit of the detail; all three are off while the master inserts.
    // Cancel is then answered Yes.
    EXPECT_EQ(detail->States().mid(4, 3), QStringLiteral("...")) << "blocked while the master inserts";
    services.Answers = {mrYes};
    master->ClickButton(Ctl::bkCancel);

    // F8 is sent straight to the detail's view, since the focus may be in the master form.
    QTest::keyClick(detail->View(), Qt::Key_F8);
    EXPECT_EQ(detail->controller->GetSelectedCount(), 1);
    master->View()->LocateByID(b);
    // Moving the master to Běla leaves one detail row, B1, and drops the mark made on Adam's row.
    EXPECT_EQ(detail->countAll->text(), QStringLiteral("1"));
    EXPECT_EQ(detail->nazev->text(), QStringLiteral("B1"));
    EXPECT_EQ(detail->controller->GetSelectedCount(), 0) << "the mark of the other master's record is dropped";
}

// Selection mode passes its arguments to OnActivateSelectionMode, clears marks and turns F8
// marking off, moves to the given ID and shows the selection panel. Edit then turns both of its
// buttons off.
TEST_P(FormDataControllerTest, SelectionModeLocatesAndShowsTheSelectionPanel)
{
    AddPupils({QStringLiteral("Adam"), QStringLiteral("Běla"), QStringLiteral("Cyril")});
    auto form = Form();
    TkoArgs seen;
    form->controller->OnActivateSelectionMode = [&](QObject *, const TkoArgs &aParams) { seen = aParams; };
    // F8 marks the first row so the test can see activation clear the mark.
    form->Key(Qt::Key_F8);
    form->controller->ActivateSelectionMode(IdOf(QStringLiteral("Cyril")), TkoArgs{TkoArg::integer(7)});
    EXPECT_EQ(seen.size(), 1);
    EXPECT_FALSE(form->controller->AllowF8Selection());
    EXPECT_EQ(form->controller->GetSelectedCount(), 0);
    EXPECT_TRUE(form->selection->isVisible());
    EXPECT_EQ(form->controller->GetSelectedID(), IdOf(QStringLiteral("Cyril")));
    EXPECT_EQ(form->nazev->text(), QStringLiteral("Cyril"));
    auto buttons = form->selection->findChildren<TkoButton *>();
    EXPECT_TRUE(buttons[0]->isEnabled());
    form->Key(Qt::Key_F2);
    EXPECT_FALSE(buttons[0]->isEnabled());
    EXPECT_FALSE(buttons[1]->isEnabled());
}

// A controller with no grid gets its data set from OnGetDataSet, sets First and Last from the
// table's position, keeps its click handlers off on request and makes no change while updating is
// disabled.
TEST_P(FormDataControllerTest, WithoutAGridTheDataSetComesFromTheFormAndMovesDecide)
{
    AddPupils({QStringLiteral("Adam"), QStringLiteral("Běla")});
    auto table = Table(QStringLiteral("sznZaci"));
    QWidget window;
    QAction first(QStringLiteral("První"), &window), last(QStringLiteral("Poslední"), &window),
        edit(QStringLiteral("Opravit"), &window);
    Ctl c(&window);
    c.SetButton(Ctl::bkFirst, &first);
    c.SetButton(Ctl::bkLast, &last);
    c.SetButton(Ctl::bkEdit, &edit);
    c.OnGetDataSet = [&](QObject *, DataSet *&aDataSet) { aDataSet = table.get(); };
    // With both switches off the controller fixes no handlers to the actions, so triggering Edit
    // leaves the table in browse.
    c.SetAssignOnFocusedRecordChangedEvent(false);
    c.AssignOnClickEvents = false;
    koFormLoaded(&window);
    c.UpdateAfterMove();
    EXPECT_FALSE(first.isEnabled());
    EXPECT_TRUE(last.isEnabled());
    table->Last();
    c.UpdateAfterMove();
    EXPECT_TRUE(first.isEnabled());
    EXPECT_FALSE(last.isEnabled());
    EXPECT_EQ(c.GetSelectedID(), IdOf(QStringLiteral("Běla")));
    edit.trigger(); // click handlers were switched off
    EXPECT_EQ(table->State(), DataSetState::Browse);
    // Between DisableUpdating and EnableUpdating, UpdateAfterMove leaves CurrentID on Běla even
    // though the table moved back to Adam.
    c.DisableUpdating();
    table->First();
    c.UpdateAfterMove();
    EXPECT_EQ(c.CurrentID(), IdOf(QStringLiteral("Běla"))) << "no refresh while updating is disabled";
    c.EnableUpdating();
}

// The standard grid settings: no in-place editing, whole-row selection, a visible indicator,
// navigator tooltips and the Ctrl+N shortcut on New, followed by a screenshot.
TEST_P(FormDataControllerTest, StandardGridSettingsAndScreenshot)
{
    AddPupils({QStringLiteral("Adam Šťastný"), QStringLiteral("Běla Žďárská"), QStringLiteral("Cyril Řehoř")});
    auto form = Form();
    GridView *view = form->View();
    EXPECT_EQ(view->editTriggers(), QAbstractItemView::NoEditTriggers);
    EXPECT_EQ(view->selectionBehavior(), QAbstractItemView::SelectRows);
    EXPECT_TRUE(view->IndicatorVisible());
    EXPECT_EQ(form->navigator->ButtonOf(GridNavigator::First)->toolTip(), QStringLiteral("První záznam"));
    EXPECT_EQ(form->navigator->ButtonOf(GridNavigator::Refresh)->toolTip(),
              QStringLiteral("Obnovit data (znovunačtení obsahu tabulky)"));
    EXPECT_EQ(form->buttons[Ctl::bkNew]->shortcut(), QKeySequence(QStringLiteral("Ctrl+N")));
    // Down, mark, Up leaves a marked row that is not the current one, so the screenshot shows both
    // highlights.
    form->Key(Qt::Key_Down);
    form->Key(Qt::Key_F8);
    form->Key(Qt::Key_Up);
    QApplication::processEvents();
    const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/render");
    QDir().mkpath(folder);
    EXPECT_TRUE(form->window.grab().save(folder + QStringLiteral("/form-data-controller.png")));
}

// The standard settings of a list: each column keeps the width it was given, a column narrower than its heading
// grows to show the heading whole, and the last column takes the rest of the view (never an even share). The
// headings are measured in the font in use: the application's own, a monospaced one (what a machine without the
// system's fonts falls back to; its bold is no wider) and a larger one.
namespace {

// Builds a one-row grid with five columns of set widths under the standard settings and checks
// that every heading fits, that width settings stay as given and that the last column fills the
// view. The window is then narrowed to show the widths hold.
void ExpectColumnsKeepTheirWidthsAndTheirHeadingsFit()
{
    TkoDataSource source;
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *grid = new TkoGrid(&window);
    grid->AutoLoadSaveLayout = false;
    layout->addWidget(grid);
    GridView *view = grid->View();
    struct Case
    {
        const char *field;
        const char *caption;
        int width;
    };
    // Width 30 is narrower than its caption, so column 2 must grow. The other widths are kept, and
    // 90 in the last column is only a minimum, since that column stretches.
    const Case cases[] = {{"ID", "ID", 50},
                          {"Prijmeni", "Příjmení", 220},
                          {"DatumNarozeni", "Datum narození", 30},
                          {"RodneCislo", "Rodné číslo", 112},
                          {"Mesto", "Město", 90}};
    auto owned = std::make_unique<MemTable>();
    MemTable *table = owned.get();
    for (const Case &c : cases) {
        table->AddFieldDef(QString::fromLatin1(c.field), FieldType::String, 20);
        GridColumn column(QString::fromLatin1(c.field), QString::fromLatin1(c.field), QString::fromUtf8(c.caption));
        column.width = c.width;
        view->AddColumn(column);
    }
    table->CreateDataSet();
    table->Append();
    table->FieldByName(QStringLiteral("Prijmeni"))->SetAsString(QStringLiteral("Nováková"));
    table->Post();
    source.TakeDataSet(std::move(owned));
    view->SetDataSource(&source);
    // Standardisation is switched on before the view is handed over, so the settings apply to the
    // columns already in the view.
    auto *controller = new Ctl(&window);
    controller->SetStandardizeGridDBTableView(true);
    controller->SetGridDBTableView(view);
    window.resize(900, 300);
    koFormLoaded(&window);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QApplication::processEvents();

    QHeaderView *header = view->header();
    const QFontMetrics metrics(header->font());
    int total = 0;
    for (int c = 0; c < view->ColumnCount(); ++c) {
        const QString caption = view->Column(c).caption;
        // The heading's text fits: its width and the header's margins.
        EXPECT_GE(header->sectionSize(c), metrics.horizontalAdvance(caption) + 2 * 3) << qPrintable(caption);
        total += header->sectionSize(c);
    }
    EXPECT_EQ(header->sectionSize(0), 50);
    EXPECT_EQ(header->sectionSize(1), 220);
    EXPECT_GT(header->sectionSize(2), 30);
    EXPECT_EQ(header->sectionSize(3), 112);
    // The last column stretches to the view's edge.
    EXPECT_GT(header->sectionSize(4), 90);
    // The sections together fill the header's viewport exactly, because the last one takes
    // whatever the fixed ones leave.
    EXPECT_EQ(total, header->viewport()->width());

    // A narrower window: the columns keep their widths; the view scrolls instead of cutting the headings.
    window.resize(300, 300);
    QApplication::processEvents();
    EXPECT_EQ(header->sectionSize(1), 220);
    EXPECT_GE(header->sectionSize(2), metrics.horizontalAdvance(view->Column(2).caption) + 2 * 3);
}

} // namespace

TEST(FormDataControllerColumns, ColumnsKeepTheirWidthsAndTheirHeadingsFit)
{
    const QFont own = QApplication::font();
    // The application font is changed in the loop; the guard restores it however the test ends.
    const auto restore = qScopeGuard([own] { QApplication::setFont(own); });
    QFont monospaced(QStringLiteral("Liberation Mono"), 9);
    monospaced.setStyleHint(QFont::Monospace);
    QFont larger(QStringLiteral("Liberation Sans"), 12);
    // Each font runs the full check again, and SCOPED_TRACE names the font in any failure.
    for (const QFont &font : {own, monospaced, larger}) {
        SCOPED_TRACE(font.toString().toStdString());
        QApplication::setFont(font);
        ExpectColumnsKeepTheirWidthsAndTheirHeadingsFit();
    }
}

// The name function turns the engine into the suffix of each instance, such as
// Engines/FormDataControllerTest.F8MarksShiftF8AndTheSelectionFilter/SQLite.
INSTANTIATE_TEST_SUITE_P(Engines, FormDataControllerTest, ::testing::Values(Engine::SQLite, Engine::PostgreSQL),
                         [](const ::testing::TestParamInfo<Engine> &aInfo) {
                             return aInfo.param == Engine::SQLite ? "SQLite" : "PostgreSQL";
                         });

#include "tst_koFormDataController.moc"
