/*
 * Checks the order in which a dataset fires its before and after events for each operation, and
 * that calling Abort inside one of them cancels the operation without an exception. EventLog fills
 * a three-row memory table, closes it, then gives every event a handler that appends the event's
 * name to log and aborts when that name equals abortIn. The first test runs its steps in sequence
 * on one shared table, so each step's expected events depend on the state the earlier steps left.
 * The second test builds a fresh EventLog per case, opens it, runs a preparation and only then
 * arms the abort.
 */
#include "koMemTable.h"

#include <gtest/gtest.h>

#include <QStringList>

namespace {

// A memory table of three rows that records every event it fires.
class EventLog
{
public:
    EventLog()
    {
        table.AddFieldDef(QStringLiteral("ID"), FieldType::AutoInc);
        table.AddFieldDef(QStringLiteral("Name"), FieldType::String, 20);
        // The rows are added before any handler is hooked, so filling the table logs nothing.
        table.CreateDataSet();
        for (const char *name : {"a", "b", "c"}) {
            table.Append();
            table.FieldByName(QStringLiteral("Name"))->SetAsString(QString::fromLatin1(name));
            table.Post();
        }
        // Closing here lets a test start from an inactive table and see the events of Open.
        table.Close();
        Hook(table.BeforeOpen, "BeforeOpen");
        Hook(table.AfterOpen, "AfterOpen");
        Hook(table.BeforeClose, "BeforeClose");
        Hook(table.AfterClose, "AfterClose");
        Hook(table.BeforeInsert, "BeforeInsert");
        Hook(table.AfterInsert, "AfterInsert");
        Hook(table.BeforeEdit, "BeforeEdit");
        Hook(table.AfterEdit, "AfterEdit");
        Hook(table.BeforePost, "BeforePost");
        Hook(table.AfterPost, "AfterPost");
        Hook(table.BeforeCancel, "BeforeCancel");
        Hook(table.AfterCancel, "AfterCancel");
        Hook(table.BeforeDelete, "BeforeDelete");
        Hook(table.AfterDelete, "AfterDelete");
        Hook(table.BeforeScroll, "BeforeScroll");
        Hook(table.AfterScroll, "AfterScroll");
        Hook(table.BeforeRefresh, "BeforeRefresh");
        Hook(table.AfterRefresh, "AfterRefresh");
        Hook(table.OnNewRecord, "OnNewRecord");
    }

    // The assignment replaces whatever handler the event had. The lambda captures this, so the
    // handlers refer to this EventLog object for as long as the table can fire them.
    void Hook(DataSet::Event &event, const char *name)
    {
        const QString text = QString::fromLatin1(name);
        event = [this, text](DataSet &) {
            log << text;
            // The name is logged before Abort is called, so a test can check that the aborting
            // event was reached.
            if (text == abortIn)
                Abort();
        };
    }

    MemTable table;
    QStringList log;
    // No event name matches the initial value, so no handler aborts until a test sets it.
    QString abortIn;
};

// One operation, the code that performs it and the events it must fire, in exact order.
struct Step {
    const char *operation;
    std::function<void(DataSet &)> run;
    QStringList events;
};

// The field is looked up as "name" while the tables define "Name", so this relies on FieldByName
// matching names without regard to case.
void SetName(DataSet &ds, const char *name)
{
    ds.FieldByName(QStringLiteral("name"))->SetAsString(QString::fromLatin1(name));
}

} // namespace

TEST(DataSetEvents, FireInTheClassicOrder)
{
    // Traced from a closed table: Open lands on row 1, Next on 2, First on 1, Prior stays on 1 but
    // still fires both scroll events, Last on 3. Append and Post add row 4, Insert is cancelled,
    // and Edit puts the record into edit state for the following steps.
    const QList<Step> steps = {
        {"Open", [](DataSet &ds) { ds.Open(); }, {"BeforeOpen", "AfterOpen", "AfterScroll"}},
        {"Next", [](DataSet &ds) { ds.Next(); }, {"BeforeScroll", "AfterScroll"}},
        {"First", [](DataSet &ds) { ds.First(); }, {"BeforeScroll", "AfterScroll"}},
        {"Prior at the beginning", [](DataSet &ds) { ds.Prior(); }, {"BeforeScroll", "AfterScroll"}},
        {"Last", [](DataSet &ds) { ds.Last(); }, {"BeforeScroll", "AfterScroll"}},
        {"Append", [](DataSet &ds) { ds.Append(); },
         {"BeforeInsert", "BeforeScroll", "OnNewRecord", "AfterInsert", "AfterScroll"}},
        {"Assign a field", [](DataSet &ds) { SetName(ds, "d"); }, {}},
        {"Post", [](DataSet &ds) { ds.Post(); }, {"BeforePost", "AfterPost"}},
        {"Insert", [](DataSet &ds) { ds.Insert(); },
         {"BeforeInsert", "BeforeScroll", "OnNewRecord", "AfterInsert", "AfterScroll"}},
        {"Cancel", [](DataSet &ds) { ds.Cancel(); }, {"BeforeCancel", "AfterCancel"}},
        {"Edit", [](DataSet &ds) { ds.Edit(); }, {"BeforeEdit", "AfterEdit"}},
        {"Edit while editing", [](DataSet &ds) { ds.Edit(); }, {}},
        {"Next posts a modified record first",
         [](DataSet &ds) {
             // The record is still in edit state from the earlier Edit, so the changed field makes
             // Prior post it before the scroll events fire.
             SetName(ds, "e");
             ds.Prior();
         },
         {"BeforePost", "AfterPost", "BeforeScroll", "AfterScroll"}},
        {"Append then move cancels the untouched record",
         [](DataSet &ds) {
             // No field is assigned to the appended record, so leaving it cancels it rather than
             // posting it. The cancel events fall between the insert's scroll events and those of
             // the move to the first row.
             ds.Append();
             ds.First();
         },
         {"BeforeInsert", "BeforeScroll", "OnNewRecord", "AfterInsert", "AfterScroll", "BeforeCancel", "AfterCancel",
          "BeforeScroll", "AfterScroll"}},
        {"Delete", [](DataSet &ds) { ds.Delete(); }, {"BeforeDelete", "BeforeScroll", "AfterDelete", "AfterScroll"}},
        {"Delete while inserting cancels",
         [](DataSet &ds) {
             // Deleting a record that is being inserted cancels it: only cancel events follow the
             // insert, with no delete events.
             ds.Insert();
             ds.Delete();
         },
         {"BeforeInsert", "BeforeScroll", "OnNewRecord", "AfterInsert", "AfterScroll", "BeforeCancel", "AfterCancel"}},
        {"Locate found", [](DataSet &ds) { ds.Locate(QStringLiteral("Name"), QStringLiteral("c")); },
         {"BeforeScroll", "AfterScroll"}},
        {"Locate not found", [](DataSet &ds) { ds.Locate(QStringLiteral("Name"), QStringLiteral("zz")); },
         {"BeforeScroll"}},
        {"Refresh", [](DataSet &ds) { ds.Refresh(); }, {"BeforeRefresh", "AfterRefresh"}},
        {"Refresh posts a modified record first",
         [](DataSet &ds) {
             // Refresh posts the modified record before its own events.
             ds.Edit();
             SetName(ds, "f");
             ds.Refresh();
         },
         {"BeforeEdit", "AfterEdit", "BeforePost", "AfterPost", "BeforeRefresh", "AfterRefresh"}},
        {"Close", [](DataSet &ds) { ds.Close(); }, {"BeforeClose", "AfterClose"}},
    };
    // One table serves all steps, starting closed.
    EventLog events;
    for (const Step &step : steps) {
        // Cleared before each step so only that step's events are compared.
        events.log.clear();
        step.run(events.table);
        EXPECT_EQ(events.log, step.events) << step.operation;
    }
}

TEST(DataSetEvents, AbortInABeforeEventCancelsTheOperationSilently)
{
    struct Case {
        const char *abortIn;
        std::function<void(DataSet &)> prepare;
        std::function<void(DataSet &)> run;
        std::function<void(DataSet &)> check;
    };
    const auto none = [](DataSet &) {};
    const QList<Case> cases = {
        {"BeforeOpen", [](DataSet &ds) { ds.Close(); }, [](DataSet &ds) { ds.Open(); },
         [](DataSet &ds) { EXPECT_FALSE(ds.Active()); }},
        {"BeforeClose", none, [](DataSet &ds) { ds.Close(); }, [](DataSet &ds) { EXPECT_TRUE(ds.Active()); }},
        {"BeforeScroll", none, [](DataSet &ds) { ds.Next(); }, [](DataSet &ds) { EXPECT_EQ(ds.RecNo(), 1); }},
        {"BeforeInsert", none, [](DataSet &ds) { ds.Append(); },
         [](DataSet &ds) { EXPECT_EQ(ds.State(), DataSetState::Browse); }},
        {"OnNewRecord", none, [](DataSet &ds) { ds.Append(); },
         [](DataSet &ds) { EXPECT_EQ(ds.State(), DataSetState::Browse); }},
        {"BeforeEdit", none, [](DataSet &ds) { ds.Edit(); },
         [](DataSet &ds) { EXPECT_EQ(ds.State(), DataSetState::Browse); }},
        {"BeforePost",
         [](DataSet &ds) {
             ds.Edit();
             SetName(ds, "x");
         },
         [](DataSet &ds) { ds.Post(); },
         [](DataSet &ds) {
             EXPECT_EQ(ds.State(), DataSetState::Edit);
             EXPECT_EQ(ds.FieldByName(QStringLiteral("Name"))->AsString(), QStringLiteral("x"));
         }},
        {"BeforePost",
         [](DataSet &ds) {
             ds.Edit();
             SetName(ds, "x");
         },
         [](DataSet &ds) { ds.Next(); },
         [](DataSet &ds) {
             EXPECT_EQ(ds.State(), DataSetState::Edit) << "a refused auto-post stops the move";
             EXPECT_EQ(ds.RecNo(), 1);
         }},
        {"BeforeCancel", [](DataSet &ds) { ds.Edit(); }, [](DataSet &ds) { ds.Cancel(); },
         [](DataSet &ds) { EXPECT_EQ(ds.State(), DataSetState::Edit); }},
        {"BeforeDelete", none, [](DataSet &ds) { ds.Delete(); },
         [](DataSet &ds) { EXPECT_EQ(ds.RecordCount(), 3); }},
        {"BeforeRefresh", none, [](DataSet &ds) { ds.Refresh(); }, [](DataSet &ds) { EXPECT_TRUE(ds.Active()); }},
    };
    for (const Case &c : cases) {
        // A fresh table per case, so an aborted operation leaves no state behind for the next
        // case.
        EventLog events;
        // Opened while abortIn is still empty, so Open's own events do not abort. The BeforeOpen
        // case closes the table again in its preparation.
        events.table.Open();
        c.prepare(events.table);
        // Cleared after the preparation so the contains check below sees only the events of the
        // run.
        events.log.clear();
        events.abortIn = QString::fromLatin1(c.abortIn);
        EXPECT_NO_THROW(c.run(events.table)) << c.abortIn;
        // Without this check a case whose event never fired would pass without testing the abort.
        EXPECT_TRUE(events.log.contains(events.abortIn)) << c.abortIn;
        c.check(events.table);
    }
}
