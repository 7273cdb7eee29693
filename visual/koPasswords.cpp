/*
 * Hashes and checks passwords with libsodium's Argon2id string functions and keeps the legacy
 * ELF-hash form verifiable. koSodiumReady initialises the library once per process; the functions
 * that call into libsodium check it first and turn a failure into std::bad_alloc. koVerifyPassword
 * picks the check by the stored value's form and answers MatchNeedsRehash when the caller should
 * store koHashPassword anew. koHashPasswords runs koHashPassword on worker threads while the
 * calling thread polls a progress callback.
 */
#include "koPasswords.h"

#include "koCp1250.h"

#include <sodium.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <new>
#include <thread>
#include <vector>

bool koSodiumReady()
{
    // The function-local static runs sodium_init once, thread-safely, and keeps its outcome; a
    // failure is not retried.
    static const bool ready = sodium_init() >= 0;
    return ready;
}

namespace {

void ensureSodium()
{
    // Failed initialisation is reported as std::bad_alloc, the same exception as a failed hash, so
    // callers catch one type.
    if (!koSodiumReady())
        throw std::bad_alloc();
}

} // namespace

uint32_t koElfHash(const QByteArray &bytes)
{
    uint32_t hash = 0;
    for (const char c : bytes) {
        // The top four bits are folded into bits 4 to 7 and then cleared, so the result stays
        // below 2^28. Example "AB": 'A' gives 0x41, then 0x410 + 0x42 = 0x452, which is 1106.
        hash = (hash << 4) + static_cast<uint8_t>(c);
        const uint32_t high = hash & 0xF0000000u;
        if (high != 0)
            hash ^= high >> 24;
        hash &= ~high;
    }
    return hash;
}

QString koLegacyPasswordHash(const QString &password)
{
    return QString::number(koElfHash(koToCp1250(password)));
}

bool koIsLegacyPasswordHash(const QString &stored)
{
    // An ELF hash below 2^28 has at most nine decimal digits, and the check allows up to ten; an
    // Argon2id string begins with '$', so it never passes.
    if (stored.isEmpty() || stored.size() > 10)
        return false;
    for (const QChar ch : stored)
        if (ch < QLatin1Char('0') || ch > QLatin1Char('9'))
            return false;
    return true;
}

QString koHashPassword(const QString &password)
{
    ensureSodium();
    const QByteArray bytes = password.toUtf8();
    // crypto_pwhash_STRBYTES includes the terminating zero that crypto_pwhash_str writes, so out
    // reads as a C string.
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(out, bytes.constData(), static_cast<unsigned long long>(bytes.size()),
                          crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0)
        throw std::bad_alloc();
    return QString::fromLatin1(out);
}

QStringList koHashPasswords(const QStringList &passwords, const std::function<bool(int done)> &aWaiting)
{
    ensureSodium();
    const int count = int(passwords.size());
    if (count == 0)
        return {};
    // Each hash takes the interactive memory limit (64 MiB): at most eight at a time.
    const int workers = std::clamp(int(std::thread::hardware_concurrency()), 1, std::min(count, 8));
    // Each worker writes only the slots of the indices it took, so hashes needs no lock; done is
    // the only counter guarded by the mutex.
    std::vector<QString> hashes(static_cast<size_t>(count));
    std::atomic<int> next{0};
    std::atomic<bool> stop{false};
    std::atomic<bool> failed{false};
    std::mutex mutex;
    std::condition_variable changed;
    int done = 0;
    auto work = [&] {
        // next++ hands each index to exactly one worker; once stop is set, workers take no further
        // index and later slots stay empty.
        for (int i = next++; i < count && !stop; i = next++) {
            try {
                hashes[size_t(i)] = koHashPassword(passwords[i]);
            } catch (const std::bad_alloc &) {
                // A failed hash stops all workers; the exception is rethrown only after every
                // thread has been joined.
                failed = true;
                stop = true;
            }
            // done rises even for a failed hash, so the waiting loop is woken either way.
            std::lock_guard<std::mutex> lock(mutex);
            ++done;
            changed.notify_one();
        }
    };
    std::vector<std::thread> pool;
    pool.reserve(size_t(workers));
    for (int i = 0; i < workers; ++i)
        pool.emplace_back(work);
    // The first round does not wait, so aWaiting is called at once; later rounds wake on a
    // finished hash or after 20 ms.
    for (bool first = true;; first = false) {
        int finished = 0;
        {
            std::unique_lock<std::mutex> lock(mutex);
            if (!first)
                changed.wait_for(lock, std::chrono::milliseconds(20));
            finished = done;
        }
        if (finished >= count || stop)
            break;
        bool goOn = true;
        try {
            goOn = !aWaiting || aWaiting(finished);
        } catch (...) {
            // Joinable threads must not be destroyed, or std::terminate is called, so the workers
            // are stopped and joined before the exception goes on.
            stop = true;
            for (std::thread &worker : pool)
                worker.join();
            throw;
        }
        if (!goOn) {
            stop = true;
            break;
        }
    }
    for (std::thread &worker : pool)
        worker.join();
    if (failed)
        throw std::bad_alloc();
    // Here stop means aWaiting answered false; a partial list would have empty slots, so nothing
    // is returned.
    if (stop)
        return {};
    // The loop can end before aWaiting has seen the full count, so it is called once more with
    // count.
    if (aWaiting)
        aWaiting(count);
    QStringList result;
    result.reserve(count);
    for (QString &hash : hashes)
        result.append(std::move(hash));
    return result;
}

namespace {

std::atomic<qint64> g_hashChecks{0};

} // namespace

qint64 koPasswordHashChecks()
{
    return g_hashChecks.load();
}

TkoPasswordMatch koVerifyPassword(const QString &password, const QString &stored)
{
    // A legacy value is checked without libsodium and, when it matches, always asks for a new
    // hash.
    if (koIsLegacyPasswordHash(stored))
        return koLegacyPasswordHash(password) == stored ? TkoPasswordMatch::MatchNeedsRehash
                                                        : TkoPasswordMatch::NoMatch;
    ensureSodium();
    const QByteArray hash = stored.toLatin1();
    // An empty value, or one leaving no room for the terminating zero in a hash string, is refused
    // before libsodium reads it.
    if (stored.isEmpty() || hash.size() >= crypto_pwhash_STRBYTES)
        return TkoPasswordMatch::NoMatch;
    const QByteArray bytes = password.toUtf8();
    // Counted before the check, so failed verifications are counted too.
    ++g_hashChecks;
    if (crypto_pwhash_str_verify(hash.constData(), bytes.constData(), static_cast<unsigned long long>(bytes.size())) != 0)
        return TkoPasswordMatch::NoMatch;
    // Any non-zero answer, such as for a hash made with other limits, gives MatchNeedsRehash even
    // though the password matched.
    const int outdated = crypto_pwhash_str_needs_rehash(hash.constData(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                                                        crypto_pwhash_MEMLIMIT_INTERACTIVE);
    return outdated == 0 ? TkoPasswordMatch::Match : TkoPasswordMatch::MatchNeedsRehash;
}

QString koGenerateUserPass()
{
    ensureSodium();
    QString result;
    for (int i = 0; i < 8; ++i) {
        // randombytes_uniform(25) gives 0 to 24, so each letter is A to Y or a to y; for example
        // 'a' plus 3 gives 'd'.
        const char first = randombytes_uniform(2) == 0 ? 'A' : 'a';
        result.append(QLatin1Char(static_cast<char>(first + randombytes_uniform(25))));
    }
    return result;
}
