/*
 * Tests how TkoColor values turn into text and back, into QColor, and into captions.
 */
#include "koColorText.h"

#include <gtest/gtest.h>

// Each case is checked both ways: named colours print their name, and other values print "$" with
// eight hex digits; 0x0000FF is clRed because red sits in the low byte.
TEST(ColorText, ColoursAndTheirTexts)
{
    const struct {
        TkoColor color;
        const char *text;
    } cases[] = {
        {clRed, "clRed"},
        {0x0000FF, "clRed"},
        {0xFF0000, "clBlue"},
        {clDefault, "clDefault"},
        {clNone, "clNone"},
        {clBtnFace, "clBtnFace"},
        {0x00336699, "$00336699"},
        {0x00ABCDEF, "$00ABCDEF"},
        {TkoColor(0xFF0000FF), "$FF0000FF"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(koColorToString(c.color), QString::fromLatin1(c.text));
        EXPECT_EQ(koStringToColor(QString::fromLatin1(c.text)), std::optional<TkoColor>(c.color));
    }
}

// Parsing ignores case in names, trims spaces, takes hex after "$" in either case and decimal
// numbers, including negative ones that name system colours. A bare "$", more than eight hex
// digits, a non-hex digit, an unknown name or an empty string give nullopt.
TEST(ColorText, ReadsNamesInAnyCaseHexAndDecimalAndRefusesTheRest)
{
    const struct {
        const char *text;
        std::optional<TkoColor> color;
    } cases[] = {
        {"CLRED", clRed},
        {" clWhite ", clWhite},
        {"$FF", 0xFF},
        {"$ff", 0xFF},
        {"255", 255},
        {"-16777201", clBtnFace},
        {"$", std::nullopt},
        {"$123456789", std::nullopt},
        {"$12G4", std::nullopt},
        {"red", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(koStringToColor(QString::fromLatin1(c.text)), c.color);
    }
}

// The low byte is red: 0x00336699 gives red 0x99, green 0x66, blue 0x33. clNone is fully
// transparent, and a colour without a caption falls back to its hex text.
TEST(ColorText, TheValueIsInBlueGreenRedOrder)
{
    EXPECT_EQ(koColorToQColor(0x00336699), QColor(0x99, 0x66, 0x33));
    EXPECT_EQ(koColorToQColor(clRed), QColor(255, 0, 0));
    EXPECT_EQ(koColorToQColor(clNone).alpha(), 0);
    EXPECT_EQ(koColorCaption(clRed), QString::fromUtf8("Červená"));
    EXPECT_EQ(koColorCaption(0x00123456), QStringLiteral("$00123456"));
}
