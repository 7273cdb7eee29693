// Excel 97-2003 workbooks (.xls) through FreeXL, which reads the compound file and its BIFF records.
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

TkoImportTable koReadXls(const QString &aFileName)
{
    koImportCheckFile(aFileName);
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
