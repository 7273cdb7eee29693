// SPSS data files (.sav, .zsav) through ReadStat.
#include "koEvidenceBaseImportFormats.h"
#include "koEvidenceBaseImportRows.h"

#include <koException.h>

#include <QDate>
#include <QFile>

#include <readstat.h>

#include <cmath>

namespace {

// The context handed to every handler: they fill it as the library reports the file, and
// koFormatReadSav reshapes and throws from it only after parsing has returned.
struct TSavReading
{
    // Headers and rows stand at the indexes the library gives, so gaps are filled with empty texts
    // until koFormatReadSav passes them through koImportAddRow.
    TkoImportTable Table;
    QList<bool> IsDate;
    // Why the reading was stopped by a handler; thrown once the library has let go of the file.
    QString Stop;
};

// Called with the file's declared counts before any value, so an oversized file is refused before
// its rows are read.
int onMetadata(readstat_metadata_t *aMetadata, void *aContext)
{
    auto *reading = static_cast<TSavReading *>(aContext);
    const int rows = readstat_get_row_count(aMetadata);
    const int columns = readstat_get_var_count(aMetadata);
    // The bound's koException is not let through the library's C code: its full message is kept in
    // Stop and the parse is aborted.
    try {
        koImportCheckShape(rows, columns);
    } catch (const koException &error) {
        reading->Stop = QString::fromUtf8(error.what());
        return READSTAT_HANDLER_ABORT;
    }
    // A count of zero or below reserves nothing; onValue bounds the rows by itself.
    if (rows > 0)
        reading->Table.Rows.reserve(rows);
    return READSTAT_HANDLER_OK;
}

int onVariable(int aIndex, readstat_variable_t *aVariable, const char *, void *aContext)
{
    auto *reading = static_cast<TSavReading *>(aContext);
    if (aIndex >= koImportMaxColumns) {
        reading->Stop = QStringLiteral("řádek má více než %1 sloupců.").arg(koImportMaxColumns);
        return READSTAT_HANDLER_ABORT;
    }
    const char *label = readstat_variable_get_label(aVariable);
    const char *name = readstat_variable_get_name(aVariable);
    // A non-empty label wins over the name: a variable "RC" labelled "Rodné číslo" gets the header
    // "Rodné číslo".
    QString header = QString::fromUtf8(label && *label ? label : name).trimmed();
    while (reading->Table.Headers.size() <= aIndex)
        reading->Table.Headers << QString();
    reading->Table.Headers[aIndex] = header;
    // SPSS keeps dates as seconds since 14.10.1582; the print format tells a date from a number.
    const QByteArray format = QByteArray(readstat_variable_get_format(aVariable)).toUpper();
    while (reading->IsDate.size() <= aIndex)
        reading->IsDate << false;
    // DATE, ADATE, EDATE, SDATE, JDATE and DATETIME: the list keeps the day.
    reading->IsDate[aIndex] = format.contains("DATE") || format.startsWith("YMDHMS");
    return READSTAT_HANDLER_OK;
}

QString textOf(const readstat_value_t &aValue, bool aIsDate)
{
    // Missing values, non-finite numbers and null strings all give an empty cell.
    if (readstat_value_is_system_missing(aValue))
        return {};
    if (readstat_value_type(aValue) == READSTAT_TYPE_STRING || readstat_value_type(aValue) == READSTAT_TYPE_STRING_REF) {
        const char *text = readstat_string_value(aValue);
        return text ? QString::fromUtf8(text).trimmed() : QString();
    }
    const double number = readstat_double_value(aValue);
    if (!std::isfinite(number))
        return {};
    // Seconds are floored to whole days, so 172800 gives 16.10.1582 and -1 gives 13.10.1582;
    // values of 1e12 or more, or an invalid date, fall back to the number's text.
    if (aIsDate && std::fabs(number) < 1e12) {
        const QDate date = QDate(1582, 10, 14).addDays(qint64(std::floor(number / 86400.0)));
        if (date.isValid())
            return date.toString(QStringLiteral("d.M.yyyy"));
    }
    return koImportNumberText(number);
}

int onValue(int aRow, readstat_variable_t *aVariable, readstat_value_t aValue, void *aContext)
{
    auto *reading = static_cast<TSavReading *>(aContext);
    const int column = readstat_variable_get_index(aVariable);
    if (aRow < 0 || column < 0 || column >= koImportMaxColumns)
        return READSTAT_HANDLER_ABORT;
    // Checked here too, since a file may declare no row count for onMetadata to check.
    if (aRow >= koImportMaxRows) {
        reading->Stop = QStringLiteral("seznam má více než %1 řádků.").arg(koImportMaxRows);
        return READSTAT_HANDLER_ABORT;
    }
    QList<QStringList> &rows = reading->Table.Rows;
    // Rows and cells are grown up to the reported index, so a value lands in its place whatever
    // order values arrive in.
    while (rows.size() <= aRow)
        rows << QStringList();
    QStringList &row = rows[aRow];
    while (row.size() <= column)
        row << QString();
    // A column whose variable was never reported is read as a number, not a date.
    row[column] = textOf(aValue, column < reading->IsDate.size() && reading->IsDate[column]);
    return READSTAT_HANDLER_OK;
}

// Library messages go nowhere: the reader gives its own.
void onError(const char *, void *) {}

// Frees the parser on every way out of koFormatReadSav, including the throws after parsing.
struct TParserFree
{
    readstat_parser_t *Parser;
    ~TParserFree() { readstat_parser_free(Parser); }
};

} // namespace

TkoImportTable koFormatReadSav(const QString &aFileName)
{
    koImportCheckFile(aFileName);
    TParserFree parser{readstat_parser_init()};
    if (!parser.Parser)
        koImportBroken(QStringLiteral("nedostatek paměti."));
    readstat_set_metadata_handler(parser.Parser, onMetadata);
    readstat_set_variable_handler(parser.Parser, onVariable);
    readstat_set_value_handler(parser.Parser, onValue);
    readstat_set_error_handler(parser.Parser, onError);
    TSavReading reading;
    const readstat_error_t error = readstat_parse_sav(parser.Parser, QFile::encodeName(aFileName).constData(), &reading);
    if (!reading.Stop.isEmpty()) {
        // A message from onMetadata already carries the full prefix, so it is rethrown as it is
        // rather than prefixed twice.
        if (reading.Stop.startsWith(QStringLiteral("Soubor se seznamem")))
            throw koException(reading.Stop);
        koImportBroken(reading.Stop);
    }
    if (error != READSTAT_OK)
        koImportBroken(QStringLiteral("soubor není platný datový soubor SPSS (SAV) nebo je poškozený."));
    // The same shape as the other formats: trailing empty cells dropped, empty rows skipped.
    TkoImportTable table;
    bool headerDone = false;
    // The headers go through the same cutting and trimming as the rows; headers that are all empty
    // set no header and refuse the file.
    koImportAddRow(table, reading.Table.Headers, headerDone);
    if (!headerDone)
        koImportBroken(QStringLiteral("soubor neobsahuje žádné proměnné."));
    for (QStringList &row : reading.Table.Rows)
        koImportAddRow(table, std::move(row), headerDone);
    return table;
}
