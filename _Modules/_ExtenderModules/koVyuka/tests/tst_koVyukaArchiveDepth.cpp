#include "koVyukaTestFixture.h"

#include "frmVyukaArchiveWizardParts.h"
#include "frmVyukaTemCelkyExportUnit.h"
#include "frmVyukaTemCelkyImportUnit.h"
#include "frmVyukaTemCelkyUnit.h"
#include "koVyukaArchive.h"
#include "koVyukaQDB.h"

#include <SqlConnection.h>
#include <koApplicationServices.h>
#include <koDBTreeList.h>
#include <koException.h>
#include <koExtUtils.h>
#include <koMsgDisp.h>
#include <koTestMain.h>
#include <koWizard.h>
#include <koZipArchive.h>

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>
#include <QTreeWidget>

#include <zip.h>

#include <deque>
#include <memory>

// Unit trees of any depth in the archive wizards and the thematic units window, a destination deleted while the
// wizard waits, the archive read where it lies, and what the refusals say.

namespace {

void click(QWidget *aWidget)
{
    ASSERT_TRUE(aWidget);
    ASSERT_TRUE(aWidget->isVisible()) << aWidget->objectName().toStdString();
    ASSERT_TRUE(aWidget->isEnabled()) << aWidget->objectName().toStdString();
    QTest::mouseClick(aWidget, Qt::LeftButton, {}, QPoint(qMin(10, aWidget->width() / 2), aWidget->height() / 2));
    QApplication::processEvents();
}

// Clicks into the edit and types the text, key by key, into whatever took the focus.
void typeInto(QWidget *aEdit, const QString &aText)
{
    click(aEdit);
    QWidget *focus = QApplication::focusWidget();
    ASSERT_EQ(focus, aEdit);
    QTest::keyClicks(focus, aText);
    QApplication::processEvents();
}

// Shows the import wizard, moves past its first page and types the file's path into the source field.
TkoWizard *typeSourceFile(TfrmVyukaTemCelkyImport &aForm, const QString &aFile)
{
    aForm.show();
    QApplication::processEvents();
    TkoWizard *wizard = aForm.wzrdImport;
    click(wizard->Button(TkoWizardButton::Next));
    typeInto(aForm.dtSourceFileName, aFile);
    return wizard;
}

// Clicks on a unit of a tree (its levels above must be open).
void clickItem(QTreeWidget *aTree, QTreeWidgetItem *aItem)
{
    ASSERT_TRUE(aItem);
    aTree->scrollToItem(aItem);
    const QRect rect = aTree->visualItemRect(aItem);
    ASSERT_TRUE(rect.isValid());
    QTest::mouseClick(aTree->viewport(), Qt::LeftButton, {}, rect.center());
    QApplication::processEvents();
}

int itemCount(QTreeWidget *aTree)
{
    int count = 0;
    for (QTreeWidgetItemIterator it(aTree); *it; ++it)
        ++count;
    return count;
}

int levelOf(const QTreeWidgetItem *aItem)
{
    int level = 0;
    for (const QTreeWidgetItem *up = aItem->parent(); up; up = up->parent())
        ++level;
    return level;
}

// The deepest open level of a tree (0: only the top level shows).
int openLevels(QTreeWidget *aTree)
{
    int deepest = 0;
    for (QTreeWidgetItemIterator it(aTree); *it; ++it)
        if ((*it)->isExpanded() && (*it)->childCount() > 0)
            deepest = std::max(deepest, levelOf(*it) + 1);
    return deepest;
}

QByteArray readAll(const QString &aFile)
{
    QFile file(aFile);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeFile(const QString &aFile, const QByteArray &aBytes)
{
    QFile out(aFile);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
    out.write(aBytes);
}

using Members = QList<QPair<QByteArray, QByteArray>>;

// A zip archive of exactly these members; disguised with "ko" unless aPlain.
void writeZip(const QString &aFile, const Members &aMembers, bool aPlain = false)
{
    const QString plain = aPlain ? aFile : aFile + ".zip";
    int error = 0;
    zip_t *zip = zip_open(QFile::encodeName(plain).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    ASSERT_TRUE(zip);
    for (const auto &member : aMembers) {
        zip_source_t *source = zip_source_buffer(zip, member.second.constData(), member.second.size(), 0);
        ASSERT_GE(zip_file_add(zip, member.first.constData(), source, ZIP_FL_ENC_UTF_8), 0);
    }
    ASSERT_EQ(zip_close(zip), 0);
    if (!aPlain) {
        CrackZipFile(plain, aFile);
        QFile::remove(plain);
    }
}

// The members of an archive of ours.
Members membersOf(const QString &aArchive)
{
    Members members;
    ZipReader zip(aArchive, ZipReader::Limits(), true);
    for (const QString &name : zip.memberNames())
        members << qMakePair(name.toUtf8(), zip.readMember(name));
    return members;
}

// The members with one table changed by SQL statements run on a copy of it.
Members editTable(const Members &aMembers, const QByteArray &aName, const QStringList &aStatements, const QString &aFolder)
{
    Members changed = aMembers;
    const QString file = QDir(aFolder).filePath(QStringLiteral("edit.nx1"));
    for (auto &member : changed) {
        if (member.first != aName)
            continue;
        writeFile(file, member.second);
        {
            auto conn = SqlConnection::openSqlite(file);
            for (const QString &statement : aStatements)
                conn->execDirect(statement);
            conn->execDirect(QStringLiteral("PRAGMA journal_mode=DELETE"));
        }
        member.second = readAll(file);
        QFile::remove(file);
    }
    return changed;
}

// A chain of units from archive ID 2 to aLevels under the archive's root (ID 1): aLevels levels in all.
QStringList chainStatements(int aLevels)
{
    return {QStringLiteral("WITH RECURSIVE chain(n) AS (SELECT 2 UNION ALL SELECT n + 1 FROM chain WHERE n < %1) "
                           "INSERT INTO sznTemCelky (ID, ParentID, Nazev, DatumPosledniZmeny, BodovaniOtazek) "
                           "SELECT n, n - 1, 'Úroveň ' || n, (SELECT DatumPosledniZmeny FROM sznTemCelky WHERE ID = 1), 0 "
                           "FROM chain")
                .arg(aLevels)};
}

// Texts of the engines and of the zip library that must never reach a Czech message.
const QStringList &foreignTexts()
{
    static const QStringList texts{"Not a zip", "No such file", "already exists", "database is locked", "BEGIN",
                                   "INSERT", "SELECT", "Inconsistent", "Read error", "temp.zip",
                                   "not a database", "malformed"};
    return texts;
}

::testing::AssertionResult czechOnly(const QString &aMessage)
{
    for (const QString &text : foreignTexts())
        if (aMessage.contains(text, Qt::CaseInsensitive))
            return ::testing::AssertionFailure() << "\"" << text.toStdString() << "\" in: " << aMessage.toStdString();
    return ::testing::AssertionSuccess();
}

} // namespace

class ArchiveDepthTest : public VyukaTest
{
protected:
    void SetUp() override
    {
        VyukaTest::SetUp();
        if (IsSkipped())
            return;
        ASSERT_TRUE(InstallAll());
        m_kit->manager().koMessageDispatcher()->OnShowMsgDlgEvent =
            [this](TkoMessageDispatcher *, const QString &, const QString &aText, TkoMsgDlgType,
                   TkoMsgDlgButtons aButtons) {
                m_kit->shown().append(aText);
                return aButtons.Contains(mbYes) ? mrYes : mrOk;
            };
        m_kit->shown().clear();
    }
    void TearDown() override
    {
        koVyukaSetMergeHook({});
        ZipReader::setOpenObserver({});
    }

    int32_t unit(int32_t aParent, const QString &aName, int aNumber)
    {
        return insert("sznTemCelky", {{"ParentID", aParent},
                                      {"Nazev", aName},
                                      {"GUID", QStringLiteral("{%1-1111-4111-8111-111111111111}").arg(aNumber, 8, 10, QLatin1Char('0'))},
                                      {"DatumPosledniZmeny", QDateTime(QDate(2024, 2, 1), QTime(8, aNumber % 60))}});
    }

    // A chain of aLevels units inserted by SQL, as an older import may have left it: IDs from kChainBase + 1
    // (the top, a root unit) to kChainBase + aLevels (the deepest).
    static constexpr int32_t kChainBase = 100000;
    void insertChain(int aLevels)
    {
        SqlConnection &conn = m_kit->server().Connection(false);
        const bool sqlite = GetParam() == TestEngine::Sqlite;
        const QString number = sqlite ? QStringLiteral("printf('%08d', n)") : QStringLiteral("lpad(n::text, 8, '0')");
        conn.execDirect(QStringLiteral("WITH RECURSIVE chain(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM chain WHERE n < %1) "
                                       "INSERT INTO sznTemCelky (ID, ParentID, Nazev, BodovaniOtazek, Public, GUID) "
                                       "SELECT %2 + n, CASE WHEN n = 1 THEN -1 ELSE %2 + n - 1 END, 'Úroveň ' || n, 0, %3, "
                                       "'{' || %4 || '-2222-4222-8222-222222222222}' FROM chain")
                            .arg(aLevels)
                            .arg(kChainBase)
                            .arg(sqlite ? QStringLiteral("0") : QStringLiteral("false"), number));
        ASSERT_EQ(count("sznTemCelky"), aLevels + m_unitsBefore);
    }

    // An archive of one unit of its own, and its members.
    QString smallArchive(const QString &aName = QStringLiteral("maly.tem"))
    {
        const int32_t id = unit(-1, QStringLiteral("Samostatný celek"), 1);
        ++m_unitsBefore;
        const QString file = m_dir.filePath(aName);
        koVyukaExportArchive(koVyukaUnitsToExport(id, true), file);
        return file;
    }

    QPushButton *button(TkoWizard *aWizard, TkoWizardButton aButton) { return aWizard->Button(aButton); }

    QTemporaryDir m_dir;
    int m_unitsBefore = 0;
};

// An archive deeper than a school's tree can be is refused with the reason before anything is shown or written;
// one of exactly the deepest allowed tree is imported whole, its chain kept.
TEST_P(ArchiveDepthTest, AnArchiveDeeperThanTheLimitIsRefusedBeforeAnythingIsWritten)
{
    const Members members = membersOf(smallArchive());
    struct Case
    {
        int levels;
        bool refused;
    };
    for (const Case &c : {Case{koVyukaMaxArchiveDepth, false}, Case{koVyukaMaxArchiveDepth + 1, true}, Case{27000, true}}) {
        SCOPED_TRACE(c.levels);
        const QString file = m_dir.filePath(QStringLiteral("retez%1.tem").arg(c.levels));
        writeZip(file, editTable(members, "sznTemCelky.nx1", chainStatements(c.levels), m_dir.path()));
        const int before = count("sznTemCelky");
        QString message;
        try {
            const TkoVyukaArchiveContent content = koVyukaReadArchive(file);
            EXPECT_EQ(content.UnitCount(), c.levels);
            koVyukaMergeArchive(content, TkoVyukaImportMode::New, -1);
        } catch (const koException &e) {
            message = e.Message();
        }
        if (c.refused) {
            EXPECT_TRUE(message.contains(QStringLiteral("vnořeny do %1 úrovní").arg(c.levels))) << message.toStdString();
            EXPECT_TRUE(message.contains(QStringLiteral("nejvýše %1").arg(koVyukaMaxArchiveDepth))) << message.toStdString();
            EXPECT_EQ(count("sznTemCelky"), before) << "nothing written";
            continue;
        }
        EXPECT_TRUE(message.isEmpty()) << message.toStdString();
        ASSERT_EQ(count("sznTemCelky"), before + c.levels);
        // The deepest imported unit has the whole chain above it.
        const auto deepest = m_kit->rows(QStringLiteral("SELECT ID FROM sznTemCelky WHERE Nazev = ?"),
                                         {QStringLiteral("Úroveň %1").arg(c.levels)});
        ASSERT_EQ(deepest.size(), 1);
        int levels = 1;
        for (int32_t id = deepest[0].value("id").toInt(); levels <= c.levels + 1; ++levels) {
            id = value("sznTemCelky", id, "ParentID").toInt();
            if (id < 0)
                break;
        }
        EXPECT_EQ(levels, c.levels);
    }

    // In the wizard: the reason is told, the page stays, no tree is filled.
    const QString deep = m_dir.filePath(QStringLiteral("retez27000.tem"));
    TfrmVyukaTemCelkyImport form;
    TkoWizard *wizard = typeSourceFile(form, deep);
    ASSERT_TRUE(button(wizard, TkoWizardButton::Next)->isEnabled()) << "recognised as an archive of ours";
    const int before = count("sznTemCelky");
    m_kit->shown().clear();
    click(button(wizard, TkoWizardButton::Next));
    EXPECT_EQ(wizard->ActivePage(), TfrmVyukaTemCelkyImport::pageSelectSource);
    ASSERT_EQ(m_kit->shown().size(), 1);
    EXPECT_TRUE(m_kit->shown()[0].contains(QStringLiteral("vnořeny do 27000 úrovní"))) << m_kit->shown()[0].toStdString();
    EXPECT_EQ(form.tlSourceTemCelky->topLevelItemCount(), 0);
    EXPECT_EQ(count("sznTemCelky"), before);
}

// A 40,000-level chain already in the database (an older import): the export takes the chain in order but
// writes no archive deeper than an import takes; the thematic units window opens on it with its first levels
// open, a unit found at the bottom is shown, and the window deletes the chain whole.
TEST_P(ArchiveDepthTest, AnExistingDeepTreeOpensInTheUnitsWindowAndIsExportedAndDeleted)
{
    ASSERT_TRUE(m_kit->manager().InstallModule(QStringLiteral("koTextAndMedia.so"))) << qPrintable(m_kit->shown().join('\n'));
    constexpr int kLevels = 40000;
    insertChain(kLevels);
    const QList<int32_t> chain = koVyukaUnitsToExport(kChainBase + 1, true);
    ASSERT_EQ(chain.size(), kLevels);
    EXPECT_EQ(chain.first(), kChainBase + 1);
    EXPECT_EQ(chain.last(), kChainBase + kLevels);
    EXPECT_TRUE(std::is_sorted(chain.begin(), chain.end())) << "pre-order: each level after its parent";
    // Exported whole it would make an archive no import takes: refused before a file is made; its lowest
    // hundred levels are exported.
    const QString file = m_dir.filePath(QStringLiteral("cely.tem"));
    QString message;
    try {
        koVyukaExportArchive(chain, file);
    } catch (const koException &e) {
        message = e.Message();
    }
    EXPECT_TRUE(message.contains(QStringLiteral("vnořeny do %1 úrovní").arg(kLevels))) << message.toStdString();
    EXPECT_FALSE(QFileInfo::exists(file));
    koVyukaExportArchive(koVyukaUnitsToExport(kChainBase + kLevels - koVyukaMaxArchiveDepth + 1, true), file);
    EXPECT_EQ(koVyukaReadArchive(file).UnitCount(), koVyukaMaxArchiveDepth);

    auto window = std::make_unique<TfrmVyukaTemCelky>();
    window->show();
    QApplication::processEvents();
    TkoDBTreeList *tree = window->twTemCelky;
    ASSERT_EQ(tree->DepthFirst().size(), size_t(kLevels));
    const int top = tree->DepthFirst().front();
    const int deepest = tree->DepthFirst().back();
    EXPECT_EQ(tree->Depth(deepest), kLevels - 1);
    // Only the first levels are open.
    int open = 0;
    QModelIndex index = tree->model()->index(0, 0);
    while (index.isValid() && tree->isExpanded(index)) {
        ++open;
        index = tree->model()->index(0, 0, index);
    }
    EXPECT_EQ(open, koVyukaExpandedLevels);
    // Chosen at the bottom (as a search finds it): current, without a crash.
    tree->FocusNode(deepest);
    QApplication::processEvents();
    EXPECT_EQ(tree->FocusedNode(), deepest);
    // Deleted from the top with the tool bar's button: the whole chain goes, in one question round.
    tree->FocusNode(top);
    QApplication::processEvents();
    QWidget *deleteButton = nullptr;
    for (QToolBar *bar : window->findChildren<QToolBar *>())
        if (bar->isVisible() && bar->widgetForAction(window->mnuTemCelkyDel))
            deleteButton = bar->widgetForAction(window->mnuTemCelkyDel);
    ASSERT_TRUE(deleteButton);
    click(deleteButton);
    EXPECT_EQ(count("sznTemCelky"), 0) << qPrintable(m_kit->shown().join('\n'));
    ASSERT_GE(m_kit->shown().size(), 2);
    EXPECT_TRUE(m_kit->shown()[1].contains(QString::number(kLevels))) << m_kit->shown()[1].toStdString();
    window->hide();
}

// The same chain in the archive wizards: the export wizard starts on the unit at the bottom, the import wizard
// offers the tree as destination and places a copy of the bottom unit beside it, under its parent.
TEST_P(ArchiveDepthTest, AnExistingDeepTreeOpensInBothWizards)
{
    constexpr int kLevels = 40000;
    insertChain(kLevels);
    const int32_t bottom = kChainBase + kLevels;
    {
        TfrmVyukaTemCelkyExport form;
        form.SetPreselectedID(bottom);
        form.show();
        QApplication::processEvents();
        click(button(form.wzrdExport, TkoWizardButton::Next));
        ASSERT_EQ(form.wzrdExport->ActivePage(), TfrmVyukaTemCelkyExport::pageSource);
        EXPECT_EQ(itemCount(form.tlTemCelky), kLevels);
        ASSERT_TRUE(form.tlTemCelky->currentItem());
        EXPECT_EQ(koVyukaCurrentUnit(form.tlTemCelky), bottom);
        EXPECT_LE(openLevels(form.tlTemCelky), koVyukaExpandedLevels);
        // "*" on the top unit opens the levels below it, as many as an archive may have.
        clickItem(form.tlTemCelky, form.tlTemCelky->topLevelItem(0));
        ASSERT_EQ(QApplication::focusWidget(), form.tlTemCelky);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Asterisk);
        QApplication::processEvents();
        EXPECT_EQ(openLevels(form.tlTemCelky), koVyukaMaxArchiveDepth + 1);
    }
    const QString file = m_dir.filePath(QStringLiteral("dno.tem"));
    koVyukaExportArchive(koVyukaUnitsToExport(bottom, true), file);
    TfrmVyukaTemCelkyImport form;
    TkoWizard *wizard = typeSourceFile(form, file);
    click(button(wizard, TkoWizardButton::Next));
    ASSERT_EQ(wizard->ActivePage(), TfrmVyukaTemCelkyImport::pageContent);
    EXPECT_TRUE(form.pnlImportTypeSelect->isVisible()) << "the bottom unit is in the database";
    click(button(wizard, TkoWizardButton::Next));
    ASSERT_EQ(wizard->ActivePage(), TfrmVyukaTemCelkyImport::pageSelectDestination);
    EXPECT_EQ(itemCount(form.twTemCelky), kLevels);
    EXPECT_EQ(koVyukaCurrentUnit(form.twTemCelky), bottom - 1) << "beside the original: under its parent";
    EXPECT_LE(openLevels(form.twTemCelky), koVyukaExpandedLevels);
    click(button(wizard, TkoWizardButton::Next));
    ASSERT_EQ(wizard->ActivePage(), TfrmVyukaTemCelkyImport::pagePreparedToImport);
    click(button(wizard, TkoWizardButton::Next));
    ASSERT_EQ(wizard->ActivePage(), TfrmVyukaTemCelkyImport::pageFinish);
    const auto copies = m_kit->rows(QStringLiteral("SELECT ID, ParentID FROM sznTemCelky WHERE Nazev = ? ORDER BY ID"),
                                    {QStringLiteral("Úroveň %1").arg(kLevels)});
    ASSERT_EQ(copies.size(), 2);
    EXPECT_EQ(copies[1].value("parentid").toInt(), bottom - 1);
    EXPECT_TRUE(m_kit->shown().isEmpty()) << qPrintable(m_kit->shown().join('\n'));
}

// The destination chosen in the wizard is deleted by another workstation before the import starts: the import
// is refused with the reason and writes nothing; a question database under it is refused once, not per unit.
TEST_P(ArchiveDepthTest, ADestinationDeletedMeanwhileIsRefusedAndNothingIsWritten)
{
    const QString file = smallArchive();
    const int32_t destination = unit(-1, QStringLiteral("Cíl"), 2);
    TfrmVyukaTemCelkyImport form;
    TkoWizard *wizard = typeSourceFile(form, file);
    click(button(wizard, TkoWizardButton::Next));
    ASSERT_EQ(wizard->ActivePage(), TfrmVyukaTemCelkyImport::pageContent);
    ASSERT_TRUE(form.rbImportAsNew->isChecked());
    click(button(wizard, TkoWizardButton::Next));
    ASSERT_EQ(wizard->ActivePage(), TfrmVyukaTemCelkyImport::pageSelectDestination);
    if (form.cbImportAsRoot->isChecked())
        click(form.cbImportAsRoot);
    clickItem(form.twTemCelky, koVyukaFindUnitItem(form.twTemCelky, destination));
    ASSERT_EQ(koVyukaCurrentUnit(form.twTemCelky), destination);
    click(button(wizard, TkoWizardButton::Next));
    ASSERT_EQ(wizard->ActivePage(), TfrmVyukaTemCelkyImport::pagePreparedToImport);
    EXPECT_EQ(form.lblTemCelek->text(), QStringLiteral("Cíl"));
    // Another workstation deletes the destination now.
    m_kit->server().Connection(false).execDirect(QStringLiteral("DELETE FROM sznTemCelky WHERE ID = %1").arg(destination));
    const QMap<QString, int> before = counts();
    m_kit->shown().clear();
    click(button(wizard, TkoWizardButton::Next));
    EXPECT_EQ(wizard->ActivePage(), TfrmVyukaTemCelkyImport::pageFinish);
    ASSERT_EQ(m_kit->shown().size(), 1);
    EXPECT_TRUE(m_kit->shown()[0].contains(QStringLiteral("Cílový tematický celek (ID %1) již v databázi není").arg(destination)))
        << m_kit->shown()[0].toStdString();
    EXPECT_TRUE(m_kit->shown()[0].contains(QStringLiteral("Nic nebylo zapsáno")));
    EXPECT_EQ(counts(), before) << "nothing written";

    // A question database of three units under the deleted destination: told once, nothing written.
    const QString database = m_dir.filePath(QStringLiteral("otazky.s2z"));
    {
        ZipWriter zip(database);
        zip.addData(QStringLiteral("Version.dat"), "1.74\r\n");
        zip.addData(koVyukaQDBUnitsMember(),
                    "Ident,Name,AutorName,BodyZaOtazku,BodyChybnaOdp,BodySprOdp,Body,PocOtKlas,PocOtObr,PocOtPrir,PocOtSer\r\n"
                    "1,Jedna,,1,0,1,1,0,0,0,0\r\n2,Dva,,1,0,1,1,0,0,0,0\r\n3,Tři,,1,0,1,1,0,0,0,0\r\n");
        zip.finish();
    }
    QStringList failures;
    const TkoVyukaQDBResult result = koVyukaImportQuestionDatabase(
        koVyukaReadQuestionDatabase(database), destination,
        [&failures](const QString &, const QString &aError) { failures << aError; });
    EXPECT_EQ(result.unitsImported, 0);
    ASSERT_EQ(failures.size(), 1) << qPrintable(failures.join('\n'));
    EXPECT_TRUE(failures[0].contains(QStringLiteral("již v databázi není"))) << failures[0].toStdString();
    EXPECT_EQ(counts(), before) << "nothing written";
}

// The refusals say in Czech what is wrong and name the chosen file; the texts of the zip library and of the
// database engine go to the log only.
TEST_P(ArchiveDepthTest, RefusalsAreCzechAndNameTheChosenFile)
{
    const QString good = smallArchive();
    const Members members = membersOf(good);
    const auto withMember = [&](const QByteArray &aName, const QByteArray &aContent) {
        Members changed = members;
        for (auto &member : changed)
            if (member.first == aName)
                member.second = aContent;
        return changed;
    };
    const auto renamed = [&](const QByteArray &aName, const QByteArray &aNewName) {
        Members changed = members;
        for (auto &member : changed)
            if (member.first == aName)
                member.first = aNewName;
        return changed;
    };
    const Members office{{"[Content_Types].xml", "<Types/>"}, {"_rels/.rels", "<Relationships/>"},
                         {"word/document.xml", "<w:document/>"}, {"docProps/app.xml", "<Properties/>"}};
    struct Case
    {
        const char *what;
        const char *fileName;
        std::function<void(const QString &)> make;
        const char *expected; // a part of the message
        bool namesFile;       // the message names the chosen file
    };
    const QList<Case> cases = {
        {"office document", "zadani.tem", [&](const QString &f) { writeZip(f, office, true); }, "není archiv", false},
        {"office document disguised", "zadani2.tem", [&](const QString &f) { writeZip(f, office); }, "není archiv", false},
        {"PK and no zip", "pk.tem", [&](const QString &f) { writeFile(f, QByteArray("PK\x03\x04") + QByteArray(300, 'x')); },
         "není archiv", false},
        {"archive cut short", "pulka.tem",
         [&](const QString &f) {
             const QByteArray bytes = readAll(good);
             writeFile(f, bytes.left(bytes.size() / 2));
         },
         "není archiv", false},
        {"member with a folder, names the chosen file", "slozka.tem",
         [&](const QString &f) { writeZip(f, renamed("sznTemCelky.nx1", "x/sznTemCelky.nx1")); }, "nepřípustným názvem", true},
        {"a table member that is no table", "tabulka.tem",
         [&](const QString &f) { writeZip(f, withMember("sznOdpSer.nx1", QByteArray(8192, 'x'))); }, "sznOdpSer.nx1", false},
        {"version with a line end", "konec.tem", [&](const QString &f) { writeZip(f, withMember("Version.dat", "1.20\r\n")); },
         "poškozenou značku verze", false},
        {"version with blanks", "mezery.tem", [&](const QString &f) { writeZip(f, withMember("Version.dat", " 1.20 ")); },
         "poškozenou značku verze", false},
        {"newer version", "nova.tem", [&](const QString &f) { writeZip(f, withMember("Version.dat", "1.30")); },
         "novější verzi Kolmar - Scholix (1.30)", false},
        {"question database of version 1.60", "stara.s2z",
         [&](const QString &f) {
             writeZip(f, {{"Version.dat", "1.60\r\n"}, {koVyukaQDBUnitsMember().toUtf8(), "Ident;Name\r\n"}}, true);
         },
         "Vybraný soubor obsahuje data z nepodporované verze produktu.", false},
    };
    const QMap<QString, int> before = counts();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const QString file = m_dir.filePath(QString::fromLatin1(c.fileName));
        c.make(file);
        QString message = koVyukaRecogniseFile(file).message;
        if (message.isEmpty()) {
            try {
                koVyukaReadArchive(file);
            } catch (const koException &e) {
                message = e.Message();
            }
        }
        EXPECT_TRUE(message.contains(QString::fromUtf8(c.expected))) << message.toStdString();
        EXPECT_FALSE(message.contains(QStringLiteral("novější")) && !QByteArray(c.expected).contains("novější"))
            << message.toStdString();
        EXPECT_TRUE(czechOnly(message));
        EXPECT_FALSE(message.contains(QStringLiteral("kolmar-"))) << "no private temporary folder: " << message.toStdString();
        if (c.namesFile) {
            EXPECT_TRUE(message.contains(QDir::toNativeSeparators(file))) << message.toStdString();
        }
        EXPECT_EQ(counts(), before);
    }

    // An export onto a folder's name says so in Czech, and leaves the folder as it was.
    const QString folder = m_dir.filePath(QStringLiteral("adresar.tem"));
    ASSERT_TRUE(QDir().mkdir(folder));
    QString exportMessage;
    try {
        koVyukaExportArchive(koVyukaUnitsToExport(koVyukaFindUnitByGUID(QStringLiteral("{00000001-1111-4111-8111-111111111111}")), true),
                             folder);
    } catch (const koException &e) {
        exportMessage = e.Message();
    }
    EXPECT_TRUE(exportMessage.contains(QStringLiteral("pod tímto názvem je složka"))) << exportMessage.toStdString();
    EXPECT_FALSE(exportMessage.contains(QStringLiteral("Is a directory"))) << exportMessage.toStdString();
    EXPECT_TRUE(QFileInfo(folder).isDir());

    // The engine's refusal inside a unit's merge: its Czech meaning is shown, its own text and statement are not.
    const TkoVyukaArchiveContent content = koVyukaReadArchive(good);
    koVyukaSetMergeHook([](int32_t) {
        throw koDBException(QStringLiteral("Databázový příkaz se nepodařilo provést: database is locked\nBEGIN IMMEDIATE"));
    });
    QString message;
    try {
        koVyukaMergeArchive(content, TkoVyukaImportMode::New, -1);
    } catch (const koException &e) {
        message = e.Message();
    }
    EXPECT_TRUE(message.contains(QStringLiteral("zkuste import za chvíli znovu"))) << message.toStdString();
    EXPECT_TRUE(czechOnly(message));
    EXPECT_EQ(counts(), before);
}

// A unit listed before its parent (a lower archive ID) is merged under that parent, as the preview nests it; the
// parent is the archive's root that the wizard looks up.
TEST_P(ArchiveDepthTest, AChildListedBeforeItsParentIsMergedUnderIt)
{
    const int32_t parent = unit(-1, QStringLiteral("Rodič"), 1);
    unit(parent, QStringLiteral("Dítě"), 2);
    const QString exported = m_dir.filePath(QStringLiteral("rodina.tem"));
    koVyukaExportArchive(koVyukaUnitsToExport(parent, true), exported);
    // Archive IDs: the child 2, its parent 3.
    const QString file = m_dir.filePath(QStringLiteral("obracene.tem"));
    writeZip(file, editTable(membersOf(exported), "sznTemCelky.nx1",
                             {"UPDATE sznTemCelky SET ID = 3 WHERE ID = 1", "UPDATE sznTemCelky SET ParentID = 3 WHERE ID = 2"},
                             m_dir.path()));
    const TkoVyukaArchiveContent content = koVyukaReadArchive(file);
    ASSERT_TRUE(content.Root());
    EXPECT_EQ(content.Root()->id, 3);
    QTreeWidget preview;
    QList<TkoVyukaTreeUnit> units;
    for (const TkoVyukaArchiveRow &row : content.tables.value(QStringLiteral("sznTemCelky")))
        units.append({row.id, row.owner, content.Value(QStringLiteral("sznTemCelky"), row, QStringLiteral("Nazev")).toString(), {}});
    koVyukaFillUnitTree(&preview, units);
    ASSERT_EQ(preview.topLevelItemCount(), 1);
    EXPECT_EQ(preview.topLevelItem(0)->text(0), QStringLiteral("Rodič"));
    EXPECT_EQ(preview.topLevelItem(0)->childCount(), 1);

    koVyukaMergeArchive(content, TkoVyukaImportMode::New, -1);
    const auto parents = m_kit->rows(QStringLiteral("SELECT ID, ParentID FROM sznTemCelky WHERE Nazev = ? ORDER BY ID"), {QStringLiteral("Rodič")});
    const auto children = m_kit->rows(QStringLiteral("SELECT ID, ParentID FROM sznTemCelky WHERE Nazev = ? ORDER BY ID"), {QStringLiteral("Dítě")});
    ASSERT_EQ(parents.size(), 2);
    ASSERT_EQ(children.size(), 2);
    EXPECT_EQ(parents[1].value("parentid").toInt(), -1);
    EXPECT_EQ(children[1].value("parentid").toInt(), parents[1].value("id").toInt()) << "nested, not a second root";
}

// The archive is read where it lies: typing its path key by key, analysing it and importing it open only the
// chosen file, never a copy of it.
TEST_P(ArchiveDepthTest, TheArchiveIsReadInPlaceAndNeverCopied)
{
    const QString file = QFileInfo(smallArchive(QStringLiteral("velky.tem"))).absoluteFilePath();
    QStringList opened;
    ZipReader::setOpenObserver([&opened](const QString &aFile) { opened << QFileInfo(aFile).absoluteFilePath(); });
    TfrmVyukaTemCelkyImport form;
    TkoWizard *wizard = typeSourceFile(form, file);
    click(button(wizard, TkoWizardButton::Next));
    ASSERT_EQ(wizard->ActivePage(), TfrmVyukaTemCelkyImport::pageContent);
    ASSERT_TRUE(form.rbImportAsNew->isChecked());
    click(button(wizard, TkoWizardButton::Next));
    if (wizard->ActivePage() == TfrmVyukaTemCelkyImport::pageSelectDestination)
        click(button(wizard, TkoWizardButton::Next));
    ASSERT_EQ(wizard->ActivePage(), TfrmVyukaTemCelkyImport::pagePreparedToImport);
    click(button(wizard, TkoWizardButton::Next));
    ASSERT_EQ(wizard->ActivePage(), TfrmVyukaTemCelkyImport::pageFinish);
    EXPECT_EQ(count("sznTemCelky"), 2);
    ASSERT_FALSE(opened.isEmpty());
    EXPECT_EQ(opened.filter(file).size(), opened.size()) << "opened: " << qPrintable(opened.join('\n'));
}

INSTANTIATE_TEST_SUITE_P(Engines, ArchiveDepthTest, ::testing::Values(TestEngine::Sqlite, TestEngine::Postgres),
                         [](const auto &info) { return testEngineName(info.param); });
