/*
 * Tests the password helpers: the legacy decimal hash, Argon2id hashing and verification, hashing
 * many passwords on worker threads, generated passwords, and reading a password from a file or an
 * environment variable. Verification yields Match for Argon2id, MatchNeedsRehash when a legacy
 * value matches, and NoMatch otherwise.
 */
#include "koPasswords.h"
#include "koPasswordSource.h"

#include <QFile>
#include <QList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>

TEST(LegacyPasswordHash, IsTheDecimalElfHashOfTheCodePage1250Bytes)
{
    struct Case { QString password; const char *stored; };
    const Case cases[] = {
        {"", "0"},
        {"a", "97"},
        {"admin", "6796286"},
        {"heslo", "7260719"},
        {QStringLiteral("příliš žluťoučký kůň"), "198269458"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(koLegacyPasswordHash(c.password), c.stored) << c.password.toStdString();
}

TEST(LegacyPasswordHash, ElfHashIsUnsigned32BitOverBytes)
{
    // Bytes above 0x7F count as unsigned values and the result is an unsigned 32-bit number.
    EXPECT_EQ(koElfHash(QByteArray("\xFF\x0F\x0F\x0F\x0F\x0F\x41", 7)), 49u);
}

TEST(PasswordVerify, AnArgon2idHashVerifiesOnlyItsPassword)
{
    const QString stored = koHashPassword(QStringLiteral("Tajné heslo"));
    EXPECT_TRUE(stored.startsWith("$argon2id$"));
    EXPECT_NE(stored, koHashPassword(QStringLiteral("Tajné heslo"))) << "each hash has its own salt";
    EXPECT_EQ(koVerifyPassword(QStringLiteral("Tajné heslo"), stored), TkoPasswordMatch::Match);
    // The comparison respects letter case.
    EXPECT_EQ(koVerifyPassword(QStringLiteral("tajné heslo"), stored), TkoPasswordMatch::NoMatch);
    EXPECT_EQ(koVerifyPassword(QString(), stored), TkoPasswordMatch::NoMatch);
}

TEST(PasswordVerify, ALegacyValueMatchesAndAsksForARehash)
{
    // A legacy match asks the caller to store an Argon2id hash instead.
    EXPECT_EQ(koVerifyPassword("heslo", "7260719"), TkoPasswordMatch::MatchNeedsRehash);
    EXPECT_EQ(koVerifyPassword("heslo2", "7260719"), TkoPasswordMatch::NoMatch);
    // An empty password matches its legacy value.
    EXPECT_EQ(koVerifyPassword("", "0"), TkoPasswordMatch::MatchNeedsRehash);
}

TEST(PasswordVerify, EmptyOrMalformedStoredValuesNeverMatch)
{
    // Each value is passed as its own password, so even text equal to the stored value is refused
    // when it isn't a well-formed hash.
    for (const QString &stored : {QString(), QStringLiteral("$argon2id$broken"), QStringLiteral("-97"),
                                  QStringLiteral("heslo"), QStringLiteral("97 ")})
        EXPECT_EQ(koVerifyPassword(stored.isEmpty() ? QString() : stored, stored), TkoPasswordMatch::NoMatch)
            << stored.toStdString();
}

// Many passwords are hashed on worker threads: each hash, in its password's place, verifies only that password;
// the waiting caller sees the count grow to the end; a caller that stops gets nothing.
TEST(PasswordHashes, WorkersHashEachPasswordInItsPlaceAndStopWhenTold)
{
    const QStringList passwords{QStringLiteral("Prvni"), QStringLiteral("druhe"), QStringLiteral("třetí"),
                                QStringLiteral("ctvrte"), QStringLiteral("pate")};
    QList<int> seen;
    // The callback gets the count finished so far; returning true lets hashing go on.
    const QStringList hashes = koHashPasswords(passwords, [&seen](int aDone) {
        seen << aDone;
        return true;
    });
    ASSERT_EQ(hashes.size(), passwords.size());
    for (int i = 0; i < passwords.size(); ++i) {
        EXPECT_EQ(koVerifyPassword(passwords[i], hashes[i]), TkoPasswordMatch::Match) << i;
        // Each hash is also checked against its neighbour's password, so hashes in swapped places
        // would fail.
        EXPECT_EQ(koVerifyPassword(passwords[(i + 1) % passwords.size()], hashes[i]), TkoPasswordMatch::NoMatch) << i;
    }
    ASSERT_FALSE(seen.isEmpty());
    EXPECT_EQ(seen.last(), int(passwords.size()));
    EXPECT_TRUE(std::is_sorted(seen.cbegin(), seen.cend()));

    // A callback that returns false gets an empty list rather than partial results.
    EXPECT_TRUE(koHashPasswords(passwords, [](int) { return false; }).isEmpty());
    // An empty input needs no callback and gives an empty list.
    EXPECT_TRUE(koHashPasswords({}, {}).isEmpty());
}

TEST(GeneratedPassword, IsEightLettersFromAToYInBothCases)
{
    bool upper = false;
    bool lower = false;
    // Five hundred draws make it near certain both cases appear if the generator uses them.
    for (int i = 0; i < 500; ++i) {
        const QString pass = koGenerateUserPass();
        ASSERT_EQ(pass.size(), 8);
        for (const QChar ch : pass) {
            // Z and z lie outside the allowed ranges.
            const bool isUpper = ch >= 'A' && ch <= 'Y';
            const bool isLower = ch >= 'a' && ch <= 'y';
            ASSERT_TRUE(isUpper || isLower) << pass.toStdString();
            upper = upper || isUpper;
            lower = lower || isLower;
        }
    }
    EXPECT_TRUE(upper && lower);
}

TEST(PasswordSource, FileGivesItsFirstLineWithoutTheLineBreak)
{
    QTemporaryDir dir;
    QFile file(dir.filePath("admin.pass"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Only the first line is read, without its CR LF ending.
    file.write("Heslo Správce\r\nsecond line\n");
    file.close();
    QString password;
    QString error;
    ASSERT_TRUE(koReadPasswordFromFile(file.fileName(), password, error));
    EXPECT_EQ(password, QStringLiteral("Heslo Správce"));
    // A missing file gives false and a message in error.
    EXPECT_FALSE(koReadPasswordFromFile(dir.filePath("none"), password, error));
    EXPECT_TRUE(error.contains("nelze přečíst"));
}

TEST(PasswordSource, EnvironmentVariable)
{
    qputenv("KOLMAR_TEST_ADMIN_PASSWORD", "z prostředí");
    QString password;
    QString error;
    ASSERT_TRUE(koReadPasswordFromEnvironment("KOLMAR_TEST_ADMIN_PASSWORD", password, error));
    EXPECT_EQ(password, QStringLiteral("z prostředí"));
    qunsetenv("KOLMAR_TEST_ADMIN_PASSWORD");
    // Once the variable is unset, reading fails and error is filled.
    EXPECT_FALSE(koReadPasswordFromEnvironment("KOLMAR_TEST_ADMIN_PASSWORD", password, error));
    EXPECT_FALSE(error.isEmpty());
}
