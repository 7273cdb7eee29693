#pragma once

#include <QByteArray>

class QTextDocument;

// The one test of whether a rich text is empty, used wherever a question, an answer or a note is checked.
//
// A text is empty when it holds no picture or object and no character other than white space: spaces, tabs,
// non-breaking spaces, line and paragraph breaks and the bounds of tables. A text of blanks only shows the
// teacher nothing, so it counts as empty just like one of empty paragraphs; a text holding only a picture or
// an object (a drawn answer, an equation) is not empty. Formats alone (a bold empty line) do not count.
bool RichTextIsEmpty(const QTextDocument &document);

// The same for a stored value (plain or compressed RTF, as RTFDecompress takes it). A value that cannot be
// read as rich text is not empty unless it is blank: whatever it holds is kept rather than dismissed.
bool RichTextIsEmpty(const QByteArray &stored);
