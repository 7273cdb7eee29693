#include "ReportData.h"
#include "ReportError.h"
#include "ReportGenerator.h"
#include "ReportModel.h"
#include "ReportRunControl.h"
#include "ReportScript.h"
#include "ReportTemplate.h"

#include "koDataField.h"
#include "koMemTable.h"

#include <QCoreApplication>
#include <QFile>
#include <QJSValue>
#include <QUrl>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

namespace {

// Functions another layer would add: a dialog that makes the user wait, counted.
class Dialogs : public QObject
{
    Q_OBJECT
public:
    int asked = 0;
    Q_INVOKABLE int AskCount(const QString &question)
    {
        ++asked;
        lastQuestion = question;
        ReportScript::ClockPause pause(ReportScript::running());
        QThread::msleep(400);
        return 3;
    }
    QString lastQuestion;
};

// A function another layer would add that looks at a component itself, as the engine sees it.
class Watcher : public QObject
{
    Q_OBJECT
public:
    Q_INVOKABLE void Look(const QString &name)
    {
        seen << ReportScript::running()->componentProperty(name, QStringLiteral("Caption")).toString();
    }
    QStringList seen;
};

std::unique_ptr<MemTable> chapters()
{
    auto table = std::make_unique<MemTable>();
    table->AddFieldDef("ItemID", FieldType::Integer);
    table->AddFieldDef("ALLNazev", FieldType::String, 60);
    table->AddFieldDef("Typ", FieldType::Integer);
    table->AddFieldDef("FontSize", FieldType::Integer);
    table->CreateDataSet();
    const struct
    {
        int id;
        const char *name;
        int typ;
        int size;
    } rows[] = {{10, "Zlomky", 0, 14}, {11, "Rovnice", 1, 10}, {10, "Zlomky", 0, 14}, {12, "Grafy", 0, 20}};
    for (const auto &row : rows) {
        table->Append();
        table->FieldByName("ItemID")->SetValue(row.id);
        table->FieldByName("ALLNazev")->SetValue(QString::fromUtf8(row.name));
        table->FieldByName("Typ")->SetValue(row.typ);
        table->FieldByName("FontSize")->SetValue(row.size);
        table->Post();
    }
    return table;
}

const char kChapterReport[] = R"(<report version="1" documentName="Variace">
  <script><![CDATA[
var slObsah, slStranky, slItemIDs, created = 0;
function GlobalOnCreate() { slObsah = []; slStranky = []; slItemIDs = []; created++; Kusu = AskCount('Kolik trojic kartiček chcete vytisknout?'); }
var Kusu;
function KapitolaBeforePrint() {
  regCaption.Visible = sznGVItemSeq.Typ == 0;
  dtCaption.Caption = sznGVItemSeq.ALLNazev.trim();
  dtCaption.FontSize = sznGVItemSeq.FontSize;
  dtCaption.FontBold = true;
  Shape4.Height = dtCaption.FontSize * 0.5;
  if (slItemIDs.indexOf(String(sznGVItemSeq.ItemID)) < 0) {
    slItemIDs.push(String(sznGVItemSeq.ItemID)); slObsah.push(sznGVItemSeq.ALLNazev); slStranky.push(String(CurrentPage()));
  }
}
function ObsahBeforePrint() {
  var i = slItemIDs.indexOf(String(sznGVItemSeq.ItemID));
  Label3.Caption = i < 0 ? 'none' : slStranky[i];
  ObsahRadek.Height = 6 + (sznGVItemSeq.RecordNo == 1 ? 4 : 0);
}
function KartickyBeforePrint() { Karticky.RepeatCount = Kusu; }
function Cislo(text) { return text + CurrentRepetition(); }
  ]]></script>
  <body>
    <band kind="detail" height="30">
      <subreport name="Kapitoly" width="180" height="10" subreportKind="section" pipeline="sznGVItemSeq">
        <band kind="detail" height="120" beforePrint="KapitolaBeforePrint">
          <region name="regCaption" width="180" height="20">
            <shape name="Shape4" width="180" height="3"/>
            <label name="dtCaption" top="3" width="180" height="8"/>
          </region>
        </band>
      </subreport>
      <subreport name="Obsah" top="10" width="180" height="10" subreportKind="section" pipeline="sznGVItemSeq">
        <band kind="detail" name="ObsahRadek" height="6" beforePrint="ObsahBeforePrint">
          <dbText name="dtObsah" field="ALLNazev" width="100" height="6"/><label name="Label3" left="150" width="20" height="6"/>
        </band>
      </subreport>
      <subreport name="Karticky" top="20" width="180" height="10" subreportKind="section">
        <band kind="detail" name="Karticky" height="6" beforePrint="KartickyBeforePrint"><label name="Label1" width="20" height="6" onGetText="Cislo"><text>č. </text></label></band>
      </subreport>
    </band>
  </body>
</report>)";

struct ScriptRun
{
    explicit ScriptRun(const QByteArray &xml = kChapterReport)
    {
        QString error;
        EXPECT_TRUE(ReportTemplate::load(xml, report, &error)) << error.toStdString();
        table = chapters();
        data.addDataSet("sznGVItemSeq", table.get());
        script = std::make_unique<ReportScript>(report, data);
        script->addFunctions(&dialogs, {"AskCount"});
    }
    std::unique_ptr<ReportPageCache> generate(QString *error)
    {
        return reportGenerate(report, data, nullptr, script.get(), error);
    }

    Report report;
    ReportData data;
    std::unique_ptr<MemTable> table;
    Dialogs dialogs;
    std::unique_ptr<ReportScript> script;
};

QStringList texts(const ReportPageCache &cache, const QString &component)
{
    QStringList result;
    for (const auto &[page, item] : cache.itemsOf(component))
        result << item->text;
    return result;
}

} // namespace

TEST(ReportScript, ScriptsDriveVisibilityCaptionsFontsSizesAndContents)
{
    ScriptRun run;
    QString error;
    const auto cache = run.generate(&error);
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    // what was written from the CDATA section comes back as one text (no markup needed around "<")
    EXPECT_TRUE(ReportTemplate::save(run.report).contains("i &lt; 0"));

    EXPECT_EQ(texts(*cache, "dtCaption"), QStringList({"Zlomky", "Zlomky", "Grafy"})) << "Rovnice (Typ 1) hides its caption region";
    const auto captions = cache->itemsOf("dtCaption");
    EXPECT_EQ(captions[0].second->font.size, 14);
    EXPECT_TRUE(captions[0].second->font.bold);
    EXPECT_EQ(captions[2].second->font.size, 20);
    EXPECT_NEAR(cache->itemsOf("Shape4")[2].second->rect.height(), 10, 1e-9);
    // 4 chapters of 120 mm, two to a page: pages 1, 1, 2, 2; chapter 10 is first seen on page 1
    EXPECT_EQ(texts(*cache, "Label3"), QStringList({"1", "1", "1", "2"}));
    const auto lines = cache->itemsOf("dtObsah");
    EXPECT_NEAR(lines[1].second->rect.top() - lines[0].second->rect.top(), 10, 1e-9) << "the band height set by script";
    EXPECT_NEAR(lines[2].second->rect.top() - lines[1].second->rect.top(), 6, 1e-9);
    EXPECT_EQ(texts(*cache, "Label1"), QStringList({"č. 1", "č. 2", "č. 3"})) << "repeat count from the dialog's answer";
    EXPECT_EQ(run.dialogs.asked, 1) << "a dialog asked during generation appears once per print";
    EXPECT_EQ(run.dialogs.lastQuestion, QString("Kolik trojic kartiček chcete vytisknout?"));
    EXPECT_EQ(run.script->evaluate("created").toInt(), 1);
}

TEST(ReportScript, EndlessScriptIsStoppedAndPagesSoFarAreKept)
{
    QByteArray xml = kChapterReport;
    xml.replace("function ObsahBeforePrint() {", "function ObsahBeforePrint() { for (;;) {}");
    ScriptRun run(xml);
    run.script->setTimeLimit(std::chrono::milliseconds(300));
    QString error;
    const auto cache = run.generate(&error);
    EXPECT_TRUE(error.contains("přerušen")) << error.toStdString();
    EXPECT_TRUE(error.contains("běžel déle než 0.3 s")) << "stopped by the limit of the call\n" << error.toStdString();
    EXPECT_TRUE(error.contains("ObsahBeforePrint")) << error.toStdString();
    EXPECT_EQ(cache->pages.size(), 3u) << "the chapters' pages stay, the contents page was begun";
    EXPECT_EQ(run.dialogs.asked, 1) << "time in the dialog (400 ms) is not counted against the 300 ms";
}

// Calls come by the thousand, each far shorter than the limit; one that then runs on is stopped all the same:
// at its limit, at the end of the script's whole time when that comes first, or when it makes the process grow
// past its bound. The error names the bound that stopped it; the bounds not meant to stop a case are far away
// (the memory case gets minutes, which even a machine busy with other work doesn't need to grow by 64 MB).
TEST(ReportScript, ACallRunningOnAfterThousandsOfShortOnesIsStopped)
{
    MemTable table;
    table.AddFieldDef("Cislo", FieldType::Integer, 0);
    table.CreateDataSet();
    for (int i = 1; i <= 3000; ++i) {
        table.Append();
        table.FieldByName("Cislo")->SetValue(i);
        table.Post();
    }
    struct Case
    {
        const char *name;
        const char *runOn;  // what the 2500th call does
        int limitMs;        // of each call
        int totalSeconds;   // of the whole script
        int megabytes;      // the process may grow by during a call
        const char *reason; // in the error
    };
    const Case cases[] = {
        {"by the limit of each call", "for (;;) {}", 300, 300, 512, "běžel déle než 0.3 s"},
        {"by the script's whole time", "for (;;) {}", 10000, 2, 512, "celkem déle než 2 s"},
        {"by its memory", "var kept = []; for (;;) kept.push(new Array(100000).fill(n));", 600000, 600, 64, "více než 64 MB paměti"},
    };
    for (const Case &c : cases) {
        const QString xml = QStringLiteral(R"(<report version="2"><script><![CDATA[
var n = 0;
function Ukaz(t) { n++; if (n == 2500) { %1 } return String(n); }]]></script>
  <body pipeline="tab"><band kind="detail" height="10"><label name="lblCislo" width="100" height="6" onGetText="Ukaz"><text>x</text></label></band></body>
</report>)").arg(QString::fromUtf8(c.runOn));
        Report report;
        QString error;
        ASSERT_TRUE(ReportTemplate::load(xml.toUtf8(), report, &error)) << error.toStdString();
        ReportData data;
        data.addDataSet("tab", &table);
        ReportScript printing(report, data);
        printing.setTimeLimit(std::chrono::milliseconds(c.limitMs));
        ReportRunControl control;
        control.limits.scriptSeconds = c.totalSeconds;
        control.limits.scriptMegabytes = c.megabytes;
        const auto cache = reportGenerate(report, data, nullptr, &printing, &error, &control);
        EXPECT_TRUE(error.contains(QString::fromUtf8(c.reason)) && error.contains("Ukaz")) << c.name << ": " << error.toStdString();
    }
}

TEST(ReportScript, ScriptErrorsNameTheFunctionAndLine)
{
    QByteArray xml = kChapterReport;
    xml.replace("Label3.Caption = i < 0", "Label3.Caption = neznama.x < 0");
    ScriptRun run(xml);
    QString error;
    run.generate(&error);
    EXPECT_TRUE(error.contains("ObsahBeforePrint")) << error.toStdString();
    EXPECT_TRUE(error.contains("neznama")) << error.toStdString();

    ScriptRun missing(QByteArray(kChapterReport).replace("beforePrint=\"ObsahBeforePrint\"", "beforePrint=\"Chybi\""));
    missing.generate(&error);
    EXPECT_TRUE(error.contains("'Chybi'")) << error.toStdString();
}

TEST(ReportScript, ScriptsReachNoFilesNetworkOrModules)
{
    QTemporaryDir dir;
    QFile secret(dir.filePath("tajne.js"));
    ASSERT_TRUE(secret.open(QIODevice::WriteOnly));
    secret.write("export const tajne = 42;");
    secret.close();
    ScriptRun run;
    EXPECT_EQ(run.script->evaluate("[typeof XMLHttpRequest, typeof require, typeof Qt, typeof importScripts, typeof fetch,"
                                   " typeof readFile, typeof print].join()").toString(),
              QString("undefined,undefined,undefined,undefined,undefined,undefined,undefined"));
    QVariant loaded = QString("nothing");
    try {
        const QJSValue value = run.script->evaluate(QStringLiteral("var imported = 'none'; import('%1').then(function (m) { imported = m.tajne; }, "
                                                                   "function (e) { imported = 'refused'; }); imported")
                                                        .arg(QUrl::fromLocalFile(secret.fileName()).toString()));
        QCoreApplication::processEvents();
        loaded = run.script->evaluate("imported").toVariant();
    } catch (const EReportError &) {
        loaded = QString("refused");
    }
    EXPECT_NE(loaded.toString(), QString("42")) << "a module file was loaded";
}

TEST(ReportScript, AssignmentsAreInPlaceWhenReadWhenAFunctionOfTheHostRunsAndWhenTheScriptReturns)
{
    // assignments are handed to the engine together: none may be missing or out of order where the script,
    // a function of the host or the engine looks
    const QByteArray xml = R"(<report version="2">
  <script>function Radek() {
    lblA.Caption = 'x' + sznGVItemSeq.ItemID;
    lblA.Height = 7;
    Look('lblA');
    lblB.Caption = lblA.Caption + '/' + lblA.Height;
    Radky.Height = 9;
    lblC.Caption = 'první';
    lblC.Caption = String(Radky.Height);
    lblA.Caption = lblA.Caption + '!';
    lblD.Visible = sznGVItemSeq.Typ == 0;
    lblD.Visible = !lblD.Visible;
    lblE.Caption = 'a\u0001b;c 2;\nž😀';
    lblF.Caption = [1 / 3, 1e21, -5, 0.1, 12].map(function (n) { lblF.Caption = n; return lblF.Caption; }).join('|');
    lblG.Visible = 'false';
    lblH.Visible = 0;
    lblE.Height = '4.5';
  }</script>
  <body pipeline="sznGVItemSeq">
    <band kind="detail" name="Radky" height="6" beforePrint="Radek"><label name="lblA" width="40" height="5"/>
      <label name="lblB" left="40" width="40" height="5"/><label name="lblC" left="80" width="40" height="5"/>
      <label name="lblD" left="120" width="40" height="5"><text>D</text></label>
      <label name="lblE" left="160" width="40" height="5"/><label name="lblF" left="200" width="40" height="5"/>
      <label name="lblG" left="240" width="40" height="5"><text>G</text></label>
      <label name="lblH" left="280" width="40" height="5"><text>H</text></label></band>
  </body>
</report>)";
    ScriptRun run(xml);
    Watcher watcher;
    run.script->addFunctions(&watcher, {"Look"});
    QString error;
    const auto cache = run.generate(&error);
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    EXPECT_EQ(watcher.seen.mid(watcher.seen.size() - 4), QStringList({"x10", "x11", "x10", "x12"})) << "a host function sees what was assigned before it";
    EXPECT_EQ(texts(*cache, "lblA"), QStringList({"x10!", "x11!", "x10!", "x12!"})) << "the last assignment counts";
    EXPECT_EQ(texts(*cache, "lblB"), QStringList({"x10/7", "x11/7", "x10/7", "x12/7"})) << "read back in the same event";
    EXPECT_EQ(texts(*cache, "lblC"), QStringList(4, QStringLiteral("9"))) << "a band's assignment read back";
    EXPECT_EQ(texts(*cache, "lblD"), QStringList({"D"})) << "only Rovnice (Typ 1) shows lblD";
    // values of every kind arrive as the script gave them
    EXPECT_EQ(texts(*cache, "lblE").value(0), QString::fromUtf8("a\x01" "b;c 2;\nž😀"));
    EXPECT_EQ(texts(*cache, "lblF").value(0), QString("0.3333333333333333|1e+21|-5|0.1|12"));
    EXPECT_TRUE(texts(*cache, "lblG").isEmpty()) << "the text 'false' hides";
    EXPECT_TRUE(texts(*cache, "lblH").isEmpty()) << "0 hides";
    EXPECT_NEAR(cache->itemsOf("lblE")[0].second->rect.height(), 4.5, 1e-9) << "a length given as text";
    const auto rows = cache->itemsOf("lblA");
    EXPECT_NEAR(rows[1].second->rect.top() - rows[0].second->rect.top(), 9, 1e-9) << "the band height assigned";
    EXPECT_NEAR(rows[0].second->rect.height(), 7, 1e-9);
}

TEST(ReportScript, PipelineNamesReadTheCurrentRowOnEveryRead)
{
    // a name read from a pipeline is answered faster from its second read on: it must still give the current
    // row's value, in any spelling, and what a script assigns to it changes nothing
    const QByteArray xml = R"(<report version="2">
  <script>var gFirst = null, gUnknown = 0;
  function Radek() {
    // endless names are not kept (the later names are read without a getter of their own)
    if (gFirst === null)
      for (var i = 0; 5000 > i; i++) if (sznGVItemSeq['x' + i] === undefined) gUnknown++;
    var before = sznGVItemSeq.ALLNazev;
    sznGVItemSeq.ALLNazev = 'přepsáno';
    sznGVItemSeq.Jiny = 5;
    if (gFirst === null) gFirst = sznGVItemSeq.ItemID;
    lblA.Caption = [sznGVItemSeq.ItemID, sznGVItemSeq.itemid, before, sznGVItemSeq.ALLNazev, String(sznGVItemSeq.Neni),
                    String(sznGVItemSeq.Jiny), sznGVItemSeq.RecordNo + '/' + sznGVItemSeq.RecordCount, gFirst,
                    sznGVItemSeq['Typ'], Pass(), gUnknown].join(' ');
  }</script>
  <body pipeline="sznGVItemSeq">
    <band kind="detail" name="Radky" height="6" beforePrint="Radek"><label name="lblA" width="150" height="5"/></band>
  </body>
</report>)";
    ScriptRun run(xml);
    QString error;
    const auto cache = run.generate(&error);
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    EXPECT_EQ(texts(*cache, "lblA"), QStringList({"10 10 Zlomky Zlomky undefined undefined 1/4 10 0 2 5000",
                                                  "11 11 Rovnice Rovnice undefined undefined 2/4 10 1 2 5000",
                                                  "10 10 Zlomky Zlomky undefined undefined 3/4 10 0 2 5000",
                                                  "12 12 Grafy Grafy undefined undefined 4/4 10 0 2 5000"}));
}

TEST(ReportScript, NumbersThatAreNotPlainArriveAsTheScriptGaveThem)
{
    // -0, infinities and NaN take the direct way to the engine, every other number waits with the rest; a length
    // stays within its bounds, and NaN (a computation gone wrong) leaves it as it was
    const QByteArray xml = R"(<report version="2">
  <script>function Radek() {
    lblA.Caption = [-0, 1 / 0, -1 / 0, 0 / 0, 0, 2.5].map(function (n) { lblA.Caption = n; return lblA.Caption; }).join('|');
    lblB.Height = 1 / 0;
    lblB.Width = -0;
    lblC.Height = 0 / 0;
    lblC.FontSize = 0 / 0;
    lblC.Left = 'x';
    Radky.Height = 0 / 0;
    lblC.Caption = [lblB.Height, lblB.Width, lblC.Height, lblC.FontSize, lblC.Left, Radky.Height].join('/');
  }</script>
  <body pipeline="sznGVItemSeq">
    <band kind="detail" name="Radky" height="6" beforePrint="Radek"><label name="lblA" width="80" height="5"/>
      <label name="lblB" left="80" width="40" height="5"/><label name="lblC" left="120" width="60" height="5"/></band>
  </body>
</report>)";
    ScriptRun run(xml);
    QString error;
    const auto cache = run.generate(&error);
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    EXPECT_EQ(texts(*cache, "lblA").value(0), QStringLiteral("0|inf|-inf|nan|0|2.5"));
    EXPECT_EQ(texts(*cache, "lblC").value(0), QStringLiteral("10000/0/5/10/0/6"));
    const auto rows = cache->itemsOf("lblC");
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_NEAR(rows[1].second->rect.top() - rows[0].second->rect.top(), 6, 1e-9) << "the band keeps its height";
}

#include "tst_ReportScript.moc"

TEST(ReportScript, ScriptsRebindFieldsAndMoveComponents)
{
    const char xml[] = R"xml(<report version="1">
  <script><![CDATA[
function TextBeforePrint() {
  var places = [dtText1, dtText2, dtText3, dtText4];
  for (var i = 0; i < places.length; i++) { places[i].DataField = ''; places[i].Visible = false; }
  var flags = [sznText.Show1, sznText.Show2, sznText.Show3, sznText.Show4];
  var fields = ['UcebniText', 'DPZapis', 'DPProStudenty', 'DPProUcitele'];
  for (var f = 0; f < 4; f++) {
    if (!flags[f]) continue;
    for (var p = 0; p < places.length; p++)
      if (places[p].DataField == '') { places[p].DataField = fields[f]; places[p].Visible = true; break; }
  }
  Line2.Height = 3;
  dtPoznamka.Top = Line2.Top + Line2.Height + 0.2;
}
]]></script>
  <body pipeline="sznText"><band kind="detail" height="40" beforePrint="TextBeforePrint">
    <dbMemo name="dtText1" width="100" height="5" stretch="1"/><dbMemo name="dtText2" top="5" width="100" height="5" stretch="1"/>
    <dbMemo name="dtText3" top="10" width="100" height="5" stretch="1"/><dbMemo name="dtText4" top="15" width="100" height="5" stretch="1"/>
    <line name="Line2" left="120" top="1" width="0.5" height="1"/><label name="dtPoznamka" left="120" top="3" width="40" height="5"><text>pozn.</text></label>
  </band></body></report>)xml";
    Report report;
    ASSERT_TRUE(ReportTemplate::load(xml, report));
    MemTable table;
    for (const char *field : {"Show1", "Show2", "Show3", "Show4"})
        table.AddFieldDef(field, FieldType::Boolean);
    for (const char *field : {"UcebniText", "DPZapis", "DPProStudenty", "DPProUcitele"})
        table.AddFieldDef(field, FieldType::Memo);
    table.CreateDataSet();
    table.Append();
    for (int i = 0; i < 4; ++i)
        table.Fields(i)->SetValue(i == 1 || i == 3);
    for (int i = 4; i < 8; ++i)
        table.Fields(i)->SetValue(QStringLiteral("text %1").arg(i - 3));
    table.Post();
    ReportData data;
    data.addDataSet("sznText", &table);
    ReportScript script(report, data);
    QString error;
    const auto cache = reportGenerate(report, data, nullptr, &script, &error);
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    EXPECT_EQ(texts(*cache, "dtText1"), QStringList({"text 2"})) << "notes take the first place";
    EXPECT_EQ(texts(*cache, "dtText2"), QStringList({"text 4"})) << "notes for teachers the second";
    EXPECT_TRUE(texts(*cache, "dtText3").isEmpty());
    EXPECT_TRUE(texts(*cache, "dtText4").isEmpty());
    const auto notes = cache->itemsOf("dtPoznamka");
    EXPECT_NEAR(notes[0].second->rect.top(), 15 + 1 + 3 + 0.2, 1e-9);
}

TEST(ReportScript, ScriptsSetVariablesAndReadCalculations)
{
    const QByteArray xml = R"(<report version="2">
  <script>function Radek() { varRadek.Value = (varRadek.Value || 0) + 1; varDvojnasobek.Value = varSoucet.Value * 2; dtNazev.Value = 5; }</script>
  <body pipeline="sznGVItemSeq">
    <band kind="detail" height="6" beforePrint="Radek"><dbText name="dtNazev" field="ALLNazev" width="40" height="5"/>
      <variable name="varRadek" left="40" width="20" height="5"/>
      <variable name="varSoucet" calc="sum" field="FontSize" left="60" width="20" height="5"/>
      <variable name="varDvojnasobek" left="80" width="20" height="5"/></band>
  </body>
</report>)";
    ScriptRun run(xml);
    QString error;
    const auto cache = run.generate(&error);
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    EXPECT_EQ(texts(*cache, "varRadek"), QStringList({"1", "2", "3", "4"})) << "each pass starts the variables afresh";
    EXPECT_EQ(texts(*cache, "varSoucet"), QStringList({"14", "24", "38", "58"}));
    EXPECT_EQ(texts(*cache, "varDvojnasobek"), QStringList({"28", "48", "76", "116"}));
    EXPECT_EQ(texts(*cache, "dtNazev").first(), QString("Zlomky")) << "only variables take a value";
}

TEST(ReportScript, TheSameScriptGeneratesAgainOverTheReloadedTemplate)
{
    // the template is loaded again between the passes and after every run: components the script set
    // before are gone, those it sets now are the ones printed
    const QByteArray xml = R"(<report version="2">
  <script>var n = 0; function Radek() { n++; lblPass.Caption = 'průchod ' + Pass(); varRadek.Value = (varRadek.Value || 0) + 1; lblPass.Height = 5 + n % 2; }</script>
  <body pipeline="sznGVItemSeq">
    <band kind="detail" height="6" beforePrint="Radek"><label name="lblPass" width="40" height="5"><text>návrh</text></label>
      <variable name="varRadek" left="40" width="20" height="5"/></band>
  </body>
</report>)";
    ScriptRun run(xml);
    for (int time = 0; time < 2; ++time) {
        QString error;
        const auto cache = run.generate(&error);
        ASSERT_TRUE(error.isEmpty()) << error.toStdString();
        EXPECT_EQ(texts(*cache, "lblPass"), QStringList(4, QStringLiteral("průchod 2"))) << time;
        EXPECT_EQ(texts(*cache, "varRadek"), QStringList({"1", "2", "3", "4"})) << time;
        EXPECT_EQ(run.report.findComponent("lblPass")->text, QString("návrh")) << "the template as it was after the run";
    }
}

namespace {

// One print of a one-label report over `data` as a report window makes it: a new script over the template, then
// gone. The label (its own text `text`) shows what the function returns (called in both passes); the error of
// the run, if any, follows.
QString printLabel(const QString &script, const QString &label, const QString &function, const QString &text,
                   ReportData &data, int timeLimitMs = 10000)
{
    const QString xml = QStringLiteral(R"(<report version="2"><script><![CDATA[%1]]></script>
  <body><band kind="detail" height="10"><label name="%2" width="100" height="6" onGetText="%3"><text>%4</text></label></band></body>
</report>)").arg(script, label, function, text);
    Report report;
    QString error;
    EXPECT_TRUE(ReportTemplate::load(xml.toUtf8(), report, &error)) << error.toStdString();
    ReportScript printing(report, data);
    printing.setTimeLimit(std::chrono::milliseconds(timeLimitMs));
    const auto cache = reportGenerate(report, data, nullptr, &printing, &error);
    const QStringList shown = texts(*cache, label);
    return shown.value(0) + (error.isEmpty() ? QString() : QStringLiteral(" | ") + error);
}

// The same over no data, the label's own text "návrh".
QString printOnce(const QString &script, const QString &label, const QString &function, int timeLimitMs = 10000)
{
    ReportData data;
    return printLabel(script, label, function, QStringLiteral("návrh"), data, timeLimitMs);
}

} // namespace

TEST(ReportScript, NothingAPrintLeavesReachesTheNextPrint)
{
    // the next print's script looks for what the one before may have left: globals of every kind, the
    // components of its report, changed built-ins, the last match of a regular expression
    const QString look = QStringLiteral(
        "function Stav(t) { return [t, typeof gLeft, typeof gImplicit, typeof Leaked, typeof lblJen, typeof [].secret,"
        " Math.max(1, 2), '[' + RegExp.$1 + ']', typeof JSON.tajne].join(); }");
    const QString clean = QStringLiteral("návrh,undefined,undefined,undefined,undefined,undefined,2,[],undefined");
    struct Case
    {
        const char *name;
        const char *script;    // of the print before; its label lblJen shows what Ukaz returns
        const char *shown;     // what that print shows (its label's text, then the error when it fails)
        int timeLimitMs = 10000;
    };
    const Case cases[] = {
        {"globals, a function, a regular expression",
         "var gLeft = 'x'; gImplicit = 1; function Leaked() {} /(b)/.exec('abc');"
         " function Ukaz(t) { lblJen.Caption = 'jiný'; gImplicit++; return t + ' ' + RegExp.$1 + gImplicit; }", "návrh b3"},
        {"a strict script", "'use strict'; var gLeft = 'x'; function Leaked() {} function Ukaz(t) { return t; }", "návrh"},
        {"changed built-ins", "Array.prototype.secret = 1; Math.max = function () { return 7; }; JSON.tajne = {};"
         " function Ukaz(t) { return String(Math.max(1, 2)); }", "7"},
        {"a global that cannot be deleted", "Object.defineProperty(this, 'gLeft', { value: 1 }); function Ukaz(t) { return gLeft; }", "1"},
        {"a promise that settles later", "Promise.resolve().then(function () { gLeft = 'pozdě'; }); function Ukaz(t) { return t; }", "návrh"},
        {"a script stopped for its time", "function Ukaz(t) { for (;;) {} }", "", 200},
    };
    for (const Case &c : cases) {
        const QString shown = printOnce(QString::fromUtf8(c.script), QStringLiteral("lblJen"), QStringLiteral("Ukaz"), c.timeLimitMs);
        if (c.timeLimitMs < 10000)
            EXPECT_TRUE(shown.contains(QStringLiteral("přerušen"))) << c.name << ": " << shown.toStdString();
        else
            EXPECT_EQ(shown.toStdString(), c.shown) << c.name;
        QCoreApplication::processEvents(); // what the print left for later would run now
        for (int time = 0; time < 2; ++time)
            EXPECT_EQ(printOnce(look, QStringLiteral("lblStav"), QStringLiteral("Stav")).toStdString(), clean.toStdString())
                << c.name << ", print " << time + 1 << " after it";
    }
    // the same template printed again and again starts each time as the first time: from its variables
    // declared without a value, globals it made by assigning, its components as the template has them
    const QString again = QStringLiteral(
        "var gCount; var gList = []; function Ukaz(t) { var seen = [typeof gCount, typeof gImplicit, gList.length, lblJen.Caption].join('/');"
        " if (gCount === undefined) gCount = 0; gCount++; gImplicit = gCount; gList.push(t); lblJen.Caption = 'změněno'; return seen + ' ' + gCount; }");
    for (int time = 0; time < 3; ++time)
        EXPECT_EQ(printOnce(again, QStringLiteral("lblJen"), QStringLiteral("Ukaz")).toStdString(), "number/number/1/návrh 2")
            << "print " << time + 1;
}

// A script that declares names with let, const and class prints the same again and again: the engine kept from
// the print before lets it declare them again.
TEST(ReportScript, NamesOfLetConstAndClassAreDeclaredAgainByTheNextPrint)
{
    const QString xml = QStringLiteral(R"(<report version="2"><script><![CDATA[
let gCelkem = 40; const kKrok = 1; class Pocitadlo { dalsi(t) { gCelkem += kKrok; return t + ' ' + gCelkem; } }
function Ukaz(t) { return new Pocitadlo().dalsi(t); }]]></script>
  <body><band kind="detail" height="10"><label name="lblJen" width="100" height="6" onGetText="Ukaz"><text>návrh</text></label></band></body>
</report>)");
    for (int time = 0; time < 3; ++time) {
        Report report;
        QString error;
        ASSERT_TRUE(ReportTemplate::load(xml.toUtf8(), report, &error)) << error.toStdString();
        ReportData data;
        ReportScript printing(report, data);
        const auto cache = reportGenerate(report, data, nullptr, &printing, &error);
        EXPECT_TRUE(error.isEmpty()) << "print " << time + 1 << ": " << error.toStdString();
        EXPECT_EQ(texts(*cache, QStringLiteral("lblJen")), QStringList{QStringLiteral("návrh 42")}) << "print " << time + 1;
    }
}

namespace {

// One print of a one-label report over a table of one name, as a report window makes it; the label shows what
// Ukaz returns (the label's own text is the template's, given here).
QString printWithName(const QString &script, const QString &label, const QString &text, const QString &name)
{
    MemTable table;
    table.AddFieldDef("Jmeno", FieldType::String, 40);
    table.CreateDataSet();
    table.Append();
    table.FieldByName("Jmeno")->SetValue(name);
    table.Post();
    ReportData data;
    data.addDataSet("tab", &table);
    return printLabel(script, label, QStringLiteral("Ukaz"), text, data);
}

} // namespace

// The engine kept for a template gives the next print the objects bound for its components and bands: each
// print reads its own template and data through them, and what a script added to them is not seen again.
TEST(ReportScript, BindingsKeptForTheNextPrintReadItsOwnTemplateAndData)
{
    const QString script = QStringLiteral(
        "function jen() { return typeof lblJen === 'object' ? lblJen : undefined; }"
        "function Ukaz(t) { var c = jen(); if (c === undefined) return 'jiný: ' + typeof lblJen + '/' + typeof lblJiny + '/' + tab.Jmeno;"
        " var seen = [c.Caption, typeof c.navic, tab.Jmeno, typeof tab.pridano, Object.isExtensible(c), Pass()].join('/');"
        " if (t === 'přidej') { c.navic = 1; Object.defineProperty(tab, 'pridano', { value: 1 }); }"
        " if (t === 'zmraz') Object.preventExtensions(c);"
        " c.Caption = 'změněno ' + CurrentPage(); return seen + ' ' + c.Caption; }");
    struct Case
    {
        const char *name;
        const char *label; // the label's name in the template
        const char *text;  // its text in the template
        const char *data;  // the name in the table
        const char *shown;
    };
    const Case cases[] = {
        {"the first print", "lblJen", "návrh", "Adam", "návrh/undefined/Adam/undefined/true/2 změněno 1"},
        {"the same template, other data", "lblJen", "návrh", "Běla", "návrh/undefined/Běla/undefined/true/2 změněno 1"},
        {"its template's text, not what the print before set", "lblJen", "jiný text", "Cyril", "jiný text/undefined/Cyril/undefined/true/2 změněno 1"},
        {"a print that adds to the objects (seen in its own second pass)", "lblJen", "přidej", "Dana", "přidej/number/Dana/number/true/2 změněno 1"},
        {"after it", "lblJen", "návrh", "Eva", "návrh/undefined/Eva/undefined/true/2 změněno 1"},
        {"a print that makes its component unextensible", "lblJen", "zmraz", "Filip", "zmraz/undefined/Filip/undefined/false/2 změněno 1"},
        {"after it", "lblJen", "návrh", "Gita", "návrh/undefined/Gita/undefined/true/2 změněno 1"},
        {"the template's component renamed", "lblJiny", "návrh", "Hana", "jiný: undefined/object/Hana"},
        {"and back", "lblJen", "návrh", "Ivan", "návrh/undefined/Ivan/undefined/true/2 změněno 1"},
        {"and again", "lblJen", "návrh", "Jana", "návrh/undefined/Jana/undefined/true/2 změněno 1"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(printWithName(script, QString::fromUtf8(c.label), QString::fromUtf8(c.text), QString::fromUtf8(c.data)).toStdString(),
                  c.shown)
            << c.name;
}

namespace {

bool scriptEngineMapped()
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains("libkoReportScript.so");
}

// In a fresh process (the test binary started again): a report without a script prints without the script
// engine's library, an event it names still fails as it did, and the first report with a script loads it.
int printWithoutAndThenWithAScript()
{
    Report plain;
    QString error;
    if (!ReportTemplate::load(R"(<report version="2"><body><band kind="detail" height="10">
      <label name="lblA" width="20" height="6"><text>A</text></label></band></body></report>)",
                              plain, &error))
        return 10;
    ReportData data;
    ReportScript script(plain, data);
    if (!reportGenerate(plain, data, nullptr, &script, &error) || !error.isEmpty())
        return 11;
    if (scriptEngineMapped())
        return 1;
    Report named;
    if (!ReportTemplate::load(R"(<report version="2"><body><band kind="detail" height="10" beforePrint="Chybi">
      <label name="lblA" width="20" height="6"><text>A</text></label></band></body></report>)",
                              named, &error))
        return 12;
    ReportScript namedScript(named, data);
    reportGenerate(named, data, nullptr, &namedScript, &error);
    if (!error.contains(QStringLiteral("Skript sestavy nemá funkci 'Chybi'.")))
        return 2;
    if (scriptEngineMapped())
        return 3;
    ScriptRun run;
    error.clear();
    if (!run.generate(&error) || !error.isEmpty())
        return 4;
    return scriptEngineMapped() ? 0 : 5;
}

} // namespace

TEST(ReportScriptDeathTest, TheScriptEngineIsLoadedByTheFirstReportThatRunsAScript)
{
    // started again, not forked: this process has loaded the engine already
    ::testing::GTEST_FLAG(death_test_style) = "threadsafe";
    EXPECT_EXIT(std::_Exit(printWithoutAndThenWithAScript()), ::testing::ExitedWithCode(0), "");
}
