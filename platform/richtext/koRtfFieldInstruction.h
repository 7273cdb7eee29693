#pragma once

#include <QString>

// The instruction text of an RTF field ({\*\fldinst ...}).
class TkoRtfFieldInstruction
{
public:
    // The target of a HYPERLINK instruction ("#bookmark" appended for \l), or empty for other fields.
    static QString HyperlinkTarget(const QString &aInstruction);
    // The text a MACROBUTTON instruction shows ("MACROBUTTON MacroName Text shown"), or empty for other fields.
    static QString MacroButtonText(const QString &aInstruction);
};
