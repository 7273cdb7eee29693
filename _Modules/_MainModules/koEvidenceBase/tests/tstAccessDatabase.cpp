/*
 * Builds a minimal Jet 4 database in memory for tests. The file is a concatenation of pages: the
 * header with its RC4-ciphered block, one page holding every usage map as a row, the catalogue's
 * definition page and data page, and then each table's definition page followed by its data pages.
 * rowOf encodes a single row, and dataPages packs rows into pages. definitionPage writes the
 * column descriptors and names, and usageMap marks pages in a bitmap. accessOf counts page numbers
 * as it goes, so catalogue entries and map references point at the pages that are appended later.
 */
#include "tstAccessDatabase.h"

#include <utility>

namespace {

// A page's index times this size is its file offset, because the file is simply the pages
// concatenated.
constexpr int pageSize = 4096;

// Little-endian; only the low 16 bits of aValue are kept.
void put16(QByteArray &aPage, int aAt, int aValue)
{
    aPage[aAt] = char(aValue & 0xFF);
    aPage[aAt + 1] = char((aValue >> 8) & 0xFF);
}

void put32(QByteArray &aPage, int aAt, quint32 aValue)
{
    for (int i = 0; i < 4; ++i)
        aPage[aAt + i] = char((aValue >> (8 * i)) & 0xFF);
}

// Each UTF-16 code unit is written low byte first, so "Ab" becomes 41 00 62 00. Characters outside
// the BMP arrive as their two surrogates.
QByteArray ucs2(const QString &aText)
{
    QByteArray bytes;
    for (const QChar ch : aText) {
        bytes += char(ch.unicode() & 0xFF);
        bytes += char(ch.unicode() >> 8);
    }
    return bytes;
}

// The header's block at 0x18 is stored RC4-encrypted with the key 0x6b39dac7.
void rc4(QByteArray &aData, int aFrom, int aLength)
{
    // The key's bytes in little-endian order of the value given in the comment above.
    const unsigned char key[4] = {0xC7, 0xDA, 0x39, 0x6B};
    unsigned char s[256];
    for (int i = 0; i < 256; ++i)
        s[i] = static_cast<unsigned char>(i);
    // RC4 key scheduling: the 4-byte key repeats across all 256 steps.
    for (int i = 0, j = 0; i < 256; ++i) {
        j = (j + s[i] + key[i % 4]) & 0xFF;
        std::swap(s[i], s[j]);
    }
    // RC4 XORs its keystream in place, so a second call over the same range restores the plain
    // bytes.
    for (int n = 0, i = 0, j = 0; n < aLength; ++n) {
        i = (i + 1) & 0xFF;
        j = (j + s[i]) & 0xFF;
        std::swap(s[i], s[j]);
        aData[aFrom + n] = char(quint8(aData[aFrom + n]) ^ s[(s[i] + s[j]) & 0xFF]);
    }
}

struct TColumn
{
    QString Name;
    int Type; // 0x03 integer, 0x04 long integer, 0x0A text, 0x0B OLE
    int Size;
    bool Fixed;
};

// A row: the column count, the fixed columns, the variable ones, their offsets (last first), their count and
// the null mask. aValues are the fixed columns' bytes, then the variable ones'; a null QByteArray is NULL.
QByteArray rowOf(const QList<TColumn> &aColumns, const QList<QByteArray> &aValues)
{
    // Starts with the 2-byte column count.
    QByteArray row(2, '\0');
    put16(row, 0, int(aColumns.size()));
    // One null-mask bit per column, rounded up to whole bytes: 9 columns need 2 bytes.
    const int maskSize = int(aColumns.size() + 7) / 8;
    QByteArray mask(maskSize, '\0');
    QList<int> offsets;
    for (int c = 0; c < aColumns.size(); ++c) {
        // A set bit means the value is present. An empty but non-null QByteArray therefore counts
        // as present.
        if (!aValues[c].isNull())
            mask[c / 8] = char(quint8(mask[c / 8]) | (1 << (c % 8)));
        if (aColumns[c].Fixed) {
            QByteArray value = aValues[c];
            // Fixed values are padded with zeros or cut to the column's size.
            value.resize(aColumns[c].Size, '\0');
            row += value;
        }
    }
    for (int c = 0; c < aColumns.size(); ++c)
        if (!aColumns[c].Fixed) {
            offsets << int(row.size());
            row += aValues[c];
        }
    // The closing offset marks where the last variable value ends, so n variable columns give n+1
    // offsets.
    offsets << int(row.size());
    for (qsizetype i = offsets.size() - 1; i >= 0; --i) {
        QByteArray offset(2, '\0');
        put16(offset, 0, offsets[i]);
        row += offset;
    }
    QByteArray count(2, '\0');
    // Example: a single variable column holding 4 bytes. The row is count(2) + value(4) + offsets
    // 6 and 2 (4) + count 1 (2) + mask 0x01 (1), 13 bytes in total.
    put16(count, 0, int(offsets.size() - 1));
    return row + count + mask;
}

// Data pages of a table: rows from the page's end downwards, their offsets after the header.
QList<QByteArray> dataPages(int aOwner, const QList<QByteArray> &aRows)
{
    QList<QByteArray> pages;
    QList<QByteArray> onPage;
    // Writes the owner page at 4 and the row count at 12. Rows are placed from the page's end
    // downwards, with each row's start recorded in the table from offset 14.
    const auto flush = [&] {
        QByteArray page(pageSize, '\0');
        page[0] = 0x01;
        page[1] = 0x01;
        put32(page, 4, quint32(aOwner));
        put16(page, 12, int(onPage.size()));
        int end = pageSize;
        for (int r = 0; r < onPage.size(); ++r) {
            end -= int(onPage[r].size());
            page.replace(end, onPage[r].size(), onPage[r]);
            put16(page, 14 + 2 * r, end);
        }
        // Free space is the gap between the end of the offset table and the lowest row.
        put16(page, 2, end - 14 - 2 * int(onPage.size()));
        pages << page;
        onPage.clear();
    };
    int used = 14;
    for (const QByteArray &row : aRows) {
        // Each row costs its own size plus a 2-byte offset entry; the 14 header bytes are counted
        // from the start.
        if (used + row.size() + 2 > pageSize) {
            flush();
            used = 14;
        }
        onPage << row;
        used += int(row.size()) + 2;
    }
    // An empty table still gets one empty data page, so every table has at least one.
    if (!onPage.isEmpty() || pages.isEmpty())
        flush();
    return pages;
}

// A table definition page; the usage map and the free-space map are rows aMapRow and aMapRow + 1 of page 1.
QByteArray definitionPage(const QList<TColumn> &aColumns, int aRows, int aMapRow, bool aSystem)
{
    QByteArray page(pageSize, '\0');
    page[0] = 0x02;
    page[1] = 0x01;
    // The row count goes at 16. The marker at 40 depends on aSystem, which is true only for the
    // catalogue.
    put32(page, 16, quint32(aRows));
    page[40] = char(aSystem ? 0x53 : 0x4E);
    int variable = 0;
    for (const TColumn &column : aColumns)
        variable += column.Fixed ? 0 : 1;
    put16(page, 41, int(aColumns.size()));
    put16(page, 43, variable);
    put16(page, 45, int(aColumns.size()));
    // Page 1 goes in the bits above 8 and the row number in the low byte. A row number above 255
    // would spill into the page bits.
    put32(page, 55, quint32((1 << 8) | aMapRow));
    put32(page, 59, quint32((1 << 8) | (aMapRow + 1)));
    int at = 63;
    int fixedOffset = 0;
    int variableNumber = 0;
    // Each 25-byte descriptor holds the type, the column number twice, the index among variable
    // columns, a fixed or variable flag, the fixed offset and the size.
    for (int c = 0; c < aColumns.size(); ++c) {
        const TColumn &column = aColumns[c];
        page[at] = char(column.Type);
        put16(page, at + 5, c);
        put16(page, at + 7, column.Fixed ? 0 : variableNumber++);
        put16(page, at + 9, c);
        page[at + 15] = char(column.Fixed ? 0x03 : 0x02);
        // Fixed offsets add up in column order. In the catalogue, Id is at 0, Type at 4 and Flags
        // at 6.
        put16(page, at + 21, column.Fixed ? fixedOffset : 0);
        put16(page, at + 23, column.Size);
        fixedOffset += column.Fixed ? column.Size : 0;
        at += 25;
    }
    // Column names follow the descriptors; each is a 2-byte byte length and then its UCS-2 text.
    for (const TColumn &column : aColumns) {
        const QByteArray name = ucs2(column.Name);
        put16(page, at, int(name.size()));
        page.replace(at + 2, name.size(), name);
        at += 2 + int(name.size());
    }
    // Offset 8 gets the end of the written definition.
    put32(page, 8, quint32(at));
    return page;
}

// A usage map of type 0: the first page and a bit per page from it.
QByteArray usageMap(int aFirst, int aCount)
{
    // Byte 0 is left as type 0, the first page number goes at 1, and the bitmap starts at 5. At
    // least one bitmap byte is written even for zero pages: usageMap(5, 3) gives 6 bytes ending in
    // 0x07.
    QByteArray map(5 + qMax(1, (aCount + 7) / 8), '\0');
    put32(map, 1, quint32(aFirst));
    for (int i = 0; i < aCount; ++i)
        map[5 + i / 8] = char(quint8(map[5 + i / 8]) | (1 << (i % 8)));
    return map;
}

} // namespace

QByteArray accessOf(const QList<TAccessTable> &aTables)
{
    QByteArray header(pageSize, '\0');
    header[1] = 0x01;
    header.replace(4, 15, "Standard Jet DB");
    header[0x14] = 0x01; // Jet 4
    put16(header, 0x3C, 1250);
    put16(header, 0x6E, 0x0405);
    // The values at 0x3C and 0x6E lie inside the ciphered block, so they must be written before
    // this call. Written afterwards, they would stay plain text inside ciphered bytes.
    rc4(header, 0x18, 128);

    // Pages: 0 header, 1 usage maps, 2 MSysObjects' definition, 3 its data, then each table's definition and data.
    QList<QByteArray> tablePages;
    QList<QByteArray> maps;
    QList<QByteArray> catalogueRows;
    const QList<TColumn> catalogue{{QStringLiteral("Id"), 0x04, 4, true},
                                   {QStringLiteral("Name"), 0x0A, 510, false},
                                   {QStringLiteral("Type"), 0x03, 2, true},
                                   {QStringLiteral("Flags"), 0x04, 4, true},
                                   {QStringLiteral("LvProp"), 0x0B, 0, false}};
    // Pages 0–3 are fixed, so the first table's definition page is page 4.
    int next = 4;
    for (int t = 0; t < aTables.size(); ++t) {
        const TAccessTable &table = aTables[t];
        QList<TColumn> columns;
        for (const QString &name : table.Columns)
            columns << TColumn{name, 0x0A, 200, false};
        QList<QByteArray> rows;
        for (const QStringList &values : table.Rows) {
            QList<QByteArray> cells;
            for (int c = 0; c < columns.size(); ++c)
                cells << (c < values.size() && !values[c].isEmpty() ? ucs2(values[c]) : QByteArray());
            rows << rowOf(columns, cells);
        }
        const int definition = next;
        const QList<QByteArray> data = dataPages(definition, rows);
        // The map rows are 2(t+1) and 2(t+1)+1, because rows 0 and 1 go to the catalogue's maps
        // that are prepended below. For a single table with one data page: definition at page 4,
        // data at page 5, maps at rows 2 and 3.
        tablePages << definitionPage(columns, int(rows.size()), 2 * (t + 1), false) << data;
        // The data map marks the table's data pages; the free-space map marks none.
        maps << usageMap(definition + 1, int(data.size())) << usageMap(definition + 1, 0);
        QByteArray id(4, '\0'), type(2, '\0'), flags(4, '\0');
        put32(id, 0, quint32(definition));
        put16(type, 0, 1);
        // The catalogue row points Id at the table's definition page, with Type 1, Flags zero and
        // LvProp NULL.
        catalogueRows << rowOf(catalogue, {id, ucs2(table.Name), type, flags, QByteArray()});
        // Advances past the definition page and all data pages, so the next table starts right
        // after them.
        next += 1 + int(data.size());
    }
    // Prepended in reverse order, so the catalogue's data-page map becomes row 0 and its
    // free-space map row 1, as definitionPage(catalogue, ..., 0, true) expects.
    maps.prepend(usageMap(3, 0));
    maps.prepend(usageMap(3, 1));
    // Only the first page is kept, so all map rows, and below all catalogue rows, must fit on one
    // page.
    QByteArray mapPage = dataPages(0, maps).constFirst();
    QByteArray file = header + mapPage + definitionPage(catalogue, int(catalogueRows.size()), 0, true)
                      + dataPages(2, catalogueRows).constFirst();
    // The table pages are appended in the same order in which next counted their page numbers.
    for (const QByteArray &page : tablePages)
        file += page;
    return file;
}
