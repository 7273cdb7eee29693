// Proxy settings in the system ini file, with the password encrypted per user.
#include "koModuleManager.h"
#include "koMsgDisp.h"
#include "koProxyLoader.h"

#include <koApplicationServices.h>
#include <koIniFile.h>

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <sys/stat.h>

namespace {

// Each test gets a fresh QTemporaryDir, so no ini or key file exists until a test writes one.
class ProxyLoaderTest : public ::testing::Test
{
protected:
    std::unique_ptr<TkoProxyLoader> makeLoader()
    {
        // The key names are set before LoadInfo because LoadInfo reads the ini file through them.
        auto loader = TkoProxyInfo::Create<TkoProxyLoader>();
        loader->INIFileName = iniFile();
        loader->INISection = QStringLiteral("PROXY");
        loader->ININameUseProxy = QStringLiteral("UseProxy");
        loader->ININameServer = QStringLiteral("ProxyServer");
        loader->ININamePort = QStringLiteral("ProxyPort");
        loader->ININameAuthenticate = QStringLiteral("ProxyAuthenticate");
        loader->ININameUserName = QStringLiteral("ProxyUserName");
        loader->ININamePassword = QStringLiteral("ProxyPassword");
        loader->KeyFileName = keyFile();
        loader->LoadInfo();
        return loader;
    }

    QString iniFile() const { return m_dir.filePath(QStringLiteral("Kolmar.ini")); }
    // The key sits in a "config" subfolder that does not exist at first, so the first save with a
    // password has to create it.
    QString keyFile() const { return m_dir.filePath(QStringLiteral("config/proxy.key")); }
    QString storedPassword() const
    {
        // Reads the raw stored text straight from the ini file, without the loader's decryption.
        return TkoIniFile(iniFile()).ReadString(QStringLiteral("PROXY"), QStringLiteral("ProxyPassword"), QString());
    }

    QTemporaryDir m_dir;
};

} // namespace

TEST_F(ProxyLoaderTest, WithoutAFileTheDefaultsHold)
{
    // This loader has no file names and LoadInfo is never called, so it shows the built-in
    // defaults, such as port 1080.
    auto loader = TkoProxyInfo::Create<TkoProxyLoader>();
    EXPECT_FALSE(loader->UseProxy);
    EXPECT_TRUE(loader->Server.isEmpty());
    EXPECT_EQ(loader->Port, 1080);
    EXPECT_FALSE(loader->Authenticate);
    EXPECT_TRUE(loader->UserName.isEmpty());
    EXPECT_TRUE(loader->Password.isEmpty());
    // LoadInfo on a folder with no ini file keeps the default port.
    EXPECT_EQ(makeLoader()->Port, 1080);
}

TEST_F(ProxyLoaderTest, SavedSettingsLoadAgainAndThePasswordIsNeverStoredInClear)
{
    auto loader = makeLoader();
    loader->UseProxy = true;
    loader->Server = QStringLiteral("proxy.skola.cz");
    loader->Port = 3128;
    loader->Authenticate = true;
    loader->UserName = QStringLiteral("ucitel");
    loader->Password = QStringLiteral("Tajné heslo");
    ASSERT_TRUE(loader->SaveInfo());

    const QString stored = storedPassword();
    // The stream operator prints the stored value when the check fails.
    EXPECT_TRUE(stored.startsWith(QLatin1String(TkoProxyLoader::EncryptedPrefix))) << qPrintable(stored);
    QFile ini(iniFile());
    ASSERT_TRUE(ini.open(QIODevice::ReadOnly));
    // "Tajn" is the ASCII start of the clear password. Searching the raw bytes catches it whatever
    // encoding the file uses for the "é".
    EXPECT_FALSE(ini.readAll().contains("Tajn"));
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(keyFile()).constData(), &info), 0);
    // Only the owner may read and write the key file.
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    // A second loader reading the same ini and key files must get every value back, including the
    // decrypted password.
    auto again = makeLoader();
    EXPECT_TRUE(again->UseProxy);
    EXPECT_EQ(again->Server, QStringLiteral("proxy.skola.cz"));
    EXPECT_EQ(again->Port, 3128);
    EXPECT_TRUE(again->Authenticate);
    EXPECT_EQ(again->UserName, QStringLiteral("ucitel"));
    EXPECT_EQ(again->Password, QStringLiteral("Tajné heslo"));
}

TEST_F(ProxyLoaderTest, AClearPasswordOfAnOlderInstallationIsStillRead)
{
    // A value without EncryptedPrefix is taken as the clear password.
    TkoIniFile(iniFile()).WriteString(QStringLiteral("PROXY"), QStringLiteral("ProxyPassword"), QStringLiteral("stare"));
    EXPECT_EQ(makeLoader()->Password, QStringLiteral("stare"));
}

TEST_F(ProxyLoaderTest, APasswordThatDoesNotOpenWithTheUsersKeyReadsAsEmpty)
{
    auto loader = makeLoader();
    loader->Password = QStringLiteral("heslo");
    ASSERT_TRUE(loader->SaveInfo());
    // Another user's key (or a damaged value) must not give garbage or a crash.
    QFile::remove(keyFile());
    EXPECT_TRUE(makeLoader()->Password.isEmpty());
    // A prefixed value whose body is not valid ciphertext must also read empty.
    TkoIniFile(iniFile()).WriteString(QStringLiteral("PROXY"), QStringLiteral("ProxyPassword"),
                                      QString::fromLatin1(TkoProxyLoader::EncryptedPrefix) + QStringLiteral("AAAA"));
    EXPECT_TRUE(makeLoader()->Password.isEmpty());
}

TEST_F(ProxyLoaderTest, EditSavesOnlyWhenTheUserAccepts)
{
    auto loader = makeLoader();
    bool accept = false;
    // The event gets the values by reference; its return value decides whether the changes are
    // kept and saved.
    loader->OnProxyEditEvent = [&](TkoProxyLoader *, bool &aUseProxy, QString &aServer, int32_t &aPort, bool &,
                                   QString &, QString &aPassword) {
        aUseProxy = true;
        aServer = QStringLiteral("novy.proxy");
        aPort = 8080;
        aPassword = QStringLiteral("nove");
        return accept;
    };

    loader->Edit();
    EXPECT_FALSE(loader->UseProxy);
    // A rejected edit changes nothing in the loader and writes no ini file at all.
    EXPECT_FALSE(QFile::exists(iniFile()));

    accept = true;
    loader->Edit();
    EXPECT_TRUE(loader->UseProxy);
    // A fresh loader reading the file proves the accepted edit was saved, not just kept in memory.
    auto again = makeLoader();
    EXPECT_EQ(again->Server, QStringLiteral("novy.proxy"));
    EXPECT_EQ(again->Port, 8080);
    EXPECT_EQ(again->Password, QStringLiteral("nove"));
}

// A new user account has no settings folder yet: saving makes it (readable by the owner only) and reports
// success, with and without a password, and the settings read back.
TEST_F(ProxyLoaderTest, SettingsAreSavedIntoAFolderThatDoesNotExistYet)
{
    // The loop runs twice, once with no password and once with a non-ASCII one; SCOPED_TRACE
    // labels any failure with the password in use.
    for (const QString &password : {QString(), QStringLiteral("heslo ř")}) {
        SCOPED_TRACE(password.toStdString());
        // Each pass uses its own subtree, so the second pass also starts from folders that do not
        // exist.
        const QString config = m_dir.filePath(password.isEmpty() ? QStringLiteral("bez/.config/Kolmar")
                                                                 : QStringLiteral("s/.config/Kolmar"));
        auto loader = makeLoader();
        loader->INIFileName = config + QStringLiteral("/Kolmar.ini");
        loader->KeyFileName = config + QStringLiteral("/proxy.key");
        loader->UseProxy = true;
        loader->Server = QStringLiteral("proxy.skola.cz");
        loader->Authenticate = !password.isEmpty();
        loader->Password = password;
        EXPECT_TRUE(loader->SaveInfo());
        struct stat info {};
        ASSERT_EQ(::stat(QFile::encodeName(config).constData(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, 0700u);
        // Both the created Kolmar folder and its parent .config folder must be owner-only.
        ASSERT_EQ(::stat(QFile::encodeName(QFileInfo(config).path()).constData(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, 0700u);

        auto again = makeLoader();
        // makeLoader already ran LoadInfo on the fixture's own files, so the paths are redirected
        // and LoadInfo is called again.
        again->INIFileName = loader->INIFileName;
        again->KeyFileName = loader->KeyFileName;
        again->LoadInfo();
        EXPECT_TRUE(again->UseProxy);
        EXPECT_EQ(again->Server, QStringLiteral("proxy.skola.cz"));
        EXPECT_EQ(again->Password, password);
    }
}

TEST_F(ProxyLoaderTest, AnAcceptedEditThatCannotBeSavedIsShownAsAnError)
{
    // A file where the ini file's folder should be: nothing can be written there.
    QFile blocker(m_dir.filePath(QStringLiteral("soubor")));
    // A plain file named "soubor" makes "soubor/Kolmar.ini" impossible to create.
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    auto loader = makeLoader();
    loader->INIFileName = m_dir.filePath(QStringLiteral("soubor/Kolmar.ini"));
    loader->OnProxyEditEvent = [](TkoProxyLoader *, bool &, QString &aServer, int32_t &, bool &, QString &, QString &) {
        aServer = QStringLiteral("novy.proxy");
        return true;
    };
    QStringList errors;
    TkoMessageDispatcher dispatcher;
    dispatcher.OnShowMsgDlgEvent = [&](TkoMessageDispatcher *, const QString &, const QString &aText,
                                       TkoMsgDlgType aType, TkoMsgDlgButtons) {
        // Only error dialogs are counted; every dialog is answered mrOk.
        if (aType == mtError)
            errors.append(aText);
        return mrOk;
    };
    TkoModuleManager services;
    services.SetMessageDispatcher(&dispatcher);
    // The loader reports its save failure through koAppServices, so the manager is installed only
    // for the Edit call. It is cleared right after, so no later code sees a pointer to the
    // manager, which dies at the end of scope.
    koAppServices = &services;
    loader->Edit();
    koAppServices = nullptr;

    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors.first().contains(QStringLiteral("soubor/Kolmar.ini"))) << qPrintable(errors.first());
    // A failed save does not roll the edited values back.
    EXPECT_EQ(loader->Server, QStringLiteral("novy.proxy")) << "the edited values stay for another try";
}

TEST_F(ProxyLoaderTest, APasswordThatCannotBeProtectedLeavesTheStoredOneAsItWas)
{
    auto loader = makeLoader();
    loader->Password = QStringLiteral("puvodni");
    ASSERT_TRUE(loader->SaveInfo());
    const QString before = storedPassword();

    // A file where the key's folder should be: no key can be made or read.
    QFile blocker(m_dir.filePath(QStringLiteral("blokace")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    loader->KeyFileName = m_dir.filePath(QStringLiteral("blokace/proxy.key"));
    loader->Password = QStringLiteral("nove");

    // Saving now fails, and the stored password stays the same, character for character.
    EXPECT_FALSE(loader->SaveInfo());
    EXPECT_EQ(storedPassword(), before);
}
