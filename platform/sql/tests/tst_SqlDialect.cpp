#include "SqlSqliteDialect.h"

#include <QDateTime>
#include <gtest/gtest.h>

#include <ctime>

namespace {

// Runs with the zone of Prague, whose offset changes twice a year, and puts the previous zone back.
class PragueTime : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_saved = qgetenv("TZ");
        m_had = qEnvironmentVariableIsSet("TZ");
        qputenv("TZ", "Europe/Prague");
        tzset();
    }
    void TearDown() override
    {
        if (m_had)
            qputenv("TZ", m_saved);
        else
            qunsetenv("TZ");
        tzset();
    }

    SqlSqliteDialect dialect;

private:
    QByteArray m_saved;
    bool m_had = false;
};

// Stored date-times are read as local wall-clock times; reading many in a row must give each the offset of
// its own date, also right after a value from the other side of a change.
TEST_F(PragueTime, StoredDateTimesReadAsLocalTimeAcrossOffsetChanges)
{
    const char *stored[] = {"2024-01-15T08:00:00.000", "2024-07-15T08:00:00.000", "2024-03-31T01:59:59.999",
                            "2024-03-31T03:00:00.000", "2024-10-27 01:30:00",     "2024-10-27T03:30:00.250",
                            "2024-12-31T23:59:59.999", "0099-02-03T04:05:06.007", "2024-06-01T00:00:00.000",
                            "2024-10-27T02:30:00.000", "2024-01-01T00:00:00.000", "2024-10-27T02:30:00.000",
                            "2024-03-31T02:30:00.000", "2024-05-06 07:08:09.1",   "2024-05-06 07:08:09.12",
                            "2024-05-06 07:08:09.123", "2024-05-06T07:08:09.5"};
    for (const char *text : stored) {
        const QDateTime read = dialect.fromDb(SqlFieldType::DateTime, QString::fromLatin1(text)).toDateTime();
        const QDateTime expected = QDateTime::fromString(QString::fromLatin1(text).replace(' ', 'T'), Qt::ISODateWithMs);
        EXPECT_EQ(read, expected) << text;
        EXPECT_EQ(read.timeSpec(), Qt::LocalTime) << text;
        EXPECT_EQ(read.offsetFromUtc(), expected.offsetFromUtc()) << text;
    }
}

TEST_F(PragueTime, DateTimesAreWrittenInTheStoredForm)
{
    const struct
    {
        QDateTime value;
        const char *stored;
    } cases[] = {
        {QDateTime(QDate(2024, 7, 5), QTime(9, 8, 7, 6)), "2024-07-05T09:08:07.006"},
        {QDateTime(QDate(99, 1, 2), QTime(0, 0)), "0099-01-02T00:00:00.000"},
        {QDateTime(QDate(2024, 7, 5), QTime(9, 8, 7), Qt::UTC), "2024-07-05T09:08:07.000"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(dialect.toDb(SqlFieldType::DateTime, c.value).toString(), QLatin1String(c.stored));
        EXPECT_EQ(dialect.bindValue(c.value).toString(), QLatin1String(c.stored));
    }
    EXPECT_EQ(dialect.bindValue(QDate(2024, 2, 29)).toString(), QLatin1String("2024-02-29T00:00:00.000"));
    EXPECT_TRUE(dialect.toDb(SqlFieldType::DateTime, QDateTime()).isNull());
}

} // namespace
