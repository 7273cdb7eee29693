#include "koVyukaTestFixture.h"

#include "frmVyukaTemCelkyImportUnit.h"
#include "koQDB.h"
#include "koVyukaArchive.h"
#include "koVyukaQDB.h"

#include <koApplicationServices.h>
#include <koCustomModule.h>
#include <koDataField.h>
#include <koDataSet.h>
#include <koException.h>
#include <koMsgDisp.h>
#include <koTestMain.h>
#include <koWizard.h>
#include <koRtfReader.h>
#include <koTestPictures.h>
#include <koZipArchive.h>

#include <QApplication>
#include <QBuffer>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextImageFormat>

#include <optional>

// Question databases of the older testing product in our exchange format: the reader, the mapping of units,
// the four question kinds and pictures into new thematic units, and hostile databases.

namespace {

QByteArray png(int aWidth, int aHeight, int aDotsPerMeter = 3780)
{
    QImage image(aWidth, aHeight, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    image.setDotsPerMeterX(aDotsPerMeter);
    image.setDotsPerMeterY(aDotsPerMeter);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// A CSV value in quotes when it needs them.
QString csv(const QString &aValue)
{
    if (aValue.contains(QLatin1Char(',')) || aValue.contains(QLatin1Char('"')) || aValue.contains(QLatin1Char('\n')))
        return QLatin1Char('"') + QString(aValue).replace(QLatin1String("\""), QLatin1String("\"\"")) + QLatin1Char('"');
    return aValue;
}

QByteArray table(const QStringList &aHeader, const QList<QStringList> &aRows)
{
    QStringList lines{aHeader.join(QLatin1Char(','))};
    for (const QStringList &row : aRows) {
        QStringList values;
        for (const QString &value : row)
            values << csv(value);
        lines << values.join(QLatin1Char(','));
    }
    return (lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toUtf8();
}

const QStringList kUnitHeader{"Ident", "Name", "AutorName", "BodyZaOtazku", "BodyChybnaOdp", "BodySprOdp", "Body",
                              "PocOtKlas", "PocOtObr", "PocOtPrir", "PocOtSer"};

QStringList header(const QString &aPrefix, const QStringList &aFirst, int aCount, bool aLetters, const QString &aSecond = {})
{
    QStringList fields = aFirst;
    for (int i = 0; i < aCount; ++i)
        fields << aPrefix + (aLetters ? QString(QChar(u'A' + i)) : QString::number(i + 1));
    if (!aSecond.isEmpty())
        for (int i = 0; i < aCount; ++i)
            fields << aSecond + QString(QChar(u'A' + i));
    return fields;
}

// A small database: members by name, written as a plain zip archive.
struct Fixture
{
    QMap<QString, QByteArray> members;

    Fixture()
    {
        members["Version.dat"] = "1.74\r\n";
        // unit 10: points per question; unit 20: per answer, BodySprOdp 2 and Body 5; declared counts are wrong.
        members["SznData.S2K"] = table(kUnitHeader, {{"10", "Zlomky, \"úvod\"", "Jana Nováková", "1", "3", "4", "1", "99", "0", "0", "0"},
                                                     {"20", "Rovnice", "Petr Dvořák", "0", "-2", "2", "5", "1", "1", "1", "1"}});
        QStringList klasHeader = header("Odp", {"DataIdent", "Otazka", "ObrIdent"}, 8, true);
        for (int i = 0; i < 8; ++i)
            klasHeader << QStringLiteral("Spr%1").arg(QChar(u'A' + i));
        members["Klas.P2K"] = table(klasHeader, {{"20", "  Kolik je 1/2 + 1/4?\n\n", "1", "3/4", "2/6", "", " jedna ", "\n", "0,75",
                                                  "", "", "1", "0", "0", "0", "0", "1", "0", "0"},
                                                 {"10", "Otázka bez obrázku", "0", "ano", "ne", "", "", "", "", "", "", "true", "false",
                                                  "", "", "", "", "", ""}});
        QStringList obrHeader = header("Obr", {"DataIdent", "Otazka"}, 6, true);
        for (int i = 0; i < 6; ++i)
            obrHeader << QStringLiteral("Spr%1").arg(QChar(u'A' + i));
        members["Obr.P2K"] = table(obrHeader, {{"20", "Vyberte kruh", "1", "2", "0", "3", "0", "0", "1", "0", "0", "1", "0", "0"}});
        QStringList prirHeader = header("L", {"DataIdent", "Otazka"}, 8, false);
        for (int i = 0; i < 8; ++i)
            prirHeader << QString(QChar(u'A' + i));
        members["Prir.P2K"] = table(prirHeader, {{"20", "Spojte", "pes", "", "kočka", "", "", "", "", "", "štěká", "osamělý",
                                                  "mňouká", "", "", "", "", ""}});
        members["Ser.P2K"] = table(header("O", {"DataIdent", "Otazka"}, 8, false),
                                   {{"20", "Seřaďte", "první", "", "druhý", "třetí", "", "", "", ""}});
        members["SznObr.S2K"] = table({"Ident", "FileName"}, {{"1", "kruh.png"}, {"2", "ctverec.png"}, {"3", "../../x.png"}});
        members["kruh.png"] = png(40, 30);
        members["ctverec.png"] = png(20, 20);
    }

    QString write(const QString &aFolder, const QString &aName = "databaze.s2z") const
    {
        const QString file = QDir(aFolder).filePath(aName);
        ZipWriter zip(file);
        for (auto it = members.begin(); it != members.end(); ++it)
            zip.addData(it.key(), it.value());
        zip.finish();
        return file;
    }
};

QString error(const std::function<void()> &aAction)
{
    try {
        aAction();
    } catch (const koException &e) {
        return e.Message();
    }
    return QString();
}

QTextDocument *readRich(const QByteArray &aRtf, QTextDocument &aDocument)
{
    EXPECT_TRUE(TkoRtfReader::Read(aRtf, aDocument));
    return &aDocument;
}

} // namespace

// The reader: quoted separators, doubled quotes and line breaks in values, a byte-order mark, CR LF or LF,
// fields by name in any case, values of the three kinds, records in file order.
TEST(QDBItem, ReadsTheTableInFileOrder)
{
    TkoQDBItem item;
    item.Parse("\xEF\xBB\xBFIdent,Name,Flag\r\n1,\"a, \"\"b\"\"\nc\",1\n-7,,false\r\n\r\n3,x,\n");
    ASSERT_EQ(item.RecordCount(), 3);
    EXPECT_EQ(item.FieldIndex("name"), 1);
    EXPECT_EQ(item.FieldIndex("Missing"), -1);
    item.First();
    EXPECT_EQ(item.GetAsInteger(0), 1);
    EXPECT_EQ(item.GetAsString(1), QString("a, \"b\"\nc"));
    EXPECT_TRUE(item.GetAsBoolean(2));
    item.Next();
    EXPECT_EQ(item.GetAsInteger(0), -7);
    EXPECT_EQ(item.GetAsString(1), QString());
    EXPECT_FALSE(item.GetAsBoolean(2));
    item.Next();
    EXPECT_EQ(item.GetAsInteger(0), 3);
    EXPECT_FALSE(item.GetAsBoolean(2));
    item.Next();
    EXPECT_TRUE(item.Eof());
    EXPECT_FALSE(error([&] { item.GetAsString(0); }).isEmpty());
}

// Broken tables: each one message naming what is wrong, never a partial table.
TEST(QDBItem, BrokenTablesAreRefused)
{
    struct Case
    {
        const char *name;
        QByteArray content;
        const char *field; // read as an integer / Boolean after parsing (empty: parsing itself fails)
        const char *expected;
    };
    const Case cases[] = {
        {"unterminated quote", "A,B\r\n1,\"abc\r\n", "", "není ukončena"},
        {"text after a quote", "A,B\r\n1,\"ab\"c\r\n", "", "uvozovky"},
        {"too few values", "A,B\r\n1\r\n", "", "má 1 hodnot místo 2"},
        {"too many values", "A,B\r\n1,2,3\r\n", "", "má 3 hodnot místo 2"},
        {"not UTF-8", "A,B\r\n1,\xE8\xE8\xE8\r\n", "", "UTF-8"},
        {"empty", "", "", "názvy polí"},
        {"duplicate field", "A,a\r\n1,2\r\n", "", "vícekrát"},
        {"bad integer", "A,B\r\nx1,2\r\n", "A", "neplatná hodnota"},
        {"integer overflow", "A,B\r\n99999999999,2\r\n", "A", "neplatná hodnota"},
        {"bad Boolean", "A,B\r\n1,ano\r\n", "B", "neplatná hodnota"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TkoQDBItem item;
        item.SetFile(nullptr, "Klas.P2K");
        const QString message = error([&] {
            item.Parse(c.content);
            item.First();
            const int field = item.RequiredField(QString::fromLatin1(c.field));
            if (QByteArray(c.field) == "B")
                item.GetAsBoolean(field);
            else
                item.GetAsInteger(field);
        });
        EXPECT_TRUE(message.contains(QString::fromUtf8(c.expected))) << message.toStdString();
        EXPECT_TRUE(message.contains("Klas.P2K")) << message.toStdString();
    }
}

// Texts: white space and empty lines at both ends go, an empty text gives nothing, RTF is read as RTF; a
// picture 10 cm wide is shrunk by 0.75 until it is no wider than 4 cm (about 3.16 cm), keeping its ratio.
TEST(QDBRichText, TrimsAndShrinksPictures)
{
    QTextDocument doc;
    readRich(koVyukaQDBRichText("  \n\n Dobrý den \n \n"), doc);
    EXPECT_EQ(doc.toPlainText(), QString("Dobrý den"));
    EXPECT_TRUE(koVyukaQDBRichText(" \r\n\t\n").isEmpty());
    QTextDocument bold;
    readRich(koVyukaQDBRichText("{\\rtf1\\ansi \\par {\\b tučně}\\par\\par}"), bold); // raw letters read as \uN escapes
    EXPECT_EQ(bold.toPlainText(), QString("tučně"));
    QTextDocument escaped;
    readRich(koVyukaQDBRichText("{\\rtf1\\ansi {\\b tu\\u269?n\\u283?}}"), escaped);
    EXPECT_EQ(escaped.toPlainText(), QString("tučně"));

    // 10 cm at 100 dots per cm = 1000 px; 5 cm high.
    QImage image(1000, 500, QImage::Format_RGB32);
    image.fill(Qt::red);
    image.setDotsPerMeterX(10000);
    image.setDotsPerMeterY(10000);
    QTextDocument pictured;
    readRich(koVyukaQDBRichText("Text", &image), pictured);
    EXPECT_TRUE(pictured.toPlainText().startsWith("Text"));
    std::optional<QTextImageFormat> format;
    for (QTextBlock block = pictured.begin(); block.isValid(); block = block.next())
        for (auto it = block.begin(); !it.atEnd(); ++it)
            if (it.fragment().charFormat().isImageFormat())
                format = it.fragment().charFormat().toImageFormat();
    ASSERT_TRUE(format);
    // 5669 twips -> 4252 -> 3189 -> 2392 -> 1794 twips (3.16 cm); height 2835 -> 2126 -> 1595 -> 1196 -> 897.
    EXPECT_NEAR(format->width(), 1794 / 20.0, 0.6);
    EXPECT_NEAR(format->height(), 897 / 20.0, 0.6);
}

// Recognised by content, whatever the name: our database, the older product's own tables (refused with a
// specific message), and a database whose units table is missing.
TEST(QDBRecognition, ByContentNotByName)
{
    QTemporaryDir dir;
    Fixture ours;
    EXPECT_EQ(koVyukaRecogniseFile(ours.write(dir.path(), "jmeno.tem")).kind, TkoVyukaFileKind::QuestionDatabase);
    for (int i = 0; i < 200; ++i) // more pictures than an archive of units may hold members
        ours.members[QStringLiteral("obr%1.png").arg(i)] = png(2, 2);
    const TkoVyukaFileInfo info = koVyukaRecogniseFile(ours.write(dir.path(), "db.s2z.zip"));
    EXPECT_EQ(info.kind, TkoVyukaFileKind::QuestionDatabase);
    EXPECT_EQ(info.version, QString("1.74"));

    Fixture original;
    original.members["SznData.S2K"] = QByteArray("\x01\x02NX\x00\x00\x10table", 13) + QByteArray(200, '\x07');
    const TkoVyukaFileInfo refused = koVyukaRecogniseFile(original.write(dir.path(), "puvodni.s2z"));
    EXPECT_EQ(refused.kind, TkoVyukaFileKind::OriginalQuestionDatabase);
    EXPECT_TRUE(refused.message.contains("Kolmar - Sorell")) << refused.message.toStdString();

    Fixture noUnits;
    noUnits.members.remove("SznData.S2K");
    EXPECT_EQ(koVyukaRecogniseFile(noUnits.write(dir.path(), "prazdna.s2z")).kind, TkoVyukaFileKind::Unknown);
}

class VyukaQDBTest : public VyukaTest
{
protected:
    void SetUp() override
    {
        VyukaTest::SetUp();
        if (IsSkipped())
            return;
        ASSERT_TRUE(InstallAll());
    }

    QList<QVariantMap> rows(const QString &aSQL, const QVariantList &aParams = {})
    {
        QList<QVariantMap> result;
        const auto found = koAppServices->QueryOpen(vyuka(), aSQL, aParams);
        for (found->First(); !found->Eof(); found->Next()) {
            QVariantMap row;
            for (int i = 0; i < found->FieldCount(); ++i)
                row.insert(found->Fields(i)->FieldName().toLower(), found->Fields(i)->Value());
            result << row;
        }
        return result;
    }

    static QString text(const QVariant &aRtf)
    {
        QTextDocument doc;
        TkoRtfReader::Read(aRtf.toByteArray(), doc);
        return doc.toPlainText();
    }

    TkoVyukaQDBResult import(const Fixture &aFixture, int32_t aDestination, QStringList *aFailures = nullptr)
    {
        const TkoVyukaQDB db = koVyukaReadQuestionDatabase(aFixture.write(m_dir.path()));
        return koVyukaImportQuestionDatabase(db, aDestination, [&](const QString &aUnit, const QString &aError) {
            if (aFailures)
                *aFailures << aUnit + ": " + aError;
        });
    }

    QTemporaryDir m_dir;
};

// The mapping of unit records, as a table of cases: the points, the fixed fields, the question count
// recounted from the questions written (not the file's header), new GUIDs and the root parent -1.
TEST_P(VyukaQDBTest, UnitsAreMappedByTheRules)
{
    struct Case
    {
        const char *zaOtazku, *chybna, *sprOdp, *body;
        int bodovani, odpChyba, odpSpravne, priklad;
    };
    const Case cases[] = {
        {"1", "3", "4", "1", 0, 0, 4, 1},   // points per question: 0 and 0 whatever BodyChybnaOdp holds
        {"0", "-2", "2", "5", 1, -2, 5, 5}, // per answer: BodyChybnaOdp; the greater of BodySprOdp and Body
        {"false", "0", "7", "3", 1, 0, 7, 3},
        {"", "", "", "", 1, 0, 0, 0},
    };
    Fixture fixture;
    QList<QStringList> units;
    for (int i = 0; i < int(std::size(cases)); ++i)
        units << QStringList{QString::number(100 + i), QStringLiteral("Celek %1").arg(i), "Autor", cases[i].zaOtazku,
                             cases[i].chybna, cases[i].sprOdp, cases[i].body, "5", "5", "5", "5"};
    fixture.members["SznData.S2K"] = table(kUnitHeader, units);
    const TkoVyukaQDBResult result = import(fixture, -1);
    EXPECT_EQ(result.unitsImported, int(std::size(cases)));
    const QList<QVariantMap> rowsRead = rows("SELECT * FROM sznTemCelky ORDER BY ID");
    ASSERT_EQ(rowsRead.size(), qsizetype(std::size(cases)));
    QSet<QString> guids;
    for (int i = 0; i < int(std::size(cases)); ++i) {
        SCOPED_TRACE(i);
        const QVariantMap &row = rowsRead[i];
        EXPECT_EQ(row["nazev"].toString(), QStringLiteral("Celek %1").arg(i));
        EXPECT_EQ(row["autorname"].toString(), QString("Autor"));
        EXPECT_EQ(row["bodovaniotazek"].toInt(), cases[i].bodovani);
        EXPECT_EQ(row["bodyodpchyba"].toInt(), cases[i].odpChyba);
        EXPECT_EQ(row["bodyodpspravne"].toInt(), cases[i].odpSpravne);
        EXPECT_EQ(row["bodypriklad"].toInt(), cases[i].priklad);
        EXPECT_EQ(row["parentid"].toInt(), -1);
        EXPECT_EQ(row["pocettestovychotazek"].toInt(), 0); // no question of these units: 20 declared
        EXPECT_EQ(row["createdbyuserid"].toInt(), -1);
        EXPECT_EQ(row["defaultfontname"].toString(), QString("Tahoma"));
        EXPECT_EQ(row["defaultfontsize"].toInt(), 8);
        EXPECT_FALSE(row["public"].toBool());
        EXPECT_TRUE(row["ucebnitextisempty"].toBool());
        EXPECT_TRUE(row["dpzapisisempty"].toBool());
        guids.insert(row["guid"].toString());
    }
    EXPECT_EQ(guids.size(), qsizetype(std::size(cases)));
}

// The four kinds: choice answers in letter order without the empty ones, the question's picture appended;
// picture answers as PNG; a matching pair without its left item dropped; ordering items in order. Imported
// under the chosen unit, twice: two copies with their own GUIDs.
TEST_P(VyukaQDBTest, TheFourKindsAndPicturesUnderTheDestination)
{
    const int destination = insert("sznTemCelky", {{"ParentID", -1}, {"Nazev", "Cíl"}, {"GUID", "{0000000A-0000-4000-8000-000000000000}"}});
    Fixture fixture;
    const TkoVyukaQDBResult result = import(fixture, destination);
    EXPECT_EQ(result.unitsImported, 2);
    EXPECT_EQ(result.questions, 5);
    const QList<QVariantMap> units = rows("SELECT * FROM sznTemCelky WHERE ParentID = ? ORDER BY ID", {destination});
    ASSERT_EQ(units.size(), 2);
    EXPECT_EQ(units[0]["nazev"].toString(), QString("Zlomky, \"úvod\""));
    EXPECT_EQ(units[0]["pocettestovychotazek"].toInt(), 1); // the header claims 99
    EXPECT_EQ(units[1]["pocettestovychotazek"].toInt(), 4);
    const int unit = units[1]["id"].toInt();
    const QList<QVariantMap> questions = rows("SELECT * FROM sznOtazky WHERE TemCelekID = ? ORDER BY ID", {unit});
    ASSERT_EQ(questions.size(), 4);
    for (int kind = 0; kind < 4; ++kind)
        EXPECT_EQ(questions[kind]["typotazky"].toInt(), kind);

    // Choice: trimmed text with the picture at its end; answers A, B, D, F (C, E and the blank ones dropped).
    QTextDocument zadani;
    TkoRtfReader::Read(questions[0]["zadani"].toByteArray(), zadani);
    EXPECT_TRUE(zadani.toPlainText().startsWith("Kolik je 1/2 + 1/4?"));
    EXPECT_TRUE(zadani.toPlainText().endsWith(QChar::ObjectReplacementCharacter));
    const auto klas = rows("SELECT Odpoved, Spravna FROM sznOdpKlas WHERE OtazkaID = ? ORDER BY ID", {questions[0]["id"]});
    ASSERT_EQ(klas.size(), 4);
    const QStringList expectedKlas{"3/4", "2/6", "jedna", "0,75"};
    const QList<bool> expectedSpr{true, false, false, true};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(text(klas[i]["odpoved"]), expectedKlas[i]);
        EXPECT_EQ(klas[i]["spravna"].toBool(), expectedSpr[i]);
    }
    // Picture choice: A (kruh) and B (ctverec) as PNG, C's FileName "../../x.png" never read: empty, counted.
    const auto obr = rows("SELECT Obrazek, Spravna FROM sznOdpObr WHERE OtazkaID = ? ORDER BY ID", {questions[1]["id"]});
    ASSERT_EQ(obr.size(), 3);
    EXPECT_EQ(QImage::fromData(obr[0]["obrazek"].toByteArray()).size(), QSize(40, 30));
    EXPECT_TRUE(obr[0]["spravna"].toBool());
    EXPECT_EQ(QImage::fromData(obr[1]["obrazek"].toByteArray()).size(), QSize(20, 20));
    EXPECT_TRUE(obr[2]["obrazek"].isNull() || obr[2]["obrazek"].toByteArray().isEmpty());
    EXPECT_TRUE(obr[2]["spravna"].toBool());
    EXPECT_EQ(result.picturesMissing, 1);
    EXPECT_EQ(result.missingPictures, QStringList{"../../x.png"});
    // Matching: pes-štěká, kočka-mňouká; the pair with an empty left item ("osamělý") is dropped.
    const auto prir = rows("SELECT * FROM sznOdpPrir WHERE OtazkaID = ? ORDER BY ID", {questions[2]["id"]});
    ASSERT_EQ(prir.size(), 2);
    EXPECT_EQ(text(prir[0]["left"]), QString("pes"));
    EXPECT_EQ(text(prir[0]["right"]), QString("štěká"));
    EXPECT_EQ(text(prir[1]["left"]), QString("kočka"));
    EXPECT_EQ(text(prir[1]["right"]), QString("mňouká"));
    // Ordering: the items in their order, the empty ones dropped.
    const auto ser = rows("SELECT Odpoved FROM sznOdpSer WHERE OtazkaID = ? ORDER BY ID", {questions[3]["id"]});
    ASSERT_EQ(ser.size(), 3);
    EXPECT_EQ(text(ser[0]["odpoved"]), QString("první"));
    EXPECT_EQ(text(ser[1]["odpoved"]), QString("druhý"));
    EXPECT_EQ(text(ser[2]["odpoved"]), QString("třetí"));

    // Again: every unit twice, no GUID shared.
    import(fixture, destination);
    EXPECT_EQ(count("sznTemCelky"), 5);
    const auto guids = rows("SELECT GUID FROM sznOtazky ORDER BY ID");
    QSet<QString> distinct;
    for (const QVariantMap &row : guids)
        distinct.insert(row["guid"].toString());
    EXPECT_EQ(distinct.size(), 10);
}

// A unit that fails is rolled back whole and reported with its name; the next unit is still imported.
TEST_P(VyukaQDBTest, AFailingUnitIsRolledBackAndTheNextOneImported)
{
    int calls = 0;
    koVyukaSetMergeHook([&](int32_t) {
        if (++calls == 1)
            throw koException(QStringLiteral("Zápis selhal."));
    });
    QStringList failures;
    const TkoVyukaQDBResult result = import(Fixture(), -1, &failures);
    koVyukaSetMergeHook({});
    EXPECT_EQ(result.unitsImported, 1);
    EXPECT_EQ(result.unitsFailed, 1);
    ASSERT_EQ(failures.size(), 1);
    EXPECT_TRUE(failures[0].startsWith(QString("Zlomky, \"úvod\": ")) && failures[0].contains("Zápis selhal."))
        << failures[0].toStdString();
    const auto units = rows("SELECT Nazev FROM sznTemCelky ORDER BY ID");
    ASSERT_EQ(units.size(), 1);
    EXPECT_EQ(units[0]["nazev"].toString(), QString("Rovnice"));
    EXPECT_EQ(count("sznOtazky"), 4);
    EXPECT_EQ(count("sznOdpKlas"), 4);
}

// A picture's FileName is looked for only among the archive's members: a path to a real picture outside
// (relative or absolute) is never read; each such reference is counted and named in the result.
TEST_P(VyukaQDBTest, PicturePathsNeverLeaveTheArchive)
{
    QTemporaryDir outside;
    const QString secret = QDir(outside.path()).filePath("tajny.png");
    {
        QFile file(secret);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(png(10, 10));
    }
    // The database is written next to the file, so "tajny.png" or "../x/tajny.png" relative to a folder of
    // extraction would find it.
    Fixture fixture;
    fixture.members["SznObr.S2K"] = table({"Ident", "FileName"}, {{"1", secret}, {"2", "../" + QFileInfo(outside.path()).fileName() + "/tajny.png"},
                                                                  {"3", "tajny.png"}, {"4", "kruh.png/../tajny.png"}});
    fixture.members["Obr.P2K"] = table(header("Obr", {"DataIdent", "Otazka"}, 6, true) + QStringList{"SprA", "SprB", "SprC", "SprD", "SprE", "SprF"},
                                       {{"20", "Vyberte", "1", "2", "3", "4", "0", "0", "1", "0", "0", "0", "0", "0"}});
    const TkoVyukaQDB db = koVyukaReadQuestionDatabase(fixture.write(outside.path()));
    const TkoVyukaQDBResult result = koVyukaImportQuestionDatabase(db, -1);
    const auto obr = rows("SELECT Obrazek FROM sznOdpObr ORDER BY ID");
    ASSERT_EQ(obr.size(), 4);
    for (const QVariantMap &row : obr)
        EXPECT_TRUE(row["obrazek"].toByteArray().isEmpty());
    // The choice question's picture 1 is the absolute path now: 4 answers + 1 question text, all counted.
    EXPECT_EQ(result.picturesMissing, 5);
    EXPECT_EQ(result.missingPictures.size(), 4);
}

// Hostile databases: each refused with one message before anything is written.
TEST_P(VyukaQDBTest, HostileDatabasesChangeNothing)
{
    struct Case
    {
        const char *name;
        std::function<void(Fixture &)> spoil;
        const char *expected;
    };
    const Case cases[] = {
        {"broken CSV", [](Fixture &f) { f.members["Prir.P2K"] += "20,\"neukončeno\r\n"; }, "Prir.P2K"},
        {"unknown kind", [](Fixture &f) { f.members["Dopl.P2K"] = table({"DataIdent", "Otazka"}, {{"20", "x"}}); },
         "neznámého typu"},
        {"missing field", [](Fixture &f) { f.members["Ser.P2K"] = table({"DataIdent", "Otazka"}, {{"20", "x"}}); }, "O1"},
        {"oversize member",
         [](Fixture &f) { f.members["Klas.P2K"] = QByteArray(TkoQDBItem::kMaxTableSize + 10, 'a'); }, "velký"},
        {"duplicate unit", [](Fixture &f) { f.members["SznData.S2K"] = table(kUnitHeader, {{"1", "a", "", "0", "0", "0", "0", "0", "0", "0", "0"}, {"1", "b", "", "0", "0", "0", "0", "0", "0", "0", "0"}}); },
         "vícekrát"},
        {"no units", [](Fixture &f) { f.members["SznData.S2K"] = table(kUnitHeader, {}); }, "žádný"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Fixture fixture;
        c.spoil(fixture);
        const auto before = counts();
        QString file;
        const QString message = error([&] {
            file = fixture.write(m_dir.path(), "zla.s2z");
            koVyukaImportQuestionDatabase(koVyukaReadQuestionDatabase(file), -1);
        });
        EXPECT_TRUE(message.contains(QString::fromUtf8(c.expected))) << message.toStdString();
        EXPECT_EQ(counts(), before);
    }
}

class QDBWizardTest : public VyukaQDBTest
{
protected:
    void SetUp() override
    {
        VyukaQDBTest::SetUp();
        if (IsSkipped())
            return;
        m_kit->manager().koMessageDispatcher()->OnShowMsgDlgEvent =
            [this](TkoMessageDispatcher *, const QString &, const QString &aText, TkoMsgDlgType, TkoMsgDlgButtons) {
                m_kit->shown().append(aText);
                return mrOk;
            };
        m_kit->shown().clear();
    }

    static void click(QWidget *aWidget)
    {
        ASSERT_TRUE(aWidget && aWidget->isVisible() && aWidget->isEnabled());
        QTest::mouseClick(aWidget, Qt::LeftButton, {}, QPoint(qMin(10, aWidget->width() / 2), aWidget->height() / 2));
        QApplication::processEvents();
    }

    static void shoot(QWidget *aWindow, const QString &aName)
    {
        if (qEnvironmentVariableIsEmpty("KOLMAR_TEST_OUTPUT"))
            return;
        QApplication::processEvents();
        aWindow->grab().save(koTestOutputFile(aName + QStringLiteral(".png")));
    }
};

// Through the wizard as a person uses it: the database recognised by content, its units listed, imported
// under the chosen unit; the picture that cannot be read is told at the end.
TEST_P(QDBWizardTest, ImportsADatabaseUnderTheChosenUnit)
{
    const int destination = insert("sznTemCelky", {{"ParentID", -1}, {"Nazev", "Matematika"}, {"GUID", "{0000000B-0000-4000-8000-000000000000}"}});
    const QString file = Fixture().write(m_dir.path(), "otazky.dat");
    TfrmVyukaTemCelkyImport form;
    form.show();
    QApplication::processEvents();
    TkoWizard *wizard = form.wzrdImport;
    shoot(&form, "qdb-1-uvod");
    click(wizard->Button(TkoWizardButton::Next));
    ASSERT_EQ(wizard->ActivePage(), TfrmVyukaTemCelkyImport::pageSelectSource);
    click(form.dtSourceFileName);
    ASSERT_EQ(QApplication::focusWidget(), form.dtSourceFileName);
    QTest::keyClicks(QApplication::focusWidget(), file);
    EXPECT_TRUE(form.pnlImportFileInfo->isVisible());
    EXPECT_EQ(form.lblProduct->text(), QString("Kolmar - Sorell"));
    EXPECT_EQ(form.lblVersion->text(), QString("1.74"));
    shoot(&form, "qdb-2-vyber-souboru");
    click(wizard->Button(TkoWizardButton::Next));
    ASSERT_EQ(wizard->ActivePage(), TfrmVyukaTemCelkyImport::pageContent);
    EXPECT_EQ(form.tlSourceTemCelky->topLevelItemCount(), 2);
    EXPECT_FALSE(form.pnlImportTypeSelect->isVisible());
    shoot(&form, "qdb-3-obsah");
    click(wizard->Button(TkoWizardButton::Next));
    ASSERT_EQ(wizard->ActivePage(), TfrmVyukaTemCelkyImport::pageSelectDestination);
    ASSERT_TRUE(form.twTemCelky->currentItem());
    EXPECT_EQ(form.twTemCelky->currentItem()->text(0), QString("Matematika"));
    click(wizard->Button(TkoWizardButton::Next));
    ASSERT_EQ(wizard->ActivePage(), TfrmVyukaTemCelkyImport::pagePreparedToImport);
    shoot(&form, "qdb-5-zahajeni");
    click(wizard->Button(TkoWizardButton::Next));
    ASSERT_EQ(wizard->ActivePage(), TfrmVyukaTemCelkyImport::pageFinish);
    shoot(&form, "qdb-7-konec");
    EXPECT_EQ(rows("SELECT ID FROM sznTemCelky WHERE ParentID = ? ORDER BY ID", {destination}).size(), 2);
    EXPECT_EQ(count("sznOtazky"), 5);
    EXPECT_TRUE(form.lblResult->text().contains("Naimportované tematické celky: 2")) << form.lblResult->text().toStdString();
    EXPECT_TRUE(form.lblResult->text().contains("../../x.png")) << form.lblResult->text().toStdString();
    ASSERT_EQ(m_kit->shown().size(), 1);
    EXPECT_TRUE(m_kit->shown()[0].contains("../../x.png"));
}

// The older product's own tables are refused on the source page with their specific message.
TEST_P(QDBWizardTest, TheOlderProductsOwnFilesAreRefused)
{
    Fixture original;
    original.members["SznData.S2K"] = QByteArray("\x01\x02NX\x00\x00", 6) + QByteArray(100, '\x05');
    const QString file = original.write(m_dir.path(), "puvodni.s2z");
    TfrmVyukaTemCelkyImport form;
    form.show();
    QApplication::processEvents();
    click(form.wzrdImport->Button(TkoWizardButton::Next));
    click(form.dtSourceFileName);
    QTest::keyClicks(QApplication::focusWidget(), file);
    EXPECT_FALSE(form.wzrdImport->Button(TkoWizardButton::Next)->isEnabled());
    EXPECT_TRUE(form.lblRefused->isVisible());
    EXPECT_TRUE(form.lblRefused->text().contains("Kolmar - Sorell"));
    shoot(&form, "qdb-2-puvodni-format");
    EXPECT_EQ(count("sznTemCelky"), 0);
}

INSTANTIATE_TEST_SUITE_P(Engines, QDBWizardTest, ::testing::Values(TestEngine::Sqlite, TestEngine::Postgres),
                         [](const auto &info) { return testEngineName(info.param); });

INSTANTIATE_TEST_SUITE_P(Engines, VyukaQDBTest, ::testing::Values(TestEngine::Sqlite, TestEngine::Postgres),
                         [](const auto &info) { return testEngineName(info.param); });
