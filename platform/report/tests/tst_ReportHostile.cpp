#include "ReportData.h"
#include "ReportEngine.h"
#include "ReportError.h"
#include "ReportGenerator.h"
#include "ReportHostileRun.h"
#include "ReportModel.h"
#include "ReportPipeline.h"
#include "ReportRunControl.h"
#include "ReportScript.h"
#include "ReportSqlCheck.h"
#include "ReportTemplate.h"

#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <thread>

#include <gtest/gtest.h>

using namespace hostile;

// Templates and views a person may build that must not take the machine: each is refused or stopped at a
// bound with a message that says which, the process grows by less than a stated bound, and nothing crashes.


// A subreport in a page header or footer, as the designer would have saved it before it refused: the template
// does not load; built by code, the engine refuses it instead of recursing.
TEST(ReportHostile, SubreportInAPageBandIsRefused)
{
    for (const char *kind : {"child", "section"})
        for (const char *band : {"pageHeader", "pageFooter"}) {
            const QByteArray body = QByteArray("<body><band kind=\"detail\" height=\"5\"><label name=\"L\" width=\"20\" height=\"5\"><text>x</text></label></band>")
                                  + "<band kind=\"" + band + "\" height=\"10\"><region name=\"r\" width=\"50\" height=\"8\"/>"
                                  + "<subreport name=\"Podsestava1\" top=\"1\" width=\"100\" height=\"5\" subreportKind=\"" + kind + "\">"
                                  + "<band kind=\"detail\" height=\"5\"><label name=\"S\" width=\"20\" height=\"5\"><text>s</text></label></band>"
                                  + "</subreport></band></body>";
            const Outcome outcome = generate(tpl({}, body), nullptr);
            EXPECT_FALSE(outcome.loaded) << kind << ' ' << band;
            EXPECT_TRUE(outcome.error.contains(QString::fromUtf8("zápatí stránky"))) << outcome.error.toStdString();
            EXPECT_TRUE(outcome.error.contains(QString::fromUtf8("řádek 1"))) << outcome.error.toStdString();
        }

    // the same built by code
    Report report;
    ASSERT_TRUE(ReportTemplate::load(tpl({}, R"(<body><band kind="detail" height="5"><subreport name="Podsestava1" width="100" height="5" subreportKind="section">
        <band kind="detail" height="5"><label name="S" width="20" height="5"><text>s</text></label></band></subreport></band>
        <band kind="pageFooter" height="10"/></body>)"), report));
    ReportBand &detail = *report.body.band(BandKind::Detail);
    report.body.band(BandKind::PageFooter)->components.push_back(std::move(detail.components.front()));
    detail.components.clear();
    ReportData data;
    data.open(report, nullptr);
    ReportEngine engine(report, data);
    QString error;
    EXPECT_FALSE(engine.generate(&error));
    EXPECT_EQ(error, QString::fromUtf8("Podsestava nemůže být v záhlaví ani v zápatí stránky (Podsestava1)."));
}

// Bands that never start a page: a band of no height repeated a million times, and a repeat inside a repeat.
// The work of a run is bounded, not only its pages.
TEST(ReportHostile, RepeatsWithoutPagesAreBounded)
{
    const struct
    {
        const char *name;
        const char *body;
        const char *message;
    } cases[] = {
        {"zero-height band a million times",
         R"(<body><band kind="detail" height="0" repeatCount="1000000"><label name="L" width="20" height="0"><text>x</text></label>
              <label name="M" left="30" width="20" height="0"><text>y</text></label></band></body>)",
         "prvků"},
        {"nested repeats",
         R"(<body><band kind="detail" height="0" repeatCount="1000000"><subreport name="Sub" width="100" height="0">
              <band kind="detail" height="0" repeatCount="1000000"/></subreport></band></body>)",
         "kroků tvorby"},
    };
    for (const auto &c : cases) {
        const Outcome outcome = generate(tpl({}, c.body), nullptr);
        EXPECT_TRUE(outcome.loaded) << c.name;
        EXPECT_TRUE(outcome.error.startsWith(QString::fromUtf8("Sestava je příliš rozsáhlá"))) << c.name << ": " << outcome.error.toStdString();
        EXPECT_TRUE(outcome.error.contains(QString::fromUtf8(c.message))) << outcome.error.toStdString();
        EXPECT_LT(outcome.growth, 600) << c.name << ": MB";
        std::printf("%s: %.0f MB\n", c.name, outcome.growth);
    }
}

// Scripts: a whole run's script time is bounded although each call stays under its own limit, and a call
// that makes the process grow without end is stopped.
TEST(ReportHostile, ScriptTimeAndMemoryOfARunAreBounded)
{
    const QByteArray body = R"(<body><band kind="detail" height="5" repeatCount="40">
        <label name="L" width="20" height="5" onPrint="Slow"><text>x</text></label></band></body>)";
    ReportLimits limits;
    limits.scriptSeconds = 1;
    const Outcome slow = generate(tpl({}, body, "function Slow() { var t = Date.now(); while (!(Date.now() - t >= 100)) {} }"), nullptr, limits);
    EXPECT_TRUE(slow.error.contains(QString::fromUtf8("celkem déle než 1 s (Slow)"))) << slow.error.toStdString();

    // Only the memory bound, or the engine's own refusal of a string too long, may stop this one: the time
    // bounds are minutes away, which even a machine busy with other work doesn't need.
    limits = {};
    limits.scriptMegabytes = 128;
    limits.scriptSeconds = 600;
    const Outcome doubling = generate(tpl({}, body, "function Slow() { var s = 'x'; var list = []; for (;;) { s = s + s; list.push(s + '!'); } }"),
                                      nullptr, limits, {}, std::chrono::minutes(10));
    EXPECT_TRUE(doubling.error.contains(QString::fromUtf8("paměti")) || doubling.error.contains(QString::fromUtf8("Chyba ve skriptu")))
        << doubling.error.toStdString();
    EXPECT_LT(doubling.growth, 600) << "MB";
    std::printf("doubling: %.0f MB, %s\n", doubling.growth, qPrintable(doubling.error));
}

// Cancelling from the progress (as the window's stop button does while its events are processed) ends the run.
TEST(ReportHostile, ARunIsCancelledFromItsProgress)
{
    const QByteArray body = R"(<body><band kind="detail" height="5" repeatCount="1000000" beforePrint="Slow">
        <label name="L" width="20" height="5"><text>x</text></label></band></body>)";
    int shown = 0;
    const Outcome outcome = generate(tpl({}, body, "function Slow() { var t = Date.now(); while (!(Date.now() - t >= 2)) {} }"), nullptr, {},
                                     [&](ReportRunControl &control) {
                                         if (++shown == 3)
                                             control.cancel();
                                     });
    EXPECT_EQ(outcome.error, QString::fromUtf8("Tvorba sestavy byla přerušena."));
    EXPECT_EQ(shown, 3) << "the run ends at the step that is told to cancel";
}

// A report form run twice prints the same: what its script changed in the model is put back after a run.
TEST(ReportHostile, ScriptChangesDoNotOutliveTheRun)
{
    const QByteArray xml = tpl({}, R"(<body><band kind="detail" name="Detail" height="5" beforePrint="Mark">
        <label name="L" width="40" height="5"><text>x</text></label></band></body>)",
                               "function GlobalOnCreate() { L.Caption = L.Caption + '+'; Detail.RepeatCount = Detail.RepeatCount + 1; }"
                               " function Mark() { L.Left = L.Left + 1; }");
    Report report;
    ASSERT_TRUE(ReportTemplate::load(xml, report));
    const QByteArray original = ReportTemplate::save(report);
    QList<QStringList> runs;
    for (int run = 0; run < 2; ++run) {
        ReportData data;
        ReportScript script(report, data);
        QString error;
        auto pages = reportGenerate(report, data, nullptr, &script, &error);
        EXPECT_TRUE(error.isEmpty()) << error.toStdString();
        runs << pages->pageTexts(0);
        EXPECT_EQ(ReportTemplate::save(report), original) << "run " << run;
    }
    EXPECT_EQ(runs[0], QStringList({"x+", "x+"}));
    EXPECT_EQ(runs[1], runs[0]);
}

// Stored picture bytes never name a file, whatever their size; a file name that is not a regular file (a pipe
// that nobody writes) is not opened.
TEST(ReportHostile, PictureValuesReadOnlyRegularFilesNamedByText)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString picture = dir.filePath(QStringLiteral("p.png"));
    QImage image(4, 4, QImage::Format_RGB32);
    image.fill(Qt::red);
    ASSERT_TRUE(image.save(picture));
    EXPECT_FALSE(reportPicture(QVariant(picture)).isNull()) << "a text names a picture file";
    EXPECT_TRUE(reportPicture(QVariant(picture.toUtf8())).isNull()) << "bytes never name a file";

    const QString fifo = dir.filePath(QStringLiteral("fifo"));
    ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    // A writer looks for a reader of the pipe after a while (and so unblocks an open that waits for a writer,
    // so that the test fails rather than hangs): without a reader its open fails at once.
    std::atomic<bool> opened = false;
    std::thread writer([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        const int end = ::open(QFile::encodeName(fifo).constData(), O_WRONLY | O_NONBLOCK);
        opened = end >= 0;
        if (end >= 0)
            ::close(end);
    });
    EXPECT_TRUE(reportPicture(QVariant(fifo)).isNull());
    writer.join();
    EXPECT_FALSE(opened) << "the pipe was opened";
}

TEST(ReportHostile, SqlCheckRefusesEverySleep)
{
    for (const char *sql : {"SELECT pg_sleep(10)", "SELECT pg_sleep_for('10 minutes')", "SELECT PG_SLEEP_UNTIL(now() + interval '1 hour')"})
        EXPECT_FALSE(reportSqlProblem(QString::fromLatin1(sql)).isEmpty()) << sql;
}

