#pragma once

#include "KolmarVisualExport.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>

// Passwords are stored as Argon2id hash strings. Accounts from older installations still hold the decimal
// text of the ELF hash of the password's code page 1250 bytes; such a value verifies once and is replaced by
// an Argon2id hash at that login. Every comparison of a password goes through koVerifyPassword.

// libsodium initialised once per process; false when it cannot be (the secure random source is missing).
bool koSodiumReady();

enum class TkoPasswordMatch {
    NoMatch,
    Match,
    MatchNeedsRehash // matched a legacy or outdated hash: store koHashPassword of the password now
};

// The published PJW/ELF string hash over the bytes, unsigned 32-bit.
KOLMARVISUAL_EXPORT uint32_t koElfHash(const QByteArray &bytes);

// The legacy stored form: the decimal text of koElfHash of the password's code page 1250 bytes.
KOLMARVISUAL_EXPORT QString koLegacyPasswordHash(const QString &password);

// A new Argon2id hash string (interactive limits) of the password's UTF-8 bytes.
// Throws std::bad_alloc when the memory for hashing cannot be had.
KOLMARVISUAL_EXPORT QString koHashPassword(const QString &password);

// koHashPassword of each password, computed on worker threads: hashing is pure computation and takes most of
// the time of making many accounts. The calling thread waits in aWaiting(done) every few milliseconds (it may
// process events and show the progress); when aWaiting answers false the workers stop after their current
// password and the result is empty. Throws std::bad_alloc when the memory for hashing cannot be had.
KOLMARVISUAL_EXPORT QStringList koHashPasswords(const QStringList &passwords,
                                                const std::function<bool(int done)> &aWaiting = {});

// Whether the password matches the stored value (an Argon2id string or a legacy decimal hash).
KOLMARVISUAL_EXPORT TkoPasswordMatch koVerifyPassword(const QString &password, const QString &stored);
// How many Argon2id hashes koVerifyPassword has checked in this process (each costs the same time and memory).
KOLMARVISUAL_EXPORT qint64 koPasswordHashChecks();

// Whether the stored value is in the legacy form.
bool koIsLegacyPasswordHash(const QString &stored);

// Eight letters drawn from the system's random source: each with equal chance an upper-case letter A to Y
// or a lower-case letter a to y.
KOLMARVISUAL_EXPORT QString koGenerateUserPass();
