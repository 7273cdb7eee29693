// The thematic-unit report printed from a fixture with every question kind, pictures and files, on both
// engines: the page cache, the PDF read back, the preview and a page looked at as pictures.
#include "koVyukaTestFixture.h"

#include "repVyukaTemCelkyUnit.h"

#include <koTestMain.h>
#include <koDBTreeList.h>
#include <koDataSet.h>

#include <ReportExport.h>
#include <ReportPdf.h>
#include <ReportPreview.h>
#include <ReportPrintDialog.h>
#include <ReportTemplate.h>
#include <SqlConnection.h>
#include <koReport.h>
#include <koReportInfo.h>
#include <koRtfCompress.h>

#include <poppler-qt6.h>

#include <QApplication>
#include <QAction>
#include <QBuffer>
#include <QCheckBox>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QDateTime>
#include <QImage>
#include <QLabel>
#include <QDialog>
#include <QPainter>
#include <QTest>
#include <QTimer>

namespace {

QByteArray rtf(const QString &aText)
{
    QByteArray out("{\\rtf1\\ansi\\ansicpg1250\\deff0{\\fonttbl{\\f0 Arial;}}\\f0\\fs20 ");
    for (const QChar c : aText) {
        if (c == u'\n')
            out += "\\par ";
        else if (c.unicode() < 128)
            out += c.toLatin1();
        else
            out += "\\u" + QByteArray::number(c.unicode()) + "?";
    }
    return out + "\\par}";
}

// Paints a 120 by 90 picture filled with one colour with the label centred on it, and returns it
// encoded as PNG bytes. The distinct colours and labels let picture answers and a picture file be
// told apart on the printed pages.
QByteArray png(QColor aColor, const QString &aLabel)
{
    QImage image(120, 90, QImage::Format_RGB32);
    image.fill(aColor);
    QPainter painter(&image);
    painter.drawText(image.rect(), Qt::AlignCenter, aLabel);
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Gives the short engine name that goes into output file names, so the SQLite and PostgreSQL runs
// write separate files instead of overwriting each other's.
QString engineName(TestEngine aEngine)
{
    return aEngine == TestEngine::Sqlite ? QStringLiteral("sqlite") : QStringLiteral("pg");
}

// Parameterized by database engine. The fixture fills the tables, print() runs the report on
// chosen unit ids, and each test then checks the page cache, a PDF, the preview or the
// print-reports window built from it.
class VyukaReportTest : public VyukaTest
{
protected:
    // Unit A (long learning text, notes, one open question, a test question of every kind, two files), its
    // child B (nothing but its parameters) and an unrelated unit C that is never printed.
    void addFixture()
    {
        // 120 paragraphs are enough to push unit A's learning text past one page, which the
        // page-numbering and page-break checks depend on.
        QString longText;
        for (int i = 1; i <= 120; ++i)
            longText += QStringLiteral("Odstavec %1 učebního textu o zlomcích: čitatel, jmenovatel a zlomková čára.\n").arg(i);
        // One timestamp shared by unit A and its first file; the second file uses it plus one day,
        // so the two file rows print different dates.
        const QDateTime changed(QDate(2024, 3, 15), QTime(10, 30));
        // BodovaniOtazek 1 selects scoring per answer, which the report prints as "Body za
        // odpověď". The learning text and the teacher's note are stored compressed while the
        // notebook entry is stored as plain RTF. Both counters match what is inserted below: one
        // open question and five test questions.
        a = insert("sznTemCelky", {{"Nazev", "Zlomky a desetinná čísla"}, {"AutorName", "Jana Dvořáková"},
                                   {"BodovaniOtazek", 1}, {"BodyOdpSpravne", 2}, {"BodyOdpChyba", 1}, {"BodyPriklad", 5},
                                   {"UcebniText", RTFCompress(rtf(longText))}, {"UcebniTextIsEmpty", false},
                                   {"DPZapis", rtf("Zápis do sešitu: zlomek je část celku.")}, {"DPZapisIsEmpty", false},
                                   {"DPProStudentyIsEmpty", true},
                                   {"DPProUcitele", RTFCompress(rtf("Učitel připraví kartičky."))}, {"DPProUciteleIsEmpty", false},
                                   {"DatumPosledniZmeny", changed}, {"GUID", "{6F9619FF-8B86-D011-B42D-00C04FC964FF}"},
                                   {"PocetOtevrenychOtazek", 1}, {"PocetTestovychOtazek", 5}, {"ParentID", 0}});
        // ParentID set to unit A makes B its child. B has scoring 0, every section flagged empty
        // and no questions or files, so its pages show only the information block.
        b = insert("sznTemCelky", {{"Nazev", "Krácení zlomků"}, {"AutorName", "Petr Šťastný"}, {"BodovaniOtazek", 0},
                                   {"UcebniTextIsEmpty", true}, {"DPZapisIsEmpty", true}, {"DPProStudentyIsEmpty", true},
                                   {"DPProUciteleIsEmpty", true}, {"ParentID", a}, {"PocetOtevrenychOtazek", 0},
                                   {"PocetTestovychOtazek", 0}});
        // Unit C gets its own open question, test question with an answer, and file below; none of
        // them may appear when only A and B are printed.
        c = insert("sznTemCelky", {{"Nazev", "Netištěný celek"}, {"UcebniTextIsEmpty", true}, {"ParentID", 0}});
        insert("sznPriklady", {{"TemCelekID", a}, {"CustID", 1}, {"Zadani", rtf("Sečtěte 1/2 a 1/3.")},
                               {"Navod", rtf("Najděte společného jmenovatele.")}, {"Reseni", rtf("3/6 + 2/6 = 5/6")},
                               {"Vysledek", rtf("5/6")}});
        insert("sznPriklady", {{"TemCelekID", c}, {"CustID", 1}, {"Zadani", rtf("Cizí otevřená otázka.")}});
        // inserted out of kind order: the report lists them by kind
        const int dopl = insert("sznOtazky", {{"TemCelekID", a}, {"TypOtazky", 4}, {"Zadani", rtf("Doplňte: 1/2 = …/4")}});
        // Inserted after the fill-in question of kind 4, so finding kinds 0 to 4 in order on the
        // page shows the report sorts by kind, not by insertion order.
        const int klas = insert("sznOtazky", {{"TemCelekID", a}, {"TypOtazky", 0}, {"Zadani", rtf("Který zlomek je největší?")}});
        const int obr = insert("sznOtazky", {{"TemCelekID", a}, {"TypOtazky", 1}, {"Zadani", rtf("Kde je vybarvena polovina?")}});
        const int prir = insert("sznOtazky", {{"TemCelekID", a}, {"TypOtazky", 2}, {"Zadani", rtf("Přiřaďte zlomky k číslům.")}});
        const int ser = insert("sznOtazky", {{"TemCelekID", a}, {"TypOtazky", 3}, {"Zadani", rtf("Seřaďte od nejmenšího.")}});
        const int foreign = insert("sznOtazky", {{"TemCelekID", c}, {"TypOtazky", 0}, {"Zadani", rtf("Cizí otázka.")}});
        // Three answers with only the middle one correct; the shading test depends on there being
        // exactly three.
        insert("sznOdpKlas", {{"OtazkaID", klas}, {"Odpoved", rtf("1/3")}, {"Spravna", false}});
        insert("sznOdpKlas", {{"OtazkaID", klas}, {"Odpoved", rtf("3/4")}, {"Spravna", true}});
        insert("sznOdpKlas", {{"OtazkaID", klas}, {"Odpoved", rtf("2/5")}, {"Spravna", false}});
        insert("sznOdpKlas", {{"OtazkaID", foreign}, {"Odpoved", rtf("cizí odpověď")}, {"Spravna", true}});
        const QList<QColor> colors{Qt::red, Qt::green, Qt::blue, Qt::yellow, Qt::cyan};
        for (int i = 0; i < colors.size(); ++i)
            insert("sznOdpObr", {{"OtazkaID", obr}, {"Obrazek", png(colors[i], QStringLiteral("obrázek %1").arg(i + 1))},
                                 {"Spravna", i == 2}});
        insert("sznOdpPrir", {{"OtazkaID", prir}, {"Left", rtf("1/2")}, {"Right", rtf("0,5")}});
        insert("sznOdpPrir", {{"OtazkaID", prir}, {"Left", rtf("1/4")}, {"Right", rtf("0,25")}});
        // The middle item holds a newline, which rtf() turns into a paragraph break, giving a
        // two-line answer whose shading must cover both lines.
        for (const char *item : {"1/8", "1/4\n(čtvrtina)", "1/2"})
            insert("sznOdpSer", {{"OtazkaID", ser}, {"Odpoved", rtf(QString::fromUtf8(item))}});
        insert("sznOdpDopl", {{"OtazkaID", dopl}, {"Odpoved", rtf("2")}});
        insert("sznOdpDopl", {{"OtazkaID", dopl}, {"Odpoved", rtf("dvě")}});
        // The Data bytes are only a PDF header; the report prints the file's name, file name and
        // date, never its contents.
        insert("sznTemFiles", {{"TemCelekID", a}, {"Nazev", "Pracovní list"}, {"FileName", "pracovni_list.pdf"},
                               {"DatumPosledniZmeny", changed}, {"Data", QByteArray("%PDF-1.4")}});
        insert("sznTemFiles", {{"TemCelekID", a}, {"Nazev", "Obrázky zlomků"}, {"FileName", "zlomky.png"},
                               {"DatumPosledniZmeny", changed.addDays(1)}, {"Data", png(Qt::gray, "x")}});
        insert("sznTemFiles", {{"TemCelekID", c}, {"Nazev", "Cizí soubor"}, {"FileName", "cizi.txt"}});
    }

    // Prints the units the way the print-reports module runs a report: the report info, then generation.
    std::unique_ptr<ReportPageCache> print(const QString &aRecords, QString *aError)
    {
        // The report object lives in the form returned by repVyukaTemCelky(); it is pointed at the
        // kit's database connection before generation.
        TkoReport *report = repVyukaTemCelky()->repTemCelek;
        report->SetDatabaseMapper(&m_kit->server().Connection(false));
        // The global report info has to be filled before Generate: the report, the records as a
        // semicolon-separated list of unit ids such as "5;6", and the form's parameters. It is
        // cleared afterwards so no later test sees this run's state.
        gReportInfo.Report = report;
        gReportInfo.SetRecords(aRecords);
        gReportInfo.SetParams(repVyukaTemCelky()->Params);
        // Returns the generated page cache; on failure the message goes through aError, which the
        // callers check before using the pages.
        auto pages = report->Generate(aError);
        gReportInfo.Clear();
        return pages;
    }

    // Collects, in page order, the text of every item the named component produced, across all
    // pages; for a data field printed once per unit this gives one entry per unit.
    static QStringList texts(const ReportPageCache &aPages, const QString &aComponent)
    {
        QStringList result;
        for (const auto &[page, item] : aPages.itemsOf(aComponent))
            result << item->text;
        return result;
    }

    // Ids returned by insert for the three units; they are filled by addFixture and passed to
    // print as record lists.
    int a = 0;
    int b = 0;
    int c = 0;
};

} // namespace

TEST_P(VyukaReportTest, UnitWithDescendantPrintsEachUnitOnItsOwnPagesNumberedFromOne)
{
    ASSERT_TRUE(InstallAll());
    addFixture();
    QString error;
    // Both units are asked for in one run; unit C is left out on purpose.
    const auto pages = print(QStringLiteral("%1;%2").arg(a).arg(b), &error);
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    ASSERT_TRUE(pages);
    EXPECT_EQ(pages->documentName, QString("Tematický celek"));

    EXPECT_EQ(texts(*pages, "dtNazev"), QStringList({"Zlomky a desetinná čísla", "Krácení zlomků"}));
    const auto headers = pages->itemsOf("dtNazev");
    ASSERT_EQ(headers.size(), 2u);
    // Unit A starts on page 0, so the page index of B's title is also the number of pages A takes.
    const int firstOfB = headers[1].first;
    ASSERT_GE(firstOfB, 2) << "the long learning text takes unit A over more than one page";
    const int pagesOfA = firstOfB;
    for (int p = 0; p < int(pages->pages.size()); ++p) {
        const ReportPage &page = pages->pages[size_t(p)];
        const bool ofA = p < firstOfB;
        // Page numbers restart for each unit. If A takes three pages, firstOfB is 3, pages 0 to 2
        // are numbered 1 to 3 of 3, and page 3 is numbered 1 of the pages remaining for B.
        EXPECT_EQ(page.pageNumber, ofA ? p + 1 : p - firstOfB + 1) << "page " << p;
        EXPECT_EQ(page.pageCount, ofA ? pagesOfA : int(pages->pages.size()) - firstOfB) << "page " << p;
    }
    const QStringList footers = texts(*pages, "varStrana");
    // One footer per page; indexing the footers by page index relies on that.
    ASSERT_EQ(footers.size(), pages->pages.size());
    EXPECT_EQ(footers[0], QStringLiteral("Strana 1 z %1").arg(pagesOfA));
    EXPECT_EQ(footers[size_t(firstOfB)], QStringLiteral("Strana 1 z 1"));
    EXPECT_EQ(texts(*pages, "lblSystem").size(), pages->pages.size());

    // the information block
    EXPECT_EQ(texts(*pages, "dtAutorName"), QStringList({"Jana Dvořáková", "Petr Šťastný"}));
    // Scoring 1 on A and 0 on B map to the two captions in that order.
    EXPECT_EQ(texts(*pages, "dtTypBodovani"), QStringList({"Body za odpověď", "Body za otázku"}));
    EXPECT_EQ(texts(*pages, "dtBodySpravne")[0], QString("2"));
    EXPECT_EQ(texts(*pages, "dtBodyPriklad")[0], QString("5"));
    // A has two files of its own; the third file belongs to C and must not be counted, and B has
    // none.
    EXPECT_EQ(texts(*pages, "dtPocetSouboru"), QStringList({"2", "0"}));
    EXPECT_EQ(texts(*pages, "dtDatumZmeny")[0], QString("15.03.2024 10:30"));
    EXPECT_EQ(texts(*pages, "dtGUID")[0], QString("{6F9619FF-8B86-D011-B42D-00C04FC964FF}"));
    const auto checked = [&](const char *aName) {
        QList<bool> result;
        for (const auto &[page, item] : pages->itemsOf(aName))
            result << item->checked;
        return result;
    };
    // Each section checkbox is the inverse of its IsEmpty flag. The students' note is flagged
    // empty on both units, so it is unchecked on both.
    EXPECT_EQ(checked("dcUcebniText"), QList<bool>({true, false}));
    EXPECT_EQ(checked("dcZapis"), QList<bool>({true, false}));
    EXPECT_EQ(checked("dcProStudenty"), QList<bool>({false, false}));
    EXPECT_EQ(checked("dcProUcitele"), QList<bool>({true, false}));

    // rich-text sections only where there is text; unit B has none of them
    EXPECT_EQ(texts(*pages, "lblUcebniText").size(), 1u);
    EXPECT_EQ(texts(*pages, "lblZapis").size(), 1u);
    EXPECT_TRUE(texts(*pages, "lblProStudenty").isEmpty());
    EXPECT_EQ(texts(*pages, "lblProUcitele").size(), 1u);
    EXPECT_GE(pages->itemsOf("drUcebniText").size(), 2u) << "the learning text breaks across pages";
    // The teacher's note was stored compressed, yet its plain text reaches the page.
    EXPECT_TRUE(texts(*pages, "drProUcitele")[0].contains("Učitel připraví kartičky."));
    // Open questions exist only on A, so their heading must appear on A's pages alone.
    for (const auto &[page, item] : pages->itemsOf("lblPriklady"))
        EXPECT_LT(page, firstOfB);

    // the open question
    EXPECT_EQ(texts(*pages, "drPrZadani"), QStringList({"Sečtěte 1/2 a 1/3."}));
    EXPECT_EQ(texts(*pages, "drPrNavod"), QStringList({"Najděte společného jmenovatele."}));
    EXPECT_EQ(texts(*pages, "drPrReseni"), QStringList({"3/6 + 2/6 = 5/6"}));
    EXPECT_EQ(texts(*pages, "drPrVysledek"), QStringList({"5/6"}));

    // test questions grouped by kind, each group headed by its caption
    EXPECT_EQ(texts(*pages, "lblTypOtazky"),
              QStringList({"Seznam klasických otázek", "Seznam obrázkových otázek", "Seznam přiřazovacích otázek",
                           "Seznam seřazovacích otázek", "Seznam doplňovacích otázek"}));
    // Five questions of A; C's question shares kind 0 but must not appear.
    EXPECT_EQ(texts(*pages, "drOtZadani").size(), 5u);
    EXPECT_EQ(texts(*pages, "drKlasOdpoved"), QStringList({"1/3", "3/4", "2/5"}));
    EXPECT_EQ(checked("dcKlasSpravna"), QList<bool>({false, true, false}));
    EXPECT_EQ(texts(*pages, "drPrirLeft"), QStringList({"1/2", "1/4"}));
    EXPECT_EQ(texts(*pages, "drPrirRight"), QStringList({"0,5", "0,25"}));
    // the pairs as two columns: each right side beside its left side
    for (size_t i = 0; i < 2; ++i) {
        // Pairs are matched by index: the i-th left side with the i-th right side.
        const ReportItem *left = pages->itemsOf("drPrirLeft")[i].second;
        const ReportItem *right = pages->itemsOf("drPrirRight")[i].second;
        EXPECT_DOUBLE_EQ(right->rect.top(), left->rect.top());
        EXPECT_GE(right->rect.left(), left->rect.right());
    }
    EXPECT_EQ(texts(*pages, "drSerOdpoved"), QStringList({"1/8", "1/4\n(čtvrtina)", "1/2"}));
    EXPECT_EQ(texts(*pages, "drDoplOdpoved"), QStringList({"2", "dvě"}));

    // pictures four to a row
    const auto pictures = pages->itemsOf("diObrazek");
    ASSERT_EQ(pictures.size(), 5u);
    for (size_t i = 0; i < pictures.size(); ++i) {
        EXPECT_FALSE(pictures[i].second->image.isNull()) << i;
        // Columns lie 45 units apart from the first picture: i = 0 to 3 give offsets 0, 45, 90 and
        // 135, and i = 4 gives 4 % 4 = 0, back under the first picture.
        EXPECT_DOUBLE_EQ(pictures[i].second->rect.left(), pictures[0].second->rect.left() + 45.0 * double(i % 4)) << i;
    }
    EXPECT_DOUBLE_EQ(pictures[3].second->rect.top(), pictures[0].second->rect.top());
    // The fifth picture must start below the first row, not merely on a different line of it.
    EXPECT_GT(pictures[4].second->rect.top(), pictures[0].second->rect.bottom());
    EXPECT_EQ(checked("dcObrSpravna"), QList<bool>({false, false, true, false, false}));

    // files
    EXPECT_EQ(texts(*pages, "dtSouborNazev"), QStringList({"Pracovní list", "Obrázky zlomků"}));
    EXPECT_EQ(texts(*pages, "dtSouborSoubor"), QStringList({"pracovni_list.pdf", "zlomky.png"}));
    EXPECT_EQ(texts(*pages, "dtSouborDatum"), QStringList({"15.03.2024 10:30", "16.03.2024 10:30"}));

    // nothing of the unit that was not asked for
    for (int p = 0; p < int(pages->pages.size()); ++p)
        for (const QString &text : pages->pageTexts(p))
            EXPECT_FALSE(text.contains("Cizí") || text.contains("Netištěný") || text.contains("cizi.txt")) << text.toStdString();
}

TEST_P(VyukaReportTest, AnswerAndFileRowsAreShadedAlternately)
{
    ASSERT_TRUE(InstallAll());
    addFixture();
    QString error;
    // Only unit A is printed, so every shading component belongs to its lists.
    const auto pages = print(QString::number(a), &error);
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    const auto rowTop = [&](const char *aComponent, size_t aRow) { return pages->itemsOf(aComponent)[aRow].second->rect.top(); };
    // answer lists start unshaded: the second of three answers is shaded, and each list starts again
    const auto klas = pages->itemsOf("shpStinKlas");
    ASSERT_EQ(klas.size(), 1u);
    // The shade starts half a unit above the row it covers; with three answers starting unshaded
    // only the second is shaded, so there is exactly one shade.
    EXPECT_NEAR(klas[0].second->rect.top(), rowTop("drKlasOdpoved", 1) - 0.5, 1e-6);
    ASSERT_EQ(pages->itemsOf("shpStinSer").size(), 1u);
    EXPECT_NEAR(pages->itemsOf("shpStinSer")[0].second->rect.top(), rowTop("drSerOdpoved", 1) - 0.5, 1e-6);
    // an answer of two lines is shaded whole
    EXPECT_NEAR(pages->itemsOf("shpStinSer")[0].second->rect.bottom(), pages->itemsOf("drSerOdpoved")[1].second->rect.bottom() + 0.5, 1e-6);
    // Five picture answers starting unshaded shade the second and fourth, giving two; two fill-in
    // answers shade only the second, giving one.
    EXPECT_EQ(pages->itemsOf("shpStinObr").size(), 2u);
    EXPECT_EQ(pages->itemsOf("shpStinDopl").size(), 1u);
    // the file list starts shaded
    const auto files = pages->itemsOf("shpStinSoubor");
    ASSERT_EQ(files.size(), 1u);
    // Two files starting shaded shade only the first, so the single shade lines up with row 0.
    EXPECT_NEAR(files[0].second->rect.top(), rowTop("dtSouborNazev", 0) - 0.5, 1e-6);
    EXPECT_EQ(files[0].second->fillColor, QString("#e6e6e6"));
}

TEST_P(VyukaReportTest, ExportedPdfHoldsTheUnitsTextAndPageNumbers)
{
    ASSERT_TRUE(InstallAll());
    addFixture();
    QString error;
    const auto pages = print(QStringLiteral("%1;%2").arg(a).arg(b), &error);
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    const QString file = QStringLiteral("vyuka_temcelek_%1.pdf").arg(engineName(GetParam()));
    // Writes the same page cache to a PDF whose name carries the engine, so both runs keep their
    // files.
    ASSERT_TRUE(reportSavePdf(*pages, file, {}, &error)) << error.toStdString();

    std::unique_ptr<Poppler::Document> pdf = Poppler::Document::load(file);
    // A locked document would return no text, so the text checks below would fail for the wrong
    // reason.
    ASSERT_TRUE(pdf && !pdf->isLocked());
    ASSERT_EQ(pdf->numPages(), int(pages->pages.size()));
    EXPECT_EQ(pdf->info("Title"), QString("Tematický celek"));
    QString all;
    for (int p = 0; p < pdf->numPages(); ++p)
        all += pdf->page(p)->text(QRectF()) + '\n';
    const QString first = pdf->page(0)->text(QRectF());
    EXPECT_TRUE(first.contains("Tematický celek:")) << first.toStdString();
    EXPECT_TRUE(first.contains("Zlomky a desetinná čísla"));
    EXPECT_TRUE(first.contains("Body za odpověď"));
    EXPECT_TRUE(first.contains("Počet testových otázek:"));
    // The first page's count is A's page count, taken from the cache instead of being assumed.
    EXPECT_TRUE(first.contains(QStringLiteral("Strana 1 z %1").arg(pages->pages[0].pageCount))) << first.toStdString();
    EXPECT_TRUE(first.contains("Kolmar - Scholix"));
    const QString last = pdf->page(pdf->numPages() - 1)->text(QRectF());
    EXPECT_TRUE(last.contains("Krácení zlomků"));
    EXPECT_TRUE(last.contains("Body za otázku"));
    // The last page belongs to B, which takes one page.
    EXPECT_TRUE(last.contains("Strana 1 z 1")) << last.toStdString();
    for (const char *expected : {"Učební text", "Odstavec 120 učebního textu", "Zápis do sešitu", "Poznámka pro učitele",
                                 "Seznam otevřených otázek", "ZADÁNÍ:", "NÁVOD:", "ŘEŠENÍ:", "VÝSLEDEK:",
                                 "Seznam klasických otázek", "Seznam obrázkových otázek", "Seznam přiřazovacích otázek",
                                 "Seznam seřazovacích otázek", "Seznam doplňovacích otázek", "VOLBY:", "Seznam souborů",
                                 "Datum poslední změny", "pracovni_list.pdf", "Obrázky zlomků"})
        EXPECT_TRUE(all.contains(QString::fromUtf8(expected))) << expected;
    // The trailing newline matches the heading only where those words end a line; the students'
    // note is empty on both units, so its section must be missing.
    EXPECT_FALSE(all.contains("Poznámka pro studenty\n"));
}

TEST_P(VyukaReportTest, PreviewShowsTheUnitAndPagesRenderAsPictures)
{
    ASSERT_TRUE(InstallAll());
    addFixture();
    QString error;
    // The cache is held shared because the preview takes shared ownership of the pages.
    std::shared_ptr<const ReportPageCache> pages = print(QString::number(a), &error);
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();

    ReportPreview preview;
    preview.resize(900, 1100);
    preview.setPages(pages);
    preview.show();
    EXPECT_EQ(preview.pageCount(), int(pages->pages.size()));
    // Searching is expected to move the preview to the page holding the heading, so the current
    // page afterwards is the first page of picture questions, which follows the information and
    // learning text.
    EXPECT_TRUE(preview.findText("Seznam obrázkových otázek"));
    const int questions = preview.currentPage();
    EXPECT_GT(questions, 0);
    preview.setCurrentPage(0);
    // After going back to page 0, the status line must show the total page count.
    EXPECT_TRUE(preview.statusText().contains(QString::number(pages->pages.size()))) << preview.statusText().toStdString();
    const QString engine = engineName(GetParam());
    EXPECT_TRUE(preview.grab().save(QStringLiteral("vyuka_temcelek_preview_%1.png").arg(engine)));
    // Renders the first page, the picture-question page and the last page with a scale argument of
    // 100, one file per page and engine.
    for (int p : {0, questions, int(pages->pages.size()) - 1})
        EXPECT_TRUE(reportPageImage(*pages, p, 100).save(QStringLiteral("vyuka_temcelek_%1_page%2.png").arg(engine).arg(p + 1)));
}

TEST_P(VyukaReportTest, PrintingWithoutThePrintReportsModuleTellsTheUser)
{
    ASSERT_TRUE(InstallAll());
    addFixture();
    // Messages shown while installing are cleared, so only the message of the print call is
    // counted.
    m_kit->shown().clear();
    PrintTemCelekDetail(QString::number(a));
    ASSERT_EQ(m_kit->shown().size(), 1);
    // Without the print-reports module installed, printing shows one message that names it and
    // prints nothing.
    EXPECT_TRUE(m_kit->shown()[0].contains("Tiskové sestavy")) << m_kit->shown()[0].toStdString();
}

TEST_P(VyukaReportTest, PrintingOpensTheReportWindowOfThePrintReportsModuleOnTheUnits)
{
    ASSERT_TRUE(InstallAll());
    // Installing the print-reports module is what makes PrintTemCelekDetail open its window
    // instead of showing a message.
    ASSERT_TRUE(m_kit->manager().InstallModule(QStringLiteral("koPrintReports.so"))) << qPrintable(m_kit->shown().join('\n'));
    addFixture();
    m_kit->shown().clear();
    QString error;
    // The expected page count comes from printing the same units directly, so the window's preview
    // is compared with it.
    const auto expected = print(QStringLiteral("%1;%2").arg(a).arg(b), &error);
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();

    // The window is modal: it is looked at and closed from a timer, as a person would; a window still open
    // after ten seconds is closed so that nothing waits for a person.
    bool opened = false;
    bool printed = false;
    QString dialogError;
    const QString printedFile = koTestOutputFile(QStringLiteral("vyuka_temcelek_dialog_%1.pdf").arg(engineName(GetParam())));
    // A file left by an earlier run is removed so it cannot pass the PDF checks below.
    QFile::remove(printedFile);
    // Starts at -1 so a window that never reached its preview fails the page-count comparison.
    int pageCount = -1;
    QString firstPage;
    QString lastPage;
    // Looks for the modal window every 20 ms, up to 500 tries (about ten seconds), before giving
    // up. It runs inside the window's own event loop, because the first call is queued before
    // PrintTemCelekDetail blocks.
    std::function<void(int)> poll = [&](int aTries) {
        auto *window = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        if (!window || window->objectName() != QLatin1String("frmPrintReports")) {
            if (aTries > 0)
                QTimer::singleShot(20, [&, aTries] { poll(aTries - 1); });
            return;
        }
        opened = true;
        // The reject timer is owned by the window, so it is dropped if the window closes first.
        QTimer::singleShot(10000, window, &QDialog::reject);
        auto *tree = window->findChild<TkoDBTreeList *>(QStringLiteral("tlReports"));
        auto *viewer = window->findChild<ReportPreview *>();
        if (tree && viewer) {
            DataSet *rows = tree->GetDataSet();
            for (int row = 0; row < rows->RecordCount(); ++row)
                if (rows->ValueAt(row, rows->FieldIndex("Nazev")).toString() == QStringLiteral("Tematický celek")) {
                    tree->setFocus();
                    tree->FocusNode(row);
                }
            // the preview is made when the person clicks the hint in its place
            for (QLabel *hint : window->findChildren<QLabel *>())
                if (hint->isVisible() && hint->text().startsWith(QStringLiteral("Klepněte sem")))
                    QTest::mouseClick(hint, Qt::LeftButton);
            // The preview is built after the click; waiting up to five seconds for pages avoids
            // reading a page count of zero.
            EXPECT_TRUE(QTest::qWaitFor([&] { return viewer->pageCount() > 0; }, 5000));
            pageCount = viewer->pageCount();
            firstPage = viewer->statusText();
            viewer->setCurrentPage(pageCount - 1);
            // Moving to the last page must change the status text, which shows that more than one
            // page is present and the status follows the current page.
            lastPage = viewer->statusText();
            window->grab().save(QStringLiteral("vyuka_temcelek_window_%1.png").arg(engineName(GetParam())));
        }
        // "Tisk sestavy": the print dialog, printing into a PDF file
        std::function<void(int)> pollDialog = [&](int aTries) {
            auto *dialog = qobject_cast<ReportPrintDialog *>(QApplication::activeModalWidget());
            if (!dialog) {
                if (aTries > 0)
                    QTimer::singleShot(20, [&, aTries] { pollDialog(aTries - 1); });
                return;
            }
            QTimer::singleShot(10000, dialog, &QDialog::reject);
            // Ticks every enabled checkbox that is not yet ticked, so each printing option the
            // dialog offers is switched on.
            for (QCheckBox *box : dialog->findChildren<QCheckBox *>())
                if (!box->isChecked() && box->isEnabled())
                    QTest::mouseClick(box, Qt::LeftButton);
            QLineEdit *fileName = dialog->findChild<QLineEdit *>();
            fileName->clear();
            // The file name is typed rather than set, so the dialog reacts as it does to a person
            // typing.
            QTest::keyClicks(fileName, printedFile);
            dialog->grab().save(QStringLiteral("vyuka_temcelek_print_dialog_%1.png").arg(engineName(GetParam())));
            for (QPushButton *button : dialog->findChildren<QPushButton *>())
                if (button->text() == QStringLiteral("Tisk"))
                    QTest::mouseClick(button, Qt::LeftButton);
            // Read after clicking "Tisk": an accepted result means printing went through;
            // otherwise the dialog's error text explains the failure in the assertion below.
            printed = dialog->result() == QDialog::Accepted;
            dialogError = dialog->errorText();
        };
        QTimer::singleShot(0, [&] { pollDialog(500); });
        if (QAction *print = window->findChild<QAction *>(QStringLiteral("btnPrint")))
            print->trigger();
        // Closing the report window ends its modal loop, so PrintTemCelekDetail returns and the
        // checks below run.
        window->reject();
    };
    QTimer::singleShot(0, [&] { poll(500); });
    PrintTemCelekDetail(QStringLiteral("%1;%2").arg(a).arg(b));
    EXPECT_TRUE(opened);
    EXPECT_EQ(pageCount, int(expected->pages.size()));
    EXPECT_FALSE(firstPage.isEmpty());
    EXPECT_NE(firstPage, lastPage);
    // A successful run through the module shows no messages.
    EXPECT_TRUE(m_kit->shown().isEmpty()) << qPrintable(m_kit->shown().join('\n'));

    EXPECT_TRUE(printed) << dialogError.toStdString();
    std::unique_ptr<Poppler::Document> pdf = Poppler::Document::load(printedFile);
    ASSERT_TRUE(pdf);
    // The PDF printed from the dialog must match the direct run page for page, with A first and
    // B's single page last.
    EXPECT_EQ(pdf->numPages(), int(expected->pages.size()));
    EXPECT_TRUE(pdf->page(0)->text(QRectF()).contains("Zlomky a desetinná čísla"));
    EXPECT_TRUE(pdf->page(pdf->numPages() - 1)->text(QRectF()).contains("Strana 1 z 1"));
}

// Runs without a database: it checks only the template built into the form and that saving and
// loading keep it unchanged.
TEST(VyukaReportTemplate, ShippedTemplateKeepsItsModelThroughACopy)
{
    // the print-reports module keeps originals and copies as saved templates
    TrepVyukaTemCelky form;
    EXPECT_EQ(form.objectName(), QString("repVyukaTemCelky"));
    EXPECT_EQ(form.repTemCelek->objectName(), QString("repTemCelek"));
    const Report &shipped = form.repTemCelek->Template();
    EXPECT_EQ(shipped.documentName, QString("Tematický celek"));
    EXPECT_EQ(shipped.body.pipeline, QString("sznTemCelky"));
    // The template holds 14 views.
    EXPECT_EQ(shipped.views.size(), 14u);
    Report copy;
    QString error;
    ASSERT_TRUE(ReportTemplate::load(ReportTemplate::save(shipped), copy, &error)) << error.toStdString();
    // Loading the saved text must give an equal model, and saving that model again must give the
    // same text, so nothing is lost or reordered in either direction.
    EXPECT_TRUE(copy == shipped);
    EXPECT_EQ(ReportTemplate::save(copy), ReportTemplate::save(shipped));
}

// Every VyukaReportTest test runs once per engine; the name generator turns the parameter into a
// readable suffix for the test names.
INSTANTIATE_TEST_SUITE_P(Engines, VyukaReportTest, ::testing::Values(TestEngine::Sqlite, TestEngine::Postgres),
                         [](const auto &info) { return info.param == TestEngine::Sqlite ? "SQLite" : "PostgreSQL"; });
