/*
 * Tests how ReportTemplate saves and loads reports, and also tests reportCopy, Report::resetLayout
 * and the component and band lookups. The everyElement builder makes one report that touches every
 * element kind. The tests save it, load it back and compare the results with operator==, with the
 * saved bytes or with a copy. The last test feeds in damaged variants of the saved XML, each made
 * by a text replacement. Each variant must be refused with a message naming the problem, and the
 * target report must stay as it was.
 */
#include "ReportModel.h"
#include "ReportTemplate.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Builds a component with a fixed left, width and height, so only its kind, name and top vary;
// callers then set the attributes that each case needs.
std::unique_ptr<ReportComponent> make(ComponentKind kind, const QString &name, double top = 0)
{
    auto c = std::make_unique<ReportComponent>();
    c->kind = kind;
    c->name = name;
    c->left = 1.5;
    c->top = top;
    c->width = 40;
    c->height = 5.25;
    return c;
}

// A report that uses every element and sets every attribute away from its default somewhere.
Report everyElement()
{
    Report r;
    r.name = "repVsechno";
    r.documentName = "Výsledky zkoušení";
    r.page = {297, 210, 10, 12.5, 10, 20};
    // The first view's SQL holds a CRLF, quotes and the characters <, > and &, so saving must
    // escape them and loading must give them back exactly. The second view fills the three string
    // fields that the first leaves empty.
    r.views.push_back({"Query_sznGVItems", "sznGVItems",
                       "SELECT sznGVItems.ID, \"Date\" AS Date_2 FROM sznGVItems\r\nLEFT OUTER JOIN sznVMItems ON sznVMItems.ID = sznGVItems.ItemID WHERE a < 3 & b > 'x'",
                       "", "", "", "sznGVItems.ID"});
    r.views.push_back({"Query_sznGVZad", "sznGVZad", "SELECT ID, GVItemID FROM sznGVZad ORDER BY ID", "sznGVItems", "ID", "GVItemID", ""});
    // The script mixes LF and CRLF line ends with <, > and &&, and the round trip must keep all of
    // them.
    r.script = "function GlobalOnCreate() {\n  if (a < b && c > d) UpdateQueryCriteria('sznGVItems');\r\n}\n";
    r.body.pipeline = "sznGVItems";

    auto title = std::make_unique<ReportBand>();
    title->kind = BandKind::Title;
    title->height = 30;
    auto label = make(ComponentKind::Label, "lblNazev");
    // Quotes, angle brackets, an ampersand, non-ASCII letters and both line-end styles in one text
    // exercise escaping on both save and load.
    label->text = "Název: \"<ž>\" & 'x'\ndruhý řádek\r\nkonec";
    label->font = {"Courier New", 16.5, true, true, true};
    label->alignment = TextAlignment::Right;
    label->wordWrap = true;
    label->visible = false;
    title->components.push_back(std::move(label));
    auto image = make(ComponentKind::Image, "imgLogo", 6);
    image->text = "iVBORw0KGgo=";
    title->components.push_back(std::move(image));
    auto shape = make(ComponentKind::Shape, "Shape4", 12);
    shape->shape = ShapeKind::Ellipse;
    shape->fillColor = "#e0e0e0";
    shape->penWidth = 0;
    title->components.push_back(std::move(shape));
    title->components.push_back(make(ComponentKind::Line, "Line2", 18));
    auto check = make(ComponentKind::CheckBox, "chkPevny", 20);
    check->text = "True";
    title->components.push_back(std::move(check));
    r.body.bands.push_back(std::move(title));

    auto header = std::make_unique<ReportBand>();
    header->kind = BandKind::PageHeader;
    header->height = 8;
    auto memo = make(ComponentKind::Memo, "memPoznamka");
    memo->text = "řádek 1\nřádek 2";
    memo->stretch = true;
    header->components.push_back(std::move(memo));
    auto rich = make(ComponentKind::RichText, "rtfPoznamka", 6);
    rich->text = "{\\rtf1\\ansi Ahoj}";
    rich->shiftRelativeTo = "memPoznamka";
    header->components.push_back(std::move(rich));
    r.body.bands.push_back(std::move(header));

    auto detail = std::make_unique<ReportBand>();
    detail->kind = BandKind::Detail;
    detail->name = "DetailBand1";
    detail->height = 40;
    detail->columns = 4;
    detail->repeatCount = 0;
    detail->beforePrint = "DetailBeforePrint";
    detail->beforeGenerate = "DetailBeforeGenerate";
    auto text = make(ComponentKind::DBText, "dtUspesnost");
    text->field = "Uspesnost";
    text->pipeline = "sznGVItems";
    text->displayFormat = "0 %";
    text->onGetText = "UspesnostGetText";
    detail->components.push_back(std::move(text));
    auto dbMemo = make(ComponentKind::DBMemo, "dmVysledek", 5);
    dbMemo->field = "VysledekVariace";
    detail->components.push_back(std::move(dbMemo));
    auto dbRich = make(ComponentKind::DBRichText, "drZadani", 10);
    dbRich->field = "Zadani";
    dbRich->stretch = true;
    detail->components.push_back(std::move(dbRich));
    auto dbImage = make(ComponentKind::DBImage, "diObrazek", 15);
    dbImage->field = "Obrazek";
    detail->components.push_back(std::move(dbImage));
    auto dbCheck = make(ComponentKind::DBCheckBox, "dcSpravna", 20);
    dbCheck->field = "Spravna";
    dbCheck->trueValue = "1";
    dbCheck->onPrint = "SpravnaPrint";
    detail->components.push_back(std::move(dbCheck));
    detail->components.push_back(make(ComponentKind::PageBreak, "pbKonec", 25));
    auto region = make(ComponentKind::Region, "regOdpoved", 26);
    region->stretch = true;
    auto inRegion = make(ComponentKind::Label, "lblSpravne");
    inRegion->text = "Správná odpověď:";
    region->children.push_back(std::move(inRegion));
    detail->components.push_back(std::move(region));
    // This subreport holds its own section, whose only band holds a further, hidden subreport. The
    // round-trip and copy tests both look up REPODPKLAS to reach it, so they find it only when
    // lookups descend into nested sections.
    auto sub = make(ComponentKind::SubReport, "repZadani", 30);
    sub->subreportKind = SubReportKind::Section;
    sub->subreport = std::make_unique<ReportSection>();
    sub->subreport->pipeline = "sznGVZad";
    // No kind is set, so this band keeps the default kind.
    auto subDetail = std::make_unique<ReportBand>();
    subDetail->height = 6;
    auto nested = make(ComponentKind::SubReport, "repOdpKlas");
    nested->subreport = std::make_unique<ReportSection>();
    nested->subreport->pipeline = "sznGVOdp";
    nested->visible = false;
    subDetail->components.push_back(std::move(nested));
    sub->subreport->bands.push_back(std::move(subDetail));
    detail->components.push_back(std::move(sub));
    r.body.bands.push_back(std::move(detail));

    auto footer = std::make_unique<ReportBand>();
    footer->kind = BandKind::PageFooter;
    footer->height = 10;
    footer->visible = false;
    // Adds one system variable per listed kind, each named from the kind's integer value so that
    // every name differs.
    for (SystemVariableKind v : {SystemVariableKind::PageNumber, SystemVariableKind::PageCount, SystemVariableKind::PageSet,
                                 SystemVariableKind::Date, SystemVariableKind::Time, SystemVariableKind::PrintDateTime}) {
        auto variable = make(ComponentKind::SystemVariable, QStringLiteral("var%1").arg(int(v)));
        variable->variable = v;
        variable->alignment = TextAlignment::Center;
        footer->components.push_back(std::move(variable));
    }
    r.body.bands.push_back(std::move(footer));
    auto summary = std::make_unique<ReportBand>();
    summary->kind = BandKind::Summary;
    auto barcode = make(ComponentKind::Barcode, "bcKod");
    barcode->text = "KOLMAR-2024";
    summary->components.push_back(std::move(barcode));
    auto dbBarcode = make(ComponentKind::DBBarcode, "dbQr", 6);
    dbBarcode->barcode = BarcodeKind::QrCode;
    dbBarcode->field = "Login";
    summary->components.push_back(std::move(dbBarcode));
    // Its reset names grpVysledek, the group that is added at the end of the builder.
    auto variable = make(ComponentKind::Variable, "varSoucet", 12);
    variable->calc = CalcKind::Average;
    variable->reset = ResetKind::Group;
    variable->resetGroup = "grpVysledek";
    variable->field = "Body";
    variable->displayFormat = "0.00";
    summary->components.push_back(std::move(variable));
    // A second variable is left with its default attributes, so defaults must survive the round
    // trip too.
    summary->components.push_back(make(ComponentKind::Variable, "varSkript", 14));
    auto chart = make(ComponentKind::Chart, "chPevny", 18);
    chart->text = "Jaro=3\nLéto=5";
    summary->components.push_back(std::move(chart));
    auto dbChart = make(ComponentKind::DBChart, "chZnamky", 24);
    dbChart->chart = ChartKind::Pie;
    dbChart->field = "Pocet";
    dbChart->labelField = "Znamka";
    dbChart->pipeline = "sznZnamky";
    summary->components.push_back(std::move(dbChart));
    // The cell at row 2, column 1 lies inside this 3 by 2 grid. The refusal test shows that
    // cellRow 3 is refused here, so a cell's row must stay below gridRows.
    auto grid = make(ComponentKind::Grid, "grdTabulka", 30);
    grid->gridRows = 3;
    grid->gridColumns = 2;
    auto cell = make(ComponentKind::DBText, "dtBunka");
    cell->field = "Jmeno";
    cell->cellRow = 2;
    cell->cellColumn = 1;
    grid->children.push_back(std::move(cell));
    // This second child has no cell position set, so it keeps the default one.
    grid->children.push_back(make(ComponentKind::Label, "lblBunka"));
    summary->components.push_back(std::move(grid));
    r.body.bands.push_back(std::move(summary));

    // The first group sets every flag, both event names and both bands. The second sets only a
    // field, so its name and bands stay at their defaults.
    auto group = std::make_unique<ReportGroup>();
    group->name = "grpVysledek";
    group->field = "ID";
    group->newPage = true;
    group->resetPageNumber = true;
    group->keepTogether = true;
    group->beforeHeader = "GroupBeforeHeader";
    group->onBreak = "GroupBreak";
    group->header = std::make_unique<ReportBand>();
    group->header->kind = BandKind::GroupHeader;
    group->header->height = 12;
    group->header->components.push_back(make(ComponentKind::Label, "lblHlavicka"));
    group->footer = std::make_unique<ReportBand>();
    group->footer->kind = BandKind::GroupFooter;
    r.body.groups.push_back(std::move(group));
    auto plainGroup = std::make_unique<ReportGroup>();
    plainGroup->field = "Nazev";
    r.body.groups.push_back(std::move(plainGroup));
    return r;
}

// Returns a copy of bytes with every occurrence of from replaced. The EXPECT fails the test when
// from is absent, so a pattern that no longer matches the saved XML cannot leave a case unchanged
// and let it pass for the wrong reason.
QByteArray replaced(QByteArray bytes, const QByteArray &from, const QByteArray &to)
{
    EXPECT_TRUE(bytes.contains(from)) << from.toStdString();
    return bytes.replace(from, to);
}

} // namespace

TEST(ReportTemplate, RoundTripKeepsEveryElementAndTheBytes)
{
    const Report original = everyElement();
    const QByteArray saved = ReportTemplate::save(original);
    Report loaded;
    QString error;
    // ASSERT ends the test if loading fails, printing both the error and the whole saved text.
    ASSERT_TRUE(ReportTemplate::load(saved, loaded, &error)) << error.toStdString() << "\n" << saved.toStdString();
    // Equality of the whole tree shows nothing was lost. The message prints the first save and a
    // save of the loaded report, so the two can be compared.
    EXPECT_TRUE(loaded == original) << saved.toStdString() << "\n---\n" << ReportTemplate::save(loaded).toStdString();
    // Saving the loaded report must give the very same bytes, so the output depends only on the
    // report's contents.
    EXPECT_EQ(ReportTemplate::save(loaded), saved);
    // The lookup is given in upper case while the component is named repOdpKlas, so names must
    // match regardless of case; the component sits two subreport levels down.
    EXPECT_TRUE(loaded.findComponent("REPODPKLAS")) << "components are found inside nested subreports";
    // findBand, given the name in lower case, must return the same band that
    // band(BandKind::Detail) returns.
    EXPECT_EQ(loaded.findBand("detailband1"), loaded.body.band(BandKind::Detail));
}

TEST(ReportTemplate, ACopyOfTheReportHoldsEveryElementAndSharesNone)
{
    // generating puts the report back from such a copy after its scripts changed it
    Report original = everyElement();
    // A value is set on the original before copying, to show that the copy leaves it out.
    original.findComponent("REPODPKLAS")->value = 5;
    Report copy = reportCopy(original);
    // Equality holds even though only the original has a value, so operator== does not compare
    // value.
    EXPECT_TRUE(copy == original);
    EXPECT_EQ(ReportTemplate::save(copy), ReportTemplate::save(original));
    EXPECT_FALSE(copy.findComponent("REPODPKLAS")->value.isValid()) << "a template holds no value";
    ReportComponent *nested = copy.findComponent("REPODPKLAS");
    ASSERT_NE(nested, nullptr);
    // The copy's nested component has a different address, so it was duplicated and not shared.
    EXPECT_NE(nested, original.findComponent("REPODPKLAS"));
    nested->text = QStringLiteral("změněno");
    nested->visible = !nested->visible;
    // Changing text, visibility and a band height in the copy must make it differ from the
    // original, while the original still equals a freshly built report.
    copy.findBand("detailband1")->height += 1;
    EXPECT_FALSE(copy == original);
    EXPECT_TRUE(original == everyElement()) << "the copy shares nothing with the report";
}

TEST(ReportTemplate, FileRoundTripAndResetToEmptyLayout)
{
    // The directory and its files are removed when dir goes out of scope; the file name holds a
    // non-ASCII letter.
    QTemporaryDir dir;
    const QString fileName = dir.filePath("Výsledky.rtm");
    Report original = everyElement();
    ASSERT_TRUE(ReportTemplate::saveFile(original, fileName));
    Report loaded;
    ASSERT_TRUE(ReportTemplate::loadFile(fileName, loaded));
    EXPECT_TRUE(loaded == original);

    // resetLayout removes the bands and views but keeps the document name, and the emptied report
    // must still come back equal after a save and load.
    loaded.resetLayout();
    EXPECT_TRUE(loaded.body.bands.empty());
    EXPECT_TRUE(loaded.views.empty());
    EXPECT_EQ(loaded.documentName, original.documentName);
    Report empty;
    ASSERT_TRUE(ReportTemplate::load(ReportTemplate::save(loaded), empty));
    EXPECT_TRUE(empty == loaded);

    QString error;
    // A file that does not exist is refused, and the error names that file.
    EXPECT_FALSE(ReportTemplate::loadFile(dir.filePath("chybi.rtm"), loaded, &error));
    EXPECT_TRUE(error.contains("chybi.rtm"));
}

TEST(ReportTemplate, VersionOneTemplatesStillLoadAndAreSavedAsTheCurrentVersion)
{
    // A minimal version 1 template written by hand, with width and height set directly on the
    // dbText element.
    const QByteArray old = R"(<report version="1" name="repStary"><body pipeline="x">
        <band kind="detail" height="5"><dbText name="dtJmeno" field="Jmeno" width="50" height="5"/></band></body></report>)";
    Report loaded;
    QString error;
    ASSERT_TRUE(ReportTemplate::load(old, loaded, &error)) << error.toStdString();
    EXPECT_EQ(loaded.body.band(BandKind::Detail)->components.size(), 1u);
    const QByteArray saved = ReportTemplate::save(loaded);
    // Saving writes version 2 whatever version was read.
    EXPECT_TRUE(saved.contains("version=\"2\""));
    Report again;
    ASSERT_TRUE(ReportTemplate::load(saved, again, &error)) << error.toStdString();
    EXPECT_TRUE(again == loaded);
}

TEST(ReportTemplate, DamagedAndHostileTemplatesAreRefusedByName)
{
    const QByteArray good = ReportTemplate::save(everyElement());
    // Nests 40 regions in one band, which the loader must refuse for their depth.
    QByteArray deep = "<report version=\"2\"><body><band kind=\"detail\">";
    for (int i = 0; i < 40; ++i)
        deep += "<region>";
    for (int i = 0; i < 40; ++i)
        deep += "</region>";
    deep += "</band></body></report>";
    // MaxElements + 10 empty labels exceed the element limit; this template is marked version 1.
    QByteArray many = "<report version=\"1\"><body><band kind=\"detail\">";
    for (int i = 0; i < ReportTemplate::MaxElements + 10; ++i)
        many += "<label/>";
    many += "</band></body></report>";

    // Each case holds a description, the damaged XML and a piece of text that the error must
    // contain. Most cases come from the saved report by one replacement, so they differ from valid
    // input in only that place. The cases show that barcode is refused in version 1, so it belongs
    // to version 2. A cell position outside a grid, text between elements, entity definitions,
    // writing SQL, two statements and a view name repeated in another case are also refused.
    const struct
    {
        const char *what;
        QByteArray xml;
        const char *expected; // part of the message
    } cases[] = {
        {"other version", replaced(good, "version=\"2\"", "version=\"3\""), "'3'"},
        {"no version", replaced(good, " version=\"2\"", ""), "verzi"},
        {"barcode in a version 1 template", replaced(good, "version=\"2\"", "version=\"1\""), "'barcode'"},
        {"unknown symbology", replaced(good, "barcode=\"qr\"", "barcode=\"pdf417\""), "'pdf417'"},
        {"unknown calculation", replaced(good, "calc=\"average\"", "calc=\"median\""), "'median'"},
        {"unknown reset", replaced(good, "reset=\"group\"", "reset=\"column\""), "'column'"},
        {"cell outside the grid", replaced(good, "cellRow=\"2\"", "cellRow=\"3\""), "'cellRow'"},
        {"subreport in a cell", replaced(good, "<dbText name=\"dtBunka\"", "<subreport name=\"dtBunka\""), "'subreport'"},
        {"cell outside a grid", replaced(good, "<line ", "<line cellRow=\"1\" "), "'cellRow'"},
        {"grid too large", replaced(good, "gridColumns=\"2\"", "gridColumns=\"5000\""), "'gridColumns'"},
        {"unknown chart", replaced(good, "chart=\"pie\"", "chart=\"radar\""), "'radar'"},
        {"symbology on a label", replaced(good, "<line ", "<line barcode=\"qr\" "), "'barcode'"},
        {"not a report", "<sestava version=\"1\"/>", "'sestava'"},
        {"not xml", "{\\rtf1 hello}", "XML"},
        {"truncated", good.left(good.size() / 2), "XML"},
        {"content after the report", good + "<report version=\"1\"/>", "XML"},
        {"unknown element", replaced(good, "<line ", "<gauge "), "'gauge'"},
        {"unknown attribute", replaced(good, "<line ", "<line colour=\"red\" "), "'colour'"},
        {"bad number", replaced(good, "height=\"40\"", "height=\"čtyřicet\""), "'height'"},
        {"huge number", replaced(good, "height=\"40\"", "height=\"1e300\""), "'1e300'"},
        {"not finite", replaced(good, "height=\"40\"", "height=\"nan\""), "'nan'"},
        {"negative size", replaced(good, "height=\"40\"", "height=\"-4\""), "'height'"},
        {"too many columns", replaced(good, "columns=\"4\"", "columns=\"400\""), "'columns'"},
        {"bad flag", replaced(good, "newPage=\"1\"", "newPage=\"ano\""), "'newPage'"},
        {"bad enumeration", replaced(good, "alignment=\"right\"", "alignment=\"justify\""), "'justify'"},
        {"group band kind", replaced(good, "kind=\"summary\"", "kind=\"groupHeader\""), "'groupHeader'"},
        {"text in a band", replaced(good, "<line ", "stray<line "), "#text"},
        {"deep nesting", deep, "hluboko"},
        {"too many elements", many, "velká"},
        {"entities", "<?xml version=\"1.0\"?><!DOCTYPE report [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;\">]>"
                     "<report version=\"1\" name=\"&b;\"/>", "definici"},
        {"writing SQL", replaced(good, "SELECT ID, GVItemID FROM sznGVZad", "DELETE FROM sznGVZad"), "Query_sznGVZad"},
        {"two statements", replaced(good, "ORDER BY ID", "ORDER BY ID; DROP TABLE sznGVZad"), "jeden příkaz SELECT"},
        {"duplicate view", replaced(good, "Query_sznGVZad", "query_sznGVItems"), "dvakrát"},
    };
    // Each case loads into an already filled report, so the test can check that a refused load
    // leaves it untouched; before is built separately for the comparison.
    for (const auto &c : cases) {
        Report report = everyElement();
        const Report before = everyElement();
        QString error;
        EXPECT_FALSE(ReportTemplate::load(c.xml, report, &error)) << c.what;
        // The expected text is compared as UTF-8, since several expected parts hold non-ASCII
        // letters.
        EXPECT_TRUE(error.contains(QString::fromUtf8(c.expected))) << c.what << ": " << error.toStdString();
        EXPECT_TRUE(report == before) << c.what << ": a refused template leaves the report as it was";
    }
}
