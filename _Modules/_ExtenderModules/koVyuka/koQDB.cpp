/*
 * Reads one CSV table member of a zip archive into memory and gives typed access to its records.
 * SetFile names the archive and member and resets any earlier parse; FetchStructure reads the
 * member, capped at kMaxTableSize, and hands the bytes to Parse. Parse decodes UTF-8, splits RFC
 * 4180 rows, takes the first row as field names and checks every row's width against them. Records
 * are then visited through m_current, and each getter goes through Value, which checks the cursor
 * and field index. Most faults go through Fail, so the message names the member.
 */
#include "koQDB.h"

#include "koVyukaArchiveStr.h"

#include <koException.h>
#include <koZipArchive.h>

#include <QStringDecoder>

TkoQDBItem::TkoQDBItem(QObject *aOwner, bool /*aActive*/) : QObject(aOwner) {}

void TkoQDBItem::SetFile(ZipReader *aZip, const QString &aMemberName)
{
    m_zip = aZip;
    m_member = aMemberName;
    // A reused item shows no rows from the previous member until FetchStructure parses the new
    // one.
    m_fields.clear();
    m_rows.clear();
    m_current = 0;
}

void TkoQDBItem::Fail(const QString &aDetail) const
{
    throw koException(tr(_STR_QDBBadTable).arg(m_member, aDetail));
}

void TkoQDBItem::FetchStructure()
{
    if (!m_zip)
        Fail(tr(_STR_QDBNoFile));
    if (!m_zip->contains(m_member))
        throw koException(tr(_STR_ArchiveMemberMissing).arg(m_member));
    Parse(m_zip->readMember(m_member, kMaxTableSize)); // raises past the cap, whatever the archive declares
}

void TkoQDBItem::Parse(const QByteArray &aContent)
{
    m_fields.clear();
    m_rows.clear();
    m_current = 0;
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(aContent);
    if (decoder.hasError())
        Fail(tr(_STR_QDBNotUtf8));
    // A leading byte order mark is dropped so that it does not become part of the first field
    // name.
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);

    // RFC 4180 with CRLF or LF line ends: a quoted value may hold separators, doubled quotes and line breaks.
    QList<QStringList> rows;
    QStringList row;
    QString value;
    bool quoted = false;    // inside quotes
    bool wasQuoted = false; // the current value was quoted (only a separator or a line end may follow)
    int line = 1;
    const auto endValue = [&] {
        row << value;
        value.clear();
        wasQuoted = false;
    };
    const auto endRow = [&] {
        endValue();
        // A line that yields only one empty value is blank, so "a\n\nb" gives two rows.
        if (!(row.size() == 1 && row.first().isEmpty()))
            rows << row; // blank lines are skipped
        row.clear();
    };
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text.at(i);
        if (quoted) {
            if (c == QLatin1Char('"')) {
                // A doubled quote inside quotes is one literal quote: "a""b" gives a"b.
                if (i + 1 < n && text.at(i + 1) == QLatin1Char('"')) {
                    value += c;
                    ++i;
                } else {
                    quoted = false;
                    wasQuoted = true;
                }
            } else {
                if (c == QLatin1Char('\n'))
                    ++line;
                value += c;
            }
            continue;
        }
        if (c == QLatin1Char(',')) {
            endValue();
        } else if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
            // CR LF counts as one line end; without the skip, the LF would close a second, empty
            // row and count the line twice.
            if (c == QLatin1Char('\r') && i + 1 < n && text.at(i + 1) == QLatin1Char('\n'))
                ++i;
            endRow();
            ++line;
        } else if (wasQuoted) {
            Fail(tr(_STR_QDBBadQuote).arg(line));
        } else if (c == QLatin1Char('"')) {
            // A quote after unquoted text in the same value, as in ab"c, fails.
            if (!value.isEmpty())
                Fail(tr(_STR_QDBBadQuote).arg(line));
            quoted = true;
        } else {
            value += c;
        }
    }
    if (quoted)
        Fail(tr(_STR_QDBUnterminated));
    // Closes a last row that has no line end; text ending in a line end leaves nothing open and
    // adds no row.
    if (!value.isEmpty() || !row.isEmpty() || wasQuoted)
        endRow();
    if (rows.isEmpty())
        Fail(tr(_STR_QDBNoHeader));
    m_fields = rows.takeFirst();
    // Names are trimmed and compared without case, as FieldIndex looks them up, so duplicates
    // would make a lookup ambiguous.
    for (qsizetype i = 0; i < m_fields.size(); ++i) {
        m_fields[i] = m_fields[i].trimmed();
        for (qsizetype j = 0; j < i; ++j)
            if (m_fields[i].compare(m_fields[j], Qt::CaseInsensitive) == 0)
                Fail(tr(_STR_QDBDuplicateField).arg(m_fields[i]));
    }
    // Data rows are numbered from 1 after the header, not by file line, since quoted values may
    // span lines and blank lines are skipped.
    for (qsizetype r = 0; r < rows.size(); ++r)
        if (rows[r].size() != m_fields.size())
            Fail(tr(_STR_QDBBadRow).arg(r + 1).arg(rows[r].size()).arg(m_fields.size()));
    m_rows = std::move(rows);
}

int TkoQDBItem::FieldIndex(const QString &aName) const
{
    for (qsizetype i = 0; i < m_fields.size(); ++i)
        if (m_fields[i].compare(aName, Qt::CaseInsensitive) == 0)
            return int(i);
    return -1;
}

int TkoQDBItem::RequiredField(const QString &aName) const
{
    const int index = FieldIndex(aName);
    if (index < 0)
        Fail(tr(_STR_QDBMissingField).arg(aName));
    return index;
}

const QString &TkoQDBItem::Value(int aField) const
{
    if (Eof() || aField < 0 || aField >= m_fields.size())
        Fail(tr(_STR_QDBNoRecord));
    return m_rows.at(m_current).at(aField);
}

QString TkoQDBItem::GetAsString(int aField) const
{
    return Value(aField);
}

int TkoQDBItem::GetAsInteger(int aField) const
{
    const QString text = Value(aField).trimmed();
    // An empty or blank value reads as 0.
    if (text.isEmpty())
        return 0;
    bool ok = false;
    const int value = text.toInt(&ok);
    // Fails on non-decimal text and on values beyond int; the message gives the record as
    // m_current + 1 and at most 40 characters of the text.
    if (!ok)
        Fail(tr(_STR_QDBBadValue).arg(m_current + 1).arg(m_fields.at(aField), text.left(40)));
    return value;
}

int TkoQDBItem::GetAsInteger(int aField, int aMin, int aMax) const
{
    const int value = GetAsInteger(aField);
    // An empty value, read as 0, is also checked against the range.
    if (value < aMin || value > aMax)
        Fail(tr(_STR_QDBBadValue).arg(m_current + 1).arg(m_fields.at(aField), Value(aField).trimmed().left(40)));
    return value;
}

bool TkoQDBItem::GetAsBoolean(int aField) const
{
    // Lower-cased first, so "TRUE" and "False" are accepted.
    const QString text = Value(aField).trimmed().toLower();
    if (text.isEmpty() || text == QLatin1String("0") || text == QLatin1String("false"))
        return false;
    if (text == QLatin1String("1") || text == QLatin1String("true"))
        return true;
    Fail(tr(_STR_QDBBadValue).arg(m_current + 1).arg(m_fields.at(aField), text.left(40)));
}
