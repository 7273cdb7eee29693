// The auto-update against a real local HTTP server process and a real proxy process: the signed definition,
// streamed and verified downloads, and the preparation of the installation for the updater. Every refused update
// leaves the installation (system ini, updater, installed modules) exactly as it was.
#include "shellTestTools.h"
#include "shellWindowsKit.h"

#include "koTestHttpProcess.h"
#include "koTestReady.h"

#include <frmAdminAutoUpdate.h>
#include <frmAdminMain.h>
#include <koAutoUpdate.h>
#include <koConstUnit.h>
#include <koIniFile.h>
#include <koKlientUtilsUnit.h>
#include <koModuleData.h>
#include <koUpdateInfo.h>
#include <koWizard.h>

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QPushButton>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <QProgressBar>
#include <QLabel>

#include <gtest/gtest.h>

#include <QScopeGuard>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>

#include <sodium.h>

#include <functional>
#include <memory>

#include <unistd.h>

namespace {

// Hashes aData with SHA-256 and returns the lowercase hex text, the same form as the Sha256= line
// that addFile writes and the signing tool's entry command prints, so the three can be compared
// byte for byte.
QByteArray sha256Hex(const QByteArray &aData)
{
    return QCryptographicHash::hash(aData, QCryptographicHash::Sha256).toHex();
}

bool writeFile(const QString &aName, const QByteArray &aData)
{
    QDir().mkpath(QFileInfo(aName).absolutePath());
    QFile file(aName);
    return file.open(QIODevice::WriteOnly) && file.write(aData) == aData.size();
}

// An unreadable file gives the marker "<missing>" rather than an empty array, so a file that is
// absent never compares equal to an expected empty content.
QByteArray readFile(const QString &aName)
{
    QFile file(aName);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// A throwaway self-signed certificate and its key (PEM files in aFolder), made by the openssl program for the
// names given (e.g. "IP:127.0.0.1,DNS:localhost").
struct TestCertificate
{
    QString certificate;
    QString key;
};

// Runs openssl req to make an unencrypted (-nodes) P-256 key and a self-signed certificate valid
// for two days, with aName in the subject and aAltNames as its subjectAltName. Failures are
// reported with EXPECT, not ASSERT, so the paths are returned even when openssl did not run; the
// caller then fails on the missing files.
TestCertificate makeCertificate(const QString &aFolder, const QString &aName, const QString &aAltNames)
{
    TestCertificate made{QDir(aFolder).filePath(aName + QStringLiteral(".pem")),
                         QDir(aFolder).filePath(aName + QStringLiteral("-key.pem"))};
    const QString openssl = QStandardPaths::findExecutable(QStringLiteral("openssl"));
    EXPECT_FALSE(openssl.isEmpty()) << "the openssl program (package openssl) makes the test certificates";
    QProcess tool;
    tool.start(openssl, {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"), QStringLiteral("ec"),
                         QStringLiteral("-pkeyopt"), QStringLiteral("ec_paramgen_curve:prime256v1"),
                         QStringLiteral("-nodes"), QStringLiteral("-days"), QStringLiteral("2"),
                         QStringLiteral("-subj"), QStringLiteral("/CN=Kolmar test ") + aName,
                         QStringLiteral("-addext"), QStringLiteral("subjectAltName=") + aAltNames,
                         QStringLiteral("-keyout"), made.key, QStringLiteral("-out"), made.certificate});
    // Waits up to 20 s for openssl; the exit code and its error output are checked next.
    EXPECT_TRUE(tool.waitForFinished(20000));
    EXPECT_EQ(tool.exitCode(), 0) << tool.readAllStandardError().toStdString();
    return made;
}

// An update server (a folder served by a server process, over HTTPS with a certificate when one is given) with
// its signing key, and a program folder whose Kolmar.ini trusts that key.
class UpdateSite
{
public:
    // The steps run in an order the members need: sodium_init comes before the key pair is made,
    // and the server starts before writeIni because the ini's ServerUrl is read from the server's
    // BaseUrl. With a certificate the server runs over TLS and aThrottleKb is not passed on. The
    // old updater is created with owner-only permissions (0700), so a later 0755 shows that the
    // update set them.
    explicit UpdateSite(int aThrottleKb = 0, const TestCertificate *aTls = nullptr)
    {
        EXPECT_EQ(sodium_init() >= 0, true);
        crypto_sign_keypair(m_public, m_secret);
        m_server = aTls ? TestHttpProcess::ServeTls(m_served.path(), aTls->certificate, aTls->key)
                        : TestHttpProcess::Serve(m_served.path(), aThrottleKb);
        SetProgramFolder(m_program.path());
        writeIni(0);
        writeFile(m_program.filePath(QStringLiteral("koUpdater")), "old updater");
        QFile::setPermissions(m_program.filePath(QStringLiteral("koUpdater")),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    // Resets the program folder to empty so later code does not keep pointing into the temporary
    // folder that m_program removes right after this body.
    ~UpdateSite() { SetProgramFolder(QString()); }

    // False both when no server object exists and when its process did not start; tests check this
    // before touching baseUrl.
    bool started() const { return m_server && m_server->Started(); }
    QString baseUrl() const { return m_server->BaseUrl(); }
    QString programFile(const QString &aName) const { return m_program.filePath(aName); }

    // Rewrites the whole Kolmar.ini each time. The public key is the raw libsodium public key in
    // base64, and DefinitionSerial is the serial the installation already accepted, so a
    // definition whose serial is lower is refused (the rollback case stores 7 and offers 6).
    // aExtra lands after DefinitionSerial, and so inside [UPDATE], because [UPDATE] is the last
    // section written.
    void writeIni(qint64 aSerial, const QByteArray &aExtra = {})
    {
        const QByteArray key = QByteArray(reinterpret_cast<const char *>(m_public), sizeof m_public).toBase64();
        writeFile(programFile(QStringLiteral("Kolmar.ini")),
                  "; system settings\n[MAIN]\nUseRemoteServerEngine=0\n\n[UPDATER]\nVersionMajor=1\nVersionMinor=0\n\n"
                  "[UPDATE]\nServerUrl="
                      + baseUrl().toUtf8() + "\nPublicKey=" + key + "\nDefinitionSerial=" + QByteArray::number(aSerial)
                      + "\n" + aExtra);
    }

    // A file of the server; its entry lines for the definition.
    QByteArray addFile(const QString &aName, const QByteArray &aContent)
    {
        writeFile(m_served.filePath(QStringLiteral("soubory/") + aName), aContent);
        // The entry gives the download path, the local file name, the byte count and the digest of
        // the exact content written here. Serving other bytes later (replaceFile) or editing these
        // lines leaves the entry and the served file disagreeing.
        return "Url=/soubory/" + aName.toUtf8() + "\nFile=" + aName.toUtf8() + "\nSize="
               + QByteArray::number(aContent.size()) + "\nSha256=" + sha256Hex(aContent) + "\n";
    }
    void replaceFile(const QString &aName, const QByteArray &aContent)
    {
        // Changes only the bytes the server hands out; the entry lines already placed in a
        // definition keep the old size and digest.
        writeFile(m_served.filePath(QStringLiteral("soubory/") + aName), aContent);
    }

    // Publishes the definition signed with the site's key; aAfterSigning may change it once signed.
    void publish(const QByteArray &aDefinition, const std::function<void(QByteArray &)> &aAfterSigning = {})
    {
        // Signs the exact bytes of aDefinition with a detached Ed25519 signature. aAfterSigning
        // runs only afterwards, so any change it makes is published under a signature that no
        // longer matches. The signature is stored base64 encoded next to the definition as
        // koUpdateDef.ini.sig.
        unsigned char signature[crypto_sign_BYTES];
        crypto_sign_detached(signature, nullptr, reinterpret_cast<const unsigned char *>(aDefinition.constData()),
                             size_t(aDefinition.size()), m_secret);
        QByteArray published = aDefinition;
        if (aAfterSigning)
            aAfterSigning(published);
        writeFile(m_served.filePath(QStringLiteral("soubory/autoupdate/koUpdateDef.ini")), published);
        writeFile(m_served.filePath(QStringLiteral("soubory/autoupdate/koUpdateDef.ini.sig")),
                  QByteArray(reinterpret_cast<const char *>(signature), sizeof signature).toBase64());
    }
    // Removes only the signature; the definition stays served, so the update finds a definition
    // without its .sig file.
    void unsign() { QFile::remove(m_served.filePath(QStringLiteral("soubory/autoupdate/koUpdateDef.ini.sig"))); }

    // Every file of the program folder but the update folder, with its content.
    QMap<QString, QByteArray> installation() const
    {
        // A QMap keyed by the path relative to the program folder, so two snapshots compare equal
        // regardless of directory order. Hidden files are included so that a leftover hidden copy
        // would show. Anything under koUpdates/ is left out, so only the ini, the updater and
        // other installed files are compared.
        QMap<QString, QByteArray> files;
        QDirIterator it(m_program.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString name = QDir(m_program.path()).relativeFilePath(it.next());
            if (!name.startsWith(QLatin1String("koUpdates/")))
                files.insert(name, readFile(it.filePath()));
        }
        return files;
    }
    // File names only, hidden ones included, of the folder the code under test names as
    // UpdateFolder(); subfolders are not listed.
    QStringList updateFolder() const { return QDir(UpdateFolder()).entryList(QDir::Files | QDir::Hidden); }

private:
    // The raw key pair made in the constructor; m_secret signs in publish and m_public is written
    // into the ini.
    unsigned char m_public[crypto_sign_PUBLICKEYBYTES];
    unsigned char m_secret[crypto_sign_SECRETKEYBYTES];
    // The document root of the server process; files are placed under soubory/.
    QTemporaryDir m_served;
    QTemporaryDir m_program;
    // Declared last, so it is destroyed first: the server process stops before the folders it
    // serves and the program folder are removed.
    std::unique_ptr<TestHttpProcess> m_server;
};

// A definition: serial 5, a newer updater (1.1), a newer application (2.3) and the main module tstMain 2.5 with
// a standard module that is not installed.
QByteArray goodDefinition(UpdateSite &aSite, qint64 aSerial = 5)
{
    // The application file is 300 * 1024 = 307200 bytes, and the refusal cases look for the line
    // Size=307200 to edit it; the other files are a few bytes each and so are listed as 0 KB.
    // tstNikde is offered as a standard module but is not in InstallQueue, and the BASE_COMPONENTS
    // section with version -1.-1 offers nothing to update, because -1.-1 is not newer than -1.-1.
    return "[DEFINITION]\nSerial=" + QByteArray::number(aSerial) + "\n\n[UPDATER]\nVersionMajor=1\nVersionMinor=1\n"
           + aSite.addFile(QStringLiteral("koUpdater-1.1"), "new updater program")
           + "\n[APP]\nVersionMajor=2\nVersionMinor=3\n"
           + aSite.addFile(QStringLiteral("kolmar-app-2.3.tar"), QByteArray(300 * 1024, 'a'))
           + "\n[tstMain]\nVersionMajor=2\nVersionMinor=5\nInstallQueue=tstMain;tstStandard\n"
             "AvailableStandards=tstStandard;tstNikde\n"
           + aSite.addFile(QStringLiteral("tstMain-2.5.so"), "main module")
           + "\n[tstStandard]\nVersionMajor=1\nVersionMinor=2\n"
           + aSite.addFile(QStringLiteral("tstStandard-1.2.so"), "standard module")
           + "\n[tstNikde]\nVersionMajor=1\nVersionMinor=0\n"
           + aSite.addFile(QStringLiteral("tstNikde-1.0.so"), "not installed anywhere") + "\n[BASE_COMPONENTS]\n"
           + "VersionMajor=-1\nVersionMinor=-1\n";
}

// Runs each test once per database engine. SetUp adds the tstMain and tstStandard packages but
// installs only tstMain.so, so exactly one installed row is the baseline m_installed that every
// refused update must leave as it was.
class AutoUpdateTest : public ::testing::TestWithParam<TestEngine>
{
protected:
    void SetUp() override
    {
        m_kit = std::make_unique<ShellWindowsKit>(GetParam(), QStringLiteral("update"));
        KO_REQUIRE_READY(*m_kit);
        for (const char *target : {"tstMain", "tstStandard"})
            ASSERT_TRUE(m_kit->addPackage(QString::fromLatin1(target)));
        m_kit->loginAdmin();
        ASSERT_TRUE(m_kit->manager().InstallModule(QStringLiteral("tstMain.so")));
        m_installed = m_kit->installedRows();
        ASSERT_EQ(m_installed.size(), 1);
    }

    // The settings of a proxy on this computer that asks for a name and password.
    static TkoUpdateProxy proxyOnPort(int aPort, const QString &aPassword)
    {
        // The user name is always ucitel, matching the proxies that the tests start with
        // credentials of the form "ucitel:<password>"; only the port and the password vary.
        TkoUpdateProxy settings;
        settings.UseProxy = true;
        settings.Server = QStringLiteral("127.0.0.1");
        settings.Port = aPort;
        settings.Authenticate = true;
        settings.UserName = QStringLiteral("ucitel");
        settings.Password = aPassword;
        return settings;
    }

    // Runs the update as the wizard does; the message of the step that refused it.
    QString runUpdate(const TkoUpdateProxy &aProxy = {}, qint64 aFreeSpace = -1)
    {
        // Clears the shared koUpdateInfo first so a previous run's lists do not carry over. The
        // transfer timeout is 10 s, and a non-negative aFreeSpace replaces the disk query with a
        // fixed answer. The three stages run in order and && stops at the first failure, so a
        // refused definition is never downloaded and a refused download is never prepared. Prepare
        // gets no progress callback here.
        koUpdateInfo->Clear();
        TkoAutoUpdate update(*koUpdateInfo);
        update.Downloader().SetTransferTimeout(10000);
        if (aFreeSpace >= 0)
            update.FreeSpace = [aFreeSpace](const QString &) { return aFreeSpace; };
        QString error;
        if (update.GetInfo(aProxy, &m_kit->manager(), error) && update.DownloadAll(error)
            && update.Prepare(&m_kit->manager(), {}, error))
            return QString();
        // A failing step must give a reason; "?" keeps the result non-empty so that a caller
        // expecting success still fails when no message was given.
        EXPECT_FALSE(error.isEmpty());
        return error.isEmpty() ? QStringLiteral("?") : error;
    }

    // Built per test in SetUp; holds the database connection, the module manager and the texts
    // shown to the user.
    std::unique_ptr<ShellWindowsKit> m_kit;
    QStringList m_installed;
};

} // namespace

TEST(AutoUpdateUtils, VersionsCompareAndSplit)
{
    struct Case
    {
        // Remote is newer only when it is strictly greater, major first, then minor: 1.9 against
        // 2.0 is newer because the major decides, while 3.0 against 2.9 and equal versions are
        // not. Local -1.-1 means nothing installed, so any real remote version is newer.
        int localMajor, localMinor, remoteMajor, remoteMinor;
        bool newer;
    } cases[] = {
        {-1, -1, 1, 0, true}, {2, 2, 2, 2, false}, {2, 2, 3, 0, true}, {2, 2, 2, 3, true}, {2, 2, 2, 1, false},
        {1, 9, 2, 0, true},   {3, 0, 2, 9, false}, {-1, -1, -1, -1, false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(IsNewerVersion(c.localMajor, c.localMinor, c.remoteMajor, c.remoteMinor), c.newer)
            << c.localMajor << "." << c.localMinor << " vs " << c.remoteMajor << "." << c.remoteMinor;
    // The parts are split at the dot and read as numbers, so "2.10" is minor 10, not 1. A text
    // without a dot, such as "3", has minor -1.
    EXPECT_EQ(VersionMajorOf(QStringLiteral("2.10")), 2);
    EXPECT_EQ(VersionMinorOf(QStringLiteral("2.10")), 10);
    EXPECT_EQ(VersionMajorOf(QStringLiteral("-1.-1")), -1);
    EXPECT_EQ(VersionMinorOf(QStringLiteral("-1.-1")), -1);
    EXPECT_EQ(VersionMinorOf(QStringLiteral("3")), -1);
}

TEST(AutoUpdateUtils, InstallMachineIsWhereTheProgramFolderIsWritable)
{
    QTemporaryDir folder;
    SetProgramFolder(folder.path());
    // A writable program folder counts as the installation machine.
    EXPECT_TRUE(IsInstallMachine());
    // Read and enter but not write; the check below runs only for a non-root user.
    QFile::setPermissions(folder.path(), QFile::ReadOwner | QFile::ExeOwner);
    // root may write anyway; the test only holds for an ordinary user.
    if (::geteuid() != 0) {
        EXPECT_FALSE(IsInstallMachine());
    }
    // Write permission is restored so that QTemporaryDir can remove the folder afterwards.
    QFile::setPermissions(folder.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // A program folder that does not exist is not the installation machine either.
    SetProgramFolder(folder.filePath(QStringLiteral("chybi")));
    EXPECT_FALSE(IsInstallMachine());
    SetProgramFolder(QString());
}

TEST(AutoUpdateUtils, HostileFileNamesAreRefused)
{
    // Refused: the empty name, the two dot entries, any slash or backslash, a drive prefix,
    // leading or trailing spaces and a line break inside, since each could name a file outside the
    // update folder or a different file than shown.
    for (const char *name : {"", ".", "..", "../koAdmin", "/etc/passwd", "a/b", "a\\b", "C:x", " lead", "trail ",
                             "new\nline"})
        EXPECT_FALSE(TkoUpdateDefinition::IsPlainFileName(QString::fromUtf8(name))) << name;
    // A space inside a name and several dots are accepted.
    for (const char *name : {"koUpdater-1.1", "modul.so", "Aktualizace 2.3.tar"})
        EXPECT_TRUE(TkoUpdateDefinition::IsPlainFileName(QString::fromUtf8(name))) << name;
}

TEST(AutoUpdateUtils, ThePublishersSigningToolMakesWhatTheInstallationAccepts)
{
    QTemporaryDir folder;
    // Runs the signing tool in the temporary folder, so relative key and file names resolve there,
    // and returns what it printed on standard output.
    auto run = [&folder](const QStringList &aArguments) {
        QProcess tool;
        tool.setWorkingDirectory(folder.path());
        tool.start(QStringLiteral(KOLMAR_BIN_DIR_PATH "/koUpdateSign"), aArguments);
        EXPECT_TRUE(tool.waitForFinished(20000));
        EXPECT_EQ(tool.exitCode(), 0) << tool.readAllStandardError().toStdString();
        return tool.readAllStandardOutput();
    };
    // keygen writes the secret key to the file and prints one line, PublicKey=<base64>, the form
    // Kolmar.ini expects.
    const QByteArray publicKey = run({QStringLiteral("keygen"), QStringLiteral("tajny.klic")}).trimmed();
    ASSERT_TRUE(publicKey.startsWith("PublicKey="));
    // The permission mask 0077 covers every group and other bit, so the secret key file must be
    // readable by its owner only.
    EXPECT_EQ(QFile::permissions(folder.filePath(QStringLiteral("tajny.klic"))) & 0x0077, 0) << "owner only";
    const QByteArray definition = "[DEFINITION]\nSerial=3\n";
    writeFile(folder.filePath(QStringLiteral("koUpdateDef.ini")), definition);
    run({QStringLiteral("sign"), QStringLiteral("tajny.klic"), QStringLiteral("koUpdateDef.ini")});
    // The tool's entry output has the same Size and Sha256 lines as addFile makes, here 21 bytes
    // for the definition above.
    EXPECT_EQ(run({QStringLiteral("entry"), QStringLiteral("koUpdateDef.ini")}),
              "Size=" + QByteArray::number(definition.size()) + "\nSha256=" + sha256Hex(definition) + "\n");
    TkoUpdateDefinition loaded;
    QString error;
    // The .sig file is passed as the base64 text the tool wrote, while the key is decoded to raw
    // bytes; mid(10) skips the 10 characters of "PublicKey=".
    EXPECT_TRUE(loaded.Load(definition, readFile(folder.filePath(QStringLiteral("koUpdateDef.ini.sig"))),
                            QByteArray::fromBase64(publicKey.mid(10)), 0, error))
        << qPrintable(error);
    EXPECT_EQ(loaded.Serial(), 3);
}

TEST_P(AutoUpdateTest, AGoodUpdateIsPreparedForTheUpdater)
{
    UpdateSite site;
    ASSERT_TRUE(site.started());
    // The stored serial 3 is below the published 5, so the definition counts as new.
    site.writeIni(3);
    site.publish(goodDefinition(site));
    ASSERT_EQ(runUpdate(), QString());

    // The list the wizard shows: the updater, the application, the main module and both standards, the one
    // that is not installed with "-".
    EXPECT_EQ(koUpdateInfo->Lines(),
              (QStringList{t("Instalátor aktualizací Kolmaru;1.0;1.1;0 KB"), t("Aplikace Kolmaru;2.2;2.3;300 KB"),
                           t("tstMain;2.1;2.5;0 KB"), t("tstStandard;-;1.2;0 KB"), t("tstNikde;-;1.0;0 KB")}));
    // The updater in the program folder is replaced during preparation, before the updater program
    // itself runs.
    EXPECT_EQ(readFile(site.programFile(QStringLiteral("koUpdater"))), "new updater program");
    EXPECT_EQ(readFile(UpdateDefFileName()).left(17), "[DEFINITION]\nSeri");

    // Once prepared, the ini carries the new updater version and the accepted serial 5, while the
    // keys the update does not touch stay as they were.
    const TkoIniFile ini(SystemIniFileName());
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("UPDATER"), QStringLiteral("VersionMinor"), -1), 1);
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("UPDATE"), QStringLiteral("DefinitionSerial"), -1), 5);
    EXPECT_EQ(ini.ReadString(QStringLiteral("MAIN"), QStringLiteral("UseRemoteServerEngine"), QString()), "0")
        << "the rest of the ini stays";
    auto install = [&ini](const char *aKey) {
        return ini.ReadString(QStringLiteral("INSTALL"), QString::fromLatin1(aKey), QStringLiteral("<none>"));
    };
    // With BASE_COMPONENTS at -1.-1 there is nothing to stage, so the flag is 0 and the file name
    // empty.
    EXPECT_EQ(install("BaseCompUpdate"), "0");
    EXPECT_EQ(install("BaseCompFile"), "");
    EXPECT_EQ(install("ServerUpdate"), "0") << "the embedded engine never gets a server";
    EXPECT_EQ(install("AppUpdate"), "1");
    EXPECT_EQ(install("AppFile"), UpdateFolder() + QStringLiteral("kolmar-app-2.3.tar"));
    // Three modules are staged, tstNikde included, numbered in definition order: 0 is tstMain and
    // 2 is tstNikde. The queue is copied from InstallQueue, which does not name tstNikde.
    EXPECT_EQ(install("ModuleUpdateCount"), "3");
    EXPECT_EQ(install("ModuleQueue"), "tstMain;tstStandard");
    EXPECT_EQ(install("ModuleFile0"), UpdateFolder() + QStringLiteral("tstMain-2.5.so"));
    EXPECT_EQ(install("ModuleFile2"), UpdateFolder() + QStringLiteral("tstNikde-1.0.so"));
    EXPECT_EQ(readFile(install("AppFile")), QByteArray(300 * 1024, 'a'));
    // Every module uninstalled; no staged or kept copy left in the program folder.
    EXPECT_TRUE(m_kit->installedRows().isEmpty());
    EXPECT_EQ(m_kit->manager().koModuleCollection().Count(), 0);
    EXPECT_EQ(site.installation().keys(), (QStringList{QStringLiteral("Kolmar.ini"), QStringLiteral("koUpdater")}));
}

TEST_P(AutoUpdateTest, AnUnsafeOrOlderUpdateIsRefusedAndTheInstallationStaysAsItWas)
{
    struct Case
    {
        const char *name;
        std::function<void(UpdateSite &)> setUp;
        const char *message;
    };
    // Each case sets up a fresh site and names the step that must refuse it by a part of its
    // message.
    const Case cases[] = {
        {"tampered file",
         [](UpdateSite &aSite) {
             aSite.publish(goodDefinition(aSite));
             // The same 307200 bytes with other content, so the size check passes and only the
             // digest refuses the file.
             aSite.replaceFile(QStringLiteral("kolmar-app-2.3.tar"), QByteArray(300 * 1024, 'b'));
         },
         "nesouhlasí s otiskem"},
        {"tampered definition",
         [](UpdateSite &aSite) {
             // The application's minor version is the only VersionMinor=3 in the definition; it is
             // changed after signing, so the signature no longer matches.
             aSite.publish(goodDefinition(aSite), [](QByteArray &aData) { aData.replace("VersionMinor=3", "VersionMinor=4"); });
         },
         "není podepsána platným podpisem"},
        {"unsigned definition",
         [](UpdateSite &aSite) {
             aSite.publish(goodDefinition(aSite));
             aSite.unsign();
         },
         "koUpdateDef.ini.sig"},
        {"signed by another key",
         [](UpdateSite &aSite) {
             aSite.publish(goodDefinition(aSite));
             // A second key pair that did not sign the definition; only its public key is written
             // into the ini, after writeIni has restored the rest.
             unsigned char pk[crypto_sign_PUBLICKEYBYTES], sk[crypto_sign_SECRETKEYBYTES];
             crypto_sign_keypair(pk, sk);
             aSite.writeIni(0, "");
             TkoIniFile(SystemIniFileName())
                 .WriteString(QStringLiteral("UPDATE"), QStringLiteral("PublicKey"),
                              QString::fromLatin1(QByteArray(reinterpret_cast<const char *>(pk), sizeof pk).toBase64()));
         },
         "není podepsána platným podpisem"},
        {"path in File",
         [](UpdateSite &aSite) {
             QByteArray definition = goodDefinition(aSite);
             // Only File changes: Url still fetches the real file, but the name it would be saved
             // under leaves the update folder.
             definition.replace("File=kolmar-app-2.3.tar", "File=../koUpdater");
             aSite.publish(definition);
         },
         "cestu „../koUpdater“"},
        {"absolute path in File",
         [](UpdateSite &aSite) {
             QByteArray definition = goodDefinition(aSite);
             definition.replace("File=tstMain-2.5.so", "File=/tmp/tstMain.so");
             aSite.publish(definition);
         },
         "cestu „/tmp/tstMain.so“"},
        {"file shorter than its size",
         [](UpdateSite &aSite) {
             QByteArray definition = goodDefinition(aSite);
             // The server delivers 307200 bytes against a declared 307201, one byte short.
             definition.replace("Size=307200", "Size=307201");
             aSite.publish(definition);
         },
         "má jinou velikost (307200 B)"},
        {"file longer than its size",
         [](UpdateSite &aSite) {
             QByteArray definition = goodDefinition(aSite);
             // The server delivers 100 bytes more than the declared 307100, and the message gives
             // the declared size.
             definition.replace("Size=307200", "Size=307100");
             aSite.publish(definition);
         },
         "víc dat, než definice aktualizací uvádí (307100 B)"},
        {"no digest",
         [](UpdateSite &aSite) {
             QByteArray definition = goodDefinition(aSite);
             // Removes the digest of the main module only, leaving an empty line where Sha256=
             // stood.
             definition.replace("Sha256=" + sha256Hex("main module"), "");
             aSite.publish(definition);
         },
         "otisk SHA-256"},
        {"rollback to an older definition",
         [](UpdateSite &aSite) {
             // The installation already took serial 7; a correctly signed serial 6 must still be
             // refused.
             aSite.writeIni(7);
             aSite.publish(goodDefinition(aSite, 6));
         },
         "je starší než ta"},
        {"no public key",
         [](UpdateSite &aSite) {
             aSite.publish(goodDefinition(aSite));
             // The key is removed after publishing, so the site's own signature cannot be checked
             // against anything.
             TkoIniFile(SystemIniFileName()).DeleteKey(QStringLiteral("UPDATE"), QStringLiteral("PublicKey"));
         },
         "chybí veřejný klíč"},
    };
    // A new UpdateSite per case gives a fresh key, fresh folders and a fresh server, while m_kit
    // and its one installed module are shared across cases.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        UpdateSite site;
        ASSERT_TRUE(site.started());
        c.setUp(site);
        // Taken after setUp, so ini changes made by the case itself belong to the expected state.
        const QMap<QString, QByteArray> before = site.installation();
        const QString message = runUpdate();
        EXPECT_TRUE(message.contains(t(c.message))) << qPrintable(message);
        EXPECT_EQ(site.installation(), before) << "ini and updater unchanged";
        EXPECT_EQ(m_kit->installedRows(), m_installed) << "no module uninstalled";
        EXPECT_EQ(m_kit->manager().koModuleCollection().Count(), 1);
    }
}

// The program folder has no updater that can run, and the update brings none: the preparation says so before
// it changes anything, and every module stays installed.
TEST_P(AutoUpdateTest, WithoutAnUpdaterNothingIsPrepared)
{
    // Runs once with no updater file at all and once with an empty file, created here with no
    // execute permission set.
    for (const bool present : {false, true}) {
        SCOPED_TRACE(present ? "an updater that cannot run" : "no updater");
        UpdateSite site;
        ASSERT_TRUE(site.started());
        QFile::remove(site.programFile(QStringLiteral("koUpdater")));
        if (present) {
            ASSERT_TRUE(QFile(site.programFile(QStringLiteral("koUpdater"))).open(QIODevice::WriteOnly));
        }
        QByteArray definition = goodDefinition(site);
        // Cuts everything from the [UPDATER] header up to [APP]: the updater's versions and its
        // file entry, so the definition offers no new updater.
        const qsizetype updater = definition.indexOf("[UPDATER]");
        definition.remove(updater, definition.indexOf("[APP]") - updater);
        site.publish(definition);
        const QMap<QString, QByteArray> before = site.installation();
        const QString message = runUpdate();
        EXPECT_TRUE(message.contains(t("koUpdater, který instalaci provede, chybí"))) << qPrintable(message);
        EXPECT_EQ(site.installation(), before);
        EXPECT_EQ(m_kit->installedRows(), m_installed);
        EXPECT_EQ(m_kit->manager().koModuleCollection().Count(), 1);
    }
}

// A new updater takes its place as a program everyone may run.
TEST_P(AutoUpdateTest, TheReplacedUpdaterCanBeRunByEveryone)
{
    UpdateSite site;
    ASSERT_TRUE(site.started());
    site.publish(goodDefinition(site));
    ASSERT_EQ(runUpdate(), QString());
    EXPECT_EQ(readFile(site.programFile(QStringLiteral("koUpdater"))), "new updater program");
    // The old updater was created with 0700; the replaced one must be exactly 0755, with no
    // setuid, setgid or sticky bits, which the 07777 mask would show.
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(site.programFile(QStringLiteral("koUpdater"))).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0755u);
}

// A signed entry larger than the free space of the disk is refused before anything streams in: the disk has
// room for the definition's files but one byte less than they need together.
TEST_P(AutoUpdateTest, AnUpdateLargerThanTheFreeSpaceIsRefusedBeforeItStreams)
{
    UpdateSite site;
    ASSERT_TRUE(site.started());
    QByteArray definition = goodDefinition(site);
    // The application entry must be in the definition unchanged, so the sum computed below
    // includes its 307200 bytes.
    const QByteArray appSize = "Size=" + QByteArray::number(300 * 1024) + "\n";
    ASSERT_TRUE(definition.contains(appSize));
    site.publish(definition);
    const QMap<QString, QByteArray> before = site.installation();
    koUpdateInfo->Clear();
    qint64 needed = 0;
    {
        // A separate pass with GetInfo only, to learn the sizes the update will need; it ends
        // before runUpdate clears koUpdateInfo again.
        TkoAutoUpdate probe(*koUpdateInfo);
        QString error;
        ASSERT_TRUE(probe.GetInfo({}, &m_kit->manager(), error)) << qPrintable(error);
        // Adds each part flagged for update and every listed module, the same total the free space
        // is compared with.
        for (const TkoPartUpdateInfo *part : {&koUpdateInfo->Updater, &koUpdateInfo->BaseComponents,
                                              &koUpdateInfo->Server, &koUpdateInfo->App})
            if (part->Update)
                needed += part->Size;
        for (const auto &module : koUpdateInfo->ModuleUpdateInfos)
            needed += module->Size;
    }
    ASSERT_GE(needed, 300 * 1024);
    // One byte less than needed must stop the update before any file is written to the update
    // folder.
    const QString message = runUpdate({}, needed - 1);
    EXPECT_TRUE(message.contains(t("nevejde na disk"))) << qPrintable(message);
    EXPECT_EQ(site.updateFolder().filter(QStringLiteral("koUpdater-1.1")), QStringList()) << "nothing streamed in";
    EXPECT_EQ(site.updateFolder().filter(QStringLiteral("kolmar-app")), QStringList());
    EXPECT_EQ(site.installation(), before);
    EXPECT_EQ(m_kit->installedRows(), m_installed);
    // With exactly the room it needs, the same update goes through.
    EXPECT_EQ(runUpdate({}, needed), QString());
}

// A server that takes the request and then sends nothing: the transfer ends once the silence lasts the
// timeout (30 s unless set), with a message saying the server does not answer.
TEST(AutoUpdateDownload, ASilentServerEndsTheDownloadWithAMessage)
{
    // A listening socket bound to an ephemeral loopback port: the kernel completes the connection,
    // but nothing accepts or reads, so the request gets no answer.
    const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(listener, 0);
    // Closes the socket on every exit, including an ASSERT that returns early.
    const auto closeListener = qScopeGuard([listener] { ::close(listener); });
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(listener, 4), 0); // the connection is taken by the system and never answered
    socklen_t length = sizeof address;
    // Reads back the port the kernel chose for port 0.
    ASSERT_EQ(::getsockname(listener, reinterpret_cast<sockaddr *>(&address), &length), 0);
    const QUrl url(QStringLiteral("http://127.0.0.1:%1/autoupdate/koUpdateDef.ini").arg(ntohs(address.sin_port)));

    TkoUpdateDownloader downloader;
    // 300 ms keeps the test short; the message must still say the server does not answer.
    downloader.SetTransferTimeout(300);
    QByteArray data;
    QString error;
    EXPECT_FALSE(downloader.Fetch(url, 1024, data, error));
    EXPECT_TRUE(error.contains(t("server neodpovídá"))) << qPrintable(error);
}

// GetInfo and DownloadAll run with the database connected; only Prepare runs after it is cut, so
// the failure lands in preparation after the updater and the ini were replaced.
TEST_P(AutoUpdateTest, AFailingUninstallPutsTheReplacedFilesBack)
{
    UpdateSite site;
    ASSERT_TRUE(site.started());
    site.publish(goodDefinition(site));
    const QMap<QString, QByteArray> before = site.installation();
    koUpdateInfo->Clear();
    TkoAutoUpdate update(*koUpdateInfo);
    QString error;
    ASSERT_TRUE(update.GetInfo({}, &m_kit->manager(), error) && update.DownloadAll(error)) << qPrintable(error);
    // The updater and the ini are replaced before the modules go; the database then fails.
    m_kit->server().Disconnect();
    // Counts the stages Prepare reports; two calls before the failure mean it reached the
    // uninstall.
    int steps = 0;
    EXPECT_FALSE(update.Prepare(&m_kit->manager(), [&steps] { ++steps; }, error));
    EXPECT_EQ(steps, 2) << "it failed at the uninstall, the last stage";
    EXPECT_TRUE(error.contains(t("zůstala, jak byla"))) << qPrintable(error);
    // Reconnected before installedRows, which reads the database.
    m_kit->server().Connect();
    EXPECT_EQ(site.installation(), before) << "updater and ini put back, no staged file left";
    EXPECT_EQ(m_kit->installedRows(), m_installed);
}

TEST_P(AutoUpdateTest, ARefusedDownloadLeavesNoFileBehind)
{
    UpdateSite site;
    ASSERT_TRUE(site.started());
    site.publish(goodDefinition(site));
    // Same 11 bytes with one letter in another case, so the size check passes and the digest
    // refuses the file.
    site.replaceFile(QStringLiteral("tstMain-2.5.so"), "main modulE");
    EXPECT_TRUE(runUpdate().contains(t("nesouhlasí s otiskem")));
    // The files before it were complete and verified; the refused one and any temporary file are gone.
    QStringList kept = site.updateFolder();
    // A case-sensitive sort: "koUpdateDef" comes before "koUpdater" ('D' before 'r') and both
    // before "kolmar" ('U' before 'l').
    kept.sort();
    EXPECT_EQ(kept.join(QLatin1Char(' ')), QStringLiteral("koUpdateDef.ini koUpdater-1.1 kolmar-app-2.3.tar"));
}

TEST_P(AutoUpdateTest, DownloadsGoThroughTheProxyWithItsAuthorization)
{
    UpdateSite site;
    ASSERT_TRUE(site.started());
    site.publish(goodDefinition(site));
    // The proxy process accepts only these credentials and logs each forwarded request as "VIA
    // <method> <url>".
    std::unique_ptr<TestHttpProcess> proxy = TestHttpProcess::Proxy(QStringLiteral("ucitel:Tajné heslo"));
    ASSERT_TRUE(proxy->Started());
    TkoUpdateProxy settings = proxyOnPort(proxy->Port(), QStringLiteral("spatne"));
    const QMap<QString, QByteArray> before = site.installation();
    // The wrong password must end the update with a message and change nothing.
    EXPECT_FALSE(runUpdate(settings).isEmpty()) << "a wrong proxy password";
    EXPECT_EQ(site.installation(), before);

    settings.Password = t("Tajné heslo");
    const QString message = runUpdate(settings);
    ASSERT_TRUE(message.isEmpty()) << qPrintable(message) << qPrintable(proxy->Output().join(QLatin1Char('\n')));
    const QStringList passed = proxy->Output().filter(QStringLiteral("VIA GET ") + site.baseUrl());
    // Seven requests: the definition, its signature and the five files of goodDefinition.
    EXPECT_EQ(passed.size(), 7) << qPrintable(proxy->Output().join(QLatin1Char('\n')));
    EXPECT_TRUE(m_kit->installedRows().isEmpty());
}

// A proxy password with Czech letters reaches the proxy intact (UTF-8), and a proxy that refuses the
// password is named as the reason.
TEST_P(AutoUpdateTest, ACzechProxyPasswordAuthenticatesAndARefusalSaysSo)
{
    UpdateSite site;
    ASSERT_TRUE(site.started());
    site.publish(goodDefinition(site));
    // The expected password differs from the refused one only in its last letter, ř against r, so
    // success needs the non-ASCII letter to reach the proxy intact.
    std::unique_ptr<TestHttpProcess> proxy = TestHttpProcess::Proxy(t("ucitel:heslo ř"));
    ASSERT_TRUE(proxy->Started());
    const QMap<QString, QByteArray> before = site.installation();
    const QString refused = runUpdate(proxyOnPort(proxy->Port(), t("heslo r")));
    EXPECT_TRUE(refused.contains(t("proxy server odmítl jméno nebo heslo"))) << qPrintable(refused);
    EXPECT_EQ(site.installation(), before);

    const QString message = runUpdate(proxyOnPort(proxy->Port(), t("heslo ř")));
    ASSERT_TRUE(message.isEmpty()) << qPrintable(message) << qPrintable(proxy->Output().join(QLatin1Char('\n')));
    EXPECT_TRUE(m_kit->installedRows().isEmpty());
}

TEST_P(AutoUpdateTest, AnUpdateOverHttpsIsTakenFromAServerTheInstallationTrusts)
{
    QTemporaryDir keys;
    const TestCertificate server = makeCertificate(keys.path(), QStringLiteral("server"), QStringLiteral("IP:127.0.0.1"));
    UpdateSite site(0, &server);
    ASSERT_TRUE(site.started());
    ASSERT_TRUE(site.baseUrl().startsWith(QLatin1String("https://")));
    // The authority file lies in the program folder, named relative to it.
    ASSERT_TRUE(QFile::copy(server.certificate, site.programFile(QStringLiteral("aktualizace-ca.pem"))));
    // Rewrites the ini with serial 0 and CaCertificates inside [UPDATE].
    site.writeIni(0, "CaCertificates=aktualizace-ca.pem\n");
    site.publish(goodDefinition(site));
    ASSERT_EQ(runUpdate(), QString());
    EXPECT_EQ(readFile(site.programFile(QStringLiteral("koUpdater"))), "new updater program");
    EXPECT_EQ(TkoIniFile(SystemIniFileName()).ReadInteger(QStringLiteral("UPDATE"), QStringLiteral("DefinitionSerial"), -1), 5);
    EXPECT_TRUE(m_kit->installedRows().isEmpty());
}

TEST_P(AutoUpdateTest, AServerWithoutATrustedCertificateIsRefusedAndNothingChanges)
{
    QTemporaryDir keys;
    // Three certificates: the one served, a different self-signed one that does not vouch for it,
    // and one for a DNS name that is not 127.0.0.1.
    const TestCertificate server = makeCertificate(keys.path(), QStringLiteral("server"), QStringLiteral("IP:127.0.0.1"));
    const TestCertificate other = makeCertificate(keys.path(), QStringLiteral("other"), QStringLiteral("IP:127.0.0.1"));
    const TestCertificate elsewhere =
        makeCertificate(keys.path(), QStringLiteral("elsewhere"), QStringLiteral("DNS:aktualizace.example"));
    struct Case
    {
        const char *name;
        const TestCertificate *served;
        QByteArray settings; // lines of [UPDATE]
        const char *message;
    };
    // The first three cases fail in the TLS check itself, the last two while reading the authority
    // file named in the ini.
    const Case cases[] = {
        {"only the system's authorities", &server, {}, "podepsán sám sebou"},
        {"another authority", &server, "CaCertificates=" + other.certificate.toUtf8() + "\n", "podepsán sám sebou"},
        {"trusted, but issued for another server", &elsewhere,
         "CaCertificates=" + elsewhere.certificate.toUtf8() + "\n", "patří jinému serveru"},
        {"authority file missing", &server, "CaCertificates=chybi.pem\n", "klíč CaCertificates) nelze přečíst"},
        {"authority file without a certificate", &server, "CaCertificates=" + server.key.toUtf8() + "\n",
         "neobsahuje žádný certifikát"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        UpdateSite site(0, c.served);
        ASSERT_TRUE(site.started());
        site.writeIni(0, c.settings);
        site.publish(goodDefinition(site));
        const QMap<QString, QByteArray> before = site.installation();
        const QString message = runUpdate();
        EXPECT_TRUE(message.contains(t(c.message))) << qPrintable(message);
        // The general message about the server's certificate is required only for the three cases
        // that fail in the TLS check.
        if (QByteArray(c.message) != "klíč CaCertificates) nelze přečíst"
            && QByteArray(c.message) != "neobsahuje žádný certifikát") {
            EXPECT_TRUE(message.contains(t("se neprokázal důvěryhodným certifikátem"))) << qPrintable(message);
        }
        EXPECT_EQ(site.installation(), before);
        // Empty: not even the definition was saved.
        EXPECT_TRUE(site.updateFolder().isEmpty()) << qPrintable(site.updateFolder().join(QLatin1Char(' ')));
        EXPECT_EQ(m_kit->installedRows(), m_installed);
        EXPECT_EQ(m_kit->manager().koModuleCollection().Count(), 1);
    }
}

TEST_P(AutoUpdateTest, AnHttpsUpdateGoesThroughTheProxysTunnel)
{
    QTemporaryDir keys;
    const TestCertificate server = makeCertificate(keys.path(), QStringLiteral("server"), QStringLiteral("IP:127.0.0.1"));
    UpdateSite site(0, &server);
    ASSERT_TRUE(site.started());
    // Here the authority is named by its absolute path.
    site.writeIni(0, "CaCertificates=" + server.certificate.toUtf8() + "\n");
    site.publish(goodDefinition(site));
    std::unique_ptr<TestHttpProcess> proxy = TestHttpProcess::Proxy(QStringLiteral("ucitel:heslo"));
    ASSERT_TRUE(proxy->Started());
    TkoUpdateProxy settings = proxyOnPort(proxy->Port(), QStringLiteral("heslo"));
    const QString message = runUpdate(settings);
    ASSERT_TRUE(message.isEmpty()) << qPrintable(message) << qPrintable(proxy->Output().join(QLatin1Char('\n')));
    const QStringList output = proxy->Output();
    const QString tunnel = QStringLiteral("VIA CONNECT 127.0.0.1:%1").arg(site.baseUrl().section(QLatin1Char(':'), -1));
    EXPECT_FALSE(output.filter(tunnel).isEmpty()) << qPrintable(output.join(QLatin1Char('\n')));
    // An HTTPS transfer through a proxy must go inside the tunnel only, so no plain GET may appear
    // in the log.
    EXPECT_TRUE(output.filter(QStringLiteral("VIA GET")).isEmpty()) << "nothing passed the proxy in clear";
    EXPECT_EQ(readFile(site.programFile(QStringLiteral("koUpdater"))), "new updater program");
    EXPECT_TRUE(m_kit->installedRows().isEmpty());
}

namespace {

// Drives the wizard as a person would, page by page, while its modal loop runs: aOnPage says what to do on a page
// once it is idle (true: click "&Další >>", false: click "&Konec"); every page is photographed once.
class WizardDriver
{
public:
    // Polls every 5 ms. The timer runs inside the wizard's modal loop, which trigger() enters
    // synchronously, so the driver acts while that call has not returned.
    WizardDriver(bool aScreenshots, std::function<bool(TfrmAdminAutoUpdate &, int)> aOnPage)
        : m_screenshots(aScreenshots)
        , m_onPage(std::move(aOnPage))
    {
        m_timer.setInterval(5);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { Step(); });
        m_timer.start();
    }
    QList<int> visited() const { return m_visited; }

private:
    // Does nothing until the active modal widget is a visible wizard.
    void Step()
    {
        auto *wizard = qobject_cast<TfrmAdminAutoUpdate *>(QApplication::activeModalWidget());
        if (!wizard || !wizard->isVisible())
            return;
        const int page = wizard->pgctrlUpdate()->ActivePage();
        const bool working = wizard->pgctrlUpdate()->Busy();
        // Each page is recorded once on its first sight, but the download page only once its
        // progress has passed 100, so its screenshot shows the transfer under way.
        if (!m_shot.contains(page) && (page != TfrmAdminAutoUpdate::sheetGetAllUpdates
                                       || wizard->pbGlobalDownload()->value() > 100)) {
            m_shot.insert(page);
            m_visited.append(page);
            if (m_screenshots)
                saveScreenshot(*wizard, QStringLiteral("frmAdminAutoUpdate-%1").arg(page + 1));
        }
        // m_acted holds the page and the count of pages seen when the driver last acted; it blocks
        // a second click on the same visit. In the refusal test, page 0 is acted on as (0, 1), the
        // check page is recorded, and the return to page 0 reads (0, 2), so the driver acts again.
        if (working || m_acted == qMakePair(page, int(m_visited.size())))
            return;
        // These three pages move on by themselves; clicking there would interfere with their work.
        if (page == TfrmAdminAutoUpdate::sheetGetInfo || page == TfrmAdminAutoUpdate::sheetGetAllUpdates
            || page == TfrmAdminAutoUpdate::sheetPreparingInstall)
            return;
        m_acted = qMakePair(page, int(m_visited.size()));
        const bool next = m_onPage(*wizard, page);
        QPushButton *button = wizard->pgctrlUpdate()->Button(next ? TkoWizardButton::Next : TkoWizardButton::Cancel);
        // A disabled Next is not clicked; m_acted is already set, so this visit gets no further
        // action.
        if (next && !button->isEnabled())
            return;
        QTest::mouseClick(button, Qt::LeftButton);
    }

    QTimer m_timer;
    bool m_screenshots;
    std::function<bool(TfrmAdminAutoUpdate &, int)> m_onPage;
    // Pages already recorded, so each gets one screenshot at most.
    QSet<int> m_shot;
    // Pages in the order first seen; visited() returns it.
    QList<int> m_visited;
    QPair<int, int> m_acted{-1, -1};
};

} // namespace

TEST_P(AutoUpdateTest, TheWizardPreparesTheUpdateAndKoAdminStartsTheUpdater)
{
    // Slow enough (6 MB/s) for the download page to be seen at work.
    UpdateSite site(64);
    ASSERT_TRUE(site.started());
    QByteArray definition = goodDefinition(site);
    // A file large enough to be seen on its way.
    definition += "\n[BASE_COMPONENTS]\nVersionMajor=1\nVersionMinor=0\n"
                  + site.addFile(QStringLiteral("base-1.0.tar"), QByteArray(3 * 1024 * 1024, 'z'));
    definition.replace("[BASE_COMPONENTS]\nVersionMajor=-1\nVersionMinor=-1\n", "");
    site.publish(definition);
    TfrmAdminMain window(&m_kit->manager());
    QStringList started;
    // Records the updater program instead of starting it; true tells the main window that it
    // started.
    window.OnStartUpdater = [&started](const QString &aProgram) {
        started.append(aProgram);
        return true;
    };
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QStringList listed;
    // Screenshots only under SQLite, so each page is saved once across both engines. Every page is
    // passed with Next, and the status page's list is read first.
    WizardDriver driver(GetParam() == TestEngine::Sqlite, [&listed](TfrmAdminAutoUpdate &aWizard, int aPage) {
        if (aPage == TfrmAdminAutoUpdate::sheetShowVersionStatus)
            for (int i = 0; i < aWizard.lbAvailUpdates()->topLevelItemCount(); ++i)
                listed.append(aWizard.lbAvailUpdates()->topLevelItem(i)->text(0));
        return true;
    });
    window.actAutoUpdate()->trigger();
    // Six pages in order, from the proxy page to the last one, none skipped or repeated.
    EXPECT_EQ(driver.visited(), (QList<int>{0, 1, 2, 3, 4, 5}));
    EXPECT_EQ(listed, (QStringList{t("Instalátor aktualizací Kolmaru"), t("Základní komponenty Kolmaru"),
                                   t("Aplikace Kolmaru"), QStringLiteral("tstMain"), QStringLiteral("tstStandard"),
                                   QStringLiteral("tstNikde")}));
    EXPECT_EQ(started, QStringList{UpdaterFileName()});
    // Once the updater has started the main window closes, and the ini names the staged base
    // components file.
    EXPECT_FALSE(window.isVisible()) << "koAdmin ends for the updater";
    EXPECT_EQ(TkoIniFile(SystemIniFileName()).ReadString(QStringLiteral("INSTALL"), QStringLiteral("BaseCompFile"), {}),
              UpdateFolder() + QStringLiteral("base-1.0.tar"));
    EXPECT_TRUE(m_kit->installedRows().isEmpty());
    // No message box was shown.
    EXPECT_TRUE(m_kit->shownTexts().isEmpty()) << qPrintable(m_kit->shownTexts().join(QLatin1Char('\n')));
}

TEST_P(AutoUpdateTest, TheWizardReturnsToTheFirstPageOnARefusalAndEndsWithNothingChanged)
{
    UpdateSite site;
    ASSERT_TRUE(site.started());
    // Signed with Serial=5 and published with Serial=9, so the signature check refuses it.
    site.publish(goodDefinition(site), [](QByteArray &aData) { aData.replace("Serial=5", "Serial=9"); });
    const QMap<QString, QByteArray> before = site.installation();
    TfrmAdminMain window(&m_kit->manager());
    bool started = false;
    window.OnStartUpdater = [&started](const QString &) { return started = true; };
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    int firstPage = 0;
    {
        // Returns Next on the proxy page only the first time; on the return after the refusal it
        // returns false, which clicks Konec.
        WizardDriver driver(false, [&firstPage](TfrmAdminAutoUpdate &, int aPage) {
            return aPage == TfrmAdminAutoUpdate::sheetProxy && ++firstPage == 1;
        });
        // The driver lives only in this block, so its timer stops before the second driver starts
        // and the two never click in the same wizard.
        window.actAutoUpdate()->trigger();
    }
    // Two visits to the proxy page: the first, then the return after the refusal.
    EXPECT_EQ(firstPage, 2) << "back on the first page, then \"&Konec\"";
    // Exactly one message, the refusal of the signature.
    EXPECT_EQ(m_kit->shownTexts().size(), 1);
    EXPECT_TRUE(m_kit->shownTexts().value(0).contains(t("není podepsána")));
    EXPECT_FALSE(started);
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(site.installation(), before);
    EXPECT_EQ(m_kit->installedRows(), m_installed);

    // Nothing newer: the list page says so and cannot go on.
    site.publish("[DEFINITION]\nSerial=5\n[APP]\nVersionMajor=2\nVersionMinor=2\n");
    bool nextEnabled = true;
    bool labelShown = false;
    const bool sqlite = GetParam() == TestEngine::Sqlite;
    // Next on the proxy page; on the status page it records the Next button and the label, then
    // ends with Konec.
    WizardDriver second(false, [&](TfrmAdminAutoUpdate &aWizard, int aPage) {
        if (aPage != TfrmAdminAutoUpdate::sheetShowVersionStatus)
            return aPage == TfrmAdminAutoUpdate::sheetProxy;
        nextEnabled = aWizard.pgctrlUpdate()->Button(TkoWizardButton::Next)->isEnabled();
        labelShown = aWizard.lblNoUpdates()->isVisible();
        if (sqlite)
            saveScreenshot(aWizard, QStringLiteral("frmAdminAutoUpdate-3-none"));
        return false;
    });
    window.actAutoUpdate()->trigger();
    // With nothing newer, Next stays disabled and the label is visible.
    EXPECT_FALSE(nextEnabled);
    EXPECT_TRUE(labelShown);
    EXPECT_FALSE(started);
    EXPECT_EQ(m_kit->installedRows(), m_installed);
}

TEST_P(AutoUpdateTest, KonecDuringADownloadEndsTheTransferAndTheWizardAtOnce)
{
    UpdateSite site(64);
    ASSERT_TRUE(site.started());
    // A 32 MB file behind the throttle cannot finish before the cancel, so its progress can show
    // that the transfer stopped.
    site.publish(goodDefinition(site) + "\n[BASE_COMPONENTS]\nVersionMajor=1\nVersionMinor=0\n"
                 + site.addFile(QStringLiteral("base-1.0.tar"), QByteArray(32 * 1024 * 1024, 'z')));
    const QMap<QString, QByteArray> before = site.installation();
    TfrmAdminMain window(&m_kit->manager());
    bool started = false;
    window.OnStartUpdater = [&started](const QString &) { return started = true; };
    // The download's progress from the moment Konec is clicked: -1 until then.
    int cancelledAt = -1;
    int highestAfter = -1;
    int maximum = -1;
    QTimer poll;
    poll.setInterval(5);
    // Passes the proxy and status pages with GoNext directly; once the download page shows
    // progress above 20, it records the bar and clicks Konec once.
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto *wizard = qobject_cast<TfrmAdminAutoUpdate *>(QApplication::activeModalWidget());
        if (!wizard)
            return;
        const int page = wizard->pgctrlUpdate()->ActivePage();
        if (page == TfrmAdminAutoUpdate::sheetProxy || page == TfrmAdminAutoUpdate::sheetShowVersionStatus)
            wizard->pgctrlUpdate()->GoNext();
        else if (page == TfrmAdminAutoUpdate::sheetGetAllUpdates && wizard->pbGlobalDownload()->value() > 20
                 && cancelledAt < 0) {
            QProgressBar *bar = wizard->pbGlobalDownload();
            cancelledAt = highestAfter = bar->value();
            maximum = bar->maximum();
            // Every later progress value raises highestAfter; if the transfer went on to the end,
            // it would reach the maximum.
            QObject::connect(bar, &QProgressBar::valueChanged, [&](int aValue) { highestAfter = std::max(highestAfter, aValue); });
            QTest::mouseClick(wizard->pgctrlUpdate()->Button(TkoWizardButton::Cancel), Qt::LeftButton);
        }
    });
    poll.start();
    window.actAutoUpdate()->trigger();
    poll.stop();
    ASSERT_GE(cancelledAt, 0) << "the download page was reached";
    // Below the maximum means the transfer ended before the whole file arrived.
    EXPECT_LT(highestAfter, maximum) << "the transfer ended before the file was whole (from " << cancelledAt << ")";
    EXPECT_TRUE(m_kit->shownTexts().isEmpty()) << "ended by the user: no error to show";
    // The cut-off file is not left in the update folder.
    EXPECT_FALSE(site.updateFolder().contains(QStringLiteral("base-1.0.tar")));
    EXPECT_EQ(site.installation(), before);
    EXPECT_EQ(m_kit->installedRows(), m_installed);
    EXPECT_FALSE(started);
}

TEST_P(AutoUpdateTest, KoAdminRefusesTheUpdateWhereTheProgramFolderIsNotWritable)
{
    QTemporaryDir folder;
    // A subfolder that does not exist, so the program folder cannot be written and this is not the
    // installation machine.
    SetProgramFolder(folder.filePath(QStringLiteral("jinde")));
    TfrmAdminMain window(&m_kit->manager());
    window.actAutoUpdate()->trigger();
    // Reset before the checks, so an early end of the test cannot leave the folder set.
    SetProgramFolder(QString());
    // The one message is all that happens; no wizard is shown.
    EXPECT_EQ(m_kit->shownTexts(), QStringList{t("Aktualizaci KolMaru musíte spustit na počítači, kde byl Kolmar nainstalován.")});
}

// Runs each AutoUpdateTest under SQLite and PostgreSQL, named after the engine by testEngineName.
INSTANTIATE_TEST_SUITE_P(Engines, AutoUpdateTest, ::testing::Values(TestEngine::Sqlite, TestEngine::Postgres),
                         [](const auto &info) { return testEngineName(info.param); });
