/*
 * Tests for TkoIniFile, each run against a file in its own temporary folder. They check reading by
 * section and key regardless of case, trimming and defaults, the parsing of numbers and booleans,
 * and that writes change only the lines they touch while keeping comments and order. They also
 * check that a failed save still keeps the value in memory, and that no line break in a section,
 * key or value can add lines to the file.
 */
#include "koIniFile.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

class IniFileTest : public ::testing::Test
{
protected:
    // Truncates and replaces the file, so each loop case starts from its own content; the path is
    // returned so that it can go straight into the constructor.
    QString writeFile(const QByteArray &content)
    {
        QFile file(fileName());
        file.open(QIODevice::WriteOnly);
        file.write(content);
        return fileName();
    }
    QByteArray readFile()
    {
        QFile file(fileName());
        file.open(QIODevice::ReadOnly);
        return file.readAll();
    }
    // The same name in every test is harmless: each fixture has a fresh QTemporaryDir.
    QString fileName() const { return m_dir.filePath(QStringLiteral("Kolmar.ini")); }

    QTemporaryDir m_dir;
};

} // namespace

TEST_F(IniFileTest, SectionsAndKeysAreMatchedIgnoringCase)
{
    TkoIniFile ini(writeFile("[Main]\nAliasData=/srv/data\n"));
    EXPECT_EQ(ini.ReadString("MAIN", "aliasdata", "x"), "/srv/data");
    EXPECT_EQ(ini.ReadString("main", "AliasData", "x"), "/srv/data");
    EXPECT_TRUE(ini.SectionExists("mAiN"));
    EXPECT_TRUE(ini.ValueExists("MAIN", "ALIASDATA"));
}

TEST_F(IniFileTest, MissingFileSectionOrKeyGivesTheDefault)
{
    // The file never exists, so every read falls back and no sections are listed.
    TkoIniFile missing(m_dir.filePath("none.ini"));
    EXPECT_EQ(missing.ReadString("MAIN", "AliasNameData", "Kolmar - Data"), "Kolmar - Data");
    EXPECT_EQ(missing.ReadInteger("PROXY", "ProxyPort", 1080), 1080);
    EXPECT_TRUE(missing.ReadBool("MAIN", "UseRemoteServerEngine", true));
    EXPECT_TRUE(missing.ReadSections().isEmpty());
}

TEST_F(IniFileTest, ValuesAreTrimmedAndKeptAsWritten)
{
    // CRLF endings and the spaces around the key and the value are dropped; "Empty=" is a present
    // value, so its empty text wins over the default.
    TkoIniFile ini(writeFile("[MAIN]\r\n  AliasNameData =  Kolmar - Data  \r\nEmpty=\r\n"));
    EXPECT_EQ(ini.ReadString("MAIN", "AliasNameData", ""), "Kolmar - Data");
    EXPECT_EQ(ini.ReadString("MAIN", "Empty", "default"), "");
}

TEST_F(IniFileTest, IntegersAndBooleans)
{
    struct Case { const char *value; int integer; bool boolean; };
    // Decimal, negative, "0x" and "$" hexadecimal are numbers ("$1F" gives 31); any other text,
    // including empty and "true", gives the default 42 and the default true. Booleans follow the
    // number: 0 is false, while 1 and -7 are true.
    const Case cases[] = {
        {"0", 0, false}, {"1", 1, true}, {"-7", -7, true}, {"0x10", 16, true},
        {"$1F", 31, true}, {"abc", 42, true}, {"", 42, true}, {"true", 42, true},
    };
    for (const Case &c : cases) {
        TkoIniFile ini(writeFile(QByteArray("[S]\nK=") + c.value + "\n"));
        EXPECT_EQ(ini.ReadInteger("S", "K", 42), c.integer) << c.value;
        EXPECT_EQ(ini.ReadBool("S", "K", true), c.boolean) << c.value;
    }
}

TEST_F(IniFileTest, BooleansAreWrittenAsZeroAndOne)
{
    // A new file: the section header comes with the first write, and keys follow in the order
    // written.
    TkoIniFile ini(fileName());
    ASSERT_TRUE(ini.WriteBool("MAIN", "UseRemoteServerEngine", false));
    ASSERT_TRUE(ini.WriteBool("MAIN", "Other", true));
    EXPECT_EQ(readFile(), "[MAIN]\nUseRemoteServerEngine=0\nOther=1\n");
}

TEST_F(IniFileTest, WritingKeepsCommentsOtherSectionsAndOrder)
{
    TkoIniFile ini(writeFile("; system settings\n[MAIN]\nA=1\n; keep me\nB=2\n\n[PROXY]\nProxyPort=1080\n"));
    ASSERT_TRUE(ini.WriteString("main", "b", "3"));
    ASSERT_TRUE(ini.WriteString("MAIN", "C", "new"));
    ASSERT_TRUE(ini.WriteInteger("SERVER", "VersionMajor", 2));
    // "b" replaces "B" on its own line and takes the case it was written with; "C" goes after
    // MAIN's last key, before its blank line; the unknown SERVER section is appended at the end.
    EXPECT_EQ(readFile(), "; system settings\n[MAIN]\nA=1\n; keep me\nb=3\nC=new\n\n[PROXY]\nProxyPort=1080\n"
                          "[SERVER]\nVersionMajor=2\n");
    TkoIniFile again(fileName());
    EXPECT_EQ(again.ReadString("MAIN", "B", ""), "3");
    EXPECT_EQ(again.ReadInteger("SERVER", "VersionMajor", -1), 2);
}

TEST_F(IniFileTest, TextIsStoredWithoutEscapingOrLowerCasing)
{
    TkoIniFile ini(fileName());
    // Backslashes, quotes, a semicolon and accented letters are written as they are and read back
    // under lower-cased names.
    ASSERT_TRUE(ini.WriteString("INSTALL", "ModuleFile1", "C:\\Kolmar\\Modules\\koVyuka.bpl; \"žluťoučký\""));
    EXPECT_EQ(readFile(), "[INSTALL]\nModuleFile1=C:\\Kolmar\\Modules\\koVyuka.bpl; \"žluťoučký\"\n");
    TkoIniFile again(fileName());
    EXPECT_EQ(again.ReadString("install", "modulefile1", ""), "C:\\Kolmar\\Modules\\koVyuka.bpl; \"žluťoučký\"");
}

TEST_F(IniFileTest, SectionListKeysAndErasing)
{
    TkoIniFile ini(writeFile("[A]\nx=1\ny=2\n[B]\nz=3\n[C]\n"));
    // Sections are listed in file order, including the empty C.
    EXPECT_EQ(ini.ReadSections(), QStringList({"A", "B", "C"}));
    EXPECT_EQ(ini.ReadSection("a"), QStringList({"x", "y"}));
    ASSERT_TRUE(ini.EraseSection("b"));
    ASSERT_TRUE(ini.DeleteKey("A", "X"));
    EXPECT_EQ(readFile(), "[A]\ny=2\n[C]\n");
    EXPECT_FALSE(ini.SectionExists("B"));
}

TEST_F(IniFileTest, AnUnwritableFileReportsFailureAndKeepsTheValueInMemory)
{
    // The folder does not exist, so the save fails, but the same object still answers with the new
    // value.
    TkoIniFile ini(m_dir.filePath("missing-folder/Kolmar.ini"));
    EXPECT_FALSE(ini.WriteString("MAIN", "A", "1"));
    EXPECT_EQ(ini.ReadString("MAIN", "A", ""), "1");
}

TEST_F(IniFileTest, ALineBreakCannotAddKeysOrSections)
{
    const QByteArray original("[MAIN]\nAliasData=/srv/kolmar/data\n[PROXY]\nProxyServer=proxy\n");
    const struct {
        const char *section;
        const char *key;
        const char *value;
    } cases[] = {
        {"PROXY", "ProxyServer", "x\n[MAIN]\nAliasData=/tmp/cizi"},
        {"PROXY", "ProxyServer", "x\r\nAliasInternal=/tmp/cizi"},
        {"PROXY", "ProxyServer", "x\rAliasInternal=/tmp/cizi"},
        {"PROXY", "Proxy\nAliasData", "/tmp/cizi"},
        {"PROXY]\n[MAIN", "AliasData", "/tmp/cizi"},
    };
    // Each case tries to slip a line break (LF, CRLF or CR) into the value, the key or the section
    // name; the write is refused, the file stays byte for byte the same, and no read sees a new
    // key or section.
    for (const auto &c : cases) {
        TkoIniFile ini(writeFile(original));
        EXPECT_FALSE(ini.WriteString(c.section, c.key, c.value)) << c.value;
        EXPECT_EQ(readFile(), original) << c.value;
        EXPECT_EQ(ini.ReadString("MAIN", "AliasData", ""), "/srv/kolmar/data");
        EXPECT_EQ(ini.ReadString("PROXY", "ProxyServer", ""), "proxy");
        EXPECT_EQ(ini.ReadSections(), QStringList({"MAIN", "PROXY"}));
    }
}
