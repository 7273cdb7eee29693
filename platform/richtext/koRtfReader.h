#pragma once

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
// What the document holds: see koRichTextObjects.h for pictures and objects; lengths are points; fonts are
// the first of fontFamilies(); list items belong to one QTextList per list level with indent level + 1;
// hyperlinks are anchors with their href.
class TkoRtfReader
{
public:
    static bool Read(const QByteArray &aRtf, QTextDocument &aDocument, QString *aError = nullptr);

    // Whether the bytes look like RTF (the test Read makes first).
    static bool IsRtf(const QByteArray &aBytes);
};
