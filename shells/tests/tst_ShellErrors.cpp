// What reaches the shell in the end: errors that leave a handler, messages in script mode, fatal signals,
// and the time zone of the process.
#include "koCrashHandler.h"
#include "koScriptMessagePresenter.h"
#include "koShellErrors.h"
#include "koShellMain.h"
#include "shellTestTools.h"

#include <koTestMain.h>

#include <QCoreApplication>

#include <koDataError.h>
#include <koException.h>
#include <koMsgDisp.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <csignal>
#include <stdexcept>

namespace {

// Records the text of every message and dialog into a list owned by the caller, so a test can
// compare what reached the person; captions are ignored.
class RecordingPresenter : public TkoMessagePresenter
{
public:
    // Keeps a reference, so the list must outlive the presenter; ShellGuard's m_shown does,
    // because TearDown swaps the presenter out before the fixture is destroyed.
    explicit RecordingPresenter(QStringList &aShown) : m_shown(aShown) {}
    void ShowMessage(const QString &, const QString &aText) override { m_shown << aText; }
    // Only error dialogs with an OK button are expected here; any other type or button set fails
    // the current test, yet the text is still recorded and the answer is still mrOk.
    TkoModalResult ShowMessageDialog(const QString &, const QString &aText, TkoMsgDlgType aType,
                                     TkoMsgDlgButtons aButtons) override
    {
        EXPECT_EQ(aType, mtError);
        EXPECT_TRUE(aButtons.Contains(mbOK));
        m_shown << aText;
        return mrOk;
    }

private:
    QStringList &m_shown;
};

class ShellGuard : public ::testing::Test
{
protected:
    // koSetMessagePresenter hands back the presenter it replaces, kept in m_previous so TearDown
    // can put it back; without that, later tests would record into the list of a destroyed
    // fixture.
    void SetUp() override { m_previous = koSetMessagePresenter(std::make_unique<RecordingPresenter>(m_shown)); }
    void TearDown() override { koSetMessagePresenter(std::move(m_previous)); }

    QStringList m_shown;
    std::unique_ptr<TkoMessagePresenter> m_previous;
};

TEST_F(ShellGuard, EveryErrorLeavingAHandlerIsShownOnceAndSilentOnesAreNot)
{
    // Each case throws one kind of error inside the guarded function. A koDBConnectionLost with
    // true and an EAbort expect nothing shown, and an int, which is no error type of its own,
    // expects the general text.
    const struct
    {
        const char *Name;
        std::function<void()> Throw;
        QString Shown; // empty: nothing is shown
    } cases[] = {
        {"system error", [] { throw koException(t("Tabulka nenalezena.")); }, t("Tabulka nenalezena.")},
        {"database error", [] { throw koDBException(t("Zápis odmítnut.")); }, t("Zápis odmítnut.")},
        {"first of an outage", [] { throw koDBConnectionLost(t("Spojení ztraceno."), false); }, t("Spojení ztraceno.")},
        {"later in the outage", [] { throw koDBConnectionLost(t("Spojení ztraceno."), true); }, QString()},
        {"silent abort", [] { throw EAbort(); }, QString()},
        {"library error", [] { throw std::runtime_error("bad_alloc-like"); }, QStringLiteral("bad_alloc-like")},
        {"anything else", [] { throw 42; }, t("Nastala neočekávaná chyba.")},
    };
    for (const auto &aCase : cases) {
        SCOPED_TRACE(aCase.Name);
        // Cleared for each case, so each case is checked only against what it made appear.
        m_shown.clear();
        // The lambda would return true only if Throw returned, which no case does, so a false
        // result shows the guard caught the exception.
        const bool result = koRunShellGuarded([&] {
            aCase.Throw();
            return true;
        });
        EXPECT_FALSE(result);
        // An empty expected text requires an empty list; otherwise the list must hold exactly one
        // entry, so a message shown twice fails.
        if (aCase.Shown.isEmpty())
            EXPECT_TRUE(m_shown.isEmpty());
        else
            EXPECT_EQ(m_shown, QStringList{aCase.Shown});
    }
    m_shown.clear();
    // Without an exception the guard passes the function's true through and shows nothing.
    EXPECT_TRUE(koRunShellGuarded([] { return true; }));
    EXPECT_TRUE(m_shown.isEmpty());
}

// The application object of the programs, in a process of its own whose handlers throw.
TEST(ShellApplication, AnExceptionLeavingAnEventHandlerIsShownOnceAndTheEventLoopGoesOn)
{
    QProcess program;
    // The helper program is looked for beside this test binary and is started with no arguments.
    program.start(QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("tstGuardedEvents")), {});
    // A helper that hangs fails after 30 seconds instead of blocking the suite.
    ASSERT_TRUE(program.waitForFinished(30000));
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 7) << "the event loop ran to its end";
    // Standard output is split into lines with empty ones skipped, so a trailing newline adds no
    // entry; both texts must appear once each, in this order.
    const QStringList shown = QString::fromUtf8(program.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    EXPECT_EQ(shown, (QStringList{t("Chyba v obsluze časovače."), t("Obsluha tlačítka selhala.")}));
}

TEST(ScriptMessages, EveryMessageIsOneLogLineAndAQuestionGetsTheDialogsDefaultButton)
{
    // The table shows that the result does not follow the order in which buttons are listed:
    // {mbNo, mbYes, mbCancel} gives mrCancel, {mbNoToAll, mbYesToAll} gives mrYesToAll, and an
    // empty set gives mrNone.
    const struct
    {
        TkoMsgDlgButtons Buttons;
        TkoModalResult Result;
    } defaults[] = {
        {{mbOK}, mrOk},
        {{mbYes, mbNo}, mrYes},
        {{mbNo, mbYes, mbCancel}, mrCancel},
        {{mbOK, mbCancel}, mrOk},
        {{mbAbort, mbRetry, mbIgnore}, mrIgnore},
        {{mbNoToAll, mbYesToAll}, mrYesToAll},
        {{}, mrNone},
    };
    for (const auto &aCase : defaults)
        EXPECT_EQ(TkoScriptMessagePresenter::DefaultResult(aCase.Buttons), aCase.Result);

    QStringList lines;
    // The presenter writes each line through the callback, collected here into lines.
    TkoScriptMessagePresenter presenter([&](const QString &aLine) { lines << aLine; });
    presenter.ShowMessage(QStringLiteral("Kolmar - Admin"), t("Modul byl nainstalován."));
    // The caption does not appear in the line, and the text is prefixed by the kind of message.
    EXPECT_EQ(lines, QStringList{t("Informace: Modul byl nainstalován.")});
    lines.clear();
    EXPECT_EQ(presenter.ShowMessageDialog(QStringLiteral("Kolmar - Admin"), t("Soubor chybí.\nDalší řádek"), mtError, {mbOK}),
              mrOk);
    // The newline inside the text becomes a space, so one message stays one log line.
    EXPECT_EQ(lines, QStringList{t("Chyba: Soubor chybí. Další řádek")});
    lines.clear();
    EXPECT_EQ(presenter.ShowMessageDialog(QString(), t("Smazat?"), mtConfirmation, {mbYes, mbNo}), mrYes);
    // A question logs two lines: the question, and a note naming the answer it took by default,
    // here the one for mrYes.
    EXPECT_EQ(lines, (QStringList{t("Dotaz: Smazat?"), t("  (odpověď bez obsluhy: Ano)")}));
}

// The report a crash leaves: written by the handler in a process that really dies of the signal.
TEST(CrashReport, AFatalSignalLeavesTheProgramVersionAndStackInBugreport)
{
    // The threadsafe style runs the death statement in a freshly started copy of the test binary.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const QString folder = QDir(koTestFolder()).filePath(QStringLiteral("crash-report"));
    // An earlier report is removed so the file read afterwards can only come from this run.
    QDir(folder).removeRecursively();
    // The report is written between these two moments (to the second it shows).
    QDateTime before = QDateTime::currentDateTime();
    // The report shows whole seconds, so milliseconds are dropped: a crash at 10:00:00.400 with
    // before at 10:00:00.700 would otherwise read 10:00:00 and fall before it.
    before = before.addMSecs(-before.time().msec());
    // The child installs the handler and then writes through a null pointer; only death by SIGSEGV
    // is required, and the empty pattern accepts any standard error.
    EXPECT_EXIT(
        {
            koInstallCrashHandler(QStringLiteral("koKlient"), QStringLiteral("2.20"), folder);
            volatile int *nowhere = nullptr;
            *nowhere = 1;
        },
        ::testing::KilledBySignal(SIGSEGV), "");
    // Taken after the child has died, so the report time cannot lie beyond it.
    const QDateTime after = QDateTime::currentDateTime();
    QFile report(QDir(folder).filePath(QStringLiteral("bugreport.txt")));
    ASSERT_TRUE(report.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(report.readAll());
    EXPECT_TRUE(text.startsWith(t("Program koKlient (verze 2.20) skončil chybou (SIGSEGV, signál 11, proces ")))
        << text.toStdString();
    // The local time of the crash as a person reads it (the test may run across a minute's end).
    const QString firstLine = text.section(QLatin1Char('\n'), 0, 0);
    // Captures the date and time at the end of the first line; day and month may have one or two
    // digits.
    const QRegularExpressionMatch time =
        QRegularExpression(t(", čas (\\d{1,2}\\.\\d{1,2}\\.\\d{4} \\d{2}:\\d{2}:\\d{2})\\)$")).match(firstLine);
    ASSERT_TRUE(time.hasMatch()) << firstLine.toStdString();
    // Parsed without a zone, hence as local time, and so comparable with before and after.
    const QDateTime written = QDateTime::fromString(time.captured(1), QStringLiteral("d.M.yyyy HH:mm:ss"));
    ASSERT_TRUE(written.isValid()) << firstLine.toStdString();
    EXPECT_TRUE(before <= written && written <= after) << firstLine.toStdString();
    // The stack: one line per frame, with the crashing test among them.
    EXPECT_GE(text.count(QLatin1Char('\n')), 4) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("shells_tests"))) << text.toStdString();
    // Neither the group nor others may read the report folder.
    EXPECT_EQ(QFileInfo(folder).permissions() & (QFile::ReadOther | QFile::ReadGroup), QFile::Permissions());
}

TEST(TimeZone, AnUnsetZoneBecomesTheSystemZoneAndAGivenOneStays)
{
    const QByteArray previous = qgetenv("TZ");
    // Kept apart from the value because qgetenv gives an empty array both for an unset and an
    // empty variable.
    const bool wasSet = qEnvironmentVariableIsSet("TZ");

    qunsetenv("TZ");
    // With TZ unset, TZ must become the system zone id, or ":/etc/localtime" where Qt reports no
    // id.
    koSetSystemTimeZone();
    EXPECT_TRUE(qEnvironmentVariableIsSet("TZ"));
    const QByteArray system = QTimeZone::systemTimeZoneId();
    EXPECT_EQ(qgetenv("TZ"), system.isEmpty() ? QByteArray(":/etc/localtime") : system);

    qputenv("TZ", "Europe/Prague");
    // A zone that is already set must be left as it is.
    koSetSystemTimeZone();
    EXPECT_EQ(qgetenv("TZ"), QByteArray("Europe/Prague"));

    // Puts the process back as it was; tzset makes the C library read TZ again.
    if (wasSet)
        qputenv("TZ", previous);
    else
        qunsetenv("TZ");
    ::tzset();
}

} // namespace
