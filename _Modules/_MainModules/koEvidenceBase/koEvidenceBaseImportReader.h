#pragma once

#include <QList>
#include <QtGlobal>
#include <QString>
#include <QStringList>

// A list of students read from a school's file: the first row's texts as column headers, then the rows. Files
// come from outside: they are read with bounds on size, rows and columns, and a file that cannot be read is one
// koException with a Czech message.
// The readers are exported from the package for the tests of the hostile and the ordinary files.
struct TkoImportTable
{
    QStringList Headers;
    QList<QStringList> Rows;
    // The encoding a text file was read in (empty for the other formats).
    QString Encoding;
    // Rows of the file seen without any value (a sheet's formatted empty rows).
    qint64 EmptyRows = 0;
};

inline constexpr qint64 koImportMaxFileSize = 32 * 1024 * 1024;
inline constexpr int koImportMaxRows = 20000;
inline constexpr int koImportMaxColumns = 100;
// Every cell is cut to this many characters as it is read (longer than any column of the list), so that a cell of
// megabytes costs no more than a cell of a name.
inline constexpr int koImportMaxCellChars = 200;
// Rows of a sheet in all, empty ones included: a sheet of millions of empty rows is refused rather than read.
inline constexpr int koImportMaxSheetRows = 5 * koImportMaxRows;

// The encodings of a text file: decided on the whole file (see koGuessTextEncoding) unless the person chooses.
inline constexpr char koEncodingUtf8[] = "UTF-8";
inline constexpr char koEncodingCp1250[] = "Windows-1250";
// UTF-8 when the file's bytes above 127 are mostly whole UTF-8 characters (as many such characters as stray bytes
// at least, a byte order mark counting for the rest), else code page 1250. One stray byte in a UTF-8 file thus
// keeps it UTF-8 (the byte shown as a replacement character); a file of code page 1250, whose Czech letters are
// never whole UTF-8 characters, is read as 1250.
Q_DECL_EXPORT QString koGuessTextEncoding(const QByteArray &aData);
Q_DECL_EXPORT QString koDecodeText(const QByteArray &aData, const QString &aEncoding);

// By the file's content: XLS, Access and SPSS files by their signatures (or suffixes), dBase by its header or the
// suffix ".dbf", XLSX or ODS (zip archives), an HTML table, XML rows, else text (UTF-8, or code page 1250 when it
// is no UTF-8) separated by tabs, semicolons or commas. Markup is HTML by the suffix ".htm"/".html" or by an
// <html> or <table> tag, XML by the suffix ".xml" or else.
// A text file is read in aEncoding when given, else in the one koGuessTextEncoding decides.
Q_DECL_EXPORT TkoImportTable koReadStudentList(const QString &aFileName, const QString &aEncoding = QString());
// Text as the clipboard gives it or a CSV file holds it; the separator is the one the header row uses most.
Q_DECL_EXPORT TkoImportTable koParseDelimitedText(const QString &aText);
Q_DECL_EXPORT TkoImportTable koReadXlsx(const QByteArray &aFile);
Q_DECL_EXPORT TkoImportTable koReadOds(const QByteArray &aFile);
// The first <table> of an HTML page: its <tr> rows of <td>/<th> cells; a table nested in a cell is that cell's
// text. A table without its end (a truncated file) is refused rather than read in part.
Q_DECL_EXPORT TkoImportTable koReadHtmlTable(const QByteArray &aFile);
// XML as databases and spreadsheets export it: the root element's children are the rows, a row's child elements
// and attributes its fields, named by their tags ("_" read as a blank: <Rodne_cislo>). A DOCTYPE is refused, so
// no entity of the file's own and nothing outside the file is read.
Q_DECL_EXPORT TkoImportTable koReadXmlRows(const QByteArray &aFile);

// The birth number without its slash and blanks ("0503150006").
Q_DECL_EXPORT QString koNormalizeRodneCislo(const QString &aText);
// A class text as grade and designation: "1.A", "1. A", "1A" and "1 A" give 1 and "A"; a text without a grade
// ("IV.A", "Sexta") gives grade 1 and the text. The designation is cut so that the class's name fits fifteen
// characters. The name is "grade.designation" for a text with a grade, else the text itself.
Q_DECL_EXPORT void koParseTrida(const QString &aText, int &aRocnik, QString &aOznaceni);
Q_DECL_EXPORT QString koTridaNazev(const QString &aText);

// The binary formats, read through their libraries from the file itself after its size has been checked.
// The first worksheet of an Excel 97-2003 workbook (BIFF5/BIFF8); cells as the list shows them, dates as d.M.yyyy.
Q_DECL_EXPORT TkoImportTable koReadXls(const QString &aFileName);
// A dBase table: its field names are the headers, deleted records are skipped; texts in the code page the file
// declares (UTF-8 or 1250), else UTF-8 when they are valid UTF-8, else 1250.
Q_DECL_EXPORT TkoImportTable koReadDbf(const QString &aFileName);
// True for the header of a dBase table (version byte, header and record sizes that agree with the file).
Q_DECL_EXPORT bool koLooksLikeDbf(const QByteArray &aData);
// The user tables of an Access database (MDB or ACCDB), in the catalogue's order.
Q_DECL_EXPORT QStringList koAccessTableNames(const QString &aFileName);
// One table of an Access database: the one named, or the first user table when no name is given.
Q_DECL_EXPORT TkoImportTable koReadAccessTable(const QString &aFileName, const QString &aTable = QString());
// An SPSS data file (.sav, also compressed): a variable's label is its header when it has one, else its name;
// dates as d.M.yyyy, missing values empty.
Q_DECL_EXPORT TkoImportTable koReadSav(const QString &aFileName);
