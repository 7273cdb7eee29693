#pragma once

#include "koReportExport.h"

#include <QImage>

#include <QHash>
#include <QStringList>
#include <QVariant>

#include <vector>

// The rows a report walks through: read once from a data view (or copied from a dataset fed by code), kept
// in their order, and shown through a cursor. A detail pipeline shows only the rows whose link fields equal
// its master's current row (an index built once, so a chain of details costs one lookup per master row).
class KOREPORT_EXPORT ReportPipeline
{
public:
    ReportPipeline(const QString &name, const QStringList &fieldNames, std::vector<QVariantList> rows);

    const QString &name() const { return m_name; }
    const QStringList &fieldNames() const { return m_fieldNames; }
    int fieldIndex(const QString &field) const; // without regard to case; -1 when missing

    // Links this pipeline to a master; the field lists pair up (indexes into each pipeline's fields).
    void setMaster(ReportPipeline *master, const QList<int> &masterFields, const QList<int> &detailFields);
    ReportPipeline *master() const { return m_master; }

    // Re-reads the visible rows from the master's current row and moves to the first.
    void first();
    // Follows the master as a data link does: when the master (or one further up) has moved to another row
    // since the visible rows were read, re-reads them and moves to the first; otherwise keeps the position.
    // Components and scripts that read a detail pipeline no band is walking see the master's details so.
    void follow();
    void next();
    bool eof() const { return m_cursor >= int(visibleCount()); }
    bool isEmpty() const { return visibleCount() == 0; }
    int recordNo() const { return m_cursor; }    // 0-based within the visible rows
    int recordCount() const { return int(visibleCount()); }
    // The visible row's value; invalid at the end or for a bad index.
    QVariant value(int field) const;
    // The same, as held (an invalid value at the end or for a bad index); valid until the pipeline moves.
    const QVariant &valueRef(int field) const;
    // The value a peek `ahead` rows on (group breaks look at the next row); invalid past the end.
    QVariant valueAhead(int field, int ahead) const;
    // The index of the current row among all rows (stable keys for cached pictures); -1 at the end.
    int rowIndex() const;

    // Total rows held (all masters).
    int totalCount() const { return int(m_rows.size()); }

private:
    // The rows linked to one master row: `count` indexes into m_linked from `start`.
    struct LinkedRows
    {
        int start = 0;
        int count = 0;
    };
    size_t visibleCount() const { return m_master ? size_t(m_visible.count) : m_rows.size(); }
    int visibleRow(int position) const { return m_master ? m_linked[size_t(m_visible.start + position)] : position; }
    static QString keyOf(const QVariantList &row, const QList<int> &fields);
    // The link of a row whose one link field shows a whole number (as a number or as its plain text).
    static bool numberKeyOf(const QVariantList &row, const QList<int> &fields, qint64 &key);
    LinkedRows rowsLinkedTo(const QVariantList &masterRow) const;

    static constexpr qsizetype MaxFieldLookups = 1024;

    QString m_name;
    QStringList m_fieldNames;
    mutable QHash<QString, int> m_fieldLookup; // names asked, as spelt, with their index (-1: none)
    std::vector<QVariantList> m_rows;
    ReportPipeline *m_master = nullptr;
    QList<int> m_masterFields;
    // The rows by their link: one whole number, else the text of the link fields (equal texts link). The rows
    // of one link stand together in m_linked, in their order.
    QHash<qint64, LinkedRows> m_byNumber;
    bool m_numberLinks = false; // rows link by one field on each side: whole numbers are looked up by number
    QHash<QString, LinkedRows> m_byKey;
    std::vector<int> m_linked;
    LinkedRows m_visible; // the rows linked to the master's row
    int m_cursor = 0;
    int m_linkedRow = -2; // the master's row the visible rows were read for
};

// The text a value shows by default: booleans as "True"/"False", dates as dd.mm.yyyy, numbers without a
// needless fraction.
KOREPORT_EXPORT QString reportValueText(const QVariant &value);
// Whether a check box on the value is checked: its text equals the true value, or the true value is "True"
// and the value is a non-zero number, or "False" and the value is zero (booleans are integers on some
// engines).
KOREPORT_EXPORT bool reportValueIsTrue(const QVariant &value, const QString &trueValue);
// The value formatted by a display format of the report designer: "0 %", "0.00", "h:nn:ss", "dd.mm.yyyy",
// "hh:nn"; an empty format gives reportValueText.
KOREPORT_EXPORT QString reportFormatValue(const QVariant &value, const QString &displayFormat);
// The picture of a data-bound image: bytes are decoded by their content (any format Qt reads) and never taken
// for a file name; a text value names a picture file, read only when it is a regular file. A null image when
// there is none or it cannot be decoded.
KOREPORT_EXPORT QImage reportPicture(const QVariant &value);
// The encoded picture reportPicture decodes (the value's bytes, or the named file's), without decoding it.
KOREPORT_EXPORT QByteArray reportPictureBytes(const QVariant &value);
