/*
 * Tests whether the bytes begin as RTF and, if they do, clears the document and lets TkoRtfParser
 * fill it with undo switched off.
 */
#include "koRtfReader.h"

#include "koRichTextConst.h"
#include "koRtfParser.h"

#include <QTextDocument>

bool TkoRtfReader::IsRtf(const QByteArray &aBytes)
{
    qsizetype start = 0;
    // Only white space before "{\rtf" is skipped; any other leading byte makes the test fail.
    while (start < aBytes.size() && QChar::isSpace(uchar(aBytes.at(start))))
        ++start;
    return QByteArrayView(aBytes).sliced(start).startsWith("{\\rtf");
}

bool TkoRtfReader::Read(const QByteArray &aRtf, QTextDocument &aDocument, QString *aError, qint64 aPixelBudget)
{
    // The document is cleared before the RTF test, so bytes that fail it still leave it empty.
    aDocument.clear();
    if (!IsRtf(aRtf)) {
        if (aError)
            *aError = _STR_RtfNotRichText;
        return false;
    }
    // What was read is the document's starting point, nothing to undo.
    const bool undoRedo = aDocument.isUndoRedoEnabled();
    aDocument.setUndoRedoEnabled(false);
    TkoRtfParser parser(aDocument, aPixelBudget);
    parser.Parse(aRtf);
    aDocument.setUndoRedoEnabled(undoRedo);
    if (aError)
        aError->clear();
    return true;
}
