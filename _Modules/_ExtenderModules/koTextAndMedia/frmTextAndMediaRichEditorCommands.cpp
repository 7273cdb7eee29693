/*
 * Carries out the editor window's menu and tool bar commands on its QTextEdit. Character
 * attributes go through MergeFormat, which applies them and then refreshes the tool bar.
 * Multi-step paragraph, list and table changes are wrapped in edit blocks of a text cursor, so
 * they undo in one step. Dialogs are opened through koRunRichEditorDialog. ShowCurrentFormat
 * mirrors the caret's attributes into the checks, colour icons and combos; it sets m_updating
 * while doing so, so that ApplyFontName and ApplyFontSize ignore the combos' own change signals.
 * Table commands need the caret in a table and otherwise only report that through ShowMessage.
 */
#include "frmTextAndMediaRichEditor.h"
#include "frmTextAndMediaImages.h"

#include "frmTextAndMediaRichEditorDialogs.h"
#include "frmTextAndMediaRichEditorSettings.h"
#include "koRichEditorCommands.h"
#include "koTextAndMediaResUnit.h"
#include "koTextAndMediaUnit.h"

#include <koApplicationServices.h>
#include <koFileDialogs.h>
#include <koPictureFile.h>
#include <koRichMemoObjects.h>
#include <koRtfReader.h>
#include <koRtfWriter.h>
#include <koValueStoreIntfUnit.h>

#include <QAction>
#include <QColorDialog>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFile>
#include <QFileDialog>
#include <QFontComboBox>
#include <QFontDialog>
#include <QImage>
#include <QPainter>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QScopeGuard>
#include <QSpinBox>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextList>
#include <QTextTable>

// The commands of the editor window's menus and tool bars.

namespace {

// Turns a UTF-8 literal, such as the module's resource strings, into a QString.
QString tr8(const char *aText)
{
    return QString::fromUtf8(aText);
}

// Indent of one step of "Zvětšit odsazení", in points (half an inch).
constexpr qreal IndentStep = 36;

// The shape "Vložit tvar" inserts: a filled square of 1440 x 1440 twips (one inch) in colour 0 (black).
QImage shapePicture()
{
    QImage picture(96, 96, QImage::Format_RGB32);
    picture.fill(Qt::black);
    return picture;
}

} // namespace

// mergeCurrentCharFormat applies only the properties set in aFormat, to the selection or, without
// one, to the attributes of the next typed text. The tool bar is refreshed afterwards so its
// checks follow the change.
void TfrmTextAndMediaRichEditor::MergeFormat(const QTextCharFormat &aFormat)
{
    m_editor->mergeCurrentCharFormat(aFormat);
    ShowCurrentFormat();
}

// The colour command shows the colour at the caret as its icon (and keeps it as its data).
void TfrmTextAndMediaRichEditor::ShowColor(QAction *aAction, const QColor &aColor)
{
    // A repaint is skipped only when the colour is unchanged and an icon already exists. The first
    // call for an action always paints, because its icon is still null.
    if (aAction->data().value<QColor>() == aColor && !aAction->icon().isNull())
        return;
    aAction->setData(aColor);
    QPixmap swatch(16, 16);
    swatch.fill(aColor);
    QPainter painter(&swatch);
    painter.setPen(Qt::darkGray);
    painter.drawRect(0, 0, 15, 15);
    painter.end();
    aAction->setIcon(QIcon(swatch));
}

void TfrmTextAndMediaRichEditor::ShowCurrentFormat()
{
    // The scope guard clears m_updating on every way out. Otherwise the combos' change signals
    // would stay ignored and ApplyFontName or ApplyFontSize would never act again.
    m_updating = true;
    const auto done = qScopeGuard([this] { m_updating = false; });
    const QTextCharFormat format = m_editor->currentCharFormat();
    // The combos show the window's default font name and size, not the attributes of the character
    // at the caret.
    m_fontName->setCurrentFont(QFont(GetDefaultFontName()));
    m_fontSize->setCurrentText(QString::number(GetDefaultFontSize()));
    // Missing colour properties fall back to black text and a white background, so the icons
    // always have a defined colour.
    const QColor text = format.hasProperty(QTextFormat::ForegroundBrush) ? format.foreground().color() : QColor(Qt::black);
    const QColor back = format.hasProperty(QTextFormat::BackgroundBrush) ? format.background().color() : QColor(Qt::white);
    // The paragraph colour is only read from a table cell's background; outside a table it shows
    // white.
    QColor paragraph = Qt::white;
    if (const QTextTable *table = m_editor->textCursor().currentTable()) {
        const QTextCharFormat cell = table->cellAt(m_editor->textCursor()).format();
        if (cell.hasProperty(QTextFormat::BackgroundBrush))
            paragraph = cell.background().color();
    }
    ShowColor(Action(QStringLiteral("actTextColor")), text);
    ShowColor(Action(QStringLiteral("actBackColor")), back);
    ShowColor(Action(QStringLiteral("actParagraphColor")), paragraph);
    Action(QStringLiteral("actBold"))->setChecked(format.fontWeight() >= QFont::DemiBold);
    Action(QStringLiteral("actItalic"))->setChecked(format.fontItalic());
    Action(QStringLiteral("actUnderline"))->setChecked(format.fontUnderline());
    Action(QStringLiteral("actStrike"))->setChecked(format.fontStrikeOut());
    Action(QStringLiteral("actSubscript"))->setChecked(format.verticalAlignment() == QTextCharFormat::AlignSubScript);
    Action(QStringLiteral("actSuperscript"))->setChecked(format.verticalAlignment() == QTextCharFormat::AlignSuperScript);
    // Only the horizontal bits count. Left is checked when none of justify, centre, right or
    // trailing is set, so a paragraph with no alignment shows as left.
    const Qt::Alignment alignment = m_editor->textCursor().blockFormat().alignment() & Qt::AlignHorizontal_Mask;
    Action(QStringLiteral("actAlignJustify"))->setChecked(alignment & Qt::AlignJustify);
    Action(QStringLiteral("actAlignCenter"))->setChecked(alignment & Qt::AlignHCenter);
    Action(QStringLiteral("actAlignRight"))->setChecked(alignment & (Qt::AlignRight | Qt::AlignTrailing));
    Action(QStringLiteral("actAlignLeft"))->setChecked(!(alignment & (Qt::AlignJustify | Qt::AlignHCenter | Qt::AlignRight | Qt::AlignTrailing)));
    const QTextList *list = m_editor->textCursor().currentList();
    // Without a list the style is 0, which matches neither check. In Qt's enum the bullet styles
    // run from ListSquare up to ListDisc, and the numbered styles lie below ListSquare.
    const int style = list ? list->format().style() : 0;
    Action(QStringLiteral("actBullets"))->setChecked(list && style >= QTextListFormat::ListSquare && style <= QTextListFormat::ListDisc);
    Action(QStringLiteral("actNumbering"))->setChecked(list && style < QTextListFormat::ListSquare);
}

void TfrmTextAndMediaRichEditor::ApplyFontName()
{
    // Ignores the change made by ShowCurrentFormat itself, so the font shown is not applied back.
    if (m_updating)
        return;
    SetDefaultFontName(m_fontName->currentFont().family());
    m_editor->setFocus();
}

void TfrmTextAndMediaRichEditor::ApplyFontSize()
{
    if (m_updating)
        return;
    bool ok = false;
    // A decimal comma is accepted: "10,5" becomes "10.5" and gives 10.5 points.
    const double size = m_fontSize->currentText().trimmed().replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&ok);
    // Text that is not a number, or lies outside 1 to 1638 points, is not applied.
    // ShowCurrentFormat then puts the shown size back into the combo.
    if (!ok || size < 1 || size > 1638) {
        ShowCurrentFormat();
        return;
    }
    QTextCharFormat format;
    format.setFontPointSize(size);
    MergeFormat(format);
    m_editor->setFocus();
}

void TfrmTextAndMediaRichEditor::ToggleBold()
{
    QTextCharFormat format;
    // Any weight from DemiBold up counts as bold, so a toggle on DemiBold text sets Normal rather
    // than Bold.
    format.setFontWeight(m_editor->currentCharFormat().fontWeight() >= QFont::DemiBold ? QFont::Normal : QFont::Bold);
    MergeFormat(format);
}

void TfrmTextAndMediaRichEditor::ToggleItalic()
{
    QTextCharFormat format;
    format.setFontItalic(!m_editor->currentCharFormat().fontItalic());
    MergeFormat(format);
}

void TfrmTextAndMediaRichEditor::ToggleUnderline()
{
    QTextCharFormat format;
    format.setFontUnderline(!m_editor->currentCharFormat().fontUnderline());
    MergeFormat(format);
}

void TfrmTextAndMediaRichEditor::ToggleStrike()
{
    QTextCharFormat format;
    format.setFontStrikeOut(!m_editor->currentCharFormat().fontStrikeOut());
    MergeFormat(format);
}

void TfrmTextAndMediaRichEditor::ToggleSubscript()
{
    QTextCharFormat format;
    // Subscript and superscript share one property. Switching one on replaces the other, and
    // switching it off sets AlignNormal.
    const bool on = m_editor->currentCharFormat().verticalAlignment() == QTextCharFormat::AlignSubScript;
    format.setVerticalAlignment(on ? QTextCharFormat::AlignNormal : QTextCharFormat::AlignSubScript);
    MergeFormat(format);
}

void TfrmTextAndMediaRichEditor::ToggleSuperscript()
{
    QTextCharFormat format;
    const bool on = m_editor->currentCharFormat().verticalAlignment() == QTextCharFormat::AlignSuperScript;
    format.setVerticalAlignment(on ? QTextCharFormat::AlignNormal : QTextCharFormat::AlignSuperScript);
    MergeFormat(format);
}

void TfrmTextAndMediaRichEditor::ChooseTextColor()
{
    // The dialog starts at the caret's text colour. A cancelled dialog or an invalid colour leaves
    // the text unchanged.
    QColorDialog dialog(m_editor->currentCharFormat().foreground().color(), this);
    if (koRunRichEditorDialog(&dialog) != QDialog::Accepted || !dialog.currentColor().isValid())
        return;
    QTextCharFormat format;
    format.setForeground(dialog.currentColor());
    MergeFormat(format);
}

void TfrmTextAndMediaRichEditor::ChooseBackColor()
{
    // The background dialog always starts at white, not at the caret's current background.
    QColorDialog dialog(Qt::white, this);
    if (koRunRichEditorDialog(&dialog) != QDialog::Accepted || !dialog.currentColor().isValid())
        return;
    QTextCharFormat format;
    format.setBackground(dialog.currentColor());
    MergeFormat(format);
}

// The stored text keeps the background of table cells, not of other paragraphs.
void TfrmTextAndMediaRichEditor::ChooseParagraphColor()
{
    QTextCursor cursor = m_editor->textCursor();
    QTextTable *table = cursor.currentTable();
    if (!table) {
        ShowMessage(tr8(_STR_RE_ParagraphColorOnlyInTable));
        return;
    }
    QColorDialog dialog(Qt::white, this);
    if (koRunRichEditorDialog(&dialog) != QDialog::Accepted || !dialog.currentColor().isValid())
        return;
    int firstRow = 0, rows = 1, firstColumn = 0, columns = 1;
    // With a selection over several cells the whole selected rectangle is coloured. For example,
    // rows 1 to 2 and columns 0 to 2 give firstRow 1, rows 2, firstColumn 0 and columns 3, so six
    // cells. Otherwise only the caret's cell, with one row and one column, is coloured.
    if (cursor.hasComplexSelection()) {
        cursor.selectedTableCells(&firstRow, &rows, &firstColumn, &columns);
    } else {
        const QTextTableCell cell = table->cellAt(cursor);
        firstRow = cell.row();
        firstColumn = cell.column();
    }
    // The edit block makes the colouring of all cells one undo step.
    cursor.beginEditBlock();
    for (int r = firstRow; r < firstRow + rows; ++r) {
        for (int c = firstColumn; c < firstColumn + columns; ++c) {
            QTextTableCell cell = table->cellAt(r, c);
            QTextCharFormat format = cell.format();
            format.setBackground(dialog.currentColor());
            cell.setFormat(format);
        }
    }
    cursor.endEditBlock();
}

void TfrmTextAndMediaRichEditor::AlignLeft()
{
    // AlignAbsolute keeps left and right fixed on the page instead of following the text
    // direction.
    m_editor->setAlignment(Qt::AlignLeft | Qt::AlignAbsolute);
    ShowCurrentFormat();
}

void TfrmTextAndMediaRichEditor::AlignCenter()
{
    m_editor->setAlignment(Qt::AlignHCenter);
    ShowCurrentFormat();
}

void TfrmTextAndMediaRichEditor::AlignRight()
{
    m_editor->setAlignment(Qt::AlignRight | Qt::AlignAbsolute);
    ShowCurrentFormat();
}

void TfrmTextAndMediaRichEditor::AlignJustify()
{
    m_editor->setAlignment(Qt::AlignJustify);
    ShowCurrentFormat();
}

void TfrmTextAndMediaRichEditor::ToggleBullets()
{
    const QTextList *list = m_editor->textCursor().currentList();
    // The caret's list counts as bulleted when its style lies between ListSquare and ListDisc.
    // Toggling then removes the list, and any other case makes a disc list.
    const bool bulleted = list && list->format().style() <= QTextListFormat::ListDisc
                          && list->format().style() >= QTextListFormat::ListSquare;
    SetListStyle(bulleted ? QTextListFormat::ListStyleUndefined : QTextListFormat::ListDisc);
}

void TfrmTextAndMediaRichEditor::ToggleNumbering()
{
    const QTextList *list = m_editor->textCursor().currentList();
    // Any style below ListSquare is a numbered one; a numbered list is removed, otherwise a
    // decimal list is made.
    const bool numbered = list && list->format().style() < QTextListFormat::ListSquare;
    SetListStyle(numbered ? QTextListFormat::ListStyleUndefined : QTextListFormat::ListDecimal);
}

// Puts the selected paragraphs in one list of that style, or takes them out of their lists.
void TfrmTextAndMediaRichEditor::SetListStyle(int aStyle)
{
    QTextCursor cursor = m_editor->textCursor();
    cursor.beginEditBlock();
    // ListStyleUndefined means removing. Each block from the one holding the selection start up to
    // the one holding its end leaves its list, and its block indent is reset to 0 so it does not
    // keep the list's inset.
    if (aStyle == QTextListFormat::ListStyleUndefined) {
        QTextDocument *document = m_editor->document();
        QTextBlock block = document->findBlock(cursor.selectionStart());
        const QTextBlock last = document->findBlock(cursor.selectionEnd());
        while (block.isValid()) {
            if (QTextList *list = block.textList()) {
                list->remove(block);
                QTextCursor blockCursor(block);
                QTextBlockFormat format = blockCursor.blockFormat();
                format.setIndent(0);
                blockCursor.setBlockFormat(format);
            }
            // The end block is compared before stepping on, so a selection that ends inside a
            // block still takes that block.
            if (block == last)
                break;
            block = block.next();
        }
    } else if (QTextList *list = cursor.currentList(); list && !cursor.hasSelection()) {
        QTextListFormat format = list->format();
        format.setStyle(QTextListFormat::Style(aStyle));
        list->setFormat(format);
    } else {
        QTextListFormat format;
        format.setStyle(QTextListFormat::Style(aStyle));
        // A new list starts at level 1 and takes every paragraph the selection touches.
        format.setIndent(1);
        cursor.createList(format);
    }
    cursor.endEditBlock();
    ShowCurrentFormat();
}

void TfrmTextAndMediaRichEditor::IndentLess()
{
    ChangeIndent(-1);
}

void TfrmTextAndMediaRichEditor::IndentMore()
{
    ChangeIndent(+1);
}

// A list item moves a level; another paragraph moves its left indent by half an inch (not below 0).
void TfrmTextAndMediaRichEditor::ChangeIndent(int aDelta)
{
    QTextCursor cursor = m_editor->textCursor();
    if (QTextList *list = cursor.currentList()) {
        QTextListFormat format = list->format();
        // The level is set on the list's format, so it applies to that whole list. It is kept
        // between 1 and 9: at 9 a further step stays at 9, and at 1 a step back stays at 1.
        format.setIndent(qBound(1, format.indent() + aDelta, 9));
        list->setFormat(format);
        return;
    }
    QTextDocument *document = m_editor->document();
    QTextBlock block = document->findBlock(cursor.selectionStart());
    const QTextBlock last = document->findBlock(cursor.selectionEnd());
    cursor.beginEditBlock();
    while (block.isValid()) {
        QTextCursor blockCursor(block);
        QTextBlockFormat format = block.blockFormat();
        // The margin changes by 36 points a step and never goes below 0. For example, 36 becomes 0
        // after one IndentLess, and a further IndentLess keeps it at 0.
        format.setLeftMargin(qMax<qreal>(0, format.leftMargin() + aDelta * IndentStep));
        blockCursor.setBlockFormat(format);
        if (block == last)
            break;
        block = block.next();
    }
    cursor.endEditBlock();
}

void TfrmTextAndMediaRichEditor::ChooseFont()
{
    // The dialog is preset with the default font name and size, plus the bold, italic, underline
    // and strike-out state at the caret.
    QFont current(GetDefaultFontName());
    current.setPointSize(GetDefaultFontSize());
    const QTextCharFormat now = m_editor->currentCharFormat();
    current.setBold(now.fontWeight() >= QFont::DemiBold);
    current.setItalic(now.fontItalic());
    current.setUnderline(now.fontUnderline());
    current.setStrikeOut(now.fontStrikeOut());
    QFontDialog dialog(current, this);
    if (koRunRichEditorDialog(&dialog) != QDialog::Accepted)
        return;
    const QFont chosen = dialog.currentFont();
    QTextCharFormat format;
    format.setFontFamilies(QStringList{chosen.family()});
    // pointSizeF is not positive when the font was sized in pixels, and then the size is left as
    // it is.
    if (chosen.pointSizeF() > 0)
        format.setFontPointSize(chosen.pointSizeF());
    // Weight is reduced to Bold or Normal, so a DemiBold or Black choice is stored as one of those
    // two.
    format.setFontWeight(chosen.bold() ? QFont::Bold : QFont::Normal);
    format.setFontItalic(chosen.italic());
    format.setFontUnderline(chosen.underline());
    format.setFontStrikeOut(chosen.strikeOut());
    MergeFormat(format);
}

// The text is Unicode in the editor and every font of the stored text is written in the Central European
// character set, so there is nothing to convert; the command only lays the text out again.
void TfrmTextAndMediaRichEditor::SetCentralEuropean()
{
    QTextDocument *document = m_editor->document();
    // Marking the whole document dirty makes the editor lay out and repaint it without changing
    // any text.
    document->markContentsDirty(0, document->characterCount());
}

void TfrmTextAndMediaRichEditor::ParagraphDialog()
{
    QTextCursor cursor = m_editor->textCursor();
    const QTextBlockFormat current = cursor.blockFormat();
    TkoRichEditorParagraphDialog dialog(this);
    // Only the left, right, centre and justify bits are looked up. When no entry of the combo
    // holds that value, findData gives -1 and qMax falls back to the first entry.
    const int alignment = int(current.alignment() & (Qt::AlignLeft | Qt::AlignRight | Qt::AlignHCenter | Qt::AlignJustify));
    dialog.dtAlignment()->setCurrentIndex(qMax(0, dialog.dtAlignment()->findData(alignment)));
    dialog.dtLeft()->setValue(current.leftMargin());
    dialog.dtRight()->setValue(current.rightMargin());
    dialog.dtFirst()->setValue(current.textIndent());
    dialog.dtBefore()->setValue(current.topMargin());
    dialog.dtAfter()->setValue(current.bottomMargin());
    if (koRunRichEditorDialog(&dialog) != QDialog::Accepted)
        return;
    QTextBlockFormat format;
    format.setAlignment(Qt::Alignment(dialog.dtAlignment()->currentData().toInt()));
    format.setLeftMargin(dialog.dtLeft()->value());
    format.setRightMargin(dialog.dtRight()->value());
    format.setTextIndent(dialog.dtFirst()->value());
    format.setTopMargin(dialog.dtBefore()->value());
    format.setBottomMargin(dialog.dtAfter()->value());
    // mergeBlockFormat applies these values to every block the selection touches, or only to the
    // caret's block.
    cursor.mergeBlockFormat(format);
    ShowCurrentFormat();
}

void TfrmTextAndMediaRichEditor::BulletsDialog()
{
    TkoRichEditorListDialog dialog(this);
    const QTextList *list = m_editor->textCursor().currentList();
    // A caret outside a list looks up ListStyleUndefined, so the dialog preselects the entry that
    // removes the list, if it has one.
    const int style = list ? list->format().style() : QTextListFormat::ListStyleUndefined;
    dialog.dtStyle()->setCurrentIndex(qMax(0, dialog.dtStyle()->findData(style)));
    if (koRunRichEditorDialog(&dialog) != QDialog::Accepted)
        return;
    SetListStyle(dialog.dtStyle()->currentData().toInt());
}

void TfrmTextAndMediaRichEditor::InsertSymbol()
{
    const QString before = GetDefaultFontName();
    // The font before the dialog comes back whatever happens in it.
    const auto restore = qScopeGuard([this, before] { SetDefaultFontName(before); });
    QString fontName;
    // The symbol font comes from the value store when it is installed and holds one, and otherwise
    // from the window's default font.
    if (koValueStoreIntf && koValueStoreIntf->IsInstalled())
        fontName = koValueStoreIntf->LoadString(koTextAndMedia, tr8(_STR_RE_SymbolFontKey));
    if (fontName.isEmpty())
        fontName = before;
    TkoRichEditorSymbolDialog dialog(this);
    dialog.resize(dialog.sizeHint() + QSize(71, 60));
    dialog.dtFont()->setCurrentFont(QFont(fontName));
    if (koRunRichEditorDialog(&dialog) != QDialog::Accepted || dialog.Symbol().isEmpty())
        return;
    // Only the symbol gets the chosen font family; the other attributes come from the caret's
    // format.
    QTextCharFormat format = koTextFormat(m_editor->currentCharFormat());
    format.setFontFamilies(QStringList{dialog.dtFont()->currentFont().family()});
    m_editor->textCursor().insertText(dialog.Symbol(), format);
}

void TfrmTextAndMediaRichEditor::InsertPictureFromFile()
{
    const QString fileName = koChoosePictureFile(this);
    if (fileName.isEmpty())
        return;
    QFile file(fileName);
    QTextCursor cursor = m_editor->textCursor();
    // A file that cannot be opened is not read and gets a default FileInsert instead. Its Inserted
    // flag decides whether the format message appears.
    const TkoWPImage::FileInsert inserted =
        file.open(QIODevice::ReadOnly) ? TkoWPImage::InsertFile(cursor, file.readAll()) : TkoWPImage::FileInsert();
    if (!inserted.Inserted) {
        ShowMessage(tr8(_STR_ImageFormatNotSupported));
        return;
    }
    // InsertFile works on a copy of the caret, so the copy is set back to move the editor's caret
    // to where the insert left it.
    m_editor->setTextCursor(cursor);
    if (inserted.Scaled) {
        // The message is filled in this order: original width, original height, stored width,
        // stored height.
        ShowMessage(tr8(_STR_RE_PictureScaled)
                        .arg(inserted.Original.width())
                        .arg(inserted.Original.height())
                        .arg(inserted.Stored.width())
                        .arg(inserted.Stored.height()));
    }
}

void TfrmTextAndMediaRichEditor::InsertPictureFromLibrary()
{
    QByteArray bytes;
    {
        // The library window lives only in this block, so it is destroyed before the picture goes
        // into the text.
        TfrmTextAndMediaImages library;
        library.ActivateSelectionMode();
        if (koRunRichEditorDialog(&library) != QDialog::Accepted)
            return;
        bytes = library.SelectedImageBytes();
    }
    // A library that was accepted without a selected picture gives no bytes, and nothing is
    // inserted.
    if (bytes.isEmpty())
        return;
    // The picture keeps its stored bytes where the page can show them as they are (as a file inserted would).
    QTextCursor cursor = m_editor->textCursor();
    const TkoWPImage::FileInsert inserted = TkoWPImage::InsertFile(cursor, bytes);
    if (!inserted.Inserted) {
        ShowMessage(tr8(_STR_ImageFormatNotSupported));
        return;
    }
    m_editor->setTextCursor(cursor);
}

void TfrmTextAndMediaRichEditor::InsertShape()
{
    QTextCursor cursor = m_editor->textCursor();
    // The shape is inserted as an ordinary picture at the caret, and the caret then follows it.
    TkoWPImage::Insert(cursor, shapePicture());
    m_editor->setTextCursor(cursor);
}

void TfrmTextAndMediaRichEditor::EditLink()
{
    QTextCursor cursor = m_editor->textCursor();
    const QTextCharFormat current = cursor.charFormat();
    // Without a selection the whole link the caret stands in is edited.
    if (!cursor.hasSelection() && current.isAnchor()) {
        const QString href = current.anchorHref();
        QTextBlock block = cursor.block();
        // Only the fragment of the caret's block that has the same address and contains the caret
        // is selected. A link whose parts carry different formats is therefore taken only in that
        // part.
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (fragment.charFormat().anchorHref() == href && fragment.contains(cursor.position())) {
                cursor.setPosition(fragment.position());
                cursor.setPosition(fragment.position() + fragment.length(), QTextCursor::KeepAnchor);
                break;
            }
        }
    }
    TkoRichEditorLinkDialog dialog(this);
    dialog.dtText()->setText(cursor.selectedText());
    dialog.dtAddress()->setText(current.anchorHref());
    if (koRunRichEditorDialog(&dialog) != QDialog::Accepted)
        return;
    const QString address = dialog.dtAddress()->text().trimmed();
    QString text = dialog.dtText()->text();
    // An empty text falls back to the address. When both are empty the command does nothing, so
    // nothing is deleted.
    if (text.isEmpty())
        text = address;
    if (text.isEmpty())
        return;
    QTextCharFormat format = current;
    // An empty address turns the text back into plain text: no anchor, no underline and the
    // default colour. Any other address makes a blue, underlined link.
    format.setAnchor(!address.isEmpty());
    format.setAnchorHref(address);
    format.setFontUnderline(!address.isEmpty());
    if (address.isEmpty())
        format.clearForeground();
    else
        format.setForeground(QColor(Qt::blue));
    // insertText replaces the selection, or the whole link found above, with the new text.
    cursor.insertText(text, format);
}

void TfrmTextAndMediaRichEditor::ShowRtfCode()
{
    TkoRichEditorRtfDialog dialog(this);
    // The RTF bytes are shown and read back as Latin-1, one character per byte, so the text
    // round-trips without conversion.
    dialog.dtRtf()->setPlainText(QString::fromLatin1(GetAsString()));
    if (koRunRichEditorDialog(&dialog) != QDialog::Accepted)
        return;
    const QByteArray rtf = dialog.dtRtf()->toPlainText().toLatin1();
    // The edited code is first parsed into a scratch document. If it is not readable RTF, the
    // message appears and the editor's text stays untouched.
    QTextDocument checked;
    QString error;
    if (!TkoRtfReader::Read(rtf, checked, &error)) {
        ShowMessage(error.isEmpty() ? tr8(_STR_RE_NotRtf) : error);
        return;
    }
    QTextCursor all(m_editor->document());
    all.select(QTextCursor::Document);
    // Clearing and reading are one edit block, so a single undo brings back the old text.
    all.beginEditBlock();
    all.removeSelectedText();
    TkoRtfReader::Read(rtf, *m_editor->document());
    all.endEditBlock();
    // The zoom is applied again so the newly read content shows at the window's current zoom.
    SetZoom(m_zoom);
}

void TfrmTextAndMediaRichEditor::CreateTable()
{
    TkoRichEditorTableDialog dialog(true, this);
    if (koRunRichEditorDialog(&dialog) != QDialog::Accepted)
        return;
    QTextCursor cursor = m_editor->textCursor();
    cursor.beginEditBlock();
    QTextTable *table = koRichEditorCommands::InsertTable(cursor, dialog.dtRows()->value(), dialog.dtColumns()->value());
    // Border entry 0 means borders shown.
    koRichEditorCommands::SetTableBorders(cursor, dialog.dtBorder()->currentIndex() == 0);
    QTextTableFormat format = table->format();
    format.setCellPadding(dialog.dtPadding()->value());
    table->setFormat(format);
    cursor.endEditBlock();
    // The caret is put into the first cell of the new table.
    m_editor->setTextCursor(table->cellAt(0, 0).firstCursorPosition());
}

void TfrmTextAndMediaRichEditor::TableSettings()
{
    QTextCursor cursor = m_editor->textCursor();
    QTextTable *table = cursor.currentTable();
    if (!table) {
        ShowMessage(tr8(_STR_RE_OnlyInTable));
        return;
    }
    TkoRichEditorTableDialog dialog(false, this);
    // A table whose border width is above 0 shows the "borders shown" entry, index 0.
    dialog.dtBorder()->setCurrentIndex(table->format().border() > 0 ? 0 : 1);
    dialog.dtPadding()->setValue(table->format().cellPadding());
    if (koRunRichEditorDialog(&dialog) != QDialog::Accepted)
        return;
    cursor.beginEditBlock();
    koRichEditorCommands::SetTableBorders(cursor, dialog.dtBorder()->currentIndex() == 0);
    QTextTableFormat format = table->format();
    format.setCellPadding(dialog.dtPadding()->value());
    table->setFormat(format);
    cursor.endEditBlock();
}

void TfrmTextAndMediaRichEditor::TableCommand(bool (*aCommand)(QTextCursor &))
{
    QTextCursor cursor = m_editor->textCursor();
    if (!cursor.currentTable()) {
        ShowMessage(tr8(_STR_RE_OnlyInTable));
        return;
    }
    cursor.beginEditBlock();
    // aCommand works on a copy of the caret. The editor's caret takes the copy only when the
    // command reports that it did something.
    const bool done = aCommand(cursor);
    cursor.endEditBlock();
    if (done)
        m_editor->setTextCursor(cursor);
}

void TfrmTextAndMediaRichEditor::TableBorders(bool aShown)
{
    QTextCursor cursor = m_editor->textCursor();
    // SetTableBorders reports false when the cursor is not in a table, and that case gives the
    // message.
    if (!koRichEditorCommands::SetTableBorders(cursor, aShown))
        ShowMessage(tr8(_STR_RE_OnlyInTable));
}

void TfrmTextAndMediaRichEditor::FileNew()
{
    m_editor->selectAll();
    m_editor->textCursor().removeSelectedText();
    // Resetting the character format keeps the next typed text from carrying the attributes of the
    // deleted text.
    m_editor->setCurrentCharFormat(QTextCharFormat());
}

// The purpose under which the RTF files' dialogs remember their folder.
const QString RichTextFilesPurpose = QStringLiteral("RTF");

void TfrmTextAndMediaRichEditor::FileOpen()
{
    QFileDialog dialog(this, tr8(_STR_RE_Open), QString(), tr8(_STR_RE_RtfFilter));
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setDirectory(koFileDialogFolder(RichTextFilesPurpose));
    if (koRunRichEditorDialog(&dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    const QString fileName = dialog.selectedFiles().constFirst();
    // The folder is remembered as soon as a file is chosen, before it is known that the file can
    // be read.
    koRememberFileDialogFolder(RichTextFilesPurpose, fileName);
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        ShowMessage(tr8(_STR_RE_FileNotRead).arg(fileName));
        return;
    }
    const QByteArray rtf = file.readAll();
    // Bytes that are not RTF are rejected before SetAsString, so the current text stays as it is.
    if (!TkoRtfReader::IsRtf(rtf)) {
        ShowMessage(tr8(_STR_RE_NotRtf));
        return;
    }
    SetAsString(rtf);
}

void TfrmTextAndMediaRichEditor::FileSave()
{
    QFileDialog dialog(this, tr8(_STR_RE_Save), QString(), tr8(_STR_RE_RtfFilter));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(QStringLiteral("rtf"));
    dialog.setDirectory(koFileDialogFolder(RichTextFilesPurpose));
    if (koRunRichEditorDialog(&dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    const QString fileName = dialog.selectedFiles().constFirst();
    koRememberFileDialogFolder(RichTextFilesPurpose, fileName);
    QFile file(fileName);
    const QByteArray rtf = GetAsString();
    // Saving counts as failed unless the file opens, every byte of the RTF is written and the
    // flush succeeds.
    if (!file.open(QIODevice::WriteOnly) || file.write(rtf) != rtf.size() || !file.flush()) {
        ShowMessage(tr8(_STR_RE_FileNotWritten).arg(fileName));
        return;
    }
}

void TfrmTextAndMediaRichEditor::FilePrint()
{
    // HighResolution lays the document out at the printer's own resolution.
    QPrinter printer(QPrinter::HighResolution);
    QPrintDialog dialog(&printer, this);
    if (koRunRichEditorDialog(&dialog) != QDialog::Accepted)
        return;
    m_editor->document()->print(&printer);
}

void TfrmTextAndMediaRichEditor::FilePrintPreview()
{
    QPrinter printer(QPrinter::HighResolution);
    QPrintPreviewDialog dialog(&printer, this);
    // The preview calls paintRequested whenever it needs pages again, such as after a page setup
    // change, and each time the current document is printed onto its printer.
    connect(&dialog, &QPrintPreviewDialog::paintRequested, this,
            [this](QPrinter *aPrinter) { m_editor->document()->print(aPrinter); });
    koRunRichEditorDialog(&dialog);
}

void TfrmTextAndMediaRichEditor::ShowMessage(const QString &aText)
{
    // Every message of these commands is shown under the same caption string.
    ShowMsg(tr8(_STR_TAM_DateEditCaption), aText);
}
