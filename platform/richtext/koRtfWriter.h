#pragma once

#include "koRichTextExport.h"

#include <QByteArray>

class QTextDocument;

// Writes a document as RTF in the form the system stores: "{\rtf1\ansi\ansicpg1250", a font table (every
// font in code page 1250), a colour table, list tables when the document has lists, then the paragraphs.
// Characters outside ASCII are \uN with their code page 1250 byte as the fallback, so readers that ignore
// \ansicpg read them as well as readers that know no \u. Character formats are written as the differences
// from the run before; paragraph formats in full after each \pard. PNG and JPEG pictures go out with the
// bytes they were read with while the document shows them unchanged, other pictures as PNG; metafiles and
// the OLE objects of koRichTextObjects.h go out with the bytes they were read with. Lengths of the document
// (margins, indents, tab positions, picture sizes) are points.
class KORICHTEXT_EXPORT TkoRtfWriter
{
public:
    static QByteArray Write(const QTextDocument &document);
};
