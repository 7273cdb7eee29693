#pragma once

#include "koEvidenceBaseImportReader.h"

#include <koCp1250.h>
#include <koException.h>

#include <QFileInfo>
#include <QStringDecoder>

// What the readers of the student lists share: one message for a file that cannot be read, the bounds on rows
// and columns, and the checks made before a library opens a file. Inline: the readers of the binary formats
// live in a library of their own (loaded when an import needs one), and they and the package each have them.

// Throws koException "Soubor se seznamem studentů nelze načíst: " + aWhy.
[[noreturn]] inline void koImportBroken(const QString &aWhy)
{
    throw koException(QStringLiteral("Soubor se seznamem studentů nelze načíst: %1").arg(aWhy));
}

// The first non-empty row becomes the headers, the others rows; every cell is cut to the longest a list can
// use, trailing empty cells are dropped, empty rows skipped; more rows or columns than the bounds allow end the
// reading.
inline void koImportAddRow(TkoImportTable &aTable, QStringList aRow, bool &aHeaderDone)
{
    for (QString &cell : aRow)
        if (cell.size() > koImportMaxCellChars)
            cell.truncate(koImportMaxCellChars);
    while (!aRow.isEmpty() && aRow.last().trimmed().isEmpty())
        aRow.removeLast();
    if (aRow.size() > koImportMaxColumns)
        koImportBroken(QStringLiteral("řádek má více než %1 sloupců.").arg(koImportMaxColumns));
    if (!aHeaderDone) {
        if (aRow.isEmpty())
            return;
        aTable.Headers = aRow;
        aHeaderDone = true;
        return;
    }
    if (aRow.isEmpty())
        return;
    if (aTable.Rows.size() >= koImportMaxRows)
        koImportBroken(QStringLiteral("seznam má více než %1 řádků.").arg(koImportMaxRows));
    aTable.Rows.append(aRow);
}

// Refuses a file that is missing, empty or larger than the size bound.
inline void koImportCheckFile(const QString &aFileName)
{
    const QFileInfo info(aFileName);
    if (!info.isFile() || !info.isReadable())
        koImportBroken(QStringLiteral("soubor nelze otevřít."));
    if (info.size() == 0)
        koImportBroken(QStringLiteral("soubor je prázdný."));
    if (info.size() > koImportMaxFileSize)
        koImportBroken(QStringLiteral("soubor je větší než %1 MB.").arg(koImportMaxFileSize / (1024 * 1024)));
}

// Refuses a file that declares more data rows or columns than the bounds allow, before they are read.
inline void koImportCheckShape(qint64 aRows, qint64 aColumns)
{
    if (aRows > koImportMaxRows)
        koImportBroken(QStringLiteral("seznam má více než %1 řádků.").arg(koImportMaxRows));
    if (aColumns > koImportMaxColumns)
        koImportBroken(QStringLiteral("řádek má více než %1 sloupců.").arg(koImportMaxColumns));
}

// A number as the list shows it: whole numbers without a decimal part (a birth number stored as a number).
inline QString koImportNumberText(double aValue)
{
    if (qAbs(aValue) < 1e15 && aValue == double(qint64(aValue)))
        return QString::number(qint64(aValue));
    return QString::number(aValue, 'g', 15);
}

// The bytes of a text in UTF-8, or in code page 1250 when they are no UTF-8; without a byte order mark.
inline QString koImportDecodedText(const QByteArray &aData)
{
    QStringDecoder utf8(QStringDecoder::Utf8);
    QString text = utf8.decode(aData);
    if (utf8.hasError())
        text = koFromCp1250(aData);
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    return text;
}

// The counts of a dBase table's header (its first 32 bytes); zeros for fewer bytes.
struct TDbfHeader
{
    quint32 Records = 0;
    quint16 HeaderSize = 0;
    quint16 RecordSize = 0;
};

inline TDbfHeader koDbfHeaderOf(const QByteArray &aData)
{
    TDbfHeader header;
    if (aData.size() < 32)
        return header;
    const auto byte = [&aData](int aAt) { return quint32(quint8(aData.at(aAt))); };
    header.Records = byte(4) | byte(5) << 8 | byte(6) << 16 | byte(7) << 24;
    header.HeaderSize = quint16(byte(8) | byte(9) << 8);
    header.RecordSize = quint16(byte(10) | byte(11) << 8);
    return header;
}
