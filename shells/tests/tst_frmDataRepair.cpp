// The data maintenance wizard driven by its buttons and unattended: the result list, cancelling, failures, and
// that an unattended run never waits for a person.
#include "koTestReady.h"
#include "shellTestTools.h"
#include "shellWindowsKit.h"

#include <frmDataRepair.h>
#include <koWizard.h>

#include <SqlConnection.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QPushButton>
#include <QSqlQuery>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Runs the data maintenance wizard against each test engine and checks what it lists and how it
// ends. The fixture gives every test its own kit logged in as administrator, creates small tables
// and opens the wizard either interactively or unattended. The tests then click its buttons and
// poll its state through waitFor until it finishes, is cancelled, fails or hides itself. Several
// tests replace the task info's change handler with a lambda that reacts to progress and then
// forwards the event to koDBTaskInfoChangeEvent, so the wizard still sees every event. Expected
// result lines come from lines(), one per table per task.
class DataRepairTest : public ::testing::TestWithParam<TestEngine>
{
protected:
    void SetUp() override
    {
        m_kit = std::make_unique<ShellWindowsKit>(GetParam(), QStringLiteral("repair"));
        KO_REQUIRE_READY(*m_kit);
        m_kit->loginAdmin();
    }

    // The wizard holds a pointer to the kit's server, so it is destroyed before the kit.
    void TearDown() override
    {
        m_window.reset();
        m_kit.reset();
    }

    void createTables(const QStringList &aNames)
    {
        // Each table gets three rows: ID 0, 1, 2 with Hodnota 0, 10, 20. The COUNT(*) of 3 checked
        // after a run relies on this. The table is created by execDirect and filled through
        // parameterized inserts.
        SqlConnection &data = m_kit->server().Connection(false);
        for (const QString &name : aNames) {
            data.execDirect(QStringLiteral("CREATE TABLE %1 (ID INTEGER, Hodnota INTEGER)").arg(name));
            for (int i = 0; i < 3; ++i)
                data.exec(QStringLiteral("INSERT INTO %1 (ID, Hodnota) VALUES (?, ?)").arg(name), {i, i * 10});
        }
    }

    TfrmDataRepair &openWizard(bool aUnattended = false)
    {
        // Replacing m_window destroys any earlier wizard, which the failure test relies on when it
        // opens a second one in its loop. The unattended flag is set before show, because the
        // unattended test expects the start timer to be running as soon as this returns. The
        // exposure wait and the event pass let the first activation happen here.
        m_window = std::make_unique<TfrmDataRepair>(&m_kit->server());
        m_window->SetUnattended(aUnattended);
        m_window->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(m_window.get()));
        QCoreApplication::processEvents();
        return *m_window;
    }

    // Waits (processing events) until the condition holds or the time runs out.
    static bool waitFor(const std::function<bool()> &aCondition, int aMs = 20000)
    {
        QElapsedTimer timer;
        timer.start();
        while (!aCondition() && timer.elapsed() < aMs)
            QTest::qWait(10);
        // The condition is evaluated once more after the loop, so a state reached during the last
        // 10 ms wait still counts. False means the time ran out.
        return aCondition();
    }

    QStringList lines(const char *aOperation, const QStringList &aTables, const char *aResult)
    {
        QStringList result;
        for (const QString &table : aTables)
            result << t("%1: \"%2\";%3").arg(t(aOperation), table, t(aResult));
        return result;
    }

    std::unique_ptr<ShellWindowsKit> m_kit;
    std::unique_ptr<TfrmDataRepair> m_window;
};

TEST_P(DataRepairTest, NextRunsTheThreeTasksAndListsEveryTable)
{
    createTables({QStringLiteral("tbla"), QStringLiteral("tblb"), QStringLiteral("tblc")});
    // Read after the tables are created, so the expected order and set are the ones the connection
    // reports, including any other table of the data database.
    const QStringList tables = m_kit->server().Connection(false).tableNames();
    TfrmDataRepair &wizard = openWizard();
    const bool screenshots = GetParam() == TestEngine::Sqlite;
    if (screenshots)
        saveScreenshot(wizard, QStringLiteral("frmDataRepair-1-welcome"));
    // A picture of each task's page while it runs.
    QSet<int> shot;
    // The wizard's handler runs first, so the page is up to date when it is pictured. A picture is
    // taken once per step, when the second table is done; CurrentStep 0 to 2 selects its name.
    wizard.koDBTaskInfo().OnChangeEvent = [&](TkoDBTaskInfo &aInfo) {
        wizard.koDBTaskInfoChangeEvent(aInfo);
        if (screenshots && aInfo.TableDone && aInfo.TablesDone == 2 && !shot.contains(wizard.CurrentStep())) {
            shot.insert(wizard.CurrentStep());
            const char *names[] = {"frmDataRepair-2-recover", "frmDataRepair-3-reindex", "frmDataRepair-4-pack"};
            saveScreenshot(wizard, QString::fromLatin1(names[wizard.CurrentStep()]));
        }
    };
    QPushButton *next = wizard.wzrdRepair()->Button(TkoWizardButton::Next);
    ASSERT_TRUE(next && next->isVisible() && next->isEnabled());
    QTest::mouseClick(next, Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return wizard.CurrentStep() == TfrmDataRepair::StepFinished; }));
    EXPECT_TRUE(wizard.Succeeded());
    // Every table appears under each of the three tasks, in task order, each with zero errors.
    EXPECT_EQ(wizard.ResultLines(), lines("Kontrola", tables, "Hotovo (0 chyb)") +
                                        lines("Reindexace", tables, "Hotovo (0 chyb)") +
                                        lines("Obnova", tables, "Hotovo (0 chyb)"));
    EXPECT_EQ(wizard.wzrdRepair()->ActivePage(), wizard.wzrdRepair()->IndexOf(wizard.pageFinished()));
    EXPECT_TRUE(wizard.isVisible()) << "interactively the result stays until the person finishes";
    if (screenshots)
        saveScreenshot(wizard, QStringLiteral("frmDataRepair-5-finished"));
    QPushButton *finish = wizard.wzrdRepair()->Button(TkoWizardButton::Finish);
    ASSERT_TRUE(finish && finish->isVisible());
    QTest::mouseClick(finish, Qt::LeftButton);
    // Finish must close the wizard within two seconds.
    EXPECT_TRUE(waitFor([&] { return !wizard.isVisible(); }, 2000));
    // The data are all there.
    EXPECT_EQ(m_kit->server().Connection(false).selectValue(QStringLiteral("SELECT COUNT(*) FROM tblb")).toInt(), 3);
}

TEST_P(DataRepairTest, ADataDatabaseWithoutTablesFinishesAtOnceWithAnEmptyList)
{
    // No tables are created here, so the run has nothing to list and still counts as succeeded.
    TfrmDataRepair &wizard = openWizard();
    QTest::mouseClick(wizard.wzrdRepair()->Button(TkoWizardButton::Next), Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return wizard.CurrentStep() == TfrmDataRepair::StepFinished; }));
    EXPECT_TRUE(wizard.ResultLines().isEmpty());
    EXPECT_TRUE(wizard.Succeeded());
}

TEST_P(DataRepairTest, CancelDuringTheThirdTableSkipsTheRestAndCloses)
{
    createTables({QStringLiteral("tbla"), QStringLiteral("tblb"), QStringLiteral("tblc"), QStringLiteral("tbld")});
    const QStringList tables = m_kit->server().Connection(false).tableNames();
    TfrmDataRepair &wizard = openWizard();
    // The click comes before the wizard handles the event that starts the third table of the first
    // task, so that table is already cancelled. The button is clicked only while it is visible and
    // enabled.
    wizard.koDBTaskInfo().OnChangeEvent = [&](TkoDBTaskInfo &aInfo) {
        if (wizard.CurrentStep() == TfrmDataRepair::StepRecover && aInfo.TablesDone == 2 && !aInfo.TableDone) {
            QPushButton *cancel = wizard.wzrdRepair()->Button(TkoWizardButton::Cancel);
            if (cancel && cancel->isVisible() && cancel->isEnabled())
                QTest::mouseClick(cancel, Qt::LeftButton);
        }
        wizard.koDBTaskInfoChangeEvent(aInfo);
    };
    QTest::mouseClick(wizard.wzrdRepair()->Button(TkoWizardButton::Next), Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return !wizard.isVisible(); }));
    EXPECT_TRUE(wizard.Cancelled());
    EXPECT_EQ(wizard.result(), QDialog::Rejected);
    // With four tables, the first two are done and the last two are marked cancelled. No later
    // task appears, and closing by Cancel yields Rejected.
    EXPECT_EQ(wizard.ResultLines(), lines("Kontrola", tables.mid(0, 2), "Hotovo (0 chyb)") +
                                        lines("Kontrola", tables.mid(2), "Stornováno"));
}

TEST_P(DataRepairTest, UnattendedShowsNoButtonsCannotBeClosedAndClosesItselfAtTheResult)
{
    createTables({QStringLiteral("tbla")});
    TfrmDataRepair &wizard = openWizard(true);
    // Each of the three buttons may be absent or hidden; either passes.
    for (TkoWizardButton button : {TkoWizardButton::Next, TkoWizardButton::Cancel, TkoWizardButton::Back}) {
        QPushButton *b = wizard.wzrdRepair()->Button(button);
        EXPECT_TRUE(!b || !b->isVisible());
    }
    // close() returns false while the run has not reached its result.
    EXPECT_FALSE(wizard.close()) << "not before the result";
    EXPECT_TRUE(wizard.isVisible());
    // It starts two seconds after the first activation, by its timer.
    EXPECT_TRUE(wizard.tmrNoUserInteraction()->isActive());
    EXPECT_EQ(wizard.tmrNoUserInteraction()->interval(), 2000);
    // Without any click, the run starts from the timer, and the wizard hides itself with Accepted.
    ASSERT_TRUE(waitFor([&] { return !wizard.isVisible(); }));
    EXPECT_TRUE(wizard.Succeeded());
    EXPECT_EQ(wizard.result(), QDialog::Accepted);
}

TEST_P(DataRepairTest, AFailingTableStopsTheRunAndUnattendedItStillEnds)
{
    // The same failure is run interactively and then unattended. Each pass creates its tables anew
    // and clears the kit's shown messages, so exactly one message can be counted.
    for (bool unattended : {false, true}) {
        SCOPED_TRACE(unattended ? "unattended" : "interactive");
        createTables({QStringLiteral("tbla"), QStringLiteral("tblb"), QStringLiteral("tblc")});
        m_kit->clearShown();
        TfrmDataRepair &wizard = openWizard(unattended);
        bool dropped = false;
        // tblb vanishes just before it is checked.
        wizard.koDBTaskInfo().OnChangeEvent = [&](TkoDBTaskInfo &aInfo) {
            // The table is dropped once, on the event that announces tblb as not yet done, and
            // before the wizard handles that event, so the wizard's check finds it missing. The
            // name is compared without regard to case.
            if (!dropped && aInfo.TableName.compare(QStringLiteral("tblb"), Qt::CaseInsensitive) == 0 && !aInfo.TableDone) {
                QSqlQuery(m_kit->server().Connection(false).database()).exec(QStringLiteral("DROP TABLE tblb"));
                dropped = true;
            }
            wizard.koDBTaskInfoChangeEvent(aInfo);
        };
        if (!unattended)
            QTest::mouseClick(wizard.wzrdRepair()->Button(TkoWizardButton::Next), Qt::LeftButton);
        if (unattended) {
            // Unattended, the failure ends the run by itself with Rejected. Interactively, the
            // wizard stays open and idle until the person closes it.
            ASSERT_TRUE(waitFor([&] { return !wizard.isVisible(); }));
            EXPECT_EQ(wizard.result(), QDialog::Rejected);
        } else {
            ASSERT_TRUE(waitFor([&] { return wizard.Failed() && !wizard.wzrdRepair()->Busy(); }));
            EXPECT_EQ(wizard.CurrentStep(), TfrmDataRepair::StepRecover) << "it stays on the failed task's page";
            EXPECT_TRUE(wizard.isVisible());
            EXPECT_TRUE(wizard.close()) << "the person can close it";
        }
        EXPECT_TRUE(wizard.Failed());
        EXPECT_FALSE(wizard.Succeeded());
        // In both modes exactly one message is shown for the failure.
        EXPECT_EQ(m_kit->shownTexts().size(), 1) << m_kit->shownTexts().join('\n').toStdString();
        const QStringList results = wizard.ResultLines();
        // There are three lines, and the second is tblb's error under the first task.
        ASSERT_EQ(results.size(), 3);
        EXPECT_TRUE(results.at(1).startsWith(t("Kontrola: \"tblb\";Chyba"), Qt::CaseInsensitive)) << results.at(1).toStdString();
        // The wizard goes first. Then every remaining table is dropped, so the next pass can
        // create the same names again.
        m_window.reset();
        SqlConnection &data = m_kit->server().Connection(false);
        for (const QString &table : data.tableNames())
            data.execDirect(QStringLiteral("DROP TABLE %1").arg(table));
    }
}

// Every test runs once per engine, named by testEngineName.
INSTANTIATE_TEST_SUITE_P(Engines, DataRepairTest, ::testing::Values(TestEngine::Sqlite, TestEngine::Postgres),
                         [](const auto &info) { return testEngineName(info.param); });

} // namespace
