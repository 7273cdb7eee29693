/*
 * Tests the list helpers used when drawing: parsing ID lists from text, building an SQL IN
 * condition, random permutations and kept subsets, and removing IDs. Each random test calls
 * koRandomSeed first, so its draws repeat.
 */
#include "koVyukaGenerateLists.h"

#include "koRandom.h"

#include <gtest/gtest.h>

#include <QSet>

#include <algorithm>

TEST(GenerateLists, IDListsKeepOnlyWholeNumbers)
{
    struct Case
    {
        const char *text;
        QList<int32_t> ids;
    };
    // Only entries that are whole 32-bit integers survive, in their order. Spaces around an entry
    // and empty entries are skipped, and "3.5", "1 OR 1=1" and a number beyond int32 are dropped.
    const Case cases[] = {
        {"", {}},
        {"12", {12}},
        {"12;7;30", {12, 7, 30}},
        {" 12 ; 7 ;", {12, 7}},
        {"12;;7", {12, 7}},
        {"12;abc;7", {12, 7}},
        {"1 OR 1=1;5", {5}},
        {"3.5;-4;99999999999", {-4}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(koParseIDList(QString::fromUtf8(c.text)), c.ids) << c.text;
}

TEST(GenerateLists, InConditionHasOnePlaceholderPerValueAndMatchesNothingWhenEmpty)
{
    EXPECT_EQ(koSQLInCondition(QStringLiteral("ID"), 3), QStringLiteral("ID IN (?, ?, ?)"));
    EXPECT_EQ(koSQLInCondition(QStringLiteral("sznOtazky.ID"), 1), QStringLiteral("sznOtazky.ID IN (?)"));
    // With no values the condition becomes IN (NULL), which matches no row, since a comparison
    // with NULL is never true in SQL.
    EXPECT_EQ(koSQLInCondition(QStringLiteral("ID"), 0), QStringLiteral("ID IN (NULL)"));
}

TEST(GenerateLists, ShakingGivesAPermutation)
{
    koRandomSeed(1);
    for (int n : {0, 1, 2, 5, 40}) {
        QList<int> positions = koShakenPositions(n);
        ASSERT_EQ(positions.size(), n);
        std::sort(positions.begin(), positions.end());
        for (int i = 0; i < n; ++i)
            EXPECT_EQ(positions[i], i);
    }
}

TEST(GenerateLists, ShakingMovesEntries)
{
    koRandomSeed(2);
    int unchanged = 0;
    for (int round = 0; round < 20; ++round) {
        const QList<int> positions = koShakenPositions(10);
        unchanged += std::is_sorted(positions.begin(), positions.end()) ? 1 : 0;
    }
    // Every one of the 20 shuffles of 10 positions must leave at least one position out of order
    // under seed 2.
    EXPECT_EQ(unchanged, 0);
}

TEST(GenerateLists, KeptPositionsAreASortedSubsetOfTheAskedSize)
{
    koRandomSeed(3);
    struct Case
    {
        int count, keep, expected;
    };
    // A negative keep gives none, and a keep above the count is capped, as asking for 5 of 3 gives
    // 3.
    for (const Case c : {Case{10, 3, 3}, Case{10, 0, 0}, Case{10, -1, 0}, Case{3, 5, 3}, Case{0, 2, 0}, Case{10, 10, 10}}) {
        const QList<int> kept = koKeptPositions(c.count, c.keep);
        ASSERT_EQ(kept.size(), c.expected) << c.count << " " << c.keep;
        EXPECT_TRUE(std::is_sorted(kept.begin(), kept.end()));
        EXPECT_EQ(QSet<int>(kept.begin(), kept.end()).size(), kept.size());
        for (int position : kept)
            EXPECT_TRUE(position >= 0 && position < c.count);
    }
}

TEST(GenerateLists, EveryPositionCanBeKept)
{
    koRandomSeed(4);
    QList<int> hits(20, 0);
    for (int round = 0; round < 400; ++round)
        for (int position : koKeptPositions(20, 2))
            ++hits[position];
    // 400 rounds keeping 2 of 20 make 800 hits, about 40 per position; each position must get more
    // than 10.
    for (int position = 0; position < 20; ++position)
        EXPECT_GT(hits[position], 10) << position; // about 40 expected for each
}

TEST(GenerateLists, RemovingIDsKeepsTheOrderOfTheRest)
{
    EXPECT_EQ(koWithoutIDs({5, 1, 9, 3}, {9, 5, 77}), (QList<int32_t>{1, 3}));
    EXPECT_EQ(koWithoutIDs({5, 1}, {}), (QList<int32_t>{5, 1}));
}
