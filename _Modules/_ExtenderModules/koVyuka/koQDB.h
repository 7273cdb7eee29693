#pragma once

#include "koVyukaIntfUnit.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

class ZipReader;

// One table of a question database of the older testing product, in our exchange format: a member of the
// database's zip archive holding UTF-8 text in comma-separated values, the first row the field names, one
// record per row (fields in double quotes may hold commas, quotes doubled and line breaks). Integers are
// decimal, Booleans "1"/"0" (also "true"/"false"; empty is false), rich texts RTF or plain text.
//
// The member is read through the archive with a cap on its size and parsed whole by FetchStructure; the
// records are then visited in file order. Every fault (a missing or oversize member, text that is not UTF-8,
// an unterminated quote, a row with another number of values than the header, a value that is not of its
// kind) raises koException with a Czech message naming the member.
class KOVYUKA_INTF TkoQDBItem : public QObject
{
public:
    // The cap on one table member.
    static constexpr qint64 kMaxTableSize = qint64(64) * 1024 * 1024;

    explicit TkoQDBItem(QObject *aOwner = nullptr, bool aActive = false);

    // The archive and the member to read (the archive must live while FetchStructure runs).
    void SetFile(ZipReader *aZip, const QString &aMemberName);
    QString MemberName() const { return m_member; }
    // Reads and parses the member.
    void FetchStructure();
    // Parses text directly (tests, and FetchStructure itself).
    void Parse(const QByteArray &aContent);

    int RecordCount() const { return int(m_rows.size()); }
    void First() { m_current = 0; }
    void Next()
    {
        if (m_current < m_rows.size())
            ++m_current;
    }
    bool Eof() const { return m_current >= m_rows.size(); }

    // The index of a field by its name (exact, case-insensitive); -1 when the table has no such field.
    int FieldIndex(const QString &aName) const;
    // The same, raising koException when the field is missing.
    int RequiredField(const QString &aName) const;
    QString GetAsString(int aField) const;
    int GetAsInteger(int aField) const;
    // The same, raising koException when the value lies outside aMin..aMax.
    int GetAsInteger(int aField, int aMin, int aMax) const;
    bool GetAsBoolean(int aField) const;

private:
    [[noreturn]] void Fail(const QString &aDetail) const;
    const QString &Value(int aField) const;

    ZipReader *m_zip = nullptr;
    QString m_member;
    QStringList m_fields;
    QList<QStringList> m_rows;
    qsizetype m_current = 0;
};
