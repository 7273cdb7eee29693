// The print dialog driven as a person would: printing to a file in each format, page ranges, refusals that
// keep the dialog open, and the file choice through the replaceable chooser.
#include "ReportExport.h"
#include "ReportPrintDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPrinterInfo>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>

#include <poppler-qt6.h>

#include <gtest/gtest.h>

namespace {

// Three A4 pages, each with a heading and a numbered line of text.
std::shared_ptr<const ReportPageCache> threePages()
{
    // Every page has two items on one row at y 15: the heading at x 15 and a value at x 150, and
    // the value for page p is p times 10, so page 2 holds its heading and "20".
    auto pages = std::make_shared<ReportPageCache>();
    pages->documentName = QStringLiteral("Přehled známek");
    for (int p = 1; p <= 3; ++p) {
        ReportPage page;
        page.pageNumber = p;
        page.pageCount = 3;
        ReportItem heading;
        heading.component = QStringLiteral("lblNadpis");
        heading.rect = QRectF(15, 15, 120, 8);
        heading.text = QStringLiteral("Žluťoučký kůň, strana %1").arg(p);
        heading.font.size = 14;
        page.items.push_back(heading);
        // The value starts as a copy of the heading, so it keeps the 14-point font and the same
        // top and height; only the component, the rectangle and the text are replaced.
        ReportItem value = heading;
        value.component = QStringLiteral("dtBody");
        value.rect = QRectF(150, 15, 30, 8);
        value.text = QString::number(p * 10);
        page.items.push_back(value);
        pages->pages.push_back(std::move(page));
    }
    return pages;
}

template <typename T>
T *child(const QWidget &parent, const QString &text)
{
    // The '&' is removed before comparing, so a label with a keyboard mnemonic still matches its
    // plain text. The first match in findChildren order wins, and when nothing matches a non-fatal
    // failure is recorded and nullptr is returned.
    for (T *widget : parent.findChildren<T *>())
        if (widget->text().remove(u'&') == text)
            return widget;
    ADD_FAILURE() << "no widget " << text.toStdString();
    return nullptr;
}

QComboBox *formatBox(const QWidget &dialog)
{
    // The format box is recognised by content rather than by name: it is the combo box whose items
    // include the Xlsx value as int data. With no such box the result is nullptr.
    for (QComboBox *box : dialog.findChildren<QComboBox *>())
        if (box->findData(int(ReportFileFormat::Xlsx)) >= 0)
            return box;
    return nullptr;
}

QLineEdit *fileEdit(const QWidget &dialog)
{
    // The first line edit found is taken as the file name field, and value(0) yields nullptr
    // instead of indexing past an empty list.
    return dialog.findChildren<QLineEdit *>().value(0);
}

// Chooses the format, types the file name as a person would and presses "Tisk".
void printToFile(ReportPrintDialog &dialog, ReportFileFormat format, const QString &fileName)
{
    // A click toggles the box, so it is clicked only when unchecked; a box that is already
    // checked, even a disabled one, is left as it is.
    QCheckBox *toFile = child<QCheckBox>(dialog, "Tisk do souboru");
    if (!toFile->isChecked())
        QTest::mouseClick(toFile, Qt::LeftButton);
    QComboBox *formats = formatBox(dialog);
    // The format is set before the name is typed, because a format change rewrites the proposed
    // file name and would otherwise replace what was typed.
    formats->setCurrentIndex(formats->findData(int(format)));
    QLineEdit *edit = fileEdit(dialog);
    // The field is cleared and then typed into key by key, so an empty name leaves it empty and
    // the dialog's own refusal of an empty name is reached.
    edit->clear();
    QTest::keyClicks(edit, fileName);
    QTest::mouseClick(child<QPushButton>(dialog, "Tisk"), Qt::LeftButton);
}

// One case per file format: the format to choose, a file name inside the temporary folder, and a
// check run on the written path.
struct FormatCase
{
    ReportFileFormat format;
    const char *file;
    // what the written file must hold
    std::function<void(const QString &path)> check;
};

// A file that cannot be opened reads as an empty array, so the prefix and content checks fail
// instead of stopping the test.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

TEST(ReportPrintDialog, PrintsToAFileInEveryFormatTheEngineWrites)
{
    QTemporaryDir folder;
    const std::vector<FormatCase> cases{
        {ReportFileFormat::Pdf, "znamky.pdf", [](const QString &path) {
             std::unique_ptr<Poppler::Document> pdf = Poppler::Document::load(path);
             ASSERT_TRUE(pdf);
             EXPECT_EQ(pdf->numPages(), 3);
             // page(2) counts from zero and is the third page, and the null QRectF asks for the
             // text of the whole page.
             EXPECT_TRUE(pdf->page(2)->text(QRectF()).contains("Žluťoučký kůň, strana 3"));
         }},
        {ReportFileFormat::Xlsx, "znamky.xlsx", [](const QString &path) { EXPECT_TRUE(readAll(path).startsWith("PK")); }},
        {ReportFileFormat::Html, "znamky.html", [](const QString &path) {
             const QString html = QString::fromUtf8(readAll(path));
             EXPECT_TRUE(html.startsWith("<!DOCTYPE html>"));
             EXPECT_TRUE(html.contains("Žluťoučký kůň, strana 2"));
         }},
        {ReportFileFormat::Xhtml, "znamky.xhtml", [](const QString &path) {
             EXPECT_TRUE(QString::fromUtf8(readAll(path)).contains("xmlns=\"http://www.w3.org/1999/xhtml\""));
         }},
        {ReportFileFormat::Rtf, "znamky.rtf", [](const QString &path) { EXPECT_TRUE(readAll(path).startsWith("{\\rtf1")); }},
        {ReportFileFormat::Text, "znamky.txt", [](const QString &path) {
             // The expected text joins a page's items with a tab, ends each row with a newline and
             // puts a form feed before each following page, with none after the last.
             EXPECT_EQ(QString::fromUtf8(readAll(path)),
                       "Žluťoučký kůň, strana 1\t10\n\fŽluťoučký kůň, strana 2\t20\n\fŽluťoučký kůň, strana 3\t30\n");
         }},
        {ReportFileFormat::Png, "znamky.png", [&](const QString &) {
             for (int p = 1; p <= 3; ++p)
                 EXPECT_FALSE(QImage(folder.filePath(QStringLiteral("znamky_%1.png").arg(p))).isNull()) << p;
         }},
    };
    for (const FormatCase &c : cases) {
        SCOPED_TRACE(c.file);
        // A fresh dialog for each case keeps the choices of one format from leaking into the next.
        ReportPrintDialog dialog(threePages());
        dialog.show();
        const QString path = folder.filePath(QString::fromLatin1(c.file));
        printToFile(dialog, c.format, path);
        EXPECT_EQ(dialog.result(), QDialog::Accepted) << dialog.errorText().toStdString();
        EXPECT_EQ(dialog.settings().format, c.format);
        // For PNG the plain path is never written, only the numbered page files.
        if (c.format != ReportFileFormat::Png) {
            ASSERT_TRUE(QFile::exists(path));
        }
        c.check(path);
    }
}

TEST(ReportPrintDialog, PrintsTheChosenPagesOnly)
{
    QTemporaryDir folder;
    struct RangeCase
    {
        const char *name;
        std::function<void(ReportPrintDialog &)> choose;
        int pages;
        const char *firstText;
    };
    const std::vector<RangeCase> cases{
        {"all", [](ReportPrintDialog &) {}, 3, "strana 1"},
        {"current", [](ReportPrintDialog &d) { QTest::mouseClick(child<QRadioButton>(d, "Aktuální strana (2)"), Qt::LeftButton); }, 1, "strana 2"},
        {"range", [](ReportPrintDialog &d) {
             QTest::mouseClick(child<QRadioButton>(d, "Strany od:"), Qt::LeftButton);
             // The spin boxes are used in findChildren order, the first as the start and the
             // second as the end, so 2 to 3 gives two pages beginning with "strana 2".
             QList<QSpinBox *> boxes = d.findChildren<QSpinBox *>();
             boxes[0]->setValue(2);
             boxes[1]->setValue(3);
         }, 2, "strana 2"},
    };
    for (const RangeCase &c : cases) {
        SCOPED_TRACE(c.name);
        // The second argument 1 is the current page counted from zero, since the current-page
        // option clicked below is labelled with page 2.
        ReportPrintDialog dialog(threePages(), 1);
        dialog.show();
        c.choose(dialog);
        const QString path = folder.filePath(QStringLiteral("%1.pdf").arg(c.name));
        printToFile(dialog, ReportFileFormat::Pdf, path);
        ASSERT_EQ(dialog.result(), QDialog::Accepted) << dialog.errorText().toStdString();
        std::unique_ptr<Poppler::Document> pdf = Poppler::Document::load(path);
        ASSERT_TRUE(pdf);
        EXPECT_EQ(pdf->numPages(), c.pages);
        EXPECT_TRUE(pdf->page(0)->text(QRectF()).contains(QString::fromUtf8(c.firstText)));
    }
}

TEST(ReportPrintDialog, RefusedOrFailedPrintKeepsTheDialogOpenWithTheMessage)
{
    QTemporaryDir folder;
    ReportPrintDialog dialog(threePages());
    dialog.show();

    // One dialog goes through four attempts in turn, to show that a refusal or a write failure
    // leaves it open and that the last, valid attempt closes it.
    printToFile(dialog, ReportFileFormat::Pdf, "");
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(dialog.errorText(), QString("Zadejte název souboru."));

    // Parent folders that do not exist are not created, and no file appears.
    const QString missing = folder.filePath("neni/tady/znamky.pdf");
    printToFile(dialog, ReportFileFormat::Pdf, missing);
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_TRUE(dialog.errorText().contains("neexistuje")) << dialog.errorText().toStdString();
    EXPECT_FALSE(QFile::exists(missing));
    // what was chosen stays
    EXPECT_EQ(fileEdit(dialog)->text(), missing);
    EXPECT_EQ(dialog.settings().format, ReportFileFormat::Pdf);

    // a folder where the file should be: the writer's own message
    QDir(folder.path()).mkdir("adresar.pdf");
    printToFile(dialog, ReportFileFormat::Pdf, folder.filePath("adresar.pdf"));
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_TRUE(dialog.errorText().contains("složce")) << dialog.errorText().toStdString();
    // The screenshot of the dialog showing the error is saved into the working directory.
    dialog.grab().save("report_print_dialog_error.png");

    printToFile(dialog, ReportFileFormat::Pdf, folder.filePath("znamky.pdf"));
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_TRUE(QFile::exists(folder.filePath("znamky.pdf")));
}

TEST(ReportPrintDialog, EmptyReportIsRefused)
{
    // A cache with no pages is refused even though the target path is writable.
    ReportPrintDialog dialog(std::make_shared<ReportPageCache>());
    dialog.show();
    printToFile(dialog, ReportFileFormat::Pdf, QDir::temp().filePath("prazdna.pdf"));
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(dialog.errorText(), QString("Sestava neobsahuje žádnou stránku, není co tisknout."));
}

TEST(ReportPrintDialog, FileNameFollowsTheFormatAndComesFromTheChooser)
{
    QTemporaryDir folder;
    ReportPrintDialog dialog(threePages());
    dialog.show();
    QCheckBox *toFile = child<QCheckBox>(dialog, "Tisk do souboru");
    if (!toFile->isChecked())
        QTest::mouseClick(toFile, Qt::LeftButton);
    // the proposal is the document name in the home folder
    EXPECT_TRUE(fileEdit(dialog)->text().endsWith("/Přehled známek.pdf")) << fileEdit(dialog)->text().toStdString();
    QComboBox *formats = formatBox(dialog);
    formats->setCurrentIndex(formats->findData(int(ReportFileFormat::Xlsx)));
    EXPECT_TRUE(fileEdit(dialog)->text().endsWith("/Přehled známek.xlsx"));

    QString askedName;
    QString askedFilter;
    const auto previous = ReportPrintDialog::setFileChooser([&](QWidget *, const QString &name, const QString &filter) {
        askedName = name;
        askedFilter = filter;
        return folder.filePath("vysledky");
    });
    QTest::mouseClick(child<QPushButton>(dialog, "Procházet..."), Qt::LeftButton);
    ReportPrintDialog::setFileChooser(previous);
    EXPECT_TRUE(askedName.endsWith(".xlsx"));
    EXPECT_EQ(askedFilter, QString("Sešit Excel (*.xlsx)"));
    // a chosen name without an extension gets the format's one
    EXPECT_EQ(fileEdit(dialog)->text(), folder.filePath("vysledky.xlsx"));

    // the chooser cancelled: the name stays
    ReportPrintDialog::setFileChooser([](QWidget *, const QString &, const QString &) { return QString(); });
    QTest::mouseClick(child<QPushButton>(dialog, "Procházet..."), Qt::LeftButton);
    ReportPrintDialog::setFileChooser(nullptr);
    EXPECT_EQ(fileEdit(dialog)->text(), folder.filePath("vysledky.xlsx"));
}

TEST(ReportPrintDialog, OffersOnlyFilesWithoutAPrinterAndRendersInCzech)
{
    ReportPrintDialog dialog(threePages(), 1);
    dialog.show();
    QCheckBox *toFile = child<QCheckBox>(dialog, "Tisk do souboru");
    // File printing is checked as forced and locked only on a machine without printers; elsewhere
    // only its link to the copies box is tested.
    if (QPrinterInfo::availablePrinterNames().isEmpty()) {
        EXPECT_TRUE(toFile->isChecked());
        EXPECT_FALSE(toFile->isEnabled());
    }
    QSpinBox *copies = nullptr;
    // The copies box is found by its maximum of 999, and the last such box wins.
    for (QSpinBox *box : dialog.findChildren<QSpinBox *>())
        if (box->maximum() == 999)
            copies = box;
    ASSERT_TRUE(copies);
    // Copies can be set only when printing goes to a printer, not to a file.
    EXPECT_EQ(copies->isEnabled(), !toFile->isChecked());
    EXPECT_TRUE(child<QPushButton>(dialog, "Tisk")->isDefault());
    EXPECT_EQ(dialog.windowTitle(), QString("Tisk"));
    dialog.adjustSize();
    EXPECT_TRUE(dialog.grab().save("report_print_dialog.png"));
    // Escape closes the dialog and the result is Rejected.
    QTest::keyClick(&dialog, Qt::Key_Escape);
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
}
