#pragma once

#include "koRichTextExport.h"

#include <QByteArray>

class QTextDocument;

// The one test of whether a rich text is empty, used wherever a question, an answer or a note is checked.
//
// A text is empty when it holds no picture or object and no character other than paragraph and line breaks
// (and the bounds of tables, which are structure, not text). A blank, a tab or a non-breaking space is a
// character the author typed, so a text holding one is not empty; nor is a text holding only a picture or an
// object (a drawn answer, an equation). Formats alone (a bold empty line) do not count.
KORICHTEXT_EXPORT bool RichTextIsEmpty(const QTextDocument &document);

// The same for a stored value (plain or compressed RTF, as RTFDecompress takes it). A value that cannot be
// read as rich text is not empty unless nothing is stored: whatever it holds is kept rather than dismissed.
KORICHTEXT_EXPORT bool RichTextIsEmpty(const QByteArray &stored);
