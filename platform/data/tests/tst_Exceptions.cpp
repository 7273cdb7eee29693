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

// The words of the system inside a message are shown in Czech; the rest of the message stays as it was.
TEST(koExceptionSystemTexts, SystemWordsInAMessageAreCzech)
{
    const struct
    {
        const char *given;
        const char *shown;
    } cases[] = {
        {"Do složky „/zaloha“ nelze zapisovat: Permission denied", "Do složky „/zaloha“ nelze zapisovat: přístup odepřen"},
        {"Databázový příkaz se nepodařilo provést: database or disk is full\nINSERT", "Databázový příkaz se nepodařilo provést: disk je plný\nINSERT"},
        {"stahování skončilo: Connection closed", "stahování skončilo: spojení bylo ukončeno"},
        {"database disk image is malformed", "soubor databáze je poškozený"},
        {"Záznam byl změněn nebo smazán jiným uživatelem.", "Záznam byl změněn nebo smazán jiným uživatelem."},
    };
    for (const auto &c : cases) {
        const koDBException e{QString::fromUtf8(c.given)};
        EXPECT_EQ(e.Message(), QString::fromUtf8(c.shown));
        EXPECT_STREQ(e.what(), c.shown);
    }
}
