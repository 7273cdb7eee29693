/*
 * Checks how a DataSet over TestProvider posts, inserts, deletes and refreshes, and how it behaves
 * when the provider fails. The fixture loads four subjects, IDs 1 to 4, through the provider and
 * names the dataset. Tests change provider->table behind the dataset or switch failWrites on. They
 * then check the state, record numbers, the provider's table and lastChanged.
 */
#include "koDataSet.h"
#include "testProvider.h"

#include <gtest/gtest.h>

namespace {

// A dataset over a provider that plays a database table of subjects.
class EditingTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        auto owned = std::make_unique<TestProvider>(QList<FieldDef>{
            Def(QStringLiteral("ID"), FieldType::AutoInc), Def(QStringLiteral("Nazev"), FieldType::String, 40),
            Def(QStringLiteral("Hodin"), FieldType::Integer)});
        provider = owned.get();
        for (const char *name : {"Matematika", "Fyzika", "Chemie", "Biologie"})
            provider->AddExternal({QVariant(), QString::fromUtf8(name), 3});
        ds = std::make_unique<DataSet>(std::move(owned));
        ds->SetName(QStringLiteral("sznPredmety"));
        ds->Open();
    }

    int Id() { return ds->FieldByName(QStringLiteral("ID"))->AsInteger(); }
    Field *Nazev() { return ds->FieldByName(QStringLiteral("Nazev")); }

    TestProvider *provider = nullptr;
    std::unique_ptr<DataSet> ds;
};

} // namespace

TEST_F(EditingTest, RefreshKeepsTheCurrentRowByKey)
{
    ds->SetIndexFieldNames(QStringLiteral("Nazev"));
    ds->Locate(QStringLiteral("ID"), 1);
    // In Czech order Ch follows H, giving Biologie, Fyzika, Chemie, Matematika, so ID 1 is record
    // 4. Both added names sort before all four, so after Refresh ID 1 is still current as record
    // 6.
    EXPECT_EQ(ds->RecNo(), 4);
    provider->AddExternal({QVariant(), QStringLiteral("Anglický jazyk"), 4});
    provider->AddExternal({QVariant(), QStringLiteral("Dějepis"), 2});
    ds->Refresh();
    EXPECT_EQ(Id(), 1);
    EXPECT_EQ(ds->RecNo(), 6);
    EXPECT_EQ(ds->RecordCount(), 6);
}

TEST_F(EditingTest, RefreshAfterTheCurrentRowVanishedStaysAtItsPlace)
{
    ds->SetRecNo(2);
    // ID 2 is removed behind the dataset; Refresh keeps the record number and so lands on ID 3.
    provider->table.erase(2);
    ds->Refresh();
    EXPECT_EQ(ds->RecNo(), 2);
    EXPECT_EQ(Id(), 3);
}

TEST_F(EditingTest, LocateFindsARowOfAnotherUserAfterRefresh)
{
    const int id = provider->AddExternal({QVariant(), QStringLiteral("Zeměpis"), 2});
    // A row written by another user stays invisible until Refresh.
    EXPECT_FALSE(ds->Locate(QStringLiteral("ID"), id));
    ds->Refresh();
    EXPECT_TRUE(ds->Locate(QStringLiteral("ID"), id));
    EXPECT_EQ(Nazev()->AsString(), QStringLiteral("Zeměpis"));
}

TEST_F(EditingTest, AModifiedRecordIsPostedBeforeAMove)
{
    ds->Edit();
    Nazev()->SetAsString(QStringLiteral("Matematika II"));
    // Moving while in Edit posts the change first.
    ds->Next();
    EXPECT_EQ(ds->State(), DataSetState::Browse);
    EXPECT_EQ(provider->table.at(1).at(1).toString(), QStringLiteral("Matematika II"));
    EXPECT_EQ(provider->lastChanged, QList<int>{1}) << "only the assigned field is written";
}

TEST_F(EditingTest, AFailedPostKeepsTheRecordInEditWithItsValues)
{
    ds->Edit();
    Nazev()->SetAsString(QStringLiteral("Informatika"));
    provider->failWrites = true;
    EXPECT_THROW(ds->Post(), std::runtime_error);
    EXPECT_EQ(ds->State(), DataSetState::Edit);
    EXPECT_EQ(Nazev()->AsString(), QStringLiteral("Informatika"));
    // Next retries the post, throws and does not move. The cursor stays on record 1, and the edit
    // can still be posted once writes work.
    EXPECT_THROW(ds->Next(), std::runtime_error) << "the auto-post fails the same way";
    EXPECT_EQ(ds->RecNo(), 1);
    provider->failWrites = false;
    ds->Post();
    EXPECT_EQ(provider->table.at(1).at(1).toString(), QStringLiteral("Informatika"));
}

TEST_F(EditingTest, AFailedInsertKeepsTheNewRecord)
{
    ds->Append();
    Nazev()->SetAsString(QStringLiteral("Hudební výchova"));
    provider->failWrites = true;
    EXPECT_THROW(ds->Post(), std::runtime_error);
    // The new record is not counted until posted. The successful post brings back the provider's
    // AutoInc value, 5.
    EXPECT_EQ(ds->State(), DataSetState::Insert);
    EXPECT_EQ(ds->RecordCount(), 4);
    provider->failWrites = false;
    ds->Post();
    EXPECT_EQ(ds->RecordCount(), 5);
    EXPECT_EQ(Id(), 5) << "the engine's AutoInc comes back into the record";
}

TEST_F(EditingTest, AFailedDeleteKeepsTheRow)
{
    provider->failWrites = true;
    EXPECT_THROW(ds->Delete(), std::runtime_error);
    EXPECT_EQ(ds->RecordCount(), 4);
    EXPECT_EQ(Id(), 1);
}

TEST_F(EditingTest, DeleteLeavesTheCursorOnTheNextRow)
{
    ds->SetRecNo(2);
    ds->Delete();
    // Deleting record 2 moves the cursor to ID 3, and the provider drops key 2. Deleting the last
    // of rows 1, 3 and 4 then lands on ID 3.
    EXPECT_EQ(Id(), 3);
    EXPECT_EQ(provider->table.count(2), 0u);
    ds->Last();
    ds->Delete();
    EXPECT_EQ(Id(), 3) << "deleting the last row moves to the new last row";
}

TEST_F(EditingTest, InsertPutsTheRowBeforeTheCurrentOneAndAppendAtTheEnd)
{
    ds->SetRecNo(2);
    ds->Insert();
    Nazev()->SetAsString(QStringLiteral("Výtvarná výchova"));
    ds->Post();
    // Insert places the row at the current record 2, pushing the rest down; Append adds its row at
    // the end, record 6 of six.
    EXPECT_EQ(ds->RecNo(), 2);
    ds->Append();
    Nazev()->SetAsString(QStringLiteral("Tělesná výchova"));
    ds->Post();
    EXPECT_EQ(ds->RecNo(), 6);
}

TEST_F(EditingTest, EditOfAnEmptyDataSetInserts)
{
    provider->table.clear();
    ds->Refresh();
    // With no rows, Edit falls through to Insert.
    ds->Edit();
    EXPECT_EQ(ds->State(), DataSetState::Insert);
}

TEST_F(EditingTest, ReadOnlyDataSetRefusesChanges)
{
    ds->SetReadOnly(true);
    EXPECT_FALSE(ds->CanModify());
    // Each refused call throws and leaves the state in Browse.
    EXPECT_THROW(ds->Edit(), EDatabaseError);
    EXPECT_THROW(ds->Append(), EDatabaseError);
    EXPECT_THROW(ds->Delete(), EDatabaseError);
    EXPECT_EQ(ds->State(), DataSetState::Browse);
}

TEST_F(EditingTest, AFailingOpenLeavesTheDataSetClosed)
{
    class Broken : public TestProvider
    {
    public:
        using TestProvider::TestProvider;
        // LoadRows throws during Open, which must pass the exception on and leave the dataset
        // inactive.
        void LoadRows(RowBuffer &) override { throw std::runtime_error("table is damaged"); }
    };
    DataSet broken(std::make_unique<Broken>(QList<FieldDef>{Def(QStringLiteral("ID"), FieldType::AutoInc)}));
    EXPECT_THROW(broken.Open(), std::runtime_error);
    EXPECT_FALSE(broken.Active());
}

TEST_F(EditingTest, ClosedDataSetRefusesMovesWithACzechMessage)
{
    ds->Close();
    try {
        ds->Next();
        FAIL();
    } catch (const EDatabaseError &e) {
        // The message names the dataset by the name given in SetUp.
        EXPECT_EQ(e.Message(), QStringLiteral("S uzavřenou datovou sadou 'sznPredmety' nelze pracovat."));
    }
}
