#pragma once

#include "koCompExport.h"

#include <QString>

// RTFCompress and RTFDecompress, the stored form of rich text, live with the rich-text layer.
#include <koRtfCompress.h>

// A new, empty folder of its own for import, export and attached-file work, inside the user's private
// temporary folder (mode 0700). Every call gives another folder with an unpredictable name; the caller
// removes it with its content when done. The path ends with a separator. Raises koException when the
// folder cannot be made or the user's temporary folder is not private.
KOCOMP_EXPORT QString GenerateTempDir();

// Copies the source file to the destination with its first two bytes replaced by "ko" (a zip archive
// becomes a thematic-unit archive). The file is copied in chunks. Raises koException when a file cannot
// be opened, read or written, or when the source is shorter than the two marker bytes.
KOCOMP_EXPORT void CrackZipFile(const QString &sourceFile, const QString &destFile);
// The same with "PK": a thematic-unit archive becomes a zip archive again.
KOCOMP_EXPORT void DecrackZipFile(const QString &sourceFile, const QString &destFile);

// A filter expression that matches every ID of a semicolon-separated list in one field:
// "5;7" with ID gives "  (ID = 5)  or  (ID = 7)   ". Items that are not integers are left out; when no
// item is left, the expression matches nothing ("-999").
KOCOMP_EXPORT QString StringToFilter(const QString &values, const QString &fieldName);
