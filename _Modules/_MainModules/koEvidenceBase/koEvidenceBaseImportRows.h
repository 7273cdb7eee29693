#pragma once

#include "koEvidenceBaseImportReader.h"

// What the readers of the student lists share: one message for a file that cannot be read, the bounds on rows
// and columns, and the checks made before a library opens a file.

// Throws koException "Soubor se seznamem studentů nelze načíst: " + aWhy.
[[noreturn]] void koImportBroken(const QString &aWhy);
// The first non-empty row becomes the headers, the others rows; trailing empty cells are dropped, empty rows
// skipped; more rows or columns than the bounds allow end the reading.
void koImportAddRow(TkoImportTable &aTable, QStringList aRow, bool &aHeaderDone);
// Refuses a file that is missing, empty or larger than the size bound.
void koImportCheckFile(const QString &aFileName);
// Refuses a file that declares more data rows or columns than the bounds allow, before they are read.
void koImportCheckShape(qint64 aRows, qint64 aColumns);
// A number as the list shows it: whole numbers without a decimal part (a birth number stored as a number).
QString koImportNumberText(double aValue);
// The bytes of a text in UTF-8, or in code page 1250 when they are no UTF-8.
QString koImportDecodedText(const QByteArray &aData);
