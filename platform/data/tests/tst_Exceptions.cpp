#include "koDataError.h"
#include "koException.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// The system's errors share one root: a caller that catches koException gets the message of any of them,
// whichever layer raised it; the silent abort is no error and passes such a catch.
TEST(Exceptions, EveryErrorOfTheSystemIsCaughtAsKoExceptionWithItsMessage)
{
    const QString message = QString::fromUtf8("Pole „Název“ musí mít hodnotu.");
    const struct
    {
        const char *raiser;
        std::function<void()> raise;
        bool database;
    } cases[] = {
        {"koException", [&] { throw koException(message); }, false},
        {"koDBException", [&] { throw koDBException(message); }, true},
        {"EDatabaseError", [&] { throw EDatabaseError(message); }, true},
        {"DatabaseError()", [&] { DatabaseError(message); }, true},
    };
    for (const auto &c : cases) {
        try {
            c.raise();
            ADD_FAILURE() << c.raiser << " raised nothing";
        } catch (const koException &e) {
            EXPECT_EQ(e.Message(), message) << c.raiser;
            EXPECT_EQ(QString::fromUtf8(e.what()), message) << c.raiser;
            EXPECT_EQ(dynamic_cast<const koDBException *>(&e) != nullptr, c.database) << c.raiser;
        }
    }
}

TEST(Exceptions, AbortIsNoError)
{
    bool aborted = false;
    try {
        try {
            Abort();
        } catch (const koException &) {
            ADD_FAILURE() << "the silent abort was taken for an error";
        }
    } catch (const EAbort &) {
        aborted = true;
    }
    EXPECT_TRUE(aborted);
}

} // namespace
