#include "koTreeLinks.h"

#include <gtest/gtest.h>

#include <numeric>
#include <random>

TEST(TreeLinks, CyclesAreCutAtTheRowListedLast)
{
    struct Case {
        const char *what;
        std::vector<int> parents;
        std::vector<int> expected;
    };
    const Case cases[] = {
        {"empty", {}, {}},
        {"top nodes and a child before its parent", {1, -1, 1}, {1, -1, 1}},
        {"self-parent", {0, 0}, {-1, 0}},
        {"two-node cycle", {1, 0}, {1, -1}},
        {"three-node cycle listed out of order, with a tail", {1, 3, 0, 0}, {1, 3, 0, -1}},
        {"cycle reached through a chain listed first", {1, 2, 3, 2}, {1, 2, 3, -1}},
        {"two cycles side by side", {1, 0, 3, 2, 4}, {1, -1, 3, -1, -1}},
        {"parent out of range", {5, -7}, {-1, -1}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(AcyclicParents(c.parents), c.expected) << c.what;
}

TEST(TreeLinks, DeepChainsKeepEveryLink)
{
    // A chain of a hundred thousand rows listed from the deepest up, and the same chain closed into one cycle.
    const int rows = 100000;
    std::vector<int> chain(rows);
    std::iota(chain.begin(), chain.end(), 1);
    chain.back() = -1;
    EXPECT_EQ(AcyclicParents(chain), chain);

    std::vector<int> cycle = chain;
    cycle.back() = 0;
    const std::vector<int> cut = AcyclicParents(cycle);
    EXPECT_EQ(cut.back(), -1);
    EXPECT_TRUE(std::equal(cut.begin(), cut.end() - 1, chain.begin()));
}

TEST(TreeLinks, AgreesWithLinkingTheRowsOneByOne)
{
    // Rows take their parents in their order, each refused when the parent lies below the row: the reading of
    // a tree that the cut cycles must match, on random forests with cycles of every length.
    auto oneByOne = [](const std::vector<int> &parents) {
        std::vector<int> linked(parents.size(), -1);
        for (int row = 0; row < int(parents.size()); ++row) {
            int parent = parents[size_t(row)];
            for (int up = parent; up >= 0; up = linked[size_t(up)])
                if (up == row) {
                    parent = -1;
                    break;
                }
            linked[size_t(row)] = parent;
        }
        return linked;
    };
    std::mt19937 random(11);
    for (int round = 0; round < 500; ++round) {
        const int rows = 1 + int(random() % 40);
        std::vector<int> parents(static_cast<size_t>(rows));
        for (int &parent : parents)
            parent = int(random() % (rows + 3)) - 3 < 0 ? -1 : int(random() % rows);
        EXPECT_EQ(AcyclicParents(parents), oneByOne(parents)) << "round " << round;
    }
}
