// Opening attached files: the stored name is reduced to a plain file name inside a fresh private folder, the
// file is kept until the user confirms they have finished, then the file and the folder are removed.
#include "koVyukaTestFixture.h"

#include <koVyukaIntfUnit.h>
#include <koVyukaTemFiles.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTemporaryDir>

namespace {

// Records what the open-file hook saw at the moment of opening. The tests check it only after
// ExecuteTemFiles has returned, and by then the file and its folder are already gone, so the bytes
// and the folder permissions have to be captured inside the hook.
struct Opened
{
    QString path;
    QByteArray content;
    // The permissions of the folder holding the file, read while it still exists. The first test
    // checks that no group or other bits are set and that the owner can write.
    QFileDevice::Permissions folderPermissions;
};

// The fixture is run once per database engine. In place of the desktop opener it installs a hook
// that records each opened file, can change the file, and can answer with a refusal. The messages
// shown through m_kit are how the tests see what the user was told.
class VyukaTemFilesTest : public VyukaTest
{
protected:
    void SetUp() override
    {
        VyukaTest::SetUp();
        // A skipped run stops here. In that case no hook is installed and nothing else is
        // prepared.
        if (IsSkipped())
            return;
        ASSERT_TRUE(InstallAll());
        // The hook that was in place is kept so that TearDown can put it back. The lambda captures
        // this, so it must not outlive the fixture.
        m_previous = koVyukaSetOpenFileHook([this](const QString &aFile) {
            QFile file(aFile);
            file.open(QIODevice::ReadOnly);
            m_opened.push_back({aFile, file.readAll(), QFile::permissions(QFileInfo(aFile).path())});
            // Used by the changed-file test. Reopening for append and writing extra bytes makes
            // the file differ from what was written out, which is what makes the "changed while
            // open" message appear.
            if (m_change) {
                file.close();
                file.open(QIODevice::Append);
                file.write("změna");
            }
            // An empty string means the file was taken; any other text is the reason it was not,
            // and that reason is shown to the user.
            return m_refusal;
        });
        // Messages left over from installing the modules are dropped, so that each test counts
        // only its own.
        m_kit->shown().clear();
    }
    // Puts the saved hook back so that the desktop opener is not left replaced after this suite.
    void TearDown() override { koVyukaSetOpenFileHook(m_previous); }

    int file(const QString &aName, const QByteArray &aData)
    {
        // Inserts an attachment row with the given stored name and bytes. It returns the new ID,
        // which is the argument ExecuteTemFiles takes.
        return insert(QStringLiteral("sznTemFiles"), {{"FileName", aName}, {"Data", aData}, {"Nazev", QStringLiteral("Příloha")}});
    }

    QList<Opened> m_opened;
    bool m_change = false;
    QString m_refusal; // why the desktop does not take the file; empty: it does
    TkoVyukaOpenFile m_previous;
};

} // namespace

TEST_P(VyukaTemFilesTest, HostileNamesStayInsideTheirFolderWhichIsRemovedAfterwards)
{
    // The explicit length keeps the NUL and the 0xFF byte. Without it the literal would stop at
    // the NUL, and the content comparison would not show whether the bytes were written out
    // unchanged. "obsah souboru" is 13 bytes, plus 2 gives 15.
    const QByteArray data("obsah souboru\0\xff", 15);
    struct Case
    {
        QString stored;
        QString opened;
    };
    // Each stored name loses every directory part, whether the separator is a slash or a backslash
    // and whether or not a drive letter is present. For example, "C:\Windows\system32\x.exe" is
    // opened as "x.exe". A plain name is kept as it is, including spaces and accented letters.
    const QList<Case> cases{{QStringLiteral("../../.bashrc"), QStringLiteral(".bashrc")},
                            {QStringLiteral("..\\..\\zlý.txt"), QStringLiteral("zlý.txt")},
                            {QStringLiteral("C:\\Windows\\system32\\x.exe"), QStringLiteral("x.exe")},
                            {QStringLiteral("/etc/passwd"), QStringLiteral("passwd")},
                            {QStringLiteral("Výsledky 2024.docx"), QStringLiteral("Výsledky 2024.docx")}};
    for (const Case &c : cases) {
        m_opened.clear();
        koVyukaIntf->ExecuteTemFiles(nullptr, file(c.stored, data));
        // If the hook was not called exactly once, the loop stops here and prints the stored name
        // and whatever was shown.
        ASSERT_EQ(m_opened.size(), 1) << qPrintable(c.stored) << qPrintable(m_kit->shown().join('\n'));
        const QFileInfo opened(m_opened.at(0).path);
        EXPECT_EQ(opened.fileName(), c.opened);
        EXPECT_EQ(m_opened.at(0).content, data);
        const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup
                                                | QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
        EXPECT_EQ(m_opened.at(0).folderPermissions & others, QFileDevice::Permissions());
        EXPECT_TRUE(m_opened.at(0).folderPermissions.testFlag(QFileDevice::WriteOwner));
        // These checks run after ExecuteTemFiles has returned, so the confirmation and the removal
        // of the file and its folder both happen within that one call.
        EXPECT_FALSE(opened.exists());
        EXPECT_FALSE(QFileInfo::exists(opened.path()));
    }
    // The user was asked each time to confirm they had finished, and nothing else was said.
    EXPECT_EQ(m_kit->shown().size(), cases.size()) << qPrintable(m_kit->shown().join('\n'));
    // Only the first message's wording is checked; the count above already covers the rest.
    EXPECT_TRUE(m_kit->shown().at(0).contains(QStringLiteral("potvrďte to tlačítkem OK")));
}

TEST_P(VyukaTemFilesTest, TwoOpeningsUseTwoFoldersBothRemoved)
{
    const int id = file(QStringLiteral("a.txt"), "A");
    koVyukaIntf->ExecuteTemFiles(nullptr, id);
    koVyukaIntf->ExecuteTemFiles(nullptr, id);
    ASSERT_EQ(m_opened.size(), 2);
    const QString first = QFileInfo(m_opened.at(0).path).path();
    const QString second = QFileInfo(m_opened.at(1).path).path();
    // Opening the same row twice gives two different folders, so the second opening never finds
    // the first one's copy.
    EXPECT_NE(first, second);
    EXPECT_FALSE(QFileInfo::exists(first));
    EXPECT_FALSE(QFileInfo::exists(second));
}

TEST_P(VyukaTemFilesTest, AFileChangedWhileOpenIsReportedAndStillRemoved)
{
    m_change = true;
    koVyukaIntf->ExecuteTemFiles(nullptr, file(QStringLiteral("zapis.rtf"), "{\\rtf1}"));
    ASSERT_EQ(m_opened.size(), 1);
    EXPECT_FALSE(QFileInfo::exists(QFileInfo(m_opened.at(0).path).path()));
    // Two messages are expected: the confirmation, and then at index 1 the report that the file
    // was changed. The folder is removed even so.
    ASSERT_EQ(m_kit->shown().size(), 2) << qPrintable(m_kit->shown().join('\n'));
    EXPECT_TRUE(m_kit->shown().at(1).contains(QStringLiteral("byl během otevření změněn")));
}

TEST_P(VyukaTemFilesTest, MissingRowsAndUnusableNamesAreReportedAndOpenNothing)
{
    // The calls go through CallProcedure with raw arguments, so parsing of the ID is covered too.
    // 999999 is an ID with no row. The names "..", "dir/" and the empty name all leave no file
    // name once reduced, and each call must give exactly one error message without calling the
    // hook.
    const QList<TkoArgs> calls{{TkoArg::integer(999999)},
                               {TkoArg::integer(file(QStringLiteral(".."), "x"))},
                               {TkoArg::integer(file(QStringLiteral("dir/"), "x"))},
                               {TkoArg::integer(file(QString(), "x"))}};
    for (const TkoArgs &args : calls)
        koAppServices->CallProcedure(nullptr, QStringLiteral("koVyuka"), QStringLiteral("ExecuteTemFiles"), args);
    EXPECT_TRUE(m_opened.isEmpty());
    ASSERT_EQ(m_kit->shown().size(), calls.size()) << qPrintable(m_kit->shown().join('\n'));
    for (const QString &line : m_kit->shown())
        EXPECT_TRUE(line.contains(QStringLiteral("Došlo k chybě při pokusu o otevření souboru.\r\n\r\n"))) << qPrintable(line);
    // Without an ID nothing happens at all.
    koAppServices->CallProcedure(nullptr, QStringLiteral("koVyuka"), QStringLiteral("ExecuteTemFiles"), {});
    // A call with no arguments shows nothing, so the count stays where it was.
    EXPECT_EQ(m_kit->shown().size(), calls.size());
}

INSTANTIATE_TEST_SUITE_P(Engines, VyukaTemFilesTest, ::testing::Values(TestEngine::Sqlite, TestEngine::Postgres),
                         [](const auto &info) { return testEngineName(info.param); });

TEST_P(VyukaTemFilesTest, AFileNothingCouldOpenIsReportedWithItsReasonAndRemoved)
{
    // A non-empty refusal makes the hook answer as though no application took the file.
    m_refusal = QStringLiteral("pro tento typ souboru není nastavena žádná aplikace");
    koVyukaIntf->ExecuteTemFiles(nullptr, file(QStringLiteral("tabulka.ods"), "PK"));
    ASSERT_EQ(m_opened.size(), 1);
    EXPECT_FALSE(QFileInfo::exists(QFileInfo(m_opened.at(0).path).path()));
    ASSERT_EQ(m_kit->shown().size(), 1) << qPrintable(m_kit->shown().join('\n'));
    const QString said = m_kit->shown().at(0);
    // When the file is refused, only one message is shown. It names the file and carries the
    // hook's reason, and the open-file confirmation text does not appear in it.
    EXPECT_FALSE(said.contains(QStringLiteral("je otevřen"))) << qPrintable(said);
    EXPECT_TRUE(said.contains(QStringLiteral("tabulka.ods"))) << qPrintable(said);
    EXPECT_TRUE(said.contains(m_refusal)) << qPrintable(said);
}

// The desktop's opener as it answers when nothing takes a file (xdg-open's exit codes), run as a real program.
TEST(VyukaOpenInDesktop, TheOpenersExitCodeBecomesTheReason)
{
    QTemporaryDir bin;
    ASSERT_TRUE(bin.isValid());
    const QByteArray path = qgetenv("PATH");
    const auto restore = qScopeGuard([path] { qputenv("PATH", path); });
    // The directory holding the fake opener is put in front of PATH, joined with ':' as on POSIX
    // systems, so the search finds it before any installed one. The scope guard restores PATH even
    // when an ASSERT leaves the test early.
    qputenv("PATH", QFile::encodeName(bin.path()) + ':' + path);
    const struct
    {
        int Code;
        const char *Reason; // empty: taken
    } cases[] = {{0, ""}, {2, "soubor neexistuje"}, {3, "xdg-open"}, {4, "není nastavena žádná aplikace"}, {9, "chybou 9"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Code);
        QFile opener(QDir(bin.path()).filePath(QStringLiteral("xdg-open")));
        // The script is rewritten for each case. The old file is removed first so that the new
        // exit code replaces the old one rather than being appended to it.
        opener.remove();
        ASSERT_TRUE(opener.open(QIODevice::WriteOnly));
        opener.write(QByteArray("#!/bin/sh\nexit ") + QByteArray::number(c.Code) + "\n");
        opener.close();
        // Without the owner-execute bit the shell script could not be run as a program.
        opener.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        // The path passed does not exist, and the script ignores its argument, so only the exit
        // code decides the result.
        const QString reason = koVyukaOpenInDesktop(QDir(bin.path()).filePath(QStringLiteral("a.txt")));
        // Exit 0 must give an empty reason. Codes 2, 3 and 4 each must give their own text, and
        // the unlisted code 9 a text that carries the number.
        if (*c.Reason == 0)
            EXPECT_TRUE(reason.isEmpty()) << qPrintable(reason);
        else
            EXPECT_TRUE(reason.contains(QString::fromUtf8(c.Reason))) << qPrintable(reason);
    }
}
