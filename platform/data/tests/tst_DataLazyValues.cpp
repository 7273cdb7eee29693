#include "koDataSet.h"
#include "testProvider.h"

#include <gtest/gtest.h>

namespace {

// Pictures with a 10 MB blob each: the provider counts how often a blob is fetched.
class LazyTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        auto owned = std::make_unique<TestProvider>(QList<FieldDef>{
            Def(QStringLiteral("ID"), FieldType::AutoInc), Def(QStringLiteral("Nazev"), FieldType::String, 50),
            Def(QStringLiteral("Image"), FieldType::Graphic, 0, true)});
        provider = owned.get();
        big = QByteArray(10 * 1024 * 1024, 'x');
        provider->AddExternal({QVariant(), QStringLiteral("velký"), big});
        provider->AddExternal({QVariant(), QStringLiteral("prázdný"), QVariant()});
        ds = std::make_unique<DataSet>(std::move(owned));
        ds->Open();
    }

    Field *Image() { return ds->FieldByName(QStringLiteral("Image")); }

    TestProvider *provider = nullptr;
    std::unique_ptr<DataSet> ds;
    QByteArray big;
};

} // namespace

TEST_F(LazyTest, ABlobIsNotReadUntilAsked)
{
    for (ds->First(); !ds->Eof(); ds->Next())
        (void)ds->FieldByName(QStringLiteral("Nazev"))->AsString();
    ds->Locate(QStringLiteral("Nazev"), QStringLiteral("velký"));
    EXPECT_EQ(provider->fetches, 0);
    EXPECT_FALSE(ds->RawValueAt(0, 1).isNull());
    EXPECT_EQ(provider->fetches, 0);
    EXPECT_EQ(Image()->AsBytes().size(), big.size());
    EXPECT_EQ(provider->fetches, 1);
    EXPECT_EQ(Image()->AsBytes().size(), big.size());
    EXPECT_EQ(provider->fetches, 1) << "fetched once, then kept";
}

TEST_F(LazyTest, ANullBlobIsFetchedOnceToo)
{
    ds->Last();
    EXPECT_TRUE(Image()->IsNull());
    EXPECT_TRUE(Image()->IsNull());
    EXPECT_EQ(provider->fetches, 1);
}

TEST_F(LazyTest, RefreshDropsTheKeptBlobs)
{
    (void)Image()->AsBytes();
    provider->table.at(1)[2] = QByteArray("nový obrázek");
    ds->Refresh();
    EXPECT_EQ(Image()->AsBytes(), QByteArray("nový obrázek"));
    EXPECT_EQ(provider->fetches, 2);
}

TEST_F(LazyTest, EditingOtherFieldsNeitherReadsNorWritesTheBlob)
{
    ds->Edit();
    ds->FieldByName(QStringLiteral("Nazev"))->SetAsString(QStringLiteral("přejmenovaný"));
    ds->Post();
    EXPECT_EQ(provider->fetches, 0);
    EXPECT_EQ(provider->lastChanged, QList<int>{1});
    EXPECT_EQ(provider->table.at(1).at(2).toByteArray().size(), big.size());
}

TEST_F(LazyTest, AnAssignedBlobIsWrittenAndKept)
{
    ds->Edit();
    Image()->SetAsBytes(QByteArray("malý"));
    ds->Post();
    EXPECT_EQ(provider->lastChanged, QList<int>{2});
    EXPECT_EQ(Image()->AsBytes(), QByteArray("malý"));
    EXPECT_EQ(provider->fetches, 0);
}

TEST_F(LazyTest, ALazyFieldCannotBeFiltered)
{
    ds->SetFilter(QStringLiteral("Image = null"));
    EXPECT_THROW(ds->SetFiltered(true), EDatabaseError);
}
