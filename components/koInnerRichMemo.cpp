/*
 * Rich-text editing control with its own key handling, table-cell navigation and RTF clipboard.
 * koIsRichMemoKey is the single list of the memo's keys: event() consults it on ShortcutOverride
 * so a window shortcut on those keys is served first, and keyPressEvent consults it again to send
 * the key to HandleMemoKey, which applies a format change through mergeCurrentCharFormat. Tab
 * handling sits in event() because QTextEdit uses Tab for focus before keyPressEvent runs.
 * ReplaceDocument and PrepareDocument keep every shown document at the memo font and a margin of
 * 1, and the three clipboard overrides send data through koRichTextClipboard before falling back
 * to QTextEdit.
 */
#include "koInnerRichMemo.h"

#include "koGuard.h"
#include "koRichMemoObjects.h"
#include "koRichTextClipboard.h"

#include <QKeyEvent>
#include <QMimeData>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextTable>

#include <memory>

namespace {

QFont memoFont()
{
    QFont font(QStringLiteral("Tahoma"));
    font.setPointSize(8);
    return font;
}

// Keeps only Ctrl, Shift, Alt and Meta, so flags such as the keypad flag on arrow keys do not make
// the exact comparisons below fail.
Qt::KeyboardModifiers significant(Qt::KeyboardModifiers aModifiers)
{
    return aModifiers & (Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier | Qt::MetaModifier);
}

} // namespace

bool koIsRichMemoKey(int aKey, Qt::KeyboardModifiers aModifiers)
{
    // Only two shapes count: F2 with nothing held, or one of the listed letters and arrows with
    // Ctrl alone. Ctrl+Shift+B, for example, is not a memo key.
    const Qt::KeyboardModifiers held = significant(aModifiers);
    if (held == Qt::NoModifier)
        return aKey == Qt::Key_F2;
    if (held != Qt::ControlModifier)
        return false;
    switch (aKey) {
    case Qt::Key_B:
    case Qt::Key_I:
    case Qt::Key_U:
    case Qt::Key_H:
    case Qt::Key_D:
    case Qt::Key_N:
    case Qt::Key_Up:
    case Qt::Key_Down:
        return true;
    default:
        return false;
    }
}

bool koMoveToNeighbourCell(QTextCursor &aCursor, bool aForward)
{
    QTextTable *table = aCursor.currentTable();
    if (!table)
        return false;
    const QTextTableCell cell = table->cellAt(aCursor);
    int row = cell.row();
    // Forward skips past the whole span of a merged cell. In a 3-column table, a cell at column 1
    // spanning 2 gives column 3, which wraps to column 0 of the next row.
    int column = aForward ? cell.column() + cell.columnSpan() : cell.column() - 1;
    if (aForward && column >= table->columns()) {
        column = 0;
        row += cell.rowSpan();
        if (row >= table->rows()) {
            // Tab in the last cell grows the table by one row and moves into its first cell. With
            // 2 rows, the append makes 3, so the row becomes 2.
            table->appendRows(1);
            row = table->rows() - 1;
        }
    } else if (!aForward && column < 0) {
        if (row == 0)
            return true;
        --row;
        column = table->columns() - 1;
    }
    const QTextTableCell target = table->cellAt(row, column);
    // Anchored at the cell's first position and moved with KeepAnchor to its last, so the target
    // cell's whole text ends up selected.
    aCursor.setPosition(target.firstCursorPosition().position());
    aCursor.setPosition(target.lastCursorPosition().position(), QTextCursor::KeepAnchor);
    return true;
}

TkoCustomInnerRichMemo::TkoCustomInnerRichMemo(QWidget *aParent)
    : QTextEdit(aParent)
{
    setObjectName(QStringLiteral("InnerRichMemo"));
    setFrameShape(QFrame::NoFrame);
    setLineWrapMode(QTextEdit::WidgetWidth);
    setAcceptRichText(true);
    setTabChangesFocus(true);
    setFont(memoFont());
    ReplaceDocument(new QTextDocument(this));
}

void TkoCustomInnerRichMemo::ReplaceDocument(QTextDocument *aDocument)
{
    // QTextEdit deletes the document it made itself when another takes its place; one of ours goes here.
    QTextDocument *old = document();
    // Decided before setParent. Only a document whose parent was this control is deleted, never
    // the incoming one, and a document owned elsewhere is left alone.
    const bool ours = old && old != aDocument && old->parent() == this;
    aDocument->setParent(this);
    PrepareDocument(*aDocument);
    setDocument(aDocument);
    if (ours)
        delete old;
    // Emitted after setDocument, so listeners already see the new document.
    emit DocumentReplaced();
}

void TkoCustomInnerRichMemo::PrepareDocument(QTextDocument &aDocument)
{
    // Each change lays the whole text out again, so a document prepared before it was filled is left as it is.
    const QFont font = memoFont();
    if (aDocument.defaultFont() != font)
        aDocument.setDefaultFont(font);
    if (aDocument.documentMargin() != 1)
        aDocument.setDocumentMargin(1);
}

qreal TkoCustomInnerRichMemo::CurrentFontSize() const
{
    const qreal size = currentCharFormat().fontPointSize();
    // fontPointSize is 0 when the current format sets no size, which falls back to the document
    // default.
    return size > 0 ? size : document()->defaultFont().pointSizeF();
}

QString TkoCustomInnerRichMemo::CurrentFontName() const
{
    const QStringList families = currentCharFormat().fontFamilies().toStringList();
    return families.isEmpty() ? document()->defaultFont().family() : families.first();
}

bool TkoCustomInnerRichMemo::event(QEvent *aEvent)
{
    // QTextEdit claims some of the memo's keys as its own editing keys (Ctrl+D deletes on some desktops), which
    // would hide a window's shortcut on them. The memo's keys leave the window's shortcuts first say, as the
    // other controls of a form do; with no such shortcut the key arrives here as a key press.
    if (aEvent->type() == QEvent::ShortcutOverride) {
        const auto *key = static_cast<QKeyEvent *>(aEvent);
        if (koIsRichMemoKey(key->key(), key->modifiers())) {
            // Ignoring the override and returning false lets the window's shortcut map take the
            // key. Without such a shortcut, Qt then delivers it as an ordinary key press to
            // keyPressEvent.
            aEvent->ignore();
            return false;
        }
    }
    // Tab is taken for moving the focus before it reaches keyPressEvent; in a table it moves between cells.
    if (aEvent->type() == QEvent::KeyPress && !isReadOnly()) {
        const auto *key = static_cast<QKeyEvent *>(aEvent);
        const Qt::KeyboardModifiers held = significant(key->modifiers());
        const bool tab = key->key() == Qt::Key_Tab && held == Qt::NoModifier;
        // Shift+Tab usually arrives as Key_Backtab with Shift held, so both key codes are
        // accepted.
        const bool backTab = (key->key() == Qt::Key_Backtab || key->key() == Qt::Key_Tab) && held == Qt::ShiftModifier;
        QTextCursor cursor = textCursor();
        // koMoveToNeighbourCell returns false outside a table, and the key then falls through to
        // QTextEdit, which moves the focus to the next field.
        if ((tab || backTab) && koMoveToNeighbourCell(cursor, tab)) {
            setTextCursor(cursor);
            aEvent->accept();
            return true;
        }
        if (key->key() == Qt::Key_Tab && held == Qt::ControlModifier) {
            cursor.insertText(QStringLiteral("\t"), koTextFormat(currentCharFormat()));
            setTextCursor(cursor);
            aEvent->accept();
            return true;
        }
    }
    return QTextEdit::event(aEvent);
}

void TkoCustomInnerRichMemo::keyPressEvent(QKeyEvent *aEvent)
{
    if (koIsRichMemoKey(aEvent->key(), aEvent->modifiers())) {
        // Accepted before the handler runs, so the key never reaches the parent widget, even for
        // keys HandleMemoKey ignores.
        aEvent->accept();
        koRunGuarded([this, aEvent] { HandleMemoKey(*aEvent); });
        return;
    }
    QTextEdit::keyPressEvent(aEvent);
}

bool TkoCustomInnerRichMemo::HandleMemoKey(const QKeyEvent &aEvent)
{
    // In a read-only control every memo key except F2 is swallowed without effect.
    if (isReadOnly() && aEvent.key() != Qt::Key_F2)
        return true;
    switch (aEvent.key()) {
    case Qt::Key_F2:
        if (OnShowEditor)
            OnShowEditor();
        return true;
    case Qt::Key_B:
        ToggleBold();
        return true;
    case Qt::Key_I:
        ToggleItalic();
        return true;
    case Qt::Key_U:
        ToggleUnderline();
        return true;
    case Qt::Key_H:
        SetVerticalAlignment(QTextCharFormat::AlignSuperScript);
        return true;
    case Qt::Key_D:
        SetVerticalAlignment(QTextCharFormat::AlignSubScript);
        return true;
    case Qt::Key_N:
        SetVerticalAlignment(QTextCharFormat::AlignNormal);
        return true;
    case Qt::Key_Up:
        ChangeFontSize(+1);
        return true;
    case Qt::Key_Down:
        ChangeFontSize(-1);
        return true;
    default:
        return false;
    }
}

void TkoCustomInnerRichMemo::ToggleBold()
{
    QTextCharFormat format;
    // Any weight at or above Bold counts as bold, so a semibold weight toggles up to Bold rather
    // than down to Normal.
    format.setFontWeight(currentCharFormat().fontWeight() >= QFont::Bold ? QFont::Normal : QFont::Bold);
    mergeCurrentCharFormat(format);
}

void TkoCustomInnerRichMemo::ToggleItalic()
{
    QTextCharFormat format;
    format.setFontItalic(!currentCharFormat().fontItalic());
    mergeCurrentCharFormat(format);
}

void TkoCustomInnerRichMemo::ToggleUnderline()
{
    QTextCharFormat format;
    format.setFontUnderline(!currentCharFormat().fontUnderline());
    mergeCurrentCharFormat(format);
}

void TkoCustomInnerRichMemo::SetVerticalAlignment(QTextCharFormat::VerticalAlignment aAlignment)
{
    QTextCharFormat format;
    format.setVerticalAlignment(aAlignment);
    mergeCurrentCharFormat(format);
}

void TkoCustomInnerRichMemo::ChangeFontSize(int aDelta)
{
    const qreal size = CurrentFontSize();
    // Shrinking stops once the size is 4 or less. For example, 5 becomes 4, and a further
    // Ctrl+Down is ignored.
    if (aDelta < 0 && size <= 4)
        return;
    QTextCharFormat format;
    format.setFontPointSize(size + aDelta);
    mergeCurrentCharFormat(format);
}

QMimeData *TkoCustomInnerRichMemo::createMimeDataFromSelection() const
{
    // The base class's data is only read to build the result. It is deleted when this returns, and
    // the object handed back comes from SelectionData.
    const std::unique_ptr<QMimeData> made(QTextEdit::createMimeDataFromSelection());
    return koRichTextClipboard::SelectionData(*made, textCursor());
}

bool TkoCustomInnerRichMemo::canInsertFromMimeData(const QMimeData *aSource) const
{
    return koRichTextClipboard::CanInsert(*aSource) || QTextEdit::canInsertFromMimeData(aSource);
}

void TkoCustomInnerRichMemo::insertFromMimeData(const QMimeData *aSource)
{
    QTextCursor cursor = textCursor();
    // When koRichTextClipboard cannot insert the data, the plain QTextEdit paste runs instead.
    if (!koRichTextClipboard::InsertAt(cursor, *aSource))
        return QTextEdit::insertFromMimeData(aSource);
    setTextCursor(cursor); // brings the caret into sight
}
