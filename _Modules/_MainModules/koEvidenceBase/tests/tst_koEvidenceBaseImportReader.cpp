// The readers of the schools' student lists and the small rules of the import: ordinary files of every format
// give the same students; hostile or broken files give one clear message.
#include "../koEvidenceBaseImportReader.h"
#include "../frmEvidenceBaseSznUnit.h"

#include <koException.h>

#include <gtest/gtest.h>

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>

#include <zip.h>

namespace {

const QStringList headers{QStringLiteral("Příjmení"), QStringLiteral("Jméno"), QStringLiteral("Rodné číslo"),
                          QStringLiteral("Třída")};
const QList<QStringList> fiveStudents{
    {QStringLiteral("Nováková"), QStringLiteral("Jana"), QStringLiteral("055315/0004"), QStringLiteral("1.A")},
    {QStringLiteral("Dvořák"), QStringLiteral("Petr"), QStringLiteral("0503150010"), QStringLiteral("1.A")},
    {QStringLiteral("Černý"), QStringLiteral("Ondřej"), QString(), QStringLiteral("2. B")},
    {QStringLiteral("O'Brien"), QStringLiteral("Ann; Mary"), QString(), QString()},
    {QStringLiteral("Svobodová"), QStringLiteral("Eva"), QString(), QStringLiteral("2B")}};

QString csvOf(QChar aSeparator)
{
    QString text = headers.join(aSeparator) + QStringLiteral("\r\n");
    for (const QStringList &row : fiveStudents) {
        QStringList cells;
        for (const QString &cell : row)
            cells << (cell.contains(aSeparator) ? QStringLiteral("\"%1\"").arg(cell) : cell);
        text += cells.join(aSeparator) + QStringLiteral("\r\n");
    }
    return text;
}

QByteArray zipOf(const QList<QPair<const char *, QByteArray>> &aMembers)
{
    QTemporaryDir dir;
    const QByteArray path = QFile::encodeName(dir.filePath(QStringLiteral("x.zip")));
    int error = 0;
    zip_t *zip = zip_open(path.constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    for (const auto &[name, data] : aMembers) {
        zip_source_t *source = zip_source_buffer(zip, data.constData(), zip_uint64_t(data.size()), 0);
        zip_file_add(zip, name, source, ZIP_FL_ENC_UTF_8);
    }
    zip_close(zip);
    QFile file(QString::fromLocal8Bit(path));
    file.open(QIODevice::ReadOnly);
    return file.readAll();
}

QString xmlEscaped(const QString &aText)
{
    return aText.toHtmlEscaped();
}

QByteArray xlsxOf()
{
    QStringList shared;
    QString sheet = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?><worksheet xmlns=\"http://schemas."
                                   "openxmlformats.org/spreadsheetml/2006/main\"><sheetData>");
    QList<QStringList> all{headers};
    all += fiveStudents;
    for (int r = 0; r < all.size(); ++r) {
        sheet += QStringLiteral("<row r=\"%1\">").arg(r + 1);
        for (int c = 0; c < all[r].size(); ++c) {
            if (all[r][c].isEmpty())
                continue;
            const QString ref = QString(QChar(u'A' + c)) + QString::number(r + 1);
            if (all[r][c] == QStringLiteral("0503150010")) {
                sheet += QStringLiteral("<c r=\"%1\"><v>503150010</v></c>").arg(ref);
                continue;
            }
            sheet += QStringLiteral("<c r=\"%1\" t=\"s\"><v>%2</v></c>").arg(ref).arg(shared.size());
            shared << all[r][c];
        }
        sheet += QStringLiteral("</row>");
    }
    sheet += QStringLiteral("</sheetData></worksheet>");
    QString strings = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?><sst xmlns=\"http://schemas."
                                     "openxmlformats.org/spreadsheetml/2006/main\">");
    for (const QString &s : shared)
        strings += QStringLiteral("<si><t>%1</t></si>").arg(xmlEscaped(s));
    strings += QStringLiteral("</sst>");
    return zipOf({{"[Content_Types].xml", QByteArray("<Types/>")},
                  {"xl/sharedStrings.xml", strings.toUtf8()},
                  {"xl/worksheets/sheet1.xml", sheet.toUtf8()}});
}

QByteArray odsOf()
{
    QString content = QStringLiteral(
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><office:document-content "
        "xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
        "xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\" "
        "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\"><office:body><office:spreadsheet>"
        "<table:table table:name=\"List1\">");
    QList<QStringList> all{headers};
    all += fiveStudents;
    for (const QStringList &row : all) {
        content += QStringLiteral("<table:table-row>");
        for (const QString &cell : row)
            content += cell.isEmpty() ? QStringLiteral("<table:table-cell/>")
                                      : QStringLiteral("<table:table-cell office:value-type=\"string\"><text:p>%1"
                                                       "</text:p></table:table-cell>")
                                            .arg(xmlEscaped(cell));
        content += QStringLiteral("</table:table-row>");
    }
    content += QStringLiteral("<table:table-row table:number-rows-repeated=\"1048000\"><table:table-cell "
                              "table:number-columns-repeated=\"1024\"/></table:table-row></table:table>"
                              "<table:table table:name=\"List2\"><table:table-row><table:table-cell><text:p>x</text:p>"
                              "</table:table-cell></table:table-row></table:table>"
                              "</office:spreadsheet></office:body></office:document-content>");
    return zipOf({{"mimetype", QByteArray("application/vnd.oasis.opendocument.spreadsheet")},
                  {"content.xml", content.toUtf8()}});
}

QString written(const QTemporaryDir &aDir, const char *aName, const QByteArray &aData)
{
    const QString path = aDir.filePath(QString::fromLatin1(aName));
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(aData);
    return path;
}

void expectFiveStudents(const TkoImportTable &aTable, const char *aFormat)
{
    SCOPED_TRACE(aFormat);
    ASSERT_EQ(aTable.Headers, headers);
    ASSERT_EQ(aTable.Rows.size(), 5);
    for (int r = 0; r < 5; ++r) {
        QStringList expected = fiveStudents[r];
        while (!expected.isEmpty() && expected.last().isEmpty())
            expected.removeLast();
        QStringList row = aTable.Rows[r];
        if (r == 1 && row.size() > 2)
            row[2] = koNormalizeRodneCislo(row[2]).rightJustified(10, u'0');
        EXPECT_EQ(row, expected) << r;
    }
}

} // namespace

TEST(StudentListReader, EveryFormatGivesTheSameFiveStudents)
{
    QTemporaryDir dir;
    expectFiveStudents(koReadStudentList(written(dir, "a.csv", csvOf(u';').toUtf8())), "csv utf-8");
    expectFiveStudents(koReadStudentList(written(dir, "b.csv", csvOf(u',').toUtf8())), "csv comma");
    expectFiveStudents(koReadStudentList(written(dir, "c.txt", csvOf(u'\t').toUtf8())), "tab text");
    expectFiveStudents(koParseDelimitedText(csvOf(u'\t')), "clipboard");
    expectFiveStudents(koReadStudentList(written(dir, "e.xlsx", xlsxOf())), "xlsx");
    expectFiveStudents(koReadStudentList(written(dir, "f.ods", odsOf())), "ods");
}

TEST(StudentListReader, BrokenAndHostileFilesGiveOneMessage)
{
    QTemporaryDir dir;
    const QByteArray manyColumns = QByteArray("Příjmení") + QByteArray(";a").repeated(200) + "\nx\n";
    QByteArray manyRows("Příjmení\n");
    for (int i = 0; i < 20100; ++i)
        manyRows += "x\n";
    const QList<QPair<const char *, QByteArray>> hostile{
        {"truncated.xlsx", xlsxOf().left(200)},
        {"nosheet.xlsx", zipOf({{"xl/sharedStrings.xml", QByteArray("<sst/>")}})},
        {"badxml.ods", zipOf({{"mimetype", QByteArray("application/vnd.oasis.opendocument.spreadsheet")},
                              {"content.xml", QByteArray("<office:document-content><table:table>")}})},
        {"binary.csv", QByteArray("a\0b\0c", 5)},
        {"columns.csv", manyColumns},
        {"rows.csv", manyRows},
        {"farcell.xlsx", zipOf({{"xl/worksheets/sheet1.xml",
                                 QByteArray("<worksheet><sheetData><row><c r=\"XFD1\" t=\"inlineStr\"><is><t>x</t>"
                                            "</is></c></row></sheetData></worksheet>")}})}};
    for (const auto &[name, data] : hostile) {
        try {
            koReadStudentList(written(dir, name, data));
            ADD_FAILURE() << name << " was read";
        } catch (const koException &error) {
            EXPECT_TRUE(QString::fromUtf8(error.what()).startsWith(QStringLiteral("Soubor se seznamem studentů")))
                << name << ": " << error.what();
        }
    }
    EXPECT_THROW(koReadStudentList(dir.filePath(QStringLiteral("missing.csv"))), koException);
}

TEST(StudentListReader, TextInCodePage1250IsRead)
{
    QTemporaryDir dir;
    const QByteArray cp1250("P\xF8\xEDjmen\xED;Jm\xE9no\n\x8Elut\xFD;K\xF9\xF2\n");
    const TkoImportTable table = koReadStudentList(written(dir, "cp.csv", cp1250));
    ASSERT_EQ(table.Rows.size(), 1);
    EXPECT_EQ(table.Headers.first(), QStringLiteral("Příjmení"));
    EXPECT_EQ(table.Rows[0], (QStringList{QStringLiteral("Žlutý"), QStringLiteral("Kůň")}));
}

TEST(ImportRules, ClassTextsBecomeGradeAndDesignation)
{
    const struct
    {
        const char *text;
        int rocnik;
        const char *oznaceni;
    } cases[] = {{"1.A", 1, "A"},   {"1. A", 1, "A"}, {"1A", 1, "A"},         {"12 B", 12, "B"},
                 {"Sexta", 1, "Sexta"}, {"3.ABCDEFGHIJKLMNOP", 3, "ABCDEFGHIJKLM"}, {"123.X", 123, "X"}};
    for (const auto &c : cases) {
        int rocnik = 0;
        QString oznaceni;
        koParseTrida(QString::fromUtf8(c.text), rocnik, oznaceni);
        EXPECT_EQ(rocnik, c.rocnik) << c.text;
        EXPECT_EQ(oznaceni, QString::fromUtf8(c.oznaceni)) << c.text;
        EXPECT_LE(QStringLiteral("%1.%2").arg(rocnik).arg(oznaceni).size(), 15) << c.text;
    }
}

TEST(ImportRules, LoginsAreTransliteratedTrimmedAndNeverEmpty)
{
    const struct
    {
        const char *surname;
        const char *login;
    } cases[] = {{"Dvořák", "dvorak"},        {"Nováková Černá", "novakovacerna"}, {"  O'Brien ", "obrien"},
                 {"", "student"},            {"Ωμέγα", "student"},                {"Příliš-Žluťoučký-Kůň-Úpěl", "priliszlutouckykunup"}};
    for (const auto &c : cases)
        EXPECT_EQ(koLoginBaseName(QString::fromUtf8(c.surname), QStringLiteral("student")), QString::fromUtf8(c.login))
            << c.surname;
    EXPECT_EQ(koNormalizeRodneCislo(QStringLiteral(" 050315 / 0010")), QStringLiteral("0503150010"));
}
