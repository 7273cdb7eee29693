/*
 * Tests the report engine's page layout. Each test builds a template with tpl, fills its pipelines
 * with in-memory tables through LayoutRun::add, calls generate and reads the resulting
 * ReportPageCache. In that cache, itemsOf gives every printed item of one component paired with
 * its zero-based page index, and pageTexts and textsOf give printed texts in order. Handlers named
 * by a template's beforePrint and onGetText attributes are looked up in run.events and run.texts,
 * so a test can change the model from the row being printed, which it reads through run.field.
 * Expected positions are millimetres on a page whose printable area runs from 15 to 282 mm down
 * and starts 15 mm from the left.
 */
#include "ReportLayoutRun.h"
#include "ReportMeasure.h"
#include "ReportPainter.h"
#include "ReportRunControl.h"

#include <QBuffer>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QImageReader>
#include <QSet>
#include <QtMath>
#include <QTemporaryDir>
#include <QTextDocument>

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>

// Layout is checked on the page cache: which items are on which page, where, and with what text.


TEST(ReportLayout, ListOfThousandRowsWithPageSet)
{
    // A one-column list: a 10 mm page header, 5 mm detail rows and a 10 mm page footer whose
    // pageSet variable prints "Strana n z m".
    LayoutRun run(tpl(R"(<body pipeline="sznStudentu">
        <band kind="pageHeader" height="10"><label name="lblHlavicka" width="100" height="6"><text>Seznam studentů</text></label></band>
        <band kind="detail" height="5"><dbText name="dtJmeno" field="Jmeno" width="80" height="5"/></band>
        <band kind="pageFooter" height="10"><systemVariable name="varStrana" variable="pageSet" top="2" width="60" height="5"/></band>
        </body>)"));
    // The table columns are matched to the dbText fields by name, so ID is present but never
    // printed.
    run.add("sznStudentu", table({"ID", "Jmeno"}, numbered(1000, [](int i) { return QVariantList{i, QStringLiteral("Student %1").arg(i)}; })));
    const ReportPageCache &cache = run.generate();

    const int perPage = int((297 - 15 - 15 - 10 - 10) / 5); // 49 rows between header and footer
    // Ceiling division by 49 rows a page: (1000 + 48) / 49 = 21 pages, the last holding 1000 - 20
    // * 49 = 20 rows.
    const int pages = (1000 + perPage - 1) / perPage;
    ASSERT_EQ(int(cache.pages.size()), pages);
    // The first and last footers prove the total page count is known while the early pages are
    // laid out.
    EXPECT_EQ(textsOf(cache, "varStrana").first(), QString("Strana 1 z %1").arg(pages));
    EXPECT_EQ(textsOf(cache, "varStrana").last(), QString("Strana %1 z %1").arg(pages));
    const auto rows = cache.itemsOf("dtJmeno");
    ASSERT_EQ(rows.size(), 1000u);
    // Index 49 is the fiftieth row, and page index 1 is the second page.
    EXPECT_EQ(rows[size_t(perPage)].first, 1) << "row 50 starts the second page";
    // The row sits below the 15 mm top margin plus the 10 mm page header.
    EXPECT_DOUBLE_EQ(rows[size_t(perPage)].second->rect.top(), 15 + 10);
    EXPECT_EQ(rows[size_t(perPage)].second->text, QString("Student %1").arg(perPage + 1));
    // Every item must end above the 282 mm bottom margin; the 0.001 allows for floating-point
    // rounding of summed heights.
    for (const ReportPage &page : cache.pages)
        for (const ReportItem &item : page.items)
            EXPECT_LE(item.rect.bottom(), 297 - 15 + 0.001) << item.component.toStdString();
    // One header per page means the header band is repeated on each new page, not printed only
    // once.
    EXPECT_EQ(cache.itemsOf("lblHlavicka").size(), size_t(pages)) << "a page header on every page";
}

// Each change of ID starts a new page, and resetPageNumber makes each group count its own pages.
TEST(ReportLayout, GroupsStartNewPagesAndRestartPageNumbers)
{
    LayoutRun run(tpl(R"(<body pipeline="sznGVItems">
        <band kind="detail" height="10"><dbText name="dtRadek" field="Nazev" width="80" height="5"/></band>
        <band kind="pageFooter" height="10"><systemVariable name="varStrana" variable="pageSet" width="60" height="5"/></band>
        <group name="grpVysledek" field="ID" newPage="1" resetPageNumber="1">
          <header height="8"><dbText name="dtNazev" field="VMNazev" width="80" height="6"/></header>
        </group></body>)"));
    // Three groups of 30, 5 and 30 rows, so the first and last groups need two pages each and the
    // middle one needs one.
    Rows rows;
    for (int group = 1; group <= 3; ++group)
        for (int i = 0; i < (group == 2 ? 5 : 30); ++i)
            rows.push_back({group, QStringLiteral("Test %1").arg(group), QStringLiteral("řádek %1").arg(i)});
    run.add("sznGVItems", table({"ID", "VMNazev", "Nazev"}, rows));
    const ReportPageCache &cache = run.generate();

    // 30 rows of 10 mm after an 8 mm header on 247 mm: 23 on the first page, 7 on the second
    EXPECT_EQ(textsOf(cache, "varStrana"), QStringList({"Strana 1 z 2", "Strana 2 z 2", "Strana 1 z 1", "Strana 1 z 2", "Strana 2 z 2"}));
    // The five footers above read 1/2, 2/2, 1/1, 1/2, 2/2, so both the page number and the total
    // restart with each group. There are three group headers, one on each page that starts a
    // group.
    const auto headers = cache.itemsOf("dtNazev");
    ASSERT_EQ(headers.size(), 3u);
    EXPECT_EQ(headers[1].first, 2);
    EXPECT_EQ(headers[2].first, 3);
    EXPECT_EQ(headers[2].second->text, QString("Test 3"));
    // With no page header, the first group header starts right at the top margin.
    EXPECT_DOUBLE_EQ(headers[0].second->rect.top(), 15.0);
}

// A rich text of 150 paragraphs is far taller than a page; with stretch set, it must be split at
// line boundaries across pages.
TEST(ReportLayout, LongRichTextBreaksAcrossPagesAtLines)
{
    // An RTF header with one font and 12 pt text (\fs24 is in half-points); the \'xx escapes are
    // Windows-1250 bytes for Czech letters.
    QByteArray rtf = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\\f0\\fs24 ";
    for (int i = 1; i <= 150; ++i)
        rtf += "Odstavec " + QByteArray::number(i) + " u\\'e8ebn\\'edho textu.\\par ";
    rtf += "}";
    LayoutRun run(tpl(R"(<body pipeline="sznTemCelky">
        <band kind="detail" height="20">
          <label name="lblUcebniText" width="50" height="6"><text>Učební text</text></label>
          <dbRichText name="drUcebniText" field="UcebniText" top="6" width="180" height="10" stretch="1"/>
          <label name="lblKonec" top="16" width="50" height="4"><text>Konec</text></label>
        </band></body>)"));
    run.add("sznTemCelky", table({"ID", "UcebniText"}, {{1, rtf}}));
    const ReportPageCache &cache = run.generate();

    const auto parts = cache.itemsOf("drUcebniText");
    ASSERT_GE(parts.size(), 2u);
    // Each printed part shows one slice of the same laid-out document; documentTop is where the
    // slice starts and documentHeight is how much it shows.
    double shown = 0;
    for (size_t i = 0; i < parts.size(); ++i) {
        EXPECT_EQ(parts[i].first, int(i)) << "one part per page";
        EXPECT_LE(parts[i].second->rect.bottom(), 297 - 15 + 0.001);
        // Part i must begin exactly where part i-1 ended, or lines would be lost or repeated at a
        // break.
        EXPECT_NEAR(parts[i].second->documentTop, shown, 0.01) << "parts continue where the previous ended";
        shown += parts[i].second->documentHeight;
    }
    // The slices together cover the whole document height, with 0.01 mm of tolerance.
    EXPECT_NEAR(shown, parts[0].second->document->size().height(), 0.01) << "nothing lost or repeated";
    // Continuation parts start at the top margin of their page.
    EXPECT_DOUBLE_EQ(parts[1].second->rect.top(), 15.0);
    const auto end = cache.itemsOf("lblKonec");
    ASSERT_EQ(end.size(), 1u);
    // The label designed below the text is printed on the page where the text ends.
    EXPECT_EQ(end[0].first, int(parts.size()) - 1);
    // The label's designed top, 16 mm, sits right under the 10 mm text at 6 mm. After stretching,
    // it follows the text's last part.
    EXPECT_NEAR(end[0].second->rect.top(), parts.back().second->rect.bottom(), 0.01) << "the label below shifts with the text";
}

// A master list of questions, each with a child subreport whose detail band is laid out in four
// columns. The view links sznOdpObr.OtazkaID to sznOtazky.ID.
TEST(ReportLayout, PicturesInFourColumnsAndShadedRows)
{
    LayoutRun run(tpl(R"(<view name="Query_sznOdpObr" pipeline="sznOdpObr" master="sznOtazky" masterFields="ID" detailFields="OtazkaID"><sql>SELECT 1</sql></view>
        <body pipeline="sznOtazky">
        <band kind="detail" height="30">
          <dbText name="dtOtazka" field="ID" width="20" height="5"/>
          <subreport name="repOdpObr" top="5" width="180" height="20" pipeline="sznOdpObr">
            <band kind="detail" height="20" columns="4"><dbCheckBox name="dcSpravna" field="Spravna" width="4" height="4"/><dbImage name="diObrazek" field="Obrazek" left="5" width="35" height="18"/></band>
          </subreport>
          <label name="lblPod" top="25" width="20" height="5"><text>pod</text></label>
        </band></body>)"));
    // A small red PNG encoded into a byte array, stored as a blob-like value in every answer row.
    QImage picture(8, 8, QImage::Format_RGB32);
    picture.fill(Qt::red);
    QByteArray png;
    {
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        picture.save(&buffer, "PNG");
    }
    run.add("sznOtazky", table({"ID"}, {{1}, {2}}));
    run.add("sznOdpObr", table({"ID", "OtazkaID", "Spravna", "Obrazek"},
                               numbered(7, [&](int i) { return QVariantList{i, i <= 6 ? 1 : 2, i % 2 == 1, png}; })));
    const ReportPageCache &cache = run.generate();

    const auto pictures = cache.itemsOf("diObrazek");
    ASSERT_EQ(pictures.size(), 7u);
    // Column width is the subreport's 180 mm divided by four columns, which is 45 mm.
    const double width = 180.0 / 4;
    for (size_t i = 0; i < 4; ++i)
        EXPECT_DOUBLE_EQ(pictures[i].second->rect.left(), 15 + 5 + width * double(i)) << i;
    // The fifth picture wraps back to the first column, at 20 mm.
    EXPECT_DOUBLE_EQ(pictures[4].second->rect.left(), 20);
    EXPECT_DOUBLE_EQ(pictures[4].second->rect.top(), pictures[0].second->rect.top() + 20) << "the fifth starts a second row";
    EXPECT_FALSE(pictures[0].second->image.isNull());
    const auto checks = cache.itemsOf("dcSpravna");
    EXPECT_TRUE(checks[0].second->checked);
    EXPECT_FALSE(checks[1].second->checked);
    const auto below = cache.itemsOf("lblPod");
    ASSERT_EQ(below.size(), 2u);
    // The label was designed at 25 mm, under a 20 mm subreport at 5 mm. Six pictures in four
    // columns make two rows of 20 mm, 20 mm more than designed, so the label moves to 15 + 25 + 20
    // = 60.
    EXPECT_DOUBLE_EQ(below[0].second->rect.top(), 15 + 5 + 40) << "two rows of pictures of 20 mm push the label down";
    // The first band grew to 50 mm and ends at 65. The second question has one row of pictures, so
    // its label is at 65 + 5 + 20 = 90, which is the first label's bottom + 25.
    EXPECT_DOUBLE_EQ(below[1].second->rect.top(), below[0].second->rect.bottom() + 5 + 20);
}

// Three section subreports run in turn: a title page, chapters with their own page header and
// footer, then a contents page. The contents page lists the page on which each chapter began.
TEST(ReportLayout, SectionsWithOwnHeadersAndAContentsPageFromTheScript)
{
    LayoutRun run(tpl(R"(<body pipeline="sznGVLists">
        <band kind="detail" height="30">
          <subreport name="Prvni_strana" width="180" height="10" subreportKind="section">
            <band kind="title" height="20"><dbText name="dtNazev" field="Nazev" width="100" height="10"/></band>
          </subreport>
          <subreport name="Kapitoly" top="10" width="180" height="10" subreportKind="section" pipeline="sznGVItemSeq">
            <band kind="pageHeader" height="8"><label name="lblHlavickaKapitol" width="100" height="5"><text>Kapitoly</text></label></band>
            <band kind="detail" height="100" beforePrint="KapitolaBeforePrint"><dbText name="dtKapitola" field="ALLNazev" width="100" height="10"/></band>
            <band kind="pageFooter" height="8"><systemVariable name="varStranaKapitol" width="30" height="5"/></band>
          </subreport>
          <subreport name="Obsah" top="20" width="180" height="10" subreportKind="section" pipeline="sznGVItemSeq">
            <band kind="title" height="10"><label name="lblObsah" width="100" height="8"><text>Obsah</text></label></band>
            <band kind="detail" height="6"><dbText name="dtObsahNazev" field="ALLNazev" width="100" height="6"/><label name="Label3" left="150" width="20" height="6" onGetText="Label3GetText"/></band>
          </subreport>
        </band></body>)"));
    run.add("sznGVLists", table({"ID", "Nazev"}, {{1, "Zlomky"}}));
    run.add("sznGVItemSeq", table({"ID", "ALLNazev"}, numbered(5, [](int i) { return QVariantList{i, QStringLiteral("Kapitola %1").arg(i)}; })));
    std::map<QString, int> firstPage;
    // Runs before each chapter's detail band and records the page number (counted from 1) that the
    // chapter is printed on. emplace keeps the first entry if a name comes again.
    run.events["KapitolaBeforePrint"] = [&] {
        firstPage.emplace(run.field("sznGVItemSeq", "ALLNazev").toString(), run.engine->currentPageNumber());
    };
    // The contents section runs after the chapters, so every chapter name is found. "none" would
    // only show if the order of sections changed.
    run.texts["Label3GetText"] = [&](const QString &) {
        const auto found = firstPage.find(run.field("sznGVItemSeq", "ALLNazev").toString());
        return found == firstPage.end() ? QStringLiteral("none") : QString::number(found->second);
    };
    const ReportPageCache &cache = run.generate();

    // title page, then 5 chapters of 100 mm, two to a page of 281 - 16 mm, then the contents
    ASSERT_EQ(cache.pages.size(), 1u + 3u + 1u);
    // The title section's page holds only the list's name; the chapter section's header does not
    // appear there.
    EXPECT_EQ(cache.pageTexts(0), QStringList({"Zlomky"}));
    EXPECT_EQ(cache.itemsOf("lblHlavickaKapitol").size(), 3u);
    // The chapter header appears on the three chapter pages only, starting at page index 1.
    EXPECT_EQ(cache.itemsOf("lblHlavickaKapitol")[0].first, 1);
    // The footer variable with no variable attribute prints the plain page number. The chapter
    // pages are pages 2 to 4 of the whole report.
    EXPECT_EQ(textsOf(cache, "varStranaKapitol"), QStringList({"2", "3", "4"}));
    // Chapters 1 and 2 share page 2, chapters 3 and 4 share page 3, and chapter 5 is on page 4, as
    // recorded by the beforePrint handler.
    EXPECT_EQ(cache.pageTexts(4), QStringList({"Obsah", "Kapitola 1", "2", "Kapitola 2", "2", "Kapitola 3", "3",
                                               "Kapitola 4", "3", "Kapitola 5", "4"}));
}

// Two child subreports are stacked in one band. A subreport collapses when it has no rows for the
// master row or when a script hides it, and what follows moves up by its designed height.
TEST(ReportLayout, StackedChildSubreportsSkipWhenEmptyOrHiddenByScript)
{
    LayoutRun run(tpl(R"(<view name="Query_sznOdpKlas" pipeline="sznOdpKlas" master="sznGVZad" masterFields="ID" detailFields="GVZadID"><sql>SELECT 1</sql></view>
        <view name="Query_sznOdpSer" pipeline="sznOdpSer" master="sznGVZad" masterFields="ID" detailFields="GVZadID"><sql>SELECT 1</sql></view>
        <body pipeline="sznGVZad">
        <band kind="detail" height="30" beforePrint="ZadaniBeforePrint">
          <dbText name="dtOznaceni" field="ID" width="20" height="5"/>
          <subreport name="repOdpKlas" top="5" width="180" height="5" pipeline="sznOdpKlas">
            <band kind="title" height="4"><label name="lblKlas" width="30" height="4"><text>Klasické</text></label></band>
            <band kind="detail" height="5"><dbText name="dtOdpKlas" field="Odpoved" width="100" height="5"/></band>
          </subreport>
          <subreport name="repOdpSer" top="10" width="180" height="5" pipeline="sznOdpSer">
            <band kind="detail" height="5"><dbText name="dtOdpSer" field="Odpoved" width="100" height="5"/></band>
          </subreport>
          <label name="lblKonec" top="15" width="20" height="5"><text>konec</text></label>
        </band></body>)"));
    // Typ 0 shows only the classic answers, Typ 3 shows only the series, and Typ 4 shows neither.
    run.add("sznGVZad", table({"ID", "Typ"}, {{1, 0}, {2, 3}, {3, 0}, {4, 4}}));
    run.add("sznOdpKlas", table({"ID", "GVZadID", "Odpoved"}, {{1, 1, "a"}, {2, 1, "b"}, {3, 2, "c"}, {4, 3, "d"}}));
    run.add("sznOdpSer", table({"ID", "GVZadID", "Odpoved"}, {{1, 2, "první"}, {2, 2, "druhá"}, {3, 3, "x"}}));
    // Runs before each question's band and sets visibility on the shared report model, so the
    // choice holds for that row until the next row sets it again.
    run.events["ZadaniBeforePrint"] = [&] {
        const int typ = run.field("sznGVZad", "Typ").toInt();
        run.report.findComponent("repOdpKlas")->visible = typ == 0;
        run.report.findComponent("repOdpSer")->visible = typ == 3;
    };
    const ReportPageCache &cache = run.generate();

    // Question 2 has the answer "c" but is Typ 3, so its classic list is hidden. Question 4 has no
    // rows and is hidden as well.
    EXPECT_EQ(textsOf(cache, "dtOdpKlas"), QStringList({"a", "b", "d"})) << "question 2 has a row but its list is hidden";
    EXPECT_EQ(textsOf(cache, "dtOdpSer"), QStringList({"první", "druhá"})) << "question 3's list is switched off";
    const auto ends = cache.itemsOf("lblKonec");
    ASSERT_EQ(ends.size(), 4u);
    const auto ids = cache.itemsOf("dtOznaceni");
    // question 1: title 4 + two rows; question 2: two rows; question 3: title + one row; question 4: nothing
    const double expected[] = {4 + 10, 10, 4 + 5, 0};
    // lblKonec was designed 15 mm below the band top, under two 5 mm subreports at 5 and 10 mm.
    // The distance from the ID text is therefore 5 plus whatever height the two subreports took.
    for (size_t i = 0; i < 4; ++i)
        EXPECT_NEAR(ends[i].second->rect.top() - ids[i].second->rect.top(), 5 + expected[i], 0.001) << i;
}

// Four levels of master-detail subreports linked by views a, b and c. Every detail row must be
// printed under its own parent, depth first.
TEST(ReportLayout, FourLevelChainOfNestedSubreports)
{
    LayoutRun run(tpl(R"(<view name="a" pipeline="sznGVItemSeq" master="sznGVLists" masterFields="ID" detailFields="GVListID"><sql>SELECT 1</sql></view>
        <view name="b" pipeline="sznGVZad" master="sznGVItemSeq" masterFields="ID" detailFields="GVItemID"><sql>SELECT 1</sql></view>
        <view name="c" pipeline="sznGVOdp" master="sznGVZad" masterFields="ID" detailFields="GVZadID"><sql>SELECT 1</sql></view>
        <body pipeline="sznGVLists"><band kind="detail" height="10"><dbText name="dtList" field="ID" width="10" height="5"/>
          <subreport name="s1" top="5" width="180" height="5" pipeline="sznGVItemSeq"><band kind="detail" height="5"><dbText name="dtItem" field="ID" width="10" height="5"/>
            <subreport name="s2" top="5" width="180" height="0" pipeline="sznGVZad"><band kind="detail" height="5"><dbText name="dtZad" field="ID" width="10" height="5"/>
              <subreport name="s3" top="5" width="180" height="0" pipeline="sznGVOdp"><band kind="detail" height="5"><dbText name="dtOdp" field="ID" width="10" height="5"/></band></subreport>
            </band></subreport>
          </band></subreport>
        </band></body>)"));
    run.add("sznGVLists", table({"ID"}, numbered(3, [](int i) { return QVariantList{i}; })));
    // (i + 1) / 2 maps IDs 1 and 2 to parent 1, IDs 3 and 4 to parent 2, and so on. Each row at a
    // level thus gets exactly two children: 3 lists, 6 items, 12 tasks, 24 answers.
    run.add("sznGVItemSeq", table({"ID", "GVListID"}, numbered(6, [](int i) { return QVariantList{i, (i + 1) / 2}; })));
    run.add("sznGVZad", table({"ID", "GVItemID"}, numbered(12, [](int i) { return QVariantList{i, (i + 1) / 2}; })));
    run.add("sznGVOdp", table({"ID", "GVZadID"}, numbered(24, [](int i) { return QVariantList{i, (i + 1) / 2}; })));
    const ReportPageCache &cache = run.generate();

    EXPECT_EQ(textsOf(cache, "dtOdp").size(), 24u);
    const QStringList texts = cache.pageTexts(0);
    // Depth-first order on the first page: list 1, item 1, task 1, answers 1 and 2, task 2,
    // answers 3 and 4.
    EXPECT_EQ(texts.mid(0, 8), QStringList({"1", "1", "1", "1", "2", "2", "3", "4"})) << texts.join(' ').toStdString();
}

// A script sets the detail band's repeatCount from each row, and the labels print which repetition
// they are in.
TEST(ReportLayout, RepeatCountsFromTheScriptNumberTheRows)
{
    LayoutRun run(tpl(R"(<body pipeline="sznGVVyhTab">
        <band kind="detail" height="5" beforePrint="DetailBeforePrint">
          <label name="Label1" width="10" height="5" onGetText="CisloRadku"/><label name="Label2" left="60" width="10" height="5" onGetText="CisloRadku"/>
        </band></body>)"));
    run.add("sznGVVyhTab", table({"ID", "Pocet"}, {{1, 4}, {2, 1}, {3, 0}, {4, -2}}));
    run.events["DetailBeforePrint"] = [&] {
        // Pocet 4, 1, 0 and -2 give repeatCount 3, 0, -1 and -3. The first row prints three times,
        // and any count below one still prints the row once.
        run.report.body.band(BandKind::Detail)->repeatCount = run.field("sznGVVyhTab", "Pocet").toInt() - 1;
    };
    // currentRepetition counts from 1 within the row, which is why the first row prints 1, 2, 3.
    run.texts["CisloRadku"] = [&](const QString &) { return QString::number(run.engine->currentRepetition()); };
    const ReportPageCache &cache = run.generate();
    EXPECT_EQ(textsOf(cache, "Label1"), QStringList({"1", "2", "3", "1", "1", "1"})) << "3 rows, then 0, -1 and -3 print once";
    EXPECT_EQ(textsOf(cache, "Label2"), textsOf(cache, "Label1"));
}

// A stretching memo pushes components that lie below it down. A component beside it stays put. A
// line tied by shiftRelativeTo to a region moves up when that region is hidden.
TEST(ReportLayout, ComponentsShiftBelowStretchedAndHiddenOnes)
{
    LayoutRun run(tpl(R"(<body pipeline="t">
        <band kind="detail" height="30" beforePrint="BeforePrint">
          <dbMemo name="dmText" field="Text" width="60" height="5" stretch="1"/>
          <label name="lblVedle" left="100" width="20" height="5"><text>vedle</text></label>
          <label name="lblPod" top="6" width="20" height="5"><text>pod</text></label>
          <region name="regOdpoved" top="12" width="100" height="8"><label name="lblSpravne" width="40" height="4"><text>Správná odpověď:</text></label></region>
          <line name="Line1" top="21" width="180" height="1" shiftRelativeTo="regOdpoved"/>
        </band></body>)"));
    // The second row has four lines of text, so its memo must grow well past its designed 5 mm.
    run.add("t", table({"ID", "Text"}, {{1, "jeden řádek"}, {2, "první\ndruhý\ntřetí\nčtvrtý"}, {3, "jeden řádek"}}));
    // The region is hidden only for ID 3, so its inner label prints twice.
    run.events["BeforePrint"] = [&] { run.report.findComponent("regOdpoved")->visible = run.field("t", "ID").toInt() != 3; };
    const ReportPageCache &cache = run.generate();

    const auto memos = cache.itemsOf("dmText");
    const auto below = cache.itemsOf("lblPod");
    const auto beside = cache.itemsOf("lblVedle");
    const auto lines = cache.itemsOf("Line1");
    ASSERT_EQ(memos.size(), 3u);
    const double oneLine = memos[0].second->rect.height();
    const double fourLines = memos[1].second->rect.height();
    EXPECT_GT(fourLines, 3 * oneLine);
    // the label beside the memo keeps anything below from moving up when the memo is shorter than designed
    const auto growth = [&](size_t i) { return std::max(0.0, memos[i].second->rect.height() - 5); };
    for (size_t i = 0; i < 3; ++i) {
        // The label designed 6 mm below the memo moves down by exactly the memo's growth and never
        // moves up.
        EXPECT_NEAR(below[i].second->rect.top() - memos[i].second->rect.top(), 6 + growth(i), 0.001) << i;
        EXPECT_DOUBLE_EQ(beside[i].second->rect.top(), memos[i].second->rect.top()) << "a component beside does not move";
    }
    EXPECT_EQ(cache.itemsOf("lblSpravne").size(), 2u);
    // Row 2: the line, designed at 21 mm, moves down by the memo's growth.
    EXPECT_NEAR(lines[1].second->rect.top() - memos[1].second->rect.top(), 21 + growth(1), 0.001);
    // Row 3: the region's 8 mm is taken out, so the line sits 8 mm higher than it would with the
    // region shown.
    EXPECT_NEAR(lines[2].second->rect.top() - memos[2].second->rect.top(), 21 + growth(2) - 8, 0.001)
        << "the line takes the hidden region's place";
}

// Three questions of 8 mm header + 10 rows of 10 mm + 2 mm footer = 110 mm each. This test checks
// where the third one goes with and without keepTogether.
TEST(ReportLayout, GroupsKeptTogetherMoveWholeToTheNextPageAndNameItsOutline)
{
    // The lambda returns the LayoutRun itself, because the page cache it hands out belongs to that
    // run's engine and must outlive the lambda.
    const auto run = [](bool keep) {
        auto layout = std::make_unique<LayoutRun>(tpl(QStringLiteral(R"(<body pipeline="sznGVZad">
            <band kind="detail" height="10"><dbText name="dtOdpoved" field="Odpoved" width="80" height="5"/></band>
            <group name="grpOtazka" field="ID" keepTogether="%1">
              <header height="8"><dbText name="dtOtazka" field="Nazev" width="80" height="6"/></header>
              <footer height="2"><line name="Line1" width="180" height="0"/></footer>
            </group></body>)").arg(keep ? 1 : 0).toUtf8().constData()));
        Rows rows;
        for (int q = 1; q <= 3; ++q)
            for (int a = 1; a <= 10; ++a)
                rows.push_back({q, QStringLiteral("Otázka %1").arg(q), QStringLiteral("odpověď %1.%2").arg(q).arg(a)});
        layout->add("sznGVZad", table({"ID", "Nazev", "Odpoved"}, rows));
        layout->generate();
        return layout;
    };
    const auto broken = run(false);
    // Without keeping, the third question starts at 15 + 2 * 110 = 235 mm on the first page and
    // breaks across the page end.
    EXPECT_EQ(broken->engine->pages().itemsOf("dtOtazka")[2].first, 0) << "without keeping, question 3 starts on page 1";

    // With keeping, 235 + 110 = 345 mm is past 282, so the whole third question moves to the
    // second page.
    const auto kept = run(true);
    const ReportPageCache &cache = kept->engine->pages();
    ASSERT_EQ(cache.pages.size(), 2u);
    const auto headers = cache.itemsOf("dtOtazka");
    EXPECT_EQ(headers[2].first, 1);
    EXPECT_DOUBLE_EQ(headers[2].second->rect.top(), 15);
    const auto answers = cache.itemsOf("dtOdpoved");
    for (size_t i = 20; i < 30; ++i) {
        EXPECT_EQ(answers[i].first, 1) << i;
        // On the second page, the header is at 15 and answers follow at 23, 33, and so on, with no
        // gap left from the move.
        EXPECT_NEAR(answers[i].second->rect.top(), 15 + 8 + 10 * double(i - 20), 1e-9) << i;
    }
    // The group footer moves with its group, so the last line is on the second page.
    EXPECT_EQ(cache.itemsOf("Line1").back().first, 1);
    // A page's outline names the group that begins it: the first page starts with question 1, and
    // the second with question 3 after the move.
    EXPECT_EQ(cache.pages[0].outline, QString("Otázka 1"));
    EXPECT_EQ(cache.pages[1].outline, QString("Otázka 3"));
}

// Two nested kept-together groups. When the inner group is moved, the outer group's header goes
// with it, and the inner header lands right below it instead of leaving room for its old position.
TEST(ReportLayout, NestedGroupsKeptTogetherMoveWithoutAGap)
{
    LayoutRun layout(tpl(R"(<body pipeline="sznOtazky">
        <band kind="detail" height="10"><dbText name="dtOdpoved" field="Odpoved" width="80" height="5"/></band>
        <group name="grpTyp" field="Typ" keepTogether="1"><header height="8"><dbText name="dtTyp" field="Typ" width="80" height="6"/></header></group>
        <group name="grpOtazka" field="ID" keepTogether="1"><header height="8"><dbText name="dtOtazka" field="ID" width="80" height="6"/></header></group>
        </body>)"));
    // kind 1 fills most of page 1; kind 2 breaks across the page end, its question is moved first, then the kind
    Rows rows;
    // Kind 1 takes 8 + 8 + 20 * 10 = 216 mm and ends at 231. Kind 2 would need 16 + 100 mm more,
    // reaching 347, past 282.
    for (int a = 1; a <= 20; ++a)
        rows.push_back({1, 1, QStringLiteral("odpověď 1.%1").arg(a)});
    for (int a = 1; a <= 10; ++a)
        rows.push_back({2, 2, QStringLiteral("odpověď 2.%1").arg(a)});
    layout.add("sznOtazky", table({"Typ", "ID", "Odpoved"}, rows));
    const ReportPageCache &cache = layout.generate();
    ASSERT_EQ(cache.pages.size(), 2u);
    const auto kinds = cache.itemsOf("dtTyp");
    ASSERT_EQ(kinds.size(), 2u);
    EXPECT_EQ(kinds[1].first, 1);
    EXPECT_DOUBLE_EQ(kinds[1].second->rect.top(), 15);
    const auto questions = cache.itemsOf("dtOtazka");
    EXPECT_EQ(questions[1].first, 1);
    // On the new page: kind header at 15, question header at 15 + 8 = 23, first answer at 23 + 8 =
    // 31.
    EXPECT_DOUBLE_EQ(questions[1].second->rect.top(), 23) << "the question follows its kind's header without a gap";
    const auto answers = cache.itemsOf("dtOdpoved");
    EXPECT_EQ(answers[20].first, 1);
    EXPECT_DOUBLE_EQ(answers[20].second->rect.top(), 31);
    for (const auto &[page, item] : answers) {
        if (item->text.startsWith("odpověď 2.")) {
            EXPECT_EQ(page, 1) << item->text.toStdString();
        }
    }
}

// A stretching shape follows its band's height as a memo in the band grows. A shape without
// stretch keeps its designed height.
TEST(ReportLayout, StretchingShapesGrowWithTheirBand)
{
    LayoutRun layout(tpl(R"(<body pipeline="sznOdpovedi">
        <band kind="detail" height="6">
          <shape name="shpStin" width="180" height="6" fillColor="#e6e6e6" penWidth="0" stretch="1"/>
          <shape name="shpRamecek" width="5" height="6"/>
          <dbMemo name="dmOdpoved" field="Odpoved" left="10" top="0.5" width="100" height="5" stretch="1"/></band>
        </body>)"));
    // The first row fits the designed 6 mm band, and the second row's three lines make the memo
    // more than 10 mm tall.
    layout.add("sznOdpovedi", table({"Odpoved"}, {{"jeden řádek"}, {"první řádek\ndruhý řádek\ntřetí řádek"}}));
    const ReportPageCache &cache = layout.generate();
    const auto shades = cache.itemsOf("shpStin");
    const auto frames = cache.itemsOf("shpRamecek");
    const auto answers = cache.itemsOf("dmOdpoved");
    ASSERT_EQ(shades.size(), 2u);
    EXPECT_DOUBLE_EQ(shades[0].second->rect.height(), 6);
    EXPECT_GT(answers[1].second->rect.height(), 10);
    // The memo starts 0.5 mm into the band, and the band keeps 0.5 mm below it. So the shading's
    // bottom is the memo's bottom + 0.5.
    EXPECT_NEAR(shades[1].second->rect.bottom(), answers[1].second->rect.bottom() + 0.5, 1e-9) << "the shading covers the whole row";
    EXPECT_DOUBLE_EQ(frames[1].second->rect.height(), 6) << "a shape that does not stretch keeps its height";
    // The second band starts 6 mm below the first. That is the first memo's top minus its 0.5 mm
    // offset, plus the band height.
    EXPECT_NEAR(shades[1].second->rect.top(), answers[0].second->rect.top() - 0.5 + 6, 1e-9);
}

// A dbText reading a pipeline other than its band's gets the detail row that belongs to the band's
// current master row.
TEST(ReportLayout, ComponentsReadingADetailPipelineSeeTheDetailsOfTheMastersRow)
{
    LayoutRun layout(tpl(R"(<body pipeline="sznTemCelky">
        <band kind="detail" height="6"><dbText name="dtNazev" field="Nazev" width="80" height="5"/>
          <dbText name="dtPocet" pipeline="sznPocet" field="Pocet" left="100" width="20" height="5"/></band>
        </body>)"));
    // The view's fields, in the order used here, are name, pipeline, SQL, master pipeline, master
    // fields and detail fields. This links sznPocet.TemCelekID to sznTemCelky.ID.
    layout.report.views.push_back({"Query_sznPocet", "sznPocet", "SELECT 1", "sznTemCelky", "ID", "TemCelekID", {}});
    layout.add("sznTemCelky", table({"ID", "Nazev"}, {{1, "první"}, {2, "druhý"}, {3, "třetí"}}));
    layout.add("sznPocet", table({"TemCelekID", "Pocet"}, {{1, 4}, {3, 7}}));
    const ReportPageCache &cache = layout.generate();
    // Master row 2 has no detail row, so its text prints empty rather than keeping the value from
    // row 1.
    EXPECT_EQ(textsOf(cache, "dtPocet"), QStringList({"4", "", "7"}));
}

// Cancelling from a band's beforePrint ends the run with an error, and the pages already laid out
// stay in the cache.
TEST(ReportLayout, CancellingStopsWithAMessageAndKeepsThePagesMadeSoFar)
{
    LayoutRun run(tpl(R"(<body pipeline="t"><band kind="detail" height="50" beforePrint="BeforePrint"><dbText name="dtID" field="ID" width="20" height="5"/></band></body>)"));
    run.add("t", table({"ID"}, numbered(100, [](int i) { return QVariantList{i}; })));
    // This handler calls cancel on the engine in the middle of a row, which is only possible
    // because the engine is built here rather than in run.generate.
    run.events["BeforePrint"] = [&] {
        if (run.field("t", "ID").toInt() == 30)
            run.engine->cancel();
    };
    // These steps repeat what run.generate is expected to do, so the test can read the error and
    // the false result itself.
    run.data.open(run.report, nullptr);
    run.engine = std::make_unique<ReportEngine>(run.report, run.data);
    run.engine->setEventSink(&run);
    QString error;
    EXPECT_FALSE(run.engine->generate(&error));
    EXPECT_TRUE(error.contains("přerušena")) << error.toStdString();
    // Row 30's band was already being printed when its handler cancelled, so 30 rows are in the
    // cache.
    EXPECT_EQ(run.engine->pages().itemsOf("dtID").size(), 30u) << "row 30 was already under way";
    // 267 mm holds five 50 mm bands a page, so 30 rows make exactly 6 pages.
    EXPECT_EQ(run.engine->pages().pages.size(), 6u);
}

// Windows font names are replaced by metric-compatible Liberation fonts. Bold and regular
// monospaced text keep the same advance, so lines printed over each other stay in their columns.
TEST(ReportLayout, OverprintedMonospacedTextsKeepTheirColumns)
{
    const QFont regular = reportQFont({"Courier New", 10, false, false, false});
    const QFont bold = reportQFont({"Courier New", 10, true, false, true});
    EXPECT_EQ(QFontInfo(regular).family(), QString("Liberation Mono"));
    // Both measurements use the engine's measuring device, the same one the layout uses, so a
    // match here means the printed widths match too.
    const QFontMetricsF a(regular, reportMeasureDevice());
    const QFontMetricsF b(bold, reportMeasureDevice());
    const QString line = "   1|  1234*| ABC |";
    EXPECT_DOUBLE_EQ(a.horizontalAdvance(line), b.horizontalAdvance(line)) << "the bold lines print over the cells";
    EXPECT_EQ(QFontInfo(reportQFont({"Times New Roman", 8, false, false, false})).family(), QString("Liberation Serif"));
}

// A blob field is decoded as image bytes of any format. A text field names an image file. Missing
// files and damaged bytes print no picture.
TEST(ReportLayout, DataBoundPicturesComeFromBlobsOrNamedFiles)
{
    QTemporaryDir dir;
    QImage picture(12, 6, QImage::Format_RGB32);
    picture.fill(Qt::blue);
    const QString file = dir.filePath("obrazek.jpg");
    ASSERT_TRUE(picture.save(file, "JPG"));
    QByteArray bmp;
    {
        QBuffer buffer(&bmp);
        buffer.open(QIODevice::WriteOnly);
        picture.save(&buffer, "BMP");
    }
    LayoutRun run(tpl(R"(<body pipeline="t"><band kind="detail" height="20"><dbImage name="diObrazek" field="Obrazek" width="30" height="15"/>
        <dbImage name="diSoubor" field="Soubor" left="40" width="30" height="15"/></band></body>)"));
    // A MemTable is built by hand because the blob column needs its Blob type declared explicitly.
    // The name column is a string of length 250.
    auto rows = std::make_unique<MemTable>();
    rows->AddFieldDef("Obrazek", FieldType::Blob);
    rows->AddFieldDef("Soubor", FieldType::String, 250);
    rows->CreateDataSet();
    // The rows are: BMP bytes with no name; a file path given as bytes and as text; a missing
    // file's path as bytes and as text; bytes that are no picture.
    const QList<std::pair<QVariant, QVariant>> values = {
        {bmp, QString()}, {file.toUtf8(), file}, {dir.filePath("chybi.png").toUtf8(), dir.filePath("chybi.png")}, {QByteArray("poškozená data"), QString()}};
    for (const auto &[bytes, name] : values) {
        rows->Append();
        rows->Fields(0)->SetValue(bytes);
        rows->Fields(1)->SetValue(name);
        rows->Post();
    }
    run.add("t", std::move(rows));
    const ReportPageCache &cache = run.generate();
    const auto images = cache.itemsOf("diObrazek");
    const auto named = cache.itemsOf("diSoubor");
    ASSERT_EQ(images.size(), 4u);
    ASSERT_EQ(named.size(), 4u);
    EXPECT_EQ(reportItemImage(*images[0].second).size(), QSize(12, 6));
    // Row 1's bytes spell a real file's path, yet the blob column never opens it.
    EXPECT_TRUE(reportItemImage(*images[1].second).isNull()) << "stored bytes never name a file, however short";
    // The named file is a JPEG while row 0's bytes were BMP, so both ways accept any format the
    // reader knows.
    EXPECT_EQ(reportItemImage(*named[1].second).size(), QSize(12, 6)) << "a text field names a picture file of any format";
    EXPECT_TRUE(reportItemImage(*named[2].second).isNull());
    EXPECT_TRUE(reportItemImage(*images[3].second).isNull()) << "a damaged picture prints empty";
}

// A component taller than the printable height cannot fit on any page. It is cut at the page's
// bottom, and the label below it goes to the next page.
TEST(ReportLayout, ComponentHigherThanAPageIsCutInsteadOfMovingOnForever)
{
    LayoutRun run(tpl(R"(<body pipeline="t"><band kind="detail" height="400"><shape name="shpVelky" width="20" height="400"/><label name="lblPod" top="395" width="20" height="5"><text>pod</text></label></band></body>)"));
    run.add("t", table({"ID"}, {{1}}));
    const ReportPageCache &cache = run.generate();
    ASSERT_EQ(cache.pages.size(), 2u);
    // The 400 mm shape is cut at 297 - 15 = 282 mm on the first page.
    EXPECT_NEAR(cache.itemsOf("shpVelky")[0].second->rect.bottom(), 297 - 15, 1e-9);
    EXPECT_EQ(cache.itemsOf("lblPod")[0].first, 1);
}

// A group that starts a new page gives that page its outline entry from the group's value, and the
// page header reads the first record of its page.
TEST(ReportLayout, OutlineAndPageHeadersShowTheGroupsValues)
{
    LayoutRun run(tpl(R"(<body pipeline="sznZaci">
        <band kind="pageHeader" height="8"><dbText name="dtHlavickaTrida" field="Trida" width="40" height="5"/></band>
        <band kind="detail" height="6"><dbText name="dtJmeno" field="Jmeno" width="80" height="5"/></band>
        <group name="grpTrida" field="Trida" newPage="1">
          <header height="8"><label name="lblTrida" width="20" height="6"><text>Třída:</text></label><dbText name="dtTrida" field="Trida" left="20" width="40" height="6"/></header>
        </group></body>)"));
    // Two rows of 1.A and one of 2.B; newPage puts 2.B on a second page.
    run.add("sznZaci", table({"ID", "Trida", "Jmeno"}, {{1, "1.A", "Adam"}, {2, "1.A", "Bára"}, {3, "2.B", "Cyril"}}));
    const ReportPageCache &cache = run.generate();

    ASSERT_EQ(cache.pages.size(), 2u);
    EXPECT_EQ(cache.pages[0].outline, QString("1.A")) << "named by the group's value, not by the header's first label";
    EXPECT_EQ(cache.pages[1].outline, QString("2.B"));
    // The page header's dbText shows the record its page begins with; it does not keep the
    // previous page's value.
    EXPECT_EQ(textsOf(cache, "dtHlavickaTrida"), QStringList({"1.A", "2.B"})) << "the page header shows the record its page begins with";
}

// reprintHeader repeats a group's header at the top of each page the group continues onto, and the
// group's rows then start below it.
TEST(ReportLayout, GroupHeadersRepeatOnFollowingPagesWhenAsked)
{
    for (const bool reprint : {true, false}) {
        LayoutRun run(tpl(QByteArray(R"(<body pipeline="t">
            <band kind="detail" height="10"><dbText name="dtRadek" field="Nazev" width="80" height="5"/></band>
            <group name="grpTyp" field="Typ" reprintHeader=")") + (reprint ? "1" : "0") + R"(">
              <header height="8"><dbText name="dtTyp" field="Typ" width="40" height="6"/></header>
            </group></body>)"));
        // Forty rows of Typ 1 followed by one row of Typ 2.
        Rows rows = numbered(40, [](int i) { return QVariantList{i, 1, QStringLiteral("řádek %1").arg(i)}; });
        rows.push_back({41, 2, "poslední"});
        run.add("t", table({"ID", "Typ", "Nazev"}, rows));
        const ReportPageCache &cache = run.generate();

        // 8 + 25 rows of 10 mm fill the first page of 267 mm; the group goes on on the second
        const auto headers = cache.itemsOf("dtTyp");
        const auto details = cache.itemsOf("dtRadek");
        ASSERT_EQ(details.size(), 41u);
        ASSERT_EQ(details[25].first, 1);
        if (!reprint) {
            // Without reprinting, only the two real group headers print, and the 26th row starts
            // at the top margin of the second page.
            EXPECT_EQ(headers.size(), 2u);
            EXPECT_DOUBLE_EQ(details[25].second->rect.top(), 15.0);
            continue;
        }
        // With reprinting there is a third header: a copy of Typ 1's header on the second page,
        // before Typ 2's header.
        ASSERT_EQ(headers.size(), 3u);
        EXPECT_EQ(headers[1].first, 1);
        EXPECT_EQ(headers[1].second->text, QString("1"));
        EXPECT_DOUBLE_EQ(headers[1].second->rect.top(), 15.0) << "repeated at the top of the page";
        EXPECT_DOUBLE_EQ(details[25].second->rect.top(), 15.0 + 8) << "the rows continue below it";
        EXPECT_EQ(headers[2].second->text, QString("2"));
    }
}

TEST(ReportLayout, HeadingsAreNotLeftAloneAtTheFootOfAPage)
{
    {
        // 8 + 25 rows of 10 mm leave 9 mm: room for the next group's header, not for its first row
        LayoutRun run(tpl(R"(<body pipeline="t">
            <band kind="detail" height="10"><dbText name="dtRadek" field="Nazev" width="80" height="5"/></band>
            <group name="grpTyp" field="Typ"><header height="8"><dbText name="dtTyp" field="Typ" width="40" height="6"/></header></group>
            </body>)"));
        // After 25 rows of group 1, the page has 267 - 258 = 9 mm left. That fits the 8 mm header
        // but not the header and a 10 mm row.
        Rows rows = numbered(25, [](int i) { return QVariantList{i, 1, QStringLiteral("řádek %1").arg(i)}; });
        rows.push_back({26, 2, "další"});
        run.add("t", table({"ID", "Typ", "Nazev"}, rows));
        const ReportPageCache &cache = run.generate();
        const auto headers = cache.itemsOf("dtTyp");
        ASSERT_EQ(headers.size(), 2u);
        EXPECT_EQ(headers[1].first, 1) << "the group header moves on with its first row";
        EXPECT_DOUBLE_EQ(headers[1].second->rect.top(), 15.0);
    }
    {
        // a caption over a child subreport's rows, with room below it for nothing else
        LayoutRun run(tpl(R"(<body>
            <band kind="title" height="255"><label name="lblUvod" width="80" height="5"><text>Úvod</text></label></band>
            <band kind="summary" height="10"><subreport name="repVysledky" width="180" height="10" pipeline="t">
              <band kind="title" height="8"><label name="lblVysledky" width="80" height="6"><text>Výsledky</text></label></band>
              <band kind="detail" height="10"><dbText name="dtRadek" field="Nazev" width="80" height="5"/></band>
            </subreport></band></body>)"));
        run.add("t", table({"ID", "Nazev"}, {{1, "první"}, {2, "druhý"}}));
        const ReportPageCache &cache = run.generate();
        const auto caption = cache.itemsOf("lblVysledky");
        ASSERT_EQ(caption.size(), 1u);
        EXPECT_EQ(caption[0].first, 1);
        EXPECT_EQ(cache.itemsOf("dtRadek")[0].first, 1);
    }
}

// A pageBreak at the top of a band starts a new page, unless the band already begins a page.
TEST(ReportLayout, PageBreakWhereAPageBeginsOpensNoBlankPage)
{
    // the second row does not fit below the first and moves to a new page, where its break is already met
    LayoutRun run(tpl(R"(<body pipeline="t">
        <band kind="detail" height="200"><pageBreak name="pbKniha" width="10" height="1"/><dbText name="dtNazev" field="Nazev" top="1" width="80" height="5"/></band>
        </body>)"));
    // Each 200 mm band fits only once per page, so three rows need three pages. A break that
    // forced a further page would make six.
    run.add("t", table({"ID", "Nazev"}, {{1, "první"}, {2, "druhý"}, {3, "třetí"}}));
    const ReportPageCache &cache = run.generate();
    ASSERT_EQ(cache.pages.size(), 3u);
    const auto rows = cache.itemsOf("dtNazev");
    ASSERT_EQ(rows.size(), 3u);
    for (size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i].first, int(i));
        EXPECT_DOUBLE_EQ(rows[i].second->rect.top(), 15.0) << "what follows a break starts the page";
    }
}

// With resetPageNumber, a section numbers its pages from 1 for each master row.
TEST(ReportLayout, SectionsMayRestartThePageNumbers)
{
    // each printed variation numbers its own pages: three rows of 100 mm take two pages
    LayoutRun run(tpl(R"(<body pipeline="sznGVLists"><band kind="detail" height="10">
        <subreport name="Varianta" width="180" height="10" subreportKind="section" pipeline="radky" resetPageNumber="1">
          <band kind="detail" height="100"><dbText name="dtRadek" field="Nazev" width="80" height="5"/></band>
          <band kind="pageFooter" height="10"><systemVariable name="varStrana" variable="pageSet" width="60" height="5"/></band>
        </subreport></band></body>)"));
    run.add("sznGVLists", table({"ID"}, {{1}, {2}}));
    run.add("radky", table({"ID", "Nazev"}, numbered(3, [](int i) { return QVariantList{i, QStringLiteral("řádek %1").arg(i)}; })));
    const ReportPageCache &cache = run.generate();
    // Three 100 mm rows need two pages of 267 mm for each of the two lists, so the footers count 1
    // of 2 and 2 of 2 twice.
    EXPECT_EQ(textsOf(cache, "varStrana"), QStringList({"Strana 1 z 2", "Strana 2 z 2", "Strana 1 z 2", "Strana 2 z 2"}));
}

TEST(ReportLayout, PicturesAreDecodedAtTheSizeDrawnAndThoseTooLargeAreWarnedOf)
{
    // Encodes a single-colour picture of the given size in the given format, for use as a field
    // value.
    const auto encoded = [](QSize size, const char *format) {
        QImage picture(size, QImage::Format_RGB32);
        picture.fill(Qt::darkGreen);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        picture.save(&buffer, format);
        return bytes;
    };
    LayoutRun run(tpl(R"(<body pipeline="t"><band kind="detail" height="160">
        <dbImage name="diFoto" field="Foto" width="40" height="30"/><dbImage name="diPlakat" field="Plakat" top="35" width="120" height="120"/>
        </band></body>)"));
    // Row 1: a large JPEG photo in a 40 x 30 mm frame. Row 2: a small PNG. Row 3: a poster whose
    // decoded size is checked against the allocation limit.
    run.add("t", table({"ID", "Foto", "Plakat"}, {{1, encoded(QSize(4000, 3000), "JPEG"), QVariant()}, {2, encoded(QSize(20, 15), "PNG"), QVariant()},
                                                  {3, QVariant(), encoded(QSize(1200, 1200), "PNG")}}));
    // a limit of 4 MB on decoding: the poster, 1200 x 1200 at four bytes a pixel, is past it, and its frame
    // of 120 mm needs every pixel of it
    const int limit = QImageReader::allocationLimit();
    // The reader's limit is process-wide and counted in megabytes. It is set low for this run and
    // restored right after, so later tests decode with the usual limit.
    QImageReader::setAllocationLimit(4);
    const ReportPageCache &cache = run.generate();
    QImageReader::setAllocationLimit(limit);

    const auto pictures = cache.itemsOf("diFoto");
    ASSERT_EQ(pictures.size(), 3u);
    const QSize photo = reportItemImage(*pictures[0].second).size();
    // A downscaled JPEG stores only its size and bytes: the item's image stays null, and
    // reportItemImage decodes it when asked.
    EXPECT_EQ(pictures[0].second->imageSize, photo);
    EXPECT_TRUE(pictures[0].second->image.isNull()) << "a JPEG photo is kept as its JPEG bytes only";
    // 40 mm / 25.4 * 300 dpi = 472.4, so the photo is decoded at no more than 473 pixels across
    // instead of 4000.
    EXPECT_LE(photo.width(), qCeil(40 / 25.4 * 300)) << "a 40 mm frame needs no more than 300 dpi";
    EXPECT_GE(photo.width(), 400);
    // 4000 x 3000 is 4:3; width * 3 and height * 4 may differ by 4 for rounding.
    EXPECT_NEAR(photo.width() * 3, photo.height() * 4, 4) << "in proportion";
    EXPECT_EQ(reportItemImage(*pictures[1].second).size(), QSize(20, 15)) << "a small picture stays as it is";
    EXPECT_TRUE(reportItemImage(*cache.itemsOf("diPlakat")[2].second).isNull());
    ASSERT_EQ(cache.warnings.size(), 1);
    // 1200 * 1200 * 4 bytes = 5.76 MB is over 4 MB. At 300 dpi, the 120 mm frame would need about
    // 1417 pixels, so the picture cannot be scaled down below the limit. It prints empty with a
    // warning naming the component and the picture's size.
    EXPECT_TRUE(cache.warnings[0].startsWith("diPlakat: obrázek 1200 × 1200 bodů je příliš velký")) << cache.warnings[0].toStdString();
}

TEST(ReportLayout, EqualPicturesShareOneCopyAndTheRunsPicturesAreBounded)
{
    // Builds a 1600 x 1200 photo whose red and blue channels depend on aShade, so that different
    // shades give different bytes.
    const auto photo = [](int aShade, const char *aFormat = "JPEG") {
        QImage picture(1600, 1200, QImage::Format_RGB32);
        picture.fill(qRgb(aShade, 40, 200 - aShade));
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        picture.save(&buffer, aFormat);
        return bytes;
    };
    const QByteArray xml = tpl(R"(<body pipeline="t"><band kind="detail" height="35">
        <dbImage name="diFoto" field="Foto" width="40" height="30"/></band></body>)");
    // Forty rows of two photos: each photo is prepared once and its rows share it.
    {
        LayoutRun run(xml);
        Rows rows;
        const QByteArray first = photo(10), second = photo(150);
        for (int i = 0; i < 40; ++i)
            rows.push_back({i, i % 2 ? second : first});
        run.add("t", table({"ID", "Foto"}, rows));
        const ReportPageCache &cache = run.generate();
        const auto pictures = cache.itemsOf("diFoto");
        ASSERT_EQ(pictures.size(), 40u);
        QSet<const char *> copies;
        for (const auto &picture : pictures)
            copies.insert(picture.second->jpeg.constData());
        EXPECT_EQ(copies.size(), 2);
        // The kept JPEG bytes are drawn as the photo.
        const QImage drawn = reportItemImage(*pictures[1].second);
        ASSERT_FALSE(drawn.isNull());
        const QColor middle = drawn.pixelColor(drawn.width() / 2, drawn.height() / 2);
        // The second row uses shade 150: red 150 and blue 200 - 150 = 50. The tolerance of 6
        // allows for JPEG loss.
        EXPECT_NEAR(middle.red(), 150, 6);
        EXPECT_NEAR(middle.blue(), 50, 6);
    }
    // Different pictures past the run's budget stop it with the reason (a PNG keeps its decoded pixels, about
    // 650 kB in this frame).
    {
        LayoutRun run(xml);
        Rows rows;
        // Five different PNGs of about 650 kB each pass a 1 MB picture budget by the second one.
        for (int i = 0; i < 5; ++i)
            rows.push_back({i, photo(i * 30, "PNG")});
        run.add("t", table({"ID", "Foto"}, rows));
        // The limit is set on a ReportRunControl given to an engine built here, since run.generate
        // takes no control.
        ReportRunControl control;
        control.limits.pictureMegabytes = 1;
        run.data.open(run.report, nullptr);
        ReportEngine engine(run.report, run.data);
        engine.setEventSink(&run);
        engine.setControl(&control);
        QString error;
        EXPECT_FALSE(engine.generate(&error));
        EXPECT_EQ(error, QStringLiteral("Obrázky sestavy by zabraly více než 1 MB paměti; zmenšete je nebo omezte počet záznamů."));
    }
}

// The layout keeps the order of a band's components and the fields they show between rows: a script that
// moves a component or binds it to another field still changes the very next row.
TEST(ReportLayout, ComponentsMovedOrReboundByScriptsPrintAsTheyNowStand)
{
    // A script moves the two texts and rebinds one of them, row by row. The cache's item order and
    // positions must follow each row's state.
    LayoutRun run(tpl(R"(<body pipeline="t">
        <band kind="detail" height="12" beforePrint="DetailBeforePrint">
          <dbText name="dtA" field="Jmeno" width="40" height="5"/>
          <dbText name="dtB" field="Prijmeni" left="50" top="6" width="40" height="5"/>
        </band></body>)"));
    run.add("t", table({"ID", "Jmeno", "Prijmeni"}, {{1, "Adam", "Novák"}, {2, "Bára", "Dvořák"}, {3, "Cyril", "Malý"}, {4, "Dana", "Krátká"}}));
    run.events["DetailBeforePrint"] = [&] {
        const int id = run.field("t", "ID").toInt();
        ReportComponent *a = run.report.findComponent("dtA");
        ReportComponent *b = run.report.findComponent("dtB");
        // row 2 swaps the two, row 3 puts them level (design order decides), row 4 shows another field
        a->top = id == 2 ? 6 : id == 3 ? 3 : 0;
        b->top = id == 2 ? 0 : id == 3 ? 3 : 6;
        b->field = id == 4 ? "ID" : "Prijmeni";
    };
    const ReportPageCache &cache = run.generate();

    ASSERT_EQ(cache.pages.size(), 1u);
    QStringList order;
    for (const ReportItem &item : cache.pages[0].items)
        order << item.component + "=" + item.text;
    // Items are listed by top within each band. A tie keeps design order, and the rebound B prints
    // the ID 4.
    EXPECT_EQ(order, QStringList({"dtA=Adam", "dtB=Novák", "dtB=Dvořák", "dtA=Bára", "dtA=Cyril", "dtB=Malý", "dtA=Dana", "dtB=4"}));
    const auto a = cache.itemsOf("dtA");
    const auto b = cache.itemsOf("dtB");
    ASSERT_EQ(a.size(), 4u);
    ASSERT_EQ(b.size(), 4u);
    EXPECT_NEAR(b[1].second->rect.top() + 6, a[1].second->rect.top(), 0.001) << "row 2: the second text above the first";
    EXPECT_NEAR(a[2].second->rect.top(), b[2].second->rect.top(), 0.001);
    EXPECT_NEAR(a[3].second->rect.top() + 6, b[3].second->rect.top(), 0.001);
    // Bound to the numeric ID field, the item also carries the value as a number.
    EXPECT_EQ(b[3].second->number, std::optional<double>(4)) << "the new field's number";
}

// Equal texts printed by the same component share one laid-out document. Each component and text
// pair must still look exactly like the text laid out alone, including where the long one breaks
// across pages.
TEST(ReportLayout, RepeatedTextsShareOneLayoutAndPrintAsEachOnItsOwn)
{
    // three answers repeated over the rows, the long one breaking across pages; the same field printed wide,
    // narrow, larger and as a plain memo
    QByteArray longRtf = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\\f0\\fs24 ";
    // Sixty paragraphs make a text long enough to break across pages in every one of the four
    // frames.
    for (int i = 1; i <= 60; ++i)
        longRtf += "Odstavec " + QByteArray::number(i) + " odpov\\'ecdi.\\par ";
    longRtf += "}";
    // The texts are a short rich text, a plain text that wraps in a 40 mm column, and the long
    // rich text.
    const QList<QByteArray> texts = {"{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\\f0\\fs20 Odpov\\'ec\\'ef {\\b A}\\par}",
                                     "Prostý text odpovědi B, dost dlouhý, aby se v úzkém sloupci zalomil na více řádků.", longRtf};
    LayoutRun run(tpl(R"(<body pipeline="sznGVOdp">
        <band kind="detail" height="8">
          <dbRichText name="drSiroky" field="Odp1" width="180" height="4" stretch="1"/>
          <dbRichText name="drUzky" field="Odp1" top="4" width="40" height="4" stretch="1"/>
          <dbRichText name="drVetsi" field="Odp1" top="8" width="40" height="4" fontSize="14" stretch="1"/>
          <dbMemo name="dmProsty" field="Odp1" top="12" width="40" height="4" stretch="1"/>
        </band></body>)"));
    // (i - 1) % 3 cycles the three texts, so row r (counted from 0) shows text r % 3.
    run.add("sznGVOdp", table({"ID", "Odp1"}, numbered(12, [&](int i) { return QVariantList{i, texts[(i - 1) % 3]}; })));
    const ReportPageCache &cache = run.generate();
    ASSERT_GT(cache.pages.size(), 2u);

    // Each component and text index pair is keyed to the first document seen for it; later rows
    // must reuse that same pointer.
    std::map<std::pair<QString, int>, const QTextDocument *> shared; // by the component and the text
    for (const char *name : {"drSiroky", "drUzky", "drVetsi", "dmProsty"}) {
        const auto items = cache.itemsOf(name);
        ASSERT_GE(items.size(), 12u) << name;
        int row = -1;
        double shown = 0;
        for (const auto &[page, item] : items) {
            // A part starting at documentTop 0 is the first part of a new row; later parts of a
            // broken text continue that row.
            if (item->documentTop == 0) {
                ++row;
                shown = 0;
            }
            ASSERT_TRUE(item->document) << name;
            const int text = row % 3;
            auto &document = shared[{QString::fromLatin1(name), text}];
            if (!document)
                document = item->document.get();
            EXPECT_EQ(item->document.get(), document) << name << " row " << row << ": one layout per text";
            // the same as the text laid out on its own
            const bool rich = QByteArray(name).startsWith("dr");
            const ReportComponent *component = nullptr;
            for (const auto &c : run.report.body.band(BandKind::Detail)->components)
                if (c->name == QLatin1String(name))
                    component = c.get();
            ASSERT_TRUE(component);
            // The reference layout takes the component's own font and width, so a shared layout
            // must not depend on which row made it.
            const auto alone = reportDocument(texts[text], rich, component->font, component->width);
            EXPECT_EQ(item->document->toPlainText(), alone->toPlainText()) << name;
            EXPECT_NEAR(item->document->size().height(), alone->size().height(), 1e-9) << name << " row " << row;
            // A first part shorter than the whole text means the row was broken across pages; that
            // may only happen with the long text.
            if (item->documentTop == 0 && item->documentHeight < alone->size().height() - 0.01) {
                EXPECT_EQ(text, 2) << name << ": only the long text breaks";
            }
            EXPECT_NEAR(item->documentTop, shown, 0.01) << name << ": parts continue where the previous ended";
            shown += item->documentHeight;
            // Only an unbroken part's item text is compared with the whole text; parts of a broken
            // text are skipped.
            if (item->documentTop > 0 || item->documentHeight < alone->size().height() - 0.01)
                continue;
            EXPECT_EQ(item->text, alone->toPlainText()) << name;
        }
        EXPECT_EQ(row, 11) << name;
    }
    // every component and every text its own layout
    std::set<const QTextDocument *> distinct;
    for (const auto &[key, document] : shared)
        distinct.insert(document);
    EXPECT_EQ(distinct.size(), shared.size());
    // Four components times three texts give twelve pairs, each with a document of its own.
    EXPECT_EQ(shared.size(), 12u);
}
