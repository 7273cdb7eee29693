/*
 * Gives each test a fresh database with three packages installed into it, the questions table, and
 * one answer table per question kind. Each answer table is bound as a detail of the question
 * source, linking idxOtazkaID to ID. Helpers build one editor of a chosen kind beside a scroll bar
 * in a shown window, add rows, read rows back, type keys, and save pictures and screenshots. SetUp
 * must run before makeEditor. TearDown releases the widgets first, then the sources, then the data
 * sets, then the kit.
 */
#include "koQuestionEditorTest.h"
#include "koTestReady.h"

#include <koApplicationServices.h>
#include <koCustomModule.h>
#include <koDataField.h>
#include <koDataSet.h>
#include <koDataSrc.h>
#include <koRichMemo.h>
#include <koScrollPanel.h>
#include <koVyukaCompConst.h>
#include <koVyukaCompOtazkaDopl.h>
#include <koVyukaCompOtazkaKlas.h>
#include <koVyukaCompOtazkaObr.h>
#include <koVyukaCompOtazkaPrir.h>
#include <koVyukaCompOtazkaSer.h>

#include <QApplication>
#include <QDir>
#include <QTest>
#include <QTextEdit>

namespace {

// One counter for the whole process, so each SetUp gets a database name no earlier test used:
// "qe1", then "qe2", and so on.
int g_databaseNumber = 0;

} // namespace

void QuestionEditorTest::SetUp()
{
    m_kit = std::make_unique<TkoModuleTestKit>(GetParam(), QStringLiteral("qe%1").arg(++g_databaseNumber));
    KO_REQUIRE_READY(*m_kit);
    // An ASSERT inside SetUp returns from it on the first package that fails, so the later
    // packages are not installed; the message joins the kit's shown lines.
    for (const char *package : {"koValueStore.so", "koProgress.so", "koVyuka.so"})
        ASSERT_TRUE(m_kit->manager().InstallModule(QString::fromLatin1(package))) << qPrintable(m_kit->shown().join('\n'));
    m_vyuka = m_kit->module(QStringLiteral("koVyuka"));
    ASSERT_NE(m_vyuka, nullptr);
    m_otazky = koAppServices->TableOpen(m_vyuka, QStringLiteral("koVyuka"), QStringLiteral("sznOtazky"));
    m_srcOtazky = std::make_unique<DataSource>();
    m_srcOtazky->SetDataSet(m_otazky.get());
    // The kind value indexes the five-slot arrays directly, so this needs otKlas to otDopl to be
    // consecutive and to fit in five slots.
    for (int typ = otKlas; typ <= otDopl; ++typ) {
        m_odpovedi[typ] = koAppServices->TableOpen(m_vyuka, QStringLiteral("koVyuka"), koOdpovediTableName(typ));
        // The answers follow the current question row: only rows whose idxOtazkaID equals that
        // question's ID are seen.
        koAppServices->SetMasterDataSourceRelation(m_odpovedi[typ].get(), m_srcOtazky.get(), QStringLiteral("idxOtazkaID"),
                                                   QStringLiteral("ID"));
        m_srcOdpovedi[typ] = std::make_unique<DataSource>();
        m_srcOdpovedi[typ]->SetDataSet(m_odpovedi[typ].get());
    }
    // Every editor and scroll bar gets this window as its parent, so resetting it deletes them
    // all.
    m_window = std::make_unique<QWidget>();
}

void QuestionEditorTest::TearDown()
{
    // The editors hold pointers to the data sources, which in turn use the data sets, so they are
    // released in that order, and the kit goes last.
    m_window.reset();
    for (auto &source : m_srcOdpovedi)
        source.reset();
    for (auto &answers : m_odpovedi)
        answers.reset();
    m_srcOtazky.reset();
    m_otazky.reset();
    m_kit.reset();
}

TkoOtazka *QuestionEditorTest::makeEditor(int aTyp, int aWidth, int aHeight)
{
    TkoOtazka *editor = nullptr;
    switch (aTyp) {
    case otKlas: editor = new TkoOtazkaKlas(m_window.get()); break;
    case otObr: editor = new TkoOtazkaObr(m_window.get()); break;
    case otPrir: editor = new TkoOtazkaPrir(m_window.get()); break;
    case otSer: editor = new TkoOtazkaSer(m_window.get()); break;
    // otDopl reaches this branch along with any value not listed above.
    default: editor = new TkoOtazkaDopl(m_window.get()); break;
    }
    editor->SetDataSourceOt(m_srcOtazky.get());
    editor->SetDataSourceOdp(m_srcOdpovedi[aTyp].get());
    m_window->resize(aWidth, aHeight);
    // A 17-pixel strip on the right is kept for the bar; with the defaults 640×560 the editor is
    // 623 wide and the bar starts at x 623.
    editor->setGeometry(0, 0, aWidth - 17, aHeight);
    auto *bar = new TkoScrollBar(m_window.get());
    bar->setGeometry(aWidth - 17, 0, 17, aHeight);
    editor->SetScrollBar(bar);
    m_window->show();
    editor->show();
    bar->show();
    m_window->activateWindow();
    // EXPECT rather than ASSERT: the editor is still returned when the window never becomes
    // active, and the failure is only recorded.
    EXPECT_TRUE(QTest::qWaitForWindowActive(m_window.get()));
    return editor;
}

// Opens its own copy of the table, posts one new row with each field set by name, and reads the ID
// only after Post, once the row has it.
int QuestionEditorTest::insert(const QString &aTable, const QVariantMap &aValues)
{
    const auto table = koAppServices->TableOpen(m_vyuka, QStringLiteral("koVyuka"), aTable);
    table->Append();
    for (auto it = aValues.begin(); it != aValues.end(); ++it)
        table->FieldByName(it.key())->SetValue(it.value());
    table->Post();
    return table->FieldByName(QStringLiteral("ID"))->AsInteger();
}

QList<QVariantMap> QuestionEditorTest::rows(const QString &aSQL, const QVariantList &aParams)
{
    return m_kit->rows(aSQL, aParams);
}

int QuestionEditorTest::countOf(const QString &aTable)
{
    // The count is read under the lower-case key "pocet"; an empty result gives an empty map and
    // so 0.
    return rows(QStringLiteral("SELECT Count(*) AS Pocet FROM %1").arg(aTable)).value(0).value("pocet").toInt();
}

void QuestionEditorTest::type(QWidget *aWidget, const QString &aText)
{
    for (const QChar ch : aText) {
        // Key_unknown carrying the character as text lets accented letters arrive that have no key
        // code; each character is a press followed by a release.
        QTest::sendKeyEvent(QTest::Press, aWidget, Qt::Key_unknown, QString(ch), Qt::NoModifier);
        QTest::sendKeyEvent(QTest::Release, aWidget, Qt::Key_unknown, QString(ch), Qt::NoModifier);
    }
}

bool QuestionEditorTest::typeHere(const QString &aText)
{
    // The focus is read at call time, so this types into whatever the last action focused.
    QWidget *focused = QApplication::focusWidget();
    if (!focused)
        return false;
    type(focused, aText);
    return true;
}

QString QuestionEditorTest::plainOf(const QVariant &aStored)
{
    // A null value gives an empty string without creating a memo.
    if (aStored.isNull())
        return QString();
    TkoRichMemo memo;
    memo.SetEditValue(aStored);
    return memo.InnerRichMemo()->toPlainText();
}

QString QuestionEditorTest::pictureFile(const QString &aName, int aWidth, int aHeight, const QColor &aColor)
{
    QImage picture(aWidth, aHeight, QImage::Format_RGB32);
    picture.fill(aColor);
    const QString path = m_dir.filePath(aName + QStringLiteral(".png"));
    // The save result is not checked; the path is returned either way, inside the temporary folder
    // removed with the fixture.
    picture.save(path);
    return path;
}

void QuestionEditorTest::screenshot(const QString &aName)
{
    // The folder is relative to the process's working directory and is created when absent.
    QDir().mkpath(QStringLiteral("screenshots"));
    m_window->grab().save(QStringLiteral("screenshots/%1.png").arg(aName));
}
