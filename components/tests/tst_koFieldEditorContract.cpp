// The load and save contract of every editor kind, as one table, on a MemTable and on declared SQL tables:
// a value goes into a record, the editor loads it, saves it back into the record, and the record is read again.

#include "koEditorKinds.h"
#include "koTestTables.h"

#include "koCheckBox.h"
#include "koCheckComboBox.h"
#include "koFieldEditor.h"
#include "koImage.h"
#include "koPictureFile.h"
#include "koRichMemo.h"

#include <koDataError.h>
#include <koDataField.h>
#include <koDataSet.h>
#include <koRtfCompress.h>
#include <koRtfReader.h>

#include <QAbstractSpinBox>
#include <QBuffer>
#include <QComboBox>
#include <QDateTime>
#include <QImageWriter>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextDocument>

#include <gtest/gtest.h>

#include <cmath>

namespace {

// A 3 by 2 picture with one pixel of another colour, so it is not a single fill. Only its size is
// checked after the round trip, since JPEG does not keep colours exactly.
QImage sampleImage()
{
    QImage image(3, 2, QImage::Format_RGB32);
    image.fill(QColor(200, 30, 40));
    image.setPixelColor(0, 0, QColor(10, 220, 30));
    return image;
}

// Returns the bytes the image writer put into an in-memory buffer in the given format, such as
// png, jpg or bmp.
QByteArray encoded(const QImage &aImage, const char *aFormat)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter(&buffer, aFormat).write(aImage);
    return bytes;
}

// Compared with the start of a stored picture to confirm it was saved as PNG.
const QByteArray PngSignature = QByteArray::fromHex("89504e470d0a1a0a");

enum class Expect {
    Same,  // the value comes out as it went in
    Value, // the value comes out as `out`
    Png,   // the picture comes out as PNG of the same size
    Rtf    // compressed RTF comes out, holding the text the editor shows
};

// One row of the contract: the editor kind passed to MakeEditor, the field it is bound to, the
// value put into the record and how the value read back is judged. out is used only with
// Expect::Value.
struct ContractCase
{
    const char *name;
    const char *kind;
    const char *field;
    QVariant in;
    Expect expect;
    QVariant out;
    const char *shown; // what the editor shows after loading; null: not checked
};

// Builds a local date and time. Hour, minute and second default to 0, so at(2024, 2, 29) is
// midnight.
QDateTime at(int y, int m, int d, int h = 0, int min = 0, int s = 0)
{
    return QDateTime(QDate(y, m, d), QTime(h, min, s));
}

// An invalid QVariant that rows use to put a null into the field; sameValue treats an invalid
// expected value as null.
const QVariant Null;

// Uncompressed RTF starting with {. The rich text rows store it both as it is and after
// RTFCompress, and both must read back as the same shown text.
const QByteArray czechRtf("{\\rtf1\\ansi\\ansicpg1250{\\fonttbl{\\f0 Tahoma;}}\\f0\\fs16 "
                          "\\'8elu\\'9dou\\'e8k\\'fd {\\b k\\'f9\\'f2}\\par}");

// The text of a stored rich text, as the reader reads it.
QString storedText(const QByteArray &aStored)
{
    QTextDocument document;
    // Decompresses the stored bytes and reads them into a fresh document, so its plain text can be
    // compared with what the editor showed.
    TkoRtfReader::Read(RTFDecompress(aStored), document, nullptr);
    return document.toPlainText();
}

// Rows worth noting: CRLF in a memo saves as LF. A null currency, check box or lookup saves as 0,
// false or 0. Colour names save in their listed case, and a named colour written as digits saves
// as its name. Check combo tags save in item order with unknown tags dropped. JPEG and BMP
// pictures save as PNG. Bytes that are no picture or no RTF are kept unchanged.
std::vector<ContractCase> contractCases()
{
    const QString horse = QString::fromUtf8("Příliš žluťoučký kůň úpěl ďábelské ódy");
    // Time rows put the time on the date 1899-12-30 and expect that date back unchanged. A null
    // time shows the mask's blank characters. Currency groups are separated by a no-break space
    // with a comma for decimals.
    return {
        {"text", "TextEdit", "Text", horse, Expect::Same, {}, "Příliš žluťoučký kůň úpěl ďábelské ódy"},
        {"text null", "TextEdit", "Text", Null, Expect::Same, {}, ""},
        {"text of an integer field", "TextEdit", "Cislo", 42, Expect::Same, {}, "42"},
        {"mask with literals", "MaskEdit", "Text", QStringLiteral("192.168.1.1"), Expect::Same, {}, nullptr},
        {"mask with literals null", "MaskEdit", "Text", Null, Expect::Same, {}, nullptr},
        {"mask without literals", "MaskEditDigitsOnly", "Text", QStringLiteral("192168001001"), Expect::Same, {},
         "192.168.001.001"},
        {"combo box", "ComboBox", "Text", QString::fromUtf8("Ústí nad Labem"), Expect::Same, {}, "Ústí nad Labem"},
        {"combo box text not in the list", "ComboBox", "Text", QStringLiteral("Plzeň"), Expect::Same, {}, "Plzeň"},
        {"combo box null", "ComboBox", "Text", Null, Expect::Same, {}, ""},
        {"hyperlink", "HyperLinkEdit", "Text", QStringLiteral("https://www.skola.cz/rozvrh?trida=1.A"), Expect::Same,
         {}, nullptr},
        {"memo", "Memo", "Poznamka", QStringLiteral("první řádek\ndruhý řádek"), Expect::Same, {}, "první řádek\ndruhý řádek"},
        {"memo with CR LF line breaks", "Memo", "Poznamka", QStringLiteral("a\r\nb"), Expect::Value,
         QStringLiteral("a\nb"), "a\nb"},
        {"memo null", "Memo", "Poznamka", Null, Expect::Same, {}, ""},
        {"date", "DateEdit", "Datum", at(2024, 2, 29), Expect::Same, {}, "29.2.2024"},
        {"date keeps its time", "DateEdit", "Datum", at(2024, 2, 29, 10, 30, 15), Expect::Same, {}, "29.2.2024"},
        {"date null", "DateEdit", "Datum", Null, Expect::Same, {}, " "},
        {"calculator", "CalcEdit", "Realne", -1234.125, Expect::Same, {}, "-1234,125"},
        {"calculator zero", "CalcEdit", "Realne", 0.0, Expect::Same, {}, "0"},
        {"calculator null", "CalcEdit", "Realne", Null, Expect::Same, {}, ""},
        {"time", "TimeEdit", "Datum", at(1899, 12, 30, 8, 15, 30), Expect::Same, {}, "08:15:30"},
        {"time midnight", "TimeEdit", "Datum", at(1899, 12, 30), Expect::Same, {}, "00:00:00"},
        {"time null", "TimeEdit", "Datum", Null, Expect::Same, {}, "__:__:__"},
        {"button editor", "ButtonEdit", "Cislo", 15, Expect::Same, {}, "15"},
        {"button editor null", "ButtonEdit", "Cislo", Null, Expect::Same, {}, ""},
        {"spin", "SpinEdit", "Cislo", -3, Expect::Same, {}, "-3"},
        {"spin zero", "SpinEdit", "Cislo", 0, Expect::Same, {}, "0"},
        {"spin null", "SpinEdit", "Cislo", Null, Expect::Same, {}, " "},
        {"currency", "CurrencyEdit", "Castka", 1234567.5, Expect::Same, {}, "1\u00a0234\u00a0567,50"},
        {"currency four decimals", "CurrencyEdit", "Castka", -0.1234, Expect::Same, {}, "-0,1234"},
        {"currency null shows and saves zero", "CurrencyEdit", "Castka", Null, Expect::Value, 0.0, "0,00"},
        {"check box checked", "CheckBox", "Aktivni", true, Expect::Same, {}, "checked"},
        {"check box unchecked", "CheckBox", "Aktivni", false, Expect::Same, {}, "unchecked"},
        {"check box null", "CheckBox", "Aktivni", Null, Expect::Value, false, "unchecked"},
        {"lookup", "LookupComboBox", "Cislo", 3, Expect::Same, {}, "Čáp"},
        {"lookup key not in the list", "LookupComboBox", "Cislo", 99, Expect::Same, {}, ""},
        {"lookup null loads as 0", "LookupComboBox", "Cislo", Null, Expect::Value, 0, ""},
        {"lookup text key", "LookupComboBoxTextKey", "Kod", QStringLiteral("B"), Expect::Same, {}, "Beta"},
        {"popup", "PopupEdit", "Text", QStringLiteral("Kapitola 1"), Expect::Same, {}, "Kapitola 1"},
        {"popup null", "PopupEdit", "Text", Null, Expect::Same, {}, ""},
        {"colour name", "ColorComboBox", "Kod", QStringLiteral("clRed"), Expect::Same, {}, "Červená"},
        {"colour name in other case", "ColorComboBox", "Text", QStringLiteral("CLNAVY"), Expect::Value,
         QStringLiteral("clNavy"), "Námořnická modř"},
        {"colour as blue-green-red digits", "ColorComboBox", "Text", QStringLiteral("$00336699"), Expect::Same, {},
         "$00336699"},
        {"colour of a named value in digits", "ColorComboBox", "Text", QStringLiteral("$000000FF"), Expect::Value,
         QStringLiteral("clRed"), "Červená"},
        {"colour null is the default", "ColorComboBox", "Text", Null, Expect::Value, QStringLiteral("clDefault"),
         "Výchozí"},
        {"colour text that names none is kept", "ColorComboBox", "Text", QStringLiteral("modrá"), Expect::Same, {},
         "Výchozí"},
        {"check combo", "CheckComboBox", "Text", QStringLiteral("3;7"), Expect::Same, {}, "Čeština, Dějepis"},
        {"check combo in item order", "CheckComboBox", "Text", QStringLiteral("7;3"), Expect::Value,
         QStringLiteral("3;7"), "Čeština, Dějepis"},
        {"check combo tag without an item", "CheckComboBox", "Text", QStringLiteral("5;99"), Expect::Value,
         QStringLiteral("5"), "Matematika"},
        {"check combo null", "CheckComboBox", "Text", Null, Expect::Same, {}, ""},
        {"picture PNG", "Image", "Obrazek", encoded(sampleImage(), "png"), Expect::Png, {}, "3x2"},
        {"picture JPEG is saved as PNG", "Image", "Obrazek", encoded(sampleImage(), "jpg"), Expect::Png, {}, "3x2"},
        {"picture BMP is saved as PNG", "Image", "Obrazek", encoded(sampleImage(), "bmp"), Expect::Png, {}, "3x2"},
        {"bytes that are no picture are kept", "Image", "Obrazek", QByteArray("GIF89a? not really"), Expect::Same,
         {}, "empty"},
        {"picture null", "Image", "Obrazek", Null, Expect::Same, {}, "empty"},
        {"image combo moves nothing", "ImageComboBox", "Cislo", 7, Expect::Same, {}, "Složka"},
        {"rich text", "RichMemo", "Poznamka", czechRtf, Expect::Rtf, {}, "Žluťoučký kůň"},
        {"rich text compressed", "RichMemo", "Poznamka", RTFCompress(czechRtf), Expect::Rtf, {}, "Žluťoučký kůň"},
        {"rich text null", "RichMemo", "Poznamka", Null, Expect::Rtf, {}, ""},
        {"rich text of bytes that are no RTF is kept", "RichMemo", "Poznamka", QByteArray("x\x01\xff\x9c"),
         Expect::Same, {}, nullptr},
    };
}

// What the editor shows, in one text per kind of widget.
QString shownText(QWidget *aEditor)
{
    // The first matching class decides the text, so order matters for any widget that is an
    // instance of several of these classes. For example, a check combo is tested before QComboBox
    // so that CheckedText is used for it. Unknown widgets give an empty text.
    if (auto *richMemo = qobject_cast<TkoRichMemo *>(aEditor))
        return richMemo->InnerRichMemo()->toPlainText();
    // A picture shows as width x height, for example 3x2, and a null picture shows as empty.
    if (auto *image = qobject_cast<TkoImage *>(aEditor))
        return image->Picture().isNull()
            ? QStringLiteral("empty")
            : QStringLiteral("%1x%2").arg(image->Picture().width()).arg(image->Picture().height());
    if (auto *checkCombo = qobject_cast<TkoCheckComboBox *>(aEditor))
        return checkCombo->CheckedText();
    if (auto *checkBox = qobject_cast<TkoCheckBox *>(aEditor))
        return checkBox->isChecked() ? QStringLiteral("checked") : QStringLiteral("unchecked");
    if (auto *combo = qobject_cast<QComboBox *>(aEditor))
        return combo->currentText();
    if (auto *memo = qobject_cast<QPlainTextEdit *>(aEditor))
        return memo->toPlainText();
    if (auto *spin = qobject_cast<QAbstractSpinBox *>(aEditor))
        return spin->text();
    if (auto *line = qobject_cast<QLineEdit *>(aEditor))
        return line->displayText();
    return QString();
}

// Values compared as the record holds them: texts of memo fields as text, numbers by value.
::testing::AssertionResult sameValue(const QVariant &aActual, const QVariant &aExpected)
{
    // An invalid expected value means null and requires an invalid actual value.
    if (!aExpected.isValid())
        return aActual.isValid() ? ::testing::AssertionFailure() << "expected null, got " << aActual.toString().toStdString()
                                 : ::testing::AssertionSuccess();
    if (!aActual.isValid())
        return ::testing::AssertionFailure() << "expected " << aExpected.toString().toStdString() << ", got null";
    QVariant actual = aActual;
    // A memo field may come back as bytes; these are read as UTF-8 before being compared with an
    // expected text.
    if (aExpected.typeId() == QMetaType::QString && actual.typeId() == QMetaType::QByteArray)
        actual = QString::fromUtf8(actual.toByteArray());
    if (aExpected.typeId() == QMetaType::Double) {
        // Doubles match within 1e-9, so -1234.125 read back as -1234.1250000000002 still passes.
        if (std::fabs(actual.toDouble() - aExpected.toDouble()) < 1e-9)
            return ::testing::AssertionSuccess();
    } else if (aExpected.typeId() == QMetaType::Int) {
        // Int expectations are compared as 64-bit values, so a field returning qlonglong 42
        // matches an expected int 42.
        if (actual.toLongLong() == aExpected.toLongLong())
            return ::testing::AssertionSuccess();
    } else if (actual == aExpected) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "expected " << aExpected.toString().toStdString() << ", got "
                                         << actual.toString().toStdString();
}

// Each test gets a fresh DetailTable for the store in GetParam. Members are destroyed in reverse
// order: first m_table, then m_panel with any editors still parented to it, then m_lists.
class EditorContract : public ::testing::TestWithParam<TestStore>
{
protected:
    void SetUp() override
    {
        m_table = std::make_unique<DetailTable>(GetParam());
        // A store that cannot be used skips the test with the reason from Problem. A missing table
        // without a skip fails the test.
        if (m_table->Skipped()) {
            GTEST_SKIP() << m_table->Problem().toStdString();
        }
        ASSERT_NE(m_table->Table(), nullptr) << m_table->Problem().toStdString();
    }

    LookupLists m_lists;
    QWidget m_panel;
    std::unique_ptr<DetailTable> m_table;
};

} // namespace

TEST_P(EditorContract, ValueInEditorValueOut)
{
    DataSet *table = m_table->Table();
    // Each row adds a record holding in, loads the editor from it and checks the shown text. It
    // then saves inside Edit and Post and rereads before taking the field value, so the stored
    // result is what gets judged.
    for (const ContractCase &c : contractCases()) {
        SCOPED_TRACE(c.name);
        QWidget *widget = MakeEditor(m_lists, QString::fromLatin1(c.kind), &m_panel);
        ASSERT_NE(widget, nullptr) << c.kind;
        TkoFieldEditor *editor = qobject_cast<TkoFieldEditor *>(widget);
        ASSERT_NE(editor, nullptr);
        // Both interface casts must succeed for every kind, so each editor class has to declare
        // both interfaces to Qt's meta-object system.
        ASSERT_NE(qobject_cast<IkoFieldEditor *>(widget), nullptr);
        ASSERT_NE(qobject_cast<IkoFieldControl *>(widget), nullptr);
        editor->SetFieldName(QString::fromLatin1(c.field));

        // The record is keyed by editor->FieldName(), the name as the editor keeps it after
        // SetFieldName.
        m_table->AddRecord(editor->FieldName(), c.in);
        editor->LoadData(table);
        if (c.shown) {
            EXPECT_EQ(shownText(widget), QString::fromUtf8(c.shown));
        }

        // SaveData writes into the current record, so the table is put in edit mode first and
        // posted after.
        table->Edit();
        editor->SaveData(table);
        table->Post();
        m_table->Reread();

        const QVariant out = table->FieldByName(editor->FieldName())->Value();
        switch (c.expect) {
        case Expect::Same:
            EXPECT_TRUE(sameValue(out, c.in));
            break;
        case Expect::Value:
            EXPECT_TRUE(sameValue(out, c.out));
            break;
        case Expect::Png: {
            // Only the signature and the decoded size are checked, because a JPEG input has
            // already lost its exact pixels.
            const QByteArray bytes = out.toByteArray();
            EXPECT_TRUE(bytes.startsWith(PngSignature));
            EXPECT_EQ(koDecodePicture(bytes).size(), sampleImage().size());
            break;
        }
        case Expect::Rtf: {
            const QByteArray bytes = out.toByteArray();
            // Raw RTF begins with {, so a first byte other than { shows the value was stored
            // compressed.
            EXPECT_FALSE(bytes.startsWith('{')) << "stored compressed";
            EXPECT_TRUE(TkoRtfReader::IsRtf(RTFDecompress(bytes)));
            EXPECT_EQ(storedText(bytes), QString::fromUtf8(c.shown));
            break;
        }
        }
        // Deleted by hand so editors do not pile up on m_panel across rows; after a failed ASSERT
        // above, m_panel deletes the widget instead.
        delete widget;
    }
}

// No field name is set, so every kind keeps an empty name. LoadData and SaveData, with a table or
// with null, must not throw, must not change what is shown and must leave the record unmodified.
TEST_P(EditorContract, AnEmptyFieldNameIsSkippedByLoadAndSave)
{
    DataSet *table = m_table->Table();
    m_table->AddRecord(QStringLiteral("Text"), QStringLiteral("beze změny"));
    for (const EditorKind &kind : EditorKinds(m_lists)) {
        SCOPED_TRACE(kind.name.toStdString());
        QWidget *widget = kind.make(&m_panel);
        TkoFieldEditor *editor = qobject_cast<TkoFieldEditor *>(widget);
        // before is taken right after construction, so loading with no field name must keep the
        // editor exactly as it was built.
        const QString before = shownText(widget);

        EXPECT_NO_THROW(editor->LoadData(table));
        EXPECT_NO_THROW(editor->LoadData(nullptr));
        EXPECT_EQ(shownText(widget), before);

        table->Edit();
        EXPECT_NO_THROW(editor->SaveData(table));
        EXPECT_NO_THROW(editor->SaveData(nullptr));
        EXPECT_FALSE(table->Modified());
        // Cancel ends the edit state opened above before the next kind is tried.
        table->Cancel();
        delete widget;
    }
}

TEST_P(EditorContract, AMissingFieldRaisesTheDataSetsError)
{
    DataSet *table = m_table->Table();
    m_table->AddRecord(QStringLiteral("Text"), QStringLiteral("x"));
    for (const EditorKind &kind : EditorKinds(m_lists)) {
        SCOPED_TRACE(kind.name.toStdString());
        QWidget *widget = kind.make(&m_panel);
        TkoFieldEditor *editor = qobject_cast<TkoFieldEditor *>(widget);
        // The table has no field with this name. For every kind but ImageComboBox, both calls must
        // throw EDatabaseError.
        editor->SetFieldName(QStringLiteral("Neexistuje"));
        table->Edit();
        if (kind.name == QStringLiteral("ImageComboBox")) {
            // It moves nothing and so looks nothing up.
            EXPECT_NO_THROW(editor->LoadData(table));
            EXPECT_NO_THROW(editor->SaveData(table));
        } else {
            EXPECT_THROW(editor->LoadData(table), EDatabaseError);
            EXPECT_THROW(editor->SaveData(table), EDatabaseError);
        }
        table->Cancel();
        delete widget;
    }
}

TEST_P(EditorContract, OneEditorLoadsFromOneDataSetAndSavesIntoAnother)
{
    // The second table is a MemTable whatever the store parameter. This checks that the data set
    // passed to each call decides where the value comes from and where it goes, and that the
    // source row stays unchanged.
    DetailTable other(TestStore::MemTable);
    m_table->AddRecord(QStringLiteral("Text"), QStringLiteral("z první tabulky"));
    other.AddRecord(QStringLiteral("Text"), QStringLiteral("původní"));
    QWidget *widget = MakeEditor(m_lists, QStringLiteral("TextEdit"), &m_panel);
    TkoFieldEditor *editor = qobject_cast<TkoFieldEditor *>(widget);
    editor->SetFieldName(QStringLiteral("Text"));

    editor->LoadData(m_table->Table());
    other.Table()->Edit();
    editor->SaveData(other.Table());
    other.Table()->Post();

    EXPECT_EQ(other.Table()->FieldByName(QStringLiteral("Text"))->AsString(), QStringLiteral("z první tabulky"));
    EXPECT_EQ(m_table->Table()->FieldByName(QStringLiteral("Text"))->AsString(), QStringLiteral("z první tabulky"));
}

// Runs every EditorContract test against MemTable, SQLite and PostgreSQL. TestStoreName puts the
// store's name into each test name instead of an index.
INSTANTIATE_TEST_SUITE_P(Stores, EditorContract,
                         ::testing::Values(TestStore::MemTable, TestStore::SQLite, TestStore::PostgreSQL),
                         [](const ::testing::TestParamInfo<TestStore> &aInfo) { return TestStoreName(aInfo.param); });
