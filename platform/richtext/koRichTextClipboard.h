#pragma once

#include "koRichTextExport.h"

class QMimeData;
class QTextCursor;
class QTextDocument;

// Rich text on the clipboard. A picture is known in its document only by a name (koRichTextObjects.h) that
// means another picture, or none, in another document; so a selection goes to the clipboard as RTF too, which
// carries the pictures themselves with the bytes they were read with, and pasted RTF brings its pictures into
// the target document under names of their own there. Word processors take and give RTF as well.
namespace koRichTextClipboard {

// The mime data of the cursor's selection: its plain text and HTML from what a text control made of it
// (aMade), and its RTF ("text/rtf", "application/rtf"). The OpenDocument form Qt makes is left out: it can't
// find the pictures. The caller owns the new data.
KORICHTEXT_EXPORT QMimeData *SelectionData(const QMimeData &aMade, const QTextCursor &aSelection);

// Whether the data holds RTF or a picture that InsertAt takes.
KORICHTEXT_EXPORT bool CanInsert(const QMimeData &aData);

// Puts the RTF of the data, or else its picture, in place of the cursor's selection, its pictures made the
// cursor's document's own. False (nothing done) when the data holds neither.
KORICHTEXT_EXPORT bool InsertAt(QTextCursor &aCursor, const QMimeData &aData);

// Puts the whole of another document at the cursor, its pictures made the cursor's document's own under names
// of their own there (the source's pictures are renamed on the way).
KORICHTEXT_EXPORT void InsertDocument(QTextCursor &aCursor, QTextDocument &aSource);

} // namespace koRichTextClipboard
