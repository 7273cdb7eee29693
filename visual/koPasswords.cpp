#include "koPasswords.h"

#include <sodium.h>

#include <new>

namespace {

// Unicode code points of the bytes 0x80 to 0xFF of code page 1250; 0 marks an unassigned byte.
const char16_t Cp1250High[128] = {
    0x20AC, 0x0000, 0x201A, 0x0000, 0x201E, 0x2026, 0x2020, 0x2021,
    0x0000, 0x2030, 0x0160, 0x2039, 0x015A, 0x0164, 0x017D, 0x0179,
    0x0000, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x0000, 0x2122, 0x0161, 0x203A, 0x015B, 0x0165, 0x017E, 0x017A,
    0x00A0, 0x02C7, 0x02D8, 0x0141, 0x00A4, 0x0104, 0x00A6, 0x00A7,
    0x00A8, 0x00A9, 0x015E, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x017B,
    0x00B0, 0x00B1, 0x02DB, 0x0142, 0x00B4, 0x00B5, 0x00B6, 0x00B7,
    0x00B8, 0x0105, 0x015F, 0x00BB, 0x013D, 0x02DD, 0x013E, 0x017C,
    0x0154, 0x00C1, 0x00C2, 0x0102, 0x00C4, 0x0139, 0x0106, 0x00C7,
    0x010C, 0x00C9, 0x0118, 0x00CB, 0x011A, 0x00CD, 0x00CE, 0x010E,
    0x0110, 0x0143, 0x0147, 0x00D3, 0x00D4, 0x0150, 0x00D6, 0x00D7,
    0x0158, 0x016E, 0x00DA, 0x0170, 0x00DC, 0x00DD, 0x0162, 0x00DF,
    0x0155, 0x00E1, 0x00E2, 0x0103, 0x00E4, 0x013A, 0x0107, 0x00E7,
    0x010D, 0x00E9, 0x0119, 0x00EB, 0x011B, 0x00ED, 0x00EE, 0x010F,
    0x0111, 0x0144, 0x0148, 0x00F3, 0x00F4, 0x0151, 0x00F6, 0x00F7,
    0x0159, 0x016F, 0x00FA, 0x0171, 0x00FC, 0x00FD, 0x0163, 0x02D9,
};

void ensureSodium()
{
    static const bool ready = sodium_init() >= 0;
    if (!ready)
        throw std::bad_alloc();
}

char encodeCp1250(char16_t ch)
{
    if (ch < 0x80)
        return static_cast<char>(ch);
    for (int i = 0; i < 128; ++i)
        if (Cp1250High[i] == ch && ch != 0)
            return static_cast<char>(0x80 + i);
    return '?';
}

} // namespace

QByteArray koEncodeCp1250(const QString &text)
{
    QByteArray result;
    result.reserve(text.size());
    for (const QChar ch : text)
        result.append(encodeCp1250(ch.unicode()));
    return result;
}

uint32_t koElfHash(const QByteArray &bytes)
{
    uint32_t hash = 0;
    for (const char c : bytes) {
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
    return QString::number(koElfHash(koEncodeCp1250(password)));
}

bool koIsLegacyPasswordHash(const QString &stored)
{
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
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(out, bytes.constData(), static_cast<unsigned long long>(bytes.size()),
                          crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0)
        throw std::bad_alloc();
    return QString::fromLatin1(out);
}

TkoPasswordMatch koVerifyPassword(const QString &password, const QString &stored)
{
    if (koIsLegacyPasswordHash(stored))
        return koLegacyPasswordHash(password) == stored ? TkoPasswordMatch::MatchNeedsRehash
                                                        : TkoPasswordMatch::NoMatch;
    ensureSodium();
    const QByteArray hash = stored.toLatin1();
    if (stored.isEmpty() || hash.size() >= crypto_pwhash_STRBYTES)
        return TkoPasswordMatch::NoMatch;
    const QByteArray bytes = password.toUtf8();
    if (crypto_pwhash_str_verify(hash.constData(), bytes.constData(), static_cast<unsigned long long>(bytes.size())) != 0)
        return TkoPasswordMatch::NoMatch;
    const int outdated = crypto_pwhash_str_needs_rehash(hash.constData(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                                                        crypto_pwhash_MEMLIMIT_INTERACTIVE);
    return outdated == 0 ? TkoPasswordMatch::Match : TkoPasswordMatch::MatchNeedsRehash;
}

QString koGenerateUserPass()
{
    ensureSodium();
    QString result;
    for (int i = 0; i < 8; ++i) {
        const char first = randombytes_uniform(2) == 0 ? 'A' : 'a';
        result.append(QLatin1Char(static_cast<char>(first + randombytes_uniform(25))));
    }
    return result;
}
