// dBase tables (.dbf) through shapelib's DBF reader.
#include "koEvidenceBaseImportFormats.h"
#include "koEvidenceBaseImportRows.h"

#include <koCp1250.h>

#include <QDate>
#include <QFile>
#include <QStringDecoder>

#include <shapefil.h>

namespace {

// Library messages go nowhere: the reader gives its own.
void silent(const char *) {}

// Closes the shapelib handle, when one was opened, as the reader's scope ends.
struct TDbfCloser
{
    DBFHandle Handle = nullptr;
    ~TDbfCloser()
    {
        if (Handle)
            DBFClose(Handle);
    }
};

enum class TDbfText { Utf8, Cp1250, Guess };

// The code page the table declares, trimmed and upper-cased, picks the decoding. UTF-8, UTF8 or
// "65001" give UTF-8, and "LDID/200" or a name ending in 1250 gives CP1250. Anything else, an
// absent page included, leaves each value to be guessed.
TDbfText textOf(DBFHandle aDbf)
{
    const QByteArray page = QByteArray(DBFGetCodePage(aDbf)).trimmed().toUpper();
    if (page.contains("UTF-8") || page.contains("UTF8") || page == "65001")
        return TDbfText::Utf8;
    if (page == "LDID/200" || page.endsWith("1250"))
        return TDbfText::Cp1250;
    return TDbfText::Guess;
}

QString decoded(const QByteArray &aValue, TDbfText aText)
{
    switch (aText) {
    case TDbfText::Utf8:
        return QString::fromUtf8(aValue);
    case TDbfText::Cp1250:
        return koFromCp1250(aValue);
    case TDbfText::Guess:
        break;
    }
    // Guess decodes each value on its own, so two cells of one table may be read in different
    // encodings.
    return koImportDecodedText(aValue);
}

} // namespace

TkoImportTable koFormatReadDbf(const QString &aFileName)
{
    koImportCheckFile(aFileName);
    // The header is read raw before shapelib opens the file, so a short or cut table is refused
    // with this reader's own messages.
    QByteArray head;
    qint64 size = 0;
    {
        QFile file(aFileName);
        if (!file.open(QIODevice::ReadOnly))
            koImportBroken(QStringLiteral("soubor nelze otevřít (%1).").arg(file.errorString()));
        head = file.read(32);
        size = file.size();
    }
    const TDbfHeader header = koDbfHeaderOf(head);
    // Needs a field descriptor and a nonzero record size. For the length check below: HeaderSize
    // 97 with 10 records of 50 bytes needs 597 bytes, so a file of 500 is refused.
    if (head.size() < 32 || header.HeaderSize < 33 || header.RecordSize < 1)
        koImportBroken(QStringLiteral("soubor není platná tabulka dBase (DBF) nebo je poškozený."));
    // A cut file would give records of whatever lies behind its end: refuse it whole.
    if (qint64(header.HeaderSize) + qint64(header.Records) * header.RecordSize > size)
        koImportBroken(QStringLiteral("tabulka dBase (DBF) není úplná (soubor je zřejmě useknutý)."));
    // HeaderSize 97 gives (97 - 33) / 32 = 2 fields, checked before the library opens the file.
    koImportCheckShape(header.Records, (header.HeaderSize - 33) / 32);

    SAHooks hooks;
    SASetupDefaultHooks(&hooks);
    hooks.Error = silent;
    TDbfCloser dbf{DBFOpenLL(QFile::encodeName(aFileName).constData(), "rb", &hooks)};
    if (!dbf.Handle)
        koImportBroken(QStringLiteral("soubor není platná tabulka dBase (DBF) nebo je poškozený."));
    const int fields = DBFGetFieldCount(dbf.Handle);
    const int records = DBFGetRecordCount(dbf.Handle);
    koImportCheckShape(records, fields);
    const TDbfText text = textOf(dbf.Handle);

    TkoImportTable table;
    bool headerDone = false;
    QStringList names;
    QList<char> types;
    for (int f = 0; f < fields; ++f) {
        // Zeroed and one longer than the library's name length, so the name stays terminated.
        char name[XBASE_FLDNAME_LEN_READ + 1] = {};
        DBFGetFieldInfo(dbf.Handle, f, name, nullptr, nullptr);
        names << decoded(QByteArray(name), text).trimmed();
        types << DBFGetNativeFieldType(dbf.Handle, f);
    }
    koImportAddRow(table, names, headerDone);
    for (int r = 0; r < records; ++r) {
        // Deleted records are skipped but keep their place, so the number in an error message is
        // the record's position in the file.
        if (DBFIsRecordDeleted(dbf.Handle, r))
            continue;
        QStringList row;
        for (int f = 0; f < fields; ++f) {
            if (DBFIsAttributeNULL(dbf.Handle, r, f)) {
                row << QString();
                continue;
            }
            const char *value = DBFReadStringAttribute(dbf.Handle, r, f);
            if (!value)
                koImportBroken(QStringLiteral("tabulka dBase (DBF) je poškozená (záznam %1).").arg(r + 1));
            QString cell = decoded(QByteArray(value), text).trimmed();
            // Dates stored as yyyyMMdd are shown as d.M.yyyy, and an unreadable or blank date
            // becomes an empty cell. Numeric text that does not parse stays as read.
            if (types[f] == 'D') {
                const QDate date = QDate::fromString(cell, QStringLiteral("yyyyMMdd"));
                cell = date.isValid() ? date.toString(QStringLiteral("d.M.yyyy")) : QString();
            } else if (types[f] == 'N' || types[f] == 'F') {
                bool ok = false;
                const double number = cell.toDouble(&ok);
                if (ok)
                    cell = koImportNumberText(number);
            }
            row << cell;
        }
        koImportAddRow(table, row, headerDone);
    }
    return table;
}
