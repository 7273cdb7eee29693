#include "koEvidenceBaseImportReader.h"

#include <koCp1250.h>
#include <koException.h>

#include <QDate>
#include <QRegularExpression>
#include <QFile>
#include <QHash>
#include <QStringDecoder>
#include <QXmlStreamReader>

#include <zip.h>

#include <memory>

namespace {

constexpr zip_uint64_t maxMemberSize = 64 * 1024 * 1024;

[[noreturn]] void broken(const QString &aWhy)
{
    throw koException(QStringLiteral("Soubor se seznamem studentů nelze načíst: %1").arg(aWhy));
}

void addRow(TkoImportTable &aTable, QStringList aRow, bool &aHeaderDone)
{
    while (!aRow.isEmpty() && aRow.last().trimmed().isEmpty())
        aRow.removeLast();
    if (aRow.size() > koImportMaxColumns)
        broken(QStringLiteral("řádek má více než %1 sloupců.").arg(koImportMaxColumns));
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
        broken(QStringLiteral("seznam má více než %1 řádků.").arg(koImportMaxRows));
    aTable.Rows.append(aRow);
}

// --- zip members ---

struct ZipCloser
{
    void operator()(zip_t *aZip) const { zip_discard(aZip); }
};

QByteArray member(zip_t *aZip, const char *aName, bool aRequired)
{
    zip_stat_t stat;
    zip_stat_init(&stat);
    if (zip_stat(aZip, aName, 0, &stat) != 0) {
        if (aRequired)
            broken(QStringLiteral("chybí část \"%1\".").arg(QString::fromLatin1(aName)));
        return {};
    }
    if (!(stat.valid & ZIP_STAT_SIZE) || stat.size > maxMemberSize)
        broken(QStringLiteral("část \"%1\" je příliš velká.").arg(QString::fromLatin1(aName)));
    zip_file_t *file = zip_fopen(aZip, aName, 0);
    if (!file)
        broken(QStringLiteral("část \"%1\" nelze rozbalit.").arg(QString::fromLatin1(aName)));
    QByteArray data(qsizetype(stat.size), Qt::Uninitialized);
    const zip_int64_t read = zip_fread(file, data.data(), stat.size);
    zip_fclose(file);
    if (read != zip_int64_t(stat.size))
        broken(QStringLiteral("část \"%1\" je poškozená.").arg(QString::fromLatin1(aName)));
    return data;
}

std::unique_ptr<zip_t, ZipCloser> openZip(const QByteArray &aFile, zip_source_t *&aSource)
{
    zip_error_t error;
    zip_error_init(&error);
    aSource = zip_source_buffer_create(aFile.constData(), zip_uint64_t(aFile.size()), 0, &error);
    if (!aSource)
        broken(QStringLiteral("archiv nelze otevřít."));
    zip_t *zip = zip_open_from_source(aSource, ZIP_RDONLY, &error);
    zip_error_fini(&error);
    if (!zip) {
        zip_source_free(aSource);
        broken(QStringLiteral("archiv je poškozený."));
    }
    return std::unique_ptr<zip_t, ZipCloser>(zip);
}

void checkXml(const QXmlStreamReader &aXml)
{
    if (aXml.hasError())
        broken(QStringLiteral("obsah není platné XML (%1).").arg(aXml.errorString()));
}

// "BC12" -> 54 (zero-based column of a cell reference).
int columnOf(const QString &aReference)
{
    int column = 0;
    for (const QChar ch : aReference) {
        if (ch < u'A' || ch > u'Z')
            break;
        column = column * 26 + (ch.unicode() - 'A' + 1);
        if (column > koImportMaxColumns)
            broken(QStringLiteral("sloupec \"%1\" je mimo rozsah.").arg(aReference));
    }
    return column - 1;
}

QString textOfNumber(const QString &aValue)
{
    bool ok = false;
    const double number = aValue.toDouble(&ok);
    if (ok && number == double(qint64(number)))
        return QString::number(qint64(number));
    return aValue;
}

} // namespace

TkoImportTable koParseDelimitedText(const QString &aText)
{
    TkoImportTable table;
    const qsizetype firstLineEnd = aText.indexOf(QLatin1Char('\n'));
    const QString first = aText.left(firstLineEnd < 0 ? aText.size() : firstLineEnd);
    QChar separator = u'\t';
    qsizetype best = first.count(u'\t');
    for (const QChar candidate : {QChar(u';'), QChar(u',')}) {
        if (first.count(candidate) > best) {
            best = first.count(candidate);
            separator = candidate;
        }
    }
    bool headerDone = false;
    QStringList row;
    QString cell;
    bool quoted = false;
    for (qsizetype i = 0; i < aText.size(); ++i) {
        const QChar ch = aText.at(i);
        if (quoted) {
            if (ch == u'"') {
                if (i + 1 < aText.size() && aText.at(i + 1) == u'"') {
                    cell += u'"';
                    ++i;
                } else {
                    quoted = false;
                }
            } else {
                cell += ch;
            }
            continue;
        }
        if (ch == u'"' && cell.trimmed().isEmpty()) {
            cell.clear();
            quoted = true;
        } else if (ch == separator) {
            row << cell.trimmed();
            cell.clear();
        } else if (ch == u'\n') {
            row << cell.trimmed();
            cell.clear();
            addRow(table, row, headerDone);
            row.clear();
        } else if (ch != u'\r') {
            cell += ch;
        }
    }
    if (!cell.isEmpty() || !row.isEmpty()) {
        row << cell.trimmed();
        addRow(table, row, headerDone);
    }
    return table;
}

TkoImportTable koReadXlsx(const QByteArray &aFile)
{
    zip_source_t *source = nullptr;
    const auto zip = openZip(aFile, source);
    QStringList shared;
    {
        QXmlStreamReader xml(member(zip.get(), "xl/sharedStrings.xml", false));
        QString current;
        bool inItem = false;
        while (!xml.atEnd()) {
            xml.readNext();
            if (xml.isStartElement() && xml.name() == u"si") {
                inItem = true;
                current.clear();
            } else if (xml.isStartElement() && xml.name() == u"t" && inItem) {
                current += xml.readElementText(QXmlStreamReader::IncludeChildElements);
            } else if (xml.isEndElement() && xml.name() == u"si") {
                inItem = false;
                if (shared.size() > koImportMaxRows * koImportMaxColumns)
                    broken(QStringLiteral("příliš mnoho textů."));
                shared << current;
            }
        }
        checkXml(xml);
    }
    TkoImportTable table;
    bool headerDone = false;
    QXmlStreamReader xml(member(zip.get(), "xl/worksheets/sheet1.xml", true));
    QStringList row;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement() && xml.name() == u"row") {
            row.clear();
        } else if (xml.isEndElement() && xml.name() == u"row") {
            addRow(table, row, headerDone);
        } else if (xml.isStartElement() && xml.name() == u"c") {
            const QString reference = xml.attributes().value(QStringLiteral("r")).toString();
            const QString type = xml.attributes().value(QStringLiteral("t")).toString();
            const int column = reference.isEmpty() ? int(row.size()) : columnOf(reference);
            QString value;
            while (!(xml.isEndElement() && xml.name() == u"c") && !xml.atEnd()) {
                xml.readNext();
                if (xml.isStartElement() && (xml.name() == u"v" || xml.name() == u"t"))
                    value += xml.readElementText();
            }
            if (type == u"s") {
                bool ok = false;
                const int index = value.toInt(&ok);
                value = ok && index >= 0 && index < shared.size() ? shared.at(index) : QString();
            } else if (type.isEmpty() || type == u"n") {
                value = textOfNumber(value);
            }
            if (column < 0 || column >= koImportMaxColumns)
                broken(QStringLiteral("sloupec \"%1\" je mimo rozsah.").arg(reference));
            while (row.size() < column)
                row << QString();
            row << value.trimmed();
        }
    }
    checkXml(xml);
    return table;
}

TkoImportTable koReadOds(const QByteArray &aFile)
{
    zip_source_t *source = nullptr;
    const auto zip = openZip(aFile, source);
    QXmlStreamReader xml(member(zip.get(), "content.xml", true));
    TkoImportTable table;
    bool headerDone = false;
    bool inTable = false;
    QStringList row;
    int rowRepeat = 1;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement() && xml.name() == u"table" && xml.namespaceUri().contains(u"table")) {
            inTable = true;
        } else if (xml.isEndElement() && xml.name() == u"table" && inTable) {
            break; // the first sheet only
        } else if (inTable && xml.isStartElement() && xml.name() == u"table-row") {
            row.clear();
            rowRepeat = qBound(1, xml.attributes().value(QStringLiteral("table:number-rows-repeated")).toInt(), 1000);
        } else if (inTable && xml.isEndElement() && xml.name() == u"table-row") {
            for (int i = 0; i < rowRepeat; ++i) {
                QStringList copy = row;
                addRow(table, copy, headerDone);
                if (row.join(QString()).trimmed().isEmpty())
                    break;
            }
        } else if (inTable && xml.isStartElement()
                   && (xml.name() == u"table-cell" || xml.name() == u"covered-table-cell")) {
            const auto attributes = xml.attributes();
            const int repeat =
                qBound(1, attributes.value(QStringLiteral("table:number-columns-repeated")).toInt(), koImportMaxColumns);
            const QString dateValue = attributes.value(QStringLiteral("office:date-value")).toString();
            QString text;
            while (!(xml.isEndElement() && (xml.name() == u"table-cell" || xml.name() == u"covered-table-cell"))
                   && !xml.atEnd()) {
                xml.readNext();
                if (xml.isStartElement() && xml.name() == u"p") {
                    if (!text.isEmpty())
                        text += u'\n';
                    text += xml.readElementText(QXmlStreamReader::IncludeChildElements);
                }
            }
            if (!dateValue.isEmpty()) {
                const QDate date = QDate::fromString(dateValue.left(10), Qt::ISODate);
                if (date.isValid())
                    text = date.toString(QStringLiteral("d.M.yyyy"));
            }
            for (int i = 0; i < repeat && row.size() < koImportMaxColumns + 1; ++i)
                row << text.trimmed();
        }
    }
    checkXml(xml);
    return table;
}

TkoImportTable koReadStudentList(const QString &aFileName)
{
    QFile file(aFileName);
    if (!file.open(QIODevice::ReadOnly))
        broken(QStringLiteral("soubor nelze otevřít (%1).").arg(file.errorString()));
    if (file.size() > koImportMaxFileSize)
        broken(QStringLiteral("soubor je větší než %1 MB.").arg(koImportMaxFileSize / (1024 * 1024)));
    const QByteArray data = file.read(koImportMaxFileSize + 1);
    if (data.startsWith("PK\x03\x04")) {
        zip_source_t *source = nullptr;
        bool isOds = false;
        {
            const auto zip = openZip(data, source);
            isOds = member(zip.get(), "mimetype", false).startsWith("application/vnd.oasis.opendocument.spreadsheet");
        }
        return isOds ? koReadOds(data) : koReadXlsx(data);
    }
    if (data.contains('\0'))
        broken(QStringLiteral("soubor není text, XLSX ani ODS."));
    QStringDecoder utf8(QStringDecoder::Utf8);
    QString text = utf8.decode(data);
    if (utf8.hasError())
        text = koFromCp1250(data);
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    return koParseDelimitedText(text);
}

QString koNormalizeRodneCislo(const QString &aText)
{
    QString digits;
    for (const QChar ch : aText)
        if (ch != u'/' && !ch.isSpace())
            digits += ch;
    return digits;
}

void koParseTrida(const QString &aText, int &aRocnik, QString &aOznaceni)
{
    static const QRegularExpression graded(QStringLiteral("^\\s*(\\d{1,3})\\s*\\.?\\s*(.*?)\\s*$"));
    const QRegularExpressionMatch match = graded.match(aText);
    if (match.hasMatch() && !match.captured(2).isEmpty()) {
        aRocnik = match.captured(1).toInt();
        aOznaceni = match.captured(2);
    } else {
        aRocnik = 1;
        aOznaceni = aText.trimmed();
    }
    aOznaceni = aOznaceni.left(15 - int(QString::number(aRocnik).size()) - 1);
}
