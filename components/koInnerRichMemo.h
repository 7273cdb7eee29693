#pragma once

#include "koCompExport.h"

#include <QTextEdit>

#include <functional>

class QTextCursor;

// The text control inside a rich memo: no border, Tahoma 8, text wrapped at the control's width. It is the
// memo's focus proxy, so Tab reaches the text once per memo. Tab and Shift+Tab move on to the next or previous
// field of the form, as in every other field; Ctrl+Tab inserts a tab. Inside a table Tab and Shift+Tab move
// from cell to cell instead (koMoveToNeighbourCell).
//
// Its keys, caught before QTextEdit's own bindings (which would delete a character on Ctrl+D or start a new
// line on Ctrl+N), with Ctrl alone held: B, I and U toggle bold, italic and underline of the current
// attributes; H sets superscript, D subscript, N clears both; Up and Down make the font one point larger or
// smaller (not below 4). F2 alone calls OnShowEditor. The current attributes are the selection's when there is
// one, else those the next typed text gets. In a read-only control only F2 acts. A shortcut of the window on one
// of these keys comes first, as for the other controls of a form.
//
// Copy and paste carry RTF, so a picture goes with its bytes to another memo, the editor window or another
// program, and becomes a picture of the text it is pasted into (koRichTextClipboard.h).
class KOCOMP_EXPORT TkoCustomInnerRichMemo : public QTextEdit
{
    Q_OBJECT

public:
    explicit TkoCustomInnerRichMemo(QWidget *aParent = nullptr);

    std::function<void()> OnShowEditor;

    // Point size of the current attributes (the document's default when they set none).
    qreal CurrentFontSize() const;
    // Family of the current attributes (the document's default when they set none).
    QString CurrentFontName() const;

    // Puts a new document in place of the shown one (deleting the old one when the control owns it), with the
    // control's default font. The control owns the new document.
    void ReplaceDocument(QTextDocument *aDocument);
    // Gives a document the control's default font and margin (best before it is filled).
    static void PrepareDocument(QTextDocument &aDocument);

signals:
    void DocumentReplaced();

protected:
    bool event(QEvent *aEvent) override;
    void keyPressEvent(QKeyEvent *aEvent) override;
    QMimeData *createMimeDataFromSelection() const override;
    bool canInsertFromMimeData(const QMimeData *aSource) const override;
    void insertFromMimeData(const QMimeData *aSource) override;

private:
    // Runs the memo's own command for the key; false when the key is not one of them.
    bool HandleMemoKey(const QKeyEvent &aEvent);
    void ToggleBold();
    void ToggleItalic();
    void ToggleUnderline();
    void SetVerticalAlignment(QTextCharFormat::VerticalAlignment aAlignment);
    void ChangeFontSize(int aDelta);
};

// Tab (aForward) or Shift+Tab in a table, as word processors have it: the cursor moves to the next or previous
// cell and selects its text; Tab in the last cell adds a row, Shift+Tab in the first cell stays. False (nothing
// done) when the cursor does not stand in a table.
KOCOMP_EXPORT bool koMoveToNeighbourCell(QTextCursor &aCursor, bool aForward);

// Whether the key is one the memo handles itself (the table above).
KOCOMP_EXPORT bool koIsRichMemoKey(int aKey, Qt::KeyboardModifiers aModifiers);
