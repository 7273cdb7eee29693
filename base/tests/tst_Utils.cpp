/*
 * Unit tests for the helpers in the base headers: semicolon lists, version numbers, binary stream
 * primitives, the old-to-new ID map, exceptions, running an external program, code page 1250
 * conversion, random numbers and the prepared heap. Two local helpers drive the stream tests.
 * written runs a writing callback against an in-memory buffer and returns the bytes. Reader wraps
 * given bytes in a buffer opened for reading. Expected bytes are built with TestBytes, so each
 * stream test states the exact layout it requires.
 */
#include "koTestBytes.h"

#include <koCouples.h>
#include <koCp1250.h>
#include <koException.h>
#include <koHeap.h>
#include <koRandom.h>
#include <koUtils.h>
#include <koVersion.h>

#include <QBuffer>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

namespace {

// Opens a fresh QBuffer for writing, lets aWrite fill it and returns every byte written, so a test
// can compare a serialiser's output with an exact byte array.
QByteArray written(const std::function<void(QIODevice &)> &aWrite)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    aWrite(buffer);
    return buffer.data();
}

// The buffer is a member, so it lives as long as the Reader; successive ReadFromStream or ReadData
// calls on it each continue where the previous one stopped.
struct Reader
{
    explicit Reader(const QByteArray &aBytes)
    {
        // The data is set before open, so the buffer starts at position 0 over the whole byte
        // array.
        buffer.setData(aBytes);
        buffer.open(QIODevice::ReadOnly);
    }
    QBuffer buffer;
};

} // namespace

TEST(SemicolonList, SplitsByTheExactRules)
{
    // Only one trailing semicolon is dropped ("a;b;" gives two items). Empty items between
    // separators are kept, a lone ";" gives one empty item and spaces are never trimmed.
    const struct {
        QString text;
        QStringList items;
    } cases[] = {
        {"", {}},
        {"a", {"a"}},
        {"a;b", {"a", "b"}},
        {"a;b;", {"a", "b"}},
        {"a;;b", {"a", "", "b"}},
        {";", {""}},
        {";;", {"", ""}},
        {" a ; b", {" a ", " b"}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(StringToList(c.text), c.items) << c.text.toStdString();
}

TEST(SemicolonList, JoinsWithSemicolons)
{
    EXPECT_EQ(ListToString({}), "");
    EXPECT_EQ(ListToString({"a"}), "a");
    EXPECT_EQ(ListToString({"a", "", "b"}), "a;;b");
    // Splitting "a;b;" and joining it again gives "a;b", so a trailing semicolon does not survive
    // a round trip.
    EXPECT_EQ(ListToString(StringToList("a;b;")), "a;b");
}

TEST(Version, ComparesMajorThenMinorAsNumbers)
{
    // The case 1.35 against 1.4 must come out newer, so minor numbers compare as integers (35 > 4)
    // and not as text after the dot.
    const struct {
        TkoVersion version;
        int major, minor;
        TkoVersionCompareResult result;
    } cases[] = {
        {{2, 0}, 2, 0, vcrSame},  {{2, 0}, 1, 35, vcrNewer}, {{2, 0}, 2, 1, vcrOlder},
        {{1, 35}, 2, 0, vcrOlder}, {{1, 35}, 1, 4, vcrNewer}, {{1, 4}, 1, 35, vcrOlder},
    };
    for (const auto &c : cases)
        EXPECT_EQ(c.version.CompareWith(c.major, c.minor), c.result) << c.version.AsString().toStdString();
    EXPECT_TRUE(TkoVersion(1, 35).IsNewerAs(TkoVersion(1, 4)));
    EXPECT_TRUE(TkoVersion(1, 4).IsOlderAs(TkoVersion(1, 35)));
    EXPECT_TRUE(koSDKVersion.IsSameAs(TkoVersion(2, 0)));
}

TEST(Version, SettersOnlyRaiseAndReadingTakesTheStoredValue)
{
    // Negative parts are expected to be stored as zero, so the version prints "0.0".
    TkoVersion version(-1, -1);
    EXPECT_EQ(version.AsString(), "0.0");
    version.SetMajor(1);
    // Lowering the major from 1 to 0 is ignored, because setters only ever raise a part.
    version.SetMajor(0);
    EXPECT_EQ(version.Major(), 1);

    // The stream holds the major and then the minor, each as a 32-bit integer; writing must give
    // back the same eight bytes.
    Reader reader(TestBytes().i32(1).i32(35));
    version.ReadData(reader.buffer);
    EXPECT_EQ(version.AsString(), "1.35");
    EXPECT_EQ(written([&](QIODevice &s) { version.WriteData(s); }), QByteArray(TestBytes().i32(1).i32(35)));
}

TEST(StreamPrimitives, WriteLittleEndianIntegersBooleansAndCp1250Strings)
{
    // 0x01020304 comes out lowest byte first, and -2 as its two's complement, four bytes each.
    EXPECT_EQ(written([](QIODevice &s) { WriteToStream(s, int32_t(0x01020304)); }), QByteArray("\x04\x03\x02\x01", 4));
    EXPECT_EQ(written([](QIODevice &s) { WriteToStream(s, int32_t(-2)); }), QByteArray("\xFE\xFF\xFF\xFF", 4));
    // A boolean is written as a full 32-bit integer, 1 or 0, not as a single byte.
    EXPECT_EQ(written([](QIODevice &s) { WriteToStream(s, true); }), QByteArray(TestBytes().i32(1)));
    EXPECT_EQ(written([](QIODevice &s) { WriteToStream(s, false); }), QByteArray(TestBytes().i32(0)));
    // "Žluťoučký kůň" in code page 1250: one byte per character, not UTF-8.
    const QByteArray cp1250("\x8E\x6C\x75\x9D\x6F\x75\xE8\x6B\xFD\x20\x6B\xF9\xF2", 13);
    EXPECT_EQ(written([](QIODevice &s) { WriteToStream(s, QStringLiteral("Žluťoučký kůň")); }),
              QByteArray(TestBytes().str(cp1250)));
    // An empty QString is written as a zero count with no text bytes after it.
    EXPECT_EQ(written([](QIODevice &s) { WriteToStream(s, QString()); }), QByteArray(TestBytes().i32(0)));
}

TEST(StreamPrimitives, ReadWhatWasWritten)
{
    // The stream holds -7, a boolean stored as 5, a three-byte string after its count, and a
    // boolean 0; the reads must consume it in that order.
    Reader reader(TestBytes().i32(-7).i32(5).str("\x8E\xE1\x6B").i32(0));
    int32_t number = 0;
    bool flag = false;
    QString text;
    ReadFromStream(reader.buffer, number);
    EXPECT_EQ(number, -7);
    ReadFromStream(reader.buffer, flag);
    EXPECT_TRUE(flag) << "any non-zero value reads as True";
    ReadFromStream(reader.buffer, text);
    EXPECT_EQ(text, QStringLiteral("Žák"));
    ReadFromStream(reader.buffer, flag);
    EXPECT_FALSE(flag);
}

TEST(StreamPrimitives, TruncatedOrOversizedValuesRaiseAtOnce)
{
    const QByteArray cases[] = {
        QByteArray("\x01\x02\x03", 3),        // Int32 cut short
        TestBytes().i32(10).raw("abc"),       // string shorter than its count
        TestBytes().i32(0x7FFFFFFF).raw("a"), // count far beyond the data: must not allocate 2 GB
        TestBytes().i32(-1),                  // negative count
    };
    // Inputs shorter than four bytes are tried only as an integer, and all others only as a
    // string. Each read uses its own fresh Reader, so a failed read cannot shift the other's
    // position.
    for (const QByteArray &bytes : cases) {
        Reader intReader(bytes);
        Reader stringReader(bytes);
        int32_t number = 0;
        QString text;
        if (bytes.size() < 4) {
            EXPECT_THROW(ReadFromStream(intReader.buffer, number), koException);
            continue;
        }
        EXPECT_THROW(ReadFromStream(stringReader.buffer, text), koException) << bytes.toHex().toStdString();
    }
}

TEST(Couples, MapsOldIDsToNewAndRefusesDuplicates)
{
    // FindNewValue returns -1 for an old ID that was never added.
    TCouples couples;
    couples.Add(10, 100);
    couples.Add(11, 110);
    EXPECT_EQ(couples.Count(), 2);
    EXPECT_EQ(couples.FindNewValue(11), 110);
    EXPECT_TRUE(couples.HasNewValue(10));
    EXPECT_EQ(couples.FindNewValue(12), -1);
    EXPECT_FALSE(couples.HasNewValue(12));
    // A second Add for old ID 10 must throw koException with this message and leave both the
    // earlier pair and the count unchanged.
    try {
        couples.Add(10, 999);
        FAIL() << "duplicate accepted";
    } catch (const koException &error) {
        EXPECT_EQ(error.Message(), "aOldValue je uz v seznamu.");
    }
    EXPECT_EQ(couples.FindNewValue(10), 100);
    EXPECT_EQ(couples.Count(), 2);
    couples.Clear();
    EXPECT_EQ(couples.Count(), 0);
}

TEST(Utils, DateToSQLString)
{
    EXPECT_EQ(DateToSQLString(QDate(2024, 3, 7)), "2024-03-07");
}

TEST(Exception, CarriesTheCzechMessageAndGivesUtf8)
{
    // Message returns the text as given, what() is expected to return its UTF-8 bytes, and the
    // object must be reachable as a koException.
    const koDBException error(QStringLiteral("Chyba databáze"));
    EXPECT_EQ(error.Message(), QStringLiteral("Chyba databáze"));
    EXPECT_STREQ(error.what(), "Chyba databáze");
    EXPECT_NE(dynamic_cast<const koException *>(&error), nullptr);
}

TEST(RunAndWait, ReturnsAfterTheProgramEndedWhileTheEventLoopRuns)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString tick = dir.filePath("tick");
    const QString marker = dir.filePath("done");
    // The program runs through sh -c, so the test needs a shell on the PATH and stops if none is
    // found.
    const QString shell = QStandardPaths::findExecutable("sh");
    ASSERT_FALSE(shell.isEmpty());

    // The program ends well only after a timer of this process has ticked, which needs the event loop to run
    // while RunAndWait waits (it gives up after a minute rather than hang the test).
    int ticks = 0;
    QTimer timer;
    // The first timeout creates the tick file and later ones only count. The timer lives in this
    // thread, so the file can appear only if RunAndWait keeps processing events while it waits.
    QObject::connect(&timer, &QTimer::timeout, [&] {
        if (++ticks == 1)
            QFile(tick).open(QIODevice::WriteOnly);
    });
    timer.start(20);
    // The script polls for the tick file every 0.05 s up to 1200 times, about 60 s in all. Only
    // when the file exists does it wait 0.1 s more and create the marker, so a marker present
    // after the return shows that the call waited for the program to end.
    const bool started = RunAndWait(
        shell, QStringLiteral("-c \"i=0; while [ ! -e '%1' ] && [ $i -lt 1200 ]; do sleep 0.05; i=$((i+1)); done; "
                              "[ -e '%1' ] && sleep 0.1 && touch '%2'\"")
                   .arg(tick, marker));
    EXPECT_TRUE(started);
    EXPECT_GE(ticks, 1) << "the event loop did not run while waiting";
    EXPECT_TRUE(QFile::exists(marker)) << "returned before the program ended, or the event loop did not run";
}

TEST(RunAndWait, AMissingProgramIsNotStarted)
{
    // RunAndWait must return false when the program cannot be started.
    EXPECT_FALSE(RunAndWait(QStringLiteral("/nonexistent/program")));
}

TEST(CodePage1250, CzechLettersAndTheEuroHaveTheirBytesAndOtherCharactersBecomeQuestionMarks)
{
    EXPECT_EQ(koToCp1250(QStringLiteral("ŽšČřůĎť€")), QByteArray("\x8E\x9A\xC8\xF8\xF9\xCF\x9D\x80"));
    // A character with no byte in code page 1250 becomes '?', while the letters around it pass
    // through unchanged.
    EXPECT_EQ(koToCp1250(QStringLiteral("a\u4E2Db")), QByteArray("a?b"));
    // Decoding the same bytes must give back the original letters.
    EXPECT_EQ(koFromCp1250(QByteArray("\x8E\x9A\xC8\xF8\xF9\xCF\x9D\x80")), QStringLiteral("ŽšČřůĎť€"));
}

TEST(Random, TheSameSeedGivesTheSameDrawsWithinTheRange)
{
    // draws takes 200 values from the shared generator, so two runs after the same seed must match
    // exactly.
    auto draws = [] {
        std::vector<int32_t> values;
        for (int i = 0; i < 200; ++i)
            values.push_back(koRandom(3, 5));
        return values;
    };
    koRandomSeed(42);
    const std::vector<int32_t> first = draws();
    koRandomSeed(42);
    EXPECT_EQ(draws(), first);
    // koRandom(3, 5) must yield only 3 and 4, so the upper bound is excluded; over 200 draws both
    // values must appear.
    EXPECT_TRUE(std::all_of(first.begin(), first.end(), [](int32_t v) { return v == 3 || v == 4; }));
    EXPECT_NE(std::count(first.begin(), first.end(), 3), 0);
    EXPECT_NE(std::count(first.begin(), first.end(), 4), 0);
    // When the upper bound is not above the lower one, the lower bound is returned: both (7, 7)
    // and (7, 2) give 7.
    EXPECT_EQ(koRandom(7, 7), 7);
    EXPECT_EQ(koRandom(7, 2), 7);
}

TEST(Random, AReplacedSourceIsUsedUntilItIsReplacedAgain)
{
    class TkoCountingSource : public TkoRandomSource
    {
    public:
        // Next ignores the upper bound and returns aFrom plus the number of earlier calls. Draws
        // from 10 therefore give 10 and then 11, which shows that koRandom passes aFrom straight
        // to the installed source.
        int32_t Next(int32_t aFrom, int32_t) override { return aFrom + m_calls++; }
        int32_t m_calls = 0;
    };
    // koReplaceRandomSource returns the source it replaced. Handing that source back afterwards
    // restores the shared generator for later tests.
    std::unique_ptr<TkoRandomSource> previous = koReplaceRandomSource(std::make_unique<TkoCountingSource>());
    EXPECT_EQ(koRandom(10, 100), 10);
    EXPECT_EQ(koRandom(10, 100), 11);
    koReplaceRandomSource(std::move(previous));
    EXPECT_GE(koRandom(0, 1000), 0);
}

// The heap prepared at program start: allocations keep working, and where the system grants huge pages on
// request, the heap's range asks for them.
TEST(Heap, PreparedHeapAsksForHugePages)
{
    koPrepareHeap();
    std::vector<std::unique_ptr<char[]>> blocks;
    // The loop makes 2000 blocks of 4000 bytes and writes the last byte of each. Reading block
    // 1234 back (expecting char(1234 % 256)) checks that the blocks are distinct and intact.
    for (int i = 0; i < 2000; ++i) {
        blocks.push_back(std::make_unique<char[]>(4000));
        blocks.back()[3999] = char(i);
    }
    EXPECT_EQ(blocks[1234][3999], char(1234 % 256));
    // Without huge pages on request, the allocation check still counts and only the smaps check is
    // skipped.
    if (!koHugePagesOnRequest())
        GTEST_SKIP() << "the system grants no huge pages on request";
    QFile maps(QStringLiteral("/proc/self/smaps"));
    ASSERT_TRUE(maps.open(QIODevice::ReadOnly));
    bool inHeap = false, advised = false;
    // A range's header line ("from-to perms ... [heap]") is followed by "Name: value" lines.
    for (const QByteArray &line : maps.readAll().split('\n')) {
        // first is the text before the first space. A header line starts with an address range and
        // a field line with "Name:", so a non-empty first not ending in ':' starts a new range.
        const QByteArray first = line.left(line.indexOf(' '));
        if (!first.isEmpty() && !first.endsWith(':'))
            inHeap = line.endsWith("[heap]");
        else if (inHeap && line.startsWith("VmFlags:"))
            advised = advised || line.contains(" hg");
    }
    EXPECT_TRUE(advised);
}
