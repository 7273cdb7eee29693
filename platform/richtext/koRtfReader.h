#pragma once

#include "koRichTextExport.h"

#include <QByteArray>
#include <QString>

class QTextDocument;

// Reads RTF, as stored (not compressed), into a QTextDocument.
//
// The document is cleared first. Read returns false, with a Czech message in aError, only when the bytes are
// not RTF at all (they don't begin with "{\rtf", leading white space aside); the document then stays empty.
// Anything else is read as far as it makes sense: unknown words and destinations are skipped, groups left
// open at the end are closed, text after the outermost group is ignored, broken escapes and pictures that
// can't be decoded are dropped or shown as a placeholder. Memory and time stay proportional to the input.
//
// What the document holds: pictures and objects as koRichTextObjects.h says; lengths in points; every run
// has its size (12 pt where RTF gives none) and, when the font table names it, its font (the one entry of
// fontFamilies()); bold, italic,
// underline, strike-out, super/subscript and colours only where set. A paragraph mark ends a paragraph, the
// last one opens no empty paragraph after it. List items belong to one QTextList per list and level, with
// indent level + 1 and no indent of their own. Tables are QTextTables with fixed column widths; the
// paragraph mark before a table is not kept as an empty paragraph (but Qt keeps one before a table that
// starts the text). Hyperlink fields are anchors with their href, other fields their shown text. Footnotes
// are their number, raised, in the text and paragraphs at the end of the text (koRichTextObjects.h).
//
// So that the layout's time stays proportional too, a text shows at most 64 font families (the others in the
// default font), a table at most 64 columns (further cells go on in the last one), and a line break ends the
// paragraph when it has a thousand lines or 16 K characters.
//
// Pictures are decoded at no more than twice their shown size, and all pictures of one text together to at
// most aPixelBudget pixels (64 Mi, about 256 MB, by default); pictures past it keep their bytes and show a
// placeholder. Pictures inside drawing shapes (wrapped or floating pictures) are shown in line where the shape
// stands.
class KORICHTEXT_EXPORT TkoRtfReader
{
public:
    static constexpr qint64 kPixelBudget = qint64(64) * 1024 * 1024;

    static bool Read(const QByteArray &aRtf, QTextDocument &aDocument, QString *aError = nullptr,
                     qint64 aPixelBudget = kPixelBudget);

    // Whether the bytes look like RTF (the test Read makes first).
    static bool IsRtf(const QByteArray &aBytes);
};
