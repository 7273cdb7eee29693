/*
 * Sets up each print reports test. Every test gets a fresh database with the progress,
 * text-and-media and print reports packages installed, a calling module named koZaci, and a table
 * tstZaci that the pupils' report reads. Message dialogs are replaced by a hook that records the
 * caption and text and answers from a queue. The helpers whenShown, press and typeText drive modal
 * windows through the Qt event loop. pdfTexts reads written PDF files back with Poppler.
 */
#include "koPrintReportsFixture.h"
#include "koTestReady.h"

#include <koCustomModule.h>
#include <koDefinitionFile.h>
#include <koDatabaseServer.h>
#include <koMsgDisp.h>
#include <koReport.h>
#include <koSettingsStore.h>

#include <ReportTemplate.h>
#include <SqlConnection.h>
#include <SqlQuery.h>
#include <koDataField.h>

#include <poppler-qt6.h>

#include <QApplication>
#include <QDialog>
#include <QLocale>
#include <QPointer>
#include <QTest>
#include <QTimer>

// Counts of live instances, raised in every constructor and lowered in the destructor, so a test
// can check that forms were destroyed.
int TtstReportForm::Living = 0;
int TtstEmptyReportForm::Living = 0;

QByteArray tstPupilsTemplate(const QString &aDocumentName)
{
    return QStringLiteral(R"xml(<report version="2" name="repZaci" documentName="%1">
  <view name="Query_Zaci" pipeline="Zaci"><sql>SELECT ID, Jmeno FROM tstZaci ORDER BY ID</sql></view>
  <body pipeline="Zaci">
    <band kind="title" height="14"><label name="lblNadpis" width="180" height="10" fontSize="16" fontBold="1"><text>Seznam žáků</text></label></band>
    <band kind="detail" height="6"><dbText name="dtJmeno" field="Jmeno" width="80" height="5"/></band>
    <band kind="pageFooter" height="8"><systemVariable name="varStrana" variable="pageSet" left="120" width="60" height="5" alignment="right"/></band>
  </body>
</report>)xml")
        .arg(aDocumentName)
        .toUtf8();
}

TtstReportForm::TtstReportForm(QObject *aParent)
    : TtstReportForm(QStringLiteral("repZaciForm_1"), true, aParent)
{
}

TtstReportForm::TtstReportForm(const QString &aName, bool aWithReport, QObject *aParent)
    : QObject(aParent)
{
    setObjectName(aName);
    ++Living;
    if (!aWithReport)
        return;
    // The report is a child of the form, so it goes when the form goes, and Report finds it as the
    // first TkoReport child. A form made without a report gives null there.
    auto *report = new TkoReport(this);
    report->setObjectName(QStringLiteral("repZaci"));
    QString error;
    if (!ReportTemplate::load(tstPupilsTemplate(QStringLiteral("Seznam žáků")), report->Template(), &error))
        ADD_FAILURE() << error.toStdString();
}

TtstReportForm::~TtstReportForm()
{
    --Living;
}

TkoReport *TtstReportForm::Report() const
{
    return findChild<TkoReport *>();
}

TtstEmptyReportForm::TtstEmptyReportForm(QObject *aParent)
    : QObject(aParent)
{
    ++Living;
}

TtstEmptyReportForm::~TtstEmptyReportForm()
{
    --Living;
}

namespace {

// Each SetUp takes the next number, so every test runs on its own database: prr1, prr2, and so on.
int g_databaseNumber = 0;

} // namespace

void PrintReportsTest::SetUp()
{
    TkoSettingsStore::SetDefaultFileName(m_dir.filePath(QStringLiteral("settings.ini")));
    QLocale::setDefault(QLocale(QLocale::Czech, QLocale::CzechRepublic));
    m_kit = std::make_unique<TkoModuleTestKit>(GetParam(), QStringLiteral("prr%1").arg(++g_databaseNumber));
    KO_REQUIRE_READY(*m_kit);
    // The progress and text-and-media packages are installed before the print reports package,
    // which opens progress bars and uses the text-and-media editor for renaming.
    for (const char *package : {"koProgress.so", "koTextAndMedia.so", "koPrintReports.so"})
        ASSERT_TRUE(m_kit->manager().InstallModule(QString::fromLatin1(package))) << qPrintable(m_kit->shown().join('\n'));
    auto caller = TkoDefinitionFile::Load(QByteArrayLiteral(R"({"module": "TkoZaci", "kind": "extender"})"),
                                          QStringLiteral("koZaci"));
    caller->setObjectName(QStringLiteral("koZaci"));
    m_caller = std::move(caller);
    m_kit->server().QueryExec(false, QStringLiteral("CREATE TABLE tstZaci (ID INTEGER PRIMARY KEY, Jmeno VARCHAR(50))"));
    m_kit->manager().koMessageDispatcher()->OnShowMsgDlgEvent =
        [this](TkoMessageDispatcher *, const QString &aCaption, const QString &aText, TkoMsgDlgType, TkoMsgDlgButtons) {
            m_kit->shown().append(aCaption + QStringLiteral(" | ") + aText);
            // Each call records "caption | text" and takes the next queued answer; once the queue
            // is empty, every dialog gets OK.
            return m_answers.isEmpty() ? mrOk : m_answers.takeFirst();
        };
}

void PrintReportsTest::TearDown()
{
    // Pending waits end first, so a poll scheduled for this test cannot act on a window of the
    // next test.
    stopWaitingForWindows();
    koSetReportFileChooser(nullptr);
    koSetReportPrinterSetup(nullptr);
    koSetReportDesignerRunner(nullptr);
    koSetPrintReportsSettingsFile(QString());
    m_caller.reset();
    m_kit.reset();
    TkoSettingsStore::SetDefaultFileName(QString());
    QLocale::setDefault(QLocale::c());
}

void PrintReportsTest::FillPupils(int aCount)
{
    SqlConnection &connection = m_kit->server().Connection(false);
    connection.transactionStart();
    for (int i = 1; i <= aCount; ++i)
        connection.exec(QStringLiteral("INSERT INTO tstZaci (ID, Jmeno) VALUES (?, ?)"),
                        {i, QStringLiteral("Žák %1").arg(i)});
    connection.transactionCommit();
}

QStringList PrintReportsTest::StoredCopies()
{
    QStringList copies;
    auto rows = m_kit->server().QueryOpen(
        false, QStringLiteral("SELECT OriginalReportName, NewReportCaption FROM prSznCustRep ORDER BY ID"));
    for (rows->First(); !rows->Eof(); rows->Next())
        copies.append(rows->Fields(0)->AsString() + QStringLiteral(" | ") + rows->Fields(1)->AsString());
    return copies;
}

QByteArray PrintReportsTest::StoredTemplate(int aID)
{
    return m_kit->server()
        .Connection(false)
        .selectValue(QStringLiteral("SELECT ReportData FROM prSznCustRep WHERE ID = ?"), {aID})
        .toByteArray();
}

int PrintReportsTest::CopyCount()
{
    return m_kit->server().Connection(false).selectValue(QStringLiteral("SELECT COUNT(*) FROM prSznCustRep")).toInt();
}

void PrintReportsTest::AnswerQuestions(QList<TkoModalResult> aAnswers)
{
    m_answers = std::move(aAnswers);
}

namespace {

// Waiting for a window ends with the test that waited (a window that never came must not be taken for
// the next test's window).
int g_waitGeneration = 0;

} // namespace

void stopWaitingForWindows()
{
    ++g_waitGeneration;
}

void whenShown(bool aReportWindow, std::function<void(QDialog *)> aAct)
{
    // The generation is read now. A later stopWaitingForWindows changes it, and every pending poll
    // then returns without acting.
    const int generation = g_waitGeneration;
    auto poll = std::make_shared<std::function<void(int)>>();
    *poll = [=](int aTries) {
        if (generation != g_waitGeneration)
            return;
        auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        // Polling continues while the active modal widget is not a dialog, or is the wrong kind of
        // dialog: every 10 ms for up to 500 tries, about five seconds.
        if (!dialog || (dialog->objectName() == QStringLiteral("frmPrintReports")) != aReportWindow) {
            if (aTries > 0)
                QTimer::singleShot(10, [=] { (*poll)(aTries - 1); });
            return;
        }
        // The dialog is the timer's context, so the ten-second reject is dropped if the dialog is
        // destroyed first.
        QTimer::singleShot(10000, dialog, &QDialog::reject);
        dialog->activateWindow();
        (void)QTest::qWaitForWindowActive(dialog);
        // aAct may close or delete the dialog; the guarded pointer tells whether the report window
        // still needs rejecting.
        const QPointer<QDialog> alive(dialog);
        aAct(dialog);
        if (aReportWindow && alive && alive->isVisible())
            alive->reject();
    };
    // Posted with zero delay, the first poll runs only once the event loop turns, which is inside
    // the modal run the caller starts next.
    QTimer::singleShot(0, [poll] { (*poll)(500); });
}

void press(QWidget *aWindow, Qt::Key aKey, Qt::KeyboardModifiers aModifiers)
{
    aWindow->activateWindow();
    (void)QTest::qWaitForWindowActive(aWindow);
    QTest::keyClick(aWindow, aKey, aModifiers);
}

void typeText(QWidget *aWidget, const QString &aText)
{
    for (const QChar ch : aText) {
        // Characters below 0x80 go as plain key clicks. Others have no Qt key, so they are sent as
        // Key_unknown with the character as the event text.
        if (ch.unicode() < 0x80)
            QTest::keyClick(aWidget, char(ch.unicode()));
        else
            QTest::sendKeyEvent(QTest::Click, aWidget, Qt::Key_unknown, QString(ch), Qt::NoModifier);
    }
}

QStringList pdfTexts(const QString &aFileName, bool *aEncrypted)
{
    std::unique_ptr<Poppler::Document> document = Poppler::Document::load(aFileName);
    if (!document)
        return {};
    if (aEncrypted)
        *aEncrypted = document->isEncrypted();
    QStringList texts;
    for (int i = 0; i < document->numPages(); ++i) {
        std::unique_ptr<Poppler::Page> page = document->page(i);
        // An empty rectangle asks for the whole page's text. A page that fails to load gives an
        // empty string, so there is still one entry per page.
        texts.append(page ? page->text(QRectF()) : QString());
    }
    return texts;
}
