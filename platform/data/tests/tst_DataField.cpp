/*
 * Checks how a field of a memory table shows, parses, converts, stores and refuses values, using a
 * table with an AutoInc ID and one field "Hodnota" in insert state. Most tests run a table of
 * cases through a fresh table each, and ErrorOf turns the EDatabaseError a step raises into its
 * message so that the text can be compared.
 */
#include "koMemTable.h"

#include <gtest/gtest.h>

#include <QDateTime>

namespace {

// A memory table with one field of the given type, in insert state.
class OneField
{
public:
    OneField(FieldType type, int size = 0)
    {
        table.AddFieldDef(QStringLiteral("ID"), FieldType::AutoInc);
        table.AddFieldDef(QStringLiteral("Hodnota"), type, size);
        table.CreateDataSet();
        // Append leaves the new record in insert state, so the field can be written at once.
        table.Append();
        field = table.FieldByName(QStringLiteral("Hodnota"));
    }

    MemTable table;
    Field *field = nullptr;
};

// The message of the EDatabaseError run raises, or an empty string when it succeeds; any other
// exception passes through.
QString ErrorOf(const std::function<void()> &run)
{
    try {
        run();
    } catch (const EDatabaseError &e) {
        return e.Message();
    }
    return QString();
}

} // namespace

TEST(DataField, ValuesReadAsTextLikeTheOriginalPlatform)
{
    const struct {
        FieldType type;
        int size;
        QVariant value;
        const char *text;
    } cases[] = {
        {FieldType::Float, 0, 3.5, "3,5"},
        {FieldType::Float, 0, -2.25, "-2,25"},
        {FieldType::Float, 0, 0.1 + 0.2, "0,3"},
        {FieldType::Float, 0, 1e20, "1E20"},
        {FieldType::Float, 0, 1e-5, "1E-5"},
        {FieldType::Boolean, 0, true, "True"},
        {FieldType::Boolean, 0, false, "False"},
        {FieldType::Currency, 0, 12.5, "12,5"},
        {FieldType::Currency, 0, 0.0001, "0,0001"},
        {FieldType::Currency, 0, -3, "-3"},
        {FieldType::Word, 0, QVariant(qlonglong(4294967295LL)), "4294967295"},
        {FieldType::Integer, 0, -7, "-7"},
        {FieldType::DateTime, 0, QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9, 123)), "5.3.2024 14:07:09"},
        {FieldType::DateTime, 0, QDateTime(QDate(2024, 3, 5), QTime(0, 0)), "5.3.2024"},
        {FieldType::Date, 0, QDate(2024, 12, 24), "24.12.2024"},
        {FieldType::String, 5, QStringLiteral("abcdefgh"), "abcde"},
        {FieldType::Char, 1, QStringLiteral("TF"), "T"},
        {FieldType::Memo, 0, QStringLiteral("Žluťoučký kůň"), "Žluťoučký kůň"},
        {FieldType::Integer, 0, QVariant(), ""},
        {FieldType::String, 10, QVariant(), ""},
    };
    // Each case is read before and after Post, so the text of a pending value must match that of
    // the stored one: 0.1 + 0.2 shows as "0,3", a midnight DateTime shows the date alone, and
    // "abcdefgh" in a String of size 5 is cut to "abcde".
    for (const auto &c : cases) {
        OneField f(c.type, c.size);
        f.field->SetValue(c.value);
        EXPECT_EQ(f.field->AsString(), QString::fromUtf8(c.text)) << c.text;
        f.table.Post();
        EXPECT_EQ(f.field->AsString(), QString::fromUtf8(c.text)) << c.text << " after Post";
    }
}

TEST(DataField, TextIsParsedIntoTheFieldType)
{
    const struct {
        FieldType type;
        const char *text;
        QVariant value;
    } cases[] = {
        {FieldType::Float, "3,5", 3.5},
        {FieldType::Float, "3.5", 3.5},
        {FieldType::Integer, " 42 ", 42},
        {FieldType::Integer, "", QVariant()},
        {FieldType::Boolean, "True", true},
        {FieldType::Boolean, "false", false},
        {FieldType::Currency, "0,1", 0.1},
        {FieldType::Currency, "1,23456", 1.2346},
        {FieldType::Word, "4294967295", QVariant(4294967295U)},
        {FieldType::Date, "5.3.2024", QDate(2024, 3, 5)},
        {FieldType::DateTime, "5.3.2024 8:30", QDateTime(QDate(2024, 3, 5), QTime(8, 30))},
        {FieldType::String, "", QString()},
    };
    // Comma and dot are both taken as the decimal sign, spaces around a number are ignored, and
    // empty text gives NULL; Currency "1,23456" is rounded to four decimals, 1,2346, and reads
    // back as a double.
    for (const auto &c : cases) {
        OneField f(c.type, 20);
        f.field->SetAsString(QString::fromUtf8(c.text));
        EXPECT_EQ(f.field->Value(), c.value) << c.text;
        EXPECT_EQ(f.field->IsNull(), c.value.isNull()) << c.text;
    }
}

TEST(DataField, ValuesThatDoNotFitAreRefusedNamingTheField)
{
    const struct {
        FieldType type;
        const char *text;
    } cases[] = {
        {FieldType::Integer, "abc"},
        {FieldType::Integer, "2147483648"},
        {FieldType::Word, "4294967296"},
        {FieldType::Word, "-1"},
        {FieldType::Float, "3,5x"},
        {FieldType::Boolean, "Ano"},
        {FieldType::Currency, "1,2,3"},
        {FieldType::Date, "32.1.2024"},
    };
    // Each text must raise an error naming the field and leave it NULL: "2147483648" is one past
    // the 32-bit maximum, "4294967296" one past the Word maximum, and "-1" is below it.
    for (const auto &c : cases) {
        OneField f(c.type);
        const QString error = ErrorOf([&] { f.field->SetAsString(QString::fromUtf8(c.text)); });
        EXPECT_TRUE(error.contains(QStringLiteral("'Hodnota'"))) << c.text << ": " << error.toStdString();
        EXPECT_TRUE(f.field->IsNull()) << c.text;
    }
}

TEST(DataField, NumbersConvertBetweenTypes)
{
    OneField real(FieldType::Float);
    real.field->SetAsFloat(3.6);
    // 3.6 is rounded to 4, not cut to 3, and a nonzero number reads as true.
    EXPECT_EQ(real.field->AsInteger(), 4);
    EXPECT_TRUE(real.field->AsBoolean());

    OneField text(FieldType::String, 10);
    text.field->SetAsString(QStringLiteral("2,5"));
    EXPECT_DOUBLE_EQ(text.field->AsFloat(), 2.5);
    // Text that is not a number is refused when it is read as an integer, not when it is written.
    EXPECT_FALSE(ErrorOf([&] { text.field->SetAsString(QStringLiteral("x")); (void)text.field->AsInteger(); }).isEmpty());

    OneField integer(FieldType::Integer);
    EXPECT_EQ(integer.field->AsInteger(), 0) << "NULL reads as 0";
    EXPECT_FALSE(integer.field->AsBoolean());
    EXPECT_EQ(integer.field->AsString(), QString());
    integer.field->SetAsBoolean(true);
    EXPECT_EQ(integer.field->AsInteger(), 1);

    OneField word(FieldType::Word);
    word.field->SetAsLargeInt(4294967295LL);
    EXPECT_EQ(word.field->AsLargeInt(), 4294967295LL);
    // 4294967295 fits a Word but not a 32-bit integer, so AsInteger raises.
    EXPECT_FALSE(ErrorOf([&] { (void)word.field->AsInteger(); }).isEmpty()) << "too big for a 32-bit integer";
}

TEST(DataField, CurrencyKeepsFourDecimalsExactly)
{
    OneField f(FieldType::Currency);
    // Sixteen significant digits survive because Currency is held as a 64-bit integer scaled by
    // 10000, not as a double.
    f.field->SetAsString(QStringLiteral("123456789012,3456"));
    f.table.Post();
    EXPECT_EQ(f.field->AsString(), QStringLiteral("123456789012,3456"));
    f.table.Edit();
    f.field->SetAsFloat(0.1 + 0.2);
    EXPECT_EQ(f.field->AsString(), QStringLiteral("0,3"));
    // Row 0, field 1 is Hodnota: 0.30000000000000004 times 10000 is rounded to 3000.
    EXPECT_EQ(f.table.RawValueAt(0, 1), QVariant(qlonglong(3000))) << "stored scaled by 10000";
}

TEST(DataField, DateTimeKeepsMilliseconds)
{
    OneField f(FieldType::DateTime);
    const QDateTime when(QDate(2025, 1, 31), QTime(23, 59, 58, 987));
    f.field->SetAsDateTime(when);
    f.table.Post();
    EXPECT_EQ(f.field->AsDateTime(), when);
}

TEST(DataField, BlobsAreBytes)
{
    OneField f(FieldType::Graphic);
    // The length is given so that the embedded zero bytes are kept as part of the value.
    const QByteArray png("\x89PNG\r\n\x1a\n\0\0", 10);
    f.field->SetAsBytes(png);
    f.table.Post();
    EXPECT_EQ(f.field->AsBytes(), png);
    EXPECT_TRUE(f.field->IsBlob());
}

TEST(DataField, FieldsAreFoundByNameWithoutRegardToCase)
{
    OneField f(FieldType::Integer);
    EXPECT_EQ(f.table.FieldByName(QStringLiteral("HODNOTA")), f.field);
    // FindField gives null for an unknown name, while FieldByName raises for it.
    EXPECT_EQ(f.table.FindField(QStringLiteral("hodnota")), f.field);
    EXPECT_EQ(f.table.FindField(QStringLiteral("Chybi")), nullptr);
    EXPECT_EQ(ErrorOf([&] { f.table.FieldByName(QStringLiteral("Chybi")); }),
              QStringLiteral("Pole 'Chybi' nebylo nalezeno."));
}

TEST(DataField, WritingNeedsEditOrInsertState)
{
    OneField f(FieldType::Integer);
    f.table.Post();
    // After Post the table is back in browse state, so writing is refused; a read-only field is
    // refused even in edit state.
    EXPECT_FALSE(ErrorOf([&] { f.field->SetAsInteger(1); }).isEmpty());
    f.field->SetReadOnly(true);
    f.table.Edit();
    EXPECT_TRUE(ErrorOf([&] { f.field->SetAsInteger(1); }).contains(QStringLiteral("nelze měnit")));
}

TEST(DataField, RequiredFieldsAreCheckedAtPost)
{
    MemTable table;
    table.AddFieldDef(QStringLiteral("ID"), FieldType::AutoInc);
    table.AddFieldDef(QStringLiteral("Prijmeni"), FieldType::String, 30, true);
    table.CreateDataSet();
    table.Append();
    // The empty required field stops Post with a message naming it; ID needs no value from the
    // user because Post assigns it.
    EXPECT_EQ(ErrorOf([&] { table.Post(); }), QStringLiteral("Pole 'Prijmeni' musí mít hodnotu."));
    EXPECT_EQ(table.State(), DataSetState::Insert) << "the record stays for correction";
    table.FieldByName(QStringLiteral("Prijmeni"))->SetAsString(QStringLiteral("Nováková"));
    table.Post();
    EXPECT_EQ(table.RecordCount(), 1);
    EXPECT_EQ(table.FieldByName(QStringLiteral("ID"))->AsInteger(), 1) << "AutoInc is not required of the user";
}
