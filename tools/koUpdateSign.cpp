// koUpdateSign: the publisher's side of the auto-update. The installation trusts one Ed25519 public key (Kolmar.ini,
// [UPDATE] PublicKey); the update definition is signed with the matching secret key, which never leaves the
// publisher.
//
//   koUpdateSign keygen <secret key file>        creates a key pair (file readable by the owner only), prints
//                                                the public key for Kolmar.ini
//   koUpdateSign entry <file>                    prints the Size= and Sha256= lines of a file's entry
//   koUpdateSign sign <secret key file> <koUpdateDef.ini>
//                                                writes the detached signature <koUpdateDef.ini>.sig
#include <QByteArray>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QFile>

#include <sodium.h>

#include <cstdio>

#include <fcntl.h>
#include <unistd.h>

namespace {

int fail(const char *aText, const QString &aDetail = QString())
{
    std::fprintf(stderr, "koUpdateSign: %s %s\n", aText, qPrintable(aDetail));
    return 1;
}

QByteArray readAll(const QString &aName, bool &aOk)
{
    QFile file(aName);
    aOk = file.open(QIODevice::ReadOnly);
    return aOk ? file.readAll() : QByteArray();
}

int keygen(const QString &aSecretFile)
{
    unsigned char pk[crypto_sign_PUBLICKEYBYTES];
    unsigned char sk[crypto_sign_SECRETKEYBYTES];
    crypto_sign_keypair(pk, sk);
    const QByteArray text = QByteArray(reinterpret_cast<const char *>(sk), sizeof sk).toBase64() + '\n';
    sodium_memzero(sk, sizeof sk);
    const int fd = ::open(QFile::encodeName(aSecretFile).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        return fail("the secret key file cannot be created (does it exist already?):", aSecretFile);
    const bool written = ::write(fd, text.constData(), size_t(text.size())) == text.size();
    ::close(fd);
    if (!written)
        return fail("the secret key file cannot be written:", aSecretFile);
    std::printf("PublicKey=%s\n", QByteArray(reinterpret_cast<const char *>(pk), sizeof pk).toBase64().constData());
    return 0;
}

int entry(const QString &aFile)
{
    QFile file(aFile);
    if (!file.open(QIODevice::ReadOnly))
        return fail("cannot read", aFile);
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!hash.addData(&file))
        return fail("cannot read", aFile);
    std::printf("Size=%lld\nSha256=%s\n", static_cast<long long>(file.size()), hash.result().toHex().constData());
    return 0;
}

int sign(const QString &aSecretFile, const QString &aDefinition)
{
    bool ok = false;
    QByteArray secret = QByteArray::fromBase64(readAll(aSecretFile, ok).trimmed());
    if (!ok || secret.size() != crypto_sign_SECRETKEYBYTES)
        return fail("not a secret key file:", aSecretFile);
    const QByteArray data = readAll(aDefinition, ok);
    if (!ok)
        return fail("cannot read", aDefinition);
    unsigned char signature[crypto_sign_BYTES];
    crypto_sign_detached(signature, nullptr, reinterpret_cast<const unsigned char *>(data.constData()),
                         size_t(data.size()), reinterpret_cast<const unsigned char *>(secret.constData()));
    sodium_memzero(secret.data(), size_t(secret.size()));
    QFile out(aDefinition + QStringLiteral(".sig"));
    if (!out.open(QIODevice::WriteOnly))
        return fail("cannot write", out.fileName());
    out.write(QByteArray(reinterpret_cast<const char *>(signature), sizeof signature).toBase64() + '\n');
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (sodium_init() < 0)
        return fail("libsodium cannot start");
    if (args.size() == 3 && args[1] == QLatin1String("keygen"))
        return keygen(args[2]);
    if (args.size() == 3 && args[1] == QLatin1String("entry"))
        return entry(args[2]);
    if (args.size() == 4 && args[1] == QLatin1String("sign"))
        return sign(args[2], args[3]);
    std::fprintf(stderr, "usage: koUpdateSign keygen <secret key file> | entry <file> | sign <secret key file> "
                         "<koUpdateDef.ini>\n");
    return 2;
}
