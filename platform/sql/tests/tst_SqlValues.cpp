#include "SqlTestFixture.h"

#include "SqlQuery.h"
#include "SqlStructure.h"
#include "SqlTable.h"

#include "koDataField.h"

#include <QDateTime>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

#include <cmath>
#include <ctime>
#include <limits>
#include <memory>

namespace {

// The clock of the school's region for the test's duration, so that the date-times around its changes of
// offset mean what they mean in use.
class PragueClock
{
public:
    PragueClock() : m_former(qgetenv("TZ")), m_had(qEnvironmentVariableIsSet("TZ"))
    {
        qputenv("TZ", "Europe/Prague");
        tzset();
    }
    ~PragueClock()
    {
        if (m_had)
            qputenv("TZ", m_former);
        else
            qunsetenv("TZ");
        tzset();
    }

private:
    QByteArray m_former;
    bool m_had;
};

TableSchema valuesTable()
{
    return declaredTable(QStringLiteral("sznHodnotyVse"),
                         {field("Cislo", SqlFieldType::Integer), field("Text", SqlFieldType::String, 200),
                          field("Ano", SqlFieldType::Boolean), field("Data", SqlFieldType::Binary),
                          field("Memo", SqlFieldType::Memo), field("Slovo", SqlFieldType::Word),
                          field("Znak", SqlFieldType::Char, 2), field("Castka", SqlFieldType::Currency),
                          field("Realne", SqlFieldType::Real), field("Dvojite", SqlFieldType::Double),
                          field("Kdy", SqlFieldType::DateTime), field("Obrazek", SqlFieldType::Graphics)});
}

// One row of values; an invalid QVariant is NULL.
struct ValueCase
{
    const char *name;
    QVariant cislo, text, ano, data, memo, slovo, znak, castka, realne, dvojite, kdy, obrazek;
};

QByteArray everyByte(int size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i)
        bytes[i] = char(i * 7 % 256);
    return bytes;
}

QDateTime at(int y, int mo, int d, int h, int mi, int s, int ms)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s, ms));
}

const QList<ValueCase> &valueCases()
{
    static const QList<ValueCase> cases = {
        {"nulls", {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}},
        {"empty text and bytes", 0, QString(""), false, QByteArray(""), QByteArray(""), 0, QString(""), 0.0, 0.0, 0.0,
         at(2000, 1, 1, 0, 0, 0, 0), QByteArray("")},
        {"lowest", std::numeric_limits<qint32>::min(), QString("Příliš žluťoučký kůň úpěl ďábelské ódy"), true,
         QByteArray("\0\0\x01\0", 4), QByteArray("\0", 1), 0, QString("ř"), -12345.6789, -1.5e-300, -1.7976931348623157e308,
         at(1899, 12, 30, 0, 0, 0, 0), QByteArray("\xff\0\xfe", 3)},
        {"highest", std::numeric_limits<qint32>::max(), QString("ÚŮŽŠČŘĎŤŇÉĚÍÓÁ 😀 🇨🇿 'a' \"b\" \\c"), true,
         everyByte(1 << 20), everyByte(1000), 4294967295LL, QString("😀"), 999999999.9999, 3.4e38, 0.1 + 0.2,
         at(9999, 12, 31, 23, 59, 59, 999), everyByte(256)},
        {"before 1970", -1, QString("\t  mezery na konci  "), false, QByteArray("\\x00"), QByteArray("\\\\"), 1,
         QString(" "), -0.0001, 1e-45, 123456789.123456789, at(1969, 12, 31, 23, 59, 59, 999), QByteArray("'")},
        {"before 2000", 1, QString("a"), true, QByteArray(1, '\0'), QByteArray("x"), 2147483648LL, QString("a"), 0.0001,
         -0.5, -2.2250738585072014e-308, at(1999, 12, 31, 23, 59, 59, 1), QByteArray(1, '\x80')},
        {"before the spring change", 42, QString("jaro"), false, QByteArray("a"), {}, 7, QString("b"), -922337203.6854,
         1.0, 1.0 / 3.0, at(2024, 3, 31, 1, 59, 59, 999), {}},
        {"after the spring change", 43, QString("jaro"), false, {}, QByteArray("b"), 8, QString("c"), 12.34, 2.0, 2.0 / 3.0,
         at(2024, 3, 31, 3, 0, 0, 0), QByteArray("c")},
        {"inside the autumn change", 44, QString("podzim"), true, QByteArray("d"), QByteArray("e"), 9, QString("d"),
         -0.5, 3.0, 1e100, at(2024, 10, 27, 2, 30, 0, 500), QByteArray("f")},
        {"after the autumn change", 45, QString("podzim"), true, QByteArray("g"), QByteArray("h"), 10, QString("e"), 5.0,
         4.0, -1e-100, at(2024, 10, 27, 3, 0, 0, 1), QByteArray("i")},
    };
    return cases;
}

QVariantList rowValues(const ValueCase &c)
{
    return {c.cislo, c.text, c.ano, c.data, c.memo, c.slovo, c.znak, c.castka, c.realne, c.dvojite, c.kdy, c.obrazek};
}

const char *const columnNames[] = {"Cislo", "Text", "Ano", "Data", "Memo", "Slovo", "Znak", "Castka", "Realne",
                                   "Dvojite", "Kdy", "Obrazek"};

// The field shows the value: NULL as NULL, everything else by its kind, date-times by their wall-clock time
// (inside the autumn change the same wall-clock time is two instants; either is that time).
void expectValue(Field *f, const QVariant &expected)
{
    SCOPED_TRACE(f->FieldName().toStdString());
    if (!expected.isValid()) {
        EXPECT_TRUE(f->IsNull());
        return;
    }
    ASSERT_FALSE(f->IsNull());
    switch (expected.typeId()) {
    case QMetaType::Int: EXPECT_EQ(f->AsInteger(), expected.toInt()); break;
    case QMetaType::LongLong: EXPECT_EQ(f->AsLargeInt(), expected.toLongLong()); break;
    case QMetaType::Bool: EXPECT_EQ(f->AsBoolean(), expected.toBool()); break;
    case QMetaType::Double: EXPECT_EQ(f->AsFloat(), expected.toDouble()); break;
    case QMetaType::QString: EXPECT_EQ(f->AsString(), expected.toString()); break;
    case QMetaType::QByteArray: {
        const QByteArray bytes = f->AsBytes();
        EXPECT_EQ(bytes.size(), expected.toByteArray().size());
        EXPECT_TRUE(bytes == expected.toByteArray());
        break;
    }
    case QMetaType::QDateTime: {
        const QDateTime value = f->AsDateTime();
        EXPECT_EQ(value.timeSpec(), Qt::LocalTime);
        EXPECT_EQ(value.date(), expected.toDateTime().date());
        EXPECT_EQ(value.time(), expected.toDateTime().time());
        break;
    }
    default: FAIL() << "no comparison for " << expected.typeName();
    }
}

class SqlValuesTest : public SqlEngineTest
{
protected:
    void SetUp() override
    {
        SqlEngineTest::SetUp();
        if (!conn)
            return;
        SqlStructure::createOrUpdate(*conn, valuesTable());
        SqlTable writer(conn.get(), valuesTable());
        writer.Open();
        for (const ValueCase &c : valueCases()) {
            writer.Append();
            const QVariantList values = rowValues(c);
            for (int i = 0; i < values.size(); ++i)
                if (values[i].isValid())
                    writer.FieldByName(columnNames[i])->SetAsVariant(values[i]);
            writer.Post();
        }
    }

    void expectRows(DataSet &set, bool amountsAsFloat)
    {
        ASSERT_EQ(set.RecordCount(), valueCases().size());
        set.First();
        for (const ValueCase &c : valueCases()) {
            SCOPED_TRACE(c.name);
            const QVariantList values = rowValues(c);
            for (int i = 0; i < values.size(); ++i) {
                QVariant expected = values[i];
                // An amount keeps four decimals exactly; a query reads it as a real of that decimal.
                if (i == 7 && expected.isValid() && amountsAsFloat)
                    expected = QString::number(expected.toDouble(), 'f', 4).toDouble();
                expectValue(set.FieldByName(columnNames[i]), expected);
            }
            set.Next();
        }
    }

    PragueClock m_clock;
};

// Values of every kind, with their edge cases, read back the same on both engines: through a table (loaded
// columns and the lazily read bytes), opened outside and inside a transaction and opened again (the engine's
// client then reads with statements it already knows), and through a query with a parameter, run twice.
TEST_P(SqlValuesTest, EveryKindReadsBackAsWritten)
{
    for (bool inTransaction : {false, true}) {
        for (int round = 0; round < 2; ++round) {
            SCOPED_TRACE(testing::Message() << (inTransaction ? "inside a transaction" : "outside") << ", round " << round);
            if (inTransaction)
                conn->transactionStart();
            {
                SCOPED_TRACE("table");
                SqlTable table(conn.get(), valuesTable());
                table.Open();
                expectRows(table, false);
            }
            {
                SCOPED_TRACE("query");
                SqlQuery query(conn.get(), "SELECT ID, Cislo, Text, Ano, Data, Memo, Slovo, Znak, Castka, Realne, Dvojite, "
                                           "Kdy, Obrazek FROM sznHodnotyVse WHERE ID >= ? ORDER BY ID");
                query.SetParams({1});
                query.Open();
                EXPECT_EQ(query.FieldByName("Slovo")->DataType(), FieldType::LargeInt);
                expectRows(query, true);
            }
            if (inTransaction)
                conn->transactionCommit();
        }
    }
}

// Integers beyond 32 bits and amounts computed by the engine come through a query as they are.
TEST_P(SqlValuesTest, QueryExpressionsKeepLargeIntegersAndAmounts)
{
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(testing::Message() << "round " << round);
        SqlQuery query(conn.get(), "SELECT Slovo * 2147483648 AS Velke, -Slovo * 2147483648 AS Zaporne, Castka "
                                   "FROM sznHodnotyVse WHERE Slovo >= ? ORDER BY Slovo");
        query.SetParams({4294967295LL});
        query.Open();
        ASSERT_EQ(query.RecordCount(), 1);
        EXPECT_EQ(query.FieldByName("Velke")->AsLargeInt(), 4294967295LL * 2147483648LL);
        EXPECT_EQ(query.FieldByName("Zaporne")->AsLargeInt(), -4294967295LL * 2147483648LL);
        EXPECT_EQ(query.FieldByName("Castka")->AsFloat(), 999999999.9999);
    }
}

// Two values read alike: the same type, equal (NaN too), date-times in the same zone.
bool sameValue(const QVariant &a, const QVariant &b)
{
    if (a.isValid() != b.isValid() || a.typeId() != b.typeId())
        return false;
    if (a.typeId() == QMetaType::Double && std::isnan(a.toDouble()))
        return std::isnan(b.toDouble());
    if (a.typeId() == QMetaType::QDateTime && a.toDateTime().timeSpec() != b.toDateTime().timeSpec())
        return false;
    return a == b;
}

// The rarer forms of PostgreSQL's types (dates before Christ and after year 9999, infinities, fractions finer
// than milliseconds, a wall-clock time the local clock skips, numerics of many digits, special reals) read
// from the binary rows of a prepared query exactly as from its text rows, which the first run gets; also
// where the session writes reals with fewer digits.
TEST_P(SqlValuesTest, PostgresBinaryRowsReadAsTheirText)
{
    if (GetParam() != Engine::Postgres)
        GTEST_SKIP() << "PostgreSQL's own types and forms";
    const char *const expressions[] = {
        "DATE '2024-02-29'", "DATE '0044-03-15 BC'", "DATE 'infinity'", "DATE '-infinity'", "DATE '12345-01-01'",
        "TIME '00:00:00'", "TIME '23:59:59.999999'", "TIME '24:00:00'", "TIME '12:34:56.5'",
        "TIMESTAMP '2024-03-31 02:30:00'", "TIMESTAMP '2024-10-27 02:30:00.25'", "TIMESTAMP '1900-01-01 00:00:00.000001'",
        "TIMESTAMP '0001-01-01 00:00:00'", "TIMESTAMP '0100-02-03 04:05:06 BC'", "TIMESTAMP '12345-06-07 08:09:10'",
        "TIMESTAMP 'infinity'", "TIMESTAMP '-infinity'", "TIMESTAMP '1969-12-31 23:59:59.9995'",
        "0::numeric", "CAST(-0.0001 AS numeric(19,4))", "123456789012345678901234567890.123456789::numeric",
        "'NaN'::numeric", "'Infinity'::numeric", "'-Infinity'::numeric", "0.00000000000000000001::numeric",
        "10::numeric ^ 130", "12.3400::numeric", "-9999.5::numeric",
        "0.1::float8 + 0.2::float8", "'NaN'::float8", "'-Infinity'::float8", "1e-310::float8", "-0::float8",
        "1::float8 / 3", "(-32768)::int2", "2147483647", "(-9223372036854775807 - 1)::int8", "4294967295::oid",
        "true", "false", "'\\x00ff5c'::bytea", "'Žluťoučký 😀'", "'abc'::char(5)", "'jméno'::name",
        "''::varchar(3)", "NULL::int4", "NULL::timestamp", "NULL::bytea",
    };
    QString sql = "SELECT ";
    for (int i = 0; i < int(std::size(expressions)); ++i)
        sql += QString("%1%2 AS c%3").arg(i ? ", " : "", QString::fromUtf8(expressions[i])).arg(i);
    sql += " WHERE 1 = ?";
    for (bool fewerDigits : {false, true}) {
        SCOPED_TRACE(fewerDigits ? "extra_float_digits 0" : "default digits");
        std::unique_ptr<SqlConnection> other = connectAgain();
        if (fewerDigits)
            other->execDirect("SET extra_float_digits = 0");
        QList<SqlResultColumn> textColumns, binaryColumns;
        RowBuffer textRows, binaryRows;
        other->query(sql, {1}, textColumns, textRows);
        other->query(sql, {1}, binaryColumns, binaryRows);
        ASSERT_EQ(textRows.Count(), 1u);
        ASSERT_EQ(binaryRows.Count(), 1u);
        ASSERT_EQ(textColumns.size(), binaryColumns.size());
        for (int i = 0; i < int(std::size(expressions)); ++i) {
            EXPECT_EQ(textColumns[i].type, binaryColumns[i].type) << expressions[i];
            EXPECT_TRUE(sameValue(textRows.Row(0)[i], binaryRows.Row(0)[i]))
                << expressions[i] << ": text " << textRows.Row(0)[i].toString().toStdString() << ", binary "
                << binaryRows.Row(0)[i].toString().toStdString();
        }
        // The values themselves where their text says them exactly.
        EXPECT_EQ(binaryRows.Row(0)[20].toDouble(), 123456789012345678901234567890.123456789);
        EXPECT_EQ(binaryRows.Row(0)[28].toDouble(), fewerDigits ? 0.3 : 0.1 + 0.2);
        EXPECT_EQ(binaryRows.Row(0)[40].toByteArray(), QByteArray("\0\xff\\", 3));
    }
}

SQL_ENGINE_TESTS(SqlValuesTest);

// Two values alike to the last detail a reader can see: type, validity, a null text or bytes against an
// empty one, and the value.
::testing::AssertionResult alike(const QVariant &expected, const QVariant &got)
{
    const auto shown = [](const QVariant &v) {
        return QStringLiteral("%1 %2%3").arg(QString::fromLatin1(v.metaType().name() ? v.metaType().name() : "invalid"),
                                             SqlDialect::isNullValue(v) ? QStringLiteral("null ") : QString(),
                                             v.toString());
    };
    const bool same = expected.isValid() == got.isValid() && expected.typeId() == got.typeId()
                      && SqlDialect::isNullValue(expected) == SqlDialect::isNullValue(got) && expected == got;
    if (same)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "expected " << shown(expected).toStdString() << ", got " << shown(got).toStdString();
}

class SqlBindingTest : public SqlEngineTest
{
protected:
    static TableSchema bindingTable(const QString &name)
    {
        return declaredTable(name, {field("Cislo", SqlFieldType::Integer), field("Velke", SqlFieldType::Word),
                                    field("Realne", SqlFieldType::Double), field("Text", SqlFieldType::String, 200),
                                    field("Data", SqlFieldType::Binary), field("Ano", SqlFieldType::Boolean),
                                    field("Kdy", SqlFieldType::DateTime)});
    }
};

// Each kind of value bound through the layer is stored as Qt's driver stores it bound the same way (after the
// dialect's bindValue): the same values read back from both tables, of the same kinds on SQLite. Many values go
// in one statement, so that texts of ASCII only and others alternate among the parameters.
TEST_P(SqlBindingTest, EachKindBindsAsTheDriverBindsIt)
{
    SqlStructure::createOrUpdate(*conn, bindingTable(QStringLiteral("sznVazbyVrstva")));
    SqlStructure::createOrUpdate(*conn, bindingTable(QStringLiteral("sznVazbyOvladac")));
    const QStringList columns{"Cislo", "Velke", "Realne", "Text", "Data", "Ano", "Kdy"};
    const bool sqlite = GetParam() == Engine::Sqlite;
    const struct
    {
        const char *column;
        QVariant value;
    } cases[] = {
        {"Cislo", 0}, {"Cislo", -1}, {"Cislo", std::numeric_limits<int>::max()}, {"Cislo", std::numeric_limits<int>::min()},
        {"Cislo", QVariant::fromValue(short(-5))}, {"Cislo", QVariant::fromValue(ushort(9))}, {"Cislo", 7u},
        {"Cislo", QVariant(QMetaType::fromType<int>())},
        {"Velke", qlonglong(3000000000LL)}, {"Velke", qlonglong(0)}, {"Velke", 4294967295u},
        {"Realne", 0.1}, {"Realne", -1e300}, {"Realne", 0.5f}, {"Realne", QVariant(QMetaType::fromType<double>())},
        {"Text", QString()}, {"Text", QString("")}, {"Text", QString("a")}, {"Text", QStringLiteral("Žluťoučký kůň")},
        {"Text", QString("x").repeated(150)}, {"Text", QStringLiteral("漢字 😀")}, {"Text", QString("b)")},
        {"Text", QStringLiteral("ú").repeated(100)}, {"Text", QString("konec")},
        {"Data", QByteArray()}, {"Data", QByteArray("")}, {"Data", QByteArray("\x00\x01\xff", 3)},
        {"Ano", true}, {"Ano", false},
        {"Kdy", QDateTime(QDate(2024, 3, 31), QTime(1, 59, 59, 999))}, {"Kdy", QDate(2024, 2, 29)}, {"Kdy", QDateTime()},
        {"Kdy", QVariant()},
    };
    QString marks;
    QVariantList params;
    for (int i = 0; i < int(std::size(cases)); ++i) {
        marks += QStringLiteral("%1(%2, ?)").arg(i ? ", " : "").arg(i + 1);
        params << cases[i].value;
    }
    // The layer: one statement per column, all its values at once.
    for (const QString &column : columns) {
        QString rows;
        QVariantList values;
        for (int i = 0; i < int(std::size(cases)); ++i) {
            if (column != QLatin1String(cases[i].column))
                continue;
            rows += QStringLiteral("%1(%2, ?)").arg(rows.isEmpty() ? "" : ", ").arg(i + 1);
            values << cases[i].value;
        }
        conn->exec(QStringLiteral("INSERT INTO sznVazbyVrstva (ID, %1) VALUES %2").arg(column, rows), values);
    }
    // Qt's driver, value by value.
    for (int i = 0; i < int(std::size(cases)); ++i) {
        QSqlQuery query(conn->database());
        ASSERT_TRUE(query.prepare(QStringLiteral("INSERT INTO sznVazbyOvladac (ID, %1) VALUES (?, ?)").arg(cases[i].column)));
        query.addBindValue(i + 1);
        query.addBindValue(conn->dialect().bindValue(cases[i].value));
        ASSERT_TRUE(query.exec()) << query.lastError().text().toStdString();
    }
    const QString kinds = sqlite ? QStringLiteral(", typeof(Cislo), typeof(Velke), typeof(Realne), typeof(Text), "
                                                  "typeof(Data), typeof(Ano), typeof(Kdy)")
                                 : QString();
    const auto read = [&](const QString &table) {
        QSqlQuery query = conn->select(QStringLiteral("SELECT %1%2 FROM %3 ORDER BY ID").arg(columns.join(", "), kinds, table));
        std::vector<QVariantList> rows;
        while (query.next()) {
            QVariantList row;
            for (int j = 0; j < query.record().count(); ++j)
                row << query.value(j);
            rows.push_back(row);
        }
        return rows;
    };
    const std::vector<QVariantList> layer = read(QStringLiteral("sznVazbyVrstva"));
    const std::vector<QVariantList> driver = read(QStringLiteral("sznVazbyOvladac"));
    ASSERT_EQ(layer.size(), std::size(cases));
    ASSERT_EQ(driver.size(), std::size(cases));
    for (size_t row = 0; row < driver.size(); ++row)
        for (int j = 0; j < driver[row].size(); ++j)
            EXPECT_TRUE(alike(driver[row][j], layer[row][j])) << "case " << row << ", column " << j;
}

// A text is stored as its UTF-8 by Qt (a lone surrogate as '?'), whatever its letters, among many texts of
// one statement, also when the texts of the statement are long.
TEST_P(SqlBindingTest, TextsAreStoredAsTheirUtf8)
{
    SqlStructure::createOrUpdate(*conn, declaredTable(QStringLiteral("sznTexty"), {field("Text", SqlFieldType::String, 10000)}));
    QStringList texts{QString(""), QString("a"), QStringLiteral("á"), QString(QChar(0xD800)) + QString("x"),
                      QString("y") + QChar(0xDC00), QString("z") + QChar(0xD83D), QStringLiteral("😀") + QString("!"),
                      QString("\x7f\x01"), QString("w").repeated(5000), QStringLiteral("ř").repeated(3000)};
    for (int i = 0; i < 40; ++i)
        texts << QString("text %1").arg(i) << QStringLiteral("znak %1 č").arg(i);
    QString rows;
    QVariantList params;
    for (int i = 0; i < texts.size(); ++i) {
        rows += QStringLiteral("%1(%2, ?)").arg(i ? ", " : "").arg(i + 1);
        params << texts[i];
    }
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(testing::Message() << "round " << round);
        conn->exec(QStringLiteral("DELETE FROM sznTexty"));
        conn->exec(QStringLiteral("INSERT INTO sznTexty (ID, Text) VALUES %1").arg(rows), params);
        QSqlQuery query = conn->select(QStringLiteral("SELECT Text FROM sznTexty ORDER BY ID"));
        for (const QString &text : texts) {
            ASSERT_TRUE(query.next());
            EXPECT_EQ(query.value(0).toString(), QString::fromUtf8(text.toUtf8())) << text.left(20).toStdString();
        }
    }
}

// The rows the engine's client reads for a view are the driver's to the last detail: every kind of value,
// NULL against empty texts and bytes, texts that are not valid UTF-8 or start with a byte order mark, short
// texts repeated from row to row (read once and shared) and short texts each different.
TEST_P(SqlBindingTest, DriverRowsAreTheDriversOwn)
{
    const bool sqlite = GetParam() == Engine::Sqlite;
    conn->execDirect(QStringLiteral("CREATE TABLE hodnoty (ID INTEGER PRIMARY KEY, Cislo BIGINT, Realne DOUBLE PRECISION, "
                                    "Text VARCHAR(200), Data %1)").arg(sqlite ? "BLOB" : "BYTEA"));
    const QStringList marks{QString("a"), QString("b"), QStringLiteral("č"), QString("")};
    QVariantList params;
    QString rows;
    for (int i = 0; i < 400; ++i) {
        QVariant text = i < 200 ? QVariant(marks[i % marks.size()])
                        : i < 300 ? QVariant(QString("t%1").arg(i))
                                  : QVariant(QString("%1 a dlouhý text").arg(i));
        if (i % 37 == 5)
            text = QString();
        QVariant data = i % 3 == 0 ? QVariant(QByteArray()) : i % 3 == 1 ? QVariant(QByteArray("")) : QVariant(QByteArray("\x00z", 2));
        rows += QStringLiteral("%1(?, ?, ?, ?, ?)").arg(i ? ", " : "");
        params << i + 1 << (i % 5 == 0 ? QVariant() : QVariant(qlonglong(i) * 3000000000LL - 7)) << (i % 7 == 0 ? QVariant() : QVariant(i / 8.0))
               << text << data;
    }
    conn->exec(QStringLiteral("INSERT INTO hodnoty (ID, Cislo, Realne, Text, Data) VALUES %1").arg(rows), params);
    if (sqlite)
        conn->execDirect("INSERT INTO hodnoty (ID, Text) VALUES (1001, CAST(X'41C3' AS TEXT)), (1002, CAST(X'EFBBBF41' AS TEXT)), "
                         "(1003, CAST(X'C0AF41' AS TEXT)), (1004, CAST(X'41C3' AS TEXT)), (1005, CAST(X'EFBBBF41' AS TEXT)), "
                         "(1006, '123456789012345'), (1007, '1234567890123456'), (1008, '123456789012345'), "
                         "(1009, CAST(X'61C3A162' AS TEXT)), (1010, CAST(X'61C3A162' AS TEXT)), (1011, '12345678901234'), "
                         "(1012, 'a'), (1013, 'ab')");
    const QString sql = QStringLiteral("SELECT ID, Cislo, Realne, Text, Data, Text || ')' AS Oznaceni, NULL AS Nic, "
                                       "Cislo * 2 + 0.5 AS \"Vypocet s mezerou\" FROM hodnoty WHERE ID > ? ORDER BY ID");
    QStringList names;
    std::vector<QVariantList> got;
    const SqlPipelineResult result = conn->readDriverRows(sql, {0}, names, [&](QVariantList &&row) { got.push_back(std::move(row)); });
    if (result.outcome == SqlPipelineResult::NotRun)
        GTEST_SKIP() << "the engine's client reads no rows of the driver's form";
    ASSERT_EQ(result.outcome, SqlPipelineResult::Done) << result.error.toStdString();
    QSqlQuery query = conn->select(sql, {0});
    const QSqlRecord record = query.record();
    QStringList driverNames;
    for (int i = 0; i < record.count(); ++i)
        driverNames << record.fieldName(i);
    EXPECT_EQ(names, driverNames);
    size_t row = 0;
    for (; query.next(); ++row) {
        ASSERT_LT(row, got.size());
        ASSERT_EQ(got[row].size(), record.count());
        for (int j = 0; j < record.count(); ++j)
            EXPECT_TRUE(alike(query.value(j), got[row][j])) << "row " << row << ", column " << j;
    }
    EXPECT_EQ(row, got.size());
    EXPECT_EQ(row, sqlite ? 413u : 400u);
}

// A query read again (a report's views on every print) gives all its rows for its values each time: read
// anew from within the rows of its own reading, with the connection's statements forgotten part-way, and
// after a reading that a row ended by throwing, which leaves no statement running on the table.
TEST_P(SqlBindingTest, DriverRowsOfAQueryReadAgainAreAllItsRows)
{
    conn->execDirect(QStringLiteral("CREATE TABLE radky (ID INTEGER PRIMARY KEY, Text VARCHAR(20))"));
    QString rows;
    QVariantList params;
    for (int i = 1; i <= 50; ++i) {
        rows += QStringLiteral("%1(?, ?)").arg(i > 1 ? ", " : "");
        params << i << QStringLiteral("r%1").arg(i);
    }
    conn->exec(QStringLiteral("INSERT INTO radky (ID, Text) VALUES %1").arg(rows), params);
    const QString sql = QStringLiteral("SELECT ID, Text FROM radky WHERE ID > ? AND Text <> ? ORDER BY ID");
    const auto ids = [](qint64 from, qint64 to) {
        QList<qint64> list;
        for (qint64 id = from; id <= to; ++id)
            list << id;
        return list;
    };
    // what happens at a row (by the reading's own count from 1): another reading, a forgetting, a throw
    enum class AtRow { Nothing, ReadAgain, Forget, Throw };
    struct Case
    {
        qint64 after;
        AtRow at;
        QList<qint64> expected;
    };
    const Case cases[] = {
        {0, AtRow::Nothing, ids(1, 50)},  {30, AtRow::Nothing, ids(31, 50)}, {0, AtRow::ReadAgain, ids(1, 50)},
        {10, AtRow::Forget, ids(11, 50)}, {0, AtRow::Throw, ids(1, 3)},      {45, AtRow::Nothing, ids(46, 50)},
    };
    for (const Case &c : cases) {
        QStringList names;
        QList<qint64> got;
        QList<qint64> inner;
        bool thrown = false;
        SqlPipelineResult result;
        try {
            result = conn->readDriverRows(sql, {c.after, QStringLiteral("r7")}, names, [&](QVariantList &&row) {
                got << row.value(0).toLongLong();
                if (got.size() != 3)
                    return;
                if (c.at == AtRow::ReadAgain) {
                    QStringList innerNames;
                    const SqlPipelineResult again = conn->readDriverRows(sql, {qint64(44), QStringLiteral("r46")}, innerNames,
                                                                         [&](QVariantList &&innerRow) { inner << innerRow.value(0).toLongLong(); });
                    EXPECT_EQ(again.outcome, SqlPipelineResult::Done) << again.error.toStdString();
                } else if (c.at == AtRow::Forget) {
                    conn->clearStatementCache();
                } else if (c.at == AtRow::Throw) {
                    throw std::runtime_error("row");
                }
            });
        } catch (const std::runtime_error &) {
            thrown = true;
        }
        if (result.outcome == SqlPipelineResult::NotRun && !thrown)
            GTEST_SKIP() << "the engine's client reads no rows of the driver's form";
        QList<qint64> expected = c.expected;
        expected.removeOne(7);
        EXPECT_EQ(got, expected) << "after " << c.after;
        EXPECT_EQ(thrown, c.at == AtRow::Throw);
        if (!thrown) {
            EXPECT_EQ(result.outcome, SqlPipelineResult::Done) << result.error.toStdString();
            EXPECT_EQ(names, QStringList({"ID", "Text"}));
        }
        if (c.at == AtRow::ReadAgain) {
            EXPECT_EQ(inner, QList<qint64>({45, 47, 48, 49, 50})) << "the reading within the rows of the first";
        }
    }
    // a query of all columns read again after the table changed: its columns as they are now
    const QString all = QStringLiteral("SELECT * FROM radky WHERE ID > ? ORDER BY ID");
    QStringList names;
    QList<QVariantList> got;
    const auto readAll = [&] {
        got.clear();
        return conn->readDriverRows(all, {qint64(48)}, names, [&](QVariantList &&row) { got << row; });
    };
    EXPECT_EQ(readAll().outcome, SqlPipelineResult::Done);
    conn->execDirect(QStringLiteral("ALTER TABLE radky ADD COLUMN Dalsi INTEGER"));
    EXPECT_EQ(readAll().outcome, SqlPipelineResult::Done);
    EXPECT_EQ(names, QStringList({"ID", "Text", "Dalsi"}));
    ASSERT_EQ(got.size(), 2);
    EXPECT_EQ(got[1], QVariantList({qlonglong(50), QStringLiteral("r50"), QVariant(QMetaType::fromType<QString>())}));
    // no reading is left running on the table: it can go, and a reading of it then fails and reads nothing
    conn->execDirect(QStringLiteral("DROP TABLE radky"));
    EXPECT_FALSE(conn->tableExists(QStringLiteral("radky")));
    EXPECT_NE(readAll().outcome, SqlPipelineResult::Done);
    EXPECT_TRUE(got.isEmpty());
}

SQL_ENGINE_TESTS(SqlBindingTest);

} // namespace
