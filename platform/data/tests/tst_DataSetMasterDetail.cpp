/*
 * Tests a detail memory table linked to a master through a DataSource: the detail shows only the
 * rows whose GroupID equals the master's current ID, ordered by idxGroupID, and follows the master
 * as it scrolls, inserts, closes or re-enables controls. The fixture fills both tables before
 * linking them, then sets the index, the master source and the master fields, and moves the master
 * to its first group. Further tests cover the DataSource's signals when its dataset is destroyed,
 * a master handler that posts during a scroll, and a provider-backed detail whose write fails.
 */
#include "koDataSrc.h"
#include "koMemTable.h"
#include "testProvider.h"

#include <gtest/gtest.h>

namespace {

// Groups and their users: the users table is the detail of the groups through idxGroupID on "GroupID;ID".
class MasterDetailTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        groups.AddFieldDef(QStringLiteral("ID"), FieldType::AutoInc);
        groups.AddFieldDef(QStringLiteral("Caption"), FieldType::String, 30);
        groups.CreateDataSet();
        users.AddFieldDef(QStringLiteral("ID"), FieldType::AutoInc);
        users.AddFieldDef(QStringLiteral("GroupID"), FieldType::Integer);
        users.AddFieldDef(QStringLiteral("UserName"), FieldType::String, 30);
        users.AddIndexDef(QStringLiteral("idxGroupID"), QStringLiteral("GroupID;ID"));
        users.CreateDataSet();
        // The groups receive auto-increment IDs 1, 2 and 3 in this order. The third group gets no
        // users.
        AddGroup("Učitelé");
        AddGroup("Žáci");
        AddGroup("Hosté");
        // The users are appended before the link exists, so all four are stored. Two belong to
        // group 1 and two to group 2.
        for (const auto &[group, name] : {std::pair{2, "novak"}, {1, "svoboda"}, {2, "dvorak"}, {1, "cerna"}}) {
            users.Append();
            users.FieldByName(QStringLiteral("GroupID"))->SetAsInteger(group);
            users.FieldByName(QStringLiteral("UserName"))->SetAsString(QString::fromUtf8(name));
            users.Post();
        }
        groupsSource.SetDataSet(&groups);
        // GroupID leads the index, and ID orders the users within a group by the order in which
        // they were added.
        users.SetIndexName(QStringLiteral("idxGroupID"));
        users.SetMasterSource(&groupsSource);
        users.SetMasterFields(QStringLiteral("ID"));
        // Moving the master to group 1 makes every test start with that group's two users in the
        // detail.
        groups.First();
    }

    void AddGroup(const char *caption)
    {
        groups.Append();
        groups.FieldByName(QStringLiteral("Caption"))->SetAsString(QString::fromUtf8(caption));
        groups.Post();
    }

    // Walks the detail's visible rows and leaves its cursor at Eof.
    QStringList UserNames()
    {
        QStringList names;
        for (users.First(); !users.Eof(); users.Next())
            names << users.FieldByName(QStringLiteral("UserName"))->AsString();
        return names;
    }

    MemTable groups;
    MemTable users;
    DataSource groupsSource;
};

} // namespace

TEST_F(MasterDetailTest, DetailShowsTheMastersRowsInIndexOrder)
{
    // Group 1's users appear in ID order: the second and fourth rows appended.
    EXPECT_EQ(UserNames(), (QStringList{QStringLiteral("svoboda"), QStringLiteral("cerna")}));
    EXPECT_EQ(users.RecordCount(), 2);
}

TEST_F(MasterDetailTest, DetailFollowsTheMastersMoves)
{
    int detailScrolls = 0;
    users.AfterScroll = [&](DataSet &) { ++detailScrolls; };
    groups.Next();
    // A single master move causes exactly one scroll of the detail.
    EXPECT_EQ(detailScrolls, 1);
    EXPECT_EQ(UserNames(), (QStringList{QStringLiteral("novak"), QStringLiteral("dvorak")}));
    groups.Next();
    // Group 3 has no users.
    EXPECT_TRUE(users.IsEmpty());
    // Locate moves the master too, and the detail follows it back to group 1.
    groups.Locate(QStringLiteral("ID"), 1);
    EXPECT_EQ(users.RecordCount(), 2);
}

TEST_F(MasterDetailTest, DetailIsEmptyWhileTheMasterInserts)
{
    // While the master's new record is being inserted, the detail shows no rows.
    groups.Append();
    EXPECT_TRUE(users.IsEmpty());
    groups.FieldByName(QStringLiteral("Caption"))->SetAsString(QStringLiteral("Správci"));
    groups.Post();
    EXPECT_TRUE(users.IsEmpty()) << "the new group has no users yet";
    groups.First();
    EXPECT_EQ(users.RecordCount(), 2);
}

TEST_F(MasterDetailTest, NewDetailRowTakesTheMastersKey)
{
    groups.Next();
    // On group 2 the appended detail row takes 2 in GroupID from the master.
    users.Append();
    EXPECT_EQ(users.FieldByName(QStringLiteral("GroupID"))->AsInteger(), 2);
    users.FieldByName(QStringLiteral("UserName"))->SetAsString(QStringLiteral("kral"));
    users.Post();
    // The posted row lies in the current range, so the count grows from 2 to 3 and the cursor
    // stays on the new row.
    EXPECT_EQ(users.RecordCount(), 3);
    EXPECT_EQ(users.FieldByName(QStringLiteral("UserName"))->AsString(), QStringLiteral("kral"));
}

TEST_F(MasterDetailTest, AnEditedDetailRowIsPostedWhenTheMasterMoves)
{
    users.Edit();
    users.FieldByName(QStringLiteral("UserName"))->SetAsString(QStringLiteral("svobodova"));
    // Moving the master posts the detail's pending edit before the detail switches range. Back on
    // group 1, the new name can be found.
    groups.Next();
    groups.First();
    EXPECT_TRUE(users.Locate(QStringLiteral("UserName"), QStringLiteral("svobodova")));
}

TEST_F(MasterDetailTest, DetailWaitsForEnableControlsOfTheMaster)
{
    // While the master's controls are disabled, the detail keeps showing group 1 until
    // EnableControls delivers the move.
    groups.DisableControls();
    groups.Next();
    EXPECT_EQ(users.FieldByName(QStringLiteral("GroupID"))->AsInteger(), 1) << "no notices while disabled";
    groups.EnableControls();
    EXPECT_EQ(users.FieldByName(QStringLiteral("GroupID"))->AsInteger(), 2);
}

TEST_F(MasterDetailTest, ClosingTheMasterEmptiesTheDetailAndUnlinkingShowsAll)
{
    // A closed master leaves the detail empty. Clearing the master source shows all four users
    // again.
    groups.Close();
    EXPECT_TRUE(users.IsEmpty());
    users.SetMasterSource(nullptr);
    EXPECT_EQ(users.RecordCount(), 4);
}

TEST_F(MasterDetailTest, ADataSetCannotBeItsOwnMaster)
{
    DataSource own;
    own.SetDataSet(&users);
    EXPECT_THROW(users.SetMasterSource(&own), EDatabaseError);
}

TEST_F(MasterDetailTest, OpeningADetailFiresOnlyTheOpenEvents)
{
    // Reopening a linked detail fires AfterOpen and AfterScroll but no BeforeScroll.
    users.Close();
    QStringList log;
    users.BeforeScroll = [&](DataSet &) { log << QStringLiteral("BeforeScroll"); };
    users.AfterScroll = [&](DataSet &) { log << QStringLiteral("AfterScroll"); };
    users.AfterOpen = [&](DataSet &) { log << QStringLiteral("AfterOpen"); };
    users.Open();
    EXPECT_EQ(log, (QStringList{QStringLiteral("AfterOpen"), QStringLiteral("AfterScroll")}));
    EXPECT_EQ(users.RecordCount(), 2);
}

TEST(DataSourceTest, ForwardsNoticesWhileEnabledAndSurvivesItsDataSet)
{
    // Held by a unique_ptr so the table can be destroyed while the source still points at it.
    auto table = std::make_unique<MemTable>();
    table->AddFieldDef(QStringLiteral("ID"), FieldType::AutoInc);
    table->CreateDataSet();
    table->Append();
    table->Post();
    DataSource source;
    source.SetDataSet(table.get());
    int changes = 0;
    int states = 0;
    QObject::connect(&source, &DataSource::DataSetChanged, [&] { ++changes; });
    QObject::connect(&source, &DataSource::StateChanged, [&] { ++states; });
    table->Edit();
    EXPECT_EQ(states, 1);
    EXPECT_EQ(source.State(), DataSetState::Edit);
    // While disabled, the source emits nothing for the Cancel.
    source.SetEnabled(false);
    table->Cancel();
    EXPECT_EQ(states, 1) << "a disabled source is silent";
    source.SetEnabled(true);
    changes = 0;
    // Destroying the table makes the source emit DataSetChanged once, drop its dataset and report
    // Inactive.
    table.reset();
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(source.GetDataSet(), nullptr);
    EXPECT_EQ(source.State(), DataSetState::Inactive);
}

TEST_F(MasterDetailTest, AMasterHandlerThatPostsInBeforeScrollDoesNotLoseTheMove)
{
    // The handler edits and posts the master inside BeforeScroll. Next must still land on row 2,
    // and the detail must follow to group 2.
    groups.BeforeScroll = [](DataSet &ds) {
        ds.Edit();
        ds.FieldByName(QStringLiteral("Caption"))->SetAsString(ds.FieldByName(QStringLiteral("Caption"))->AsString() + QLatin1Char('*'));
        ds.Post();
    };
    groups.Next();
    EXPECT_EQ(groups.RecNo(), 2);
    EXPECT_EQ(users.FieldByName(QStringLiteral("GroupID"))->AsInteger(), 2);
    groups.First();
    EXPECT_EQ(groups.FieldByName(QStringLiteral("Caption"))->AsString(), QStringLiteral("Učitelé*"));
}

TEST_F(MasterDetailTest, ADetailThatCannotPostKeepsItsRecordWhenTheMasterMoves)
{
    auto owned = std::make_unique<TestProvider>(QList<FieldDef>{Def(QStringLiteral("ID"), FieldType::AutoInc),
                                                                Def(QStringLiteral("GroupID"), FieldType::Integer),
                                                                Def(QStringLiteral("UserName"), FieldType::String, 30)});
    TestProvider *provider = owned.get();
    provider->indexes = {IndexDef{QStringLiteral("idxGroupID"), {QStringLiteral("GroupID"), QStringLiteral("ID")}}};
    // A single stored user in group 1, with its ID value left empty.
    provider->AddExternal({QVariant(), 1, QStringLiteral("svoboda")});
    DataSet detail(std::move(owned));
    detail.SetIndexName(QStringLiteral("idxGroupID"));
    detail.SetMasterSource(&groupsSource);
    detail.SetMasterFields(QStringLiteral("ID"));
    detail.Open();
    detail.Edit();
    detail.FieldByName(QStringLiteral("UserName"))->SetAsString(QStringLiteral("svobodova"));
    // From here the provider refuses writes, so the automatic post triggered by the master's move
    // fails.
    provider->failWrites = true;
    // The master still moves, no exception escapes, and the detail keeps its edit state and the
    // unposted name.
    EXPECT_NO_THROW(groups.Next());
    EXPECT_EQ(groups.RecNo(), 2);
    EXPECT_EQ(detail.State(), DataSetState::Edit);
    EXPECT_EQ(detail.FieldByName(QStringLiteral("UserName"))->AsString(), QStringLiteral("svobodova"));
    provider->failWrites = false;
    detail.Post();
    // Once writes are allowed again, Post stores the name in the third value of the provider's row
    // under key 1.
    EXPECT_EQ(provider->table.at(1).at(2).toString(), QStringLiteral("svobodova"));
}
