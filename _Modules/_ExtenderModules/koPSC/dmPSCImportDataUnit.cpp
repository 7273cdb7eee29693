/*
 * Reads the two CSV lists bundled in the module's Qt resources into memory tables, from which
 * ImportShippedData copies them into the database. The constructor only defines the fields, so
 * OpenSznOkr or OpenSznPSC must run before a table is read. Each of them parses its whole file
 * with readList before CreateDataSet, so a damaged file raises koException with the resource and
 * line before the table is created. Every ID goes through toID, which raises the same error for
 * text that is not a number.
 */
#include "dmPSCImportDataUnit.h"

#include "koPSCResUnit.h"

#include <koDataField.h>
#include <koException.h>
#include <koMemTable.h>

#include <QFile>
#include <QStringList>

namespace {

// The shipped lists are small and plain: no quoting, no separators inside values (checked by the column count).
QList<QStringList> readList(const char *aResource, const QStringList &aColumns)
{
    QFile file(QString::fromLatin1(aResource));
    if (!file.open(QIODevice::ReadOnly))
        throw koException(QString::fromUtf8(_STR_PSC_ShippedDataDamaged).arg(QString::fromLatin1(aResource)).arg(0));
    // Empty lines, including the one after a final newline, are dropped, so the line numbers in
    // errors count only non-empty lines.
    const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QList<QStringList> rows;
    for (int i = 0; i < lines.size(); ++i) {
        QString line = lines.at(i);
        // A line with CRLF ending loses its carriage return before the split, or the last value
        // would keep it and the header would not match.
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        const QStringList values = line.split(QLatin1Char(','));
        // The first line must name exactly the expected columns in their order, and a row with
        // more or fewer values is rejected. Example: for the districts, a row "12,Praha,x" has 3
        // values against 2 columns and throws with its line number i + 1.
        if (values.size() != aColumns.size() || (i == 0 && values != aColumns))
            throw koException(
                QString::fromUtf8(_STR_PSC_ShippedDataDamaged).arg(QString::fromLatin1(aResource)).arg(i + 1));
        // The header is checked but not returned, so row 0 of the result is the file's second
        // line.
        if (i > 0)
            rows.append(values);
    }
    return rows;
}

// aLine only goes into the error text; text that is not a number, empty text included, throws
// instead of becoming 0.
int toID(const QString &aText, const char *aResource, int aLine)
{
    bool ok = false;
    const int value = aText.toInt(&ok);
    if (!ok)
        throw koException(QString::fromUtf8(_STR_PSC_ShippedDataDamaged).arg(QString::fromLatin1(aResource)).arg(aLine));
    return value;
}

} // namespace

TdmPSCImportData::TdmPSCImportData()
    : m_okr(std::make_unique<MemTable>())
    , m_psc(std::make_unique<MemTable>())
{
    m_okr->setObjectName(QStringLiteral("memSznOkr"));
    m_okr->AddFieldDef(QStringLiteral("ID"), FieldType::Integer, 0, true);
    m_okr->AddFieldDef(QStringLiteral("Nazev"), FieldType::String, 20);
    // Only the district table gets an index on ID.
    m_okr->AddIndexDef(QStringLiteral("idxID"), QStringLiteral("ID"));
    m_psc->setObjectName(QStringLiteral("memSznPSC"));
    m_psc->AddFieldDef(QStringLiteral("ID"), FieldType::Integer, 0, true);
    m_psc->AddFieldDef(QStringLiteral("PSC"), FieldType::String, 6);
    m_psc->AddFieldDef(QStringLiteral("Mesto"), FieldType::String, 45);
    m_psc->AddFieldDef(QStringLiteral("OkresID"), FieldType::Integer);
    m_psc->AddFieldDef(QStringLiteral("Stat"), FieldType::String, 50);
}

TdmPSCImportData::~TdmPSCImportData() = default;

const char *TdmPSCImportData::SznOkrResource()
{
    return ":/koPSC/districts.csv";
}

const char *TdmPSCImportData::SznPSCResource()
{
    return ":/koPSC/postal-codes.csv";
}

void TdmPSCImportData::OpenSznOkr()
{
    const auto rows = readList(SznOkrResource(), {QStringLiteral("ID"), QStringLiteral("Nazev")});
    m_okr->CreateDataSet();
    for (int i = 0; i < rows.size(); ++i) {
        m_okr->Append();
        // Row i of the result is line i + 2 of the file: one line for the header, and one because
        // lines count from 1.
        m_okr->FieldByName(QStringLiteral("ID"))->SetAsInteger(toID(rows[i][0], SznOkrResource(), i + 2));
        m_okr->FieldByName(QStringLiteral("Nazev"))->SetAsString(rows[i][1]);
        m_okr->Post();
    }
    // Leaves the cursor on the first row for a reader that does not call First itself.
    m_okr->First();
}

void TdmPSCImportData::OpenSznPSC()
{
    const auto rows = readList(SznPSCResource(), {QStringLiteral("ID"), QStringLiteral("PSC"), QStringLiteral("Mesto"),
                                                  QStringLiteral("OkresID"), QStringLiteral("Stat")});
    m_psc->CreateDataSet();
    for (int i = 0; i < rows.size(); ++i) {
        const QStringList &row = rows[i];
        m_psc->Append();
        m_psc->FieldByName(QStringLiteral("ID"))->SetAsInteger(toID(row[0], SznPSCResource(), i + 2));
        m_psc->FieldByName(QStringLiteral("PSC"))->SetAsString(row[1]);
        m_psc->FieldByName(QStringLiteral("Mesto"))->SetAsString(row[2]);
        // This is still the shipped district ID; ImportShippedData maps it to the ID the database
        // gave that district.
        m_psc->FieldByName(QStringLiteral("OkresID"))->SetAsInteger(toID(row[3], SznPSCResource(), i + 2));
        m_psc->FieldByName(QStringLiteral("Stat"))->SetAsString(row[4]);
        m_psc->Post();
    }
    m_psc->First();
}
