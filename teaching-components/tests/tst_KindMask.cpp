// The kind chooser's masks: column p (kind p - 1) reads and writes character p of the five line masks.
#include "koVyukaCompKindMask.h"

#include <gtest/gtest.h>

namespace {

// One load case: the five masks, the column read (the kind's TypOtazkyIndex), the line checked
// before the call and the line expected after it, where 0 means no line is checked.
struct LoadCase
{
    const char *what;
    TkoVyukaKindMasks masks;
    int typOtazkyIndex;
    int checkedBefore;
    int checkedAfter;
};

// Lets googletest print a failing case by its description instead of dumping the struct's bytes.
void PrintTo(const LoadCase &aCase, std::ostream *aOut)
{
    *aOut << aCase.what;
}

class KindMaskLoad : public ::testing::TestWithParam<LoadCase>
{
};

// Every line holds F in every column, so no column starts with a checked line; it is also the
// starting point of the round trip.
const TkoVyukaKindMasks kAllF = {"FFFFF", "FFFFF", "FFFFF", "FFFFF", "FFFFF"};

} // namespace

TEST_P(KindMaskLoad, ChecksTheLineWhoseMaskHasTAtTheColumn)
{
    const LoadCase &c = GetParam();
    EXPECT_EQ(koVyukaKindMaskLoad(c.masks, c.typOtazkyIndex, c.checkedBefore), c.checkedAfter);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, KindMaskLoad,
    ::testing::Values(
        LoadCase{"matching (column 3) on line 3", {"TTFTT", "FFFFF", "FFTFF", "FFFFF", "FFFFF"}, 3, 1, 3},
        LoadCase{"choice (column 1) on line 5", {"FTTTT", "FFFFF", "FFFFF", "FFFFF", "TFFFF"}, 1, 1, 5},
        LoadCase{"fill-in (column 5) on line 2", {"TTTTF", "FFFFT", "FFFFF", "FFFFF", "FFFFF"}, 5, 1, 2},
        LoadCase{"no line holds the kind: nothing checked", kAllF, 2, 1, 0},
        LoadCase{"two lines hold the kind: the later one wins", {"FFFFF", "FTFFF", "FFFFF", "FTFFF", "FFFFF"}, 2, 1, 4},
        LoadCase{"only \"T\" counts, not \"t\"", {"FFFFF", "FFtFF", "FFFFF", "FFFFF", "FFFFF"}, 3, 2, 0},
        LoadCase{"empty masks keep the button checked before", {"", "", "", "", ""}, 2, 1, 1},
        LoadCase{"a short mask with T is not read", {"FFFFF", "FFT", "FFFFF", "FFFFF", "FFFFF"}, 3, 2, 2},
        LoadCase{"a long mask with T is not read", {"FFFFF", "FFTFFF", "FFFFF", "FFFFF", "FFFFF"}, 3, 1, 0},
        LoadCase{"a column out of range reads nothing", {"TTTTT", "TTTTT", "TTTTT", "TTTTT", "TTTTT"}, 6, 2, 2}));

// Saving puts T at the column on the checked line and F on every other line, leaving the other
// columns alone, so "TTTTT" becomes "TTFTT".
TEST(KindMaskSave, CheckingLine3InTheColumnOfMatchingSetsCharacter3)
{
    // Kind 2 (matching) is the column TypOtazkyIndex 3.
    TkoVyukaKindMasks masks = {"TTTTT", "TTTTT", "FFFFF", "TTTTT", "TTTTT"};
    koVyukaKindMaskSave(masks, 3, 3);
    EXPECT_EQ(masks, (TkoVyukaKindMasks{"TTFTT", "TTFTT", "FFTFF", "TTFTT", "TTFTT"}));
}

TEST(KindMaskSave, SavedMasksLoadBackToTheCheckedLineInEveryColumn)
{
    TkoVyukaKindMasks masks = kAllF;
    const int lineOfColumn[5] = {2, 2, 5, 1, 3};
    for (int column = 1; column <= 5; ++column)
        koVyukaKindMaskSave(masks, column, lineOfColumn[column - 1]);
    EXPECT_EQ(masks, (TkoVyukaKindMasks{"FFFTF", "TTFFF", "FFFFT", "FFFFF", "FFTFF"}));
    for (int column = 1; column <= 5; ++column)
        EXPECT_EQ(koVyukaKindMaskLoad(masks, column, 1), lineOfColumn[column - 1]) << column;
}

TEST(KindMaskSave, MasksOfAnotherLengthStayAsTheyAre)
{
    TkoVyukaKindMasks masks = {"", "FFT", "FFFFF", "TTTTTT", "FFFFF"};
    koVyukaKindMaskSave(masks, 3, 2);
    EXPECT_EQ(masks, (TkoVyukaKindMasks{"", "FFT", "FFFFF", "TTTTTT", "FFFFF"}));
    koVyukaKindMaskSave(masks, 3, 5);
    EXPECT_EQ(masks, (TkoVyukaKindMasks{"", "FFT", "FFFFF", "TTTTTT", "FFTFF"}));
}

TEST(KindMaskSave, NoCheckedLineOrAColumnOutOfRange)
{
    TkoVyukaKindMasks masks = {"TTTTT", "TTTTT", "TTTTT", "TTTTT", "TTTTT"};
    koVyukaKindMaskSave(masks, 0, 1);
    koVyukaKindMaskSave(masks, 6, 1);
    EXPECT_EQ(masks, (TkoVyukaKindMasks{"TTTTT", "TTTTT", "TTTTT", "TTTTT", "TTTTT"}));
    koVyukaKindMaskSave(masks, 1, 0);
    EXPECT_EQ(masks, (TkoVyukaKindMasks{"FTTTT", "FTTTT", "FTTTT", "FTTTT", "FTTTT"}));
}
