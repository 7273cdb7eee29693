#include "koTestServices.h"

#include <koGuard.h>

#include <SqlConnection.h>
#include <koException.h>

#include <QDir>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

namespace {

// Work started by clicks while the database is out of reach (its folder moved away, a server gone): the user
// gets one message for the whole outage, not one per click, and the work runs again once it is back.
TEST(koGuard, ALostDatabaseIsShownOncePerOutage)
{
    TkoTestServices services;
    koAppServices = &services;
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("data")));
    std::unique_ptr<SqlConnection> conn = SqlConnection::openSqlite(dir.filePath(QStringLiteral("data/kolmar.sqlite")));
    conn->setRetryInterval(100);
    conn->exec(QStringLiteral("CREATE TABLE t (a INTEGER)"));
    const auto click = [&] { return koRunGuarded([&] { conn->exec(QStringLiteral("INSERT INTO t (a) VALUES (?)"), {1}); }); };

    for (int outage = 0; outage < 2; ++outage) {
        SCOPED_TRACE(outage);
        ASSERT_TRUE(QDir(dir.path()).rename(QStringLiteral("data"), QStringLiteral("pryc")));
        for (int i = 0; i < 5; ++i) {
            EXPECT_FALSE(click());
            QThread::msleep(40); // past the retry interval: the database is tried again, and is still away
        }
        ASSERT_EQ(services.Messages.size(), outage + 1);
        EXPECT_TRUE(services.Messages.last().text.contains(QStringLiteral("kolmar.sqlite")))
            << qPrintable(services.Messages.last().text);
        EXPECT_EQ(services.Messages.last().type, mtError);
        ASSERT_TRUE(QDir(dir.path()).rename(QStringLiteral("pryc"), QStringLiteral("data")));
        QThread::msleep(150);
        EXPECT_TRUE(click());
    }
    EXPECT_EQ(conn->selectValue(QStringLiteral("SELECT COUNT(*) FROM t")).toInt(), 2);
    koAppServices = nullptr;
}

} // namespace
