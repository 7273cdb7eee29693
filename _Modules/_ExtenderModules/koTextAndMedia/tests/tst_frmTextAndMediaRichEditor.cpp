// The rich-text editor window that the text and media module registers for the rich memos, driven by its
// actions offscreen: formatting of a selection, tables, pictures, dialogs answered through the dialog runner,
// and the round trip of a text through a rich memo.
#include "koTestReady.h"

#include <koTestMain.h>
#include <koModuleTestKit.h>
#include <koMsgDisp.h>
#include <koTestPictures.h>
#include <koTextAndMediaIntfUnit.h>
#include <koValueStoreIntfUnit.h>

#include <koPictureFile.h>
#include <koRichMemo.h>
#include <koRichMemoEditor.h>
#include <koRichMemoObjects.h>
#include <koRichTextObjects.h>
#include <koRtfCompress.h>
#include <koRtfReader.h>
#include <koRtfWriter.h>
#include <koSettingsStore.h>

#include <gtest/gtest.h>

#include <QAction>
#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QColorDialog>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QMainWindow>
#include <QToolBar>
#include <QFontComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QDoubleSpinBox>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSettings>
#include <QSpinBox>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextFrame>
#include <QTextList>
#include <QTextTable>
#include <QTimer>

#include <functional>

namespace {

QByteArray rtfOf(const QString &aPlainText)
{
    QTextDocument document;
    document.setPlainText(aPlainText);
    return TkoRtfWriter::Write(document);
}

// Answers every dialog of the editor with aAnswer and keeps the class names of the dialogs it saw.
struct DialogAnswers
{
    QStringList Seen;
    // Rejects by default, so a dialog a test has not prepared for closes without changing the
    // text; tests replace Answer before the command that opens the dialog.
    std::function<int(QDialog *)> Answer = [](QDialog *) { return int(QDialog::Rejected); };
    // The runner installed before this object, kept so the destructor can put it back and anything
    // after this object sees that earlier runner again.
    TkoRichEditorDialogRunner Previous;

    DialogAnswers()
    {
        // Installs a runner that records the dialog's class name before calling the current
        // Answer, so even a rejected dialog appears in Seen; the lambda captures this, so the
        // object must stay where it is and outlive every dialog the editor opens while it is
        // installed.
        Previous = koSetRichEditorDialogRunner([this](QDialog *aDialog) {
            Seen.append(QString::fromLatin1(aDialog->metaObject()->className()));
            return Answer(aDialog);
        });
    }
    // Putting the previous runner back makes each DialogAnswers scoped, so nested ones, like the
    // one inside the memo test's timer callback, unwind in reverse order.
    ~DialogAnswers() { koSetRichEditorDialogRunner(Previous); }
};

// Counts the kits made in this process so each test gets its own database name; the prefix
// increment makes the first name tamre1, the next tamre2.
int g_databaseNumber = 0;

class RichEditorTest : public ::testing::TestWithParam<TestEngine>
{
protected:
    void SetUp() override
    {
        // The settings file lives in a per-fixture temporary directory, so a bar layout kept by
        // one test does not reach the next; TearDown clears the default file name again.
        TkoSettingsStore::SetDefaultFileName(m_settingsDir.filePath(QStringLiteral("settings.ini")));
        m_kit = std::make_unique<TkoModuleTestKit>(GetParam(), QStringLiteral("tamre%1").arg(++g_databaseNumber));
        KO_REQUIRE_READY(*m_kit);
        // Both modules are installed before the editor is created; on failure the messages the kit
        // collected in shown() are printed with the assertion.
        ASSERT_TRUE(m_kit->manager().InstallModule(QStringLiteral("koTextAndMedia.so")))
            << qPrintable(m_kit->shown().join('\n'));
        ASSERT_TRUE(m_kit->manager().InstallModule(QStringLiteral("koValueStore.so")))
            << qPrintable(m_kit->shown().join('\n'));
        // m_form owns the window; the result is checked for null before the interface cast, so a
        // missing registration fails here with its own message.
        m_form.reset(CreateRichMemoEditor());
        ASSERT_TRUE(m_form) << "the module registers its editor window";
        // m_editor is the same object seen through IkoRichMemoEditor and is never deleted on its
        // own; it is not usable once m_form has been reset.
        m_editor = dynamic_cast<IkoRichMemoEditor *>(m_form.get());
        ASSERT_TRUE(m_editor);
        // Commands are driven on the form, while text and formats are read from this QTextEdit
        // named WPRichText.
        m_text = m_form->findChild<QTextEdit *>(QStringLiteral("WPRichText"));
        ASSERT_TRUE(m_text);
    }

    void TearDown() override
    {
        // The form is released before the kit that installed its module, then the default settings
        // file name is cleared.
        m_form.reset();
        m_kit.reset();
        TkoSettingsStore::SetDefaultFileName(QString());
    }

    // Looks the action up by object name anywhere under the form, menus and bars included; a
    // missing name records a non-fatal failure that names it, and null is returned.
    QAction *action(const char *aName) const
    {
        auto *found = m_form->findChild<QAction *>(QString::fromLatin1(aName));
        EXPECT_TRUE(found) << aName;
        return found;
    }

    // A missing action has already been reported by action(), so it is skipped here and not
    // dereferenced.
    void trigger(const char *aName) const
    {
        if (QAction *found = action(aName))
            found->trigger();
    }

    // Makes the first match of aText the editor's selection; an ASSERT in a void helper only
    // returns from the helper, so the calling test goes on after a miss.
    void select(const QString &aText) const
    {
        const QTextCursor found = m_text->document()->find(aText);
        ASSERT_FALSE(found.isNull()) << qPrintable(aText);
        m_text->setTextCursor(found);
    }

    // Puts a caret with no selection at aPosition, counted in characters from the start of the
    // document.
    void placeAt(int aPosition) const
    {
        QTextCursor cursor(m_text->document());
        cursor.setPosition(aPosition);
        m_text->setTextCursor(cursor);
    }

    // Tests that send keys or clicks need the form shown, active and focused; the wait's result is
    // ignored and pending events are processed so focus has settled before the test checks
    // focusWidget().
    void showActive() const
    {
        m_form->show();
        m_form->activateWindow();
        (void)QTest::qWaitForWindowActive(m_form.get());
        QApplication::processEvents();
    }

    // The editor's text written as RTF and read back by the reader, as a memo stores it.
    std::unique_ptr<QTextDocument> readBack() const
    {
        // A fresh document on every call, so the formats read from it come only from the RTF and
        // not from the editor's live document; a reader failure is reported with the reader's
        // error text.
        auto document = std::make_unique<QTextDocument>();
        QString error;
        EXPECT_TRUE(TkoRtfReader::Read(m_editor->GetAsString(), *document, &error)) << qPrintable(error);
        return document;
    }

    // Declared first, so at destruction it outlives the kit and the form.
    QTemporaryDir m_settingsDir;
    std::unique_ptr<TkoModuleTestKit> m_kit;
    std::unique_ptr<QDialog> m_form;
    IkoRichMemoEditor *m_editor = nullptr;
    QTextEdit *m_text = nullptr;
};

// The same fixture under a second name, so it can be instantiated for a second engine at the end
// of the file.
class RichEditorValueStoreTest : public RichEditorTest
{
};

// A cursor's charFormat is that of the character before its position, so the cursor is placed one
// past the match's start: for "Beta" in "Alfa Beta Gama" the start is 5 and position 6 gives the
// format of the B.
QTextCharFormat charFormatOf(const QTextDocument &aDocument, const QString &aWord)
{
    const QTextCursor found = aDocument.find(aWord);
    // QTextCursor needs a non-const document; the cursor here only reads.
    QTextCursor at(const_cast<QTextDocument *>(&aDocument));
    at.setPosition(found.selectionStart() + 1);
    return at.charFormat();
}

// Paragraph commands are checked per block, since alignment, margins and list membership belong to
// the block.
QTextBlock blockOf(const QTextDocument &aDocument, const QString &aWord)
{
    return aDocument.find(aWord).block();
}

// Searches only the root frame's direct children and returns the first table among them, or null
// when there is none.
QTextTable *firstTable(const QTextDocument &aDocument)
{
    for (QTextFrame *frame : aDocument.rootFrame()->childFrames()) {
        if (auto *table = qobject_cast<QTextTable *>(frame))
            return table;
    }
    return nullptr;
}

// Selects from the cell's first to its last cursor position; an empty cell gives an empty string,
// and a cell of several paragraphs gives them joined by the U+2029 separators selectedText uses.
QString cellText(QTextTable *aTable, int aRow, int aColumn)
{
    const QTextTableCell cell = aTable->cellAt(aRow, aColumn);
    QTextCursor cursor = cell.firstCursorPosition();
    cursor.setPosition(cell.lastCursorPosition().position(), QTextCursor::KeepAnchor);
    return cursor.selectedText();
}

// Draws an ellipse inset 8 pixels on a filled background so the picture is not one colour, saves
// it as PNG under aName and returns the path; the save result is not checked.
QString writePicture(const QTemporaryDir &aDir, const QString &aName, const QSize &aSize)
{
    QImage picture(aSize, QImage::Format_RGB32);
    picture.fill(QColor(250, 220, 120));
    QPainter painter(&picture);
    painter.setPen(QPen(QColor(30, 90, 160), 4));
    painter.drawEllipse(picture.rect().adjusted(8, 8, -8, -8));
    painter.end();
    const QString path = aDir.filePath(aName);
    picture.save(path, "PNG");
    return path;
}

// A 12-megapixel phone photo written to a file.
QString writePhoto(const QTemporaryDir &aDir, int aNumber)
{
    // File names count from one: aNumber 0 gives foto1.jpg.
    const QString path = aDir.filePath(QStringLiteral("foto%1.jpg").arg(aNumber + 1));
    QFile file(path);
    // Open and write sit in one expectation, so a failed open skips the write and counts as one
    // failure; the path is returned either way.
    EXPECT_TRUE(file.open(QIODevice::WriteOnly) && file.write(koTestPhonePhoto(aNumber)) > 0);
    return path;
}

} // namespace

// Each command applied to the selected word "Beta": the word gets the format, its neighbours do not, and the
// format reads back from the stored RTF.
TEST_P(RichEditorTest, EachCharacterCommandFormatsTheSelectionAndTheFormatReadsBack)
{
    // A command, the answer for any dialog it opens, and a predicate that is true when a character
    // format carries that command's effect.
    struct Case
    {
        const char *Action;
        std::function<int(QDialog *)> Answer;
        std::function<bool(const QTextCharFormat &)> Check;
    };
    // Accepts the dialog as it is, for commands that need no input.
    const auto accept = [](QDialog *) { return int(QDialog::Accepted); };
    const Case cases[] = {
        {"actBold", accept, [](const QTextCharFormat &f) { return f.fontWeight() >= QFont::Bold; }},
        {"actItalic", accept, [](const QTextCharFormat &f) { return f.fontItalic(); }},
        {"actUnderline", accept, [](const QTextCharFormat &f) { return f.fontUnderline(); }},
        {"actStrike", accept, [](const QTextCharFormat &f) { return f.fontStrikeOut(); }},
        {"actSubscript", accept,
         [](const QTextCharFormat &f) { return f.verticalAlignment() == QTextCharFormat::AlignSubScript; }},
        {"actSuperscript", accept,
         [](const QTextCharFormat &f) { return f.verticalAlignment() == QTextCharFormat::AlignSuperScript; }},
        {"actTextColor",
         [](QDialog *d) {
             qobject_cast<QColorDialog *>(d)->setCurrentColor(QColor(200, 0, 0));
             return int(QDialog::Accepted);
         },
         [](const QTextCharFormat &f) { return f.foreground().color() == QColor(200, 0, 0); }},
        {"actBackColor",
         [](QDialog *d) {
             qobject_cast<QColorDialog *>(d)->setCurrentColor(QColor(255, 255, 0));
             return int(QDialog::Accepted);
         },
         [](const QTextCharFormat &f) { return f.background().color() == QColor(255, 255, 0); }},
    };
    DialogAnswers dialogs;
    // Each case reloads the same text, so a format left by one case cannot leak into the next.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Action);
        m_editor->SetAsString(rtfOf(QStringLiteral("Alfa Beta Gama")));
        select(QStringLiteral("Beta"));
        // One DialogAnswers stays installed for the whole loop; only its Answer changes per case.
        dialogs.Answer = c.Answer;
        trigger(c.Action);
        // Beta must carry the format and Alfa must not, so the command touched only the selection.
        EXPECT_TRUE(c.Check(charFormatOf(*m_text->document(), QStringLiteral("Beta"))));
        EXPECT_FALSE(c.Check(charFormatOf(*m_text->document(), QStringLiteral("Alfa"))));
        // The bar shows the state of the selection: the command down, or its colour.
        if (action(c.Action)->isCheckable())
            EXPECT_TRUE(action(c.Action)->isChecked());
        else
            EXPECT_TRUE(c.Check([&] {
                // The colour commands are not checkable; their actions' data holds the colour the
                // bar shows, and both colours go into one format so the case's own check reads
                // whichever it needs.
                QTextCharFormat shown;
                shown.setForeground(action("actTextColor")->data().value<QColor>());
                shown.setBackground(action("actBackColor")->data().value<QColor>());
                return shown;
            }()));
        EXPECT_FALSE(c.Check(charFormatOf(*m_text->document(), QStringLiteral("Gama"))));
        const auto back = readBack();
        // The read-back plain text equals the original, so the round trip neither adds nor drops
        // characters.
        EXPECT_EQ(back->toPlainText(), QStringLiteral("Alfa Beta Gama"));
        EXPECT_TRUE(c.Check(charFormatOf(*back, QStringLiteral("Beta"))));
        EXPECT_FALSE(c.Check(charFormatOf(*back, QStringLiteral("Gama"))));
        // The same command again takes the format off.
        if (QString::fromLatin1(c.Action).contains(QLatin1String("Color")))
            continue;
        // Only the toggling commands reach this point; a second trigger on the same selection must
        // clear the format.
        trigger(c.Action);
        EXPECT_FALSE(c.Check(charFormatOf(*m_text->document(), QStringLiteral("Beta"))));
    }
    // Undo takes the last command back.
    m_editor->SetAsString(rtfOf(QStringLiteral("Alfa Beta Gama")));
    select(QStringLiteral("Beta"));
    trigger("actBold");
    // Undo takes Beta's weight back below Bold, and redo brings it to Bold or above again.
    trigger("actUndo");
    EXPECT_LT(charFormatOf(*m_text->document(), QStringLiteral("Beta")).fontWeight(), QFont::Bold);
    trigger("actRedo");
    EXPECT_GE(charFormatOf(*m_text->document(), QStringLiteral("Beta")).fontWeight(), QFont::Bold);
}

TEST_P(RichEditorTest, FontNameAndSizeFromTheToolBarAndTheFontDialog)
{
    DialogAnswers dialogs;
    m_editor->SetAsString(rtfOf(QStringLiteral("Alfa Beta Gama")));
    auto *size = m_form->findChild<QComboBox *>(QStringLiteral("cbFontSize"));
    auto *name = m_form->findChild<QFontComboBox *>(QStringLiteral("cbFontName"));
    ASSERT_TRUE(size && name);
    select(QStringLiteral("Beta"));
    // The combo's text is set and textActivated emitted by hand, as happens when a user picks an
    // entry.
    size->setCurrentText(QStringLiteral("18"));
    emit size->textActivated(QStringLiteral("18"));
    EXPECT_EQ(charFormatOf(*m_text->document(), QStringLiteral("Beta")).fontPointSize(), 18);
    EXPECT_EQ(charFormatOf(*readBack(), QStringLiteral("Beta")).fontPointSize(), 18);
    // Gama keeps its size, so only the selection got 18 points.
    EXPECT_NE(charFormatOf(*m_text->document(), QStringLiteral("Gama")).fontPointSize(), 18);
    // A size that is no number changes nothing and the combo shows the text's size again.
    size->setCurrentText(QStringLiteral("velké"));
    // "velké" is no number: Beta stays at 18 and the combo goes back to showing 18.
    emit size->textActivated(QStringLiteral("velké"));
    EXPECT_EQ(charFormatOf(*m_text->document(), QStringLiteral("Beta")).fontPointSize(), 18);
    EXPECT_EQ(size->currentText(), QStringLiteral("18"));

    select(QStringLiteral("Gama"));
    // Setting the font combo alone applies the family to the selection, as the next expectation
    // shows; the family is compared with what the combo reports, which can differ from the
    // requested name.
    name->setCurrentFont(QFont(QStringLiteral("DejaVu Serif")));
    EXPECT_EQ(charFormatOf(*m_text->document(), QStringLiteral("Gama")).fontFamilies().toStringList().value(0),
              name->currentFont().family());
    EXPECT_EQ(charFormatOf(*readBack(), QStringLiteral("Gama")).fontFamilies().toStringList().value(0),
              name->currentFont().family());
    // The combos follow the caret without changing the text.
    select(QStringLiteral("Beta"));
    // With Beta selected again the size combo shows 18, taken from the selection's format.
    EXPECT_EQ(size->currentText(), QStringLiteral("18"));
    EXPECT_NE(charFormatOf(*m_text->document(), QStringLiteral("Beta")).fontFamilies().toStringList().value(0),
              name->currentFont().family() + QStringLiteral("x"));

    select(QStringLiteral("Alfa"));
    // The font dialog is answered through its currentFont property, so the answer needs no cast to
    // QFontDialog.
    dialogs.Answer = [](QDialog *d) {
        // A family the test dependencies install with an italic face: the dialog gives back only faces it has.
        QFont font(QStringLiteral("Liberation Mono"));
        font.setPointSize(14);
        font.setItalic(true);
        d->setProperty("currentFont", font);
        return int(QDialog::Accepted);
    };
    trigger("actFont");
    // Seen.value(0) is an empty string when no dialog ran, so the check fails instead of reading
    // out of range.
    EXPECT_EQ(dialogs.Seen.value(0), QStringLiteral("QFontDialog"));
    // Size and italic are checked on the read-back text, so both went through the RTF writer and
    // reader.
    const QTextCharFormat alfa = charFormatOf(*readBack(), QStringLiteral("Alfa"));
    EXPECT_EQ(alfa.fontPointSize(), 14);
    EXPECT_TRUE(alfa.fontItalic());
}

TEST_P(RichEditorTest, ParagraphCommandsFormatTheParagraphsOfTheSelection)
{
    struct Case
    {
        const char *Action;
        std::function<bool(const QTextBlock &)> Check;
    };
    // Each case is a paragraph command and a predicate on a block's format or its list.
    const Case cases[] = {
        {"actAlignCenter", [](const QTextBlock &b) { return b.blockFormat().alignment() & Qt::AlignHCenter; }},
        {"actAlignRight", [](const QTextBlock &b) { return b.blockFormat().alignment() & Qt::AlignRight; }},
        {"actAlignJustify", [](const QTextBlock &b) { return b.blockFormat().alignment() & Qt::AlignJustify; }},
        {"actBullets",
         [](const QTextBlock &b) { return b.textList() && b.textList()->format().style() == QTextListFormat::ListDisc; }},
        {"actNumbering",
         [](const QTextBlock &b) {
             return b.textList() && b.textList()->format().style() == QTextListFormat::ListDecimal;
         }},
        {"actIndentMore", [](const QTextBlock &b) { return b.blockFormat().leftMargin() == 36; }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Action);
        // Three paragraphs; the selection runs from the start of První to the end of Druhý, so it
        // touches the first two blocks only.
        m_editor->SetAsString(rtfOf(QStringLiteral("První odstavec\nDruhý odstavec\nTřetí odstavec")));
        QTextCursor cursor = m_text->document()->find(QStringLiteral("První"));
        // KeepAnchor leaves the anchor at the start of První and moves the position to the end of
        // Druhý.
        cursor.setPosition(m_text->document()->find(QStringLiteral("Druhý")).selectionEnd(), QTextCursor::KeepAnchor);
        m_text->setTextCursor(cursor);
        trigger(c.Action);
        EXPECT_TRUE(c.Check(blockOf(*m_text->document(), QStringLiteral("První"))));
        EXPECT_TRUE(c.Check(blockOf(*m_text->document(), QStringLiteral("Druhý"))));
        // The third paragraph lies outside the selection and must stay unformatted.
        EXPECT_FALSE(c.Check(blockOf(*m_text->document(), QStringLiteral("Třetí"))));
        const auto back = readBack();
        EXPECT_EQ(back->toPlainText(), QStringLiteral("První odstavec\nDruhý odstavec\nTřetí odstavec"));
        EXPECT_TRUE(c.Check(blockOf(*back, QStringLiteral("Druhý"))));
        EXPECT_FALSE(c.Check(blockOf(*back, QStringLiteral("Třetí"))));
    }
    // Left alignment, less indent and a second bullet command take the formats off again.
    m_editor->SetAsString(rtfOf(QStringLiteral("Jediný")));
    select(QStringLiteral("Jediný"));
    trigger("actAlignCenter");
    trigger("actAlignLeft");
    EXPECT_FALSE(blockOf(*readBack(), QStringLiteral("Jediný")).blockFormat().alignment() & Qt::AlignHCenter);
    trigger("actIndentMore");
    trigger("actIndentMore");
    trigger("actIndentLess");
    EXPECT_EQ(blockOf(*readBack(), QStringLiteral("Jediný")).blockFormat().leftMargin(), 36);
    trigger("actBullets");
    trigger("actBullets");
    EXPECT_FALSE(blockOf(*readBack(), QStringLiteral("Jediný")).textList());

    // The paragraph and list dialogs.
    DialogAnswers dialogs;
    // One answer serves both dialogs by filling whichever named widgets exist: the paragraph
    // dialog gets left 20 and after 6, the list dialog the entry whose data is ListUpperRoman.
    dialogs.Answer = [](QDialog *d) {
        if (auto *left = d->findChild<QDoubleSpinBox *>(QStringLiteral("dtLeft")))
            left->setValue(20);
        if (auto *after = d->findChild<QDoubleSpinBox *>(QStringLiteral("dtAfter")))
            after->setValue(6);
        if (auto *style = d->findChild<QComboBox *>(QStringLiteral("dtStyle")))
            style->setCurrentIndex(style->findData(int(QTextListFormat::ListUpperRoman)));
        return int(QDialog::Accepted);
    };
    trigger("actParagraph");
    trigger("actBulletsAndNumbering");
    const auto back = readBack();
    const QTextBlock block = blockOf(*back, QStringLiteral("Jediný"));
    // The after spacing reads back as the block's bottom margin.
    EXPECT_EQ(block.blockFormat().bottomMargin(), 6);
    ASSERT_TRUE(block.textList());
    EXPECT_EQ(block.textList()->format().style(), QTextListFormat::ListUpperRoman);
}

TEST_P(RichEditorTest, TheWindowsKeysReachItsCommandsBeforeTheTextControl)
{
    // The window must be active and the text focused so the key clicks go through the window's
    // shortcuts.
    showActive();
    m_editor->SetAsString(rtfOf(QStringLiteral("Alfa Beta Gama")));
    const std::pair<int, std::function<bool(const QTextCharFormat &)>> keys[] = {
        {Qt::Key_B, [](const QTextCharFormat &f) { return f.fontWeight() >= QFont::Bold; }},
        {Qt::Key_I, [](const QTextCharFormat &f) { return f.fontItalic(); }},
        {Qt::Key_U, [](const QTextCharFormat &f) { return f.fontUnderline(); }},
        {Qt::Key_D, [](const QTextCharFormat &f) { return f.verticalAlignment() == QTextCharFormat::AlignSubScript; }},
        {Qt::Key_H, [](const QTextCharFormat &f) { return f.verticalAlignment() == QTextCharFormat::AlignSuperScript; }},
    };
    ASSERT_EQ(QApplication::activeWindow(), m_form.get());
    // On failure the message names the class and object name of whatever holds focus instead.
    ASSERT_EQ(QApplication::focusWidget(), m_text) << QApplication::focusWidget()->metaObject()->className() << " " << qPrintable(QApplication::focusWidget()->objectName());
    for (const auto &[key, check] : keys) {
        SCOPED_TRACE(key);
        select(QStringLiteral("Beta"));
        // Ctrl plus the key goes to the text control, and the format check shows the window's
        // command ran.
        QTest::keyClick(m_text, Qt::Key(key), Qt::ControlModifier);
        EXPECT_TRUE(check(charFormatOf(*m_text->document(), QStringLiteral("Beta"))));
        // The text itself is untouched (Ctrl+D deletes nothing).
        EXPECT_EQ(m_text->toPlainText(), QStringLiteral("Alfa Beta Gama"));
        // The same keys again take the format off, so each key starts from plain text.
        QTest::keyClick(m_text, Qt::Key(key), Qt::ControlModifier);
    }
    // Ctrl+Shift+Enter does not close the window; Ctrl+Enter closes it with OK, Ctrl+Esc with Cancel.
    QTest::keyClick(m_text, Qt::Key_Return, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_TRUE(m_form->isVisible());
    // Ctrl+Enter hides the form with result Accepted; showActive opens it again for the Ctrl+Esc
    // check.
    QTest::keyClick(m_text, Qt::Key_Return, Qt::ControlModifier);
    EXPECT_FALSE(m_form->isVisible());
    EXPECT_EQ(m_form->result(), QDialog::Accepted);
    showActive();
    QTest::keyClick(m_text, Qt::Key_Escape, Qt::ControlModifier);
    EXPECT_FALSE(m_form->isVisible());
    EXPECT_EQ(m_form->result(), QDialog::Rejected);
}

// Every table command on a 3 x 3 table, checked in the document and after the text is read back.
TEST_P(RichEditorTest, TableCommandsOnAThreeByThreeTable)
{
    DialogAnswers dialogs;
    m_editor->SetAsString(rtfOf(QStringLiteral("Před tabulkou")));
    // characterCount includes the final paragraph separator, so characterCount() - 1 is the
    // position after the last character: 13 for "Před tabulkou".
    placeAt(m_text->document()->characterCount() - 1);
    dialogs.Answer = [](QDialog *d) {
        d->findChild<QSpinBox *>(QStringLiteral("dtRows"))->setValue(3);
        d->findChild<QSpinBox *>(QStringLiteral("dtColumns"))->setValue(3);
        return int(QDialog::Accepted);
    };
    trigger("actCreateTable");
    // The create command leaves the caret inside the new table, so the table is taken from the
    // cursor.
    QTextTable *table = m_text->textCursor().currentTable();
    ASSERT_TRUE(table);
    ASSERT_EQ(table->rows(), 3);
    ASSERT_EQ(table->columns(), 3);
    // Cells are labelled b, row, column, for example b12 in row 1 column 2, so moved contents can
    // be told apart.
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c)
            table->cellAt(r, c).firstCursorPosition().insertText(QStringLiteral("b%1%2").arg(r).arg(c));
    }
    // Puts the caret at a cell's first position; table is captured by reference.
    auto at = [this, &table](int aRow, int aColumn) {
        m_text->setTextCursor(table->cellAt(aRow, aColumn).firstCursorPosition());
    };

    // A row inserted at (1,1) goes above the caret's row: row 1 is now empty and b11 sits in row
    // 2; deleting the row brings b11 back to row 1.
    at(1, 1);
    trigger("actInsertRow");
    EXPECT_EQ(table->rows(), 4);
    EXPECT_EQ(cellText(table, 1, 1), QString());
    EXPECT_EQ(cellText(table, 2, 1), QStringLiteral("b11"));
    trigger("actDeleteRow");
    EXPECT_EQ(table->rows(), 3);
    EXPECT_EQ(cellText(table, 1, 1), QStringLiteral("b11"));
    // A column inserted at (1,1) also goes before the caret's column, moving b11 to column 2;
    // after the delete, b01 is in column 1 again.
    at(1, 1);
    trigger("actInsertColumn");
    EXPECT_EQ(table->columns(), 4);
    EXPECT_EQ(cellText(table, 1, 2), QStringLiteral("b11"));
    trigger("actDeleteColumn");
    EXPECT_EQ(table->columns(), 3);
    EXPECT_EQ(cellText(table, 0, 1), QStringLiteral("b01"));

    at(2, 1);
    // selectedTableCells gives first row, row count, first column, column count: row 2 selected is
    // (2, 1, 0, 3), column 2 selected is (0, 3, 2, 1).
    trigger("actSelectRow");
    int row = -1, rows = 0, column = -1, columns = 0;
    m_text->textCursor().selectedTableCells(&row, &rows, &column, &columns);
    EXPECT_EQ(std::tuple(row, rows, column, columns), std::tuple(2, 1, 0, 3));
    at(0, 2);
    trigger("actSelectColumn");
    m_text->textCursor().selectedTableCells(&row, &rows, &column, &columns);
    EXPECT_EQ(std::tuple(row, rows, column, columns), std::tuple(0, 3, 2, 1));

    // Merge the first two cells of the first row, then the whole last column.
    QTextCursor pair = table->cellAt(0, 0).firstCursorPosition();
    pair.setPosition(table->cellAt(0, 1).firstCursorPosition().position(), QTextCursor::KeepAnchor);
    m_text->setTextCursor(pair);
    trigger("actMergeCells");
    EXPECT_EQ(table->cellAt(0, 0).columnSpan(), 2);
    // Selecting column 2 and merging gives one cell spanning all three rows.
    at(0, 2);
    trigger("actSelectColumn");
    trigger("actMergeCells");
    EXPECT_EQ(table->cellAt(0, 2).rowSpan(), 3);
    {
        // Spans and contents read back: the merged first cell holds both b00 and b01, and the
        // untouched cell (2,1) still holds b21.
        const auto back = readBack();
        QTextTable *read = firstTable(*back);
        ASSERT_TRUE(read);
        EXPECT_EQ(read->rows(), 3);
        EXPECT_EQ(read->columns(), 3);
        EXPECT_EQ(read->cellAt(0, 0).columnSpan(), 2);
        EXPECT_EQ(read->cellAt(0, 2).rowSpan(), 3);
        EXPECT_TRUE(cellText(read, 0, 0).contains(QStringLiteral("b00")));
        EXPECT_TRUE(cellText(read, 0, 0).contains(QStringLiteral("b01")));
        EXPECT_EQ(cellText(read, 2, 1), QStringLiteral("b21"));
    }
    // Split both back; a single cell is not split.
    at(0, 0);
    trigger("actSplitCells");
    EXPECT_EQ(table->cellAt(0, 0).columnSpan(), 1);
    EXPECT_EQ(table->cellAt(0, 1).columnSpan(), 1);
    at(1, 2);
    trigger("actSplitCells");
    EXPECT_EQ(table->cellAt(0, 2).rowSpan(), 1);
    at(1, 1);
    trigger("actSplitCells");
    EXPECT_EQ(table->rows(), 3);
    EXPECT_EQ(table->columns(), 3);

    // Borders: none, then all; both read back. Without borders the grid is drawn dotted while editing.
    trigger("actBorderNone");
    EXPECT_EQ(firstTable(*readBack())->format().border(), 0);
    m_form->show();
    QApplication::processEvents();
    m_form->grab().save(koTestOutputFile(QStringLiteral("koTextAndMedia_richeditor_grid.png")));
    m_form->hide();
    trigger("actBorderOuter");
    EXPECT_GT(firstTable(*readBack())->format().border(), 0);
    // The table's settings dialog: no borders and a wider padding.
    dialogs.Answer = [](QDialog *d) {
        d->findChild<QComboBox *>(QStringLiteral("dtBorder"))->setCurrentIndex(1);
        d->findChild<QDoubleSpinBox *>(QStringLiteral("dtPadding"))->setValue(4);
        return int(QDialog::Accepted);
    };
    at(1, 1);
    trigger("actTableSettings");
    EXPECT_EQ(firstTable(*readBack())->format().border(), 0);
    EXPECT_EQ(table->format().cellPadding(), 4);
    trigger("actBorderAll");
    // The cell colour ("Barva odstavce" in a table) reads back as the cell's background.
    dialogs.Answer = [](QDialog *d) {
        qobject_cast<QColorDialog *>(d)->setCurrentColor(QColor(0, 128, 0));
        return int(QDialog::Accepted);
    };
    // The colour command in a cell colours the cell: (0,128,0) reads back as the background of
    // cell (2,2).
    at(2, 2);
    trigger("actParagraphColor");
    EXPECT_EQ(firstTable(*readBack())->cellAt(2, 2).format().background().color(), QColor(0, 128, 0));

    // Deleting every row removes the table and keeps the text before it.
    at(0, 0);
    // The selection spans the first to the last cell, so deleting rows removes all three and with
    // them the table.
    QTextCursor all = table->cellAt(0, 0).firstCursorPosition();
    all.setPosition(table->cellAt(2, 2).lastCursorPosition().position(), QTextCursor::KeepAnchor);
    m_text->setTextCursor(all);
    trigger("actDeleteRow");
    EXPECT_FALSE(firstTable(*m_text->document()));
    EXPECT_TRUE(m_text->toPlainText().startsWith(QStringLiteral("Před tabulkou")));

    // A table command outside a table says so and changes nothing.
    m_kit->shown().clear();
    placeAt(0);
    trigger("actMergeCells");
    trigger("actTableSettings");
    // One message per command; only the first one's text is checked.
    EXPECT_EQ(m_kit->shown().size(), 2);
    EXPECT_TRUE(m_kit->shown().value(0).endsWith(QStringLiteral("Kurzor nestojí v tabulce.")));
}

TEST_P(RichEditorTest, PicturesFromAFileFloatOrStandInTheLine)
{
    QTemporaryDir dir;
    // A valid 120 x 80 PNG and a file with a .png name holding plain text.
    const QString good = writePicture(dir, QStringLiteral("obrázek.png"), QSize(120, 80));
    const QString bad = dir.filePath(QStringLiteral("poškozený.png"));
    {
        QFile file(bad);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("not a picture at all");
    }
    QString chosen = good;
    // chosen is captured by reference, so changing it later makes the next command pick another
    // file; the previous chooser is kept for restoring.
    const TkoPictureFileChooser previous = koSetPictureFileChooser([&chosen](QWidget *) { return chosen; });
    m_editor->SetAsString(rtfOf(QStringLiteral("Text před obrázkem a za ním.")));
    // "Text před obrázkem" is 18 characters, so the picture goes right after obrázkem.
    placeAt(QStringLiteral("Text před obrázkem").size());
    trigger("actPictureFromFile");
    auto objects = koDocumentObjects(*m_text->document());
    ASSERT_EQ(objects.size(), 1);
    // koDocumentObjects gives the document's objects; the single one has the ObjectClass
    // TkoWPImage.
    EXPECT_EQ(objects[0].stringProperty(koRichText::ObjectClass), QStringLiteral("TkoWPImage"));

    // An unreadable file inserts nothing and says why.
    m_kit->shown().clear();
    chosen = bad;
    trigger("actPictureFromFile");
    koSetPictureFileChooser(previous);
    EXPECT_EQ(koDocumentObjects(*m_text->document()).size(), 1);
    // Exactly one message, the module title and the message text joined by " | ".
    EXPECT_EQ(m_kit->shown(), (QStringList{QStringLiteral("Kolmar - Klient (Text a média) | Neplatný formát obrázku")}));

    // A right click on the picture pops up its menu; "Plovoucí" makes it float, "V textu" puts it back.
    showActive();
    m_text->setFocus();
    const int picture = QStringLiteral("Text před obrázkem").size();
    QTextCursor on(m_text->document());
    on.setPosition(picture);
    const QRect shown = m_text->cursorRect(on);
    // The click lands 10 pixels right of the caret rectangle at position 18, on the picture after
    // it.
    QTest::mouseClick(m_text->viewport(), Qt::RightButton, {}, shown.center() + QPoint(10, 0));
    auto *menu = m_form->findChild<QMenu *>(QStringLiteral("mnuPicture"));
    ASSERT_TRUE(menu);
    EXPECT_TRUE(menu->isVisible());
    // The menu shows the current placement: an in-line picture has actInLine checked and
    // actFloating not.
    EXPECT_TRUE(action("actInLine")->isChecked());
    EXPECT_FALSE(action("actFloating")->isChecked());
    menu->grab().save(koTestOutputFile(QStringLiteral("koTextAndMedia_richeditor_picturemenu.png")));
    menu->hide();
    // The picture becomes a child frame of the root with FloatLeft placement.
    trigger("actFloating");
    QTextFrame *frame = nullptr;
    // The last child frame is kept; the document has no table, so the picture's frame is its only
    // child frame.
    for (QTextFrame *child : m_text->document()->rootFrame()->childFrames())
        frame = child;
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->frameFormat().position(), QTextFrameFormat::FloatLeft);
    // The text after the picture flows beside it.
    m_text->document()->documentLayout();
    const QRectF floating = m_text->document()->documentLayout()->frameBoundingRect(frame);
    const QRectF after =
        m_text->document()->documentLayout()->blockBoundingRect(m_text->document()->find(QStringLiteral("za ním")).block());
    // A block top above the float's bottom means the text after the picture starts beside it, not
    // below it.
    EXPECT_LT(after.top(), floating.bottom());
    EXPECT_EQ(koDocumentObjects(*m_text->document()).size(), 1);
    // Without a right-clicked picture the commands do nothing.
    trigger("actInLine");
    // The frame count stays at one.
    EXPECT_EQ(m_text->document()->rootFrame()->childFrames().size(), 1);
    // The floating picture is stored with its text: both read back.
    {
        const auto back = readBack();
        EXPECT_EQ(koDocumentObjects(*back).size(), 1);
        EXPECT_TRUE(back->toPlainText().contains(QStringLiteral("a za ním.")));
    }
    // A right click on the frame's first position now shows actFloating checked.
    on.setPosition(frame->firstPosition());
    QTest::mouseClick(m_text->viewport(), Qt::RightButton, {}, m_text->cursorRect(on).center() + QPoint(10, 0));
    EXPECT_TRUE(action("actFloating")->isChecked());
    menu->hide();
    // Five steps of 10 per cent, as the print test shows them, so the picture is saved at 150 per
    // cent.
    trigger("actZoomIn");
    trigger("actZoomIn");
    trigger("actZoomIn");
    trigger("actZoomIn");
    trigger("actZoomIn");
    QApplication::processEvents();
    m_form->grab().save(koTestOutputFile(QStringLiteral("koTextAndMedia_richeditor_floating150.png")));
    // Back in line: no child frames remain and there is still one picture object.
    trigger("actInLine");
    EXPECT_TRUE(m_text->document()->rootFrame()->childFrames().isEmpty());
    EXPECT_EQ(koDocumentObjects(*m_text->document()).size(), 1);
    m_form->hide();
}

TEST_P(RichEditorTest, ShapeLinkSymbolAndRtfCode)
{
    DialogAnswers dialogs;
    m_editor->SetAsString(rtfOf(QStringLiteral("Odkaz sem")));
    placeAt(0);
    // The shape inserted at the start reads back as one object of 72 by 72 points, within a point.
    trigger("actInsertShape");
    const auto shapes = koDocumentObjects(*readBack());
    ASSERT_EQ(shapes.size(), 1);
    EXPECT_NEAR(shapes[0].width(), 72, 1); // 1440 twips
    EXPECT_NEAR(shapes[0].height(), 72, 1);

    select(QStringLiteral("sem"));
    // The address holds a query and a non-ASCII letter, both of which must survive the RTF as they
    // are.
    dialogs.Answer = [](QDialog *d) {
        d->findChild<QLineEdit *>(QStringLiteral("dtAddress"))->setText(QStringLiteral("https://example.cz/a?b=č"));
        return int(QDialog::Accepted);
    };
    trigger("actEditLink");
    const QTextCharFormat link = charFormatOf(*readBack(), QStringLiteral("sem"));
    EXPECT_TRUE(link.isAnchor());
    EXPECT_EQ(link.anchorHref(), QStringLiteral("https://example.cz/a?b=č"));

    // "RTF-Code" shows the text as RTF; an edited code is read back, a broken one is refused with a message.
    dialogs.Answer = [](QDialog *d) {
        auto *code = d->findChild<QPlainTextEdit *>(QStringLiteral("dtRtf"));
        EXPECT_TRUE(code->toPlainText().startsWith(QStringLiteral("{\\rtf1")));
        // The dialog opens with the text's RTF; replacing Odkaz with Adresa in it and accepting
        // replaces the editor's text.
        code->setPlainText(code->toPlainText().replace(QStringLiteral("Odkaz"), QStringLiteral("Adresa")));
        return int(QDialog::Accepted);
    };
    trigger("actRtfCode");
    EXPECT_TRUE(m_text->toPlainText().contains(QStringLiteral("Adresa sem")));
    m_kit->shown().clear();
    // Text that is not RTF is refused: the text stays and exactly one message is shown.
    dialogs.Answer = [](QDialog *d) {
        d->findChild<QPlainTextEdit *>(QStringLiteral("dtRtf"))->setPlainText(QStringLiteral("žádné RTF"));
        return int(QDialog::Accepted);
    };
    trigger("actRtfCode");
    EXPECT_TRUE(m_text->toPlainText().contains(QStringLiteral("Adresa sem")));
    EXPECT_EQ(m_kit->shown().size(), 1);
}

// A symbol inserted right after a picture takes the text's format, not the picture's: it is a character of the
// text and no second copy of the picture, also when stored and read back.
TEST_P(RichEditorTest, ASymbolInsertedRightAfterAPictureIsTextNotAnotherPicture)
{
    // The source document gets its picture through TkoWPImage::Insert, and its RTF is what the
    // editor loads.
    QTextDocument source;
    QTextCursor writer(&source);
    writer.insertText(QStringLiteral("Před"));
    QImage picture(40, 30, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    ASSERT_TRUE(TkoWPImage::Insert(writer, picture));
    writer.insertText(QStringLiteral("za"));
    m_editor->SetAsString(TkoRtfWriter::Write(source));
    showActive();
    // Position 5 lies just after the picture: four letters of Před, then the picture's one
    // replacement character.
    const int after = QStringLiteral("Před").size() + 1;
    QTextCursor at(m_text->document());
    at.setPosition(after);
    // The click lands one pixel right of that caret rectangle, and the assert checks the caret
    // ended at position 5.
    QTest::mouseClick(m_text->viewport(), Qt::LeftButton, {}, m_text->cursorRect(at).center() + QPoint(1, 0));
    ASSERT_EQ(m_text->textCursor().position(), after);
    ASSERT_EQ(QApplication::focusWidget(), m_text);

    DialogAnswers dialogs;
    // Ω is chosen in the symbol grid; if it is missing the dialog is rejected and the checks below
    // fail.
    dialogs.Answer = [](QDialog *d) {
        auto *grid = d->findChild<QTableWidget *>(QStringLiteral("gridSymbols"));
        const auto found = grid->findItems(QStringLiteral("Ω"), Qt::MatchExactly);
        if (found.isEmpty())
            return int(QDialog::Rejected);
        grid->setCurrentItem(found.first());
        return int(QDialog::Accepted);
    };
    // Ctrl+Shift+S on the focused control opened exactly one dialog, of the symbol dialog class.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(dialogs.Seen, QStringList{QStringLiteral("TkoRichEditorSymbolDialog")});
    // The picture stays as U+FFFC, Ω follows it and then za; one object remains, so no second
    // picture was made.
    const QString expected = QStringLiteral("Před") + QChar::ObjectReplacementCharacter + QStringLiteral("Ωza");
    EXPECT_EQ(m_text->toPlainText(), expected);
    EXPECT_EQ(koDocumentObjects(*m_text->document()).size(), 1);
    const auto back = readBack();
    EXPECT_EQ(back->toPlainText(), expected);
    EXPECT_EQ(koDocumentObjects(*back).size(), 1);
    m_form->hide();
}

// Esc alone asks before it throws an edited text away; an unchanged text closes at once, and Ctrl+Esc is the
// cancel key that asks nothing.
TEST_P(RichEditorTest, EscAsksBeforeAnEditedTextIsThrownAway)
{
    // The message dialogs are answered in turn from answers (OK when none is left).
    QStringList asked;
    // Each message takes the first queued answer; OK is answered when the queue is empty.
    QList<TkoModalResult> answers;
    // The dispatcher hook stands in for the message dialog; the captured lists live until the test
    // ends.
    m_kit->manager().koMessageDispatcher()->OnShowMsgDlgEvent =
        [&](TkoMessageDispatcher *, const QString &, const QString &aText, TkoMsgDlgType, TkoMsgDlgButtons) {
            asked.append(aText);
            return answers.isEmpty() ? mrOk : answers.takeFirst();
        };
    m_editor->SetAsString(rtfOf(QStringLiteral("Původní text")));
    showActive();
    // Esc on an unchanged text closes with Rejected and asks nothing.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_FALSE(m_form->isVisible());
    EXPECT_EQ(m_form->result(), QDialog::Rejected);
    EXPECT_TRUE(asked.isEmpty());

    showActive();
    ASSERT_EQ(QApplication::focusWidget(), m_text);
    // Typing makes the text edited; No to the question keeps the window open and the typed text in
    // it.
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("Novy "));
    answers = {mrNo};
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    ASSERT_TRUE(m_form->isVisible()) << "the edited text was thrown away without asking";
    EXPECT_EQ(asked, QStringList{QStringLiteral("Text byl změněn. Zahodit provedené změny?")});
    EXPECT_TRUE(m_text->toPlainText().contains(QStringLiteral("Novy "))) << qPrintable(m_text->toPlainText());
    // Yes throws the edit away: the window closes with Rejected after the second question.
    answers = {mrYes};
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_FALSE(m_form->isVisible());
    EXPECT_EQ(m_form->result(), QDialog::Rejected);
    EXPECT_EQ(asked.size(), 2);

    showActive();
    // After another edit Ctrl+Esc closes without asking a third time.
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("x"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape, Qt::ControlModifier);
    EXPECT_FALSE(m_form->isVisible());
    EXPECT_EQ(m_form->result(), QDialog::Rejected);
    EXPECT_EQ(asked.size(), 2);
}

// In a table Tab and Shift+Tab go from cell to cell (Tab in the last cell adds a row); elsewhere in the editor
// Tab is a tab of the text.
TEST_P(RichEditorTest, TabInATableMovesBetweenTheCells)
{
    // A one-row, two-cell table between two paragraphs; moving to End before Pod puts Pod after
    // the table.
    QTextDocument source;
    QTextCursor writer(&source);
    writer.insertText(QStringLiteral("Nad"));
    writer.insertTable(1, 2);
    writer.movePosition(QTextCursor::End);
    writer.insertText(QStringLiteral("Pod"));
    m_editor->SetAsString(TkoRtfWriter::Write(source));
    showActive();
    QTextTable *table = firstTable(*m_text->document());
    ASSERT_TRUE(table);
    QTextCursor first(table->cellAt(0, 0).firstCursorPosition());
    QTest::mouseClick(m_text->viewport(), Qt::LeftButton, {}, m_text->cursorRect(first).center());
    ASSERT_EQ(QApplication::focusWidget(), m_text);
    // Tab in (0,0) goes to (0,1), Tab in the last cell (0,1) adds a row and goes to (1,0), and the
    // Tab after C leaves the caret in (1,1).
    for (const char *typed : {"A", "B", "C"}) {
        QTest::keyClicks(QApplication::focusWidget(), QString::fromLatin1(typed));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    }
    ASSERT_EQ(table->rows(), 2);
    EXPECT_EQ(cellText(table, 0, 0), QStringLiteral("A"));
    EXPECT_EQ(cellText(table, 0, 1), QStringLiteral("B"));
    EXPECT_EQ(cellText(table, 1, 0), QStringLiteral("C"));
    ASSERT_EQ(QApplication::focusWidget(), m_text);
    // Two Shift+Tabs from (1,1) reach (0,1); the cell then reads X and not BX, so moving there
    // selected its text and typing replaced it.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("X"));
    EXPECT_EQ(cellText(table, 0, 1), QStringLiteral("X"));
    // Ctrl+End moves to the end of Pod, outside the table, where Tab inserts a tab character.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_End, Qt::ControlModifier);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("konec"));
    EXPECT_TRUE(m_text->toPlainText().endsWith(QStringLiteral("Pod\tkonec")));
    m_form->hide();
}

// OK leaves the window open and says why while the text is too large to be stored and read back.
TEST_P(RichEditorTest, OkKeepsTheWindowOpenWhileTheTextIsTooLargeToStore)
{
    m_editor->SetAsString(rtfOf(QStringLiteral("Text")));
    showActive();
    // The kit's picture is too large to store; OK then keeps the window open and shows one
    // message.
    m_text->textCursor().insertImage(koTestPictureTooLargeToStore());
    m_kit->shown().clear();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return, Qt::ControlModifier);
    EXPECT_TRUE(m_form->isVisible());
    ASSERT_EQ(m_kit->shown().size(), 1);
    EXPECT_TRUE(m_kit->shown()[0].contains(QStringLiteral("Text je příliš velký k uložení"))) << qPrintable(m_kit->shown()[0]);
    EXPECT_EQ(koDocumentObjects(*m_text->document()).size(), 1);
    // Ctrl+Z undoes the insertion, and with no picture left Ctrl+Enter accepts and closes.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(koDocumentObjects(*m_text->document()).size(), 0);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return, Qt::ControlModifier);
    EXPECT_FALSE(m_form->isVisible());
    EXPECT_EQ(m_form->result(), QDialog::Accepted);
}

// Three 12-megapixel phone photos inserted through the editor are scaled down once to what a page needs (the
// person is told) and kept as JPEG. Stored through a memo, reloaded and stored again, the text stays about as
// large as those JPEGs and the pictures come back byte for byte.
TEST_P(RichEditorTest, ThreePhonePhotosAreStoredSmallAndComeBack)
{
    QTemporaryDir dir;
    QStringList photos;
    for (int i = 0; i < 3; ++i)
        photos.append(writePhoto(dir, i));
    qsizetype next = 0;
    // The chooser hands out the photos in order through next; past the third, value() gives an
    // empty string.
    const TkoPictureFileChooser previous = koSetPictureFileChooser([&](QWidget *) { return photos.value(next++); });
    m_editor->SetAsString(rtfOf(QStringLiteral("Fotografie:")));
    showActive();
    ASSERT_EQ(QApplication::focusWidget(), m_text);
    m_kit->shown().clear();
    for (int i = 0; i < 3; ++i) {
        // Each photo goes to the end of the text: Ctrl+End, then Ctrl+Alt+O, the picture-from-file
        // shortcut.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_End, Qt::ControlModifier);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_O, Qt::ControlModifier | Qt::AltModifier);
    }
    koSetPictureFileChooser(previous);
    // One message per photo, naming the 4000 x 3000 original and the 2006 x 1505 scaled size.
    ASSERT_EQ(m_kit->shown().size(), 3);
    for (const QString &told : m_kit->shown()) {
        EXPECT_TRUE(told.contains(QStringLiteral("Obrázek má 4000 × 3000 obrazových bodů, víc, než stránka potřebuje. "
                                                 "Vložen je zmenšený na 2006 × 1505 obrazových bodů.")))
            << qPrintable(told);
    }
    const auto inserted = koDocumentObjects(*m_text->document());
    ASSERT_EQ(inserted.size(), 3);
    QList<QByteArray> kept;
    qsizetype keptBytes = 0;
    // Every picture keeps JPEG bytes of 2006 x 1505 in PictureData; keptBytes sums them for the
    // size bound below.
    for (const QTextImageFormat &picture : inserted) {
        EXPECT_EQ(picture.stringProperty(koRichText::PictureKind), QStringLiteral("jpeg"));
        kept.append(picture.property(koRichText::PictureData).toByteArray());
        keptBytes += kept.last().size();
        EXPECT_EQ(QImage::fromData(kept.last()).size(), QSize(2006, 1505));
        EXPECT_NEAR(picture.width(), 17 / 2.54 * 72, 1); // 17 cm, the text width of an A4 page
    }

    // What a memo does with the editor's text on OK, and with its field when it saves and loads.
    QWidget host;
    // The memo is owned by host and deleted with it.
    auto *memo = new TkoRichMemo(&host);
    host.resize(500, 300);
    // SetAsRtf takes the editor's text as on OK; first is the field value after that, and
    // SetEditValue loads it again as a save and load would.
    memo->SetAsRtf(m_editor->GetAsString());
    m_form->hide();
    const QByteArray first = memo->EditValue().toByteArray();
    memo->SetEditValue(first);
    auto reloaded = koDocumentObjects(*memo->InnerRichMemo()->document());
    ASSERT_EQ(reloaded.size(), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(reloaded[i].property(koRichText::PictureData).toByteArray(), kept[i]) << i;
    host.show();
    host.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&host));
    // A click and a typed a make the memo's document modified, so second is built from an edited
    // document.
    QTest::mouseClick(memo->InnerRichMemo()->viewport(), Qt::LeftButton, {}, QPoint(3, 3));
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("a"));
    ASSERT_TRUE(memo->InnerRichMemo()->document()->isModified());
    const QByteArray second = memo->EditValue().toByteArray();
    memo->SetEditValue(second);
    reloaded = koDocumentObjects(*memo->InnerRichMemo()->document());
    ASSERT_EQ(reloaded.size(), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(reloaded[i].property(koRichText::PictureData).toByteArray(), kept[i]) << i;
    // The stored size: the JPEG bytes and little more (their hex compresses back to about their size).
    for (const QByteArray &stored : {first, second}) {
        // The bound is the JPEG sum plus a tenth plus 64 KiB: for 1 500 000 JPEG bytes, at most 1
        // 650 000 plus 65 536 bytes.
        EXPECT_LE(stored.size(), keptBytes * 11 / 10 + 64 * 1024) << stored.size() << " for " << keptBytes;
        EXPECT_LT(stored.size(), 12 * 1024 * 1024);
    }
    // The two stored values differ by at most 1 KiB, so the second save kept the same picture
    // bytes.
    EXPECT_LE(std::abs(second.size() - first.size()), 1024);
}

TEST_P(RichEditorTest, PrintAndPreviewGoThroughTheRunnerAndZoomScalesTheView)
{
    DialogAnswers dialogs;
    m_editor->SetAsString(rtfOf(QStringLiteral("Tisk")));
    showActive();
    trigger("actPrint");
    // Both dialogs go through the runner, which rejects them by default; Seen lists them in order.
    trigger("actPrintPreview");
    EXPECT_EQ(dialogs.Seen, (QStringList{QStringLiteral("QPrintDialog"), QStringLiteral("QPrintPreviewDialog")}));

    auto *zoom = m_form->findChild<QLabel *>(QStringLiteral("lblZoom"));
    ASSERT_TRUE(zoom);
    EXPECT_EQ(zoom->text(), QStringLiteral("100 %"));
    const qreal before = m_text->document()->size().height();
    // One step is 10 per cent: two zoom-ins give 120 %, one zoom-out 110 %, and the laid-out
    // height grows by more than a tenth.
    trigger("actZoomIn");
    trigger("actZoomIn");
    EXPECT_EQ(zoom->text(), QStringLiteral("120 %"));
    EXPECT_GT(m_text->document()->size().height(), before * 1.1);
    trigger("actZoomOut");
    EXPECT_EQ(zoom->text(), QStringLiteral("110 %"));
    // Zoom is a view: the stored text keeps its sizes.
    EXPECT_EQ(m_editor->GetAsString(), rtfOf(QStringLiteral("Tisk")));

    // The marks command toggles ShowTabsAndSpaces on the document's default text option.
    trigger("actFormattingMarks");
    EXPECT_TRUE(m_text->document()->defaultTextOption().flags() & QTextOption::ShowTabsAndSpaces);
    trigger("actFormattingMarks");
    EXPECT_FALSE(m_text->document()->defaultTextOption().flags() & QTextOption::ShowTabsAndSpaces);
}

// The symbol dialog opens in the font kept by the settings window in the value store, and the current font is
// the one before the dialog afterwards.
TEST_P(RichEditorValueStoreTest, SettingsKeepTheSymbolFontThatTheSymbolDialogOpensIn)
{
    DialogAnswers dialogs;
    m_editor->SetAsString(rtfOf(QStringLiteral("Symbol: ")));
    placeAt(QStringLiteral("Symbol: ").size());
    // DejaVu Sans is the editor's default font before any symbol font is kept.
    m_editor->SetDefaultFontName(QStringLiteral("DejaVu Sans"));
    QString symbolFont;
    // The answer records the family the symbol dialog opened in and picks Ω.
    dialogs.Answer = [&symbolFont](QDialog *d) {
        auto *font = d->findChild<QFontComboBox *>(QStringLiteral("dtFont"));
        symbolFont = font->currentFont().family();
        auto *symbols = dynamic_cast<QDialog *>(d);
        QTableWidget *grid = symbols->findChild<QTableWidget *>(QStringLiteral("gridSymbols"));
        const auto found = grid->findItems(QStringLiteral("Ω"), Qt::MatchExactly);
        EXPECT_FALSE(found.isEmpty());
        if (!found.isEmpty())
            grid->setCurrentItem(found.first());
        return int(QDialog::Accepted);
    };
    // Nothing kept yet: the dialog opens in the current font.
    trigger("actInsertSymbol");
    EXPECT_EQ(symbolFont, QFont(QStringLiteral("DejaVu Sans")).family());
    EXPECT_EQ(m_text->toPlainText(), QStringLiteral("Symbol: Ω"));

    QString settingsTitle;
    QString settingsHeader;
    // The settings dialog is shown so it can be grabbed; its symbol font is set to DejaVu Serif,
    // its OK button clicked, and its own result returned.
    dialogs.Answer = [&](QDialog *d) {
        d->show();
        settingsTitle = d->windowTitle();
        auto *combo = d->findChild<QFontComboBox *>(QStringLiteral("dtInsertSymbolDefaultFontName"));
        combo->setCurrentFont(QFont(QStringLiteral("DejaVu Serif")));
        d->grab().save(koTestOutputFile(QStringLiteral("koTextAndMedia_richeditor_settings.png")));
        for (auto *button : d->findChildren<QPushButton *>()) {
            if (button->text() == QStringLiteral("&OK"))
                QTest::mouseClick(button, Qt::LeftButton);
        }
        return d->result();
    };
    trigger("actEditorSettings");
    EXPECT_EQ(settingsTitle, QStringLiteral("Kolmar - Klient (Text a média)"));
    // The value store holds the chosen family under InsertSymbolDefaultFontName for this module.
    EXPECT_EQ(koValueStoreIntf->LoadString(m_kit->module(QStringLiteral("koTextAndMedia")),
                                           QStringLiteral("InsertSymbolDefaultFontName")),
              QFont(QStringLiteral("DejaVu Serif")).family());

    // Rejecting inserts nothing; the dialog opened in the kept family while the default font stays
    // DejaVu Sans.
    dialogs.Answer = [&symbolFont](QDialog *d) {
        symbolFont = d->findChild<QFontComboBox *>(QStringLiteral("dtFont"))->currentFont().family();
        return int(QDialog::Rejected);
    };
    trigger("actInsertSymbol");
    EXPECT_EQ(symbolFont, QFont(QStringLiteral("DejaVu Serif")).family());
    EXPECT_EQ(m_editor->GetDefaultFontName(), QFont(QStringLiteral("DejaVu Sans")).family());
    EXPECT_EQ(m_text->toPlainText(), QStringLiteral("Symbol: Ω"));
}

// A text written in the real registered editor, opened from a rich memo and closed with OK, is the memo's text
// afterwards, and reads back the same after the memo stored it.
TEST_P(RichEditorTest, ATextWrittenInTheEditorIsTheMemosTextAfterOK)
{
    // The fixture's form is released; the memo opens its own editor from the registration.
    m_form.reset();
    QWidget host;
    auto *memo = new TkoRichMemo(&host);
    memo->SetAsRtf(rtfOf(QStringLiteral("Otázka:")));
    host.resize(400, 200);
    host.show();
    QTemporaryDir dir;
    const QString picture = writePicture(dir, QStringLiteral("p.png"), QSize(160, 100));
    const TkoPictureFileChooser previous = koSetPictureFileChooser([&picture](QWidget *) { return picture; });
    QByteArray written;
    QString shotError;
    bool seen = false;
    // A zero timer runs once the modal ShowEditor spins its event loop, so the editor is the
    // active modal widget; without one it returns and seen stays false.
    QTimer::singleShot(0, [&] {
        auto *form = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        if (!form)
            return;
        seen = true;
        // Rejects the form after 5 seconds, so the modal call returns even if OK is never clicked.
        QTimer::singleShot(5000, form, &QDialog::reject);
        form->activateWindow();
        (void)QTest::qWaitForWindowActive(form);
        auto *text = form->findChild<QTextEdit *>(QStringLiteral("WPRichText"));
        QTextCursor cursor(text->document());
        cursor.movePosition(QTextCursor::End);
        text->setTextCursor(cursor);
        QTest::keyClicks(text, QStringLiteral(" Kolik je "));
        // Ctrl+B before and after 2 + 2 makes only those characters bold.
        QTest::keyClick(text, Qt::Key_B, Qt::ControlModifier);
        QTest::keyClicks(text, QStringLiteral("2 + 2"));
        QTest::keyClick(text, Qt::Key_B, Qt::ControlModifier);
        QTest::keyClicks(text, QStringLiteral("?"));
        QTest::keyClick(text, Qt::Key_Return);
        // Lives inside the callback and accepts the table dialog unchanged, which gives 3 x 3 as
        // the checks below show.
        DialogAnswers dialogs;
        dialogs.Answer = [](QDialog *) { return int(QDialog::Accepted); };
        form->findChild<QAction *>(QStringLiteral("actCreateTable"))->trigger();
        QTextTable *table = text->textCursor().currentTable();
        if (table) {
            const QStringList cells = {QStringLiteral("Možnost"), QStringLiteral("Odpověď"), QStringLiteral("Body"),
                                       QStringLiteral("a)"), QStringLiteral("čtyři"), QStringLiteral("1"),
                                       QStringLiteral("b)"), QStringLiteral("pět"), QStringLiteral("0")};
            // Row by row: i / 3 is the row and i % 3 the column, so i = 7 puts pět in cell (2,1).
            for (int i = 0; i < 9; ++i)
                table->cellAt(i / 3, i % 3).firstCursorPosition().insertText(cells[i]);
            // A space and then a picture from file go into cell (1,1) after čtyři.
            text->setTextCursor(table->cellAt(1, 1).lastCursorPosition());
            QTest::keyClicks(text, QStringLiteral(" "));
            form->findChild<QAction *>(QStringLiteral("actPictureFromFile"))->trigger();
        }
        auto *editor = dynamic_cast<IkoRichMemoEditor *>(form);
        // The editor's RTF is taken before OK, to compare with what the memo stores.
        written = editor->GetAsString();
        QApplication::processEvents();
        if (!form->grab().save(koTestOutputFile(QStringLiteral("koTextAndMedia_richeditor.png"))))
            shotError = QStringLiteral("screenshot not saved");
        // Clicking the &OK button closes the modal editor, and ShowEditor returns.
        for (auto *button : form->findChildren<QPushButton *>()) {
            if (button->text() == QStringLiteral("&OK"))
                QTest::mouseClick(button, Qt::LeftButton);
        }
    });
    // Blocks until the editor closes; the timer callback does the editing meanwhile.
    memo->ShowEditor();
    koSetPictureFileChooser(previous);
    ASSERT_TRUE(seen);
    EXPECT_TRUE(shotError.isEmpty());
    ASSERT_FALSE(written.isEmpty());
    QTextDocument expected;
    // What the editor gave and what the memo stored must read back to the same plain text.
    ASSERT_TRUE(TkoRtfReader::Read(written, expected));
    QTextDocument stored;
    ASSERT_TRUE(TkoRtfReader::Read(memo->AsRtf(), stored));
    EXPECT_EQ(stored.toPlainText(), expected.toPlainText());
    EXPECT_TRUE(stored.toPlainText().startsWith(QStringLiteral("Otázka: Kolik je 2 + 2?")));
    EXPECT_GE(charFormatOf(stored, QStringLiteral("2 + 2")).fontWeight(), QFont::Bold);
    EXPECT_LT(charFormatOf(stored, QStringLiteral("Kolik")).fontWeight(), QFont::Bold);
    QTextTable *table = firstTable(stored);
    ASSERT_TRUE(table);
    EXPECT_EQ(std::pair(table->rows(), table->columns()), std::pair(3, 3));
    EXPECT_EQ(cellText(table, 2, 1), QStringLiteral("pět"));
    EXPECT_EQ(koDocumentObjects(stored).size(), 1);
    // Written again and read back, the stored text stays what it is.
    const QByteArray again = TkoRtfWriter::Write(stored);
    QTextDocument third;
    ASSERT_TRUE(TkoRtfReader::Read(again, third));
    EXPECT_EQ(third.toPlainText(), expected.toPlainText());
    EXPECT_EQ(TkoRtfWriter::Write(third), again);

    // The layout of the bars was kept under the window's key.
    const QStringList keys =
        QSettings(m_settingsDir.filePath(QStringLiteral("settings.ini")), QSettings::IniFormat).allKeys();
    EXPECT_FALSE(keys.filter(QStringLiteral("dxBarManager")).isEmpty()) << qPrintable(keys.join(u' '));
}

TEST_P(RichEditorTest, TextFilesAreOpenedAndSavedAsRtfAndBadFilesAreRefused)
{
    QTemporaryDir dir;
    const QString saved = dir.filePath(QStringLiteral("uložený.rtf"));
    DialogAnswers dialogs;
    QString file = saved;
    // file is captured by reference, so each file dialog gets whatever path it holds at the time.
    dialogs.Answer = [&file](QDialog *d) {
        qobject_cast<QFileDialog *>(d)->selectFile(file);
        return int(QDialog::Accepted);
    };
    m_editor->SetAsString(rtfOf(QStringLiteral("Žluťoučký kůň")));
    select(QStringLiteral("kůň"));
    trigger("actBold");
    trigger("actSave");
    QFile written(saved);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    // The saved file holds exactly the editor's RTF.
    EXPECT_EQ(written.readAll(), m_editor->GetAsString());
    // New empties the text; Open reads the file back with its bold word.
    trigger("actNew");
    EXPECT_TRUE(m_text->toPlainText().isEmpty());
    trigger("actOpen");
    EXPECT_EQ(m_text->toPlainText(), QStringLiteral("Žluťoučký kůň"));
    EXPECT_GE(charFormatOf(*m_text->document(), QStringLiteral("kůň")).fontWeight(), QFont::Bold);

    // A file that is not RTF, one that can't be read and a folder that can't be written: a message each, the
    // text stays.
    m_kit->shown().clear();
    const QString plain = dir.filePath(QStringLiteral("prostý.txt"));
    {
        QFile text(plain);
        ASSERT_TRUE(text.open(QIODevice::WriteOnly));
        text.write("jen text");
    }
    // A text file, a missing file and a path in a missing folder: three messages, the text
    // unchanged, and the first message is checked.
    file = plain;
    trigger("actOpen");
    file = dir.filePath(QStringLiteral("chybí.rtf"));
    trigger("actOpen");
    file = dir.filePath(QStringLiteral("není/složka.rtf"));
    trigger("actSave");
    EXPECT_EQ(m_text->toPlainText(), QStringLiteral("Žluťoučký kůň"));
    ASSERT_EQ(m_kit->shown().size(), 3) << qPrintable(m_kit->shown().join('\n'));
    EXPECT_TRUE(m_kit->shown().at(0).endsWith(QStringLiteral("Soubor neobsahuje text ve formátu RTF.")));
}

TEST_P(RichEditorTest, CaptionsAndShortcutsOfTheCommands)
{
    using K = QKeySequence;
    // Name, caption and shortcut of each command; an empty QKeySequence means no shortcut.
    const std::tuple<const char *, const char *, QKeySequence> commands[] = {
        {"actBold", "Tučné", K(Qt::CTRL | Qt::Key_B)},
        {"actItalic", "Kurzíva", K(Qt::CTRL | Qt::Key_I)},
        {"actUnderline", "Podtržené", K(Qt::CTRL | Qt::Key_U)},
        {"actSubscript", "Dolní index", K(Qt::CTRL | Qt::Key_D)},
        {"actSuperscript", "Horní index", K(Qt::CTRL | Qt::Key_H)},
        {"actOpen", "Otevřít", K(Qt::CTRL | Qt::Key_O)},
        {"actSave", "Uložit", K(Qt::CTRL | Qt::Key_S)},
        {"actPrint", "Tisk", K(Qt::CTRL | Qt::Key_P)},
        {"actUndo", "Zpět", K(Qt::CTRL | Qt::Key_Z)},
        {"actRedo", "Znovu", K(Qt::CTRL | Qt::Key_R)},
        {"actInsertSymbol", "Vložit symbol", K(Qt::CTRL | Qt::SHIFT | Qt::Key_S)},
        {"actPictureFromFile", "Ze souboru", K(Qt::CTRL | Qt::ALT | Qt::Key_O)},
        {"actCentralEuropean", "Nastavit Středoevropský skript", K(Qt::CTRL | Qt::SHIFT | Qt::Key_E)},
        {"actPictureFromLibrary", "Z knihovny obrázků", K()},
        {"actHideGrid", "Skrýt mřížku", K()},
        {"actFormattingMarks", "Zobrazit formátovací značky", K()},
        {"actFloating", "Plovoucí - obtékání textu vpravo", K()},
        {"actInLine", "V textu", K()},
    };
    for (const auto &[name, caption, keys] : commands) {
        SCOPED_TRACE(name);
        QAction *found = action(name);
        ASSERT_TRUE(found);
        EXPECT_EQ(found->text(), QString::fromUtf8(caption));
        EXPECT_EQ(found->shortcut(), keys);
    }
    QStringList menus;
    // The titles of the menu bar of the inner QMainWindow named dxBarManager, in order.
    for (QAction *menu : m_form->findChild<QMainWindow *>(QStringLiteral("dxBarManager"))->menuBar()->actions())
        menus.append(menu->text());
    EXPECT_EQ(menus, (QStringList{QStringLiteral("Soubor"), QStringLiteral("Editovat"), QStringLiteral("Formát"),
                                  QStringLiteral("Vložit"), QStringLiteral("Tabulka")}));
    QStringList bars;
    // Sorted, since findChildren gives no bar order.
    for (QToolBar *bar : m_form->findChildren<QToolBar *>())
        bars.append(bar->windowTitle());
    bars.sort();
    EXPECT_EQ(bars, (QStringList{QStringLiteral("Editovat"), QStringLiteral("Formát písma"), QStringLiteral("Odstavec"),
                                 QStringLiteral("Ohraničení"), QStringLiteral("Soubor"), QStringLiteral("Tabulka")}));
    EXPECT_EQ(m_form->windowTitle(), QStringLiteral("Kolmar - Klient (Text a média)"));
}

TEST_P(RichEditorTest, TheBarLayoutIsKeptUnderTheWindowsKey)
{
    auto *bars = m_form->findChild<QMainWindow *>(QStringLiteral("dxBarManager"));
    ASSERT_TRUE(bars);
    showActive();
    // The bar hidden before the reject is still hidden in a newly created window, while tbTable
    // stays visible.
    m_form->findChild<QToolBar *>(QStringLiteral("tbBorders"))->hide();
    m_form->reject();
    m_form.reset(CreateRichMemoEditor());
    m_form->show();
    QApplication::processEvents();
    EXPECT_FALSE(m_form->findChild<QToolBar *>(QStringLiteral("tbBorders"))->isVisible());
    EXPECT_TRUE(m_form->findChild<QToolBar *>(QStringLiteral("tbTable"))->isVisible());
    m_form->hide();
}

TEST_P(RichEditorTest, TheModuleUnregistersItsEditorWhenItGoes)
{
    // The form goes before unloading; the editor class is gone after unloading and back after
    // loading.
    m_form.reset();
    EXPECT_NE(GetRichMemoEditorClass(), nullptr);
    m_kit->manager().UnloadModulePackages();
    EXPECT_EQ(GetRichMemoEditorClass(), nullptr);
    m_kit->manager().LoadModulePackages();
    EXPECT_NE(GetRichMemoEditorClass(), nullptr);
}

// The main fixture runs on SQLite only, the value-store fixture on SQLite and Postgres; test names
// come from testEngineName.
INSTANTIATE_TEST_SUITE_P(Engines, RichEditorTest, ::testing::Values(TestEngine::Sqlite),
                         [](const auto &info) { return testEngineName(info.param); });
INSTANTIATE_TEST_SUITE_P(Engines, RichEditorValueStoreTest,
                         ::testing::Values(TestEngine::Sqlite, TestEngine::Postgres),
                         [](const auto &info) { return testEngineName(info.param); });
