/*
 * Checks the translation of a declared table definition into the engine's schema: fromTableDef
 * turns a TkoTableDef with its fields and indexes into a TableSchema, sqlFieldTypeOf maps each
 * declared field type, and TableSchema::validate returns an empty string when the schema is sound
 * or a Czech message otherwise. A new definition already carries the ID field and the FF$PRIMARY
 * index, so each translated schema starts with them before the declared fields and indexes. The
 * tests build definitions in memory with a null owner and compare the translated fields, index
 * flags and validation text.
 */
#include "koTableDefSchema.h"

#include "koException.h"

#include <gtest/gtest.h>

namespace {

// Every declared field type has its own engine kind; the mapping does not rest on the two enumerations
// keeping one order.
TEST(TableDefSchema, EveryDeclaredFieldTypeMapsToItsEngineKind)
{
    const struct
    {
        TkoFieldType declared;
        SqlFieldType engine;
    } cases[] = {
        {koftInteger, SqlFieldType::Integer},   {koftString, SqlFieldType::String},
        {koftAutoInc, SqlFieldType::AutoInc},   {koftBoolean, SqlFieldType::Boolean},
        {koftBinary, SqlFieldType::Binary},     {koftMemo, SqlFieldType::Memo},
        {koftWord, SqlFieldType::Word},         {koftChar, SqlFieldType::Char},
        {koftCurrency, SqlFieldType::Currency}, {koftReal, SqlFieldType::Real},
        {koftDouble, SqlFieldType::Double},     {koftDateTime, SqlFieldType::DateTime},
        {koftGraphics, SqlFieldType::Graphics},
    };
    // One case per declared type from the first up to koftLast, so a type added to the enumeration
    // without a row here fails this count before any mapping is checked.
    ASSERT_EQ(std::size(cases), size_t(koftLast + 1));
    for (const auto &c : cases)
        EXPECT_EQ(sqlFieldTypeOf(c.declared), c.engine) << "declared type " << int(c.declared);
    // The value just past koftLast has no engine kind, and the mapping throws rather than
    // returning a default.
    EXPECT_THROW(sqlFieldTypeOf(TkoFieldType(koftLast + 1)), koException);
}

TEST(TableDefSchema, DeclaredTableTranslatesFieldForField)
{
    TkoTableDef def(nullptr);
    def.SetTableName("sznTemCelek");
    TkoField *name = def.AddField();
    name->SetFieldName("Nazev");
    name->SetFieldType(koftString);
    name->SetFieldSize(80);
    name->SetRequired(true);
    TkoField *amount = def.AddField();
    amount->SetFieldName("Cena");
    amount->SetFieldType(koftCurrency);
    amount->SetDecimalSize(4);
    TkoField *picture = def.AddField();
    picture->SetFieldName("Obrazek");
    picture->SetFieldType(koftGraphics);
    TkoIndex *idx = def.AddIndex();
    idx->SetIndexName("idxNazev");
    idx->SetFields("Nazev;ID");
    idx->SetUnique(true);
    idx->SetAscending(false);
    idx->SetCaseSensitive(true);

    // Three declared fields become four because ID comes first as AutoInc; the single declared
    // index becomes the second, after FF$PRIMARY.
    const TableSchema schema = fromTableDef(def);
    EXPECT_EQ(schema.name, "sznTemCelek");
    ASSERT_EQ(schema.fields.size(), 4);
    EXPECT_EQ(schema.fields[0].name, "ID");
    EXPECT_EQ(schema.fields[0].type, SqlFieldType::AutoInc);
    EXPECT_EQ(schema.fields[1].type, SqlFieldType::String);
    EXPECT_EQ(schema.fields[1].size, 80);
    EXPECT_TRUE(schema.fields[1].required);
    EXPECT_EQ(schema.fields[2].type, SqlFieldType::Currency);
    EXPECT_EQ(schema.fields[2].decimals, 4);
    EXPECT_FALSE(schema.fields[2].required);
    EXPECT_EQ(schema.fields[3].type, SqlFieldType::Graphics);
    ASSERT_EQ(schema.indexes.size(), 2);
    EXPECT_EQ(schema.primaryIndex()->name, "FF$PRIMARY");
    // The declared "Nazev;ID" is split at the semicolon into separate field names, in their
    // declared order.
    EXPECT_EQ(schema.indexes[1].fields, QStringList({"Nazev", "ID"}));
    EXPECT_TRUE(schema.indexes[1].unique);
    EXPECT_FALSE(schema.indexes[1].ascending);
    EXPECT_TRUE(schema.indexes[1].caseSensitive);
    EXPECT_TRUE(schema.validate().isEmpty());
}

// Only the index over the AutoInc field alone is the table's key; the Primary flag on any other index is not
// passed on, which leaves the index as unique as it is declared.
TEST(TableDefSchema, OnlyTheIndexOverTheAutoIncFieldIsThePrimaryKey)
{
    const struct
    {
        const char *fields;
        bool primary, unique;
        bool keyExpected;
    } cases[] = {
        {"Module;Key", true, false, false},
        {"Module;Key", true, true, false},
        {"Module", true, false, false},
        {"ID;Module", true, true, false},
        {"ID", true, true, true},
        {"Module", false, true, false},
    };
    // Each case builds a fresh definition, so no index or flag carries over from the previous row.
    for (const auto &c : cases) {
        TkoTableDef def(nullptr);
        def.SetTableName("vsSznIntegers");
        for (const char *field : {"Module", "Key"}) {
            TkoField *f = def.AddField();
            f->SetFieldName(field);
            f->SetFieldType(koftString);
            f->SetFieldSize(100);
        }
        // The schema still has exactly two indexes afterwards, with FF$PRIMARY first and still
        // primary, which shows the deletion left it in place.
        def.DeleteIndex(0); // "FF$PRIMARY" cannot be deleted
        TkoIndex *idx = def.AddIndex();
        idx->SetIndexName("idxModuleKey");
        idx->SetFields(c.fields);
        idx->SetPrimary(c.primary);
        idx->SetUnique(c.unique);

        const TableSchema schema = fromTableDef(def);
        ASSERT_EQ(schema.indexes.size(), 2) << c.fields;
        EXPECT_TRUE(schema.indexes[0].primary) << "FF$PRIMARY stays the key";
        // Only the row over "ID" alone, the AutoInc field, keeps the primary flag; "ID;Module" and
        // the indexes without ID lose it even when declared primary.
        EXPECT_EQ(schema.indexes[1].primary, c.keyExpected) << c.fields;
        // Unique passes through unchanged whether or not the primary flag was dropped, so a
        // primary, non-unique index over "Module;Key" stays non-unique.
        EXPECT_EQ(schema.indexes[1].unique, c.unique) << c.fields;
        if (!c.keyExpected) {
            EXPECT_TRUE(schema.validate().isEmpty()) << c.fields << ": " << qPrintable(schema.validate());
        }
    }
}

// A declared index over fields the table lacks is refused in Czech, naming the index and the field.
TEST(TableDefSchema, AnIndexOverAFieldTheTableLacksIsRefusedInCzech)
{
    TkoTableDef def(nullptr);
    def.SetTableName("sznZkouska");
    TkoField *name = def.AddField();
    name->SetFieldName("Nazev");
    name->SetFieldType(koftString);
    name->SetFieldSize(40);
    TkoIndex *idx = def.AddIndex();
    idx->SetIndexName("idxBad");
    idx->SetFields("Chybi");
    // The untouched translation already fails validation, because the index names the field
    // "Chybi" that the table does not have.
    const QString fault = fromTableDef(def).validate();
    EXPECT_TRUE(fault.contains(QStringLiteral("index idxBad tabulky sznZkouska"))) << qPrintable(fault);
    EXPECT_TRUE(fault.contains(QStringLiteral("které by tabulka měla"))) << qPrintable(fault);

    TableSchema schema = fromTableDef(def);
    // With the index's fields set to "Chybi" alone, the whole message is fixed, naming the index,
    // the table and the missing field.
    schema.indexes.last().fields = QStringList{QStringLiteral("Chybi")};
    EXPECT_EQ(schema.validate(), QStringLiteral("index idxBad tabulky sznZkouska uvádí pole Chybi, které tabulka nemá"));
}

} // namespace
