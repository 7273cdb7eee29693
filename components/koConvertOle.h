#pragma once

#include "koCompExport.h"

#include <QByteArray>

class Field;

// The conversion of OLE objects inside stored rich texts. It is done by an outside library for Windows
// ("koConvertOle.dll") that does not exist on Linux: both functions report that once per process, with the
// message the library's loader gives when the file is missing, and leave the text as it is.

// The RTF text (not compressed) with its OLE objects converted; here always the text unchanged.
KOCOMP_EXPORT QByteArray ConvertOleInString(const QByteArray &aRtf);
// Converts the stored rich text of a blob field in place; here the field is left unchanged (not even touched,
// so a record is not made modified by it).
KOCOMP_EXPORT void ConvertOleInBlobField(Field &aField);

// The file name of the outside library.
inline constexpr char koConvertOleLibrary[] = "koConvertOle.dll";
