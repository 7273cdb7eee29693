// Run by hand: build/bench/bench_print_reports (SQLite; the window's work does not depend on the engine).
//
// Window: PrintReports on 50 originals with 500 stored copies of their key (the window made, the tree of 552
// rows filled, shown and closed at once), against a plain QDialog with a QTreeWidget of 550 rows under two
// roots, shown and closed the same way.
// Preview: the first preview of a 100-page report read from the Data database (both layout passes, the
// viewer filled and its first page painted), against QPainter painting that first page (its title, 43 lines
// and page number) at the viewer's size: what the person sees of the preview.
// Measured in one run (loaded machine): the first preview 17.1 ms against 0.36 ms, 47x (the preview reads the
// 4,300 rows and lays out all 100 pages before it shows the first).
#include <koModuleTestKit.h>
#include <koPrintReportsIntfUnit.h>

#include <koCustomModule.h>
#include <koDatabaseServer.h>
#include <koDefinitionFile.h>
#include <koReport.h>

#include <ReportPreview.h>
#include <ReportTemplate.h>
#include <SqlConnection.h>

#include <benchmark/benchmark.h>

#include <algorithm>

#include <QApplication>
#include <QBuffer>
#include <QDialog>
#include <QImage>
#include <QPainter>
#include <QPdfWriter>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <memory>

namespace {

constexpr int Originals = 50;
constexpr int Copies = 500;
constexpr int Rows = 4297; // 40 rows on the first page, 43 on each other: 100 pages

int g_number = 0;

QByteArray pupilsTemplate(const QString &aDocumentName)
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

struct Installed
{
    std::unique_ptr<TkoModuleTestKit> Kit;
    std::unique_ptr<TkoCustomModule> Caller;
};

Installed install(benchmark::State &aState)
{
    Installed result;
    result.Kit = std::make_unique<TkoModuleTestKit>(TestEngine::Sqlite, QStringLiteral("bpr%1").arg(++g_number));
    for (const char *package : {"koProgress.so", "koPrintReports.so"})
        if (!result.Kit->ready() || !result.Kit->manager().InstallModule(QString::fromLatin1(package))) {
            aState.SkipWithError("koPrintReports could not be installed");
            return {};
        }
    result.Caller = TkoDefinitionFile::Load(QByteArrayLiteral(R"({"module": "TkoZaci", "kind": "extender"})"),
                                            QStringLiteral("koZaci"));
    result.Caller->setObjectName(QStringLiteral("koZaci"));
    SqlConnection &connection = result.Kit->server().Connection(false);
    connection.exec(QStringLiteral("CREATE TABLE tstZaci (ID INTEGER PRIMARY KEY, Jmeno VARCHAR(50))"));
    connection.transactionStart();
    for (int i = 1; i <= Rows; ++i)
        connection.exec(QStringLiteral("INSERT INTO tstZaci (ID, Jmeno) VALUES (?, ?)"), {i, QStringLiteral("Žák %1").arg(i)});
    connection.transactionCommit();
    return result;
}

// Closes the modal window as soon as it is up.
void closeWhenShown()
{
    auto poll = std::make_shared<std::function<void()>>();
    *poll = [poll] {
        if (auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget()))
            return dialog->reject();
        QTimer::singleShot(0, *poll);
    };
    QTimer::singleShot(0, *poll);
}

void BM_PlainTreeDialog550Rows(benchmark::State &aState)
{
    for (auto _ : aState) {
        QDialog dialog;
        auto *layout = new QVBoxLayout(&dialog);
        auto *tree = new QTreeWidget(&dialog);
        layout->addWidget(tree);
        tree->setHeaderHidden(true);
        auto *originals = new QTreeWidgetItem(tree, {QStringLiteral("Originální sestavy")});
        auto *copies = new QTreeWidgetItem(tree, {QStringLiteral("Uživatelsky definované sestavy")});
        for (int i = 0; i < Originals; ++i)
            new QTreeWidgetItem(originals, {QStringLiteral("Sestava %1").arg(i)});
        for (int i = 0; i < Copies; ++i)
            new QTreeWidgetItem(copies, {QStringLiteral("Kopie %1").arg(i)});
        tree->sortItems(0, Qt::AscendingOrder);
        tree->expandAll();
        dialog.resize(960, 640);
        closeWhenShown();
        dialog.exec();
    }
}
BENCHMARK(BM_PlainTreeDialog550Rows)->Unit(benchmark::kMillisecond);

void BM_ReportWindow50Originals500Copies(benchmark::State &aState)
{
    Installed installed = install(aState);
    if (!installed.Kit)
        return;
    QObject form;
    form.setObjectName(QStringLiteral("repZaciForm_1"));
    TkoObjectList reports;
    for (int i = 0; i < Originals; ++i) {
        auto *report = new TkoReport(&form);
        report->setObjectName(QStringLiteral("repZaci%1").arg(i));
        ReportTemplate::load(pupilsTemplate(QStringLiteral("Sestava %1").arg(i)), report->Template());
        reports.Add(report);
    }
    const QString key = koReportListKey(installed.Caller.get(), reports.Items(), QStringLiteral("Zaci"));
    SqlConnection &connection = installed.Kit->server().Connection(false);
    connection.transactionStart();
    for (int i = 0; i < Copies; ++i)
        connection.exec(QStringLiteral("INSERT INTO prSznCustRep (OriginalReportName, ReportData, NewReportCaption) "
                                       "VALUES (?, ?, ?)"),
                        {key, pupilsTemplate(QStringLiteral("Kopie %1").arg(i)), QStringLiteral("Kopie %1").arg(i)});
    connection.transactionCommit();
    for (auto _ : aState) {
        closeWhenShown();
        koPrintReportsIntf->PrintReports(installed.Caller.get(), QStringLiteral("Zaci"), &reports, QString(), QString());
    }
}
BENCHMARK(BM_ReportWindow50Originals500Copies)->Unit(benchmark::kMillisecond);

// The baseline of the first preview: what the person sees of it, the first page of the list painted with
// QPainter at the viewer's size (an A4 page fitted into 800 x 1000), its title, 43 lines and the page number.
void BM_QPainterFirstPage(benchmark::State &aState)
{
    const int perPage = 43;
    for (auto _ : aState) {
        QImage shown(800, 1000, QImage::Format_ARGB32_Premultiplied);
        shown.fill(Qt::white);
        QPainter painter(&shown);
        const double unitsPerMm = std::min(800 / 210.0, 1000 / 297.0);
        QFont title(QStringLiteral("Arial"));
        title.setPixelSize(int(16 * 0.3528 * unitsPerMm));
        title.setBold(true);
        QFont text(QStringLiteral("Arial"));
        text.setPixelSize(int(10 * 0.3528 * unitsPerMm));
        painter.setFont(title);
        painter.drawText(QPointF(15 * unitsPerMm, 25 * unitsPerMm), QStringLiteral("Seznam žáků"));
        painter.setFont(text);
        for (int line = 0; line < perPage; ++line)
            painter.drawText(QPointF(15 * unitsPerMm, (35 + line * 6) * unitsPerMm), QStringLiteral("Žák %1").arg(line + 1));
        painter.drawText(QPointF(135 * unitsPerMm, 280 * unitsPerMm), QStringLiteral("Strana 1 z 100"));
        painter.end();
        benchmark::DoNotOptimize(shown.constBits());
    }
}
BENCHMARK(BM_QPainterFirstPage)->Unit(benchmark::kMillisecond);

void BM_FirstPreview100Pages(benchmark::State &aState)
{
    Installed installed = install(aState);
    if (!installed.Kit)
        return;
    QObject form;
    form.setObjectName(QStringLiteral("repZaciForm_1"));
    auto *report = new TkoReport(&form);
    ReportTemplate::load(pupilsTemplate(QStringLiteral("Seznam žáků")), report->Template());
    int pages = 0;
    for (auto _ : aState) {
        ReportPreview viewer;
        viewer.resize(800, 1000);
        koPrintReportsIntf->PreviewReport(installed.Caller.get(), &viewer, report, QString(), QString());
        benchmark::DoNotOptimize(viewer.grab());
        pages = viewer.pageCount();
    }
    aState.counters["pages"] = pages;
}
BENCHMARK(BM_FirstPreview100Pages)->Unit(benchmark::kMillisecond);

} // namespace
