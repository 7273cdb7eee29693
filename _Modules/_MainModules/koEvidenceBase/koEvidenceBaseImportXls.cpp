// Excel 97-2003 workbooks (.xls) through FreeXL, which reads the compound file and its BIFF records.
#include "koEvidenceBaseImportFormats.h"
#include "koEvidenceBaseImportRows.h"

#include <QDate>
#include <QFile>

#include <freexl.h>

namespace {

struct TXlsCloser
{
    const void *Handle = nullptr;
    ~TXlsCloser()
    {
        if (Handle)
            freexl_close(Handle);
    }
};

[[noreturn]] void notWorkbook()
{
    koImportBroken(QStringLiteral("soubor není platný sešit Excelu (XLS) nebo je poškozený."));
}

// FreeXL makes room for every row and column that each sheet declares (its DIMENSIONS record) as it opens the
// workbook, before anything can be asked: a few kilobytes claiming 65536 x 256 cells on each of several sheets
// would take gigabytes. The compound file is walked here first and the declared cells bounded.
constexpr qint64 maxDeclaredCells = 4'000'000;

quint32 u32(const QByteArray &aData, qint64 aAt)
{
    if (aAt < 0 || aAt + 4 > aData.size())
        return 0xFFFFFFFF;
    const auto *p = reinterpret_cast<const uchar *>(aData.constData() + aAt);
    return quint32(p[0]) | quint32(p[1]) << 8 | quint32(p[2]) << 16 | quint32(p[3]) << 24;
}

quint16 u16(const QByteArray &aData, qint64 aAt)
{
    if (aAt < 0 || aAt + 2 > aData.size())
        return 0xFFFF;
    const auto *p = reinterpret_cast<const uchar *>(aData.constData() + aAt);
    return quint16(p[0] | p[1] << 8);
}

class TCompoundFile
{
public:
    explicit TCompoundFile(const QByteArray &aFile) : FFile(aFile) {}

    // The stream "Workbook" (BIFF8) or "Book" (BIFF5); false when the file's structure does not hold together.
    bool Workbook(QByteArray &aStream)
    {
        const int shift = u16(FFile, 0x1E);
        const int miniShift = u16(FFile, 0x20);
        if ((shift != 9 && shift != 12) || miniShift != 6)
            return false;
        FSectorSize = 1 << shift;
        // The allocation table: its sectors are listed in the header and then in the DIFAT chain.
        QList<quint32> fatSectors;
        const quint32 fatCount = u32(FFile, 0x2C);
        for (int i = 0; i < 109 && quint32(fatSectors.size()) < fatCount; ++i)
            fatSectors << u32(FFile, 0x4C + 4 * i);
        quint32 difat = u32(FFile, 0x44);
        for (qint64 steps = 0; quint32(fatSectors.size()) < fatCount && difat < 0xFFFFFFFA; ++steps) {
            if (steps > Sectors())
                return false;
            const qint64 at = Offset(difat);
            for (int i = 0; i < FSectorSize / 4 - 1 && quint32(fatSectors.size()) < fatCount; ++i)
                fatSectors << u32(FFile, at + 4 * i);
            difat = u32(FFile, at + FSectorSize - 4);
        }
        if (quint32(fatSectors.size()) != fatCount || fatCount > quint32(Sectors()))
            return false;
        for (const quint32 sector : std::as_const(fatSectors)) {
            if (Offset(sector) + FSectorSize > FFile.size())
                return false;
            FFat += FFile.mid(Offset(sector), FSectorSize);
        }
        QByteArray directory;
        if (!Chain(u32(FFile, 0x30), FFile.size(), directory))
            return false;
        for (qint64 at = 0; at + 128 <= directory.size(); at += 128) {
            const int nameBytes = qMin<int>(u16(directory, at + 0x40), 64);
            const QString name =
                QString::fromUtf16(reinterpret_cast<const char16_t *>(directory.constData() + at), qMax(0, nameBytes / 2 - 1));
            if (directory.at(at + 0x42) != 2
                || (name.compare(u"Workbook", Qt::CaseInsensitive) != 0 && name.compare(u"Book", Qt::CaseInsensitive) != 0))
                continue;
            const quint32 start = u32(directory, at + 0x74);
            const quint32 size = u32(directory, at + 0x78);
            if (size > quint32(FFile.size()))
                return false;
            if (size >= u32(FFile, 0x38)) {
                if (!Chain(start, size, aStream))
                    return false;
            } else {
                // A small stream lives in the mini stream: 64-byte pieces of the root entry's stream.
                QByteArray miniFat, miniStream;
                if (!Chain(u32(FFile, 0x3C), FFile.size(), miniFat) || !Chain(u32(directory, 0x74), FFile.size(), miniStream))
                    return false;
                quint32 mini = start;
                for (qint64 steps = 0; aStream.size() < qint64(size); ++steps) {
                    if (steps > miniStream.size() / 64 || qint64(mini) * 64 + 64 > miniStream.size())
                        return false;
                    aStream += miniStream.mid(qint64(mini) * 64, 64);
                    mini = u32(miniFat, qint64(mini) * 4);
                }
            }
            aStream.truncate(size);
            return aStream.size() == qint64(size);
        }
        return false;
    }

private:
    qint64 Sectors() const { return FFile.size() / FSectorSize; }
    qint64 Offset(quint32 aSector) const { return (qint64(aSector) + 1) * FSectorSize; }

    // The sectors of a chain, up to aLimit bytes; a chain that loops or leaves the file is no chain.
    bool Chain(quint32 aStart, qint64 aLimit, QByteArray &aData) const
    {
        quint32 sector = aStart;
        for (qint64 steps = 0; sector < 0xFFFFFFFA && aData.size() < aLimit; ++steps) {
            if (steps > Sectors() || Offset(sector) + FSectorSize > FFile.size())
                return false;
            aData += FFile.mid(Offset(sector), FSectorSize);
            sector = u32(FFat, qint64(sector) * 4);
        }
        return true;
    }

    const QByteArray &FFile;
    QByteArray FFat;
    int FSectorSize = 512;
};

// The cells that the sheets' DIMENSIONS records declare, added up; -1 when the workbook cannot be walked.
qint64 declaredCells(const QString &aFileName)
{
    QFile file(aFileName);
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray data = file.read(koImportMaxFileSize + 1);
    QByteArray stream;
    if (!TCompoundFile(data).Workbook(stream))
        return -1;
    qint64 cells = 0;
    for (qint64 at = 0; at + 4 <= stream.size();) {
        const quint16 id = u16(stream, at);
        const quint16 length = u16(stream, at + 2);
        if (id == 0x0200 && length >= 14) // BIFF8: first and last+1 row (32 bits), first and last+1 column
            cells += qint64(u32(stream, at + 8)) * u16(stream, at + 14);
        else if (id == 0x0200 && length >= 10) // BIFF5: rows in 16 bits
            cells += qint64(u16(stream, at + 6)) * u16(stream, at + 10);
        at += 4 + length;
    }
    return cells;
}

QString textOf(const FreeXL_CellValue &aCell)
{
    switch (aCell.type) {
    case FREEXL_CELL_INT:
        return QString::number(aCell.value.int_value);
    case FREEXL_CELL_DOUBLE:
        return koImportNumberText(aCell.value.double_value);
    case FREEXL_CELL_TEXT:
    case FREEXL_CELL_SST_TEXT:
    case FREEXL_CELL_TIME:
        return aCell.value.text_value ? QString::fromUtf8(aCell.value.text_value).trimmed() : QString();
    case FREEXL_CELL_DATE:
    case FREEXL_CELL_DATETIME: {
        // "YYYY-MM-DD" or "YYYY-MM-DD HH:MM:SS": the list keeps the day.
        const QString text = aCell.value.text_value ? QString::fromUtf8(aCell.value.text_value) : QString();
        const QDate date = QDate::fromString(text.left(10), Qt::ISODate);
        return date.isValid() ? date.toString(QStringLiteral("d.M.yyyy")) : text;
    }
    default:
        return {};
    }
}

} // namespace

TkoImportTable koFormatReadXls(const QString &aFileName)
{
    koImportCheckFile(aFileName);
    const qint64 cells = declaredCells(aFileName);
    if (cells < 0)
        notWorkbook();
    if (cells > maxDeclaredCells)
        koImportBroken(QStringLiteral("listy sešitu mají více než %1 buněk.").arg(maxDeclaredCells));
    TXlsCloser closer;
    if (freexl_open(QFile::encodeName(aFileName).constData(), &closer.Handle) != FREEXL_OK || !closer.Handle)
        notWorkbook();
    unsigned int password = 0;
    if (freexl_get_info(closer.Handle, FREEXL_BIFF_PASSWORD, &password) == FREEXL_OK
        && password == FREEXL_BIFF_OBFUSCATED)
        koImportBroken(QStringLiteral("sešit je chráněn heslem; uložte jej bez hesla."));
    unsigned int sheets = 0;
    if (freexl_get_info(closer.Handle, FREEXL_BIFF_SHEET_COUNT, &sheets) != FREEXL_OK || sheets == 0
        || freexl_select_active_worksheet(closer.Handle, 0) != FREEXL_OK)
        koImportBroken(QStringLiteral("sešit neobsahuje žádný list."));
    unsigned int rows = 0;
    unsigned short columns = 0;
    if (freexl_worksheet_dimensions(closer.Handle, &rows, &columns) != FREEXL_OK)
        notWorkbook();
    // The header row is not counted among the students.
    koImportCheckShape(qint64(rows) - 1, columns);
    TkoImportTable table;
    bool headerDone = false;
    for (unsigned int r = 0; r < rows; ++r) {
        QStringList row;
        for (unsigned short c = 0; c < columns; ++c) {
            FreeXL_CellValue cell;
            if (freexl_get_cell_value(closer.Handle, r, c, &cell) != FREEXL_OK)
                notWorkbook();
            row << textOf(cell);
        }
        koImportAddRow(table, row, headerDone);
    }
    return table;
}
