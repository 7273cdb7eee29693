// The rich memo: stored forms on every store, the emptiness field, read-only after a failed load, the height
// that follows the text, its keys, the registered editor window, pictures and OLE objects, the missing OLE
// conversion library.

#include "koTestServices.h"
#include "koTestTables.h"

#include "koConvertOle.h"
#include "koPictureFile.h"
#include "koRichMemo.h"
#include "koRichMemoEditor.h"
#include "koRichMemoObjects.h"

#include <koDataError.h>
#include <koDataField.h>
#include <koDataSet.h>
#include <koException.h>
#include <koMemTable.h>
#include <koRichTextObjects.h>
#include <koRtfCompress.h>
#include <koRtfReader.h>
#include <koRtfWriter.h>
#include <koTestPictures.h>

#include <QAbstractTextDocumentLayout>
#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>
#include <QUrl>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

// Wraps a body in a small RTF header: code page 1250, one font with charset 238, and \fs16, which
// is in half points, so 8 points; the body's accented letters are written as \'xx escapes in that
// code page.
QByteArray rtfOf(const QByteArray &aBody)
{
    return "{\\rtf1\\ansi\\ansicpg1250\\deff0{\\fonttbl{\\f0\\fnil\\fcharset238 Tahoma;}}\\f0\\fs16 " + aBody + "}";
}

QByteArray hexLines(const QByteArray &aBytes)
{
    // Hex data as RTF carries it in \pict and \objdata, with a line break before and after, so the
    // reader has to step over the whitespace around it.
    return '\n' + aBytes.toHex() + '\n';
}

QImage solid(int aWidth, int aHeight, const QColor &aColor)
{
    QImage image(aWidth, aHeight, QImage::Format_RGB32);
    image.fill(aColor);
    return image;
}

// Container bytes of an OLE object: every byte value, so nothing may be lost or re-coded on the way.
QByteArray oleBytes()
{
    // The first eight bytes are given with their length because they contain zero bytes, which the
    // plain char* constructor would stop at; after them come all values 0 to 255 in order.
    QByteArray bytes("\x01\x05\x00\x00\x02\x00\x00\x00", 8);
    for (int i = 0; i < 256; ++i)
        bytes.append(char(i));
    return bytes;
}

// A tiny placeable-less Windows metafile header, kept as bytes.
QByteArray metafileBytes()
{
    // Kept as fixed hex so the same bytes can be compared after a round trip.
    return QByteArray::fromHex("0100090000030c0000000000030000000000030000000000");
}

QByteArray oleObjectRtf(const QByteArray &aResultPicture)
{
    // An embedded object with its class name, a 1440 x 720 twip box, its container bytes as hex in
    // \objdata and the given picture as the \result shown in its place.
    return "{\\object\\objemb{\\*\\objclass Equation.3}\\objw1440\\objh720{\\*\\objdata" + hexLines(oleBytes())
        + "}{\\result" + aResultPicture + "}}";
}

QByteArray pngPictureRtf(const QImage &aPicture)
{
    // picw and pich give the picture's pixel size; the PNG bytes follow as hex.
    return "{\\pict\\pngblip\\picw" + QByteArray::number(aPicture.width()) + "\\pich"
        + QByteArray::number(aPicture.height()) + hexLines(koEncodePng(aPicture)) + "}";
}

QByteArray wmfPictureRtf()
{
    // picw and pich are 2540 x 1270 and the goal size 1440 x 720 twips; the
    // OleSourceStreamAndSizes test below has 2540 such units make 1440 twips, one inch.
    return "{\\pict\\wmetafile8\\picw2540\\pich1270\\picwgoal1440\\pichgoal720" + hexLines(metafileBytes()) + "}";
}

QByteArray tableRtf(const QByteArray &aCellText)
{
    // One row of two cells with right edges at 1000 and 2000 twips; the text goes in the first
    // cell, the second stays empty, and the paragraph after the row ends the table.
    return "\\trowd\\cellx1000\\cellx2000\\intbl " + aCellText + "\\cell\\intbl\\cell\\row\\pard\\par ";
}

struct StoredCase
{
    const char *name;
    QByteArray stored;    // what the field holds
    // A null text means the plain text is not compared, as for the two table cases.
    const char *text;     // the plain text the memo shows
    bool empty;           // what FieldNameForIsEmpty receives
    int objects;          // pictures and objects of the text
};

std::vector<StoredCase> storedCases()
{
    // Text with one bold word, used both as plain RTF and compressed.
    const QByteArray czech = rtfOf("\\'8elu\\'9dou\\'e8k\\'fd k\\'f9\\'f2\\par {\\b tu\\'e8n\\'ec}\\par");
    // Each case: name, stored bytes, expected plain text, expected emptiness flag, expected object
    // count; pictures and objects show in the plain text as the object replacement character
    // U+FFFC, and an empty table counts as empty while any object or cell text does not.
    return {
        {"plain RTF", czech, "Žluťoučký kůň\ntučně", false, 0},
        {"compressed RTF", RTFCompress(czech), "Žluťoučký kůň\ntučně", false, 0},
        {"null", QByteArray(), "", true, 0},
        {"blank text", rtfOf("\\par \\par"), "\n", true, 0},
        {"picture only", rtfOf(pngPictureRtf(solid(8, 6, Qt::red)) + "\\par"), "\xEF\xBF\xBC", false, 1},
        {"OLE object only", RTFCompress(rtfOf(oleObjectRtf(wmfPictureRtf()))), "\xEF\xBF\xBC", false, 1},
        {"empty table only", rtfOf(tableRtf("")), nullptr, true, 0},
        {"table with text", rtfOf(tableRtf("Odpov\\'ec\\'ef")), nullptr, false, 0},
    };
}

// Runs each test once per store given as the parameter; the memo lives inside m_panel, which owns
// it.
class RichMemoStores : public ::testing::TestWithParam<TestStore>
{
protected:
    void SetUp() override
    {
        // A store that cannot be reached skips the test with its reason instead of failing it.
        m_table = std::make_unique<DetailTable>(GetParam());
        if (m_table->Skipped()) {
            GTEST_SKIP() << m_table->Problem().toStdString();
        }
        // A reachable store without a table is a failure, reported with the problem text.
        ASSERT_NE(m_table->Table(), nullptr) << m_table->Problem().toStdString();
        m_memo = new TkoRichMemo(&m_panel);
        m_memo->SetFieldName(QStringLiteral("Poznamka"));
        // On save the memo writes whether its text is empty into this boolean field.
        m_memo->FieldNameForIsEmpty = QStringLiteral("Aktivni");
    }

    // Saves the memo into the table the way a form does, Edit, SaveData, Post, then rereads before
    // reading the field, so the returned bytes are what came back after Post and Reread.
    QByteArray SaveAndReread()
    {
        DataSet *table = m_table->Table();
        table->Edit();
        m_memo->SaveData(table);
        table->Post();
        m_table->Reread();
        return table->FieldByName(QStringLiteral("Poznamka"))->AsBytes();
    }

    QWidget m_panel;
    std::unique_ptr<DetailTable> m_table;
    TkoRichMemo *m_memo = nullptr;
};

} // namespace

TEST_P(RichMemoStores, StoredTextsRoundTripCompressedWithTheirObjectsAndEmptiness)
{
    DataSet *table = m_table->Table();
    for (const StoredCase &c : storedCases()) {
        SCOPED_TRACE(c.name);
        // A null byte array goes in as a null variant, so the field holds NULL rather than zero
        // bytes.
        m_table->AddRecord(QStringLiteral("Poznamka"), c.stored.isNull() ? QVariant() : QVariant(c.stored));
        m_memo->LoadData(table);
        if (c.text) {
            EXPECT_EQ(m_memo->InnerRichMemo()->toPlainText(), QString::fromUtf8(c.text));
        }
        const QList<QTextImageFormat> before = koDocumentObjects(*m_memo->InnerRichMemo()->document());
        // ASSERT, since the property loop below indexes both lists by the same positions.
        ASSERT_EQ(before.size(), c.objects);

        const QByteArray saved = SaveAndReread();
        // Every saved form is compressed, so none starts with the '{' that opens raw RTF, not even
        // for a NULL or plain RTF input.
        EXPECT_FALSE(saved.startsWith('{')) << "the text is stored compressed";
        // The emptiness flag follows the case: NULL, blank paragraphs and an empty table give
        // true, any text or object false.
        EXPECT_EQ(table->FieldByName(QStringLiteral("Aktivni"))->AsBoolean(), c.empty);

        // Loaded again from the database, the text and its objects are what they were.
        const QString shown = m_memo->InnerRichMemo()->toPlainText();
        m_memo->LoadData(table);
        EXPECT_EQ(m_memo->InnerRichMemo()->toPlainText(), shown);
        const QList<QTextImageFormat> after = koDocumentObjects(*m_memo->InnerRichMemo()->document());
        ASSERT_EQ(after.size(), before.size());
        for (qsizetype i = 0; i < after.size(); ++i) {
            // Every property the object formats carry for class, OLE name and data, picture bytes
            // and picture kind must match before and after, in the same order.
            for (int property : {koRichText::ObjectClass, koRichText::OleClassName, koRichText::OleData,
                                 koRichText::PictureData, koRichText::PictureKind}) {
                EXPECT_EQ(after[i].property(property), before[i].property(property)) << property;
            }
        }
    }
}

TEST_P(RichMemoStores, TypingIntoAnEmptyMemoClearsTheEmptinessField)
{
    m_table->AddRecord(QStringLiteral("Poznamka"), QVariant());
    m_memo->LoadData(m_table->Table());
    // A NULL text saves as empty, so the flag is set first.
    SaveAndReread();
    EXPECT_TRUE(m_table->Table()->FieldByName(QStringLiteral("Aktivni"))->AsBoolean());

    // One key press makes the text non-empty, and the next save clears the flag.
    QTest::keyClick(m_memo->InnerRichMemo(), Qt::Key_A);
    SaveAndReread();
    EXPECT_FALSE(m_table->Table()->FieldByName(QStringLiteral("Aktivni"))->AsBoolean());
}

TEST_P(RichMemoStores, BytesThatAreNoRichTextAreKeptUntilEdited)
{
    const QByteArray plain("obycejny text, zadne RTF");
    m_table->AddRecord(QStringLiteral("Poznamka"), plain);
    m_memo->LoadData(m_table->Table());
    // Bytes that are not RTF are written back unchanged as long as nothing is typed, and they
    // count as not empty.
    EXPECT_EQ(SaveAndReread(), plain);
    EXPECT_FALSE(m_table->Table()->FieldByName(QStringLiteral("Aktivni"))->AsBoolean());

    // Once the text is edited, the save is compressed RTF, which decompresses and reads as just
    // the typed text.
    m_memo->InnerRichMemo()->selectAll();
    QTest::keyClicks(m_memo->InnerRichMemo(), QStringLiteral("novy text"));
    const QByteArray saved = SaveAndReread();
    QTextDocument document;
    ASSERT_TRUE(TkoRtfReader::Read(RTFDecompress(saved), document, nullptr));
    EXPECT_EQ(document.toPlainText(), QStringLiteral("novy text"));
}

// A compressed text that does not read back (a damaged stream, or one inflating past the reader's limit) is not
// shown as its bytes and is never saved over, whatever is typed.
TEST_P(RichMemoStores, ACompressedTextThatFailsToLoadIsNeverSavedOver)
{
    // Made once for the three stores: compressing 64 MiB takes a while.
    static const QByteArray pastTheLimit = RTFCompress("{\\rtf1 " + QByteArray(RTFInflateLimit, 'a') + '}');
    // The damaged bytes are given with their length, 15, so the char* constructor takes them as
    // written.
    const std::pair<const char *, QByteArray> cases[] = {
        {"damaged stream", QByteArray("x\x01\xffnot a stream", 15)},
        {"past the limit", pastTheLimit},
    };
    for (const auto &[name, stored] : cases) {
        SCOPED_TRACE(name);
        m_table->AddRecord(QStringLiteral("Poznamka"), stored);
        // Read-only is switched off each round, so refusing edits comes from the failed load and
        // not from the form.
        m_memo->SetReadOnly(false);
        m_memo->LoadData(m_table->Table());
        const QString shown = m_memo->InnerRichMemo()->toPlainText();
        // In place of the undecodable bytes the memo shows a fixed notice.
        EXPECT_TRUE(shown.startsWith(QStringLiteral("Uložený text nelze načíst"))) << qPrintable(shown.left(80));
        EXPECT_FALSE(m_memo->GetReadOnly()) << "the form's switch stays as the form set it";
        m_memo->InnerRichMemo()->selectAll();
        QTest::keyClicks(m_memo->InnerRichMemo(), QStringLiteral("a"));
        // Selecting all and typing leaves the notice as it was: the memo refuses the edit by
        // itself.
        EXPECT_EQ(m_memo->InnerRichMemo()->toPlainText(), shown);
        // The stored bytes come back unchanged after a save, and they count as not empty.
        EXPECT_EQ(SaveAndReread(), stored);
        EXPECT_FALSE(m_table->Table()->FieldByName(QStringLiteral("Aktivni"))->AsBoolean());
        // Another value loads and edits as usual.
        m_table->AddRecord(QStringLiteral("Poznamka"), QVariant());
        // A NULL record after a failed one loads and takes typing again, so the refusal belongs to
        // the failed value only.
        m_memo->LoadData(m_table->Table());
        QTest::keyClicks(m_memo->InnerRichMemo(), QStringLiteral("b"));
        EXPECT_EQ(m_memo->InnerRichMemo()->toPlainText(), QStringLiteral("b"));
    }
}

// The three stores, each run named by TestStoreName.
INSTANTIATE_TEST_SUITE_P(Stores, RichMemoStores,
                         ::testing::Values(TestStore::MemTable, TestStore::SQLite, TestStore::PostgreSQL),
                         [](const ::testing::TestParamInfo<TestStore> &aInfo) { return TestStoreName(aInfo.param); });

// A text the reader would refuse is not stored: SaveData says why in Czech, the field and the memo keep theirs.
TEST(RichMemo, ATextTooLargeToReadBackIsRefusedAndKept)
{
    // Nothing reaches the store, so one store does.
    DetailTable store(TestStore::MemTable);
    // ASSERT, since every step below goes through the table.
    ASSERT_NE(store.Table(), nullptr);
    QWidget panel;
    auto *memo = new TkoRichMemo(&panel);
    memo->SetFieldName(QStringLiteral("Poznamka"));
    // The compressed original that must still be in the field after the refused save.
    const QByteArray before = RTFCompress(rtfOf("p\\'f9vodn\\'ed\\par"));
    store.AddRecord(QStringLiteral("Poznamka"), before);
    memo->LoadData(store.Table());
    // A picture made to push the saved text past the limit.
    memo->InnerRichMemo()->textCursor().insertImage(koTestPictureTooLargeToStore());
    DataSet *table = store.Table();
    table->Edit();
    // SaveData must throw koException; reaching the next line means the text was stored.
    try {
        memo->SaveData(table);
        ADD_FAILURE() << "a text past the limit was stored";
    } catch (const koException &e) {
        // The message is matched by its fixed start and end only, since the size between them
        // varies with the picture.
        EXPECT_TRUE(e.Message().startsWith(QStringLiteral("Text je příliš velký k uložení ("))) << qPrintable(e.Message());
        EXPECT_TRUE(e.Message().contains(QStringLiteral(" MB, nejvýše 64,0 MB)."))) << qPrintable(e.Message());
    }
    // Cancel drops the edit; after Reread the field holds the original bytes, and the memo still
    // has its picture and its old text.
    table->Cancel();
    store.Reread();
    EXPECT_EQ(table->FieldByName(QStringLiteral("Poznamka"))->AsBytes(), before);
    EXPECT_EQ(koDocumentObjects(*memo->InnerRichMemo()->document()).size(), 1);
    EXPECT_TRUE(memo->InnerRichMemo()->toPlainText().contains(QStringLiteral("původní")));
}

TEST(RichMemo, ReadOnlyIsRestoredWhenLoadingFails)
{
    MemTable table;
    table.AddFieldDef(QStringLiteral("Text"), FieldType::Memo);
    table.CreateDataSet();
    table.Append();
    table.Post();
    QWidget panel;
    TkoRichMemo memo(&panel);
    // A field name the table does not have makes LoadData throw EDatabaseError.
    memo.SetFieldName(QStringLiteral("Neexistuje"));
    // Both settings are tried: after the failure the memo is read-only again exactly as before,
    // and the edit button is enabled only while the memo is editable.
    for (bool readOnly : {true, false}) {
        memo.SetReadOnly(readOnly);
        EXPECT_THROW(memo.LoadData(&table), EDatabaseError);
        EXPECT_EQ(memo.GetReadOnly(), readOnly);
        EXPECT_EQ(memo.EditButton()->isEnabled(), !readOnly);
    }
}

TEST(RichMemo, LoadingWithoutADataSetEmptiesTheMemoAndKeepsReadOnly)
{
    QWidget panel;
    TkoRichMemo memo(&panel);
    memo.SetFieldName(QStringLiteral("Text"));
    memo.SetAsRtf(rtfOf("star\\'fd text\\par"));
    memo.SetReadOnly(true);
    // A null dataset clears the text but leaves read-only as it was set.
    memo.LoadData(nullptr);
    EXPECT_TRUE(memo.InnerRichMemo()->toPlainText().isEmpty());
    EXPECT_TRUE(memo.GetReadOnly());
}

namespace {

// aCount numbered paragraphs, each one short line in a memo of the widths used here.
QByteArray paragraphs(int aCount)
{
    QByteArray body;
    for (int i = 0; i < aCount; ++i)
        body += "Odstavec " + QByteArray::number(i + 1) + "\\par ";
    return rtfOf(body);
}

int textHeight(const TkoRichMemo &aMemo)
{
    // The document's laid-out height rounded up; the memo's expected height is this plus its
    // frame.
    return int(std::ceil(aMemo.InnerRichMemo()->document()->size().height()));
}

} // namespace

TEST(RichMemo, HeightFollowsTheTextWithoutAScrollBar)
{
    QWidget panel;
    panel.resize(400, 600);
    TkoRichMemo memo(&panel);
    memo.setGeometry(10, 10, 250, 97);
    panel.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));

    memo.SetAsRtf(paragraphs(1));
    const int one = memo.height();
    // The memo is the text height plus 4 but never below 17: text 12 high gives 17, 15 high gives
    // 19.
    EXPECT_EQ(one, std::max(17, textHeight(memo) + 4));

    memo.SetAsRtf(paragraphs(8));
    // Eight lines are more than four times one line plus its frame, and the inner scroll range
    // stays 0.
    EXPECT_GT(memo.height(), one * 4);
    EXPECT_EQ(memo.height(), textHeight(memo) + 4);
    EXPECT_EQ(memo.InnerRichMemo()->verticalScrollBar()->maximum(), 0) << "all of the text is in sight";
    EXPECT_FALSE(memo.InnerRichMemo()->verticalScrollBar()->isVisible());

    // Typing a new line makes the memo taller at once; a narrower memo wraps its text into more lines.
    const int eight = memo.height();
    memo.InnerRichMemo()->moveCursor(QTextCursor::End);
    // The Return key adds a line, and the memo grows without waiting for a later layout.
    QTest::keyClick(memo.InnerRichMemo(), Qt::Key_Return);
    EXPECT_GT(memo.height(), eight);
    memo.SetAsRtf(rtfOf("Dlouh\\'fd odstavec, kter\\'fd se do \\'fazk\\'e9ho pam\\'ecti nevejde na jeden \\'f8\\'e1dek."));
    const int wide = memo.height();
    // At width 80 the sentence wraps into more lines, so the height grows while still following
    // the rule.
    memo.resize(80, memo.height());
    EXPECT_GT(memo.height(), wide);
    EXPECT_EQ(memo.height(), textHeight(memo) + 4);

    // With the shadow on, the extra is 7 instead of 4.
    memo.SetShadow(true);
    EXPECT_EQ(memo.height(), textHeight(memo) + 7);

    memo.SetAsRtf(QByteArray());
    EXPECT_GE(memo.height(), 17);
    // An empty text still keeps the 17 minimum, now with the shadow's 7.
    EXPECT_EQ(memo.height(), std::max(17, textHeight(memo) + 7));
}

TEST(RichMemo, AMemoSizedWhileHiddenFitsItsInnerControlWhenShown)
{
    // Qt drops the resize event of a height set while the memo handles the resize that showing it delivers; the
    // inner control must follow that height all the same, or it covers what lies below the memo.
    QWidget panel;
    panel.resize(400, 300);
    TkoRichMemo memo(&panel);
    // Laid out at the memo's first, narrow width the text takes several lines; shown wide it takes one.
    memo.SetAsRtf(rtfOf("Kr\\'e1tk\\'e1 v\\'ecta na jeden \\'f8\\'e1dek."));
    // The height laid out at the memo's first, default width.
    const int narrow = memo.height();
    // Made wide while hidden but kept at the old height; showing has to shrink it.
    memo.resize(380, narrow);
    panel.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
    EXPECT_LT(memo.height(), narrow);
    EXPECT_EQ(memo.height(), std::max(17, textHeight(memo) + 4));
    // The inner control is 4 shorter than the memo, the same frame as in the height rule.
    EXPECT_EQ(memo.InnerRichMemo()->height(), memo.height() - 4);
}

TEST(RichMemo, InALayoutTheMemoIsAsHighAsItsTextAtTheWidthItGets)
{
    QWidget window;
    auto *column = new QVBoxLayout(&window);
    auto *memo = new TkoRichMemo(&window);
    column->addWidget(memo);
    column->addStretch();
    // Loaded while narrow and hidden, as a form loads its record before it is shown.
    memo->SetAsRtf(rtfOf("Dlouh\\'fd odstavec, kter\\'fd se v \\'fazk\\'e9m pam\\'ecti zalom\\'ed do mnoha \\'f8\\'e1dk\\'f9, "
                         "ale v \\'9air\\'e9m se vejde na jeden nebo dva.\\par"));
    // The height laid out while still hidden and narrow, before the layout gives its width.
    const int narrow = memo->height();
    window.resize(600, 300);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QCoreApplication::processEvents();
    EXPECT_GT(memo->width(), 500);
    EXPECT_LT(memo->height(), narrow);
    EXPECT_EQ(memo->height(), textHeight(*memo) + 4);
    // heightForWidth at the current width agrees with the real height.
    EXPECT_EQ(memo->heightForWidth(memo->width()), memo->height());
    // Asking for another width leaves the shown text laid out at the width it has.
    EXPECT_GT(memo->heightForWidth(150), memo->height());
    // The shown document keeps a text width of the memo's width less 4, so the call for 150 did
    // not leave its layout behind.
    EXPECT_EQ(memo->InnerRichMemo()->document()->textWidth(), memo->width() - 4);
}

TEST(RichMemo, WithoutAutomaticHeightTheTextScrolls)
{
    QWidget panel;
    panel.resize(400, 400);
    TkoRichMemo memo(&panel);
    // Without automatic height the set 60 stays and the text gets a scroll range instead.
    memo.SetAutoHeight(false);
    memo.setGeometry(10, 10, 200, 60);
    panel.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
    memo.SetAsRtf(paragraphs(20));
    QCoreApplication::processEvents();
    EXPECT_EQ(memo.height(), 60);
    EXPECT_GT(memo.InnerRichMemo()->verticalScrollBar()->maximum(), 0);
}

TEST(RichMemo, TheEditButtonStandsBesideTheMemoAndTheNextControlFollows)
{
    QWidget panel;
    panel.resize(400, 400);
    auto *memo = new TkoRichMemo(&panel);
    auto *below = new QWidget(&panel);
    // The widget below is moved whenever the memo's bounds change.
    memo->koNextControl()->SetNextControl(below);
    int changes = 0;
    // Counts calls to OnChangeBounds, which must fire at least once while the memo sets its size.
    memo->OnChangeBounds = [&changes](QObject *) { ++changes; };
    memo->setGeometry(20, 30, 200, 97);
    panel.show();
    memo->SetAsRtf(paragraphs(3));

    const QRect button = memo->EditButton()->geometry();
    EXPECT_EQ(memo->EditButton()->parentWidget(), &panel);
    // The button is a sibling in the panel, 2 right of the memo and 2 down, 6 wide and 4 shorter;
    // with the memo at x 20 and width 200 it starts at x 222, y 32.
    EXPECT_EQ(button, QRect(memo->x() + memo->width() + 2, memo->y() + 2, 6, memo->height() - 4));
    // bottom() is y plus height minus 1, so plus 1 gives the first row below the memo, and the
    // next control sits 2 under that.
    EXPECT_EQ(below->y(), memo->geometry().bottom() + 1 + 2);
    EXPECT_GT(changes, 0);
    EXPECT_EQ(memo->EditButton()->focusPolicy(), Qt::NoFocus);
    EXPECT_TRUE(memo->EditButton()->text().isEmpty());

    memo->SetAsRtf(paragraphs(6));
    EXPECT_EQ(below->y(), memo->geometry().bottom() + 1 + 2);
    // After growing, the next control and the button follow the new height.
    EXPECT_EQ(memo->EditButton()->height(), memo->height() - 4);
}

TEST(RichMemo, TheCaretsHeightInsideTheMemoFollowsTheLines)
{
    QWidget panel;
    panel.resize(400, 400);
    TkoRichMemo memo(&panel);
    memo.setGeometry(10, 10, 250, 97);
    panel.show();
    memo.SetAsRtf(paragraphs(5));
    QTextCursor caret(memo.InnerRichMemo()->document());
    memo.InnerRichMemo()->setTextCursor(caret);
    const int first = memo.GetCursorYPos();
    caret.movePosition(QTextCursor::NextBlock, QTextCursor::MoveAnchor, 4);
    memo.InnerRichMemo()->setTextCursor(caret);
    const int fifth = memo.GetCursorYPos();
    const QTextBlock block = memo.InnerRichMemo()->document()->findBlockByNumber(4);
    // On the first line the caret's y is near the top.
    EXPECT_LT(first, 5);
    // The fifth block is block number 4; its top from the layout matches the caret's y within one
    // pixel.
    EXPECT_NEAR(fifth, int(memo.InnerRichMemo()->document()->documentLayout()->blockBoundingRect(block).top()), 1);
    EXPECT_LT(fifth, memo.height());
}

namespace {

QString memoCellText(QTextTable *aTable, int aRow, int aColumn)
{
    // Selects from the cell's first cursor position to its last and returns that text.
    const QTextTableCell cell = aTable->cellAt(aRow, aColumn);
    QTextCursor cursor = cell.firstCursorPosition();
    cursor.setPosition(cell.lastCursorPosition().position(), QTextCursor::KeepAnchor);
    return cursor.selectedText();
}

void clickAt(TkoRichMemo &aMemo, int aPosition)
{
    // Clicks the centre of the caret rectangle for a document position, so the caret gets there by
    // mouse as a user's would.
    QTextCursor at(aMemo.InnerRichMemo()->document());
    at.setPosition(aPosition);
    QTest::mouseClick(aMemo.InnerRichMemo()->viewport(), Qt::LeftButton, {},
                      aMemo.InnerRichMemo()->cursorRect(at).center());
}

} // namespace

// Tab and Shift+Tab move between the fields of a form as in any other field, Ctrl+Tab writes a tab; in a table
// Tab and Shift+Tab go from cell to cell, and Tab in the last cell adds a row.
TEST(RichMemo, TabMovesBetweenFieldsAndBetweenTheCellsOfATable)
{
    QWidget form;
    auto *layout = new QVBoxLayout(&form);
    auto *before = new QLineEdit(&form);
    auto *memo = new TkoRichMemo(&form);
    auto *after = new QLineEdit(&form);
    layout->addWidget(before);
    layout->addWidget(memo);
    layout->addWidget(after);
    form.resize(400, 300);
    form.show();
    form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));

    // A click on the viewport gives the inner text control the focus.
    QTest::mouseClick(memo->InnerRichMemo()->viewport(), Qt::LeftButton, {}, QPoint(5, 5));
    ASSERT_EQ(QApplication::focusWidget(), memo->InnerRichMemo());
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("abc"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    // Tab leaves for the next field without writing a tab into the text.
    EXPECT_EQ(QApplication::focusWidget(), after);
    EXPECT_EQ(memo->InnerRichMemo()->toPlainText(), QStringLiteral("abc"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
    ASSERT_EQ(QApplication::focusWidget(), memo->InnerRichMemo());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(QApplication::focusWidget(), before);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), memo->InnerRichMemo());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_End);
    // Ctrl+Tab at the end writes a tab character, and the focus stays.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ControlModifier);
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("d"));
    EXPECT_EQ(memo->InnerRichMemo()->toPlainText(), QStringLiteral("abc\td"));
    EXPECT_EQ(QApplication::focusWidget(), memo->InnerRichMemo());

    memo->SetAsRtf(rtfOf(tableRtf("") + "Pod tabulkou\\par"));
    QTextTable *table = nullptr;
    // The first table among the root frame's child frames.
    for (QTextFrame *frame : memo->InnerRichMemo()->document()->rootFrame()->childFrames())
        table = table ? table : qobject_cast<QTextTable *>(frame);
    ASSERT_TRUE(table);
    clickAt(*memo, table->cellAt(0, 0).firstCursorPosition().position());
    ASSERT_EQ(QApplication::focusWidget(), memo->InnerRichMemo());
    // A goes in cell (0,0) and Tab moves to (0,1); B, then Tab in the last cell adds a row and
    // moves to (1,0); C, then Tab moves to (1,1).
    for (const char *typed : {"A", "B", "C"}) {
        QTest::keyClicks(QApplication::focusWidget(), QString::fromLatin1(typed));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    }
    EXPECT_EQ(QApplication::focusWidget(), memo->InnerRichMemo());
    EXPECT_EQ(table->rows(), 2);
    EXPECT_EQ(memoCellText(table, 0, 0), QStringLiteral("A"));
    EXPECT_EQ(memoCellText(table, 0, 1), QStringLiteral("B"));
    EXPECT_EQ(memoCellText(table, 1, 0), QStringLiteral("C"));
    // Shift+Tab goes back and selects the cell's text, which the typed text replaces.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
    // From (1,1) two Shift+Tabs reach (0,1), selecting its B so the typed X replaces it.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("X"));
    EXPECT_EQ(memoCellText(table, 1, 0), QStringLiteral("C"));
    EXPECT_EQ(memoCellText(table, 0, 1), QStringLiteral("X"));
    // No Tab inside the table wrote a tab character.
    EXPECT_FALSE(memo->InnerRichMemo()->toPlainText().contains(u'\t'));
}

// A memo that grows with its text inside a scroll area: typing line after line, the area follows the caret.
TEST(RichMemo, AScrollAreaFollowsTheCaretOfAGrowingMemo)
{
    QScrollArea area;
    // The content widget follows the area's width, so the memos' heights depend on it.
    area.setWidgetResizable(true);
    auto *content = new QWidget;
    auto *layout = new QVBoxLayout(content);
    layout->addWidget(new QLabel(QStringLiteral("Zápis do sešitu"), content));
    auto *memo = new TkoRichMemo(content);
    layout->addWidget(memo);
    layout->addWidget(new QLabel(QStringLiteral("Poznámka"), content));
    // A second memo below the first, so the first has content to push down as it grows.
    layout->addWidget(new TkoRichMemo(content));
    layout->addStretch(1);
    area.setWidget(content);
    area.resize(400, 250);
    area.show();
    area.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&area));
    QTest::mouseClick(memo->InnerRichMemo()->viewport(), Qt::LeftButton, {}, QPoint(5, 5));
    ASSERT_EQ(QApplication::focusWidget(), memo->InnerRichMemo());
    // Sixty lines make the first memo far taller than the 250-high area; events are processed
    // after each so the area can follow.
    for (int line = 1; line <= 60; ++line) {
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("Radek %1").arg(line));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QApplication::processEvents();
    }
    QApplication::processEvents();
    const QRect caret = memo->InnerRichMemo()->cursorRect();
    // The caret rectangle mapped from the inner viewport into the area's viewport must lie fully
    // inside it.
    const QRect shown(memo->InnerRichMemo()->viewport()->mapTo(area.viewport(), caret.topLeft()), caret.size());
    EXPECT_TRUE(area.viewport()->rect().contains(shown)) << shown.y() << " in " << area.viewport()->height();
    EXPECT_GT(area.verticalScrollBar()->value(), 0);
    // Back to the first line, the area scrolls back up.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Home, Qt::ControlModifier);
    QApplication::processEvents();
    const QRect top = memo->InnerRichMemo()->cursorRect();
    EXPECT_TRUE(area.viewport()->rect().contains(
        QRect(memo->InnerRichMemo()->viewport()->mapTo(area.viewport(), top.topLeft()), top.size())));
}

namespace {

QTextCharFormat formatAt(const TkoRichMemo &aMemo, int aPosition)
{
    // A cursor's charFormat is the format of the character before it, so position 8 reads a letter
    // inside the word at 6 to 11, and 3 one of the first word.
    QTextCursor cursor(aMemo.InnerRichMemo()->document());
    cursor.setPosition(aPosition);
    return cursor.charFormat();
}

struct KeyCase
{
    const char *name;
    Qt::Key key;
    int presses;
    // The check a case's format must pass after the key is pressed presses times with Ctrl.
    std::function<bool(const QTextCharFormat &)> holds;
};

} // namespace

// The keys act on the selected word ("slovo", positions 6 to 11, 8 points) and leave the text as it is.
TEST(RichMemo, KeysFormatTheSelectionBeforeQTextEditSeesThem)
{
    // Sizes start at 8 points: Ctrl+Up once gives 9, three times 11, Ctrl+Down once 7, and twelve
    // times would go below zero but stops at 4.
    const KeyCase cases[] = {
        {"Ctrl+B bold", Qt::Key_B, 1, [](const QTextCharFormat &f) { return f.fontWeight() == QFont::Bold; }},
        {"Ctrl+B twice", Qt::Key_B, 2, [](const QTextCharFormat &f) { return f.fontWeight() != QFont::Bold; }},
        {"Ctrl+I italic", Qt::Key_I, 1, [](const QTextCharFormat &f) { return f.fontItalic(); }},
        {"Ctrl+U underline", Qt::Key_U, 1, [](const QTextCharFormat &f) { return f.fontUnderline(); }},
        {"Ctrl+U twice", Qt::Key_U, 2, [](const QTextCharFormat &f) { return !f.fontUnderline(); }},
        {"Ctrl+H superscript", Qt::Key_H, 1,
         [](const QTextCharFormat &f) { return f.verticalAlignment() == QTextCharFormat::AlignSuperScript; }},
        {"Ctrl+D subscript", Qt::Key_D, 1,
         [](const QTextCharFormat &f) { return f.verticalAlignment() == QTextCharFormat::AlignSubScript; }},
        {"Ctrl+N normal", Qt::Key_N, 1,
         [](const QTextCharFormat &f) { return f.verticalAlignment() == QTextCharFormat::AlignNormal; }},
        {"Ctrl+Up one point larger", Qt::Key_Up, 1, [](const QTextCharFormat &f) { return f.fontPointSize() == 9; }},
        {"Ctrl+Up three times", Qt::Key_Up, 3, [](const QTextCharFormat &f) { return f.fontPointSize() == 11; }},
        {"Ctrl+Down one point smaller", Qt::Key_Down, 1,
         [](const QTextCharFormat &f) { return f.fontPointSize() == 7; }},
        {"Ctrl+Down stops at 4", Qt::Key_Down, 12, [](const QTextCharFormat &f) { return f.fontPointSize() == 4; }},
    };
    QWidget window;
    // A window shortcut on none of the keys; one on Ctrl+N would have its say first, as elsewhere in a form.
    TkoRichMemo memo(&window);
    memo.resize(300, 40);
    window.show();
    for (const KeyCase &c : cases) {
        SCOPED_TRACE(c.name);
        // The text is set again for each case, so no format carries over from the last one.
        memo.SetAsRtf(rtfOf("Jedno slovo tady.\\par"));
        QTextCursor selection(memo.InnerRichMemo()->document());
        selection.setPosition(6);
        selection.setPosition(11, QTextCursor::KeepAnchor);
        memo.InnerRichMemo()->setTextCursor(selection);
        // Ctrl+D first, so the check that superscript or normal replaced it means something.
        if (c.key == Qt::Key_H || c.key == Qt::Key_N) {
            // Start from subscript, so clearing it shows.
            QTest::keyClick(memo.InnerRichMemo(), Qt::Key_D, Qt::ControlModifier);
        }
        for (int i = 0; i < c.presses; ++i)
            QTest::keyClick(memo.InnerRichMemo(), c.key, Qt::ControlModifier);
        EXPECT_EQ(memo.InnerRichMemo()->toPlainText(), QStringLiteral("Jedno slovo tady."));
        EXPECT_TRUE(memo.InnerRichMemo()->textCursor().hasSelection()) << "the selection stays";
        // The checked letter at 7 lies inside the selected word.
        EXPECT_TRUE(c.holds(formatAt(memo, 8)));
        // The words around keep their format.
        EXPECT_EQ(formatAt(memo, 3).fontWeight(), QFont::Normal);
        EXPECT_EQ(formatAt(memo, 3).verticalAlignment(), QTextCharFormat::AlignNormal);
    }
}

TEST(RichMemo, KeysWithoutASelectionSetTheFormatOfWhatIsTypedNext)
{
    QWidget window;
    TkoRichMemo memo(&window);
    window.show();
    QTest::keyClicks(memo.InnerRichMemo(), QStringLiteral("a"));
    // Without a selection, Ctrl+B and Ctrl+H set the format of what is typed next: a stays normal,
    // 2 comes bold and superscript.
    QTest::keyClick(memo.InnerRichMemo(), Qt::Key_B, Qt::ControlModifier);
    QTest::keyClick(memo.InnerRichMemo(), Qt::Key_H, Qt::ControlModifier);
    QTest::keyClicks(memo.InnerRichMemo(), QStringLiteral("2"));
    EXPECT_EQ(memo.InnerRichMemo()->toPlainText(), QStringLiteral("a2"));
    EXPECT_NE(formatAt(memo, 1).fontWeight(), QFont::Bold);
    EXPECT_EQ(formatAt(memo, 2).fontWeight(), QFont::Bold);
    EXPECT_EQ(formatAt(memo, 2).verticalAlignment(), QTextCharFormat::AlignSuperScript);
}

TEST(RichMemo, KeysChangeNothingInAReadOnlyMemo)
{
    QWidget window;
    TkoRichMemo memo(&window);
    window.show();
    memo.SetAsRtf(rtfOf("Text\\par"));
    memo.SetReadOnly(true);
    memo.InnerRichMemo()->selectAll();
    // Each formatting key on a selected text, all refused.
    for (Qt::Key key : {Qt::Key_B, Qt::Key_D, Qt::Key_H, Qt::Key_Up})
        QTest::keyClick(memo.InnerRichMemo(), key, Qt::ControlModifier);
    // The document is not marked modified, and the text stays normal.
    EXPECT_FALSE(memo.InnerRichMemo()->document()->isModified());
    EXPECT_EQ(formatAt(memo, 2).fontWeight(), QFont::Normal);
}

TEST(RichMemo, AWindowShortcutOnAMemoKeyIsNotHiddenByTheTextControl)
{
    QWidget window;
    TkoRichMemo memo(&window);
    auto *action = new QAction(&window);
    // A window action on Ctrl+D, the memo's own subscript key.
    action->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_D));
    window.addAction(action);
    int triggered = 0;
    QObject::connect(action, &QAction::triggered, [&triggered] { ++triggered; });
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    memo.SetAsRtf(rtfOf("abc\\par"));
    memo.InnerRichMemo()->setFocus();
    QTest::keyClick(memo.InnerRichMemo(), Qt::Key_D, Qt::ControlModifier);
    // The window's action fires once and the text is untouched.
    EXPECT_EQ(triggered, 1);
    EXPECT_EQ(memo.InnerRichMemo()->toPlainText(), QStringLiteral("abc"));
}

namespace {

// An editor window that records what the memo handed it and answers as the test says, without a loop.
class FakeRichEditor : public QDialog, public IkoRichMemoEditor
{
    Q_OBJECT
    Q_INTERFACES(IkoRichMemoEditor)

public:
    // Counts each creation and records whether the memo passed a null parent.
    explicit FakeRichEditor(QWidget *aParent)
        : QDialog(aParent)
    {
        ++Created;
        Parentless = aParent == nullptr;
    }
    ~FakeRichEditor() override { ++Destroyed; }

    // Shared by every instance, so the test sees what the memo did after the dialog is gone; SetUp
    // resets the counters, the answer and the text.
    static inline int Created = 0;
    static inline int Destroyed = 0;
    static inline bool Parentless = false;
    static inline int Answer = QDialog::Accepted;
    static inline QByteArray Given;
    static inline int GivenPosition = -1;
    static inline QString GivenFontName;
    static inline int GivenFontSize = 0;
    static inline QByteArray Written;

    // Returns Answer at once instead of running a loop, after taking the text and caret position
    // the memo reads back on OK.
    int exec() override
    {
        m_text = Written;
        m_position = 3;
        return Answer;
    }

    int GetCPPosition() const override { return m_position; }
    // Each setter records what the memo handed over, while the getters give fixed answers for the
    // memo to read back.
    void SetCPPosition(int aPosition) override { GivenPosition = aPosition; }
    QByteArray GetAsString() const override { return m_text; }
    QString GetDefaultFontName() const override { return QStringLiteral("Arial"); }
    int GetDefaultFontSize() const override { return 14; }
    void SetAsString(const QByteArray &aRtf) override { Given = aRtf; }
    void SetDefaultFontName(const QString &aFontName) override { GivenFontName = aFontName; }
    void SetDefaultFontSize(int aFontSize) override { GivenFontSize = aFontSize; }

private:
    QByteArray m_text;
    int m_position = 0;
};

QString plainOf(const QByteArray &aRtf)
{
    // The reader's result is not checked; an unreadable input gives whatever text was read.
    QTextDocument document;
    TkoRtfReader::Read(aRtf, document, nullptr);
    return document.toPlainText();
}

class RichMemoEditorWindow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // ASSERT, since every test here needs the fake editor as the registered class.
        ASSERT_TRUE(RegisterRichMemoEditor<FakeRichEditor>());
        FakeRichEditor::Created = FakeRichEditor::Destroyed = 0;
        FakeRichEditor::Answer = QDialog::Accepted;
        FakeRichEditor::Written = rtfOf("Upraveno v editoru\\par");
        memo = new TkoRichMemo(&window);
        memo->resize(300, 40);
        memo->SetAsRtf(rtfOf("P\\'f9vodn\\'ed text\\par"));
        window.show();
    }
    // Unregistered again so tests outside the fixture open no editor.
    void TearDown() override { UnregisterRichMemoEditor<FakeRichEditor>(); }

    QWidget window;
    TkoRichMemo *memo = nullptr;
};

} // namespace

TEST_F(RichMemoEditorWindow, OkWritesTheEditorsTextCaretAndFontBack)
{
    QTextCursor caret(memo->InnerRichMemo()->document());
    caret.setPosition(5);
    memo->InnerRichMemo()->setTextCursor(caret);
    // F2 opens the editor from the keyboard.
    QTest::keyClick(memo->InnerRichMemo(), Qt::Key_F2);

    // The editor is made and destroyed inside the key press, with no parent.
    EXPECT_EQ(FakeRichEditor::Created, 1);
    EXPECT_EQ(FakeRichEditor::Destroyed, 1);
    EXPECT_TRUE(FakeRichEditor::Parentless);
    EXPECT_EQ(plainOf(FakeRichEditor::Given), QStringLiteral("Původní text"));
    EXPECT_EQ(FakeRichEditor::GivenPosition, 5);
    // Font name and size come from the RTF header: its single font at \fs16, 8 points.
    EXPECT_EQ(FakeRichEditor::GivenFontName, QStringLiteral("Tahoma"));
    EXPECT_EQ(FakeRichEditor::GivenFontSize, 8);

    EXPECT_EQ(memo->InnerRichMemo()->toPlainText(), QStringLiteral("Upraveno v editoru"));
    // On OK the memo takes the editor's text, caret at 3, font name and size, and marks the
    // document modified.
    EXPECT_EQ(memo->InnerRichMemo()->textCursor().position(), 3);
    EXPECT_EQ(memo->InnerRichMemo()->CurrentFontName(), QStringLiteral("Arial"));
    EXPECT_EQ(memo->InnerRichMemo()->CurrentFontSize(), 14);
    EXPECT_TRUE(memo->InnerRichMemo()->document()->isModified());
}

TEST_F(RichMemoEditorWindow, CancelLeavesTheText)
{
    FakeRichEditor::Answer = QDialog::Rejected;
    // The edit button opens the editor as F2 does; on Cancel nothing changes.
    QTest::mouseClick(memo->EditButton(), Qt::LeftButton);
    EXPECT_EQ(FakeRichEditor::Created, 1);
    EXPECT_EQ(FakeRichEditor::Destroyed, 1);
    EXPECT_EQ(memo->InnerRichMemo()->toPlainText(), QStringLiteral("Původní text"));
    EXPECT_FALSE(memo->InnerRichMemo()->document()->isModified());
}

TEST_F(RichMemoEditorWindow, AReadOnlyMemoOrNoRegisteredEditorOpensNothing)
{
    memo->SetReadOnly(true);
    QTest::keyClick(memo->InnerRichMemo(), Qt::Key_F2);
    // Neither F2 nor ShowEditor opens an editor on a read-only memo.
    memo->ShowEditor();
    EXPECT_EQ(FakeRichEditor::Created, 0);

    memo->SetReadOnly(false);
    // Without a registered class the key does nothing and the text stays.
    UnregisterRichMemoEditor<FakeRichEditor>();
    EXPECT_EQ(GetRichMemoEditorClass(), nullptr);
    QTest::keyClick(memo->InnerRichMemo(), Qt::Key_F2);
    EXPECT_EQ(FakeRichEditor::Created, 0);
    EXPECT_EQ(memo->InnerRichMemo()->toPlainText(), QStringLiteral("Původní text"));
}

TEST_F(RichMemoEditorWindow, TheButtonsOwnHandlerRunsFirstAndCanReplaceTheEditor)
{
    int clicks = 0;
    memo->EditButton()->OnClick = [&clicks](QObject *) { ++clicks; };
    // With StandardOnClick off, only the button's own handler runs; switched back on, both run and
    // the editor opens.
    memo->EditButton()->StandardOnClick = false;
    QTest::mouseClick(memo->EditButton(), Qt::LeftButton);
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(FakeRichEditor::Created, 0);
    memo->EditButton()->StandardOnClick = true;
    QTest::mouseClick(memo->EditButton(), Qt::LeftButton);
    EXPECT_EQ(clicks, 2);
    EXPECT_EQ(FakeRichEditor::Created, 1);
}

TEST_F(RichMemoEditorWindow, OnlyADialogImplementingTheInterfaceIsRegistered)
{
    // A plain QDialog lacks the interface, so registration refuses it and the fake stays
    // registered; a null class is refused too.
    EXPECT_FALSE(RegisterRichMemoEditor<QDialog>());
    EXPECT_EQ(GetRichMemoEditorClass(), &FakeRichEditor::staticMetaObject);
    EXPECT_FALSE(RegisterRichMemoEditor(nullptr, nullptr));
    // Unregistering another class leaves the registration.
    UnregisterRichMemoEditor<QDialog>();
    EXPECT_EQ(GetRichMemoEditorClass(), &FakeRichEditor::staticMetaObject);
}

TEST(RichMemoObjects, AnOleObjectIsKeptByteForByteAndShownByItsPicture)
{
    QWidget window;
    TkoRichMemo memo(&window);
    memo.resize(200, 60);
    window.show();
    const QImage shownPicture = solid(30, 20, QColor(0, 160, 80));
    // The object sits in the text with a PNG as the picture shown in its place.
    memo.SetAsRtf(rtfOf("Rovnice: " + oleObjectRtf(pngPictureRtf(shownPicture)) + "\\par"));

    const QList<QTextImageFormat> objects = koDocumentObjects(*memo.InnerRichMemo()->document());
    ASSERT_EQ(objects.size(), 1);
    ASSERT_TRUE(TkoOleImage::IsOleImage(objects[0]));
    const TkoOleImage object(objects[0], *memo.InnerRichMemo()->document());
    EXPECT_EQ(object.OleClassName, QStringLiteral("Equation.3"));
    // The object's container bytes come out exactly as oleBytes made them, every value 0 to 255.
    EXPECT_EQ(object.OleSourceStream.Data(), oleBytes());
    // The picture taken from the object's result is the green one.
    EXPECT_EQ(object.Picture.pixelColor(5, 5), QColor(0, 160, 80));

    // The memo shows the kept picture.
    const QImage grabbed = memo.grab().toImage();
    // More than 100 pixels of the exact green, of the picture's 600, prove the memo draws the kept
    // picture.
    int green = 0;
    for (int y = 0; y < grabbed.height(); ++y) {
        for (int x = 0; x < grabbed.width(); ++x)
            green += grabbed.pixelColor(x, y) == QColor(0, 160, 80);
    }
    EXPECT_GT(green, 100);

    // Through the stored form and back, byte for byte.
    TkoRichMemo again(&window);
    // Through the stored form and back into another memo, the object's data survives byte for
    // byte.
    again.SetEditValue(memo.EditValue());
    const QList<QTextImageFormat> read = koDocumentObjects(*again.InnerRichMemo()->document());
    ASSERT_EQ(read.size(), 1);
    EXPECT_EQ(read[0].property(koRichText::OleData).toByteArray(), oleBytes());
}

TEST(RichMemoObjects, ObjectsInsertedIntoTheTextAreStoredAndReadBack)
{
    QWidget window;
    TkoRichMemo memo(&window);
    QTextCursor cursor(memo.InnerRichMemo()->document());
    cursor.insertText(QStringLiteral("Obrázek "));
    QBuffer jpeg;
    jpeg.open(QIODevice::WriteOnly);
    solid(12, 9, Qt::blue).save(&jpeg, "JPG");
    // A JPEG goes in as a picture; bytes no reader takes are refused.
    EXPECT_TRUE(TkoWPImage::Insert(cursor, jpeg.data()));
    EXPECT_FALSE(TkoWPImage::Insert(cursor, QByteArray("no picture")));

    TkoOleImage object;
    object.OleClassName = QStringLiteral("Paint.Picture");
    object.OleSourceStream.SetData(oleBytes());
    object.Metafile = metafileBytes();
    object.MetafileKind = QStringLiteral("wmf");
    // 2540 units per inch: 2540 x 1270 gives 1440 x 720 twips.
    object.SetExtent(2540, 1270);
    EXPECT_EQ(object.WidthTwips, 1440);
    EXPECT_EQ(object.HeightTwips, 720);
    EXPECT_TRUE(object.Insert(cursor));
    // An object with no data is refused.
    EXPECT_FALSE(TkoOleImage().Insert(cursor));

    TkoRichMemo again(&window);
    again.SetEditValue(memo.EditValue());
    const QList<QTextImageFormat> read = koDocumentObjects(*again.InnerRichMemo()->document());
    ASSERT_EQ(read.size(), 2);
    EXPECT_EQ(read[0].stringProperty(koRichText::ObjectClass), QLatin1String(koRichText::kWPImageClass));
    // 12 x 9 pixels at 96 per inch, as inserted and as read back.
    EXPECT_DOUBLE_EQ(koDocumentObjects(*memo.InnerRichMemo()->document())[0].width(), 9.0);
    EXPECT_DOUBLE_EQ(read[0].width(), 9.0);
    EXPECT_DOUBLE_EQ(read[0].height(), 6.75);
    EXPECT_EQ(again.InnerRichMemo()->document()->resource(QTextDocument::ImageResource, QUrl(read[0].name()))
                  .value<QImage>().size(), QSize(12, 9));
    // 1440 twips are 72 points, one inch.
    EXPECT_DOUBLE_EQ(read[1].width(), 72.0) << "one inch";
    const TkoOleImage kept(read[1], *again.InnerRichMemo()->document());
    EXPECT_EQ(kept.OleClassName, QStringLiteral("Paint.Picture"));
    EXPECT_EQ(kept.OleSourceStream.Data(), oleBytes());
    EXPECT_EQ(kept.Metafile, metafileBytes());
    EXPECT_EQ(kept.MetafileKind, QStringLiteral("wmf"));
}

TEST(RichMemoObjects, OleSourceStreamAndSizes)
{
    QBuffer in;
    in.setData(QByteArray("headerDATA"));
    in.open(QIODevice::ReadOnly);
    // The first six bytes are consumed so ReadData takes only what follows.
    in.read(6);
    TkoOleSourceStream stream;
    stream.ReadData(in);
    EXPECT_EQ(stream.Data(), QByteArray("DATA"));
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    stream.WriteData(out);
    EXPECT_EQ(out.data(), QByteArray("DATA"));

    TkoOleSourceStream copy;
    copy.SetData("old");
    // Assigning an empty stream clears old data; assigning a full one copies it.
    copy.Assign(TkoOleSourceStream());
    EXPECT_TRUE(copy.Empty());
    copy.Assign(stream);
    EXPECT_EQ(copy.Data(), QByteArray("DATA"));

    EXPECT_EQ(TkoOleImage::ExtentToTwips(2540), 1440);
    // 2540 units are one inch, 96 pixels at 96 per inch.
    EXPECT_EQ(TkoOleImage::ExtentToPixels(2540, 96), 96);
    EXPECT_EQ(TkoWPImage::FileExtensions().size(), 30);
    EXPECT_TRUE(TkoWPImage::FileExtensions().contains(QStringLiteral(".P2K")));
}

TEST(RichMemoObjects, OleConversionSaysOnceThatItsLibraryIsMissingAndChangesNothing)
{
    TkoTestServices services;
    // The global services collect messages instead of showing them; it is set back to null before
    // the checks so later tests do not see this object.
    koAppServices = &services;
    const QByteArray rtf = rtfOf(oleObjectRtf(wmfPictureRtf()));
    // Called twice, the text comes back unchanged both times.
    EXPECT_EQ(ConvertOleInString(rtf), rtf);
    EXPECT_EQ(ConvertOleInString(rtf), rtf);

    MemTable table;
    table.AddFieldDef(QStringLiteral("Text"), FieldType::Blob);
    table.CreateDataSet();
    table.Append();
    table.FieldByName(QStringLiteral("Text"))->SetAsBytes(RTFCompress(rtf));
    table.Post();
    table.Edit();
    // With the library missing, the field is left as it was and the table is not marked modified.
    ConvertOleInBlobField(*table.FieldByName(QStringLiteral("Text")));
    EXPECT_FALSE(table.Modified());
    EXPECT_EQ(table.FieldByName(QStringLiteral("Text"))->AsBytes(), RTFCompress(rtf));
    table.Cancel();
    koAppServices = nullptr;

    // Two conversions of a string and one of a field gave one message only.
    ASSERT_EQ(services.Messages.size(), 1);
    EXPECT_EQ(services.Messages[0].text, QString::fromUtf8("Nepodařilo se načíst DLL knihovnu \"koConvertOle.dll\"!"));
    EXPECT_EQ(services.Messages[0].type, mtError);
}

// A panel of an answer sheet: a question and its answers in memos stacked under each other, with a picture, a
// table and sub- and superscripts, and one memo read-only. Saved next to the test program to be looked at.
TEST(RichMemoRender, PanelOfMemos)
{
    QWidget panel;
    panel.setObjectName(QStringLiteral("pnlOtazka"));
    panel.resize(420, 330);
    panel.setAutoFillBackground(true);
    panel.setPalette(QPalette(QColor(236, 240, 246)));
    const QByteArray texts[] = {
        rtfOf("{\\b Ot\\'e1zka 1.} Kolik je {\\i x} v rovnici x{\\super 2} = 16? Uva\\'9ete i z\\'e1porn\\'e9 "
              "\\'f8e\\'9aen\\'ed a zapi\\'9ate je do tabulky.\\par"),
        rtfOf("A) x = 4 a x = \\u8722? 4 " + pngPictureRtf(solid(14, 14, QColor(220, 60, 60))) + "\\par"),
        rtfOf("B) H{\\sub 2}O je voda, CO{\\sub 2} oxid uhli\\'e8it\\'fd\\par"),
        rtfOf(tableRtf("\\'c8\\'edslo") + "Konec odpov\\'ecdi.\\par"),
    };
    TkoRichMemo *previous = nullptr;
    int index = 0;
    for (const QByteArray &text : texts) {
        auto *memo = new TkoRichMemo(&panel);
        // All memos start at the same place; the next-control chain and ResizeRichMemos stack
        // them.
        memo->setGeometry(12, 12, 380, 20);
        if (previous)
            previous->koNextControl()->SetNextControl(memo);
        memo->SetAsRtf(text);
        // Shadow on the first memo only, read-only on the last.
        memo->SetShadow(index == 0);
        memo->SetReadOnly(index == 3);
        previous = memo;
        ++index;
    }
    panel.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
    ResizeRichMemos(&panel);
    // The second memo holds the focus: its border shows it.
    panel.findChildren<TkoRichMemo *>().at(1)->setFocus();
    const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/render");
    QDir().mkpath(folder);
    EXPECT_TRUE(panel.grab().save(folder + QStringLiteral("/rich-memo-panel.png")));
    // Every memo shows all of its text: stacked, none overlapping the next.
    const QList<TkoRichMemo *> memos = panel.findChildren<TkoRichMemo *>();
    ASSERT_EQ(memos.size(), 4);
    // Each memo starts below the previous one's bottom, so none covers another.
    for (qsizetype i = 1; i < memos.size(); ++i)
        EXPECT_GT(memos[i]->y(), memos[i - 1]->geometry().bottom());
}

#include "tst_koRichMemo.moc"

namespace {

QByteArray pngBytes(const QImage &aPicture)
{
    return koTestImageBytes(aPicture, "PNG");
}

QByteArray savedHex(const TkoRichMemo &aMemo)
{
    // Line breaks are removed so a picture's hex can be searched as one unbroken run.
    return aMemo.AsRtf().replace('\n', "");
}

} // namespace

// Both texts name their first picture alike; the pasted picture must still be the copied one, with its bytes,
// beside the target's own picture.
TEST(RichMemo, APicturePastedIntoAnotherMemoIsSavedWithItsOwnBytes)
{
    const QByteArray red = pngBytes(solid(6, 4, Qt::red));
    const QByteArray blue = pngBytes(solid(5, 3, Qt::blue));
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *source = new TkoRichMemo(&window);
    auto *target = new TkoRichMemo(&window);
    layout->addWidget(source);
    layout->addWidget(target);
    source->SetAsRtf(rtfOf("A{\\pict\\pngblip\\picw6\\pich4 " + red.toHex() + "}\\par"));
    target->SetAsRtf(rtfOf("B{\\pict\\pngblip\\picw5\\pich3 " + blue.toHex() + "}\\par"));
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    QTest::mouseClick(source->InnerRichMemo()->viewport(), Qt::LeftButton, {}, QPoint(3, 5));
    // Select all and copy in the source, then paste at the end of the target.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_C, Qt::ControlModifier);
    QTest::mouseClick(target->InnerRichMemo()->viewport(), Qt::LeftButton, {}, QPoint(3, 5));
    ASSERT_EQ(QApplication::focusWidget(), target->InnerRichMemo());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_End, Qt::ControlModifier);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_V, Qt::ControlModifier);

    const QByteArray saved = savedHex(*target);
    EXPECT_TRUE(saved.contains(red.toHex())) << saved.toStdString();
    EXPECT_TRUE(saved.contains(blue.toHex())) << saved.toStdString();
    QTextDocument again;
    ASSERT_TRUE(TkoRtfReader::Read(target->AsRtf(), again));
    // Read back, the target has B with its picture, then the pasted A with its own.
    EXPECT_EQ(again.toPlainText(), QStringLiteral("B\uFFFCA\uFFFC"));
}
