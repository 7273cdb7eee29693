#pragma once

#include "koRichTextExport.h"

#include <QByteArray>
#include <QStringView>
#include <QTextListFormat>

// Pieces of RTF text shared by the parts of the writer.
namespace koRtfWriterText {

// Appends text as RTF: "\", "{" and "}" escaped, tabs, line breaks, non-breaking spaces and soft hyphens as
// their control symbols, and every other character outside ASCII as \uN followed by one fallback character
// for readers that know no \u (the document declares \uc1): its code page 1250 byte as \'hh, or "?" where
// the code page lacks it.
KORICHTEXT_EXPORT void AppendText(QByteArray &out, QStringView text);

// Appends bytes as lower-case hexadecimal digits in lines of 128 digits, as pictures and object data are
// written.
KORICHTEXT_EXPORT void AppendHex(QByteArray &out, const QByteArray &data);

// Appends a control word with a numeric parameter, e.g. "\fs" and 24 give "\fs24".
void AppendControl(QByteArray &out, const char *word, qint64 value);

// The code page 1250 byte of a character, or -1 when the code page lacks it.
int Cp1250Byte(char16_t character);

// The mark of an item of a bulleted list: a bullet, a white bullet or a small square.
QString ListBullet(QTextListFormat::Style style);

// The number of a list's first item (koRichText::ListStart; 1 where it has none).
int ListStart(const QTextListFormat &format);

// The number of an item of a numbered list as the list shows it, with its prefix and suffix.
QString ListItemText(const QTextListFormat &format, int number);

// Points as twips (1/20 point).
int Twips(qreal points);

} // namespace koRtfWriterText
