/*
 * Tests for TkoSettingsStore, each of which sends default-constructed stores to a file in a
 * temporary folder. They check round trips of every value type through registry-style paths,
 * defaults for missing values, listing and deleting keys, and that a store on its own file is kept
 * apart from the default.
 */
#include "koSettingsStore.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

const QString ConfigKey = QStringLiteral("Software\\Orvenik\\NexusDB\\1.xx\\Config");

class SettingsStoreTest : public ::testing::Test
{
protected:
    // SetDefaultFileName is static; TearDown clears it so that stores made after the test do not
    // point into the deleted folder.
    void SetUp() override { TkoSettingsStore::SetDefaultFileName(m_dir.filePath("user.conf")); }
    void TearDown() override { TkoSettingsStore::SetDefaultFileName(QString()); }

    QTemporaryDir m_dir;
};

} // namespace

TEST_F(SettingsStoreTest, ValuesWrittenUnderARegistryPathAreReadBackByAnotherStore)
{
    {
        // The inner scope ends this store before the next one opens, so the reads below come from
        // the file and not from the same object.
        TkoSettingsStore store;
        store.WriteString(ConfigKey, "ServerName", "skola");
        store.WriteString(ConfigKey, "IPAdress", "127.0.0.1");
        store.WriteInteger("Software\\Orvenik\\Kolmar\\Form", "Width", 640);
        store.WriteBool("Software\\Orvenik\\Kolmar\\Form", "Maximized", true);
        // A zero byte and 0xff show that binary values survive the round trip.
        store.WriteBinary("Software\\Orvenik\\Kolmar\\Form", "Layout", QByteArray("\x00\x01\xff", 3));
    }
    TkoSettingsStore store;
    EXPECT_EQ(store.ReadString(ConfigKey, "ServerName"), "skola");
    EXPECT_EQ(store.ReadString(ConfigKey, "IPAdress"), "127.0.0.1");
    EXPECT_EQ(store.ReadInteger("Software\\Orvenik\\Kolmar\\Form", "Width", 0), 640);
    EXPECT_TRUE(store.ReadBool("Software\\Orvenik\\Kolmar\\Form", "Maximized", false));
    EXPECT_EQ(store.ReadBinary("Software\\Orvenik\\Kolmar\\Form", "Layout"), QByteArray("\x00\x01\xff", 3));
}

TEST_F(SettingsStoreTest, MissingValuesGiveTheDefaults)
{
    // The file is fresh, so neither the key nor its values exist yet.
    TkoSettingsStore store;
    EXPECT_EQ(store.ReadString(ConfigKey, "ServerName"), "");
    EXPECT_EQ(store.ReadInteger(ConfigKey, "Port", 7), 7);
    EXPECT_FALSE(store.ReadBool(ConfigKey, "Flag", false));
    EXPECT_FALSE(store.KeyExists(ConfigKey));
    EXPECT_FALSE(store.ValueExists(ConfigKey, "ServerName"));
}

TEST_F(SettingsStoreTest, KeysListAndDelete)
{
    TkoSettingsStore store;
    store.WriteString("Software\\Orvenik\\Kolmar\\A", "x", "1");
    store.WriteString("Software\\Orvenik\\Kolmar\\A", "y", "2");
    store.WriteString("Software\\Orvenik\\Kolmar\\B", "z", "3");
    EXPECT_TRUE(store.KeyExists("Software\\Orvenik\\Kolmar\\A"));
    // Only the direct sub-key names are listed, not full paths.
    EXPECT_EQ(store.SubKeys("Software\\Orvenik\\Kolmar"), QStringList({"A", "B"}));
    EXPECT_EQ(store.ValueNames("Software\\Orvenik\\Kolmar\\A"), QStringList({"x", "y"}));
    store.DeleteValue("Software\\Orvenik\\Kolmar\\A", "x");
    store.DeleteKey("Software\\Orvenik\\Kolmar\\B");
    // Deleting the value x leaves y; deleting B removes it from its parent's list.
    EXPECT_EQ(store.SubKeys("Software\\Orvenik\\Kolmar"), QStringList({"A"}));
    EXPECT_EQ(store.ValueNames("Software\\Orvenik\\Kolmar\\A"), QStringList({"y"}));
}

TEST_F(SettingsStoreTest, AStoreOnItsOwnFileIsIndependentOfTheDefault)
{
    // A file given to the constructor is used in place of the default file.
    TkoSettingsStore own(m_dir.filePath("other.conf"));
    own.WriteString(ConfigKey, "ServerName", "jiny");
    TkoSettingsStore user;
    EXPECT_EQ(user.ReadString(ConfigKey, "ServerName"), "");
}
