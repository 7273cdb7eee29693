/*
 * Checks that fields marked lazy are read from the provider only when their value is asked for,
 * kept afterwards and read in batches. TestProvider stands in for the database. It counts fetches
 * (values read), batches (requests made) and largestBatch, and records lastChanged. The tests read
 * these counters after driving a DataSet through moves, RawValueAt, edits and Refresh. The
 * provider pointer is kept after ownership moves into the DataSet and is usable only while that
 * DataSet lives.
 */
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
        // Row 0 holds the 10 MB picture and row 1 a null picture; the ID is left null for the
        // AutoInc field.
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
    // Column 1 is Nazev, so reading it through RawValueAt must not touch the blob.
    EXPECT_FALSE(ds->RawValueAt(0, 1).isNull());
    EXPECT_EQ(provider->fetches, 0);
    // The first AsBytes fetches the blob. The second must come from the kept copy, so the count
    // stays at 1.
    EXPECT_EQ(Image()->AsBytes().size(), big.size());
    EXPECT_EQ(provider->fetches, 1);
    EXPECT_EQ(Image()->AsBytes().size(), big.size());
    EXPECT_EQ(provider->fetches, 1) << "fetched once, then kept";
}

TEST_F(LazyTest, ANullBlobIsFetchedOnceToo)
{
    ds->Last();
    // A null value is kept like any other, so the second IsNull makes no new fetch.
    EXPECT_TRUE(Image()->IsNull());
    EXPECT_TRUE(Image()->IsNull());
    EXPECT_EQ(provider->fetches, 1);
}

TEST_F(LazyTest, RefreshDropsTheKeptBlobs)
{
    (void)Image()->AsBytes();
    // provider->table is keyed by ID, so at(1)[2] replaces the picture of ID 1 behind the dataset.
    // Only Refresh drops the kept copy and fetches again, giving 2 fetches.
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
    // lastChanged lists the field indexes written by the last Post. Here that is only 1, Nazev,
    // and the stored blob keeps its full size.
    EXPECT_EQ(provider->lastChanged, QList<int>{1});
    EXPECT_EQ(provider->table.at(1).at(2).toByteArray().size(), big.size());
}

TEST_F(LazyTest, AnAssignedBlobIsWrittenAndKept)
{
    ds->Edit();
    Image()->SetAsBytes(QByteArray("malý"));
    ds->Post();
    // Only field 2 is written, and the assigned value stays kept, so reading it back costs no
    // fetch.
    EXPECT_EQ(provider->lastChanged, QList<int>{2});
    EXPECT_EQ(Image()->AsBytes(), QByteArray("malý"));
    EXPECT_EQ(provider->fetches, 0);
}

TEST_F(LazyTest, ALazyFieldCannotBeFiltered)
{
    ds->SetFilter(QStringLiteral("Image = null"));
    // SetFiltered, not SetFilter, is where a filter on a lazy field is refused.
    EXPECT_THROW(ds->SetFiltered(true), EDatabaseError);
}

namespace {

// A table of `rows` rows whose lazy memo holds `bytes` bytes (one shared buffer, so the test itself stays small).
std::unique_ptr<DataSet> memoTable(int rows, int bytes, TestProvider *&provider)
{
    auto owned = std::make_unique<TestProvider>(QList<FieldDef>{Def(QStringLiteral("ID"), FieldType::AutoInc),
                                                                Def(QStringLiteral("Poznamka"), FieldType::Memo, 0, true)});
    provider = owned.get();
    const QByteArray memo(bytes, 'm');
    for (int i = 0; i < rows; ++i)
        provider->AddExternal({QVariant(), memo});
    auto ds = std::make_unique<DataSet>(std::move(owned));
    ds->Open();
    return ds;
}

} // namespace

// Walking forwards or backwards reads the memos of the rows ahead in a few requests, each value once.
TEST(LazyBatches, AWalkReadsTheRowsAheadInAFewRequests)
{
    // Each direction runs on a fresh table. Its 1000 memos of 300 bytes must each be fetched
    // exactly once, 1000 fetches, in at most 7 requests.
    for (bool forwards : {true, false}) {
        SCOPED_TRACE(forwards ? "forwards" : "backwards");
        TestProvider *provider = nullptr;
        std::unique_ptr<DataSet> ds = memoTable(1000, 300, provider);
        Field *memo = ds->FieldByName(QStringLiteral("Poznamka"));
        int read = 0;
        if (forwards) {
            for (ds->First(); !ds->Eof(); ds->Next())
                read += int(memo->AsBytes().size());
        } else {
            for (ds->Last(); !ds->Bof(); ds->Prior())
                read += int(memo->AsBytes().size());
        }
        EXPECT_EQ(read, 1000 * 300);
        EXPECT_EQ(provider->fetches, 1000);
        EXPECT_LE(provider->batches, 7);
    }
}

// A grid paints rows 0-40, then pages down: one request per page.
TEST(LazyBatches, AGridPageCostsOneRequest)
{
    TestProvider *provider = nullptr;
    std::unique_ptr<DataSet> ds = memoTable(5000, 300, provider);
    // Rows 0 to 40 form the first page of 41 rows, and at most two requests may cover them.
    for (int row = 0; row <= 40; ++row)
        EXPECT_EQ(ds->RawValueAt(row, 1).toByteArray().size(), 300);
    const int first = provider->batches;
    EXPECT_LE(first, 2);
    // Page p covers rows 41p to 41p+40, so page 20 ends at row 860. Each page may add at most one
    // request, and no request may carry more than 1000 values.
    for (int page = 1; page <= 20; ++page)
        for (int row = page * 41; row <= page * 41 + 40; ++row)
            EXPECT_EQ(ds->RawValueAt(row, 1).toByteArray().size(), 300);
    EXPECT_LE(provider->batches - first, 20);
    EXPECT_LE(provider->largestBatch, 1000);
}

// Large blobs come one at a time, and only the most recently read stay in memory: walking 100 blobs of 1 MB
// keeps about the last 32 of them; older ones are read again when asked for.
TEST(LazyBatches, ReadBlobsStayWithinAMemoryBound)
{
    TestProvider *provider = nullptr;
    std::unique_ptr<DataSet> ds = memoTable(100, 1024 * 1024, provider);
    Field *memo = ds->FieldByName(QStringLiteral("Poznamka"));
    // Values of 1 MB come one per request (largestBatch 1), and each row is fetched once.
    for (ds->First(); !ds->Eof(); ds->Next())
        EXPECT_EQ(memo->AsBytes().size(), 1024 * 1024);
    EXPECT_EQ(provider->fetches, 100);
    EXPECT_EQ(provider->largestBatch, 1);
    // Rows 99 down to 75 are the 25 read last, within the roughly 32 kept, so none is fetched
    // again.
    for (int row = 99; row >= 75; --row)
        (void)ds->RawValueAt(row, 1);
    EXPECT_EQ(provider->fetches, 100) << "the last ones read are still there";
    EXPECT_EQ(ds->RawValueAt(0, 1).toByteArray().size(), 1024 * 1024);
    EXPECT_EQ(provider->fetches, 101) << "the first one was dropped and is read again";
}

// Two memos in use are read together; a large blob that was not asked for is never read along.
TEST(LazyBatches, SmallMemosInUseComeTogetherLargeBlobsDoNot)
{
    auto owned = std::make_unique<TestProvider>(QList<FieldDef>{Def(QStringLiteral("ID"), FieldType::AutoInc),
                                                                Def(QStringLiteral("Poznamka"), FieldType::Memo, 0, true),
                                                                Def(QStringLiteral("Text"), FieldType::Memo, 0, true),
                                                                Def(QStringLiteral("Obrazek"), FieldType::Blob, 0, true)});
    TestProvider *provider = owned.get();
    const QByteArray big(1024 * 1024, 'b');
    // Each row's two memos differ per row, so a wrong row or mixed-up batch fails the checks. The
    // 1 MB blob is never asked for.
    for (int i = 0; i < 3000; ++i)
        provider->AddExternal({QVariant(), QByteArray::number(i), QByteArray("t") + QByteArray::number(i), big});
    DataSet ds(std::move(owned));
    ds.Open();
    Field *poznamka = ds.FieldByName(QStringLiteral("Poznamka"));
    Field *text = ds.FieldByName(QStringLiteral("Text"));
    int i = 0;
    for (ds.First(); !ds.Eof(); ds.Next(), ++i) {
        ASSERT_EQ(poznamka->AsBytes(), QByteArray::number(i));
        ASSERT_EQ(text->AsBytes(), QByteArray("t") + QByteArray::number(i));
    }
    EXPECT_EQ(provider->fetches, 2 * 3000) << "each memo read once, the blob never";
    EXPECT_LE(provider->batches, 8);
}
