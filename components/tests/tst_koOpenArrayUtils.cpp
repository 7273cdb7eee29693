/*
 * Tests the extractors that read one item of a TkoArgs list by index into a typed output and
 * return whether the item's tag fits. The TaggedItems fixture holds one item of every tag and
 * names their indexes, so each test walks all of them, often one index past the end too. Each test
 * checks both the returned flag and what the output holds afterwards. Each extractor has its own
 * rule for the output on failure: cleared, left alone, or set to false, -1 or null. Text items are
 * also parsed as integers or booleans, and the accepted forms are pinned down case by case.
 */
#include "koOpenArrayUtils.h"

#include <QBuffer>
#include <QObject>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstdint>

namespace {

// One item of every tag, in a fixed order, so that each extractor can be tried against all of them.
struct TaggedItems
{
    // Declared before args, so they already exist when args stores their addresses; members are
    // built in declaration order.
    QObject object;
    QBuffer stream;
    TkoArgs args {
        TkoArg::integer(42),
        TkoArg::boolean(true),
        TkoArg::character(QStringLiteral("č")),
        TkoArg::extended(45000.25),
        TkoArg::shortString(QStringLiteral("krátký")),
        TkoArg::cString(QStringLiteral("céčko")),
        TkoArg::string(QStringLiteral("řetězec")),
        TkoArg::object(&object),
        TkoArg::classRef(&QTimer::staticMetaObject),
        TkoArg::other(QVariant(qint64(7))),
        TkoArg::object(&stream),
    };
    // The enum must follow the order of args. Count is 11, and Stream names a second object item,
    // a QBuffer.
    enum { Integer, Boolean, Char, Extended, ShortString, CString, String, Object, Class, Other, Stream, Count };
};

} // namespace

TEST(ParamCount, CountsEveryItem)
{
    TaggedItems items;
    EXPECT_EQ(ParamCount(items.args), TaggedItems::Count);
    EXPECT_EQ(ParamCount(TkoArgs()), 0);
}

TEST(ExtractString, AcceptsOnlyTextItemsAndEmptiesTheOutputFirst)
{
    TaggedItems items;
    // The text tags are char, short string, C string and string; every other item expects empty
    // text and a false result.
    const QString expected[TaggedItems::Count] = {
        {}, {}, QStringLiteral("č"), {}, QStringLiteral("krátký"), QStringLiteral("céčko"), QStringLiteral("řetězec"),
        {}, {}, {}, {}};
    for (int i = 0; i < TaggedItems::Count; ++i) {
        QString value = QStringLiteral("preset");
        const bool accepted = ExtractString(items.args, i, value);
        // Acceptance is read off the expected text, which works because no text item in the
        // fixture is empty.
        EXPECT_EQ(accepted, !expected[i].isEmpty()) << "item " << i;
        EXPECT_EQ(value, expected[i]) << "item " << i;
    }
}

TEST(ExtractString, IndexOutsideTheListGivesFalseAndEmptyText)
{
    TaggedItems items;
    // One past the end, well past it and negative all fail, and each still clears the output.
    for (int index : {int(TaggedItems::Count), TaggedItems::Count + 5, -1}) {
        QString value = QStringLiteral("preset");
        EXPECT_FALSE(ExtractString(items.args, index, value));
        EXPECT_TRUE(value.isEmpty());
    }
}

TEST(ExtractInteger, AcceptsIntegersOnlyAmongNonTextItemsAndLeavesTheOutputOnFailure)
{
    TaggedItems items;
    for (int i = 0; i < TaggedItems::Count; ++i) {
        int32_t value = 777;
        const bool accepted = ExtractInteger(items.args, i, value);
        // The fixture's text items are not numbers, so only the integer item is accepted; on every
        // failure the output keeps 777.
        EXPECT_EQ(accepted, i == TaggedItems::Integer) << "item " << i;
        EXPECT_EQ(value, i == TaggedItems::Integer ? 42 : 777) << "item " << i;
    }
    int32_t value = 777;
    EXPECT_FALSE(ExtractInteger(items.args, TaggedItems::Count, value));
    EXPECT_EQ(value, 777);
}

TEST(ExtractInteger, ConvertsTextLikeStrToInt)
{
    struct Case { const char *text; bool ok; int32_t value; };
    // Decimal text may carry a sign and leading spaces, but no trailing ones. $ or 0x in either
    // case marks hex, with the sign before it. Hex takes up to 32 bits and wraps, so $FFFFFFFF is
    // -1 and $80000000 is INT32_MIN, while decimal must fit exactly. Leading zeros stay decimal,
    // so 007 is 7.
    const Case cases[] = {
        {"12", true, 12},
        {"-12", true, -12},
        {"+12", true, 12},
        {"   12", true, 12},
        {"12 ", false, 0},
        {"12a", false, 0},
        {"a12", false, 0},
        {"1 2", false, 0},
        {"", false, 0},
        {" ", false, 0},
        {"-", false, 0},
        {"- 5", false, 0},
        {"$1F", true, 31},
        {"$1f", true, 31},
        {"0x1F", true, 31},
        {"0X1f", true, 31},
        {"-$10", true, -16},
        {"$", false, 0},
        {"0x", false, 0},
        {"$1G", false, 0},
        {"$FFFFFFFF", true, -1},
        {"$80000000", true, INT32_MIN},
        {"$100000000", false, 0},
        {"2147483647", true, INT32_MAX},
        {"2147483648", false, 0},
        {"-2147483648", true, INT32_MIN},
        {"-2147483649", false, 0},
        {"99999999999999999999", false, 0},
        {"007", true, 7},
    };
    for (const Case &c : cases) {
        // Each text is tried as all three string tags, which must parse alike.
        for (const TkoArg &item : {TkoArg::string(QString::fromLatin1(c.text)),
                                   TkoArg::shortString(QString::fromLatin1(c.text)),
                                   TkoArg::cString(QString::fromLatin1(c.text))}) {
            int32_t value = 555;
            EXPECT_EQ(ExtractInteger(TkoArgs {item}, 0, value), c.ok) << '"' << c.text << '"';
            EXPECT_EQ(value, c.ok ? c.value : 555) << '"' << c.text << '"';
        }
    }
}

TEST(ExtractInteger, ConvertsAOneDigitCharItem)
{
    int32_t value = 0;
    EXPECT_TRUE(ExtractInteger(TkoArgs {TkoArg::character(QStringLiteral("7"))}, 0, value));
    EXPECT_EQ(value, 7);
}

TEST(ExtractBoolean, AcceptsBooleansOnlyAmongNonTextItemsAndPresetsFalse)
{
    TaggedItems items;
    for (int i = 0; i < TaggedItems::Count; ++i) {
        bool value = true;
        const bool accepted = ExtractBoolean(items.args, i, value);
        EXPECT_EQ(accepted, i == TaggedItems::Boolean) << "item " << i;
        // The output is set to false first, so it ends true only for the boolean item, which holds
        // true.
        EXPECT_EQ(value, i == TaggedItems::Boolean) << "item " << i;
    }
    bool value = true;
    // A false boolean item is still accepted: the result reports acceptance and the output carries
    // the value.
    EXPECT_TRUE(ExtractBoolean(TkoArgs {TkoArg::boolean(false)}, 0, value));
    EXPECT_FALSE(value);
}

TEST(ExtractBoolean, ReadsTrueAndFalseTextInAnyLetterCase)
{
    struct Case { const char *text; bool ok; bool value; };
    // Only the exact words true and false, in any letter case, are accepted; spaces, yes and 1
    // fail and leave false.
    const Case cases[] = {
        {"true", true, true},   {"TRUE", true, true},   {"True", true, true},
        {"false", true, false}, {"FALSE", true, false}, {"fAlSe", true, false},
        {"yes", false, false},  {"1", false, false},    {" true", false, false},
        {"true ", false, false}, {"", false, false},
    };
    for (const Case &c : cases) {
        bool value = true;
        EXPECT_EQ(ExtractBoolean(TkoArgs {TkoArg::string(QString::fromLatin1(c.text))}, 0, value), c.ok) << c.text;
        EXPECT_EQ(value, c.value) << c.text;
    }
}

TEST(ExtractDateTime, AcceptsOnlyExtendedAndPresetsMinusOne)
{
    TaggedItems items;
    // The loop runs to Count inclusive, one past the last item, so the out-of-range case is
    // checked too.
    for (int i = 0; i <= TaggedItems::Count; ++i) {
        double value = 3.5;
        const bool accepted = ExtractDateTime(items.args, i, value);
        EXPECT_EQ(accepted, i == TaggedItems::Extended) << "item " << i;
        // Only the extended item, 45000.25, is accepted; everything else sets -1.
        EXPECT_EQ(value, i == TaggedItems::Extended ? 45000.25 : -1.0) << "item " << i;
    }
}

TEST(ExtractObject, AcceptsEveryObjectAndPresetsNull)
{
    TaggedItems items;
    for (int i = 0; i <= TaggedItems::Count; ++i) {
        QObject *value = &items.object;
        const bool accepted = ExtractObject(items.args, i, value);
        // The stream is a QObject as well, so both object items are accepted.
        const bool isObject = i == TaggedItems::Object || i == TaggedItems::Stream;
        EXPECT_EQ(accepted, isObject) << "item " << i;
        QObject *expected = i == TaggedItems::Object ? &items.object : i == TaggedItems::Stream ? &items.stream : nullptr;
        EXPECT_EQ(value, expected) << "item " << i;
    }
}

TEST(ExtractStream, AcceptsOnlyObjectsThatAreStreams)
{
    TaggedItems items;
    for (int i = 0; i <= TaggedItems::Count; ++i) {
        QIODevice *value = &items.stream;
        const bool accepted = ExtractStream(items.args, i, value);
        EXPECT_EQ(accepted, i == TaggedItems::Stream) << "item " << i;
        // Only the QBuffer is a QIODevice; the plain QObject item is rejected and the output set
        // to null.
        EXPECT_EQ(value, i == TaggedItems::Stream ? &items.stream : nullptr) << "item " << i;
    }
}

TEST(ExtractClass, AcceptsOnlyClassReferencesAndPresetsNull)
{
    TaggedItems items;
    for (int i = 0; i <= TaggedItems::Count; ++i) {
        const QMetaObject *value = &QObject::staticMetaObject;
        const bool accepted = ExtractClass(items.args, i, value);
        EXPECT_EQ(accepted, i == TaggedItems::Class) << "item " << i;
        EXPECT_EQ(value, i == TaggedItems::Class ? &QTimer::staticMetaObject : nullptr) << "item " << i;
    }
}
